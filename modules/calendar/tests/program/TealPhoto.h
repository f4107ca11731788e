// The photo the calendar's program tests place: 600 x 400 of one teal.
#pragma once

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace calendar_photos {

inline constexpr uint32_t kTeal = 0x2A9D8F;

// Written once per folder of the sandbox; its host path.
inline std::filesystem::path writeTealPhoto(const char* folder) {
    const std::filesystem::path dir = host::testing::sandbox() / folder;
    std::filesystem::create_directories(dir);
    host::testing::Picture pic;
    pic.width = 600;
    pic.height = 400;
    pic.pixels.assign(std::size_t(pic.width) * pic.height, kTeal);
    const std::filesystem::path path = dir / "teal.png";
    EXPECT_TRUE(host::testing::writePng(path.string(), pic));
    return path;
}

}  // namespace calendar_photos
