// The browser's keys as a person presses them on a private X server: the
// grid's moves and selections and the photo view's paging, scrolling,
// zooming and full screen, each key checked by what it does on the screen.
#include "ProgramRun.h"
#include "ProgramScreen.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;

// From the main window's corner: the work area, and in it the photo area.
constexpr int kWorkLeft = 6, kWorkTop = 70;
constexpr RECT kPhotoArea = {212, 36, 776, 575};

uint32_t photoColour(int i) { return static_cast<uint32_t>((30 * i) << 16 | 100 << 8 | (220 - 30 * i)); }

void writeJpeg(const fs::path& file, int width, int height, const std::function<uint32_t(int x)>& column) {
    const fs::path ppm = sandbox() / "photo.ppm";
    std::string row;
    for (int x = 0; x < width; ++x) {
        const uint32_t c = column(x);
        row += {char(c >> 16), char(c >> 8 & 0xFF), char(c & 0xFF)};
    }
    std::ofstream out(ppm, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (int y = 0; y < height; ++y)
        out << row;
    out.close();
    EXPECT_EQ(std::system(("cjpeg -quality 100 -outfile '" + file.string() + "' '" + ppm.string() + "'").c_str()), 0);
}

Box nearBox(const Picture& pic, uint32_t colour, RECT r, int tolerance) {
    return nearBoxOf(pic, colour, r.left, r.top, r.right, r.bottom, tolerance);
}

RECT onScreen(POINT o, const RECT& r) {
    return RECT{o.x + kWorkLeft + r.left, o.y + kWorkTop + r.top, o.x + kWorkLeft + r.right, o.y + kWorkTop + r.bottom};
}

std::string at(POINT p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

}  // namespace

// Six photos in the large cells: four columns, two rows. Each row starts from
// a click on a photo, presses keys and names the photos selected afterwards.
TEST(KeyTablesProgram, TheGridsKeysMoveAndSelectOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const fs::path folder = sandbox() / "grid";
    fs::create_directories(folder);
    for (int i = 1; i <= 6; ++i)
        writeJpeg(folder / ("p" + std::to_string(i) + ".jpg"), 320, 240, [i](int) { return photoColour(i); });
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const POINT o = mainOrigin(lh::testing::kXvfbWidth, lh::testing::kXvfbHeight);
    const RECT area = onScreen(o, kPhotoArea);
    Program p = start({folder.string()}, {{"LH_DISPLAY", ""}},
                      (sandbox() / "grid_keys.log").string());
    Picture pic;
    std::vector<Box> cells(7);
    ASSERT_TRUE(waitFor([&] {
        pic = xs.grab();
        for (int i = 1; i <= 6; ++i)
            if ((cells[i] = nearBox(pic, photoColour(i), area, 4)).empty())
                return false;
        return true;
    })) << readFile(p.outputFile);
    // A selected cell wears a band blended over the bottom of its thumbnail.
    auto selected = [&](const Picture& s) {
        std::set<int> on;
        for (int i = 1; i <= 6; ++i) {
            const uint32_t v = s.at(cells[i].left + 10, cells[i].bottom - 3), c = photoColour(i);
            for (int shift : {16, 8, 0})
                if (std::abs(int(v >> shift & 0xFF) - int(c >> shift & 0xFF)) > 10) {
                    on.insert(i);
                    break;
                }
        }
        return on;
    };
    struct Row {
        int click;
        const char* keys;
        std::set<int> selected;
    } const rows[] = {
        {1, "Right", {2}},
        {4, "Right", {4}},           // the last column keeps the focus
        {1, "Down", {5}},
        {6, "Up", {2}},
        {2, "Left", {1}},
        {1, "End", {6}},
        {6, "Home", {1}},
        {1, "Next", {5}},            // Page Down on the last page: the last row
        {5, "Prior", {1}},
        {1, "shift+Right", {1, 2}},
        {1, "shift+End", {1, 2, 5, 6}},  // the grid rectangle from the anchor
        {1, "ctrl+Right space", {1, 2}},  // Ctrl moves the focus only; Space selects there
        {2, "ctrl+space", {}},       // Ctrl+Space takes the focused photo out
        {1, "ctrl+Right ctrl+Right shift+space", {1, 2, 3}},  // Shift+Space: anchor to focus
        {3, "ctrl+a", {1, 2, 3, 4, 5, 6}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "click " << r.click << ", " << r.keys);
        // Past the double-click time, so that a row clicking the cell the last one clicked
        // is a single click, not a double click that opens the photo.
        ASSERT_EQ(xdo("sleep 0.7 mousemove " + at(cells[r.click].centre()) + " click 1"), 0);
        ASSERT_TRUE(waitFor([&] { return selected(xs.grab()) == std::set<int>{r.click}; }));
        ASSERT_EQ(xdo(std::string("key ") + r.keys), 0);
        std::set<int> now;
        EXPECT_TRUE(waitFor([&] { return (now = selected(xs.grab())) == r.selected; }))
            << "selected: " << testing::PrintToString(now);
    }
    // Enter opens the focused photo in the photo view: larger than any cell. The last row
    // clicked this cell too, so the click waits out the double-click time like the rows'.
    ASSERT_EQ(xdo("sleep 0.7 mousemove " + at(cells[3].centre()) + " click 1 sleep 0.3 key End key Return"), 0);
    EXPECT_TRUE(waitFor([&] {
        const Box b = nearBox(xs.grab(), photoColour(6), area, 4);
        return b.width() >= 300 && nearBox(xs.grab(), photoColour(1), area, 4).empty();
    })) << readFile(p.outputFile);
    xs.screenshot("browser_grid_keys_x11.png");
    stop(p);
}

// A photo dark on its left half and light on its right, and a second flat
// one: the photo view's keys page, zoom, scroll and fill the screen.
TEST(KeyTablesProgram, ThePhotoViewsKeysPageZoomAndScrollOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const fs::path folder = sandbox() / "view";
    fs::create_directories(folder);
    constexpr uint32_t kDark = 0x202020, kLight = 0xE0E0E0, kFlat = 0x3C64A0;
    writeJpeg(folder / "a.jpg", 420, 300, [](int x) { return x < 210 ? kDark : kLight; });
    writeJpeg(folder / "b.jpg", 420, 300, [](int) { return kFlat; });
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    const POINT o = mainOrigin(w, h);
    const RECT area = onScreen(o, kPhotoArea);
    Program p = start({folder.string()}, {{"LH_DISPLAY", ""}},
                      (sandbox() / "view_keys.log").string());
    Box thumb;
    ASSERT_TRUE(waitFor([&] { return !(thumb = nearBox(xs.grab(), kFlat, area, 4)).empty(); })) << readFile(p.outputFile);
    // The two-tone photo's cell lies left of the flat one's.
    const POINT first = {thumb.left - 60, thumb.centre().y};
    ASSERT_EQ(xdo("mousemove " + at(first) + " click --repeat 2 --delay 80 1"), 0);
    Box dark;
    auto darkBox = [&] { return dark = nearBox(xs.grab(), kDark, area, 8); };
    ASSERT_TRUE(waitFor([&] { return darkBox().width() >= 200; })) << readFile(p.outputFile);
    // The edge between the halves, along a row through the photo.
    auto edge = [&] { return darkBox().empty() ? -1 : dark.right; };
    const int fitted = edge();
    const int fittedHeight = dark.height();
    // In the folder pane: black only while the full screen covers the main window.
    const POINT pane = {o.x + kWorkLeft + 60, o.y + kWorkTop + 300};

    // Shown whole, an arrow has nothing to scroll.
    ASSERT_EQ(xdo("key Right"), 0);
    ASSERT_EQ(xdo("sleep 0.5"), 0);
    EXPECT_EQ(edge(), fitted);
    // Numeric-pad plus zooms in, minus back out.
    ASSERT_EQ(xdo("key KP_Add"), 0);
    EXPECT_TRUE(waitFor([&] { return darkBox().height() > fittedHeight + 100; }));
    ASSERT_EQ(xdo("key KP_Subtract"), 0);
    EXPECT_TRUE(waitFor([&] { return std::abs(darkBox().height() - fittedHeight) <= 2 && edge() == fitted; }));

    // Zoomed in twice the photo is wider than the area: Right scrolls it to
    // the left, Left back; Down and Up scroll it vertically without moving the edge.
    // Each zoom step is waited for on its own, until the edge shows it and
    // stays put: a busy program may show the first step long after both keys
    // were sent, and that step's edge is not the second's.
    auto settledEdge = [&](const std::function<bool(int)>& shows) {
        int at = -1;
        const bool came = waitFor([&] {
            const int e = edge();
            if (e < 0 || !shows(e))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            at = e;
            return edge() == e;
        });
        return came ? at : -1;
    };
    ASSERT_EQ(xdo("key KP_Add"), 0);
    const int once = settledEdge([&](int) { return dark.height() > fittedHeight + 100; });
    EXPECT_GT(once, 0) << "the first zoom step";
    ASSERT_EQ(xdo("key KP_Add"), 0);
    const int zoomed = settledEdge([&](int e) { return std::abs(e - once) > 2; });
    EXPECT_TRUE(darkBox().height() > fittedHeight + 100 && zoomed > area.left + 100) << "zoomed in twice: " << zoomed;
    ASSERT_EQ(xdo("key Right sleep 0.2 key Right"), 0);
    int right = -1;
    EXPECT_TRUE(waitFor([&] { return (right = edge()) > 0 && right < zoomed - 10; }))
        << "Right: the edge stays at " << right << " (was " << zoomed << ")";
    ASSERT_EQ(xdo("key Left sleep 0.2 key Left"), 0);
    EXPECT_TRUE(waitFor([&] { return std::abs(edge() - zoomed) <= 2; })) << "Left: the edge at " << edge();
    ASSERT_EQ(xdo("key Down sleep 0.2 key Up"), 0);
    ASSERT_EQ(xdo("sleep 0.5"), 0);
    EXPECT_NEAR(edge(), zoomed, 2);
    xs.screenshot("browser_photo_view_keys_x11.png");

    // Page Down: the next photo; Page Up: back.
    ASSERT_EQ(xdo("key Next"), 0);
    EXPECT_TRUE(waitFor([&] { return nearBox(xs.grab(), kFlat, area, 4).width() > 300 && darkBox().empty(); }));
    ASSERT_EQ(xdo("key Prior"), 0);
    EXPECT_TRUE(waitFor([&] { return darkBox().width() >= 200; }));
    // F fills the screen, Esc comes back.
    ASSERT_EQ(xdo("key f"), 0);
    EXPECT_TRUE(waitFor([&] {
        const Picture s = xs.grab();
        return s.at(pane.x, pane.y) == 0 && !nearBox(s, kDark, RECT{0, 0, w, h}, 8).empty();
    }));
    ASSERT_EQ(xdo("key Escape"), 0);
    EXPECT_TRUE(waitFor([&] { return xs.grab().at(pane.x, pane.y) != 0 && darkBox().width() >= 200; }));
    stop(p);
}

// The grid's and the photo view's file keys on the desktop's "Photos" and
// "Target", which the tree shows last: Ctrl+C with Ctrl+V copies a photo
// beside itself, Ctrl+X with Ctrl+V in the other folder moves it there, and
// in the photo view Delete and Ctrl+C with Ctrl+V act on the photo shown.
// Each key waits for the photo chosen; each step for its files (the grid of the
// folder pasted into is not asked to show the new photo: it does not always).
TEST(KeyTablesProgram, TheGridsAndThePhotoViewsFileKeysCopyCutPasteAndDeleteOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const fs::path desktop = std::getenv("XDG_DESKTOP_DIR");
    const fs::path photos = desktop / "Photos", target = desktop / "Target";
    fs::create_directories(photos);
    fs::create_directories(target);
    const uint32_t kA = photoColour(1), kB = photoColour(5);
    writeJpeg(photos / "a.jpg", 320, 240, [&](int) { return kA; });
    writeJpeg(photos / "b.jpg", 320, 240, [&](int) { return kB; });
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const POINT o = mainOrigin(lh::testing::kXvfbWidth, lh::testing::kXvfbHeight);
    const RECT area = onScreen(o, kPhotoArea);
    const RECT tree = onScreen(o, RECT{6, 6, 206, 543});
    Program p = start({desktop.string()}, {{"LH_DISPLAY", ""}}, (sandbox() / "file_keys.log").string());
    auto log = [&] { return readFile(p.outputFile); };
    auto files = [](const fs::path& folder) {
        std::set<std::string> out;
        for (const auto& entry : fs::directory_iterator(folder))
            out.insert(entry.path().filename().string());
        return out;
    };

    // The tree is filled row by row: its rows are read once they stand still.
    std::vector<int> rows;
    ASSERT_TRUE(waitFor([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::vector<int> now = folderIconRows(xs.grab(), tree.left, tree.top, tree.right, tree.bottom);
        const bool still = now.size() >= 2 && now == rows;
        rows = now;
        return still;
    })) << log();
    const POINT photosNode = {o.x + 80, rows[rows.size() - 2] + 5}, targetNode = {o.x + 80, rows.back() + 5};
    // A click on a folder's label shows it; the labels are left before a second
    // click on them could open them for renaming.
    auto show = [&](POINT node, const std::function<bool(const Picture&)>& shown) {
        EXPECT_EQ(xdo("sleep 0.7 mousemove " + at(node) + " click 1"), 0);
        return waitFor([&] { return shown(xs.grab()); });
    };
    Box a, b;
    ASSERT_TRUE(show(photosNode, [&](const Picture& s) {
        return !(a = nearBox(s, kA, area, 4)).empty() && !(b = nearBox(s, kB, area, 4)).empty();
    })) << log();
    // A selected cell wears a band blended over the bottom of its thumbnail.
    auto choose = [&](const Box& cell, uint32_t colour) {
        EXPECT_EQ(xdo("sleep 0.7 mousemove " + at(cell.centre()) + " click 1"), 0);
        return waitFor([&] {
            const Picture s = xs.grab();
            return cell.left + 10 < s.width && cell.bottom < s.height &&
                   !channelsNear(s.at(cell.left + 10, cell.bottom - 3), colour, 10);
        });
    };

    // Grid: Ctrl+C, Ctrl+V: a copy beside the photo.
    ASSERT_TRUE(choose(a, kA));
    ASSERT_EQ(xdo("key ctrl+c sleep 0.2 key ctrl+v"), 0);
    EXPECT_TRUE(waitFor([&] { return files(photos) == std::set<std::string>{"Copy of a.jpg", "a.jpg", "b.jpg"}; }))
        << log();
    xs.screenshot("browser_grid_copy_paste_x11.png");

    // Grid: Ctrl+X on "b", Ctrl+V in "Target" (its empty area clicked, so the grid has the keys).
    // The grid may be laying itself out again: "b" is taken where it shows.
    ASSERT_TRUE(waitFor([&] { return !(b = nearBox(xs.grab(), kB, area, 4)).empty(); })) << log();
    ASSERT_TRUE(choose(b, kB));
    ASSERT_EQ(xdo("key ctrl+x"), 0);
    ASSERT_TRUE(show(targetNode, [&](const Picture& s) {
        return nearBox(s, kA, area, 4).empty() && nearBox(s, kB, area, 4).empty();
    })) << log();
    ASSERT_EQ(xdo("mousemove " + at(POINT{area.right - 40, area.bottom - 40}) + " click 1 sleep 0.2 key ctrl+v"), 0);
    EXPECT_TRUE(waitFor([&] { return files(target) == std::set<std::string>{"b.jpg"} && !fs::exists(photos / "b.jpg"); }))
        << log();
    xs.screenshot("browser_grid_cut_paste_x11.png");

    // Photo view, opened by a double click on a photo of "Photos" (so the keys are
    // the view's, not the tree's): Delete asks first; the photo shown goes, and
    // the view shows the one left. Ctrl+C, Ctrl+V then copies that one beside it.
    ASSERT_TRUE(show(photosNode, [&](const Picture& s) {
        return !(a = nearBox(s, kA, area, 4)).empty() && nearBox(s, kB, area, 4).empty();
    })) << log();
    ASSERT_EQ(xdo("sleep 0.7 mousemove " + at(POINT{a.left + 20, a.centre().y}) + " click --repeat 2 --delay 80 1"), 0);
    ASSERT_TRUE(waitFor([&] { return nearBox(xs.grab(), kA, area, 4).height() >= 200; })) << log();
    ASSERT_EQ(xdo("key Delete"), 0);
    ASSERT_TRUE(waitFor([] { return xdo("search --onlyvisible --name '^Confirm File Delete$' >/dev/null") == 0; }))
        << log();
    xs.screenshot("browser_photo_view_delete_question_x11.png");
    ASSERT_EQ(xdo("key Return"), 0);
    EXPECT_TRUE(waitFor([&] { return fs::is_directory(photos) && files(photos).size() == 1; })) << log();
    EXPECT_TRUE(waitFor([&] { return nearBox(xs.grab(), kA, area, 4).height() >= 200; })) << log();
    ASSERT_EQ(xdo("key ctrl+c sleep 0.2 key ctrl+v"), 0);
    EXPECT_TRUE(waitFor([&] { return files(photos).size() == 2; })) << log();
    xs.screenshot("browser_photo_view_copy_paste_x11.png");
    stop(p);
}
