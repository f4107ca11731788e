// The photo book's text panel in the program: headless, the panel open over
// the first theme page with a new shadowed text typed into it (screenshot);
// on X11 typing, bold, the shadow box dragged, OK, and a double click on the
// kept text opening the panel again.
#include "MainWindow.h"
#include "ProgramRun.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;

constexpr uint32_t kPanelFace = 0xF4F2F1;  // the panel's background
constexpr uint32_t kTextBlue = 0x0000FE;   // the text's starting colour

bool near(uint32_t v, uint32_t colour, int tolerance) {
    for (int shift : {16, 8, 0})
        if (std::abs(int(v >> shift & 0xFF) - int(colour >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

int countNear(const Picture& pic, uint32_t rgb, int tolerance = 10) {
    int n = 0;
    for (uint32_t p : pic.pixels)
        n += near(p, rgb, tolerance) ? 1 : 0;
    return n;
}

void skipWizard() {
    const fs::path ini = sandbox() / "home/.config/Brelvix/Lumenharbor/5.0/Projects/Projects.ini";
    fs::create_directories(ini.parent_path());
    std::ofstream(ini) << "[Wizard Panel]\nNeverShow=1\n";
}

TEST(TextPanelProgram, ANewShadowedTextInThePanelOverThePage) {
    skipWizard();
    fs::create_directories(LH_SCREENSHOT_DIR);
    const std::string shot = std::string(LH_SCREENSHOT_DIR) + "/text_panel.png";
    fs::remove(shot);
    Program p = start({"--headless", "--module", "9", "--screenshot", shot},
                      {{"LH_SCREEN", "1280x1024"}, {"LH_TEST_TEXT_PANEL", "Summer 2024"}},
                      (sandbox() / "text_panel.log").string());
    EXPECT_EQ(waitForExitWhileWorking(p), 0) << readFile(p.outputFile);
    stop(p);
    const Picture pic = readPng(shot);
    ASSERT_EQ(pic.width, 1280);
    EXPECT_GT(countNear(pic, kPanelFace, 2), 30000) << "the panel shows";
    // The words on the page and the preview's sample, in the text's blue.
    EXPECT_GT(countNear(pic, kTextBlue, 40), 400);
}


// The panel's editor and preview background: while enough of it shows the
// panel is open, and its top-left pixel is the editor's, at (10, 32) of the panel.
constexpr uint32_t kEditorBack = 0xD3D7DF;

struct PanelBox {
    bool found = false;
    POINT topLeft{};  // the panel's client (0, 0)
};

PanelBox findPanel(const Picture& pic) {
    int left = pic.width, top = pic.height, count = 0;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x)
            if (pic.at(x, y) == kEditorBack) {
                left = std::min(left, x);
                top = std::min(top, y);
                ++count;
            }
    PanelBox b;
    b.found = count > 20000;
    b.topLeft = {left - 10, top - 32};
    return b;
}

// Blue text pixels left of the panel (the page), and their bounding box.
int pageBlue(const Picture& pic, int rightEdge, RECT* box = nullptr) {
    int n = 0;
    RECT b{pic.width, pic.height, 0, 0};
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < std::min(rightEdge, pic.width); ++x)
            if (near(pic.at(x, y), kTextBlue, 60)) {
                ++n;
                b.left = std::min<LONG>(b.left, x);
                b.top = std::min<LONG>(b.top, y);
                b.right = std::max<LONG>(b.right, x);
                b.bottom = std::max<LONG>(b.bottom, y);
            }
    if (box)
        *box = b;
    return n;
}

std::string at(POINT origin, int x, int y) { return std::to_string(origin.x + x) + " " + std::to_string(origin.y + y); }

TEST(TextPanelProgram, TypingBoldTheShadowBoxOkAndADoubleClickOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    skipWizard();
    XScreen screen;
    ASSERT_TRUE(screen.open());
    Program program = start({"--module", "9"}, {{"LH_DISPLAY", ""}, {"LH_TEST_TEXT_PANEL_OPEN", "1"}},
                            (sandbox() / "text_panel_x11.log").string());
    PanelBox panel;
    // The program builds its book before the page shows: on a loaded machine that takes a while.
    bool shown = false;
    for (int round = 0; round < 3 && !shown; ++round)
        shown = waitFor([&] { return (panel = findPanel(screen.grab())).found; });
    if (!shown)
        screen.screenshot("text_panel_missing_x11.png");
    ASSERT_TRUE(shown) << readFile(program.outputFile);
    const int pageRight = panel.topLeft.x;
    const POINT o = panel.topLeft;
    ASSERT_EQ(xdo("sleep 0.5 type --delay 60 \"Summer 2024\""), 0);
    // The editor's tick puts the words on the page.
    int typed = 0;
    EXPECT_TRUE(waitFor([&] { return (typed = pageBlue(screen.grab(), pageRight)) > 150; })) << typed;
    screen.screenshot("text_panel_typed_x11.png");

    // Bold: thicker strokes.
    ASSERT_EQ(xdo("mousemove " + at(o, 294, 151) + " click 1"), 0);
    int bold = 0;
    EXPECT_TRUE(waitFor([&] { return (bold = pageBlue(screen.grab(), pageRight)) > typed * 11 / 10; }))
        << typed << " " << bold;

    // The shadow box dragged right and down: the page's shadow follows.
    const Picture beforeDrag = screen.grab();
    RECT textBox{};
    pageBlue(beforeDrag, pageRight, &textBox);
    const int boxX = o.x + 10 + 30 + 15, boxY = o.y + 220 + 4 + 30 + 15;  // inside the box at 12 %, 0 %
    ASSERT_EQ(xdoDrag(boxX, boxY, boxX + 20, boxY + 25, 6), 0);
    EXPECT_TRUE(waitFor([&] {
        const Picture now = screen.grab();
        int differ = 0;
        for (int y = textBox.top; y <= textBox.bottom + 40 && y < now.height; ++y)
            for (int x = textBox.left; x <= textBox.right + 40 && x < pageRight; ++x)
                differ += now.at(x, y) != beforeDrag.at(x, y);
        return differ > 200;
    })) << "the page's shadow moved";
    screen.screenshot("text_panel_shadow_x11.png");

    // OK keeps the text; the panel goes.
    ASSERT_EQ(xdo("mousemove " + at(o, 285, 308) + " click 1"), 0);
    EXPECT_TRUE(waitFor([&] { return !findPanel(screen.grab()).found; }));
    RECT kept{};
    EXPECT_GT(pageBlue(screen.grab(), screen.grab().width, &kept), 150) << "the text stays on the page";
    screen.screenshot("text_panel_kept_x11.png");

    // A double click on it opens the panel with it again.
    const std::string middle =
        std::to_string((kept.left + kept.right) / 2) + " " + std::to_string((kept.top + kept.bottom) / 2);
    ASSERT_EQ(xdo("mousemove " + middle + " click 1 sleep 0.3 click --repeat 2 --delay 80 1"), 0);
    EXPECT_TRUE(waitFor([&] { return findPanel(screen.grab()).found; })) << "the panel opens on a double click";
    screen.screenshot("text_panel_reopened_x11.png");
    stop(program);
}

}  // namespace
