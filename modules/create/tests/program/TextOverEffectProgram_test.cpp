// On a private X server: a text layer over the photo keeps its words when an
// effect is applied to the photo layer beneath, through Undo and Redo, and in
// the layered file saved and opened again.
#include "CreateProgram.h"
#include "MainWindow.h"
#include "ProgramRun.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;

bool yellow(uint32_t p) {
    const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    return r > 200 && g > 190 && b < 90;
}

}  // namespace

TEST(TextOverEffectProgram, ATextLayerKeepsItsWordsThroughAnEffectBelowItUndoRedoSaveAndOpenOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    // Green and blue bands: nothing in them is yellow.
    const fs::path photo = create_program::writePhoto("text_over_effect", "bands.png", [](int, int y) {
        return (y / 60) % 2 ? 0x3C5AA0u : 0x46825Au;
    });
    XScreen screen;
    ASSERT_TRUE(screen.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    const int ox = (w - std::min(host::kDefaultWidth, w)) / 2, oy = (h - std::min(host::kDefaultHeight, h)) / 2;
    auto at = [&](int x, int y) { return std::to_string(ox + x) + " " + std::to_string(oy + y); };
    auto click = [&](int x, int y) { return xdo("mousemove " + at(x, y) + " click 1"); };
    // The photo on the canvas (800 x 600 shown at half size) and a point of it.
    auto words = [&] {
        const Picture s = screen.grab();
        int n = 0;
        for (int y = oy + 123; y < oy + 423 && y < s.height; ++y)
            for (int x = ox + 133; x < ox + 533 && x < s.width; ++x)
                n += yellow(s.at(x, y)) ? 1 : 0;
        return n;
    };
    auto photoPixel = [&] { return screen.pixel(ox + 180, oy + 390); };
    auto start = [&](const fs::path& file, const char* log) {
        Program p = host::testing::start({"--module", "10", file.string()}, {{"LH_DISPLAY", ""}},
                                         (sandbox() / log).string());
        EXPECT_TRUE(waitFor([&] {
            const uint32_t v = photoPixel();
            return (v & 0xFF) > 70 && (v >> 16 & 0xFF) < 100;  // a band's colour
        })) << readFile(p.outputFile);
        return p;
    };
    auto quit = [&](Program& p, const char* answer) {
        EXPECT_TRUE(closeAnswering(p, answer).has_value()) << readFile(p.outputFile);
    };

    Program p = start(photo, "text_over_effect_1.log");
    ASSERT_EQ(words(), 0);
    ASSERT_EQ(click(810, 227), 0);  // "Text"
    // The text panel is up once its orange "New Text" bar shows.
    ASSERT_TRUE(waitFor([&] {
        const uint32_t v = screen.pixel(ox + 888, oy + 255);
        const int r = v >> 16 & 0xFF, g = v >> 8 & 0xFF, b = v & 0xFF;
        return r > 200 && g > 140 && g < 210 && b < 170;
    })) << "the text panel shows";
    ASSERT_EQ(click(868, 506), 0);  // the panel's text field
    ASSERT_EQ(xdo("sleep 0.5 type --delay 60 'Hello Leaf'"), 0);
    ASSERT_TRUE(waitFor([&] { return words() > 60; })) << "the words show";
    const int typed = words();

    ASSERT_EQ(click(168, 356), 0);  // the photo layer, away from the words
    const uint32_t textPanel = screen.pixel(ox + 832, oy + 364);
    ASSERT_EQ(click(810, 183), 0);  // "Effects"
    ASSERT_TRUE(waitFor([&] { return screen.pixel(ox + 832, oy + 364) != textPanel; })) << "the album shows";
    ASSERT_EQ(xdo("sleep 0.5"), 0);
    const uint32_t before = photoPixel();
    ASSERT_EQ(click(832, 364), 0);  // the album's third effect: it darkens the photo
    ASSERT_TRUE(waitFor([&] { return photoPixel() != before; })) << "the effect shows on the photo";
    ASSERT_EQ(click(887, 482), 0);  // Apply
    ASSERT_EQ(xdo("sleep 0.8"), 0);
    const uint32_t applied = photoPixel();
    EXPECT_NE(applied, before);
    EXPECT_GT(words(), typed * 3 / 4) << "the words are still there over the changed photo";
    screen.screenshot("create_text_over_effect_x11.png");

    ASSERT_EQ(click(234, 94), 0);  // Undo
    ASSERT_TRUE(waitFor([&] { return photoPixel() == before; })) << "the effect is taken back";
    EXPECT_GT(words(), typed * 3 / 4);
    ASSERT_EQ(click(274, 94), 0);  // Redo
    ASSERT_TRUE(waitFor([&] { return photoPixel() == applied; })) << "and done again";
    EXPECT_GT(words(), typed * 3 / 4);

    // Save: two layers go into the layered file the dialog offers beside the photo.
    ASSERT_EQ(click(474, 94), 0);
    ASSERT_TRUE(waitFor([&] {
        const uint32_t v = screen.pixel(ox + 688, oy + 134);  // the dialog's title bar, beside the photo
        return (v & 0xFF) > 90 && (v >> 16 & 0xFF) < 60;
    })) << "the save dialog opens";
    const fs::path layered = photo.parent_path() / "bands.vlf";
    ASSERT_EQ(xdo("sleep 0.5 key Return"), 0);
    ASSERT_TRUE(waitFor([&] { return fs::exists(layered); })) << "written where the dialog offered";
    ASSERT_TRUE(fs::exists(layered)) << readFile(p.outputFile);
    quit(p, "n");

    Program again = start(layered, "text_over_effect_2.log");
    EXPECT_TRUE(waitFor([&] { return words() > typed * 3 / 4; })) << "the opened file has the words";
    EXPECT_EQ(photoPixel(), applied) << "over the changed photo";
    quit(again, "n");
}
