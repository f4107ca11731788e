#include "HostBackground.h"

#include "MainWindow.h"
#include "TransferFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace host {

namespace {

namespace fs = std::filesystem;

void put(std::vector<char>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(char(value >> (8 * i) & 0xFF));
}

// A 24-bit bitmap file whose top-down pixel (x, y) is colour(x, y).
void writeTile(const fs::path& path, int w, int h, COLORREF (*colour)(int, int)) {
    const int stride = (w * 3 + 3) & ~3;
    std::vector<char> out = {'B', 'M'};
    put(out, 54 + stride * h, 4);
    put(out, 0, 4);
    put(out, 54, 4);
    put(out, 40, 4);
    put(out, w, 4);
    put(out, h, 4);
    put(out, 1, 2);
    put(out, 24, 2);
    for (int i = 0; i < 6; ++i)
        put(out, 0, 4);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const COLORREF c = colour(x, y);
            out.push_back(char(GetBValue(c)));
            out.push_back(char(GetGValue(c)));
            out.push_back(char(GetRValue(c)));
        }
        for (int pad = w * 3; pad < stride; ++pad)
            out.push_back(0);
    }
    std::ofstream(path, std::ios::binary).write(out.data(), std::streamsize(out.size()));
}

// Top-down pixel (x, y) of a packed 24-bit DIB.
COLORREF pixelOf(HGLOBAL dib, int x, int y) {
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    const int stride = (header->biWidth * 3 + 3) & ~3;
    const BYTE* p = reinterpret_cast<BYTE*>(header + 1) + SIZE_T(header->biHeight - 1 - y) * stride + 3 * x;
    const COLORREF c = RGB(p[2], p[1], p[0]);
    GlobalUnlock(dib);
    return c;
}

SIZE sizeOf(HGLOBAL dib) {
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    const SIZE s{header->biWidth, header->biHeight};
    GlobalUnlock(dib);
    return s;
}

}  // namespace

// The skin's tile repeats from the main window's top-left corner over the
// whole size asked for, so any piece a module cuts shows the skin.
TEST(HostBackground, TheSkinsTileSpansTheSizeAskedFor) {
    const fs::path folder = fs::path(std::getenv("LH_SANDBOX")) / "host_background_skin";
    fs::create_directories(folder);
    writeTile(folder / "background.bmp", 3, 2, [](int x, int y) { return RGB(10 * x, 100 + y, 7); });
    HGLOBAL dib = makeHostBackground(windowsPathOf(folder.string()), SIZE{8, 5});
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(sizeOf(dib).cx, 8);
    EXPECT_EQ(sizeOf(dib).cy, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(pixelOf(dib, x, y), RGB(10 * (x % 3), 100 + y % 2, 7)) << x << "," << y;
    GlobalFree(dib);
    fs::remove_all(folder);
}

// Without the skin's tile (or with a file that is no 24-bit bitmap) the
// picture is the main window's background colour, at the size asked for.
TEST(HostBackground, WithoutTheTileThePictureIsTheBackgroundColour) {
    const fs::path folder = fs::path(std::getenv("LH_SANDBOX")) / "host_background_none";
    fs::create_directories(folder);
    for (bool brokenFile : {false, true}) {
        if (brokenFile)
            std::ofstream(folder / "background.bmp") << "BM not a bitmap";
        HGLOBAL dib = makeHostBackground(windowsPathOf(folder.string()), SIZE{640, 480});
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(sizeOf(dib).cx, 640);
        for (auto [x, y] : {std::pair{0, 0}, std::pair{639, 479}, std::pair{320, 17}})
            EXPECT_EQ(pixelOf(dib, x, y), kBackgroundColour) << brokenFile << ": " << x << "," << y;
        GlobalFree(dib);
    }
    fs::remove_all(folder);
}

}  // namespace host
