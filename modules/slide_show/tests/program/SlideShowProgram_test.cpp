// The slide show as a person starts it: under a private X server the
// browser's slide-show button opens the options, whose play button turns the
// screen black with the first photo and no pointer, Enter shows the next and
// Escape brings the browser back.
#include "MainWindow.h"
#include "ProgramRun.h"
#include "ProgramScreen.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(30);

// The slide-show button of the sort option bar, from the main window's top-left corner.
constexpr POINT kSlideShowButton = {929, 278};
// The options dialog's play button, from the same corner.
constexpr POINT kPlayButton = {346, 482};
constexpr int kPhotoW = 320, kPhotoH = 240;

// Flat grey photos; grey survives JPEG coding exactly.
fs::path photoFolder(const std::string& name, const std::vector<int>& greys) {
    fs::path folder = sandbox() / name, ppm = sandbox() / (name + ".ppm");
    fs::create_directories(folder);
    for (size_t i = 0; i < greys.size(); ++i) {
        std::ofstream(ppm, std::ios::binary) << "P6\n" << kPhotoW << " " << kPhotoH << "\n255\n"
                                             << std::string(kPhotoW * kPhotoH * 3, char(greys[i]));
        std::string file = (folder / ("p" + std::to_string(10 + i) + ".jpg")).string();
        EXPECT_EQ(std::system(("cjpeg -quality 100 -outfile '" + file + "' '" + ppm.string() + "'").c_str()), 0);
    }
    return folder;
}

// The screenshot a scripted run writes, once it can be read whole (90 s at most).
Picture shotWhenWritten(const std::string& shot) {
    Picture pic;
    for (auto end = Clock::now() + std::chrono::seconds(90); pic.width == 0 && Clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (fs::exists(shot))
            pic = readPng(shot);
    }
    return pic;
}

}  // namespace

