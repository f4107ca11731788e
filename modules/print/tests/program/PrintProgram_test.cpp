// The suite with the print module: headless screenshots started in module
// 6, and under a private X server the Print button and the Edit menu, whose
// photo items are greyed while no photo is laid out.
#include "MainWindow.h"
#include "ProgramRun.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(120);

// From the main window's top-left corner: the work area below the bars, the
// command bar's band, the second menu title.
constexpr int kWorkLeft = 6, kWorkTop = 70;
constexpr int kBarTop = 26, kBarBottom = 68;
constexpr POINT kEditTitle = {52, 12};
constexpr POINT kViewArea = {600, 150};  // inside "pt_screenprint"'s "view", right of the page
// The mini browser's place left of the print window: its width and the gap.
constexpr int kAlbumPlace = 105 + 11;
constexpr uint32_t kWhite = 0xFFFFFF, kMenuBackground = 0xF7F8FA;
constexpr uint32_t kMenuText = 0x1F2A36, kMenuDisabled = 0xA0A6AE;
constexpr uint32_t kPrintMark = 0x8A939F, kBrowseMark = 0x4FA3E0;
constexpr uint32_t kPanelFace = 0xF4F1EC;

uint32_t mix(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        int u = int(a >> shift & 0xFF), v = int(b >> shift & 0xFF);
        out |= uint32_t(uint8_t(u + (v - u) * t + 0.5)) << shift;
    }
    return out;
}
uint32_t pressed(uint32_t mark) { return mix(mark, kWhite, 0.2); }

// The page view's plate: a grey a little bluer than it is red, shaded from
// top to bottom (the browser's photo area there is white).
bool pageViewGrey(uint32_t p) {
    int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
    return r >= 0x80 && r <= 0xD0 && g >= r && b >= g && b - r < 0x28;
}

bool waitUntil(const std::function<bool()>& done) {
    for (auto end = Clock::now() + kPatience; Clock::now() < end;)
        if (done())
            return true;
    return false;
}

POINT mainOrigin(int screenWidth, int screenHeight) {
    return POINT{(screenWidth - std::min(host::kDefaultWidth, screenWidth)) / 2,
                 (screenHeight - std::min(host::kDefaultHeight, screenHeight)) / 2};
}

POINT findInBar(const std::function<uint32_t(int, int)>& pixel, POINT o, uint32_t colour) {
    for (int y = o.y + kBarTop; y < o.y + kBarBottom; ++y)
        for (int x = o.x; x < o.x + host::kDefaultWidth; ++x)
            if (pixel(x, y) == colour)
                return POINT{x, y};
    return POINT{-1, -1};
}

// Photos of one colour each ("a.png", "b.png", ...) in a sandbox folder; their paths.
std::vector<std::string> writePhotos(const std::string& folderName, const std::vector<uint32_t>& colours, int w,
                                     int h) {
    const fs::path folder = sandbox() / folderName;
    fs::create_directories(folder);
    std::vector<std::string> paths;
    for (size_t i = 0; i < colours.size(); ++i) {
        Picture pic{w, h, std::vector<uint32_t>(size_t(w) * h, colours[i])};
        std::string name = (folder / (std::string(1, char('a' + i)) + ".png")).string();
        EXPECT_TRUE(writePng(name, pic)) << name;
        paths.push_back(name);
    }
    return paths;
}

// The suite started headless in print with these photos; its screenshot.
Picture headlessShot(const std::vector<std::string>& photos, const std::string& name) {
    std::vector<std::string> args = {"--headless", "--module", "6"};
    args.insert(args.end(), photos.begin(), photos.end());
    std::string shot = std::string(LH_SCREENSHOT_DIR) + "/" + name + ".png";
    fs::remove(shot);
    args.insert(args.end(), {"--screenshot", shot});
    Program p = start(args, {{"LH_SCREEN", "1280x1024"}}, (sandbox() / (name + ".log")).string());
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
    Picture pic = readPng(shot);
    EXPECT_EQ(pic.width, 1280) << readFile(p.outputFile);
    return pic;
}

}  // namespace

