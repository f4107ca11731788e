// On a private X server, the create module with print matching on: a photo
// carrying print-matching data opens (its warning answered) and shows the
// indicator at the canvas's bottom-right corner; then the paint panel's
// Color button opens the colour picker's palette over the panel, and a click
// outside it closes it. Each state is saved as a screenshot.
#include "PrintMatchingRun.h"
#include "ProgramRun.h"
#include "ProgramScreen.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;

constexpr uint32_t kPhoto = create_program::kPimPhotoColour;
// From the main window's corner: the photo at half size, its bottom-right
// corner (where the indicator stands), the paint panel's Color button and
// the part of the screen the palette opens over, below the button.
constexpr POINT kPhotoInside = {180, 390};
constexpr POINT kPhotoCorner = {133 + 400, 123 + 300};
constexpr POINT kColourButton = {968, 539};
constexpr RECT kPaletteArea = {788, 572, 988, 698};

bool near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {16, 8, 0})
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

// How many pixels of `area` (from `o`) differ between two pictures of the screen.
int differing(const Picture& a, const Picture& b, POINT o, const RECT& area) {
    if (a.width != b.width || a.height != b.height)
        return -1;
    int n = 0;
    for (int y = o.y + area.top; y < o.y + area.bottom; ++y)
        for (int x = o.x + area.left; x < o.x + area.right; ++x)
            n += !near(a.at(x, y), b.at(x, y), 6);
    return n;
}

}  // namespace

TEST(CreatePimAndColourX11, ThePrintMatchingIndicatorShowsAndTheColourButtonOpensThePalette) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const fs::path photo = create_program::pimPhoto(sandbox() / "pim_colour");
    const fs::path program = create_program::programWithPrintMatching(sandbox() / "pim_colour_program");
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    const POINT o = mainOrigin(w, h);
    Program p = startProgram(program.string(), {"--module", "10", photo.string()}, {{"LH_DISPLAY", ""}},
                             (sandbox() / "pim_colour.log").string());
    auto photoShows = [&] { return near(xs.pixel(w / 2, h / 2), kPhoto, 10); };
    ASSERT_TRUE(waitFor([&] { return near(xs.pixel(o.x + kPhotoInside.x, o.y + kPhotoInside.y), kPhoto, 10); }))
        << readFile(p.outputFile);
    // Opening the photo warns once, in a box over the screen's middle.
    ASSERT_TRUE(waitFor([&] { return !photoShows(); })) << "the warning on opening";
    ASSERT_EQ(xdo("key Return"), 0);
    ASSERT_TRUE(waitFor(photoShows)) << "the warning is answered";
    // The pointer rests away from the indicator, so that its notice stays shut.
    ASSERT_EQ(xdo("mousemove " + at(o.x + 300, o.y + 300)), 0);

    // The indicator: pixels of other colours than the photo's inside its
    // bottom-right corner, while the rest of the corner is the photo.
    const RECT corner{kPhotoCorner.x - 40, kPhotoCorner.y - 30, kPhotoCorner.x - 2, kPhotoCorner.y - 2};
    auto indicatorShows = [&] {
        const Picture s = xs.grab();
        if (s.pixels.empty())
            return false;
        int other = 0;
        for (int y = corner.top; y < corner.bottom; ++y)
            for (int x = corner.left; x < corner.right; ++x)
                other += !near(s.at(o.x + x, o.y + y), kPhoto, 10);
        return other > 20 && near(s.at(o.x + corner.left, o.y + corner.top), kPhoto, 10);
    };
    EXPECT_TRUE(waitFor(indicatorShows)) << "the indicator at the photo's corner\n" << readFile(p.outputFile);
    xs.screenshot("create_pim_indicator.png");

    // The Color button: the palette opens below it, over the panel's options.
    const Picture before = xs.grab();
    ASSERT_EQ(xdo("mousemove " + at(o.x + kColourButton.x, o.y + kColourButton.y) + " click 1"), 0);
    const int area = (kPaletteArea.right - kPaletteArea.left) * (kPaletteArea.bottom - kPaletteArea.top);
    EXPECT_TRUE(waitFor([&] { return differing(xs.grab(), before, o, kPaletteArea) > area / 2; }))
        << "the palette opens\n"
        << readFile(p.outputFile);
    xs.screenshot("create_colour_picker.png");
    // A click outside the palette closes it and picks nothing.
    ASSERT_EQ(xdo("mousemove " + at(o.x + 300, o.y + 300) + " click 1"), 0);
    EXPECT_TRUE(waitFor([&] { return differing(xs.grab(), before, o, kPaletteArea) < area / 20; }))
        << "the palette closes";
    EXPECT_TRUE(near(xs.pixel(o.x + kPhotoInside.x, o.y + kPhotoInside.y), kPhoto, 10)) << "the photo is untouched";
    stop(p);
}