TEST(SlideShowProgram, PlayFromTheOptionsShowsThePhotosFullScreenWithoutThePointerOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const std::vector<int> greys = {0x40, 0xA0};
    fs::path folder = photoFolder("Show", greys);
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    const POINT o = mainOrigin(w, h);
    auto waitUntil = [&](const std::function<bool(const Picture&)>& done) {
        for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
            if (done(xs.grab()))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };
    // The pointer X shows: false when every pixel of its image is clear.
    auto pointerVisible = [&] {
        XFixesCursorImage* img = XFixesGetCursorImage(xs.display());
        bool visible = false;
        for (int i = 0; img && i < img->width * img->height; ++i)
            visible = visible || (img->pixels[i] >> 24) != 0;
        if (img)
            XFree(img);
        return visible;
    };
    // The show: a black screen with the photo of that grey centred at its size.
    auto showing = [&](const Picture& pic, int g) {
        const int x = (w - kPhotoW) / 2, y = (h - kPhotoH) / 2;
        if (pic.width != w || pic.at(x - 2, y + 2) != 0 || pic.at(5, 5) != 0 || pic.at(w - 5, h - 5) != 0)
            return false;
        // The transition has ended: every pixel of the photo is in.
        for (int py = y; py < y + kPhotoH; ++py)
            for (int px = x; px < x + kPhotoW; ++px)
                if (pic.at(px, py) != grey(g))
                    return false;
        return true;
    };

    // A stored show: the grid lines between the photos, a long delay, no loop.
    fs::path ini = fs::path(std::getenv("XDG_CONFIG_HOME")) / "Brelvix" / "Lumenharbor" / "5.0.0" / "Lumenharbor.ini";
    fs::create_directories(ini.parent_path());
    std::ofstream(ini) << "[BrwoseWizard]\nCHECKWIZARD1=0\n[SLIDESHOW]\nLoopShow=1\nDelaySeconds=60\nEffectName=Grid Lines\n";

    Program p = start({folder.string()}, {{"LH_DISPLAY", ""}}, (sandbox() / "show.log").string());
    // The browser shows the folder: its first thumbnail's grey is in the photo area.
    const bool browsing = waitUntil([&](const Picture& pic) {
        Box b = boxOf(pic, grey(greys[0]), o.x + 218, o.y + 76, o.x + 782, o.y + 645);
        return !b.empty() && b.width() > 40;
    });
    xs.screenshot("slideshow_browser_x11.png");
    ASSERT_TRUE(browsing) << readFile(p.outputFile);
    ASSERT_EQ(xdo("mousemove " + std::to_string(o.x + kSlideShowButton.x) + " " +
                  std::to_string(o.y + kSlideShowButton.y) + " click 1"),
              0);
    // The options dialog comes first, over the browser: its play button starts the show.
    // The dialog is up once its list shows the stored transition's white field.
    const bool dialog = waitUntil([&](const Picture& pic) {
        return pic.at(o.x + 500, o.y + 400) != 0xFFFFFF && pic.at(o.x + 560, o.y + 340) == 0xFFFFFF;
    });
    xs.screenshot("slideshow_options_x11.png");
    ASSERT_TRUE(dialog) << readFile(p.outputFile);
    ASSERT_EQ(xdo("mousemove " + std::to_string(o.x + kPlayButton.x) + " " + std::to_string(o.y + kPlayButton.y) +
                  " click 1"),
              0);
    EXPECT_TRUE(waitUntil([&](const Picture& pic) { return showing(pic, greys[0]); })) << readFile(p.outputFile);
    EXPECT_TRUE(waitFor([&] { return !pointerVisible(); }));
    xs.screenshot("slideshow_first_x11.png");

    ASSERT_EQ(xdo("key Return"), 0);
    EXPECT_TRUE(waitUntil([&](const Picture& pic) { return showing(pic, greys[1]); })) << readFile(p.outputFile);
    xs.screenshot("slideshow_next_x11.png");

    ASSERT_EQ(xdo("key Escape"), 0);
    // The browser's white photo area is back.
    EXPECT_TRUE(waitUntil([&](const Picture& pic) { return pic.at(o.x + 500, o.y + 400) == 0xFFFFFF; }))
        << readFile(p.outputFile);
    EXPECT_TRUE(waitFor([&] { return pointerVisible(); }));
    xs.screenshot("slideshow_back_x11.png");

    ASSERT_EQ(xdo("key alt+F4"), 0);
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
}

// The options dialog and the disc-writing dialog over the browser, shot by
// the browser's scripted run (headless).
TEST(SlideShowProgram, TheOptionsAndTheDiscDialogsShowOverTheBrowser) {
    const fs::path folder = photoFolder("DiscShow", {0x50, 0x90});
    fs::create_directories(LH_SCREENSHOT_DIR);
    const std::string options = std::string(LH_SCREENSHOT_DIR) + "/slideshow_options.png";
    const std::string burn = std::string(LH_SCREENSHOT_DIR) + "/slideshow_burn.png";
    fs::remove(options);
    fs::remove(burn);
    const std::string settled = (sandbox() / "slideshow_dialogs_end.png").string();
    Program p = start({"--headless", "--screenshot", settled, folder.string()},
                      {{"LH_SCREEN", "1280x1024"}, {"LH_TEST_SLIDESHOW_SCRIPT", options + "," + burn}},
                      (sandbox() / "slideshow_dialogs.log").string());
    EXPECT_EQ(waitForExit(p, std::chrono::seconds(90)), 0) << readFile(p.outputFile);
    stop(p);
    EXPECT_EQ(readPng(options).width, 1280) << readFile(p.outputFile);
    EXPECT_EQ(readPng(burn).width, 1280) << readFile(p.outputFile);
}

