// The folder tree follows the folder the program shows: a folder given on the
// command line opens the tree down to it, with its row selected.
#include "ProgramRun.h"
#include "ProgramScreen.h"

#include "win32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
constexpr auto kPatience = std::chrono::seconds(120);

// From the main window's top-left corner: the tree panel of the browser's main screen.
constexpr int kWorkLeft = 6, kWorkTop = 70;
constexpr RECT kTreePanel = {6, 6, 206, 543};
constexpr uint32_t kFolderYellow = 0xF0C850;

uint32_t rgbOf(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// A row of the tree: the band of its folder icon and the icon's left edge.
struct IconRow {
    int top = 0, bottom = 0, left = 1 << 30;
};

std::vector<IconRow> folderRows(const Picture& pic, const RECT& r) {
    std::vector<IconRow> rows;
    for (int y = r.top; y < r.bottom; ++y) {
        int left = -1;
        for (int x = r.left; x < r.right && left < 0; ++x)
            if (pic.at(x, y) == kFolderYellow)
                left = x;
        if (left < 0)
            continue;
        if (rows.empty() || rows.back().bottom != y - 1)
            rows.push_back(IconRow{y, y, left});
        rows.back().bottom = y;
        rows.back().left = std::min(rows.back().left, left);
    }
    return rows;
}

}  // namespace

// The folder lies deepest of all the rows the tree shows, so the selected row
// must be the row whose folder icon stands furthest right.
TEST(TreeFollowProgram, AFolderOnTheCommandLineOpensTheTreeAtItSelected) {
    const fs::path folder = sandbox() / "Photos" / "By the sea";
    fs::create_directories(folder);
    fs::create_directories(LH_SCREENSHOT_DIR);
    const std::string shot = std::string(LH_SCREENSHOT_DIR) + "/browser_tree_follows.png";
    fs::remove(shot);
    Program p = start({"--headless", "--screenshot", shot, folder.string()}, {{"LH_SCREEN", "1280x1024"}},
                      (sandbox() / "follow.log").string());
    ASSERT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
    const Picture pic = readPng(shot);
    ASSERT_EQ(pic.width, 1280) << readFile(p.outputFile);
    const POINT o = mainOrigin(1280, 1024);
    const RECT panel = {o.x + kWorkLeft + kTreePanel.left, o.y + kWorkTop + kTreePanel.top,
                        o.x + kWorkLeft + kTreePanel.right, o.y + kWorkTop + kTreePanel.bottom};
    const std::vector<IconRow> rows = folderRows(pic, panel);
    ASSERT_FALSE(rows.empty());
    const IconRow* deepest = &rows.front();
    for (const IconRow& r : rows)
        if (r.left > deepest->left)
            deepest = &r;
    Box selection = boxOf(pic, rgbOf(GetSysColor(COLOR_HIGHLIGHT)), panel.left, panel.top, panel.right, panel.bottom);
    if (selection.empty())
        selection = boxOf(pic, rgbOf(GetSysColor(COLOR_BTNFACE)), panel.left, panel.top, panel.right, panel.bottom);
    ASSERT_FALSE(selection.empty()) << "no row of the tree is selected";
    EXPECT_LE(selection.top, deepest->top);
    EXPECT_GE(selection.bottom, deepest->bottom);
    EXPECT_GT(selection.left, deepest->left);
}
