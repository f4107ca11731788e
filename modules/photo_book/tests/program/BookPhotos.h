// Photos the photo book's program tests hand to the book, and the colour
// test they read the screen with.
#pragma once

#include "ProgramRun.h"
#include "ProgramScreen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

namespace book_photos {

// A 900 x 700 photo of one colour, or of upright stripes 60 pixels wide in
// two, written as `name` into the sandbox's `folder`.
inline std::filesystem::path writePhoto(const char* folder, const char* name, uint32_t rgb, uint32_t stripes = 0) {
    const std::filesystem::path dir = host::testing::sandbox() / folder;
    std::filesystem::create_directories(dir);
    host::testing::Picture pic;
    pic.width = 900;
    pic.height = 700;
    pic.pixels.reserve(std::size_t(pic.width) * pic.height);
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x)
            pic.pixels.push_back(stripes && (x / 60) % 2 ? stripes : rgb);
    const std::filesystem::path path = dir / name;
    EXPECT_TRUE(host::testing::writePng(path.string(), pic)) << path;
    return path;
}

// Whether 0xRRGGBB `v` is within `tolerance` of `colour` in every channel.
inline bool near(uint32_t v, uint32_t colour, int tolerance = 40) {
    for (int shift : {16, 8, 0})
        if (std::abs(int(v >> shift & 0xFF) - int(colour >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

// The new-book wizard's title band is a long run of its colour (row 3 of the
// band); where it starts is the wizard's top-left corner, x = -1 without one.
// The book's dialogs share the band; a narrower one shows a shorter run.
inline POINT wizardCorner(const host::testing::Picture& s, int minRun = 300) {
    const double t = 0.25 + 0.4 * 3 / 32.0;
    auto lerp = [t](int u, int v) { return int(u + (v - u) * t + 0.5); };
    const uint32_t band = uint32_t(lerp(0x5A, 0x24) << 16 | lerp(0x7E, 0x3B) << 8 | lerp(0xC8, 0x55));
    for (int y = 0; y < s.height; ++y) {
        int run = 0;
        for (int x = 0; x < s.width; ++x) {
            run = near(s.at(x, y), band, 10) ? run + 1 : 0;
            if (run >= minRun)
                return POINT{x - run, y - 3};
        }
    }
    return POINT{-1, -1};
}

}  // namespace book_photos
