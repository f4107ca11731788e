// The photo book's files and undo in the program on X11: File -> "Save as
// project" through the real save dialog writes the project and its folder,
// File -> Open lists it and draws its preview, and Edit -> Undo after a drag
// puts the photo back.
#include "MainWindow.h"
#include "BookPhotos.h"
#include "ProgramRun.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;

constexpr uint32_t kTeal = 0x2A9D8F, kYellow = 0xF0C040, kCoral = 0xE0604A;

fs::path writePhoto(const char* name, uint32_t rgb, uint32_t stripes = 0) {
    return book_photos::writePhoto("book_files_photos", name, rgb, stripes);
}

using book_photos::near;

// The striped photo's middle and the menus' places in the main window.
constexpr POINT kCentre = {474, 260};
constexpr POINT kFileMenu = {17, 12}, kEditMenu = {50, 12};
constexpr POINT kOpenItem = {44, 58}, kSaveAsProjectItem = {74, 102}, kUndoItem = {72, 36};

// Where the dialogs open: the folder the file dialogs remember.
fs::path projectsFolder() { return sandbox() / "book_files_projects"; }

struct X11Run {
    XScreen screen;
    Program program;
    POINT origin{};
    std::string at(POINT p) const { return std::to_string(origin.x + p.x) + " " + std::to_string(origin.y + p.y); }
    uint32_t pixel(int x, int y) const { return screen.pixel(origin.x + x, origin.y + y); }
    int click(POINT p) const { return xdo("mousemove " + at(p) + " sleep 0.2 click 1"); }
    // Opens a menu of the menu bar, waits for it to show and picks the item.
    bool choose(POINT menu, POINT item) const {
        return click(menu) == 0 && waitFor([&] { return near(pixel(item.x + 60, item.y), 0xF7F8FA, 6); }) &&
               click(item) == 0;
    }
    // Colour changes met along the row through `centre`, 60 pixels either side.
    int changes(POINT centre = kCentre) const {
        int n = 0;
        bool last = near(pixel(centre.x - 60, centre.y), kTeal);
        for (int d = -60; d <= 60; ++d) {
            const bool teal = near(pixel(centre.x + d, centre.y), kTeal);
            n += teal != last;
            last = teal;
        }
        return n;
    }
};

// Starts the program with a coral and a striped photo on the first inner
// page and waits for the stripes.
bool startX11(X11Run& run, const char* log) {
    const fs::path first = writePhoto("coral.png", kCoral), second = writePhoto("stripes.png", kTeal, kYellow);
    fs::create_directories(projectsFolder());
    const fs::path ini = sandbox() / "home/.config/Brelvix/Lumenharbor/5.0/Projects/Projects.ini";
    fs::create_directories(ini.parent_path());
    std::ofstream(ini) << "[Wizard Panel]\nNeverShow=1\n[Project]\nLastPhotoPath=" << windowsPath(projectsFolder())
                       << "\n";
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    run.origin = {(w - std::min(host::kDefaultWidth, w)) / 2, (h - std::min(host::kDefaultHeight, h)) / 2};
    run.program = start({"--module", "9"},
                        {{"LH_DISPLAY", ""}, {"LH_TEST_PAGE_EDIT", windowsPath(first) + ";" + windowsPath(second)}},
                        (sandbox() / log).string());
    for (int round = 0; round < 4; ++round)
        if (waitFor([&] { return run.changes() >= 4; }))
            return true;
    return false;
}

// Polls for a shown top-level window titled exactly `title`.
bool waitForWindow(const std::string& title) {
    return waitFor([&] { return xdo("search --onlyvisible --name '^" + title + "$'") == 0; });
}

// Pixels of the box (screen coordinates) that stand out from the dialog's face.
int drawnPixels(const XScreen& screen, RECT box) {
    const uint32_t face = screen.pixel(box.left - 30, box.top);
    int n = 0;
    for (int y = box.top; y < box.bottom; y += 2)
        for (int x = box.left; x < box.right; x += 2)
            n += !near(screen.pixel(x, y), face, 24);
    return n;
}

