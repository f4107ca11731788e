// A person sets up a print under a private X server with a private cupsd:
// the Printer tab's printer, brand and paper combos, the layout picker from
// the Page tab, and the print position dialog's arrows; then the print button
// sends the page to the chosen queue in the chosen size. A screenshot of
// each step.
#include "CupsFixture.h"
#include "MainWindow.h"
#include "ProgramRun.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;

// From the main window's top-left corner: the print window's top, and the
// control panel, which keeps its place at the window's right edge.
constexpr int kWorkLeft = 6, kWorkTop = 70;
constexpr int kAlbumPlace = 105 + 11;
constexpr int kPanelFromRight = kWorkLeft + 210;
// The tabs' sub-panel area inside the control panel.
constexpr int kAreaLeft = 4, kAreaTop = 4 + 34;
constexpr uint32_t kPanelFace = 0xF4F1EC;
// The layout picker's title band.
constexpr uint32_t kPickerTitle = 0x335275;

constexpr uint32_t kRed = 0xD02020, kBlue = 0x2020D0;

bool near(uint32_t a, uint32_t b, int tolerance = 24) {
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

bool whitish(uint32_t c) { return (c & 0xFF) > 0xF0 && (c >> 8 & 0xFF) > 0xF0 && (c >> 16 & 0xFF) > 0xF0; }

std::string at(POINT q) { return std::to_string(q.x) + " " + std::to_string(q.y); }

// The Letter paper as the default of a copy of the test queue's PPD, so
// that choosing 4x6 is a change the page view shows.
std::string letterFirstPpd(const std::string& ppd, const fs::path& to) {
    std::ifstream in(ppd);
    std::ostringstream out;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("*Default", 0) == 0) {
            const size_t w = line.find("w288h432");
            if (w != std::string::npos)
                line.replace(w, 8, "Letter");
        }
        out << line << "\n";
    }
    std::ofstream(to) << out.str();
    return to.string();
}

struct Walk {
    XScreen xs;
    POINT o{};
    int printTop = 0, panelLeft = 0, pageLeft = 0, pageTop = 0;

    uint32_t pixel(int x, int y) const { return xs.pixel(x, y); }
    int click(POINT q, const char* button = "click 1") const { return xdo("mousemove " + at(q) + " " + button); }
    // A point of the tabs' sub-panel, in its own coordinates.
    POINT area(int x, int y) const { return {panelLeft + kAreaLeft + x, printTop + kAreaTop + y}; }

    // Chooses item `index` of the combo whose box spans rows top..bottom of
    // the Printer tab: a click on its box opens the list under it, the keys
    // walk to the item and Return takes it.
    bool choose(int top, int bottom, int index, const std::string& shot) const {
        const POINT box = area(80, (top + bottom) / 2);
        // Right of the panel's buttons, which reach up to the paper combo.
        const POINT under = area(170, bottom + 4);
        if (click(box) != 0)
            return false;
        auto listOpen = [&] { return !near(pixel(under.x, under.y), kPanelFace, 2); };
        if (!waitFor(listOpen)) {
            if (xdo("key F4") != 0 || !waitFor(listOpen))
                return false;
        }
        std::string keys = "key";
        for (int i = 0; i < 10; ++i)
            keys += " Up";
        for (int i = 0; i < index; ++i)
            keys += " Down";
        if (xdo(keys) != 0)
            return false;
        xs.screenshot(shot);
        return xdo("key Return") == 0 && waitFor([&] { return !listOpen(); });
    }

    // How many points of the page view show the colour.
    int inPage(uint32_t colour) const {
        const Picture all = xs.grab();
        if (all.width == 0)
            return 0;
        int n = 0;
        for (int y = pageTop; y < pageTop + 440; y += 4)
            for (int x = pageLeft; x < pageLeft + 420; x += 4)
                n += near(all.at(x, y) & 0xFFFFFF, colour);
        return n;
    }

    // The page's height over its width: whatever is not the plain grey of
    // the view around it.
    double pageShape() const {
        auto onPage = [&](int x, int y) {
            const uint32_t c = pixel(x, y);
            const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
            return !(r >= 0x80 && r <= 0xD0 && g >= r && b >= g && b - r < 0x28);
        };
        int w = 0, h = 0;
        while (w < 700 && onPage(pageLeft + w, pageTop + 10))
            ++w;
        while (h < 700 && onPage(pageLeft + 10, pageTop + h))
            ++h;
        return w > 0 ? double(h) / w : 0;
    }
};

}  // namespace

