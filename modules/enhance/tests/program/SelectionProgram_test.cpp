// The suite in the enhance module on a private X server, driven by xdotool:
// the selection tools chosen in the control panel, a rectangle dragged on the
// photo and deleted (the hole shows, Ctrl+Z fills it), and the magnetic lasso
// run along a dark square with moves and a closing double click (Delete then
// clears the square and nothing around it).
#include "MainWindow.h"
#include "ProgramRun.h"
#include "ProgramScreen.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
using Clock = std::chrono::steady_clock;
constexpr auto kPatience = kStatePatience;

// From the main window's top-left corner: the enhance module's window.
constexpr int kWorkLeft = 6, kWorkTop = 70, kModuleLeft = 116;
// In the module's window: the control panel's "Select" header, and the
// selection panel's "Magnetic Lasso" button below the headers.
constexpr POINT kSelectHeader = {765, 99};
constexpr POINT kLassoButton = {764, 244};
constexpr uint32_t kGrey = 0xC8C8C8, kDark = 0x202060;
// The dark square in the photo.
constexpr RECT kSquare = {120, 80, 280, 220};

Picture squarePhoto() {
    Picture pic;
    pic.width = 400;
    pic.height = 300;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            const bool in = x >= kSquare.left && x < kSquare.right && y >= kSquare.top && y < kSquare.bottom;
            pic.pixels.push_back(in ? kDark : kGrey);
        }
    return pic;
}

bool near(uint32_t v, uint32_t colour) {
    for (int shift : {16, 8, 0})
        if (std::abs(int(v >> shift & 0xFF) - int(colour >> shift & 0xFF)) > 24)
            return false;
    return true;
}

std::string at(POINT p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

}  // namespace

