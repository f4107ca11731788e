// What the walks of the docked mini browser hand the program and look for: a
// folder of flat-coloured photos kept outside the shared temporary folder, and
// each photo's thumbnail in the strip beside the module.
#pragma once

#include "ProgramRun.h"
#include "ProgramScreen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace glance_walk {

namespace fs = std::filesystem;
using host::testing::Box;
using host::testing::Picture;

// From the main window's corner: the work area; the docked strip lies 11 to
// 116 pixels into it (the modules' strip width of 105).
constexpr int kWorkLeft = 6, kWorkTop = 70, kStripLeft = 11, kStripRight = 116;

// Photo i of the folder: one flat colour that JPEG keeps within a few steps.
inline uint32_t photoColour(int i) { return static_cast<uint32_t>((30 * i) << 16 | 100 << 8 | (220 - 30 * i)); }

// The photos lie outside the shared temporary folder: the docked tree opens the
// folder's ancestors and follows every folder made in them, and on a busy
// machine other tests make folders in the temporary folder all the time.
inline fs::path quietFolder(const std::string& name) {
    return fs::path(LH_SCREENSHOT_DIR).parent_path() / "program_photos" /
           (name + "_" + host::testing::sandbox().filename().string());
}

// photo1.jpg .. photo<count>.jpg of 320 x 240 in a quiet folder, each of its photoColour.
inline fs::path photoFolder(const std::string& name, int count) {
    const fs::path folder = quietFolder(name), ppm = host::testing::sandbox() / (name + ".ppm");
    fs::create_directories(folder);
    for (int i = 1; i <= count; ++i) {
        const uint32_t c = photoColour(i);
        std::string pixels;
        for (int p = 0; p < 320 * 240; ++p)
            pixels += {char(c >> 16), char(c >> 8 & 0xFF), char(c & 0xFF)};
        std::ofstream(ppm, std::ios::binary) << "P6\n320 240\n255\n" << pixels;
        const std::string file = (folder / ("photo" + std::to_string(i) + ".jpg")).string();
        EXPECT_EQ(std::system(("cjpeg -quality 95 -outfile '" + file + "' '" + ppm.string() + "'").c_str()), 0);
    }
    return folder;
}

// Removes the folder when the walk ends, however it ends.
struct RemovedFolder {
    fs::path path;
    ~RemovedFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The thumbnails of photos 1..count inside the strip's rectangle, in order:
// false unless each shows whole and of a size one can tell apart.
inline bool stripThumbnails(const Picture& pic, int count, int left, int top, int right, int bottom,
                            std::vector<Box>& thumbs) {
    thumbs.clear();
    for (int i = 1; i <= count; ++i) {
        const Box b = host::testing::nearBoxOf(pic, photoColour(i), left, top, right, bottom, 6);
        if (b.empty() || b.width() < 48 || b.height() < 36)
            return false;
        thumbs.push_back(b);
    }
    return true;
}

}  // namespace glance_walk
