// The suite started in the enhance module with a photo handed to it: the main
// screen with its control panel, toolbar and file list and the photo on the
// canvas (headless screenshot), and on a private X server the toolbar's
// "rotateRight" turning the photo and "undo" turning it back.
#include "MainWindow.h"
#include "ProgramPhotos.h"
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
constexpr auto kPatience = std::chrono::seconds(120);

// From the main window's top-left corner: the work area; the enhance module's
// window starts right of the docked mini browser (strip 105 + 11).
constexpr int kWorkLeft = 6, kWorkTop = 70, kModuleLeft = 116;
// In the main screen: the toolbar's corner, and in the toolbar the buttons' centres.
constexpr POINT kToolbar = {10, 4};
constexpr POINT kRotateRight = {223, 22};
constexpr POINT kUndo = {103, 22};
constexpr uint32_t kRed = 0xD03030, kBlue = 0x3030D0;
// The module buttons' marks.
constexpr uint32_t kEnhanceMark = 0x3CA08C, kCreateMark = 0xE08A3C;
// The fill of the control panel's checked entry.
constexpr uint32_t kCheckedEntry = 0x307066;
// The entry is a flat fill: a close match, so that the light greys of another
// module's panel are not taken for it.
constexpr int kEntryTolerance = 8;

// A landscape photo, red on the left half and blue on the right.
Picture halves(int w, int h) {
    Picture pic;
    pic.width = w;
    pic.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pic.pixels.push_back(x < w / 2 ? kRed : kBlue);
    return pic;
}

// The bounding box of the pixels near a colour inside `area`.
RECT boxOf(const std::function<uint32_t(int, int)>& pixel, RECT area, uint32_t colour, int tolerance = 24) {
    RECT box = {INT32_MAX, INT32_MAX, -1, -1};
    auto near = [&](uint32_t v) {
        for (int shift : {16, 8, 0})
            if (std::abs(int(v >> shift & 0xFF) - int(colour >> shift & 0xFF)) > tolerance)
                return false;
        return true;
    };
    for (int y = area.top; y < area.bottom; y += 2)
        for (int x = area.left; x < area.right; x += 2)
            if (near(pixel(x, y))) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}
bool found(const RECT& r) { return r.right > r.left; }

}  // namespace

TEST(EnhanceMainScreen, APhotoHandedToTheModuleShowsOnTheCanvasBesideThePanels) {
    fs::create_directories(LH_SCREENSHOT_DIR);
    fs::path folder = sandbox() / "enhance_photos";
    fs::create_directories(folder);
    ASSERT_TRUE(writePng((folder / "halves.png").string(), halves(400, 200)));
    const ShotRun run = headlessShot("enhance_main.png", {"--module", "2"}, {(folder / "halves.png").string()},
                                     "enhance_main.log");
    const Picture& pic = run.picture;
    ASSERT_EQ(pic.width, 1280) << readFile(run.outputFile);
    POINT o = mainOrigin(1280, 1024);
    auto pixel = [&](int x, int y) { return pic.at(x, y); };
    const int screenLeft = o.x + kWorkLeft + kModuleLeft, screenTop = o.y + kWorkTop;
    // The photo fills the view across: red left of blue, wider than high.
    RECT view = {screenLeft + 10, screenTop + 52, screenLeft + 770, screenTop + 504};
    RECT red = boxOf(pixel, view, kRed), blue = boxOf(pixel, view, kBlue);
    ASSERT_TRUE(found(red) && found(blue)) << readFile(run.outputFile);
    EXPECT_LT(red.right, blue.left + 4);
    EXPECT_GT(blue.right - red.left, 2 * (red.bottom - red.top) - 8);
    // The control panel on the right shows the default tool's entry checked.
    RECT panel = {screenLeft + 778, screenTop + 4, screenLeft + 986, screenTop + 600};
    EXPECT_TRUE(found(boxOf(pixel, panel, kCheckedEntry, kEntryTolerance))) << "the checked auto-enhance entry";
}

