// The photo book's page edit window in the program: the first theme page in
// the workspace, two photos dropped on it filling both slots, the tracker on
// the second (headless screenshot).
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;

fs::path writeFlatPhoto(const char* name, uint32_t rgb) {
    const fs::path dir = sandbox() / "page_edit_photos";
    fs::create_directories(dir);
    Picture pic;
    pic.width = 900;
    pic.height = 700;
    pic.pixels.assign(std::size_t(pic.width) * pic.height, rgb);
    const fs::path path = dir / name;
    EXPECT_TRUE(writePng(path.string(), pic)) << path;
    return path;
}

int countNear(const Picture& pic, uint32_t rgb) {
    int n = 0;
    for (uint32_t p : pic.pixels) {
        bool near = true;
        for (int shift : {16, 8, 0})
            near = near && std::abs(int(p >> shift & 0xFF) - int(rgb >> shift & 0xFF)) <= 10;
        n += near ? 1 : 0;
    }
    return n;
}

Picture run(const std::string& shot, const std::string& script, const char* log) {
    const fs::path ini = sandbox() / "home/.config/Brelvix/Lumenharbor/5.0/Projects/Projects.ini";
    fs::create_directories(ini.parent_path());
    std::ofstream(ini) << "[Wizard Panel]\nNeverShow=1\n";
    fs::create_directories(LH_SCREENSHOT_DIR);
    fs::remove(shot);
    std::map<std::string, std::string> env{{"LH_SCREEN", "1280x1024"}};
    if (!script.empty())
        env["LH_TEST_PAGE_EDIT"] = script;
    Program p = start({"--headless", "--module", "9", "--screenshot", shot}, env, (sandbox() / log).string());
    EXPECT_EQ(waitForExit(p, std::chrono::seconds(60)), 0) << readFile(p.outputFile);
    stop(p);
    return readPng(shot);
}

TEST(PageEditProgram, TwoDroppedPhotosFillBothSlotsOfTheFirstThemePage) {
    constexpr uint32_t kCoral = 0xE0604A, kTeal = 0x2A9D8F;
    const fs::path first = writeFlatPhoto("coral.png", kCoral), second = writeFlatPhoto("teal.png", kTeal);
    const std::string dir = LH_SCREENSHOT_DIR;
    Picture plain = run(dir + "/page_edit_before.png", "", "page_edit_plain.log");
    Picture shot = run(dir + "/page_edit.png", windowsPath(first) + ";" + windowsPath(second), "page_edit.log");
    fs::remove(dir + "/page_edit_before.png");
    ASSERT_EQ(plain.width, 1280);
    ASSERT_EQ(shot.width, 1280);
    EXPECT_LT(countNear(plain, kCoral) + countNear(plain, kTeal), 200) << "no photo before the drop";
    EXPECT_GT(countNear(shot, kCoral), 5000) << "the first slot holds the first photo";
    EXPECT_GT(countNear(shot, kTeal), 5000) << "the second slot holds the second photo";
}

}  // namespace
