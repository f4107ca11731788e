// The tree's keys as a person presses them on a chosen folder under a private
// X server: Delete sends it to the trash after the question, Ctrl+X and Ctrl+C
// with Ctrl+V move and copy it into another folder, Insert makes a new folder
// there to be named, and F2 renames. Each key waits for the state it acts on
// (the folder chosen while the tree has the focus, the name open for editing,
// the question shown) and each step for its result on disk and on the screen.
#include "ProgramRun.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>
// Xlib's macros come after the other headers.
#include "TreeScreen.h"

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
using namespace tree_screen;

// A state wait that looks again every 100 ms rather than grabbing the screen
// without pause.
bool until(const std::function<bool()>& done) {
    return waitFor([&] {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return false;
    });
}

// A selected label in a tree that has the focus; the frame of the edit that
// holds a name being edited, in the window-frame black or, where the tree's
// paint of the label's selection without the focus lies under its edge, grey.
constexpr uint32_t kSelection = 0x0A246A;
constexpr uint32_t kEditFrames[] = {0x000000, 0xD4D0C8};

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder))
        out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(TreeProgram, TheTreesKeysDeleteMoveCopyMakeAndRenameFoldersOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const fs::path desktop = std::getenv("XDG_DESKTOP_DIR");
    std::vector<std::string> names = {"Copied", "Moved", "Renamable", "Trashed", "Zone"};
    for (const std::string& name : names)
        fs::create_directories(desktop / name);
    XScreen screen;
    ASSERT_TRUE(screen.open());
    Display* dpy = screen.display();
    const POINT o = mainOrigin(lh::testing::kXvfbWidth, lh::testing::kXvfbHeight);
    const int x0 = o.x + kWorkLeft + kTreePanel.left, y0 = o.y + kWorkTop + kTreePanel.top;
    const int pw = kTreePanel.right - kTreePanel.left, ph = kTreePanel.bottom - kTreePanel.top;
    Program p = start({desktop.string()}, {{"LH_DISPLAY", ""}}, (sandbox() / "keys.log").string());
    auto log = [&] { return readFile(p.outputFile); };

    // The tree is filled row by row: it is read once its rows stand still.
    Rows rows;
    int right = -1;
    ASSERT_TRUE(until([&] {
        auto [now, r] = folderRows(dpy, x0, y0, pw, ph);
        const bool still = now.size() >= names.size() && now == rows;
        rows = now;
        right = r;
        return still;
    })) << log();
    // The desktop's folders stand last, in name order; "Zone", the last, is the
    // only one that gains subfolders, so the rows above it keep their places.
    const size_t first = rows.size() - names.size();
    const int iconX = x0 + right - 6, labelX = x0 + right + 20;
    auto middle = [&](const std::pair<int, int>& row) { return y0 + (row.first + row.second) / 2; };
    auto rowOf = [&](const std::string& name) {
        rows = folderRows(dpy, x0, y0, pw, ph).first;
        const size_t i = first + static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
        return i < rows.size() ? middle(rows[i]) : -1;
    };
    auto inArea = [&](int left, int top, int width, int height, const std::function<bool(XImage*)>& test) {
        if (top < 0)
            return false;
        XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), left, top, width, height, AllPlanes, ZPixmap);
        if (!img)
            return false;
        const bool found = test(img);
        XDestroyImage(img);
        return found;
    };
    auto pixel = [](XImage* img, int x, int y) { return static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFF; };
    auto highlightedAt = [&](int y) {
        return inArea(labelX - 12, y - 3, 40, 6, [&](XImage* img) {
            return !boxOf([&](int x, int yy) { return pixel(img, x, yy); }, kSelection, 0, 0, 40, 6).empty();
        });
    };
    // The tree paints row by row: a state is read, and a screenshot taken, off
    // a tree panel that two grabs a moment apart show alike.
    auto panel = [&] {
        std::vector<uint32_t> out;
        inArea(x0, y0, pw, ph, [&](XImage* img) {
            for (int y = 0; y < ph; ++y)
                for (int x = 0; x < pw; ++x)
                    out.push_back(pixel(img, x, y));
            return true;
        });
        return out;
    };
    auto untilSettled = [&](const std::function<bool()>& done) {
        return until([&] {
            if (!done())
                return false;
            const std::vector<uint32_t> before = panel();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return panel() == before && done();
        });
    };
    // An edit's frame is a line one pixel high across a label (the labels'
    // letters and the tree's dotted lines make no such run), looked for below
    // the source combo, among the folders.
    auto editing = [&] {
        const int left = x0 + right + 2, top = y0 + rows.front().first - 8;
        const int width = x0 + pw - left, height = y0 + ph - top;
        return inArea(left, top, width, height, [&](XImage* img) {
            for (uint32_t frame : kEditFrames)
                for (int yy = 1; yy + 1 < height; ++yy)
                    for (int x = 0, run = 0; x < width; ++x) {
                        run = pixel(img, x, yy) == frame ? run + 1 : 0;
                        if (run >= 30 && pixel(img, x - 15, yy - 1) != frame && pixel(img, x - 15, yy + 1) != frame)
                            return true;
                    }
            return false;
        });
    };
    // A click on a chosen folder's label would open its name for editing: the
    // folder is chosen by its icon.
    auto chooseAt = [&](int y) {
        if (highlightedAt(y))
            return true;
        EXPECT_EQ(xdo("mousemove " + std::to_string(iconX) + " " + std::to_string(y) + " click 1"), 0);
        return until([&] { return highlightedAt(y); });
    };
    // The tree may still be showing the last change: a folder's row is taken
    // once the rows stand still.
    auto choose = [&](const std::string& name) {
        int y = -1;
        until([&] {
            const Rows before = rows;
            y = rowOf(name);
            return y > 0 && rows == before;
        });
        return chooseAt(y);
    };
    auto forget = [&](const std::string& name) { names.erase(std::find(names.begin(), names.end(), name)); };
    auto typeName = [&](const std::string& name) {
        ASSERT_TRUE(until(editing)) << log();
        ASSERT_EQ(xdo("type " + name), 0);
        ASSERT_EQ(xdo("key Return"), 0);
    };
    // The rows the tree shows are counted from the folders there are, never
    // read from a screen that may still be showing the last change.
    auto shownRows = [&] { return first + names.size(); };

    // Delete asks first; the folder goes once the question is answered.
    ASSERT_TRUE(choose("Trashed")) << log();
    ASSERT_EQ(xdo("key Delete"), 0);
    ASSERT_TRUE(until([] { return xdo("search --onlyvisible --name '^Confirm File Delete$' >/dev/null") == 0; }))
        << log();
    screen.screenshot("browser_tree_keys_delete_question_x11.png");
    ASSERT_EQ(xdo("key Return"), 0);
    EXPECT_TRUE(until([&] { return !fs::exists(desktop / "Trashed"); })) << log();
    forget("Trashed");
    ASSERT_TRUE(untilSettled([&] { return rowOf("Zone") > 0 && rows.size() == shownRows(); })) << log();
    screen.screenshot("browser_tree_keys_deleted_x11.png");

    // Ctrl+X ghosts the cut folder's icon (its row is no longer read): "Zone"
    // is found before the cut. Ctrl+V on "Zone" moves the folder there.
    const int zone = rowOf("Zone");
    const size_t uncut = shownRows();
    ASSERT_TRUE(choose("Moved"));
    ASSERT_EQ(xdo("key ctrl+x"), 0);
    ASSERT_TRUE(untilSettled([&] { return folderRows(dpy, x0, y0, pw, ph).first.size() == uncut - 1; })) << log();
    screen.screenshot("browser_tree_keys_cut_x11.png");
    ASSERT_TRUE(chooseAt(zone));
    ASSERT_EQ(xdo("key ctrl+v"), 0);
    EXPECT_TRUE(until([&] { return fs::is_directory(desktop / "Zone" / "Moved") && !fs::exists(desktop / "Moved"); }))
        << log();
    forget("Moved");
    // The tree loses the moved folder's row and keeps "Zone" chosen.
    ASSERT_TRUE(untilSettled([&] {
        const int y = rowOf("Zone");
        return rows.size() == uncut - 1 && highlightedAt(y);
    })) << log();
    screen.screenshot("browser_tree_keys_moved_x11.png");

    // Ctrl+C then Ctrl+V on "Zone" copies the folder there and keeps it.
    ASSERT_TRUE(choose("Copied"));
    ASSERT_EQ(xdo("key ctrl+c"), 0);
    ASSERT_TRUE(choose("Zone"));
    ASSERT_EQ(xdo("key ctrl+v"), 0);
    EXPECT_TRUE(until([&] { return fs::is_directory(desktop / "Zone" / "Copied"); })) << log();
    EXPECT_TRUE(fs::is_directory(desktop / "Copied"));
    EXPECT_TRUE(untilSettled([&] { return highlightedAt(rowOf("Zone")) && rows.size() == shownRows(); })) << log();
    screen.screenshot("browser_tree_keys_copied_x11.png");

    // Insert makes a folder of the default name in "Zone", which opens with its
    // three folders below it; the new one's name is open for editing.
    ASSERT_TRUE(choose("Zone"));
    const size_t shown = shownRows();
    ASSERT_EQ(xdo("key Insert"), 0);
    EXPECT_TRUE(until([&] { return entries(desktop / "Zone").size() == 3; })) << log();
    ASSERT_TRUE(until([&] { return folderRows(dpy, x0, y0, pw, ph).first.size() == shown + 3; })) << log();
    ASSERT_TRUE(untilSettled(editing)) << log();
    screen.screenshot("browser_tree_keys_new_folder_x11.png");
    typeName("Inner");
    EXPECT_TRUE(until([&] { return entries(desktop / "Zone") == std::vector<std::string>{"Copied", "Inner", "Moved"}; }))
        << testing::PrintToString(entries(desktop / "Zone")) << log();
    // The renamed folder takes its place among the three and stays chosen.
    const size_t zoneRow = first + names.size() - 1;
    size_t seenRows = 0;
    bool seenEditing = false, seenHighlight = false;
    EXPECT_TRUE(untilSettled([&] {
        const Rows now = folderRows(dpy, x0, y0, pw, ph).first;
        seenRows = now.size();
        seenEditing = editing();
        seenHighlight = now.size() > zoneRow + 2 && highlightedAt(middle(now[zoneRow + 2]));
        return !seenEditing && seenRows == shown + 3 && seenHighlight;
    })) << "rows " << seenRows << " of " << shown + 3 << ", editing " << seenEditing << ", highlighted "
        << seenHighlight << "\n"
        << log();
    screen.screenshot("browser_tree_keys_named_x11.png");

    // F2 opens the chosen folder's name for editing; the typed name renames it on disk
    // and the renamed folder keeps its row, chosen.
    ASSERT_TRUE(choose("Renamable"));
    const int renamable = rowOf("Renamable");
    ASSERT_EQ(xdo("key F2"), 0);
    typeName("Renamed");
    EXPECT_TRUE(until([&] { return fs::is_directory(desktop / "Renamed") && !fs::exists(desktop / "Renamable"); }))
        << testing::PrintToString(entries(desktop)) << log();
    EXPECT_TRUE(untilSettled([&] { return !editing() && highlightedAt(renamable); })) << log();
    screen.screenshot("browser_tree_keys_renamed_x11.png");
    stop(p);
}
