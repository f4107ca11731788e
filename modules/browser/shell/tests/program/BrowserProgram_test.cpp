// The suite started as a person starts it comes up in the browser: headless
// with a screenshot, and under a private X server where xdotool opens the
// View menu by its title.
#include "MainWindow.h"
#include "ProgramPhotos.h"
#include "ProgramRun.h"
#include "ProgramScreen.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <png.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(120);

// Where things lie, from the main window's top-left corner: the work area
// below the title and command bars, and in it the browser's main screen.
constexpr int kWorkLeft = 6, kWorkTop = 70;
constexpr POINT kPhotoArea = {500, 300};     // inside "thumbarea"
constexpr POINT kTreeHeader = {190, 18};     // the folder pane's header band
constexpr POINT kPanelHeader = {968, 18};    // the control panel's header band
constexpr POINT kViewTitle = {52, 12};       // menu 15's title, the second in the menu bar
constexpr POINT kBelowViewTitle = {176, 76};  // inside its drop-down, between two entries
constexpr uint32_t kWhite = 0xFFFFFF, kMenuBackground = 0xF7F8FA;

fs::path photoFolder(const std::string& name, const std::vector<int>& greys) {
    return greyPhotoFolder(sandbox() / name, greys);
}

}  // namespace

TEST(BrowserProgram, StartsInTheBrowserAndItsScreenshotIsWritten) {
    const ShotRun run = headlessShot("browser_shell.png", {}, {}, "browser.log");
    const Picture& pic = run.picture;
    ASSERT_EQ(pic.width, 1280) << readFile(run.outputFile);
    POINT o = mainOrigin(1280, 1024);
    auto at = [&](POINT q) { return pic.at(o.x + kWorkLeft + q.x, o.y + kWorkTop + q.y); };
    // The photo area is white; the control panel wears its header band and
    // the folder pane the tree panel, neither of them white.
    EXPECT_EQ(at(kPhotoArea), kWhite);
    EXPECT_NE(at(kPanelHeader), kWhite);
    EXPECT_NE(at(kTreeHeader), kWhite);
    // The menu bar carries titles: dark title bar pixels give way to light text somewhere over "View".
    bool text = false;
    for (int x = 40; x < 66; ++x)
        for (int y = 6; y < 18; ++y)
            text |= (pic.at(o.x + x, o.y + y) & 0xFF) > 0xC0;
    EXPECT_TRUE(text);
}

TEST(BrowserProgram, ClickingTheViewTitleOpensItsDropDownOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    auto pixel = [&](int x, int y) { return xs.pixel(x, y); };
    auto waitForPixel = [&](POINT q, uint32_t colour) {
        for (auto end = Clock::now() + kPatience; Clock::now() < end;)
            if (pixel(q.x, q.y) == colour)
                return true;
        return false;
    };
    POINT o = mainOrigin(w, h);
    Program p = start({}, {{"LH_DISPLAY", ""}}, (sandbox() / "x11.log").string());
    ASSERT_TRUE(waitForPixel({o.x + kWorkLeft + kPhotoArea.x, o.y + kWorkTop + kPhotoArea.y}, kWhite))
        << readFile(p.outputFile);

    // The photo area's white can stand before the menu bar is drawn: the
    // title is clicked once the bar shows its light text over "View", and
    // again if a busy program let the click go by without opening the menu.
    auto titleDrawn = [&] {
        for (int x = 40; x < 66; ++x)
            for (int y = 6; y < 18; ++y)
                if ((pixel(o.x + x, o.y + y) & 0xFF) > 0xC0)
                    return true;
        return false;
    };
    ASSERT_TRUE(waitFor(titleDrawn)) << readFile(p.outputFile);
    POINT title = {o.x + kViewTitle.x, o.y + kViewTitle.y};
    const POINT menuInside = {o.x + kBelowViewTitle.x, o.y + kBelowViewTitle.y};
    EXPECT_TRUE(sendUntil(
        [&] {
            return lh::testing::runCommand("xdotool mousemove " + std::to_string(title.x) + " " +
                                           std::to_string(title.y) + " click 1");
        },
        [&] { return pixel(menuInside.x, menuInside.y) == kMenuBackground; }, std::chrono::seconds(20)))
        << readFile(p.outputFile);

    // The X screen as a screenshot tool takes it, with the drop-down open.
    xs.screenshot("browser_view_menu_x11.png");

    // Alt+F4 goes to the main window only once the drop-down has closed: a
    // busy program may still hold its menu loop when Escape has been sent.
    ASSERT_EQ(lh::testing::runCommand("xdotool key Escape"), 0);
    const POINT below = {o.x + kBelowViewTitle.x, o.y + kBelowViewTitle.y};
    EXPECT_TRUE(waitFor([&] { return pixel(below.x, below.y) != kMenuBackground; })) << readFile(p.outputFile);
    ASSERT_EQ(lh::testing::runCommand("xdotool key alt+F4"), 0);
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
}