TEST(PrintProgram, StartsInThePrintModuleWithItsScreenAndMenus) {
    fs::create_directories(LH_SCREENSHOT_DIR);
    std::string shot = std::string(LH_SCREENSHOT_DIR) + "/print_shell.png";
    fs::remove(shot);
    Program p = start({"--headless", "--module", "6", "--screenshot", shot}, {{"LH_SCREEN", "1280x1024"}},
                      (sandbox() / "print_shell.log").string());
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
    Picture pic = readPng(shot);
    ASSERT_EQ(pic.width, 1280) << readFile(p.outputFile);
    POINT o = mainOrigin(1280, 1024);
    auto pixel = [&](int x, int y) { return pic.at(x, y); };
    EXPECT_GE(findInBar(pixel, o, pressed(kPrintMark)).x, 0) << "the Print button is pressed";
    EXPECT_GE(findInBar(pixel, o, kBrowseMark).x, 0);
    // The print screen from its skin: the page view's plate, not the browser.
    uint32_t view = pic.at(o.x + kWorkLeft + kViewArea.x, o.y + kWorkTop + kViewArea.y);
    EXPECT_TRUE(pageViewGrey(view)) << std::hex << view;
    // File, Edit and View titles.
    for (int from : {8, 40, 72}) {
        bool text = false;
        for (int x = from; x < from + 26; ++x)
            for (int y = 6; y < 18; ++y)
                text |= (pic.at(o.x + x, o.y + y) & 0xFF) > 0xC0;
        EXPECT_TRUE(text) << "a title at " << from;
    }
}

// Photos named on the command line are laid out on the generic paper: one
// photo per page over the printable area, the page of the last one added
// showing.
TEST(PrintProgram, PhotosOnTheCommandLineAreLaidOutOnThePage) {
    fs::create_directories(LH_SCREENSHOT_DIR);
    const uint32_t colours[3] = {0xC83C28, 0x2878C8, 0x3CA03C};
    Picture pic = headlessShot(writePhotos("print_photos", {colours[0], colours[1], colours[2]}, 300, 200),
                               "print_canvas");
    ASSERT_EQ(pic.width, 1280);
    POINT o = mainOrigin(1280, 1024);
    // The view's top-left corner; the page starts 8 pixels inside it and the
    // photo covers it ("Print to PDF" prints to the edges).
    const int left = o.x + kWorkLeft + kAlbumPlace + 10, top = o.y + kWorkTop + 52;
    int last = 0, others = 0;
    for (int y = top; y < top + 440; y += 4)
        for (int x = left; x < left + 360; x += 4) {
            uint32_t c = pic.at(x, y) & 0xFFFFFF;
            last += c == colours[2];
            others += c == colours[0] || c == colours[1];
        }
    EXPECT_GT(last, 5000) << "the last photo fills its cell";
    EXPECT_EQ(others, 0) << "the others wait on their own pages";
    EXPECT_TRUE(pageViewGrey(pic.at(o.x + kWorkLeft + kViewArea.x, o.y + kWorkTop + kViewArea.y)));
}

// Three photos handed to print: the print window with the page view, the
// photo strip and the toolbar's places, and the control panel with the
// copies and the print button.
TEST(PrintProgram, ThePrintWindowShowsThePageViewStripToolbarAndControlPanel) {
    fs::create_directories(LH_SCREENSHOT_DIR);
    Picture pic = headlessShot(writePhotos("print_window", {0x2878C8, 0x4878C8, 0x6878C8}, 300, 200), "print_window");
    ASSERT_EQ(pic.width, 1280);
    POINT o = mainOrigin(1280, 1024);
    const int top = o.y + kWorkTop, right = o.x + host::kDefaultWidth - kWorkLeft;
    // The control panel's face fills the right of the work area, and the
    // print button's picture sits in it, low down.
    int face = 0, button = 0;
    for (int y = top + 40; y < top + 560; y += 2)
        for (int x = right - 200; x < right - 10; x += 2) {
            const uint32_t c = pic.at(x, y) & 0xFFFFFF;
            face += c == kPanelFace;
            button += y > top + 480 && pageViewGrey(c);
        }
    EXPECT_GT(face, 4000) << "the control panel";
    EXPECT_GT(button, 100) << "the print button";
    // The page view shows a photo on the page.
    int photo = 0;
    for (int y = top + 60; y < top + 480; y += 4)
        for (int x = o.x + kWorkLeft + 120; x < right - 230; x += 4)
            photo += (pic.at(x, y) & 0xFF) == 0xC8;
    EXPECT_GT(photo, 1000);
}

