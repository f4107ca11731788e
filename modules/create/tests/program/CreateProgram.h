// What the create module's program tests share: a photo written for a run,
// and a headless run of the module that ends in a screenshot.
#pragma once

#include "ProgramPhotos.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace create_program {

// An 800 x 600 photo at `folder`/`name` in the sandbox, as a PNG; `rgb`
// gives each pixel as 0xRRGGBB, with y counted up from the bottom row.
inline std::filesystem::path writePhoto(const char* folder, const char* name,
                                        const std::function<uint32_t(int x, int y)>& rgb) {
    const std::filesystem::path dir = host::testing::sandbox() / folder;
    std::filesystem::create_directories(dir);
    host::testing::Picture pic;
    pic.width = 800;
    pic.height = 600;
    pic.pixels.reserve(800 * 600);
    for (int row = 0; row < 600; ++row)
        for (int x = 0; x < 800; ++x)
            pic.pixels.push_back(rgb(x, 599 - row));
    const std::filesystem::path path = dir / name;
    EXPECT_TRUE(host::testing::writePng(path.string(), pic)) << path;
    return path;
}

// Starts the program headless on a 1280 x 1024 screen in the create module
// with `photo`, the scripted run's variable `variable` set to `script` when
// that is not empty, waits for it to end and reads back its screenshot.
inline host::testing::Picture screenshotRun(const std::filesystem::path& photo, const std::string& shot,
                                            const char* variable, const std::string& script, const char* log) {
    std::map<std::string, std::string> env;
    if (!script.empty())
        env[variable] = script;
    return host::testing::headlessShot(shot, {"--module", "10"}, {photo.string()}, log, env, std::chrono::seconds(60))
        .picture;
}

}  // namespace create_program
