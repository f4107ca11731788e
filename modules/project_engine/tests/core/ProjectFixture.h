// Folders, pictures and project bytes for the project file tests.
#pragma once

#include "PageFixture.h"
#include "project_engine/LayerInfoList.h"
#include "project_engine/ProjectFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace project_fixture {

namespace fs = std::filesystem;

// The Windows form of a host path (Z: is "/").
inline std::string winPath(const fs::path& p) {
    std::string s = "Z:" + p.string();
    for (char& c : s)
        if (c == '/')
            c = '\\';
    return s;
}

// A fresh folder of the test's own.
inline fs::path freshFolder(const char* name) {
    const char* base = std::getenv("TEST_TMPDIR");
    fs::path dir = fs::path(base ? base : "/tmp") / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

inline std::vector<uint8_t> readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline uint32_t u32At(const std::vector<uint8_t>& b, std::size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
inline uint16_t u16At(const std::vector<uint8_t>& b, std::size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// A picture file of one colour (BMP by the extension the path gives).
inline void writePicture(const fs::path& p, int w, int h, COLORREF colour) {
    HGLOBAL dib = OrloDibNew(w, h, 24, 0, colour);
    ASSERT_TRUE(OrloSaveFile(dib, winPath(p).c_str(), 0, nullptr)) << p;
    GlobalFree(dib);
}

// Every file below a folder with its bytes, for "nothing changed" checks.
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> snapshot(const fs::path& dir) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            out.push_back({fs::relative(e.path(), dir).string(), readBytes(e.path())});
    std::sort(out.begin(), out.end());
    return out;
}

inline int countNamesContaining(const fs::path& dir, const char* part) {
    int n = 0;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().filename().string().find(part) != std::string::npos)
            ++n;
    return n;
}

}  // namespace project_fixture
