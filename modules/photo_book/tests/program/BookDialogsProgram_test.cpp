// The theme and clip-art dialogs in the program, opened over the first theme
// page of a new book (headless screenshots).
#include "BookPhotos.h"
#include "ProgramRun.h"
#include "XScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;

using book_photos::near;

// The dialog's title band, which is shorter than its width by the buttons at its ends.
bool showsDialog(const Picture& s, int width) { return book_photos::wizardCorner(s, width - 150).x >= 0; }

// Pixels of the frame a grid draws round its chosen cell.
int selectionPixels(const Picture& s) {
    int n = 0;
    for (uint32_t p : s.pixels)
        n += near(p, 0x5860FF, 6) ? 1 : 0;
    return n;
}

Picture run(const char* dialog, const char* shotName, const char* alsoAs) {
    const fs::path ini = sandbox() / "home/.config/Brelvix/Lumenharbor/5.0/Projects/Projects.ini";
    fs::create_directories(ini.parent_path());
    std::ofstream(ini) << "[Wizard Panel]\nNeverShow=1\n";
    fs::create_directories(LH_SCREENSHOT_DIR);
    const std::string shot = std::string(LH_SCREENSHOT_DIR) + "/" + shotName;
    fs::remove(shot);
    const std::map<std::string, std::string> env{{"LH_SCREEN", "1280x1024"}, {"LH_TEST_BOOK_DIALOG", dialog}};
    Program p = start({"--headless", "--module", "9", "--screenshot", shot}, env,
                      (sandbox() / (std::string("book_dialog_") + dialog + ".log")).string());
    EXPECT_EQ(waitForExitWhileWorking(p), 0) << readFile(p.outputFile);
    stop(p);
    std::error_code ec;
    fs::copy_file(shot, std::string(LH_SCREENSHOT_DIR) + "/" + alsoAs, fs::copy_options::overwrite_existing, ec);
    return readPng(shot);
}

TEST(BookDialogsProgram, TheThemeDialogOverTheBook) {
    const Picture pic = run("themes", "photo_book_themes.png", "theme_dialog.png");
    ASSERT_EQ(pic.width, 1280);
    EXPECT_TRUE(showsDialog(pic, 436));
    EXPECT_GT(selectionPixels(pic), 150) << "the grid frames the chosen theme page";
}

TEST(BookDialogsProgram, TheClipArtDialogOverTheBook) {
    const Picture pic = run("clipart", "photo_book_clipart.png", "clipart_dialog.png");
    ASSERT_EQ(pic.width, 1280);
    EXPECT_TRUE(showsDialog(pic, 394));
    EXPECT_GT(selectionPixels(pic), 150) << "the grid frames the chosen clip art";
}

}  // namespace
