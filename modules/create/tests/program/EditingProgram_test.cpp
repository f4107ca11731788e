// The suite started in an editing module: headless screenshots of the create
// and enhance modules' screens, and under a private X server the switches
// between the browser and both editing modules through the command bar.
#include "MainWindow.h"
#include "ProgramRun.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <jpeglib.h>

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(120);

// From the main window's top-left corner: the work area below the bars; the
// command bar's band; the second and third menu titles.
constexpr int kWorkLeft = 6, kWorkTop = 70;
constexpr int kBarTop = 26, kBarBottom = 68;
constexpr POINT kEditTitle = {52, 12};
constexpr POINT kViewArea = {300, 150};      // inside an editing screen's "view"
constexpr POINT kBrowserPhotos = {500, 300};  // inside the browser's "thumbarea"
constexpr uint32_t kWhite = 0xFFFFFF, kMenuBackground = 0xF7F8FA;
constexpr uint32_t kMenuText = 0x1F2A36, kMenuDisabled = 0xA0A6AE;

// The switch buttons' marks: the module's colour, lighter when pressed.
uint32_t mix(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        int u = int(a >> shift & 0xFF), v = int(b >> shift & 0xFF);
        out |= uint32_t(uint8_t(u + (v - u) * t + 0.5)) << shift;
    }
    return out;
}
constexpr uint32_t kBrowseMark = 0x4FA3E0, kEnhanceMark = 0x3CA08C, kCreateMark = 0xE08A3C;
uint32_t pressed(uint32_t mark) { return mix(mark, kWhite, 0.2); }

POINT mainOrigin(int screenWidth, int screenHeight) {
    return POINT{(screenWidth - std::min(host::kDefaultWidth, screenWidth)) / 2,
                 (screenHeight - std::min(host::kDefaultHeight, screenHeight)) / 2};
}

// The first point of the command bar's band showing the colour, or {-1, -1}.
POINT findInBar(const std::function<uint32_t(int, int)>& pixel, POINT o, uint32_t colour) {
    for (int y = o.y + kBarTop; y < o.y + kBarBottom; ++y)
        for (int x = o.x; x < o.x + host::kDefaultWidth; ++x)
            if (pixel(x, y) == colour)
                return POINT{x, y};
    return POINT{-1, -1};
}

// A w x h photo: a diagonal blend of two colours, with a band across it.
Picture photo(int w, int h, uint32_t from, uint32_t to) {
    Picture pic;
    pic.width = w;
    pic.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pic.pixels.push_back(std::abs(y - h / 2) < h / 12 ? 0xF0F0F0 : mix(from, to, double(x + y) / (w + h)));
    return pic;
}