// The Printer tab as the window opens: the labels, and the printer, brand
// and paper combos with their texts.
TEST(PrintProgram, ThePrinterTabShowsThePrinterBrandAndPaper) {
    fs::create_directories(LH_SCREENSHOT_DIR);
    Picture pic = headlessShot(writePhotos("print_printer_tab", {0x2878C8}, 300, 200), "print_printer_tab");
    ASSERT_EQ(pic.width, 1280);
    POINT o = mainOrigin(1280, 1024);
    const int top = o.y + kWorkTop, right = o.x + host::kDefaultWidth - kWorkLeft;
    // Text in the tab's upper part, far darker than the panel's face (an
    // empty panel shows none there).
    int text = 0;
    for (int y = top + 40; y < top + 200; ++y)
        for (int x = right - 200; x < right - 10; ++x) {
            const uint32_t c = pic.at(x, y);
            text += (c & 0xFF) < 0xA0 && ((c >> 8) & 0xFF) < 0xA0 && ((c >> 16) & 0xFF) < 0xA0;
        }
    EXPECT_GT(text, 100) << "the labels' and the combos' texts";
}

// A scripted step of the print window on one photo ("page", "picker" or
// "rulers"), its screenshot and the run's log.
Picture scriptedShot(const char* step, const std::string& name, std::map<std::string, std::string> env,
                     std::string* log) {
    fs::create_directories(LH_SCREENSHOT_DIR);
    const std::vector<std::string> photos = writePhotos(name, {0x2878C8}, 300, 200);
    const std::string shot = std::string(LH_SCREENSHOT_DIR) + "/" + name + ".png";
    fs::remove(shot);
    const std::string settled = (sandbox() / (name + "_after.png")).string();
    std::vector<std::string> args = {"--headless", "--module", "6", photos[0], "--screenshot", settled};
    env["LH_SCREEN"] = "1280x1024";
    env["LH_TEST_PRINT_SCRIPT"] = std::string(step) + "," + shot;
    Program p = start(args, env, (sandbox() / (name + ".log")).string());
    EXPECT_EQ(waitForExit(p, std::chrono::seconds(90)), 0) << readFile(p.outputFile);
    stop(p);
    *log = readFile(p.outputFile);
    return readPng(shot);
}

// Two rectangles the script logged after `what` ("cells", "rulers").
bool loggedBoxes(const std::string& log, const char* what, RECT* a, RECT* b) {
    const std::string key = std::string("print script: ") + what + " ";
    const size_t at = log.find(key);
    if (at == std::string::npos)
        return false;
    int v[8] = {};
    if (std::sscanf(log.c_str() + at + key.size(), "%d,%d,%d,%d %d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4],
                    &v[5], &v[6], &v[7]) != 8)
        return false;
    *a = RECT{v[0], v[1], v[2], v[3]};
    *b = RECT{v[4], v[5], v[6], v[7]};
    return true;
}

int countColour(const Picture& pic, const RECT& box, const std::function<bool(uint32_t)>& match) {
    int n = 0;
    for (int y = std::max<int>(0, box.top); y < std::min<int>(pic.height, box.bottom); ++y)
        for (int x = std::max<int>(0, box.left); x < std::min<int>(pic.width, box.right); ++x)
            n += match(pic.at(x, y) & 0xFFFFFF);
    return n;
}

constexpr uint32_t kTemplateSky = 0xA8C8E8, kTemplateGround = 0x78A860;

// Within a few steps of `colour` in every channel.
std::function<bool(uint32_t)> near(uint32_t colour) {
    return [colour](uint32_t c) {
        for (int shift = 0; shift <= 16; shift += 8)
            if (std::abs(int(c >> shift & 0xFF) - int(colour >> shift & 0xFF)) > 6)
                return false;
        return true;
    };
}

