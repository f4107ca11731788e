// On a private X server: a photo carrying print-matching data shows the
// indicator at the canvas's bottom-right corner, the pointer resting on it
// opens the notice that explains it beside the indicator, and a click or the
// pointer leaving closes the notice again.
#include "MainWindow.h"
#include "PrintMatchingRun.h"
#include "ProgramRun.h"
#include "XScreen.h"
#include "XvfbRun.h"
#include "orlo/OrloDLL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
using Clock = std::chrono::steady_clock;
using create_program::pimPhoto;
using create_program::programWithPrintMatching;

constexpr uint32_t kPhoto = create_program::kPimPhotoColour;

bool near(uint32_t a, uint32_t b) {
    for (int shift : {16, 8, 0})
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 10)
            return false;
    return true;
}

}  // namespace

TEST(PimNoticeProgram, ThePointerOnThePrintMatchingIndicatorOpensItsNoticeOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const fs::path photo = pimPhoto(sandbox() / "pim_notice");
    const fs::path program = programWithPrintMatching(sandbox() / "pim_program");
    XScreen screen;
    ASSERT_TRUE(screen.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    const int ox = (w - std::min(host::kDefaultWidth, w)) / 2, oy = (h - std::min(host::kDefaultHeight, h)) / 2;
    // The photo shows at half size from (133, 123) of the main window; the
    // indicator stands in its bottom-right corner, 2 pixels in.
    const POINT indicator{ox + 133 + 400 - 10, oy + 123 + 300 - 10};
    Program p = startProgram(program.string(), {"--module", "10", photo.string()}, {{"LH_DISPLAY", ""}},
                             (sandbox() / "pim_notice.log").string());
    auto photoShows = [&] { return near(screen.pixel(w / 2, h / 2), kPhoto); };
    ASSERT_TRUE(waitFor([&] { return near(screen.pixel(ox + 180, oy + 390), kPhoto); })) << readFile(p.outputFile);
    // Opening the photo warns once, in a box over the screen's middle.
    ASSERT_TRUE(waitFor([&] { return !photoShows(); })) << "the warning on opening";
    ASSERT_EQ(xdo("key Return"), 0);
    ASSERT_TRUE(waitFor(photoShows)) << "the warning is answered";
    // The pointer over the photo, away from the indicator; then the screen
    // as it stands once it stops changing.
    ASSERT_EQ(xdo("mousemove " + std::to_string(ox + 300) + " " + std::to_string(oy + 300)), 0);
    auto settledPicture = [&] {
        Picture last = screen.grab();
        for (int i = 0; i < 60; ++i) {
            xdo("sleep 0.25");
            Picture now = screen.grab();
            if (now.pixels == last.pixels)
                return now;
            last = std::move(now);
        }
        return last;
    };
    const Picture before = settledPicture();
    ASSERT_FALSE(before.pixels.empty());

    // What differs from `before` around the indicator: how many pixels, and their bounds.
    struct Change {
        int count = 0;
        RECT bounds{1 << 20, 1 << 20, -1, -1};
    };
    auto change = [&] {
        Change c;
        const Picture now = screen.grab();
        if (now.width != before.width || now.height != before.height)
            return c;
        for (int y = std::max(0, int(indicator.y) - 250); y < std::min(now.height, int(indicator.y) + 100); ++y)
            for (int x = std::max(0, int(indicator.x) - 350); x < std::min(now.width, int(indicator.x) + 350); ++x)
                if (now.at(x, y) != before.at(x, y)) {
                    ++c.count;
                    c.bounds = {std::min<LONG>(c.bounds.left, x), std::min<LONG>(c.bounds.top, y),
                                std::max<LONG>(c.bounds.right, x + 1), std::max<LONG>(c.bounds.bottom, y + 1)};
                }
        return c;
    };
    ASSERT_EQ(xdo("mousemove " + std::to_string(indicator.x - 2) + " " + std::to_string(indicator.y - 2) +
                  " sleep 0.2 mousemove " + std::to_string(indicator.x) + " " + std::to_string(indicator.y)),
              0);
    Change notice;
    ASSERT_TRUE(waitFor([&] { return (notice = change()).count > 8000; })) << "the notice opens\n"
                                                                         << readFile(p.outputFile);
    // A box of its own size, beside the indicator.
    const RECT& b = notice.bounds;
    EXPECT_GE(b.right - b.left, 200);
    EXPECT_GE(b.bottom - b.top, 40);
    EXPECT_LT(std::abs(int(b.right) - int(indicator.x)), 250);
    EXPECT_LT(std::abs(int(b.bottom) - int(indicator.y)), 120) << b.left << "," << b.top << " " << b.right << ","
                                                              << b.bottom;
    screen.screenshot("create_pim_notice_x11.png");

    // A click on the notice (its OK) closes it, and the canvas shows again as before.
    auto moveTo = [&](int x, int y) { return xdo("mousemove " + std::to_string(x) + " " + std::to_string(y)); };
    // How much of the notice's box differs from what it covered (by more than
    // a few levels: the canvas repaints itself once the notice is gone).
    auto differingInTheBox = [&] {
        const Picture now = screen.grab();
        if (now.width != before.width || now.height != before.height)
            return -1;
        int differing = 0;
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x)
                differing += !near(now.at(x, y), before.at(x, y));
        return differing;
    };
    auto closed = [&] {
        const int differing = differingInTheBox();
        return differing >= 0 && differing < 20;
    };
    auto shows = [&] { return differingInTheBox() > 5000; };
    ASSERT_EQ(moveTo(b.right - 30, b.bottom - 18), 0);
    ASSERT_EQ(xdo("click 1"), 0);
    ASSERT_TRUE(waitFor(closed)) << "OK closes the notice\n" << readFile(p.outputFile);

    // The program goes on: resting on the indicator again opens the notice
    // again, and the pointer leaving it for the photo closes it.
    // A busy program can take both moves as one that never entered the
    // indicator: the pointer comes from the photo again until the notice shows.
    const auto point = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
    ASSERT_TRUE(sendUntil(
        [&] {
            return xdo("mousemove " + point(ox + 300, oy + 300) + " sleep 0.2 mousemove " +
                       point(indicator.x - 2, indicator.y - 2) + " sleep 0.2 mousemove " +
                       point(indicator.x, indicator.y));
        },
        shows, std::chrono::seconds(15)))
        << "the notice opens again";
    ASSERT_EQ(moveTo(ox + 300, oy + 300), 0);
    ASSERT_TRUE(waitFor(closed)) << "the pointer leaving closes the notice\n" << readFile(p.outputFile);
    EXPECT_TRUE(near(screen.pixel(ox + 180, oy + 390), kPhoto));
    stop(p);
}