TEST(BrowserProgram, AFolderOfPhotosHandedOverShowsItsThumbnailGrid) {
    const std::vector<int> greys = {0x20, 0x40, 0x60, 0x80, 0xA0, 0xC0};
    fs::path folder = photoFolder("Grid", greys);
    const ShotRun run = headlessShot("browser_thumbnails.png", {}, {folder.string()}, "grid.log");
    const Picture& pic = run.picture;
    ASSERT_EQ(pic.width, 1280) << readFile(run.outputFile);
    POINT o = mainOrigin(1280, 1024);
    const int x0 = o.x + kWorkLeft, y0 = o.y + kWorkTop;
    // Every photo shows as a thumbnail of its own in the photo area, the grid filled row by row.
    std::vector<Box> boxes;
    for (int g : greys) {
        boxes.push_back(boxOf(pic, grey(g), x0 + 212, y0 + 6, x0 + 776, y0 + 575));
        ASSERT_FALSE(boxes.back().empty()) << std::hex << g;
        EXPECT_GE(boxes.back().width(), 80) << std::hex << g;
        EXPECT_GE(boxes.back().height(), 60) << std::hex << g;
    }
    EXPECT_EQ(boxes[0].top, boxes[1].top);
    EXPECT_GT(boxes[1].left, boxes[0].right);
    EXPECT_EQ(pic.at(boxes[0].centre().x, boxes[0].centre().y), grey(greys[0]));
    // Between two cells lies the white of the photo area.
    EXPECT_EQ(pic.at((boxes[0].right + boxes[1].left) / 2, boxes[0].centre().y), kWhite);
}

// Under X: one thumbnail clicked, a second Shift-clicked (the run between them
// is selected), then the View menu's "small thumbnails" makes the cells smaller.
TEST(BrowserProgram, ThumbnailsAreSelectedWithTheMouseAndMadeSmallFromTheViewMenuOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const std::vector<int> greys = {0x20, 0x40, 0x60, 0x80};
    fs::path folder = photoFolder("Clicks", greys);
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    auto grab = [&] { return xs.grab(); };
    POINT o = mainOrigin(w, h);
    const int x0 = o.x + kWorkLeft + 212, y0 = o.y + kWorkTop + 6;
    const int x1 = std::min(w, o.x + kWorkLeft + 776), y1 = std::min(h, o.y + kWorkTop + 575);
    auto boxes = [&](const Picture& pic) {
        std::vector<Box> out;
        for (int g : greys)
            out.push_back(boxOf(pic, grey(g), x0, y0, x1, y1));
        return out;
    };
    // Pixels of a photo's own grey still showing inside its box.
    auto greyCount = [&](const Picture& pic, const Box& b, int g) {
        int n = 0;
        for (int y = b.top; y <= b.bottom; ++y)
            for (int x = b.left; x <= b.right; ++x)
                n += pic.at(x, y) == grey(g) ? 1 : 0;
        return n;
    };
    auto waitUntil = [&](const std::function<bool(const Picture&)>& done) {
        for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
            Picture pic = grab();
            if (done(pic))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    auto xdotool = [](const std::string& args) { return lh::testing::runCommand("xdotool " + args); };
    auto point = [](POINT p) { return std::to_string(p.x) + " " + std::to_string(p.y); };

    Program p = start({folder.string()}, {{"LH_DISPLAY", ""}},
                      (sandbox() / "clicks.log").string());
    Picture shown;
    ASSERT_TRUE(waitUntil([&](const Picture& pic) {
        shown = pic;
        for (const Box& b : boxes(pic))
            if (b.empty() || b.width() < 60)
                return false;
        return true;
    })) << readFile(p.outputFile);
    const std::vector<Box> big = boxes(shown);
    std::vector<int> plain;
    for (size_t i = 0; i < greys.size(); ++i)
        plain.push_back(greyCount(shown, big[i], greys[i]));

    // A click selects the first: its band covers part of it.
    ASSERT_EQ(xdotool("mousemove " + point(big[0].centre()) + " click 1"), 0);
    EXPECT_TRUE(waitUntil([&](const Picture& pic) { return greyCount(pic, big[0], greys[0]) < plain[0]; }))
        << readFile(p.outputFile);
    // Shift and a click on the third: the first three are selected, the fourth is not.
    ASSERT_EQ(xdotool("mousemove " + point(big[2].centre()) + " keydown shift click 1 keyup shift"), 0);
    Picture selected;
    EXPECT_TRUE(waitUntil([&](const Picture& pic) {
        selected = pic;
        return greyCount(pic, big[1], greys[1]) < plain[1] && greyCount(pic, big[2], greys[2]) < plain[2];
    })) << readFile(p.outputFile);
    EXPECT_LT(greyCount(selected, big[0], greys[0]), plain[0]);
    EXPECT_EQ(greyCount(selected, big[3], greys[3]), plain[3]);
    fs::create_directories(LH_SCREENSHOT_DIR);
    EXPECT_TRUE(writePng(std::string(LH_SCREENSHOT_DIR) + "/browser_selection_x11.png", selected));

    // Menu 15, "small thumbnails" (the fourth entry: folders, photo, big, small): smaller cells.
    POINT title = {o.x + kViewTitle.x, o.y + kViewTitle.y};
    ASSERT_EQ(xdotool("mousemove " + point(title) + " click 1"), 0);
    EXPECT_TRUE(waitUntil([&](const Picture& pic) {
        return pic.at(o.x + kBelowViewTitle.x, o.y + kBelowViewTitle.y) == kMenuBackground;
    }));
    ASSERT_EQ(xdotool("key Down Down Down Down Return"), 0);
    Picture small;
    EXPECT_TRUE(waitUntil([&](const Picture& pic) {
        small = pic;
        Box b = boxOf(pic, grey(greys[3]), x0, y0, x1, y1);
        return !b.empty() && b.width() < big[3].width() && b.width() > 20;
    })) << readFile(p.outputFile);
    EXPECT_TRUE(writePng(std::string(LH_SCREENSHOT_DIR) + "/browser_small_thumbnails_x11.png", small));

    ASSERT_EQ(xdotool("key Escape"), 0);
    ASSERT_EQ(xdotool("key alt+F4"), 0);
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
}
