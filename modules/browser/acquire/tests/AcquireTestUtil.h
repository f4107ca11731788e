// Sandbox helpers of the acquisition tests: host folders as Windows paths,
// small files and pictures.
#pragma once

#include "win32.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace acquire_test {

inline std::filesystem::path sandbox() { return std::getenv("LH_SANDBOX"); }

inline std::string windowsPath(const std::filesystem::path& host) {
    std::string path = "Z:" + host.string();
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

inline void writeFile(const std::filesystem::path& file, const std::string& text = "x") {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A packed DIB of the given depth, bottom-up, with a palette for 1 and 8 bits.
HGLOBAL makeDib(int width, int height, int depth, const RGBQUAD* palette = nullptr, int colours = 0);

}  // namespace acquire_test