// The Page tab: its labels, combos and the preview of the layout.
TEST(PrintProgram, ThePageTabShowsTheLayoutChoiceAndItsPreview) {
    std::string log;
    Picture pic = scriptedShot("page", "print_page_tab", {}, &log);
    ASSERT_EQ(pic.width, 1280) << log;
    POINT o = mainOrigin(1280, 1024);
    const int top = o.y + kWorkTop, right = o.x + host::kDefaultWidth - kWorkLeft;
    // The preview in the tab's lower half: the page's cell filled with the
    // template picture (the skin has none: sky over a green band).
    const RECT preview = {right - 200, top + 280, right - 10, top + 430};
    EXPECT_GT(countColour(pic, preview, near(kTemplateSky)), 1000) << log;
    EXPECT_GT(countColour(pic, preview, near(kTemplateGround)), 200) << log;
}

// The layout picker over the print window: a page picture in each of its
// cells, the page white with its grey frame.
TEST(PrintProgram, TheLayoutPickerShowsEachLayoutAsAPage) {
    std::string log;
    Picture pic = scriptedShot("picker", "print_layout_picker", {}, &log);
    ASSERT_EQ(pic.width, 1280) << log;
    RECT first = {}, last = {};
    ASSERT_TRUE(loggedBoxes(log, "cells", &first, &last)) << log;
    EXPECT_GT(first.right - first.left, 40);
    // Each cell shows its page with the layout's cells holding the picture;
    // the one-photo page and the last (many small cells) differ.
    for (const RECT& cell : {first, last})
        EXPECT_GT(countColour(pic, cell, near(kTemplateSky)), 300);
    EXPECT_NE(countColour(pic, first, near(kTemplateGround)), countColour(pic, last, near(kTemplateGround)));
}

// The rulers left of and above the page, in centimetres by the C locale
// and in inches with a U.S. measurement locale.
TEST(PrintProgram, TheRulersShowInCentimetresOrInches) {
    std::string log;
    Picture cm = scriptedShot("rulers", "print_rulers_cm", {{"LC_ALL", ""}, {"LC_MEASUREMENT", "C.UTF-8"}}, &log);
    ASSERT_EQ(cm.width, 1280) << log;
    RECT horizontal = {}, vertical = {};
    ASSERT_TRUE(loggedBoxes(log, "rulers", &horizontal, &vertical)) << log;
    EXPECT_EQ(horizontal.bottom - horizontal.top, 15);
    EXPECT_EQ(vertical.right - vertical.left, 15);
    // The ticks and labels are light on the ruler's darker face.
    auto light = [](uint32_t c) { return (c & 0xFF) > 0xE0 && (c >> 8 & 0xFF) > 0xE0 && (c >> 16 & 0xFF) > 0xE0; };
    const int cmTicks = countColour(cm, horizontal, light);
    EXPECT_GT(cmTicks, 20) << "ticks and labels";

    const fs::path locales = sandbox() / "locales";
    fs::create_directories(locales);
    if (std::system(("localedef -i en_US -f UTF-8 '" + (locales / "en_US.UTF-8").string() + "' >/dev/null 2>&1")
                        .c_str()) != 0)
        GTEST_SKIP() << "localedef or the en_US locale source is missing (package locales)";
    // glibc keeps the copy of LOCPATH it splits into a list for good; that
    // one block is not the program's leak.
    const fs::path suppressions = sandbox() / "locpath.supp";
    std::ofstream(suppressions) << "leak:__argz_add_sep\n";
    Picture in = scriptedShot("rulers", "print_rulers_in",
                              {{"LC_ALL", ""}, {"LC_MEASUREMENT", "en_US.UTF-8"}, {"LOCPATH", locales.string()},
                               {"LSAN_OPTIONS", "suppressions=" + suppressions.string()}},
                              &log);
    ASSERT_EQ(in.width, 1280) << log;
    ASSERT_TRUE(loggedBoxes(log, "rulers", &horizontal, &vertical)) << log;
    const int inTicks = countColour(in, horizontal, light);
    EXPECT_GT(inTicks, 20);
    EXPECT_NE(cmTicks, inTicks) << "the scales differ";
}