TEST(BookFilesProgram, SaveAsProjectThenOpenWithItsPreviewOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    X11Run run;
    ASSERT_TRUE(run.screen.open());
    ASSERT_TRUE(startX11(run, "book_files_save_x11.log")) << readFile(run.program.outputFile);
    // File -> "Save as project": the save dialog opens in the remembered folder.
    ASSERT_TRUE(run.choose(kFileMenu, kSaveAsProjectItem));
    ASSERT_TRUE(waitForWindow("Save As")) << readFile(run.program.outputFile);
    ASSERT_EQ(xdo("type --delay 60 Trip"), 0);
    ASSERT_EQ(xdo("key Return"), 0);
    const fs::path project = projectsFolder() / "Trip.prj", folder = projectsFolder() / "Trip";
    EXPECT_TRUE(waitFor([&] {
        return fs::is_regular_file(project) && fs::file_size(project) > 0 && fs::is_directory(folder) &&
               !fs::is_empty(folder);
    })) << "Trip.prj and its folder Trip\\ are written";
    ASSERT_TRUE(waitFor([] { return xdo("search --onlyvisible --name '^Save As$'") != 0; }));

    // File -> Open lists it; choosing it draws its preview below the list.
    ASSERT_TRUE(run.choose(kFileMenu, kOpenItem));
    ASSERT_TRUE(waitForWindow("Open"));
    const int cx = lh::testing::kXvfbWidth / 2, cy = lh::testing::kXvfbHeight / 2;
    const RECT preview{cx - 120, cy + 160, cx + 120, cy + 280};
    // Painted, with no preview before a choice.
    ASSERT_TRUE(waitFor([&] { return drawnPixels(run.screen, preview) < 20; })) << drawnPixels(run.screen, preview);
    // The dialog is centred on the screen: its list's second row holds Trip.prj.
    ASSERT_EQ(xdo("mousemove " + std::to_string(cx - 76) + " " + std::to_string(cy - 200) + " sleep 0.2 click 1"), 0);
    EXPECT_TRUE(waitFor([&] { return drawnPixels(run.screen, preview) > 1000; })) << "the project's preview shows";
    run.screen.screenshot("open_dialog_preview_x11.png");
    ASSERT_EQ(xdo("key Escape"), 0);
    EXPECT_TRUE(waitFor([] { return xdo("search --onlyvisible --name '^Open$'") != 0; }));
    stop(run.program);
}

// Which pixels of the row through the striped photo's middle are teal.
std::vector<bool> stripeRow(const X11Run& run) {
    std::vector<bool> row;
    for (int x = kCentre.x - 100; x <= kCentre.x + 120; ++x)
        row.push_back(near(run.pixel(x, kCentre.y), kTeal));
    return row;
}

int differences(const std::vector<bool>& a, const std::vector<bool>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i];
    return n;
}

TEST(BookFilesProgram, EditUndoAfterADragPutsThePhotoBackOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    X11Run run;
    ASSERT_TRUE(run.screen.open());
    ASSERT_TRUE(startX11(run, "book_files_undo_x11.log")) << readFile(run.program.outputFile);
    ASSERT_EQ(xdo("sleep 0.5"), 0);
    const std::vector<bool> before = stripeRow(run);
    ASSERT_EQ(xdoDrag(run.origin.x + kCentre.x, run.origin.y + kCentre.y, run.origin.x + kCentre.x + 100,
                      run.origin.y + kCentre.y + 40, 8),
              0);
    ASSERT_TRUE(waitFor([&] { return differences(stripeRow(run), before) > 40; })) << "the photo moved";
    ASSERT_TRUE(run.choose(kEditMenu, kUndoItem));
    EXPECT_TRUE(waitFor([&] { return differences(stripeRow(run), before) <= 3; }))
        << "the photo is back: " << differences(stripeRow(run), before);
    run.screen.screenshot("book_undo_drag_x11.png");
    stop(run.program);
}

}  // namespace