TEST(PrintWalk, PrinterPaperLayoutAndPositionChosenThenPrintedOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool") || !spoolertest::havePoppler())
        GTEST_SKIP() << "xdotool or poppler's tools are missing";
    spoolertest::PrivateCups cups;
    if (!cups.start())
        GTEST_SKIP() << cups.skipReason();
    // Two queues of the same kind, both on Letter; the window opens on the
    // other one, the default.
    const std::string ppd = letterFirstPpd(cups.ppd(), sandbox() / "letter.ppd");
    ASSERT_TRUE(cups.run("lpadmin -p Photo_Q -P '" + ppd + "'"));
    ASSERT_TRUE(cups.run("lpadmin -p Proof_Q -D 'Proof Q' -v file://" + (sandbox() / "proof.pdf").string() + " -P '" +
                         ppd + "' -E"));
    ASSERT_TRUE(cups.run("lpadmin -d Proof_Q"));

    Walk walk;
    ASSERT_TRUE(walk.xs.open());
    const fs::path folder = sandbox() / "walk";
    fs::create_directories(folder);
    std::vector<std::string> args = {"--module", "6"};
    for (auto [name, colour] : {std::pair{"red.png", kRed}, std::pair{"blue.png", kBlue}}) {
        Picture photo{300, 400, std::vector<uint32_t>(300 * 400, colour)};
        ASSERT_TRUE(writePng((folder / name).string(), photo));
        args.push_back((folder / name).string());
    }
    walk.o = {(lh::testing::kXvfbWidth - host::kDefaultWidth) / 2, (lh::testing::kXvfbHeight - host::kDefaultHeight) / 2};
    walk.printTop = walk.o.y + kWorkTop;
    walk.panelLeft = walk.o.x + host::kDefaultWidth - kPanelFromRight;
    walk.pageLeft = walk.o.x + kWorkLeft + kAlbumPlace + 10 + 8;
    walk.pageTop = walk.printTop + 52 + 8;
    Program p = start(args, {{"LH_DISPLAY", ""}}, (sandbox() / "print_walk.log").string());
    // One photo a page on Letter: the last one added shows.
    ASSERT_TRUE(waitFor([&] { return walk.inPage(kBlue) > 200; })) << readFile(p.outputFile);
    EXPECT_EQ(walk.inPage(kRed), 0);
    const double letter = walk.pageShape();
    EXPECT_NEAR(letter, 11.0 / 8.5, 0.06) << "Letter";

    // The Printer tab's three combos: the test queue (first by name), the
    // generic brand (always first) and the queue's 4x6 paper (the papers
    // are listed by name).
    ASSERT_TRUE(walk.choose(26, 48, 0, "print_printer_combo_x11.png")) << readFile(p.outputFile);
    ASSERT_TRUE(walk.choose(74, 96, 0, "print_brand_combo_x11.png")) << readFile(p.outputFile);
    ASSERT_TRUE(walk.choose(142, 164, 0, "print_paper_combo_x11.png")) << readFile(p.outputFile);
    EXPECT_TRUE(waitFor([&] { return std::abs(walk.pageShape() - 1.5) < 0.06; })) << walk.pageShape();
    walk.xs.screenshot("print_paper_4x6_x11.png");

    // The Page tab, its picker button, and a double click on the picker's
    // third layout (the full page and 3.5 x 5 in come first), two photos a
    // page.
    ASSERT_EQ(walk.click({walk.panelLeft + 153, walk.printTop + 4 + 19}), 0);
    const POINT picker = walk.area(100, 410);
    auto pageTab = [&] { return !near(walk.pixel(picker.x, picker.y), kPanelFace, 2); };
    ASSERT_TRUE(waitFor(pageTab)) << "the picker's button";
    ASSERT_EQ(walk.click(picker), 0);
    POINT title{-1, -1};
    auto pickerUp = [&] {
        const Picture all = walk.xs.grab();
        auto band = [&](int x, int y) { return all.width > 0 && (all.at(x, y) & 0xFFFFFF) == kPickerTitle; };
        for (int y = walk.o.y + 40; y < walk.o.y + host::kDefaultHeight - 40; y += 2)
            for (int x = walk.o.x; x < walk.o.x + host::kDefaultWidth - 300; x += 2)
                if (band(x, y) && band(x + 280, y) && band(x, y + 30)) {
                    // Back to the band's top-left corner.
                    while (band(x - 1, y))
                        --x;
                    while (band(x, y - 1))
                        --y;
                    title = {x, y};
                    return true;
                }
        return false;
    };
    const bool shown = waitFor(pickerUp);
    walk.xs.screenshot("print_picker_x11.png");
    ASSERT_TRUE(shown) << readFile(p.outputFile);
    ASSERT_EQ(walk.click({title.x + 72, title.y + 206}, "click --repeat 2 --delay 80 1"), 0);
    EXPECT_TRUE(waitFor([&] { return !pickerUp(); })) << "the picker closes";
    EXPECT_TRUE(waitFor([&] { return walk.inPage(kRed) > 100 && walk.inPage(kBlue) > 100; }))
        << "both photos on the page";
    walk.xs.screenshot("print_two_up_x11.png");

    // Back on the Printer tab, the position dialog: two clicks on the up
    // arrow of the horizontal offset, then OK.
    ASSERT_EQ(walk.click({walk.panelLeft + 54, walk.printTop + 4 + 19}), 0);
    ASSERT_TRUE(waitFor([&] { return !pageTab(); })) << "the Printer tab";
    ASSERT_EQ(walk.click(walk.area(100, 216)), 0);
    ASSERT_EQ(xdo("search --sync --onlyvisible --name '^Print Position$' getwindowgeometry --shell > '" +
                  (sandbox() / "position.geom").string() + "'"),
              0);
    int dx = 0, dy = 0, dw = 0, dh = 0;
    {
        std::ifstream in(sandbox() / "position.geom");
        for (std::string line; std::getline(in, line);)
            std::sscanf(line.c_str(), "X=%d", &dx) || std::sscanf(line.c_str(), "Y=%d", &dy) ||
                std::sscanf(line.c_str(), "WIDTH=%d", &dw) || std::sscanf(line.c_str(), "HEIGHT=%d", &dh);
    }
    ASSERT_GT(dw, 100) << dx << "," << dy;
    // The first edit: the topmost run of white in the dialog's left half.
    POINT edit{-1, -1};
    int editRight = -1;
    ASSERT_TRUE(waitFor([&] {
        const Picture all = walk.xs.grab();
        if (all.width == 0)
            return false;
        for (int y = std::max(dy, 0); y < std::min(dy + dh / 2, all.height); ++y)
            for (int x = std::max(dx, 0); x < std::min(dx + dw / 2, all.width); ++x) {
                int run = 0;
                while (x + run < all.width && whitish(all.at(x + run, y)))
                    ++run;
                if (run > 30) {
                    edit = {x, y};
                    editRight = x + run;
                    return true;
                }
                x += run;
            }
        return false;
    })) << dx << "," << dy << " " << dw << "x" << dh;
    auto editText = [&] {
        const Picture all = walk.xs.grab();
        std::vector<uint32_t> v;
        // The edit's row from the dialog's left edge: the label beside it
        // does not change, and the text may start left of the white found.
        for (int y = edit.y - 2; all.width > 0 && y < edit.y + 12; ++y)
            for (int x = std::max(dx, 0); x < editRight; ++x)
                v.push_back(all.at(x, y));
        return v;
    };
    walk.xs.screenshot("print_position_x11.png");
    // As it opens the offset is 0, selected; so it is when opened again
    // only if OK kept nothing.
    const std::vector<uint32_t> opened = editText();
    const POINT up = {editRight + 9, edit.y + 2};
    for (int i = 0; i < 2; ++i) {
        const std::vector<uint32_t> before = editText();
        ASSERT_EQ(walk.click(up), 0);
        EXPECT_TRUE(waitFor([&] { return editText() != before; })) << "click " << i + 1;
    }
    walk.xs.screenshot("print_position_up_x11.png");
    ASSERT_EQ(xdo("key Return"), 0);
    EXPECT_TRUE(waitFor([&] { return xdo("search --onlyvisible --name '^Print Position$' >/dev/null") != 0; }));
    // Open again: the offset was kept.
    ASSERT_EQ(walk.click(walk.area(100, 216)), 0);
    ASSERT_EQ(xdo("search --sync --onlyvisible --name '^Print Position$' >/dev/null"), 0);
    EXPECT_TRUE(waitFor([&] { return !editText().empty() && editText() != opened; })) << "the offset was kept";
    walk.xs.screenshot("print_position_kept_x11.png");
    ASSERT_EQ(xdo("key Escape"), 0);
    EXPECT_TRUE(waitFor([&] { return xdo("search --onlyvisible --name '^Print Position$' >/dev/null") != 0; }));

    // Print: the chosen queue gets one 4x6 page with both photos.
    const int printButtonY = walk.printTop + 4 + 540;
    ASSERT_EQ(walk.click({walk.panelLeft + 125, printButtonY}), 0);
    ASSERT_TRUE(cups.waitForCompletedJobs(1)) << readFile(p.outputFile);
    EXPECT_EQ(spoolertest::pdfInfo(cups.output(), "Pages"), "1");
    EXPECT_EQ(spoolertest::pdfInfo(cups.output(), "Page size").rfind("288 x 432", 0), 0u)
        << spoolertest::pdfInfo(cups.output(), "Page size");
    EXPECT_FALSE(fs::exists(sandbox() / "proof.pdf")) << "nothing went to the other queue";
    // At 100 dpi: two cells of 3.5 x 2.5 in, one above the other, centred
    // on the sheet with a thin white gap at its middle.
    const spoolertest::Render page = spoolertest::renderPage(cups.output(), 1, 100);
    ASSERT_EQ(page.width, 400);
    ASSERT_EQ(page.height, 600);
    EXPECT_TRUE(near(page.at(200, 170), kRed)) << std::hex << page.at(200, 170);
    EXPECT_TRUE(near(page.at(40, 170), kRed)) << "the cell is 3.5 in wide";
    EXPECT_TRUE(whitish(page.at(200, 300))) << std::hex << page.at(200, 300);
    EXPECT_TRUE(near(page.at(200, 430), kBlue)) << std::hex << page.at(200, 430);
    EXPECT_TRUE(whitish(page.at(5, 430)));

    EXPECT_EQ(closeAnswering(p, "n"), 0) << readFile(p.outputFile);
}
