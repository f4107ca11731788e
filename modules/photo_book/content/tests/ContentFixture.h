// Folders, pictures and album records for the content tests.
#pragma once

#include "ContentAlbum.h"
#include "orlo/OrloDLL.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace content_fixture {

namespace fs = std::filesystem;

inline std::string winPath(const fs::path& p) {
    std::string s = "Z:" + p.string();
    for (char& c : s)
        if (c == '/')
            c = '\\';
    return s;
}

inline fs::path freshFolder(const char* name) {
    const char* base = std::getenv("TEST_TMPDIR");
    fs::path dir = fs::path(base ? base : "/tmp") / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A picture file of one colour; BMP or JPEG by the extension.
inline void writePicture(const fs::path& p, int w, int h, COLORREF colour) {
    fs::create_directories(p.parent_path());
    HGLOBAL dib = OrloDibNew(w, h, 24, 0, colour);
    ASSERT_TRUE(OrloSaveFile(dib, winPath(p).c_str(), 0, nullptr)) << p;
    GlobalFree(dib);
}

inline std::vector<uint8_t> bytesOf(HGLOBAL block) {
    std::vector<uint8_t> out(GlobalSize(block));
    std::memcpy(out.data(), GlobalLock(block), out.size());
    GlobalUnlock(block);
    return out;
}

inline uint32_t u32At(const std::vector<uint8_t>& b, std::size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
inline uint16_t u16At(const std::vector<uint8_t>& b, std::size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// A record of a w x h picture for `path` (the caller or an album owns it).
inline HGLOBAL recordOf(const std::string& path, int w = 30, int h = 20, COLORREF colour = RGB(10, 20, 30)) {
    HGLOBAL dib = OrloDibNew(w, h, 24, 0, colour);
    HGLOBAL record = folivra::ContentAlbum::MakeItem(dib, path.c_str(), "", 1, 1, 1);
    GlobalFree(dib);
    return record;
}

// A block of the given bytes.
inline HGLOBAL blockOf(const std::vector<uint8_t>& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

}  // namespace content_fixture
