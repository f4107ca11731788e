// The program handed a folder scans it: the status bar names the folder and
// its number of photos.
#include "MainWindow.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
// The limit handed to waitForExit for each run of the program, covering start-up, scan and
// screenshot together.
constexpr auto kPatience = std::chrono::seconds(60);

// Runs the program once on a folder and returns its screenshot. An earlier picture of that name is
// removed first, so a run that writes none cannot be mistaken for a fresh result.
Picture shoot(const fs::path& folder, const std::string& shot) {
    fs::remove(shot);
    Program p = start({"--headless", "--screenshot", shot, folder.string()},
                      {{"LH_SCREEN", "1280x1024"}},
                      (sandbox() / (folder.filename().string() + ".log")).string());
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
    return readPng(shot);
}

TEST(PhotoModelProgram, StatusBarCountsTheFolderItWasHanded) {
    fs::create_directories(LH_SCREENSHOT_DIR);
    fs::path trip = sandbox() / "Holiday", empty = sandbox() / "Nothing";
    fs::create_directories(trip);
    fs::create_directories(empty);
    fs::path ppm = sandbox() / "p.ppm";
    // A binary PPM of 8 by 6 pixels: the header, then 8 * 6 * 3 = 144 equal bytes, three to a
    // pixel. cjpeg turns this one picture into all three photos.
    std::ofstream(ppm, std::ios::binary) << "P6\n8 6\n255\n" << std::string(8 * 6 * 3, '\x50');
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        ASSERT_EQ(std::system(("cjpeg -outfile '" + (trip / name).string() + "' '" + ppm.string() + "'").c_str()), 0);

    Picture withPhotos = shoot(trip, std::string(LH_SCREENSHOT_DIR) + "/photo_model_status.png");
    Picture without = shoot(empty, (sandbox() / "empty.png").string());
    ASSERT_EQ(withPhotos.width, 1280);
    ASSERT_EQ(without.width, 1280);
    // The main window is centred; its bottom rows are the status bar.
    const int left = (1280 - std::min(host::kDefaultWidth, 1280)) / 2;
    const int top = (1024 - std::min(host::kDefaultHeight, 1024)) / 2;
    const int bottom = top + std::min(host::kDefaultHeight, 1024);
    int differing = 0;
    // Compares 24 rows of 400 pixels, 9600 in all, position by position. Both runs use the same
    // screen size, so the same coordinates meet the same part of the window.
    for (int y = bottom - 24; y < bottom; ++y)
        for (int x = left; x < left + 400; ++x)
            differing += withPhotos.at(x, y) != without.at(x, y) ? 1 : 0;
    EXPECT_GT(differing, 20) << "the status bar shows the same text for both folders";
}

}  // namespace