// The tree's video entry over the synthetic camera: the capture dialog over
// the browser with the camera's picture in its preview, and the still it
// captures saved by the tree.
TEST(SlideShowProgram, TheTreesVideoEntryShowsTheCaptureDialogWithItsPreview) {
    const fs::path folder = photoFolder("Capture", {0x60});
    fs::create_directories(LH_SCREENSHOT_DIR);
    const std::string shot = std::string(LH_SCREENSHOT_DIR) + "/browser_capture.png";
    fs::remove(shot);
    // Stills are saved as JPEG into the acquire folder.
    const fs::path stills = sandbox() / "Stills";
    fs::path ini = fs::path(std::getenv("XDG_CONFIG_HOME")) / "Brelvix" / "Lumenharbor" / "5.0.0" / "Lumenharbor.ini";
    fs::create_directories(ini.parent_path());
    std::ofstream(ini) << "[BrwoseWizard]\nCHECKWIZARD1=0\n[Share Module]\nExtend=JPEG\nFilePath=" << windowsPath(stills)
                       << "\n";
    Program p = start({"--headless", folder.string()},
                      {{"LH_SCREEN", "1280x1024"}, {"LH_VIDGRAB_SOURCE", "synthetic"}, {"LH_TEST_CAPTURE_SCRIPT", shot}},
                      (sandbox() / "capture.log").string());
    const Picture pic = shotWhenWritten(shot);
    // The still captured after the shot, numbered from 1.
    const fs::path still = stills / "Sample_1.JPEG";
    for (auto end = Clock::now() + kPatience; !fs::exists(still) && Clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop(p);
    EXPECT_TRUE(fs::exists(still)) << readFile(p.outputFile);
    ASSERT_EQ(pic.width, 1280) << readFile(p.outputFile);
    // The synthetic bars in the dialog's preview: the yellow one among them.
    bool yellow = false;
    for (uint32_t px : pic.pixels)
        yellow = yellow || px == 0xFFFF00;
    EXPECT_TRUE(yellow);
}

// The voice-note dialog over the browser while it records (from the null
// sound device), as the scripted run shoots it.
TEST(SlideShowProgram, TheVoiceNoteDialogRecordsOverTheBrowser) {
    const fs::path folder = photoFolder("Voice", {0x70});
    fs::create_directories(LH_SCREENSHOT_DIR);
    const std::string shot = std::string(LH_SCREENSHOT_DIR) + "/browser_voice_note.png";
    fs::remove(shot);
    Program p = start({"--headless", folder.string()},
                      {{"LH_SCREEN", "1280x1024"}, {"LH_ALSA_DEVICE", "null"}, {"LH_TEST_VOICE_SCRIPT", shot}},
                      (sandbox() / "voice.log").string());
    const Picture pic = shotWhenWritten(shot);
    stop(p);
    EXPECT_EQ(pic.width, 1280) << readFile(p.outputFile);
}

// The scanner's window over the browser: SANE's "test" backend, as the
// scripted run starts an acquisition and shoots the screen.
TEST(SlideShowProgram, TheScannersWindowShowsOverTheBrowser) {
    const fs::path folder = photoFolder("Scan", {0x80});
    const fs::path config = sandbox() / "sane";
    fs::create_directories(config);
    std::ofstream(config / "dll.conf") << "test\n";
    std::ofstream(config / "test.conf") << "number_of_devices 1\ntest-picture \"Color pattern\"\n";
    fs::create_directories(LH_SCREENSHOT_DIR);
    const std::string shot = std::string(LH_SCREENSHOT_DIR) + "/browser_scan.png";
    fs::remove(shot);
    Program p = start({"--headless", folder.string()},
                      {{"LH_SCREEN", "1280x1024"},
                       {"SANE_CONFIG_DIR", config.string()},
                       {"LH_TEST_SCAN_SCRIPT", "Noname frontend-tester," + shot}},
                      (sandbox() / "scan.log").string());
    const Picture pic = shotWhenWritten(shot);
    stop(p);
    EXPECT_EQ(pic.width, 1280) << readFile(p.outputFile);
}
