// The thumbnail grid of the running program under a private X server, as a
// person uses it: a scroll-bar drag while thumbnails still load, file
// operations and outside changes that the grid must follow, and a maximised
// window that the grid fills. Every photo is a flat grey of its own (grey
// survives JPEG coding exactly), so a cell's centre pixel names its photo.
#include "MainWindow.h"
#include "ProgramRun.h"
#include "ProgramScreen.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
using Clock = std::chrono::steady_clock;
constexpr auto kPatience = kStatePatience;

constexpr int kWorkLeft = 6, kWorkTop = 70;
// The photo area of the main screen, from the work area's corner.
constexpr int kAreaLeft = 212, kAreaTop = 6, kAreaRight = 770, kAreaBottom = 575;
// Item i is grey kFirstGrey + kGreyStep * i: darker than any shadow or frame of a cell.
constexpr int kFirstGrey = 0x10, kGreyStep = 3;
constexpr uint32_t kWhite = 0xFFFFFF;

int greyOf(int item) { return kFirstGrey + kGreyStep * item; }

// The item whose grey the pixel is, or -1.
int itemOf(uint32_t pixel, int count) {
    const int v = static_cast<int>(pixel & 0xFF);
    if (pixel != grey(v) || v < kFirstGrey || (v - kFirstGrey) % kGreyStep != 0)
        return -1;
    const int item = (v - kFirstGrey) / kGreyStep;
    return item < count ? item : -1;
}

// A flat grey photo; with `noisy`, light grey noise (lighter than every item's grey)
// fills its top third, which makes it slow to decode.
void writeGreyJpeg(const fs::path& file, int g, int width, int height, bool noisy = false) {
    const fs::path ppm = fs::path(file).replace_extension(".ppm");
    std::string pixels(static_cast<size_t>(width) * height * 3, char(g));
    if (noisy) {
        uint32_t seed = static_cast<uint32_t>(g) * 2654435761u + 1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                if (y >= height / 3)
                    break;
                seed = seed * 1664525u + 1013904223u;
                pixels.replace((static_cast<size_t>(y) * width + x) * 3, 3, 3, char(0xB0 + (seed >> 26)));
            }
    }
    std::ofstream(ppm, std::ios::binary) << "P6\n" << width << " " << height << "\n255\n" << pixels;
    EXPECT_EQ(std::system(("cjpeg -quality 100 -outfile '" + file.string() + "' '" + ppm.string() + "'").c_str()), 0);
    fs::remove(ppm);
}

// Photos p100.jpg, p101.jpg, ... (their names sort as their numbers), item i in grey greyOf(i).
fs::path greyPhotos(const fs::path& folder, int count, int width, int height, bool noisy = false) {
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i)
        writeGreyJpeg(folder / ("p" + std::to_string(100 + i) + ".jpg"), greyOf(i), width, height, noisy);
    return folder;
}