TEST(PrintProgram, APrintProjectOnTheCommandLineStartsThePrintModule) {
    fs::create_directories(LH_SCREENSHOT_DIR);
    fs::path folder = sandbox() / "ppd";
    fs::create_directories(folder);
    std::ofstream(folder / "layout.ppd") << "layout";
    std::string shot = std::string(LH_SCREENSHOT_DIR) + "/print_ppd.png";
    fs::remove(shot);
    Program p = start({"--headless", (folder / "layout.ppd").string(), "--screenshot", shot},
                      {{"LH_SCREEN", "1280x1024"}}, (sandbox() / "print_ppd.log").string());
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
    Picture pic = readPng(shot);
    ASSERT_EQ(pic.width, 1280) << readFile(p.outputFile);
    POINT o = mainOrigin(1280, 1024);
    auto pixel = [&](int x, int y) { return pic.at(x, y); };
    EXPECT_GE(findInBar(pixel, o, pressed(kPrintMark)).x, 0) << readFile(p.outputFile);
    EXPECT_LT(findInBar(pixel, o, pressed(kBrowseMark)).x, 0);
}

TEST(PrintProgram, ThePrintButtonSwitchesAndItsPhotoItemsAreGreyedOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    auto pixel = [&](int x, int y) { return xs.pixel(x, y); };
    auto click = [&](POINT q) {
        return lh::testing::runCommand("xdotool mousemove " + std::to_string(q.x) + " " + std::to_string(q.y) +
                                       " click 1");
    };
    POINT o = mainOrigin(w, h);
    POINT view = {o.x + kWorkLeft + kViewArea.x, o.y + kWorkTop + kViewArea.y};
    Program p = start({}, {{"LH_DISPLAY", ""}}, (sandbox() / "print_x11.log").string());
    ASSERT_TRUE(waitUntil([&] { return findInBar(pixel, o, pressed(kBrowseMark)).x >= 0; })) << readFile(p.outputFile);

    POINT printButton = findInBar(pixel, o, kPrintMark);
    ASSERT_GE(printButton.x, 0) << readFile(p.outputFile);
    ASSERT_EQ(click(printButton), 0);
    ASSERT_TRUE(waitUntil([&] { return findInBar(pixel, o, pressed(kPrintMark)).x >= 0; })) << readFile(p.outputFile);
    EXPECT_TRUE(waitUntil([&] { return pageViewGrey(pixel(view.x, view.y)); })) << std::hex << pixel(view.x, view.y);
    xs.screenshot("print_x11.png");

    ASSERT_EQ(click({o.x + kEditTitle.x, o.y + kEditTitle.y}), 0);
    auto dropDown = [&](uint32_t colour) {
        for (int y = o.y + 30; y < o.y + 220; ++y)
            for (int x = o.x + 40; x < o.x + 260; ++x)
                if (pixel(x, y) == colour)
                    return true;
        return false;
    };
    EXPECT_TRUE(waitUntil([&] { return dropDown(kMenuBackground); })) << readFile(p.outputFile);
    // Without a photo the photo items are greyed; the orientations are not.
    EXPECT_TRUE(waitUntil([&] { return dropDown(kMenuDisabled); }));
    EXPECT_TRUE(dropDown(kMenuText)) << "Landscape and Portrait";
    xs.screenshot("print_edit_menu_x11.png");
    ASSERT_EQ(lh::testing::runCommand("xdotool key Escape"), 0);

    ASSERT_EQ(lh::testing::runCommand("xdotool key alt+F4"), 0);
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
}

