// The photo view in the program as a person uses it: a photo handed over
// opens it (headless, with a screenshot), and under a private X server a
// double click on a thumbnail opens it, Page Down pages, F fills the screen
// and Esc comes back.
#include "MainWindow.h"
#include "orlo/OrloDLL.h"
#include "ProgramPhotos.h"
#include "ProgramRun.h"
#include "ProgramScreen.h"
#include "XScreen.h"
#include "XvfbRun.h"
#include "window_p.h"

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(120);

constexpr int kWorkLeft = 6, kWorkTop = 70;

fs::path greyPhotos(const std::string& name, const std::vector<int>& greys, int width, int height) {
    return greyPhotoFolder(sandbox() / name, greys, {width, height});
}

}  // namespace

TEST(PhotoViewProgram, APhotoHandedOverOpensThePhotoViewFitted) {
    fs::path folder = greyPhotos("OnePhoto", {0x50, 0x90}, 1600, 1200);
    const ShotRun run = headlessShot("browser_photo_view.png", {}, {(folder / "p10.jpg").string()}, "photoview.log");
    const Picture& pic = run.picture;
    ASSERT_EQ(pic.width, 1280) << readFile(run.outputFile);
    POINT o = mainOrigin(1280, 1024);
    const int x0 = o.x + kWorkLeft, y0 = o.y + kWorkTop;
    // One large photo, fitted into the photo area with its proportions, not a grid of thumbnails.
    Box b = boxOf(pic, grey(0x50), x0 + 200, y0, x0 + 800, y0 + 600);
    ASSERT_FALSE(b.empty()) << readFile(run.outputFile);
    EXPECT_GT(b.width(), 300);
    EXPECT_NEAR(static_cast<double>(b.width()) / b.height(), 4.0 / 3.0, 0.02);
    EXPECT_TRUE(boxOf(pic, grey(0x90), x0 + 200, y0, x0 + 800, y0 + 600).empty());
    // Its shadow darkens the white right of the photo.
    uint32_t darkest = 0xFF;
    for (int x = b.right + 1; x <= b.right + 8; ++x)
        darkest = std::min<uint32_t>(darkest, pic.at(x, b.centre().y) & 0xFF);
    EXPECT_LT(darkest, 0xF0u);
}

// A layered file shows its layers composited: a red background with a blue
// layer over its top-left quarter.
TEST(PhotoViewProgram, ALayeredFileShowsItsComposite) {
    fs::path file = sandbox() / "layers.vlf";
    {
        HGLOBAL doc = OrloDibConvertToImage(OrloDibNew(400, 300, 24, 2835, RGB(200, 40, 40)));
        ASSERT_NE(doc, nullptr);
        auto* li = static_cast<LayeredImage*>(GlobalLock(doc));
        std::memmove(&li->layers[1], &li->layers[0], sizeof(tagLAYER));
        tagLAYER& top = li->layers[0];
        std::memset(&top, 0, sizeof top);
        top.image = OrloFieldFromHandle(OrloDibNew(200, 150, 24, 2835, RGB(40, 40, 200)));
        top.mask = OrloFieldFromHandle(OrloDibNew(200, 150, 8, 2835, RGB(255, 255, 255)));
        top.y = 150;  // its top at the document's top
        top.visible = 1;
        top.opacity = 100;
        std::strcpy(top.name, "blue");
        li->layerCount = 2;
        GlobalUnlock(doc);
        std::string path = "Z:" + file.string();
        std::replace(path.begin(), path.end(), '/', '\\');
        ASSERT_NE(OrloSaveFileAsImage(doc, path.c_str(), 0, nullptr), 0);
        OrloImageDelete(doc);
    }
    const ShotRun run = headlessShot("browser_layered_file.png", {}, {file.string()}, "layered.log");
    const Picture& pic = run.picture;
    ASSERT_EQ(pic.width, 1280) << readFile(run.outputFile);
    POINT o = mainOrigin(1280, 1024);
    const int x0 = o.x + kWorkLeft, y0 = o.y + kWorkTop;
    Box red = boxOf(pic, 0xC82828, x0 + 150, y0, x0 + 900, y0 + 700);
    Box blue = boxOf(pic, 0x2828C8, x0 + 150, y0, x0 + 900, y0 + 700);
    ASSERT_FALSE(red.empty()) << readFile(run.outputFile);
    ASSERT_FALSE(blue.empty()) << "the upper layer is missing from the composite";
    EXPECT_NEAR(blue.left, red.left, 2);
    EXPECT_NEAR(blue.top, red.top, 2);
    EXPECT_NEAR(static_cast<double>(blue.width()) / red.width(), 0.5, 0.03);
}

