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

// The new-book wizard's top-left corner, x = -1 without one; the book's
// dialogs share its title band, a narrower one showing a shorter run.
inline POINT wizardCorner(const host::testing::Picture& s, int minRun = 300) {
    return host::testing::titleBandCorner(s, minRun);
}

}  // namespace book_photos