// A person lays out and prints under a private X server, without a cupsd
// ("Print to PDF" is then the only printer): a right click on the photo and
// Copy, Ctrl+V (the copy badge shows), a drag of the photo's pan, and File >
// Print, which leaves a PDF of both pages in the documents folder.
TEST(PrintProgram, CopyPastePanAndPrintToPdfOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool") || !lh::testing::haveProgram("pdfinfo") ||
        !lh::testing::haveProgram("pdftoppm"))
        GTEST_SKIP() << "xdotool or poppler's tools are missing";
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    auto pixel = [&](int x, int y) { return xs.pixel(x, y); };
    auto xdo = [&](const std::string& args) { return lh::testing::runCommand("xdotool " + args); };
    auto at = [](POINT q) { return std::to_string(q.x) + " " + std::to_string(q.y); };

    // Twice as wide as high, red over blue once turned upright for the page.
    const fs::path folder = sandbox() / "x11_print";
    fs::create_directories(folder);
    Picture photo{800, 400, std::vector<uint32_t>(800 * 400)};
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 800; ++x)
            photo.pixels[size_t(y) * 800 + x] = x < 400 ? 0xD02020 : 0x2020D0;
    ASSERT_TRUE(writePng((folder / "halves.png").string(), photo));
    const fs::path docs = std::getenv("XDG_DOCUMENTS_DIR") ? fs::path(std::getenv("XDG_DOCUMENTS_DIR")) : fs::path();
    ASSERT_FALSE(docs.empty());
    fs::create_directories(docs);

    POINT o = mainOrigin(w, h);
    Program p = start({"--module", "6", (folder / "halves.png").string()},
                      {{"LH_DISPLAY", ""}, {"CUPS_SERVER", (sandbox() / "no-cupsd.sock").string()}},
                      (sandbox() / "print_x11_job.log").string());
    // The page at the view's top-left: its cell shows the photo.
    const POINT cell = {o.x + kWorkLeft + kAlbumPlace + 10 + 8 + 150, o.y + kWorkTop + 52 + 8 + 200};
    auto isRed = [](uint32_t c) { return (c >> 16 & 0xFF) > 0xA0 && (c & 0xFF) < 0x60; };
    auto isBlue = [](uint32_t c) { return (c & 0xFF) > 0xA0 && (c >> 16 & 0xFF) < 0x60; };
    ASSERT_TRUE(waitUntil([&] { return isRed(pixel(cell.x, cell.y - 120)); })) << readFile(p.outputFile);
    xs.screenshot("print_x11_canvas.png");

    // Right click, Copy from the menu (by its mnemonic), then paste with the keys.
    ASSERT_EQ(xdo("mousemove " + at(cell) + " click 3"), 0);
    auto photoAt = [&](POINT q) { return isRed(pixel(q.x, q.y)) || isBlue(pixel(q.x, q.y)); };
    const POINT inMenu = {cell.x + 30, cell.y + 10};
    bool menuShown = waitUntil([&] { return !photoAt(inMenu); });
    xs.screenshot("print_x11_menu.png");
    ASSERT_TRUE(menuShown) << readFile(p.outputFile);
    ASSERT_EQ(xdo("key c"), 0);
    ASSERT_TRUE(waitUntil([&] { return photoAt(inMenu); }));
    ASSERT_EQ(xdo("mousemove " + at(cell) + " click 1"), 0);
    ASSERT_EQ(xdo("key ctrl+v"), 0);
    // The badge at the cell's bottom-left corner while the mouse is over the photo.
    const int pageBottom = o.y + kWorkTop + 52 + 8 + 436;
    const int pageLeft = o.x + kWorkLeft + kAlbumPlace + 10 + 8;
    // The badge's plate covers the photo there: neither red nor blue.
    auto badge = [&] {
        int plate = 0;
        for (int y = pageBottom - 18; y < pageBottom - 4; ++y)
            for (int x = pageLeft + 4; x < pageLeft + 26; ++x)
                plate += !isRed(pixel(x, y)) && !isBlue(pixel(x, y));
        return plate > 200;
    };
    ASSERT_EQ(xdo("mousemove " + at({cell.x + 5, cell.y + 5})), 0);
    EXPECT_TRUE(waitUntil(badge)) << "the copy badge";
    xs.screenshot("print_x11_badge.png");

    // Drag the pan up: the lower, blue half comes to the cell's centre. A press
    // the canvas takes while the cell has no preview larger than itself starts
    // no pan, as can happen while a busy program still makes it after the
    // paste: the drag is made again until the blue shows (a second drag up
    // only meets the photo's bottom edge).
    const auto drag = [&] {
        std::string moves = "mousemove " + at(cell) + " mousedown 1";
        for (int step = 1; step <= 10; ++step)
            moves += " sleep 0.05 mousemove " + at({cell.x, cell.y - step * 20});
        return xdo(moves + " sleep 0.05 mouseup 1");
    };
    ASSERT_TRUE(sendUntil(drag, [&] { return isBlue(pixel(cell.x, cell.y)); }, std::chrono::seconds(15)))
        << std::hex << pixel(cell.x, cell.y);
    xs.screenshot("print_x11_pan.png");

    // File > Print.
    ASSERT_EQ(xdo("mousemove " + at({o.x + 16, o.y + 12}) + " click 1"), 0);
    auto fileMenu = [&] {
        for (int y = o.y + 30; y < o.y + 200; y += 2)
            for (int x = o.x + 8; x < o.x + 200; x += 2)
                if (pixel(x, y) == kMenuBackground)
                    return true;
        return false;
    };
    ASSERT_TRUE(waitUntil(fileMenu)) << readFile(p.outputFile);
    xs.screenshot("print_x11_file_menu.png");
    // Print, the last item.
    ASSERT_EQ(xdo("mousemove " + at({o.x + 45, o.y + 153}) + " click 1"), 0);
    fs::path pdf;
    ASSERT_TRUE(waitUntil([&] {
        std::error_code ec;
        for (auto& e : fs::directory_iterator(docs, ec))
            if (e.path().extension() == ".pdf" && fs::file_size(e.path(), ec) > 0)
                pdf = e.path();
        return !pdf.empty();
    })) << readFile(p.outputFile);
    ASSERT_TRUE(waitUntil([&] {
        return lh::testing::runCommand("pdfinfo '" + pdf.string() + "' | grep -q '^Pages: *2$'") == 0;
    })) << "both pages";
    // Page 1 has the pan: blue at its centre; page 2, the copy, is centred.
    auto centre = [&](int page) {
        fs::path stem = sandbox() / ("x11_page" + std::to_string(page));
        lh::testing::runCommand("pdftoppm -r 20 -png -singlefile -f " + std::to_string(page) + " -l " +
                                std::to_string(page) + " '" + pdf.string() + "' '" + stem.string() + "'");
        Picture r = readPng(stem.string() + ".png");
        return r.width > 0 ? r.at(r.width / 2, r.height / 2) : 0u;
    };
    EXPECT_TRUE(isBlue(centre(1))) << std::hex << centre(1);
    // Closing asks whether to save the changed layout: No.
    EXPECT_EQ(closeAnswering(p, "n"), 0) << readFile(p.outputFile);
}

