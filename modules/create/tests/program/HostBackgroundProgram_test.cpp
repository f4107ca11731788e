// Create and enhance started with a photo: the main window's background that
// the host lends (the framework skin's woven tile) shows behind their screens,
// around the canvas and under the panels (headless screenshots).
#include "ProgramRun.h"
#include "orlo/OrloDLL.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;

// Compares the three colour bytes one by one and ignores the top byte; a difference equal to the
// tolerance still passes, so 0xC8 against 0xBC matches at 12.
bool near(uint32_t p, uint32_t q, int tolerance) {
    for (int s = 0; s <= 16; s += 8)
        if (std::abs(int(p >> s & 0xFF) - int(q >> s & 0xFF)) > tolerance)
            return false;
    return true;
}

}  // namespace

TEST(HostBackgroundProgram, TheHostsBackgroundShowsBehindCreateAndEnhance) {
    const fs::path folder = sandbox() / "host_background";
    fs::create_directories(folder);
    const fs::path photo = folder / "photo.jpg";
    // RGB(200, 60, 40) is the 0xC83C28 counted below: COLORREF keeps red in the low byte, the
    // screenshot's pixels keep it in the high one.
    HGLOBAL dib = OrloDibNew(600, 400, 24, 2835, RGB(200, 60, 40));
    ASSERT_NE(OrloDumpJpgFile(windowsPath(photo).c_str(), dib, 90, 0), 0);
    GlobalFree(dib);
    fs::create_directories(LH_SCREENSHOT_DIR);
    struct Case {
        const char* module;
        const char* shot;
    };
    for (const Case c : {Case{"10", "create_host_background.png"}, Case{"2", "enhance_host_background.png"}}) {
        SCOPED_TRACE(c.shot);
        const std::string shot = std::string(LH_SCREENSHOT_DIR) + "/" + c.shot;
        // A picture left by an earlier run must not pass for this one's.
        fs::remove(shot);
        Program p = start({"--headless", "--module", c.module, "--screenshot", shot, photo.string()},
                          {{"LH_SCREEN", "1280x1024"}}, (sandbox() / (std::string(c.shot) + ".log")).string());
        EXPECT_EQ(waitForExit(p, std::chrono::seconds(60)), 0) << readFile(p.outputFile);
        stop(p);
        const Picture pic = readPng(shot);
        // A failure here leaves the whole test, so the enhance case does not run after a failed
        // create case.
        ASSERT_EQ(pic.width, 1280) << readFile(p.outputFile);
        // The tile's ground and both threads of its weave.
        int ground = 0, dark = 0, light = 0, photoPixels = 0;
        for (int y = 0; y < pic.height; ++y)
            for (int x = 0; x < pic.width; ++x) {
                const uint32_t px = pic.at(x, y);
                // The ground must match exactly. The threads may be off by 2, yet their reds lie
                // 26 and 27 from the ground's, so no pixel counts twice.
                ground += px == 0xA4ADB8;
                dark += near(px, 0x8A94A0, 2);
                light += near(px, 0xBFC6CD, 2);
                // The wider tolerance absorbs JPEG loss.
                photoPixels += near(px, 0xC83C28, 12);
            }
        // Shown at half size the photo would still cover 300 x 200 = 60000 pixels.
        EXPECT_GT(photoPixels, 20000) << "the photo shows";
        EXPECT_GT(ground, 20000);
        EXPECT_GT(dark, 1000);
        EXPECT_GT(light, 1000);
    }
}