bool writeJpeg(const std::string& path, const Picture& pic) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(pic.width);
    c.image_height = JDIMENSION(pic.height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(size_t(pic.width) * 3);
    for (int y = 0; y < pic.height; ++y) {
        for (int x = 0; x < pic.width; ++x) {
            uint32_t p = pic.pixels[size_t(y * pic.width + x)];
            row[size_t(x) * 3] = JSAMPLE(p >> 16);
            row[size_t(x) * 3 + 1] = JSAMPLE(p >> 8);
            row[size_t(x) * 3 + 2] = JSAMPLE(p);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return std::fclose(f) == 0;
}

struct Shot {
    const char* module;
    const char* file;
    uint32_t ownMark;
};
void PrintTo(const Shot& s, std::ostream* out) { *out << "module " << s.module; }

}  // namespace

class EditingScreenshot : public testing::TestWithParam<Shot> {};

TEST_P(EditingScreenshot, ShowsTheModulesScreenItsButtonPressedAndItsMenus) {
    const Shot& s = GetParam();
    fs::create_directories(LH_SCREENSHOT_DIR);
    std::string shot = std::string(LH_SCREENSHOT_DIR) + "/" + s.file;
    fs::remove(shot);
    Program p = start({"--headless", "--module", s.module, "--screenshot", shot}, {{"LH_SCREEN", "1280x1024"}},
                      (sandbox() / (std::string(s.file) + ".log")).string());
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
    Picture pic = readPng(shot);
    ASSERT_EQ(pic.width, 1280) << readFile(p.outputFile);
    POINT o = mainOrigin(1280, 1024);
    auto pixel = [&](int x, int y) { return pic.at(x, y); };
    // Its own button is pressed; the others are plain.
    EXPECT_GE(findInBar(pixel, o, pressed(s.ownMark)).x, 0) << "own button pressed";
    // The project manager's (0xA06CD0) and the share module's (0xD05A78) buttons are there too.
    for (uint32_t mark : {kBrowseMark, kEnhanceMark, kCreateMark, 0xA06CD0u, 0xD05A78u})
        if (mark != s.ownMark) {
            EXPECT_GE(findInBar(pixel, o, mark).x, 0) << std::hex << mark;
            EXPECT_LT(findInBar(pixel, o, pressed(mark)).x, 0) << std::hex << mark;
        }
    // Its screen, not the browser's: the canvas over the photo view is not white.
    uint32_t view = pic.at(o.x + kWorkLeft + kViewArea.x, o.y + kWorkTop + kViewArea.y);
    EXPECT_NE(view, kWhite);
    // Three menu titles: light text over "Edit" (the second) and over "View" (the third).
    for (int from : {40, 72}) {
        bool text = false;
        for (int x = from; x < from + 26; ++x)
            for (int y = 6; y < 18; ++y)
                text |= (pic.at(o.x + x, o.y + y) & 0xFF) > 0xC0;
        EXPECT_TRUE(text) << "a title at " << from;
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, EditingScreenshot,
                         testing::Values(Shot{"10", "create_shell.png", kCreateMark},
                                         Shot{"2", "enhance_shell.png", kEnhanceMark}),
                         [](const testing::TestParamInfo<Shot>& info) {
                             return std::string(info.param.module) == "10" ? "Create" : "Enhance";
                         });

TEST(EditingProgram, SwitchesBetweenTheModulesThroughTheCommandBarOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    auto pixel = [&](int x, int y) { return xs.pixel(x, y); };
    auto waitFor = [&](const std::function<bool()>& done) {
        for (auto end = Clock::now() + kPatience; Clock::now() < end;)
            if (done())
                return true;
        return false;
    };
    auto click = [&](POINT q) {
        return lh::testing::runCommand("xdotool mousemove " + std::to_string(q.x) + " " + std::to_string(q.y) +
                                       " click 1");
    };
    auto screenshot = [&](const std::string& name) { xs.screenshot(name); };
    POINT o = mainOrigin(w, h);
    POINT photos = {o.x + kWorkLeft + kBrowserPhotos.x, o.y + kWorkTop + kBrowserPhotos.y};
    POINT view = {o.x + kWorkLeft + kViewArea.x, o.y + kWorkTop + kViewArea.y};
    Program p = start({}, {{"LH_DISPLAY", ""}}, (sandbox() / "editing_x11.log").string());
    ASSERT_TRUE(waitFor([&] { return findInBar(pixel, o, pressed(kBrowseMark)).x >= 0; })) << readFile(p.outputFile);
    screenshot("browser_first_x11.png");
    // What the browser shows in its photo area, to recognise it when it comes back.
    uint32_t browserLook = pixel(photos.x, photos.y);
    EXPECT_TRUE(waitFor([&] {
        uint32_t now = pixel(photos.x, photos.y);
        bool settled = now == browserLook;
        browserLook = now;
        return settled;
    }));

    // To the create module: its screen and its pressed button.
    POINT create = findInBar(pixel, o, kCreateMark);
    ASSERT_GE(create.x, 0) << readFile(p.outputFile);
    ASSERT_EQ(click(create), 0);
    ASSERT_TRUE(waitFor([&] { return findInBar(pixel, o, pressed(kCreateMark)).x >= 0; })) << readFile(p.outputFile);
    EXPECT_TRUE(waitFor([&] { return pixel(view.x, view.y) != browserLook; }));
    screenshot("create_x11.png");

    // The mini browser docked beside the create screen: a click on its
    // "Folders" tab switches it to the folder pane, whose tab then looks checked.
    POINT folders = {o.x + kWorkLeft + 11 + 40, o.y + kWorkTop + 17};
    const uint32_t tabBefore = pixel(folders.x, folders.y);
    ASSERT_EQ(click(folders), 0);
    EXPECT_TRUE(waitFor([&] { return pixel(folders.x, folders.y) != tabBefore; })) << std::hex << tabBefore;
    screenshot("glance_tree_x11.png");

    // Its Edit menu opens with every entry greyed: there is no photo.
    ASSERT_EQ(click({o.x + kEditTitle.x, o.y + kEditTitle.y}), 0);
    auto dropDown = [&](uint32_t colour) {
        for (int y = o.y + 30; y < o.y + 200; y += 1)
            for (int x = o.x + 40; x < o.x + 200; ++x)
                if (pixel(x, y) == colour)
                    return true;
        return false;
    };
    EXPECT_TRUE(waitFor([&] { return dropDown(kMenuBackground); })) << readFile(p.outputFile);
    EXPECT_TRUE(dropDown(kMenuDisabled));
    EXPECT_FALSE(dropDown(kMenuText));
    screenshot("create_edit_menu_x11.png");
    ASSERT_EQ(lh::testing::runCommand("xdotool key Escape"), 0);

    // To the enhance module, then back to the browser.
    POINT enhance = findInBar(pixel, o, kEnhanceMark);
    ASSERT_GE(enhance.x, 0);
    ASSERT_EQ(click(enhance), 0);
    ASSERT_TRUE(waitFor([&] { return findInBar(pixel, o, pressed(kEnhanceMark)).x >= 0; })) << readFile(p.outputFile);
    screenshot("enhance_x11.png");
    POINT browse = findInBar(pixel, o, kBrowseMark);
    ASSERT_GE(browse.x, 0);
    ASSERT_EQ(click(browse), 0);
    ASSERT_TRUE(waitFor([&] { return findInBar(pixel, o, pressed(kBrowseMark)).x >= 0; })) << readFile(p.outputFile);
    EXPECT_TRUE(waitFor([&] { return pixel(photos.x, photos.y) == browserLook; }))
        << std::hex << pixel(photos.x, photos.y) << " " << browserLook;
    screenshot("browser_back_x11.png");

    ASSERT_EQ(lh::testing::runCommand("xdotool key alt+F4"), 0);
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
}

// The create module started with two photos: the frame with the mini browser
// docked behind the separator, the option list, the toolbar with its zoom
// slider, and the second photo on the canvas.
TEST(CreateFrameScreenshot, TwoPhotosFromTheCommandLine) {
    fs::create_directories(LH_SCREENSHOT_DIR);
    fs::path folder = sandbox() / "frame_photos";
    fs::create_directories(folder);
    ASSERT_TRUE(writeJpeg((folder / "a.jpg").string(), photo(640, 480, 0x2E6FB0, 0xF2C14E)));
    ASSERT_TRUE(writePng((folder / "b.png").string(), photo(480, 360, 0x8E3B5F, 0x6FCF97)));
    std::string shot = std::string(LH_SCREENSHOT_DIR) + "/create_frame.png";
    fs::remove(shot);
    Program p = start({"--headless", "--module", "10", (folder / "a.jpg").string(), (folder / "b.png").string(),
                       "--screenshot", shot},
                      {{"LH_SCREEN", "1280x1024"}}, (sandbox() / "create_frame.log").string());
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
    Picture pic = readPng(shot);
    ASSERT_EQ(pic.width, 1280) << readFile(p.outputFile);
    POINT o = mainOrigin(1280, 1024);
    // The second photo is current: its band's near-white and its colours show in the view.
    int photoPixels = 0;
    for (int y = o.y + kWorkTop; y < o.y + kWorkTop + 500; y += 2)
        for (int x = o.x + kWorkLeft + 120; x < o.x + kWorkLeft + 900; x += 2) {
            uint32_t v = pic.at(x, y);
            int r = int(v >> 16 & 0xFF), g = int(v >> 8 & 0xFF), b = int(v & 0xFF);
            photoPixels += r > 0x80 && g < 0x70 && b > 0x50 && b < 0x70;
        }
    EXPECT_GT(photoPixels, 20) << "b.png's first colour on the canvas";
    // The mini browser's panel beside the work area is drawn from its own skin
    // (tabs, frame, auto-hide box), not left blank.
    int panelPixels = 0;
    for (int y = o.y + kWorkTop; y < o.y + kWorkTop + 480; y += 2)
        for (int x = o.x + kWorkLeft + 15; x < o.x + kWorkLeft + 100; x += 2)
            panelPixels += pic.at(x, y) != kWhite;
    EXPECT_GT(panelPixels, 200) << "the mini browser's panes";
}

namespace {

Picture solid(int w, int h, uint32_t colour) {
    Picture pic;
    pic.width = w;
    pic.height = h;
    pic.pixels.assign(size_t(w) * size_t(h), colour);
    return pic;
}

bool near(uint32_t p, uint32_t q) {
    for (int s = 0; s <= 16; s += 8)
        if (std::abs(int(p >> s & 0xFF) - int(q >> s & 0xFF)) > 12)
            return false;
    return true;
}

}  // namespace

// The create frame on a real X server: the album separator dragged right stops
// the module window at 200; then to the enhance module and back by the command
// bar, and both photos come back with b.png current.
TEST(EditingProgram, TheSeparatorStopsAt200AndThePhotosSurviveTheEnhanceRoundTripOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    fs::path folder = sandbox() / "frame_x11";
    fs::create_directories(folder);
    constexpr uint32_t kRed = 0xC82828, kBlue = 0x2828C8;
    ASSERT_TRUE(writeJpeg((folder / "a.jpg").string(), solid(800, 600, kRed)));
    ASSERT_TRUE(writePng((folder / "b.png").string(), solid(800, 600, kBlue)));
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    auto pixel = [&](int x, int y) { return xs.pixel(x, y); };
    auto waitFor = [&](const std::function<bool()>& done) {
        for (auto end = Clock::now() + kPatience; Clock::now() < end;)
            if (done())
                return true;
        return false;
    };
    auto xdo = [](const std::string& args) { return lh::testing::runCommand("xdotool " + args); };
    auto at = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
    auto screenshot = [&](const std::string& name) { xs.screenshot(name); };
    const POINT o = mainOrigin(w, h);
    // The module window starts at 116 in the work area; the photo at its "view" (10, 52).
    const int work = o.x + kWorkLeft, top = o.y + kWorkTop;
    auto photoAt = [&](int moduleLeft, uint32_t colour) {
        return near(pixel(work + moduleLeft + 10 + 10, top + 52 + 150), colour);
    };
    // a.jpg's thumbnail, the strip's first cell, painted at its place under the canvas.
    auto firstThumbnailAt = [&](int moduleLeft) { return near(pixel(work + moduleLeft + 73, top + 553), kRed); };
    // The control panel's title: orange in the create module, green in the enhance one.
    constexpr uint32_t kCreateTitle = 0xE49956, kEnhanceTitle = 0x56AD9B;
    auto titleAt = [&](int moduleLeft, uint32_t colour) { return near(pixel(work + moduleLeft + 640, top + 15), colour); };

    Program p = start({"--module", "10", (folder / "a.jpg").string(), (folder / "b.png").string()},
                      {{"LH_DISPLAY", ""}}, (sandbox() / "frame_x11.log").string());
    ASSERT_TRUE(waitFor([&] { return photoAt(116, kBlue); })) << "b.png, the last one, is current\n"
                                                               << readFile(p.outputFile);
    // The separator is the module window's left edge: grabbed 2 pixels into
    // it, dragged 300 pixels right. The pointer's range ends at 200, so the
    // window's edge stops 2 pixels short of it.
    const int sx = work + 116 + 2, sy = top + 300;
    ASSERT_EQ(host::testing::xdoDrag(sx, sy, sx + 300, sy, 10), 0);
    // The photo (400 x 300 at 1:2) starts at the view, 10 pixels into the
    // module window at 198, and is painted there again.
    EXPECT_TRUE(waitFor([&] {
        return near(pixel(work + 198 + 10 + 2, top + 52 + 150), kBlue) &&
               near(pixel(work + 198 + 10 + 390, top + 52 + 150), kBlue) &&
               !near(pixel(work + 198 + 10 + 410, top + 52 + 150), kBlue);
    })) << "the module window stops at 200 and the screen is laid out in it\n" << readFile(p.outputFile);
    EXPECT_TRUE(waitFor([&] { return firstThumbnailAt(198); })) << "the strip is painted at its new place";
    screenshot("create_separator_x11.png");

    // To the enhance module and back by the command bar.
    POINT enhance = findInBar(pixel, o, kEnhanceMark);
    ASSERT_GE(enhance.x, 0) << readFile(p.outputFile);
    ASSERT_EQ(xdo("mousemove " + at(enhance.x, enhance.y) + " click 1"), 0);
    ASSERT_TRUE(waitFor([&] { return findInBar(pixel, o, pressed(kEnhanceMark)).x >= 0; })) << readFile(p.outputFile);
    EXPECT_TRUE(waitFor([&] { return titleAt(198, kEnhanceTitle) && firstThumbnailAt(198); }))
        << "the enhance screen shows with the strip it borrowed";
    POINT create = findInBar(pixel, o, kCreateMark);
    ASSERT_GE(create.x, 0);
    ASSERT_EQ(xdo("mousemove " + at(create.x, create.y) + " click 1"), 0);
    ASSERT_TRUE(waitFor([&] { return findInBar(pixel, o, pressed(kCreateMark)).x >= 0; })) << readFile(p.outputFile);
    EXPECT_TRUE(waitFor([&] { return photoAt(198, kBlue); })) << "b.png is current again";
    EXPECT_TRUE(waitFor([&] { return titleAt(198, kCreateTitle) && firstThumbnailAt(198); }))
        << "the create screen shows again, with the strip back under its file list";
    screenshot("create_enhance_back_x11.png");
    // Page Up shows the other photo: both came back. The click that gives
    // the canvas the keys paints a dab with the paint panel's brush, so b.png
    // is changed and closing asks first.
    // A busy program may not have given the canvas the keys yet when the key
    // comes; Page Up again on the first photo keeps it, so it is repeated.
    ASSERT_EQ(xdo("mousemove " + at(work + 198 + 300, top + 52 + 200) + " click 1"), 0);
    bool other = false;
    for (int tries = 0; !other && tries < 6; ++tries) {
        ASSERT_EQ(xdo("sleep 0.3 key Prior"), 0);
        for (auto end = Clock::now() + std::chrono::seconds(5); !other && Clock::now() < end;)
            other = photoAt(198, kRed);
    }
    EXPECT_TRUE(other) << "a.jpg is the other one";

    // Each "… has been modified. Save it?" is answered No.
    EXPECT_EQ(closeAnswering(p, "n"), 0) << readFile(p.outputFile);
}

// Two pictures pasted from another program's clipboard over a photo: the
// toolbar's Order drop-down, "Send back", moves the active layer (the second,
// smaller paste) under the first, on a real X server.
TEST(EditingProgram, TheOrderDropDownSendsTheSecondPasteBackOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    if (!lh::testing::haveProgram("xclip"))
        GTEST_SKIP() << "xclip is missing";
    fs::path folder = sandbox() / "order_x11";
    fs::create_directories(folder);
    constexpr uint32_t kRed = 0xC82828, kBlue = 0x2828C8, kGreen = 0x28A028;
    ASSERT_TRUE(writePng((folder / "photo.png").string(), solid(800, 600, kBlue)));
    ASSERT_TRUE(writePng((folder / "red.png").string(), solid(400, 300, kRed)));
    ASSERT_TRUE(writePng((folder / "green.png").string(), solid(200, 150, kGreen)));
    XScreen screen;
    ASSERT_TRUE(screen.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    const POINT o = mainOrigin(w, h);
    // The module window starts at 116 in the work area; the photo (400 x 300
    // at 1:2) at its "view" (10, 52). Pastes are centred on the photo, so its
    // centre shows the top one of them.
    const int left = o.x + kWorkLeft + 116, top = o.y + kWorkTop;
    const POINT centre = {left + 10 + 200, top + 52 + 150};
    auto showsAtCentre = [&](uint32_t colour) { return near(screen.pixel(centre.x, centre.y), colour); };
    auto at = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
    auto within = [](std::chrono::seconds patience, const std::function<bool()>& done) {
        for (auto end = Clock::now() + patience; Clock::now() < end;)
            if (done())
                return true;
        return false;
    };

    Program p = start({"--module", "10", (folder / "photo.png").string()},
                      {{"LH_DISPLAY", ""}}, (sandbox() / "order_x11.log").string());
    ASSERT_TRUE(host::testing::waitFor([&] { return showsAtCentre(kBlue); })) << readFile(p.outputFile);
    // The click that gives the canvas the keys paints a dab near the photo's
    // corner, away from the pastes.
    ASSERT_EQ(xdo("mousemove " + at(left + 10 + 12, top + 52 + 12) + " click 1"), 0);
    // Another program offers the picture; Ctrl+V pastes it once the program
    // has seen the clipboard change hands (a Ctrl+V before that pastes nothing).
    auto paste = [&](const fs::path& picture, uint32_t colour) {
        if (lh::testing::runCommand("xclip -selection clipboard -t image/png -i " + picture.string()) != 0)
            return false;
        for (int tries = 0; tries < 4; ++tries) {
            xdo("sleep 0.3 key ctrl+v");
            if (within(std::chrono::seconds(5), [&] { return showsAtCentre(colour); }))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(paste(folder / "red.png", kRed)) << readFile(p.outputFile);
    ASSERT_TRUE(paste(folder / "green.png", kGreen)) << readFile(p.outputFile);
    EXPECT_TRUE(near(screen.pixel(left + 10 + 100 + 10, centre.y), kRed)) << "the first paste around the second";
    screen.screenshot("create_two_pastes_x11.png");

    // The toolbar's "Order" button (its "toolbar" part at 10, 4; the button
    // at 284..322 in it) drops its menu down; the second entry is Send back.
    const POINT order = {left + 10 + 303, top + 4 + 22};
    // Its menu covers the photo under the button.
    ASSERT_TRUE(near(screen.pixel(order.x, order.y + 45), kBlue));
    ASSERT_EQ(xdo("mousemove " + at(order.x, order.y) + " click 1"), 0);
    ASSERT_TRUE(host::testing::waitFor([&] { return !near(screen.pixel(order.x, order.y + 45), kBlue); }))
        << "the order menu opens under its button\n" << readFile(p.outputFile);
    screen.screenshot("create_order_menu_x11.png");
    ASSERT_EQ(xdo("key Down Down Return"), 0);
    EXPECT_TRUE(host::testing::waitFor([&] { return showsAtCentre(kRed); }))
        << "the second paste went under the first\n" << readFile(p.outputFile);
    screen.screenshot("create_order_send_back_x11.png");

    // Each "… has been modified. Save it?" is answered No.
    EXPECT_EQ(closeAnswering(p, "n"), 0) << readFile(p.outputFile);
}