std::string at(POINT p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

// The screen of one running program, polled.
struct Screen {
    XScreen xs;
    Picture last;
    // Polls until `done` holds for a picture; the last picture is kept.
    bool waitUntil(const std::function<bool(const Picture&)>& done) {
        for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
            last = xs.grab();
            if (!last.pixels.empty() && done(last))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
};

// Where each item's grey shows inside the rectangle: its box, for the items that
// show as a picture (a scaled edge between a photo's flat middle and its noise
// passes through other greys on a few pixels; those do not count).
std::map<int, Box> itemBoxes(const Picture& pic, int count, int x0, int y0, int x1, int y1) {
    std::map<int, Box> boxes;
    std::map<int, int> pixels;
    for (int y = std::max(0, y0); y < std::min(y1, pic.height); ++y)
        for (int x = std::max(0, x0); x < std::min(x1, pic.width); ++x)
            if (int item = itemOf(pic.at(x, y), count); item >= 0) {
                Box& b = boxes[item];
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
                ++pixels[item];
            }
    for (auto it = boxes.begin(); it != boxes.end();)
        it = pixels[it->first] < 400 ? boxes.erase(it) : std::next(it);
    return boxes;
}

void keepShot(const char* name, const Picture& pic) {
    fs::create_directories(LH_SCREENSHOT_DIR);
    EXPECT_TRUE(writePng(std::string(LH_SCREENSHOT_DIR) + "/" + name, pic)) << name;
}

}  // namespace

// Large thumbnails of 40 photos, 4 x 4 to a page. The bar is dragged to the end
// while the later thumbnails still load, and back: at no moment may a cell show a
// photo other than the one of its place. On the last page each cell is clicked:
// the selection band marks that photo alone; for the first and the last cell
// Enter opens the photo view, which must show the photo the cell showed.
TEST(GridProgram, EveryCellShowsAndActsOnItsOwnPhotoAfterTheBarIsDraggedOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    constexpr int kCount = 40, kColumns = 4, kRows = 4, kPage = kColumns * kRows;
    constexpr int kLastFirst = kCount - kPage;  // the last page holds the last 16
    // Large photos load slowly enough that the drag ends before the last page has its thumbnails.
    const fs::path folder = greyPhotos(sandbox() / "Scrolled", kCount, 2000, 1500, true);
    Screen s;
    ASSERT_TRUE(s.xs.open());
    const POINT o = mainOrigin(lh::testing::kXvfbWidth, lh::testing::kXvfbHeight);
    const int x0 = o.x + kWorkLeft + kAreaLeft, y0 = o.y + kWorkTop + kAreaTop;
    const int x1 = o.x + kWorkLeft + kAreaRight, y1 = o.y + kWorkTop + kAreaBottom;
    auto boxes = [&](const Picture& pic) { return itemBoxes(pic, kCount, x0, y0, x1, y1); };

    Program p = start({folder.string()}, {{"LH_DISPLAY", ""}},
                      (sandbox() / "scrolled.log").string());
    // The first page: items 0..15, one per cell in reading order; their centres are the cells' places.
    ASSERT_TRUE(s.waitUntil([&](const Picture& pic) { return boxes(pic).size() == kPage; })) << readFile(p.outputFile);
    std::vector<POINT> centre;
    for (auto& [item, box] : boxes(s.last))
        centre.push_back(box.centre());
    ASSERT_EQ(centre.size(), static_cast<size_t>(kPage));
    for (int slot = 1; slot < kPage; ++slot)
        if (slot % kColumns)
            EXPECT_GT(centre[slot].x, centre[slot - 1].x) << slot;
        else
            EXPECT_GT(centre[slot].y, centre[slot - 1].y) << slot;

    // What each cell shows: an item, -1 for another colour (white: nothing yet).
    auto shown = [&](const Picture& pic) {
        std::vector<int> items;
        for (const POINT& c : centre)
            items.push_back(pic.at(c.x, c.y) == kWhite ? -1 : itemOf(pic.at(c.x, c.y), kCount));
        return items;
    };
    // Waits for the page that starts at `first`. Once the grid shows that page
    // (a cell shows its photo there), no picture may have a cell that shows a
    // photo of another place.
    auto waitForPage = [&](int first, const char* when) {
        std::string wrong;
        bool scrolled = false;
        const bool settled = s.waitUntil([&](const Picture& pic) {
            std::vector<int> items = shown(pic);
            for (int slot = 0; slot < kPage; ++slot)
                scrolled |= items[slot] == first + slot;
            if (!scrolled)
                return false;
            bool complete = true;
            for (int slot = 0; slot < kPage; ++slot) {
                if (items[slot] >= 0 && items[slot] != first + slot && wrong.empty())
                    wrong = "cell " + std::to_string(slot) + " showed photo " + std::to_string(items[slot]) +
                            " in place of " + std::to_string(first + slot);
                complete &= items[slot] == first + slot;
            }
            return complete;
        });
        EXPECT_TRUE(wrong.empty()) << when << ": " << wrong;
        EXPECT_TRUE(settled) << when << ": the page starting at " << first << " never showed whole";
    };

    // The bar's thumb stands at the top of its track, a third of it long: dragged past the track's end.
    const int barX = o.x + 774;
    ASSERT_EQ(xdoDrag(barX, o.y + 134, barX, o.y + 700, 10), 0);
    waitForPage(kLastFirst, "after the drag down");
    keepShot("browser_grid_scrolled_x11.png", s.last);

    std::vector<int> lastPage;
    for (int k = 0; k < kPage; ++k)
        lastPage.push_back(kLastFirst + k);
    // The selection band covers part of a selected photo's thumbnail: fewer pixels of its grey.
    const Picture plain = s.last;
    const std::map<int, Box> cells = boxes(plain);
    auto greyCount = [&](const Picture& pic, int item) {
        const Box& b = cells.at(item);
        int n = 0;
        for (int y = b.top; y <= b.bottom; ++y)
            for (int x = b.left; x <= b.right; ++x)
                n += pic.at(x, y) == grey(greyOf(item)) ? 1 : 0;
        return n;
    };
    for (int slot = 0; slot < kPage; ++slot) {
        ASSERT_EQ(xdo("mousemove " + at(centre[slot]) + " click 1"), 0);
        EXPECT_TRUE(s.waitUntil([&](const Picture& pic) {
            for (int item : lastPage)
                if ((greyCount(pic, item) < greyCount(plain, item)) != (item == kLastFirst + slot))
                    return false;
            return true;
        })) << "a click on cell " << slot << " did not select photo " << kLastFirst + slot << " alone";
    }
    // Enter shows the selected photo large; the grid comes back on its page from
    // the task panel's "Large thumbnails".
    const POINT largeThumbnails = {o.x + 814, o.y + 152};
    for (int slot : {0, kPage - 1}) {
        const int item = kLastFirst + slot;
        ASSERT_EQ(xdo("mousemove " + at(centre[slot]) + " click 1 sleep 0.2 key Return"), 0);
        EXPECT_TRUE(s.waitUntil([&](const Picture& pic) {
            std::map<int, Box> b = boxes(pic);
            return b.size() == 1 && b.count(item) && b[item].width() > 150;
        })) << "cell " << slot << " of the page from " << kLastFirst << ": the photo view does not show photo " << item;
        ASSERT_EQ(xdo("mousemove " + at(largeThumbnails) + " click 1"), 0);
        ASSERT_TRUE(s.waitUntil([&](const Picture& pic) { return shown(pic) == lastPage; }))
            << "the grid did not come back on its page after cell " << slot;
    }

    // Back to the top: the thumb now stands at the end of the track.
    ASSERT_EQ(xdoDrag(barX, o.y + 600, barX, o.y + 60, 10), 0);
    waitForPage(0, "after the drag back");

    ASSERT_EQ(xdo("key alt+F4"), 0);
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
}

// A window-manager resize and the maximise button lay the grid out again:
// more columns, every photo in its place, the cells over the whole window.
TEST(GridProgram, ResizedAndMaximisedTheGridFillsTheWindowOnX11) {
    constexpr int kScreenW = 1600, kScreenH = 1000;
    LH_RUN_UNDER_XVFB(lh::testing::XvfbScreen{kScreenW, kScreenH});
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    constexpr int kCount = 40;
    const fs::path folder = greyPhotos(sandbox() / "Maximised", kCount, 400, 300);
    Screen s;
    ASSERT_TRUE(s.xs.open());
    const POINT o = mainOrigin(kScreenW, kScreenH);
    auto boxesIn = [&](const Picture& pic, int x0, int y0, int x1, int y1) {
        return itemBoxes(pic, kCount, x0, y0, x1, y1);
    };
    // Items in reading order stand in rows of `columns`: same top within a row, left to right.
    auto inRows = [](const std::map<int, Box>& b, int columns) {
        for (auto& [item, box] : b) {
            if (item % columns && (!b.count(item - 1) || b.at(item - 1).centre().y != box.centre().y ||
                                   b.at(item - 1).right >= box.left))
                return false;
            if (item >= columns && (!b.count(item - columns) || b.at(item - columns).bottom >= box.top))
                return false;
        }
        return true;
    };
    // How many items the first row holds.
    auto firstRow = [](const std::map<int, Box>& b) {
        int n = 0;
        while (b.count(n) && b.at(n).centre().y == b.at(0).centre().y)
            ++n;
        return n;
    };

    Program p = start({folder.string()}, {{"LH_DISPLAY", ""}},
                      (sandbox() / "maximised.log").string());
    const int ax = o.x + kWorkLeft + kAreaLeft, ay = o.y + kWorkTop + kAreaTop;
    // The task panel right of the photo area; the tree's lines left of it are grey too.
    constexpr int kPanelWidth = 220;
    // The tree opens down to the folder while the grid fills: the grid is read
    // once its sixteen cells stand in rows.
    // The columns are counted in the photo area the wait looked at: wider, the
    // box takes in the task panel and the status bar, whose pixels can match
    // an item's grey and stretch its box out of the row.
    const int areaRight = o.x + kWorkLeft + kAreaRight, areaBottom = o.y + kWorkTop + kAreaBottom;
    ASSERT_TRUE(s.waitUntil([&](const Picture& pic) {
        auto b = boxesIn(pic, ax, ay, areaRight, areaBottom);
        return b.size() == 16 && inRows(b, firstRow(b));
    })) << readFile(p.outputFile);
    const int columnsBefore = firstRow(boxesIn(s.last, ax, ay, areaRight, areaBottom));
    ASSERT_EQ(columnsBefore, 4);

    // The window manager makes the window wider and taller: the grid takes more columns.
    constexpr int kWide = 1250, kTall = 820;
    ASSERT_EQ(xdo("search --name '^Lumenharbor$' windowsize %@ " + std::to_string(kWide) + " " +
                      std::to_string(kTall)), 0);
    EXPECT_TRUE(s.waitUntil([&](const Picture& pic) {
        std::map<int, Box> b = boxesIn(pic, ax, ay, o.x + kWide - kPanelWidth, o.y + kTall - 40);
        return firstRow(b) > columnsBefore && inRows(b, firstRow(b));
    })) << "the grid kept its layout after the resize";

    // Maximised: every photo shows, in full rows, from the screen's left part where the window now begins.
    const POINT maximise = {o.x + kWide - 42, o.y + 14};
    ASSERT_EQ(xdo("mousemove " + at(maximise) + " click 1"), 0);
    EXPECT_TRUE(s.waitUntil([&](const Picture& pic) {
        std::map<int, Box> b = boxesIn(pic, kAreaLeft, kWorkTop, kScreenW - kPanelWidth, kScreenH - 40);
        const int columns = firstRow(b);
        return b.size() == kCount && columns > 6 && inRows(b, columns) && b.at(0).left < o.x;
    })) << "the grid was not laid out over the maximised window";
    keepShot("browser_maximised_x11.png", s.last);
    // Between two cells lies the photo area's white, not an old picture.
    const std::map<int, Box> b = boxesIn(s.last, kAreaLeft, kWorkTop, kScreenW - kPanelWidth, kScreenH - 40);
    EXPECT_EQ(s.last.at((b.at(0).right + b.at(1).left) / 2, b.at(0).centre().y), kWhite);

    ASSERT_EQ(xdo("key alt+F4"), 0);
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
}

// The grid follows the disk: a photo deleted from the grid, one replaced from
// outside and one dragged onto another folder of the tree.
TEST(GridProgram, DeletedReplacedAndMovedPhotosShowInTheGridOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    constexpr int kCount = 8;
    // Both folders lie on the desktop, which the tree shows open: "Photos" above "Target".
    const fs::path desktop = fs::path(std::getenv("XDG_DESKTOP_DIR"));
    const fs::path photos = greyPhotos(desktop / "Photos", kCount, 400, 300);
    const fs::path target = desktop / "Target";
    fs::create_directories(target);
    Screen s;
    ASSERT_TRUE(s.xs.open());
    const POINT o = mainOrigin(lh::testing::kXvfbWidth, lh::testing::kXvfbHeight);
    const int x0 = o.x + kWorkLeft + kAreaLeft, y0 = o.y + kWorkTop + kAreaTop;
    const int x1 = o.x + kWorkLeft + kAreaRight, y1 = o.y + kWorkTop + kAreaBottom;
    // Items beyond kCount are greys of photos written later.
    auto boxes = [&](const Picture& pic) { return itemBoxes(pic, kCount + 4, x0, y0, x1, y1); };
    auto shows = [&](const Picture& pic, const std::vector<int>& items) {
        std::map<int, Box> b = boxes(pic);
        if (b.size() != items.size())
            return false;
        for (int item : items)
            if (!b.count(item) || b[item].width() < 60)
                return false;
        return true;
    };
    // The tree's rows with a folder's yellow icon: the last two are "Photos" and "Target".
    auto folderRows = [&](const Picture& pic) {
        std::vector<int> rows;
        int lastYellow = -100;
        for (int y = o.y + kWorkTop + 30; y < o.y + kWorkTop + 400; ++y) {
            bool yellow = false;
            for (int x = o.x + 30; x < o.x + 60 && !yellow; ++x) {
                const uint32_t c = pic.at(x, y);
                yellow = (c >> 16) > 0xC0 && ((c >> 8) & 0xFF) > 0x90 && (c & 0xFF) <= 0x80;
            }
            if (!yellow)
                continue;
            // An icon's rows belong together; the next icon starts a row of the tree further down.
            if (y > lastYellow + 6)
                rows.push_back(y);
            lastYellow = y;
        }
        return rows;
    };

    // Started on the desktop, whose folders the tree shows at its root.
    Program p = start({std::getenv("XDG_DESKTOP_DIR")}, {{"LH_DISPLAY", ""}}, (sandbox() / "fileops.log").string());
    // The tree is filled row by row: its rows are read once they stand still.
    std::vector<int> rows;
    ASSERT_TRUE(s.waitUntil([&](const Picture& pic) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::vector<int> now = folderRows(pic);
        const bool still = now.size() >= 2 && now == rows;
        rows = now;
        return still;
    })) << readFile(p.outputFile);
    const POINT photosNode = {o.x + 80, rows[rows.size() - 2] + 5}, targetNode = {o.x + 80, rows.back() + 5};
    // A click on the node shows the folder (a second click would start editing its name).
    ASSERT_EQ(xdo("mousemove " + at(photosNode) + " click 1"), 0);
    ASSERT_TRUE(s.waitUntil([&](const Picture& pic) { return shows(pic, {0, 1, 2, 3, 4, 5, 6, 7}); }))
        << readFile(p.outputFile);

    // Delete on the third photo, confirmed: it reaches the trash and leaves the grid, the others move up.
    const POINT third = boxes(s.last)[2].centre();
    ASSERT_EQ(xdo("mousemove " + at(third) + " click 1 sleep 0.2 key Delete"), 0);
    ASSERT_TRUE(waitFor([] { return xdo("search --name 'Confirm File Delete'") == 0; })) << readFile(p.outputFile);
    ASSERT_EQ(xdo("key Return"), 0);
    EXPECT_TRUE(waitFor([&] { return !fs::exists(photos / "p102.jpg"); }));
    EXPECT_TRUE(s.waitUntil([&](const Picture& pic) {
        return shows(pic, {0, 1, 3, 4, 5, 6, 7}) && boxes(pic)[3].centre().x == third.x;
    })) << "the deleted photo stays in the grid";

    // Replaced from outside: another picture renamed over the fifth photo shows in its place.
    writeGreyJpeg(sandbox() / "new.jpg", greyOf(kCount + 2), 400, 300);
    fs::rename(sandbox() / "new.jpg", photos / "p104.jpg");
    EXPECT_TRUE(s.waitUntil([&](const Picture& pic) { return shows(pic, {0, 1, 3, kCount + 2, 5, 6, 7}); }))
        << "the replaced photo keeps its old thumbnail";
    // A photo added from outside shows too.
    writeGreyJpeg(sandbox() / "added.jpg", greyOf(kCount + 3), 400, 300);
    fs::rename(sandbox() / "added.jpg", photos / "p120.jpg");
    EXPECT_TRUE(s.waitUntil([&](const Picture& pic) { return shows(pic, {0, 1, 3, kCount + 2, 5, 6, 7, kCount + 3}); }))
        << "the added photo does not show";

    // The first photo dragged onto "Target" moves there and leaves the grid.
    const POINT first = boxes(s.last)[0].centre();
    ASSERT_EQ(xdoDrag(first.x, first.y, targetNode.x, targetNode.y, 12), 0);
    EXPECT_TRUE(waitFor([&] { return fs::exists(target / "p100.jpg") && !fs::exists(photos / "p100.jpg"); }))
        << readFile(p.outputFile);
    EXPECT_TRUE(s.waitUntil([&](const Picture& pic) { return shows(pic, {1, 3, kCount + 2, 5, 6, 7, kCount + 3}); }))
        << "the moved photo stays in the grid";

    ASSERT_EQ(xdo("key alt+F4"), 0);
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
}
