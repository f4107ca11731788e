// The browser's detail mode in the program as a person uses it: started in
// that mode the photos stand one under the other (headless, with a
// screenshot), and under a private X server a click on a photo's name opens
// the editor, and a new name typed there renames the file.
#include "MainWindow.h"
#include "ProgramPhotos.h"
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
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(120);
constexpr int kWorkLeft = 6, kWorkTop = 70;

// The browser starts in the detail mode (its settings say so).
void startInDetails() {
    fs::path ini = fs::path(std::getenv("XDG_CONFIG_HOME")) / "Brelvix" / "Lumenharbor" / "5.0.0" / "Lumenharbor.ini";
    fs::create_directories(ini.parent_path());
    std::ofstream(ini) << "[BrwoserInit]\nVIEWMODE=4\n[BrwoseWizard]\nCHECKWIZARD1=0\n";
}

fs::path greyPhotos(const std::string& name, const std::vector<int>& greys, const fs::path& parent = sandbox()) {
    return greyPhotoFolder(parent / name, greys, {64, 48, "photo", 0});
}

}  // namespace

TEST(DetailProgram, StartedInDetailModeThePhotosStandOneUnderTheOther) {
    const std::vector<int> greys = {0x30, 0x70, 0xB0};
    fs::path folder = greyPhotos("Rows", greys);
    startInDetails();
    const ShotRun run = headlessShot("browser_details_program.png", {}, {folder.string()}, "details.log");
    const Picture& pic = run.picture;
    ASSERT_EQ(pic.width, 1280) << readFile(run.outputFile);
    POINT o = mainOrigin(1280, 1024);
    // The thumbnails' column: the texts beside them are drawn with anti-aliased greys.
    const int x0 = o.x + kWorkLeft + 215, y0 = o.y + kWorkTop, x1 = x0 + 100, y1 = y0 + 600;
    std::vector<Box> rows;
    for (int g : greys)
        rows.push_back(boxOf(pic, grey(g), x0, y0, x1, y1));
    for (size_t i = 0; i < rows.size(); ++i)
        ASSERT_FALSE(rows[i].empty()) << i << readFile(run.outputFile);
    // One column of thumbnails, each row below the one before, all of one size.
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].left, rows[0].left) << i;
        EXPECT_GT(rows[i].top, rows[i - 1].bottom) << i;
        EXPECT_EQ(rows[i].width(), rows[0].width()) << i;
    }
}

TEST(DetailProgram, ANameTypedIntoTheEditorRenamesThePhotoOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const std::vector<int> greys = {0x30, 0x70};
    fs::path folder = greyPhotos("Rename", greys);
    startInDetails();
    XScreen screen;
    ASSERT_TRUE(screen.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    POINT o = mainOrigin(w, h);
    const int x0 = o.x + kWorkLeft + 200, y0 = o.y + kWorkTop, x1 = std::min(w, x0 + 120), y1 = std::min(h, y0 + 560);

    Program p = start({folder.string()}, {{"LH_DISPLAY", ""}},
                      (sandbox() / "rename.log").string());
    Box second;
    for (auto end = Clock::now() + kPatience; Clock::now() < end && second.empty();) {
        second = boxOf(screen.grab(), grey(greys[1]), x0, y0, x1, y1);
        if (second.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(second.empty()) << readFile(p.outputFile);
    // The name line is the row's first, level with the top of its thumbnail's box
    // and right of the label.
    const int x = second.right + 90, y = second.top - 3;
    ASSERT_EQ(xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(xdo("key ctrl+a"), 0);
    ASSERT_EQ(xdo("type --delay 20 Harbour"), 0);
    ASSERT_EQ(xdo("key Return"), 0);
    bool renamed = false;
    for (auto end = Clock::now() + kPatience; Clock::now() < end && !renamed;) {
        renamed = fs::exists(folder / "Harbour.jpg");
        if (!renamed)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(renamed) << readFile(p.outputFile);
    EXPECT_FALSE(fs::exists(folder / "photo1.jpg"));
    EXPECT_TRUE(fs::exists(folder / "photo0.jpg"));
    // The folder is shown again with the new name: its row moves first in the
    // name order, above the other photo's. Only the thumbnails' column is read,
    // as the texts beside them hold both greys.
    EXPECT_TRUE(waitFor([&] {
        const Picture pic = screen.grab();
        const Box renamed = boxOf(pic, grey(greys[1]), second.left, y0, second.right + 1, y1);
        const Box other = boxOf(pic, grey(greys[0]), second.left, y0, second.right + 1, y1);
        return !renamed.empty() && !other.empty() && renamed.bottom < other.top;
    })) << readFile(p.outputFile);
    screen.screenshot("browser_details_x11.png");

    ASSERT_EQ(xdo("key alt+F4"), 0);
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
}

TEST(DetailProgram, APhotoDraggedFromItsRowOntoTheTreeGoesToThatFolderOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const std::vector<int> greys = {0x30, 0x70};
    // On the desktop, so that the tree, opened down to the folder shown, still
    // starts at its root with "My Documents" on its second line.
    fs::path folder = greyPhotos("Drag", greys, std::getenv("XDG_DESKTOP_DIR"));
    fs::path documents = std::getenv("XDG_DOCUMENTS_DIR");
    fs::create_directories(documents);
    startInDetails();
    XScreen screen;
    ASSERT_TRUE(screen.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    auto at = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
    POINT o = mainOrigin(w, h);
    const int x0 = o.x + kWorkLeft + 200, y0 = o.y + kWorkTop, x1 = std::min(w, x0 + 120), y1 = std::min(h, y0 + 560);
    Program p = start({folder.string()}, {{"LH_DISPLAY", ""}},
                      (sandbox() / "drag.log").string());
    Box second;
    for (auto end = Clock::now() + kPatience; Clock::now() < end && second.empty();) {
        second = boxOf(screen.grab(), grey(greys[1]), x0, y0, x1, y1);
        if (second.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(second.empty()) << readFile(p.outputFile);
    // From the second thumbnail onto "My Documents", the tree's second line.
    const int sx = (second.left + second.right) / 2, sy = (second.top + second.bottom) / 2;
    const int tx = o.x + 96, ty = o.y + 134;
    ASSERT_EQ(xdo("mousemove " + at(sx, sy) + " mousedown 1 sleep 0.3 mousemove " + at(sx + 8, sy + 8) +
                      " sleep 0.3 mousemove " + at(tx + 20, ty) + " sleep 0.3 mousemove " + at(tx, ty) +
                      " sleep 0.5 mouseup 1"),
              0);
    bool arrived = false;
    for (auto end = Clock::now() + kPatience; Clock::now() < end && !arrived;) {
        arrived = fs::exists(documents / "photo1.jpg");
        if (!arrived)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(arrived) << readFile(p.outputFile);
    EXPECT_TRUE(fs::exists(folder / "photo0.jpg"));
    screen.screenshot("browser_details_drag_x11.png");
    ASSERT_EQ(xdo("key alt+F4"), 0);
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
}
