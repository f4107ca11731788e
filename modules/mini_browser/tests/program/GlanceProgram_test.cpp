// The mini browser in the running program, shown by a test module of the
// tests' own: the album pane with a folder's pictures and the tree pane with
// a folder selected, each written as a screenshot of the headless display.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
constexpr auto kPatience = std::chrono::seconds(120);

std::string winPath(const fs::path& host) {
    std::string path = "Z:" + host.string();
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// Pixels of the panel (the work area's left 200 columns) near a colour.
int near(const Picture& pic, uint32_t colour, int tolerance) {
    int count = 0;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            uint32_t p = pic.at(x, y);
            int dr = int(p >> 16 & 0xFF) - int(colour >> 16 & 0xFF), dg = int(p >> 8 & 0xFF) - int(colour >> 8 & 0xFF),
                db = int(p & 0xFF) - int(colour & 0xFF);
            count += std::abs(dr) <= tolerance && std::abs(dg) <= tolerance && std::abs(db) <= tolerance;
        }
    return count;
}

Picture run(const std::string& name, const std::map<std::string, std::string>& env) {
    fs::create_directories(LH_SCREENSHOT_DIR);
    std::string shot = std::string(LH_SCREENSHOT_DIR) + "/" + name;
    fs::remove(shot);
    Program p = start({"--headless", "--module", "77", "--screenshot", shot}, env, (sandbox() / (name + ".log")).string());
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
    EXPECT_EQ(readFile(p.outputFile).find("GlanceProbe.mll registered nothing"), std::string::npos);
    return readPng(shot);
}

}  // namespace

TEST(GlanceProgram, TheAlbumPaneShowsTheFoldersPicturesBesideTheModule) {
    fs::path folder = sandbox() / "Shown";
    fs::create_directories(folder);
    fs::path ppm = sandbox() / "green.ppm";
    std::string pixels;
    for (int i = 0; i < 48 * 36; ++i)
        pixels += {char(0x20), char(0xA0), char(0x40)};
    std::ofstream(ppm, std::ios::binary) << "P6\n48 36\n255\n" << pixels;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(std::system(("cjpeg -quality 95 -outfile '" + (folder / ("g" + std::to_string(i) + ".jpg")).string() +
                               "' '" + ppm.string() + "'")
                                  .c_str()),
                  0);
    Picture pic = run("glance_panel_program.png", {{"GLANCE_PROBE_ALBUM", winPath(folder)}});
    ASSERT_GT(pic.width, 0);
    // Three thumbnails of the green pictures.
    EXPECT_GT(near(pic, 0x20A040, 14), 3 * 300);
}

TEST(GlanceProgram, TheTreePaneSelectsTheFolderItWasGiven) {
    fs::path drive = sandbox() / "c";
    fs::create_directories(drive / "Photos" / "2004");
    Picture pic = run("glance_panel_tree_program.png", {{"LH_DRIVES", "C=" + drive.string()},
                                                        {"GLANCE_PROBE_FOLDER", "C:\\Photos\\2004"}});
    ASSERT_GT(pic.width, 0);
    // The tree shows folders (the system's folder yellow) and the selection's highlight.
    EXPECT_GT(near(pic, 0xF0C850, 0), 50);
}
