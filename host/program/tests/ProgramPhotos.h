// What the program tests hand the program and read back: folders of flat
// grey photos, and a headless run that ends in a screenshot.
#pragma once

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace host::testing {

// The photos' size and names: `prefix` and a number counted from `first`, ".jpg".
struct GreyPhotoSet {
    int width = 96;
    int height = 72;
    std::string prefix = "p";
    int first = 10;
};

// A folder of flat grey JPEG photos, one a grey of `greys`; grey survives JPEG
// coding exactly, so a screenshot finds each photo by its colour.
inline std::filesystem::path greyPhotoFolder(const std::filesystem::path& folder, const std::vector<int>& greys,
                                             const GreyPhotoSet& set = {}) {
    const std::filesystem::path ppm = sandbox() / (folder.filename().string() + ".ppm");
    std::filesystem::create_directories(folder);
    for (size_t i = 0; i < greys.size(); ++i) {
        std::ofstream(ppm, std::ios::binary)
            << "P6\n" << set.width << " " << set.height << "\n255\n"
            << std::string(static_cast<size_t>(set.width) * set.height * 3, char(greys[i]));
        const std::string file =
            (folder / (set.prefix + std::to_string(set.first + static_cast<int>(i)) + ".jpg")).string();
        EXPECT_EQ(std::system(("cjpeg -quality 100 -outfile '" + file + "' '" + ppm.string() + "'").c_str()), 0);
    }
    return folder;
}

// A finished headless run: its screenshot (empty when none was written) and its output file.
struct ShotRun {
    Picture picture;
    std::string outputFile;
};

// Runs the program headless as `--headless <options> --screenshot <shot> <items>`,
// `shot` a file of LH_SCREENSHOT_DIR (or a whole path), on the screen `env` sets (1280 x 1024
// unless it says otherwise); expects it to end well within `patience`.
inline ShotRun headlessShot(const std::string& shot, const std::vector<std::string>& options,
                            const std::vector<std::string>& items, const std::string& log,
                            std::map<std::string, std::string> env = {},
                            std::chrono::milliseconds patience = std::chrono::seconds(30)) {
    std::filesystem::create_directories(LH_SCREENSHOT_DIR);
    const std::string path =
        std::filesystem::path(shot).is_absolute() ? shot : std::string(LH_SCREENSHOT_DIR) + "/" + shot;
    std::filesystem::remove(path);
    env.emplace("LH_SCREEN", "1280x1024");
    std::vector<std::string> args{"--headless"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"--screenshot", path});
    args.insert(args.end(), items.begin(), items.end());
    Program p = start(args, env, (sandbox() / log).string());
    EXPECT_EQ(waitForExit(p, patience), 0) << readFile(p.outputFile);
    stop(p);
    return ShotRun{readPng(path), p.outputFile};
}

}  // namespace host::testing