// A person prints two copies and keeps the layout under a private X server
// without a cupsd: 2 typed into the copies, the print button (one PDF, each
// page once), File > Save As with a typed name, File > New, File > Open of
// that file, which brings the page view back as it was.
TEST(PrintProgram, CopiesPrintSaveNewAndOpenOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool") || !lh::testing::haveProgram("pdfinfo"))
        GTEST_SKIP() << "xdotool or pdfinfo is missing";
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    auto pixel = [&](int x, int y) { return xs.pixel(x, y); };
    auto xdo = [&](const std::string& args) { return lh::testing::runCommand("xdotool " + args); };
    auto at = [](POINT q) { return std::to_string(q.x) + " " + std::to_string(q.y); };

    const fs::path folder = sandbox() / "x11_keep";
    std::vector<std::string> args = {"--module", "6"};
    for (const std::string& photo : writePhotos("x11_keep", {0xD08020, 0x20B040}, 400, 600))
        args.push_back(photo);
    const fs::path docs = std::getenv("XDG_DOCUMENTS_DIR") ? fs::path(std::getenv("XDG_DOCUMENTS_DIR")) : fs::path();
    ASSERT_FALSE(docs.empty());
    fs::create_directories(docs);
    const fs::path saved = folder / "kept.ppd";

    POINT o = mainOrigin(w, h);
    Program p = start(args, {{"LH_DISPLAY", ""}, {"CUPS_SERVER", (sandbox() / "no-cupsd.sock").string()}},
                      (sandbox() / "print_x11_keep.log").string());
    const int printLeft = o.x + kWorkLeft + kAlbumPlace, printTop = o.y + kWorkTop;
    const POINT cell = {printLeft + 10 + 8 + 150, printTop + 52 + 8 + 200};
    auto isGreen = [](uint32_t c) { return (c >> 8 & 0xFF) > 0x90 && (c >> 16 & 0xFF) < 0x60; };
    ASSERT_TRUE(waitUntil([&] { return isGreen(pixel(cell.x, cell.y)); })) << readFile(p.outputFile);

    // The control panel keeps its layout's place at the window's right edge.
    const int panelLeft = o.x + host::kDefaultWidth - kWorkLeft - 210;
    const POINT copies = {panelLeft + 123, printTop + 4 + 492};
    const POINT printButton = {panelLeft + 125, printTop + 4 + 540};
    ASSERT_EQ(xdo("mousemove " + at(copies) + " click 1"), 0);
    ASSERT_EQ(xdo("key End BackSpace"), 0);
    ASSERT_EQ(xdo("key 2"), 0);
    ASSERT_EQ(xdo("mousemove " + at(printButton) + " click 1"), 0);
    fs::path pdf;
    ASSERT_TRUE(waitUntil([&] {
        std::error_code ec;
        for (auto& e : fs::directory_iterator(docs, ec))
            if (e.path().extension() == ".pdf" && fs::file_size(e.path(), ec) > 0)
                pdf = e.path();
        return !pdf.empty();
    })) << readFile(p.outputFile);
    ASSERT_TRUE(waitUntil([&] {
        return lh::testing::runCommand("pdfinfo '" + pdf.string() + "' | grep -q '^Pages: *2$'") == 0;
    })) << "each page once";
    int pdfs = 0;
    for (auto& e : fs::directory_iterator(docs))
        pdfs += e.path().extension() == ".pdf";
    EXPECT_EQ(pdfs, 1);
    // The copies edit holds the 2 typed.
    xs.screenshot("print_x11_copies.png");

    // The page view and the strip as they are, to compare after New and Open.
    auto area = [&] {
        Picture all = xs.grab();
        std::vector<uint32_t> out;
        for (int y = printTop + 4; y < printTop + 590; ++y)
            for (int x = printLeft + 4; x < panelLeft - 8; ++x)
                out.push_back(all.at(x, y));
        return out;
    };
    const std::vector<uint32_t> before = area();
    xs.screenshot("print_x11_before_new.png");
    auto fileItem = [&](int y) {
        EXPECT_EQ(xdo("mousemove " + at({o.x + 16, o.y + 12}) + " click 1"), 0);
        auto menu = [&] {
            for (int yy = o.y + 30; yy < o.y + 200; yy += 2)
                for (int x = o.x + 8; x < o.x + 200; x += 2)
                    if (pixel(x, yy) == kMenuBackground)
                        return true;
            return false;
        };
        EXPECT_TRUE(waitUntil(menu));
        EXPECT_EQ(xdo("mousemove " + at({o.x + 60, o.y + y}) + " click 1"), 0);
    };
    auto typeInto = [&](const char* title, const std::string& text) {
        const std::string search = "search --sync --onlyvisible --name '^" + std::string(title) + "$'";
        EXPECT_EQ(xdo(search), 0) << title;
        EXPECT_EQ(xdo("type --delay 20 '" + text + "'"), 0);
        EXPECT_EQ(xdo("key Return"), 0);
    };
    std::string windowsName = "Z:" + saved.string();
    for (char& c : windowsName)
        if (c == '/')
            c = '\\';
    fileItem(102);  // Save As...
    typeInto("Save Print Project", windowsName);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(saved) && fs::file_size(saved) > 124; })) << readFile(p.outputFile);

    fileItem(36);  // New Layout
    ASSERT_TRUE(waitUntil([&] { return !isGreen(pixel(cell.x, cell.y)); })) << "the page is empty";
    fileItem(58);  // Open Print Project...
    typeInto("Open Print Project", windowsName);
    EXPECT_TRUE(waitUntil([&] { return area() == before; })) << "the layout as it was saved";
    xs.screenshot("print_x11_opened.png");

    EXPECT_EQ(closeAnswering(p, "n"), 0) << readFile(p.outputFile);
}