TEST(PhotoViewProgram, DoubleClickPageDownFullScreenAndBackOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const std::vector<int> greys = {0x30, 0x70, 0xB0};
    fs::path folder = greyPhotos("PhotoViewX", greys, 420, 300);
    // A fourth photo, dark on its left half and light on its right, shows where a drag pans it.
    {
        fs::path ppm = sandbox() / "halves.ppm";
        std::string pixels;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 420; ++x)
                pixels.append(3, char(x < 210 ? 0x20 : 0xE0));
        std::ofstream(ppm, std::ios::binary) << "P6\n420 300\n255\n" << pixels;
        const std::string file = (folder / "p13.jpg").string();
        ASSERT_EQ(std::system(("cjpeg -quality 100 -outfile '" + file + "' '" + ppm.string() + "'").c_str()), 0);
    }
    XScreen xs;
    ASSERT_TRUE(xs.open());
    Display* dpy = xs.display();
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    auto grab = [&] { return xs.grab(); };
    // The last picture taken is kept, the one that passed or the last that did not.
    auto waitUntil = [&](const std::function<bool(const Picture&)>& done, Picture* last) {
        for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
            Picture pic = grab();
            const bool passed = done(pic);
            if (last)
                *last = pic;
            if (passed)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    auto xdotool = [](const std::string& args) { return lh::testing::runCommand("xdotool " + args); };
    auto point = [](POINT p) { return std::to_string(p.x) + " " + std::to_string(p.y); };
    auto shotAs = [](const char* name, const Picture& pic) {
        fs::create_directories(LH_SCREENSHOT_DIR);
        EXPECT_TRUE(writePng(std::string(LH_SCREENSHOT_DIR) + "/" + name, pic));
    };
    POINT o = mainOrigin(w, h);
    const int x0 = o.x + kWorkLeft + 200, y0 = o.y + kWorkTop;
    const int x1 = std::min(w, o.x + kWorkLeft + 800), y1 = std::min(h, o.y + kWorkTop + 600);
    auto boxIn = [&](const Picture& pic, int g) { return boxOf(pic, grey(g), x0, y0, x1, y1); };
    // Inside the folder pane: black only while the full screen covers the main window.
    const POINT pane = {o.x + kWorkLeft + 60, o.y + kWorkTop + 300};

    Program p = start({folder.string()}, {{"LH_DISPLAY", ""}},
                      (sandbox() / "photoviewx.log").string());
    Picture pic;
    ASSERT_TRUE(waitUntil([&](const Picture& s) { return !boxIn(s, greys[0]).empty() && !boxIn(s, greys[2]).empty(); },
                          &pic))
        << readFile(p.outputFile);
    const Box thumb = boxIn(pic, greys[0]);
    ASSERT_LT(thumb.width(), 200);

    // A double click on the first thumbnail: the photo itself, larger than any cell, and no other.
    ASSERT_EQ(xdotool("mousemove " + point(thumb.centre()) + " click --repeat 2 --delay 80 1"), 0);
    EXPECT_TRUE(waitUntil([&](const Picture& s) { return boxIn(s, greys[0]).width() >= 400 && boxIn(s, greys[0]).height() >= 300 && boxIn(s, greys[2]).empty(); },
                          &pic))
        << readFile(p.outputFile);
    shotAs("browser_photo_view_x11.png", pic);

    // Page Down: the next photo.
    ASSERT_EQ(xdotool("key Next"), 0);
    EXPECT_TRUE(waitUntil([&](const Picture& s) { return boxIn(s, greys[1]).width() >= 400 && boxIn(s, greys[1]).height() >= 300 && boxIn(s, greys[0]).empty(); },
                          &pic))
        << readFile(p.outputFile);
    const Box inArea = boxIn(pic, greys[1]);

    // F: the screen goes black around the photo, centred.
    ASSERT_EQ(xdotool("key f"), 0);
    EXPECT_TRUE(waitUntil([&](const Picture& s) {
        Box b = boxOf(s, grey(greys[1]), 0, 0, w, h);
        return s.at(pane.x, pane.y) == 0 && s.at(w / 2, 3) == 0 && !b.empty() && std::abs(b.centre().x - w / 2) <= 2 &&
               std::abs(b.centre().y - h / 2) <= 2;
    }, &pic)) << readFile(p.outputFile);
    // The floating panel stands in the top-left corner over the black.
    const POINT inPanel = {40, 70};
    EXPECT_NE(pic.at(inPanel.x, inPanel.y), 0u);
    EXPECT_EQ(pic.at(400, 70), 0u);
    shotAs("browser_full_screen_x11.png", pic);

    // Its next button pages: the third photo, centred.
    ASSERT_EQ(xdotool("mousemove 140 25 click 1"), 0);
    EXPECT_TRUE(waitUntil([&](const Picture& s) {
        Box b = boxOf(s, grey(greys[2]), 0, 0, w, h);
        return !b.empty() && std::abs(b.centre().x - w / 2) <= 2 && boxOf(s, grey(greys[1]), 0, 0, w, h).empty();
    }, &pic)) << readFile(p.outputFile);
    shotAs("browser_full_screen_next_x11.png", pic);
    ASSERT_EQ(xdotool("mousemove " + point(pane) + " key Prior"), 0);
    EXPECT_TRUE(waitUntil([&](const Picture& s) { return !boxOf(s, grey(greys[1]), 0, 0, w, h).empty(); }, &pic))
        << readFile(p.outputFile);

    // Esc: back in the photo area, the same size.
    ASSERT_EQ(xdotool("key Escape"), 0);
    EXPECT_TRUE(waitUntil([&](const Picture& s) {
        Box b = boxIn(s, greys[1]);
        return s.at(pane.x, pane.y) != 0 && b.left == inArea.left && b.width() == inArea.width();
    }, &pic)) << readFile(p.outputFile) << " in the area first: " << inArea.left << "," << inArea.top << " "
              << inArea.width() << "x" << inArea.height() << ", back: " << boxIn(pic, greys[1]).left << ","
              << boxIn(pic, greys[1]).top << " " << boxIn(pic, greys[1]).width() << "x" << boxIn(pic, greys[1]).height();
    // Back with the toolbar: its buttons' ink above the photo.
    EXPECT_FALSE(boxOf(pic, 0x243B55, x0, y0 - 40, x1, inArea.top).empty());
    shotAs("browser_photo_view_back_x11.png", pic);

    // The two-tone photo at 400 %: hovering shows the pan cursor, pressing the panning one, and a
    // drag of 100 pixels to the left moves the photo with the pointer.
    ASSERT_EQ(xdotool("key Next sleep 0.3 key Next"), 0);
    auto edgeAt = [&](const Picture& s, int y) {
        int dark = -1;
        for (int x = x0; x < x1; ++x) {
            const uint32_t v = s.at(x, y) & 0xFF;
            if (v < 0x40)
                dark = x;
            else if (v > 0xC0 && dark >= 0)
                return x;
        }
        return -1;
    };
    EXPECT_TRUE(waitUntil([&](const Picture& s) { return edgeAt(s, inArea.centre().y) > 0; }, &pic))
        << readFile(p.outputFile);
    ASSERT_EQ(xdotool("key KP_Add key KP_Add"), 0);
    int edge = -1;
    EXPECT_TRUE(waitUntil([&](const Picture& s) {
        // At 400 % the photo is 1680 pixels wide: the dark half covers the area's left side.
        edge = edgeAt(s, inArea.centre().y);
        return edge > inArea.left + 100 && (s.at(inArea.left + 5, inArea.centre().y) & 0xFF) < 0x40 &&
               (s.at(inArea.left + 5, inArea.top + 400) & 0xFF) < 0x40 && edgeAt(s, inArea.top + 400) == edge;
    }, &pic)) << readFile(p.outputFile);
    auto waitFor = [&](const std::function<bool()>& done) {
        for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return done();
    };
    auto cursorIs = [&](const lh::win32::CursorPicture& want) {
        XFixesCursorImage* img = XFixesGetCursorImage(dpy);
        bool same = img && img->width == want.width && img->height == want.height;
        for (int i = 0; same && i < want.width * want.height; ++i)
            same = (img->pixels[i] & 0xFFFFFFFFu) == want.pixels[static_cast<std::size_t>(i)];
        if (img)
            XFree(img);
        return same;
    };
    lh::win32::CursorPicture arrow;
    ASSERT_TRUE(lh::win32::cursorPicture(LoadCursorA(nullptr, IDC_ARROW), arrow));
    auto cursorSerial = [&] {
        XFixesCursorImage* img = XFixesGetCursorImage(dpy);
        unsigned long serial = img ? img->cursor_serial : 0;
        if (img)
            XFree(img);
        return serial;
    };
    const POINT start = {edge + 60, inArea.centre().y};
    ASSERT_EQ(xdotool("mousemove " + point(start) + " sleep 0.2 mousemove " + std::to_string(start.x + 2) + " " +
                      std::to_string(start.y)), 0);
    EXPECT_TRUE(waitFor([&] { return !cursorIs(arrow); })) << "no pan cursor over the zoomed photo";
    const unsigned long hover = cursorSerial();
    ASSERT_EQ(xdotool("mousedown 1 sleep 0.2 mousemove " + std::to_string(start.x - 50) + " " +
                      std::to_string(start.y) + " sleep 0.1 mousemove " + std::to_string(start.x + 2 - 100) + " " +
                      std::to_string(start.y) + " sleep 0.2"), 0);
    EXPECT_TRUE(waitFor([&] { return !cursorIs(arrow) && cursorSerial() != hover; })) << "no panning cursor";
    EXPECT_TRUE(waitUntil([&](const Picture& s) { return std::abs(edgeAt(s, start.y) - (edge - 100)) <= 2; }, &pic))
        << "the edge was at " << edge << ", after the drag at " << edgeAt(pic, start.y);
    shotAs("browser_photo_view_panned_x11.png", pic);
    ASSERT_EQ(xdotool("mouseup 1"), 0);

    ASSERT_EQ(xdotool("key alt+F4"), 0);
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
}