TEST(EnhanceMainScreen, RotateRightTurnsThePhotoUndoTurnsItBackAndItVisitsTheCreateModuleOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    fs::path folder = sandbox() / "enhance_x11";
    fs::create_directories(folder);
    ASSERT_TRUE(writePng((folder / "halves.png").string(), halves(400, 200)));
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    auto grab = [&] { return xs.grab(); };
    POINT o = mainOrigin(w, h);
    const int screenLeft = o.x + kWorkLeft + kModuleLeft, screenTop = o.y + kWorkTop;
    // The photo (400 px across at most) lies well inside; on this narrower
    // screen the control panel starts 663 px in, and its blue captions must
    // not count as the photo's blue half.
    RECT view = {screenLeft + 10, screenTop + 52, std::min(w, screenLeft + 560), std::min(h, screenTop + 504)};
    // The control panel's column: the enhance screen's checked entry shows there.
    RECT panel = {std::min(w - 1, screenLeft + 778), screenTop + 4, std::min(w, screenLeft + 986), std::min(h, screenTop + 600)};
    struct Look {
        RECT red, blue;
        bool enhance;
    };
    auto look = [&](const Picture& s) {
        auto pixel = [&](int x, int y) { return s.at(x, y); };
        return Look{boxOf(pixel, view, kRed), boxOf(pixel, view, kBlue), found(boxOf(pixel, panel, kCheckedEntry, kEntryTolerance))};
    };
    auto waitFor = [&](const std::function<bool(const Look&)>& done, Picture* last) {
        for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
            *last = grab();
            if (!last->pixels.empty() && done(look(*last)))
                return true;
        }
        return false;
    };
    auto click = [&](POINT q) {
        return lh::testing::runCommand("xdotool mousemove " + std::to_string(q.x) + " " + std::to_string(q.y) +
                                       " click 1");
    };
    // The screenshot once the last repaints of the change have landed.
    auto save = [&](const char* name) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        fs::create_directories(LH_SCREENSHOT_DIR);
        EXPECT_TRUE(writePng(std::string(LH_SCREENSHOT_DIR) + "/" + name, grab()));
    };
    auto sideBySide = [](const Look& l) {
        return found(l.red) && found(l.blue) && l.red.right <= l.blue.left + 4 && l.red.top < l.blue.bottom &&
               l.blue.top < l.red.bottom;
    };
    auto redAbove = [](const Look& l) {
        return found(l.red) && found(l.blue) && l.red.bottom <= l.blue.top + 4 && l.red.left < l.blue.right &&
               l.blue.left < l.red.right;
    };

    Program p = start({(folder / "halves.png").string(), "--module", "2"},
                      {{"LH_DISPLAY", ""}},
                      (sandbox() / "enhance_x11.log").string());
    Picture screen;
    ASSERT_TRUE(waitFor([&](const Look& l) { return sideBySide(l) && l.enhance; }, &screen)) << readFile(p.outputFile);
    save("enhance_photo_x11.png");

    const POINT toolbar = {screenLeft + kToolbar.x, screenTop + kToolbar.y};
    ASSERT_EQ(click({toolbar.x + kRotateRight.x, toolbar.y + kRotateRight.y}), 0);
    EXPECT_TRUE(waitFor(redAbove, &screen)) << "turned clockwise: the left half on top";
    save("enhance_rotated_x11.png");

    ASSERT_EQ(click({toolbar.x + kUndo.x, toolbar.y + kUndo.y}), 0);
    EXPECT_TRUE(waitFor(sideBySide, &screen)) << "undo turns it back";
    save("enhance_undone_x11.png");

    // To the create module and back: the photo travels with the module switch.
    POINT create = findInBar(screen, o, kCreateMark);
    ASSERT_GE(create.x, 0);
    // Leaving a module asks about the modified photo: not saved.
    auto switchTo = [&](POINT button) {
        ASSERT_EQ(click(button), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ASSERT_EQ(lh::testing::runCommand("xdotool key n"), 0);
    };
    switchTo(create);
    EXPECT_TRUE(waitFor([&](const Look& l) { return sideBySide(l) && !l.enhance; },
                        &screen))
        << "the create module shows the photo";
    save("enhance_photo_in_create_x11.png");
    POINT enhance = findInBar(screen, o, kEnhanceMark);
    ASSERT_GE(enhance.x, 0);
    switchTo(enhance);
    EXPECT_TRUE(waitFor([&](const Look& l) { return sideBySide(l) && l.enhance; },
                        &screen))
        << "and it comes back";
    save("enhance_photo_back_x11.png");

    // A modified photo may be asked about on closing: the answer is no.
    EXPECT_TRUE(closeAnswering(p, "n").has_value()) << readFile(p.outputFile);
}
