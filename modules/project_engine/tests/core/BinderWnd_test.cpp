// The binder strip: its width setting, how many rings fit, and the strip drawn
// with its rings centred and its left half transparent.
#include "project_engine/BinderWnd.h"

#include "orlo/OrloDLL.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

TEST(Binder, WidthOutsideOneToAHundredGivesTwenty) {
    struct Case {
        int value, width;
    };
    for (const Case& c : {Case{0, 20}, Case{-1, 20}, Case{101, 20}, Case{100, 100}, Case{1, 1}, Case{35, 35}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(BinderWidthSetting(c.value), c.width);
    }
    const std::filesystem::path set = std::filesystem::temp_directory_path() / "binder_width_test.set";
    std::ofstream(set) << "[USER]\nBinderWidth=101\n";
    EXPECT_EQ(ReadBinderWidth(set.string().c_str()), 20);
    std::ofstream(set) << "[USER]\nBinderWidth=64\n";
    EXPECT_EQ(ReadBinderWidth(set.string().c_str()), 64);
    std::filesystem::remove(set);
    EXPECT_EQ(ReadBinderWidth("/nonexistent/Folivra.set"), 20);
}

TEST(Binder, RingsFitWholeUnlessTheRestIsMoreThanHalfARing) {
    struct Case {
        int strip, ring, rings;
    };
    // 3 ring heights give 2 rings, 3.4 give 2, 3.6 give 3.
    for (const Case& c : {Case{300, 100, 2}, Case{340, 100, 2}, Case{360, 100, 3}, Case{350, 100, 2},
                          Case{351, 100, 3}, Case{99, 100, 0}, Case{0, 100, 0}, Case{100, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.strip) + " / " + std::to_string(c.ring));
        EXPECT_EQ(BinderRingCount(c.strip, c.ring), c.rings);
    }
}

uint8_t red(HGLOBAL dib, int x, int y) {
    const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    const auto* bits = reinterpret_cast<const uint8_t*>(h) + h->biSize;
    const int row = h->biHeight - 1 - y, stride = ((h->biWidth * 24 + 31) / 32) * 4;
    const uint8_t v = bits[row * stride + x * 3 + 2];
    GlobalUnlock(dib);
    return v;
}

TEST(Binder, TheStripCentresItsRingsAndLetsItsLeftHalfThrough) {
    // A red ring 10 x 10, wholly opaque, on a strip 10 wide and 36 tall: 3.6 rings give 3.
    HGLOBAL ring = OrloDibNew(10, 10, 24, 72, RGB(255, 0, 0)), opaque = OrloDibNew(10, 10, 24, 72, RGB(255, 255, 255));
    HGLOBAL picture = nullptr, mask = nullptr;
    int rings = 0;
    ASSERT_TRUE(RenderBinderStrip(10, 36, ring, opaque, &picture, &mask, &rings));
    EXPECT_EQ(rings, 3);
    // Rings at 3 .. 33, the 3 rows above and below plain: the left half clear, the right white.
    for (int y : {0, 2, 33, 35}) {
        EXPECT_EQ(red(mask, 1, y), 0) << y;
        EXPECT_EQ(red(mask, 8, y), 255) << y;
    }
    for (int y : {3, 18, 32})
        EXPECT_EQ(red(mask, 1, y), 255) << "a ring covers the clear half at " << y;
    GlobalFree(picture);
    GlobalFree(mask);
    // Without a ring picture: only the two halves.
    ASSERT_TRUE(RenderBinderStrip(10, 36, nullptr, nullptr, &picture, &mask, &rings));
    EXPECT_EQ(rings, 0);
    EXPECT_EQ(red(mask, 4, 18), 0);
    EXPECT_EQ(red(mask, 5, 18), 255);
    GlobalFree(picture);
    GlobalFree(mask);
    GlobalFree(ring);
    GlobalFree(opaque);
}

}  // namespace