TEST(EnhanceSelectionX11, ARectangleDeletedLeavesAHoleUndoFillsItAndTheLassoFollowsASquare) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    fs::path folder = sandbox() / "selection_x11";
    fs::create_directories(folder);
    ASSERT_TRUE(writePng((folder / "square.png").string(), squarePhoto()));
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    auto grab = [&] { return xs.grab(); };
    const POINT o = mainOrigin(w, h);
    const POINT module{o.x + kWorkLeft + kModuleLeft, o.y + kWorkTop};
    const RECT view{module.x + 10, module.y + 52, std::min(w, int(module.x + 660)), std::min(h, int(module.y + 500))};
    // The photo's top-left on the screen: the first row and column of the
    // grey that runs on for the photo's width.
    auto photoOrigin = [&](const Picture& s) {
        for (int y = view.top; y < view.bottom; ++y)
            for (int x = view.left; x + 300 < view.right; ++x)
                if (s.at(x, y) == kGrey && s.at(x + 1, y + 1) == kGrey && near(s.at(x + 300, y + 1), kGrey) &&
                    near(s.at(x + 200, y + 150), kDark))
                    return POINT{x, y};
        return POINT{-1, -1};
    };
    auto waitFor = [&](const std::function<bool(const Picture&)>& done, Picture* last) {
        for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
            *last = grab();
            if (!last->pixels.empty() && done(*last))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    auto save = [&](const char* name) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        fs::create_directories(LH_SCREENSHOT_DIR);
        EXPECT_TRUE(writePng(std::string(LH_SCREENSHOT_DIR) + "/" + name, grab()));
    };

    Program p = start({(folder / "square.png").string(), "--module", "2"},
                      {{"LH_DISPLAY", ""}},
                      (sandbox() / "selection_x11.log").string());
    Picture screen;
    POINT photo{-1, -1};
    ASSERT_TRUE(waitFor([&](const Picture& s) { return (photo = photoOrigin(s)).x >= 0; }, &screen))
        << readFile(p.outputFile);
    auto image = [&](int x, int y) { return POINT{photo.x + x, photo.y + y}; };
    auto pixel = [&](const Picture& s, int x, int y) { return s.at(photo.x + x, photo.y + y); };

    // A selection's outline along the photo's row y (or the rows beside it), from x0 to x1:
    // pixels of neither of the photo's colours.
    auto outlined = [&](const Picture& s, int x0, int x1, int y) {
        int n = 0;
        for (int x = x0; x <= x1; ++x)
            for (int dy = -1; dy <= 1; ++dy)
                n += !near(pixel(s, x, y + dy), kGrey) && !near(pixel(s, x, y + dy), kDark);
        return n >= (x1 - x0) / 4;
    };

    ASSERT_EQ(xdo("mousemove " + at({module.x + kSelectHeader.x, module.y + kSelectHeader.y}) + " click 1"), 0);

    // A rectangle on the grey, then Delete: a hole; Ctrl+Z: the grey is back.
    std::string drag = "mousemove " + at(image(20, 20)) + " mousedown 1";
    for (int i = 1; i <= 8; ++i)
        drag += " mousemove " + at(image(20 + 10 * i, 20 + 5 * i)) + " sleep 0.05";
    drag += " mouseup 1";
    ASSERT_EQ(xdo(drag), 0);
    ASSERT_TRUE(waitFor([&](const Picture& s) { return outlined(s, 30, 90, 20); }, &screen)) << "the rectangle shows";
    ASSERT_EQ(xdo("key Delete"), 0);
    EXPECT_TRUE(waitFor([&](const Picture& s) { return !near(pixel(s, 60, 40), kGrey); }, &screen))
        << "the hole shows";
    EXPECT_TRUE(near(pixel(screen, 150, 40), kGrey)) << "the grey beside it stays";
    save("enhance_selection_hole_x11.png");
    ASSERT_EQ(xdo("key ctrl+z"), 0);
    EXPECT_TRUE(waitFor([&](const Picture& s) { return near(pixel(s, 60, 40), kGrey); }, &screen)) << "Undo fills it";

    // The lasso along the square: a press at a corner, moves along each edge
    // with a click at the next corner, and a double click back at the start.
    ASSERT_EQ(xdo("mousemove " + at({module.x + kLassoButton.x, module.y + kLassoButton.y}) + " click 1"), 0);
    const POINT corners[4] = {{kSquare.left, kSquare.top},
                              {kSquare.right - 1, kSquare.top},
                              {kSquare.right - 1, kSquare.bottom - 1},
                              {kSquare.left, kSquare.bottom - 1}};
    std::string lasso = "mousemove " + at(image(corners[0].x, corners[0].y)) + " click 1";
    for (int c = 1; c <= 4; ++c) {
        const POINT from = corners[c - 1], to = corners[c % 4];
        for (int i = 1; i <= 8; ++i) {
            // A little off the edge: the path finds it.
            const int off = (i % 2) ? 2 : -2;
            const int x = from.x + (to.x - from.x) * i / 8 + (from.y == to.y ? 0 : off);
            const int y = from.y + (to.y - from.y) * i / 8 + (from.x == to.x ? 0 : off);
            lasso += " mousemove " + at(image(x, y)) + " sleep 0.03";
        }
        lasso += " mousemove " + at(image(to.x, to.y));
        lasso += c < 4 ? " click 1" : " click --repeat 2 --delay 60 1";
    }
    ASSERT_EQ(xdo(lasso), 0);
    EXPECT_TRUE(waitFor([&](const Picture& s) { return outlined(s, kSquare.left + 10, kSquare.right - 10, kSquare.top); },
                        &screen))
        << "the lasso's outline shows along the square";
    save("enhance_selection_lasso_x11.png");
    ASSERT_EQ(xdo("key Delete"), 0);
    EXPECT_TRUE(waitFor([&](const Picture& s) { return !near(pixel(s, 200, 150), kDark); }, &screen))
        << "the square went";
    EXPECT_TRUE(near(pixel(screen, 60, 150), kGrey)) << "the grey beside it stays";
    EXPECT_TRUE(near(pixel(screen, 200, 60), kGrey));
    save("enhance_selection_lasso_deleted_x11.png");

    EXPECT_TRUE(closeAnswering(p, "n").has_value()) << readFile(p.outputFile);
}
