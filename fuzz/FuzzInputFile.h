// Writes a fuzz input to a file the reader under test opens by name; the
// fuzz targets and their corpus replay tests share it.
#pragma once

#include "win32.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace lh_fuzz {

// The input's bytes as the file at the Windows path given; the path, or empty
// when the file cannot be made.
inline std::string WriteInputFile(const std::string& path, const uint8_t* data, std::size_t size) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return {};
    DWORD done = 0;
    if (size)
        WriteFile(f, data, DWORD(size), &done, nullptr);
    CloseHandle(f);
    return path;
}

// The temp folder's Windows path, with its trailing separator.
inline std::string TempFolder() {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    return temp;
}

}  // namespace lh_fuzz
