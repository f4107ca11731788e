// The suite started as a person starts it shows the folder tree left of the
// photo area: headless with a screenshot of the user's folders, and under a
// private X server where a click on a folder in the tree brings up its
// thumbnails.
#include "ProgramRun.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <png.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
// Xlib's macros come after the other headers.
#include "TreeScreen.h"

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
using namespace tree_screen;
using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(120);

// The user's folders: a few on the desktop, one of them with flat grey photos.
void userFolders() {
    fs::path desktop = std::getenv("XDG_DESKTOP_DIR");
    fs::path docs = std::getenv("XDG_DOCUMENTS_DIR");
    fs::create_directories(docs / "Letters");
    fs::path photos = desktop / "Photos";
    fs::create_directories(photos);
    fs::path ppm = sandbox() / "grey.ppm";
    std::ofstream(ppm, std::ios::binary) << "P6\n96 72\n255\n" << std::string(96 * 72 * 3, char(0x60));
    for (int i = 0; i < 3; ++i) {
        std::string file = (photos / ("p" + std::to_string(i) + ".jpg")).string();
        EXPECT_EQ(std::system(("cjpeg -quality 100 -outfile '" + file + "' '" + ppm.string() + "'").c_str()), 0);
    }
}

// The X screen as a screenshot tool takes it.
bool writeScreen(Display* dpy, int w, int h, const std::string& path) {
    XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, w, h, AllPlanes, ZPixmap);
    if (!img)
        return false;
    std::vector<png_byte> rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto p = static_cast<uint32_t>(XGetPixel(img, x, y));
            rgb.insert(rgb.end(), {png_byte(p >> 16), png_byte(p >> 8), png_byte(p)});
        }
    XDestroyImage(img);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

}  // namespace

TEST(TreeProgram, TheTreePanelShowsTheUsersFoldersLeftOfThePhotos) {
    userFolders();
    fs::create_directories(LH_SCREENSHOT_DIR);
    std::string shot = std::string(LH_SCREENSHOT_DIR) + "/browser_tree.png";
    fs::remove(shot);
    // Started on the desktop, the tree opens at its root.
    Program p = start({"--headless", "--screenshot", shot, std::getenv("XDG_DESKTOP_DIR")}, {{"LH_SCREEN", "1280x1024"}},
                      (sandbox() / "tree.log").string());
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
    Picture pic = readPng(shot);
    ASSERT_EQ(pic.width, 1280) << readFile(p.outputFile);
    POINT o = mainOrigin(1280, 1024);
    const int x0 = o.x + kWorkLeft, y0 = o.y + kWorkTop;
    auto at = [&](int x, int y) { return pic.at(x, y); };
    // The desktop root heads the tree, the desktop's "Photos" folder stands below it.
    Box desktop = boxOf(at, kDesktopBlue, x0 + kTreePanel.left, y0 + kTreePanel.top, x0 + kTreePanel.right,
                        y0 + kTreePanel.bottom);
    Box folder = boxOf(at, kFolderYellow, x0 + kTreePanel.left, y0 + kTreePanel.top, x0 + kTreePanel.right,
                       y0 + kTreePanel.bottom);
    ASSERT_FALSE(desktop.empty());
    ASSERT_FALSE(folder.empty());
    EXPECT_GT(folder.bottom, desktop.bottom);
    // Nothing of the tree spills into the photo area.
    EXPECT_TRUE(boxOf(at, kDesktopBlue, x0 + kPhotoArea.left, y0 + kPhotoArea.top, x0 + kPhotoArea.right,
                      y0 + kPhotoArea.bottom)
                    .empty());
}

TEST(TreeProgram, ClickingAFolderInTheTreeShowsItsThumbnailsOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    userFolders();
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_TRUE(dpy);
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    POINT o = mainOrigin(w, h);
    const int x0 = o.x + kWorkLeft, y0 = o.y + kWorkTop;
    auto grab = [&](const RECT& r, uint32_t colour) {
        Box box;
        XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), x0 + r.left, y0 + r.top, r.right - r.left,
                                r.bottom - r.top, AllPlanes, ZPixmap);
        if (!img)
            return box;
        box = boxOf([&](int x, int y) { return static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFF; }, colour, 0, 0,
                    r.right - r.left, r.bottom - r.top);
        XDestroyImage(img);
        if (!box.empty()) {
            box.left += x0 + r.left;
            box.right += x0 + r.left;
            box.top += y0 + r.top;
            box.bottom += y0 + r.top;
        }
        return box;
    };
    auto waitFor = [&](const RECT& r, uint32_t colour) {
        for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
            Box b = grab(r, colour);
            if (!b.empty())
                return b;
        }
        return Box{};
    };
    Program p = start({std::getenv("XDG_DESKTOP_DIR")}, {{"LH_DISPLAY", ""}}, (sandbox() / "x11.log").string());
    // The tree is filled row by row: wait until the folders stand still.
    Box folder = waitFor(kTreePanel, kFolderYellow);
    for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Box again = grab(kTreePanel, kFolderYellow);
        if (again.bottom == folder.bottom && again.right == folder.right)
            break;
        folder = again;
    }
    ASSERT_FALSE(folder.empty()) << readFile(p.outputFile);
    EXPECT_TRUE(grab(kPhotoArea, kPhotoGrey).empty());

    // The label right of the lowest folder icon: the desktop's "Photos".
    const int x = folder.right + 20, y = folder.bottom - 4;
    ASSERT_EQ(lh::testing::runCommand("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"),
              0);
    EXPECT_FALSE(waitFor(kPhotoArea, kPhotoGrey).empty()) << readFile(p.outputFile);
    fs::create_directories(LH_SCREENSHOT_DIR);
    EXPECT_TRUE(writeScreen(dpy, w, h, std::string(LH_SCREENSHOT_DIR) + "/browser_tree_x11.png"));

    // The test ends the program itself: how the suite closes is the main window's tests' concern.
    stop(p);
    XCloseDisplay(dpy);
}

TEST(TreeProgram, DraggingAFolderOntoAnotherMovesItOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    fs::path desktop = std::getenv("XDG_DESKTOP_DIR");
    fs::create_directories(desktop / "Target");
    fs::create_directories(desktop / "Zeta");
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_TRUE(dpy);
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    POINT o = mainOrigin(w, h);
    const int x0 = o.x + kWorkLeft + kTreePanel.left, y0 = o.y + kWorkTop + kTreePanel.top;
    const int pw = kTreePanel.right - kTreePanel.left, ph = kTreePanel.bottom - kTreePanel.top;
    auto bands = [&] { return folderRows(dpy, x0, y0, pw, ph); };
    Program p = start({std::getenv("XDG_DESKTOP_DIR")}, {{"LH_DISPLAY", ""}}, (sandbox() / "drag.log").string());
    std::vector<std::pair<int, int>> rows;
    int right = -1;
    for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        auto [now, r] = bands();
        if (now.size() >= 2 && now == rows)
            break;
        rows = now;
        right = r;
    }
    ASSERT_GE(rows.size(), 2u) << readFile(p.outputFile);
    // The desktop's folders stand last, in name order: "Target", then "Zeta".
    const int x = x0 + right + 20;
    const int zeta = y0 + (rows[rows.size() - 1].first + rows[rows.size() - 1].second) / 2;
    const int target = y0 + (rows[rows.size() - 2].first + rows[rows.size() - 2].second) / 2;
    std::string drag = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(zeta) + " mousedown 1";
    for (int y = zeta - 2; y >= target; y -= 2)
        drag += " mousemove " + std::to_string(x + (zeta - y) / 4) + " " + std::to_string(y) + " sleep 0.02";
    ASSERT_EQ(lh::testing::runCommand(drag), 0);
    // While the button is held and the pointer keeps moving, the dragged folder's image
    // follows it: its folder icon shows right of the tree's own icons, where only label
    // text stands. The screenshot is taken then, mid-drag.
    auto dragImageShows = [&] {
        const int left = x, top = target - 8, width = 32, height = 36;
        XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), left, top, width, height, AllPlanes, ZPixmap);
        if (!img)
            return false;
        bool seen = !boxOf([&](int px, int py) { return static_cast<uint32_t>(XGetPixel(img, px, py)) & 0xFFFFFF; },
                           kFolderYellow, 0, 0, width, height)
                         .empty();
        XDestroyImage(img);
        return seen;
    };
    std::string wiggle = "xdotool";
    for (int i = 0; i < 300; ++i)
        wiggle += " mousemove " + std::to_string(x + i % 2 * 3) + " " + std::to_string(target + i % 2 * 2) + " sleep 0.02";
    std::thread mover([&] { lh::testing::runCommand(wiggle); });
    bool shows = false;
    fs::create_directories(LH_SCREENSHOT_DIR);
    // A busy machine's program may take seconds to start the drag loop.
    for (auto end = Clock::now() + std::chrono::seconds(6); Clock::now() < end && !shows;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        shows = dragImageShows();
    }
    if (shows) {
        EXPECT_TRUE(writeScreen(dpy, w, h, std::string(LH_SCREENSHOT_DIR) + "/browser_tree_drag_x11.png"));
    }
    mover.join();
    EXPECT_TRUE(shows) << readFile(p.outputFile);
    ASSERT_EQ(lh::testing::runCommand("xdotool mousemove " + std::to_string(x) + " " + std::to_string(target)), 0);
    ASSERT_EQ(lh::testing::runCommand("xdotool mouseup 1"), 0);
    bool moved = false;
    for (auto end = Clock::now() + kPatience; Clock::now() < end && !moved;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        moved = fs::is_directory(desktop / "Target" / "Zeta") && !fs::exists(desktop / "Zeta");
    }
    EXPECT_TRUE(moved) << readFile(p.outputFile);
    stop(p);
    XCloseDisplay(dpy);
}
