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
constexpr auto kPatience = std::chrono::seconds(120);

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

namespace {

// The options dialog's save and write-to-disc buttons, from the main window's top-left corner.
constexpr POINT kSaveButton = {566, 482};
constexpr POINT kWriteDiscButton = {444, 482};
constexpr POINT kOptionsCancel = {654, 482};
// The disc dialog's label field and its write button, from the same corner.
constexpr POINT kBurnLabel = {597, 329};
constexpr POINT kBurnWrite = {547, 461};
// The colour of the field's text and caret.
constexpr uint32_t kBurnInk = 0x202020;
// The title of the browser's message boxes.
constexpr char kBrowserCaption[] = "Lumenharbor Browser";

int click(POINT o, POINT at) {
    return xdo("mousemove " + std::to_string(o.x + at.x) + " " + std::to_string(o.y + at.y) + " click 1");
}

// Whether a top-level window of that title is on the screen.
bool windowShown(const std::string& title) {
    return xdo("search --onlyvisible --name '" + title + "' >/dev/null") == 0;
}

// Starts the program on the photo folder and opens the slide-show options
// over the browser; false (with the reason) when a step does not show.
::testing::AssertionResult openOptions(XScreen& xs, const fs::path& folder, int firstGrey, const std::string& log,
                                       Program* p) {
    const POINT o = mainOrigin(lh::testing::kXvfbWidth, lh::testing::kXvfbHeight);
    *p = start({folder.string()}, {{"LH_DISPLAY", ""}}, log);
    auto waitUntil = [&](const std::function<bool(const Picture&)>& done) {
        return waitFor([&] { return done(xs.grab()); });
    };
    if (!waitUntil([&](const Picture& pic) {
            Box b = boxOf(pic, grey(firstGrey), o.x + 218, o.y + 76, o.x + 782, o.y + 645);
            return !b.empty() && b.width() > 40;
        }))
        return ::testing::AssertionFailure() << "no thumbnail\n" << readFile(p->outputFile);
    if (click(o, kSlideShowButton) != 0)
        return ::testing::AssertionFailure() << "xdotool";
    if (!waitUntil([&](const Picture& pic) {
            return pic.at(o.x + 500, o.y + 400) != 0xFFFFFF && pic.at(o.x + 560, o.y + 340) == 0xFFFFFF;
        }))
        return ::testing::AssertionFailure() << "no options dialog\n" << readFile(p->outputFile);
    return ::testing::AssertionSuccess();
}

}  // namespace

// Save in the options, OK in the folder dialog: the export folder appears in
// My Pictures. A copy of it elsewhere, run without the suite's libraries in
// reach, plays its photos full screen; Enter shows the next, Escape ends it.
TEST(SlideShowProgram, AnExportedFolderPlaysOnItsOwnOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const std::vector<int> greys = {0x30, 0xB0};
    const fs::path folder = photoFolder("Export", greys);
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    const POINT o = mainOrigin(w, h);
    Program p;
    ASSERT_TRUE(openOptions(xs, folder, greys[0], (sandbox() / "export.log").string(), &p));
    ASSERT_EQ(click(o, kSaveButton), 0);
    ASSERT_TRUE(waitFor([] { return windowShown("Browse for Folder"); })) << readFile(p.outputFile);
    // It comes up white and is drawn in its modal loop: its grey face then fills the strip of its buttons.
    EXPECT_TRUE(waitFor([&] {
        const Picture pic = xs.grab();
        int face = 0;
        for (int y = h / 2 + 120; y < h / 2 + 200; y += 4)
            for (int x = w / 2 - 160; x < w / 2 + 160; x += 4)
                face += pic.width == w && pic.at(x, y) != 0xFFFFFF;
        return face > 800;
    })) << readFile(p.outputFile);
    xs.screenshot("slideshow_export_folder_x11.png");
    // The folder dialog opens on My Pictures.
    ASSERT_EQ(xdo("key Return"), 0);
    const fs::path exported = fs::path(std::getenv("HOME")) / "Pictures" / "Brelvix Slide Show";
    EXPECT_TRUE(waitFor([&] { return !windowShown("Browse for Folder"); })) << readFile(p.outputFile);
    // The options are still up after the export; once closed, the browser's white photo area is back.
    ASSERT_EQ(click(o, kOptionsCancel), 0);
    EXPECT_TRUE(waitFor([&] { return xs.grab().at(o.x + 500, o.y + 400) == 0xFFFFFF; })) << readFile(p.outputFile);
    ASSERT_EQ(xdo("key alt+F4"), 0);
    // The export runs on the window thread: it is whole once the program ended.
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
    ASSERT_TRUE(fs::exists(exported / "dat" / "slideshow.cfg")) << readFile(p.outputFile);
    for (const char* file : {"Slideshow.exe", "AutoRun.inf", "SlideshowRes.dll", "OrloDll.dll", "JPEGCODEC.DLL",
                             "dat/p10.jpg", "dat/p11.jpg", "dat/SlideShow.log"})
        EXPECT_TRUE(fs::exists(exported / file)) << file;

    // Elsewhere, with the suite's folder out of the loader's reach.
    const fs::path copy = sandbox() / "elsewhere" / "Our show";
    fs::create_directories(copy.parent_path());
    fs::copy(exported, copy, fs::copy_options::recursive);
    fs::remove_all(exported);
    Program player = startProgram((copy / "Slideshow.exe").string(), {},
                                  {{"LH_DISPLAY", ""}, {"LD_LIBRARY_PATH", ""}}, (sandbox() / "player.log").string());
    auto showing = [&](int g) {
        return waitFor([&] {
            const Picture pic = xs.grab();
            const int x = (w - kPhotoW) / 2, y = (h - kPhotoH) / 2;
            if (pic.width != w || pic.at(5, 5) != 0 || pic.at(x - 2, y + 2) != 0 || pic.at(w - 5, h - 5) != 0)
                return false;
            for (int py = y; py < y + kPhotoH; py += 7)
                for (int px = x; px < x + kPhotoW; px += 7)
                    if (pic.at(px, py) != grey(g))
                        return false;
            return pic.at(x + kPhotoW - 1, y + kPhotoH - 1) == grey(g) && pic.at(x + kPhotoW, y + kPhotoH) == 0;
        });
    };
    EXPECT_TRUE(showing(greys[0])) << readFile(player.outputFile);
    xs.screenshot("slideshow_player_x11.png");
    ASSERT_EQ(xdo("key Return"), 0);
    EXPECT_TRUE(showing(greys[1])) << readFile(player.outputFile);
    // After the last photo the show starts again.
    ASSERT_EQ(xdo("key Return"), 0);
    EXPECT_TRUE(showing(greys[0])) << readFile(player.outputFile);
    ASSERT_EQ(xdo("key Escape"), 0);
    EXPECT_EQ(waitForExit(player, kPatience), 0) << readFile(player.outputFile);
    stop(player);
}

// Write to Disc in the options, a label typed in the disc dialog, Write: the
// image writer puts "<label>.iso" into My Pictures, a disc that holds the
// player, its libraries and the show under "Dat", with the label as volume id.
TEST(SlideShowProgram, WritingTheShowToAnImageGivesADiscThatPlaysOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool") || !lh::testing::haveProgram("isoinfo"))
        GTEST_SKIP() << "xdotool or isoinfo is missing";
    const std::vector<int> greys = {0x58, 0x88};
    const fs::path folder = photoFolder("Disc", greys);
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const POINT o = mainOrigin(lh::testing::kXvfbWidth, lh::testing::kXvfbHeight);
    Program p;
    ASSERT_TRUE(openOptions(xs, folder, greys[0], (sandbox() / "burn.log").string(), &p));
    ASSERT_EQ(click(o, kWriteDiscButton), 0);
    // The disc dialog: its label field is white where the options had a label.
    ASSERT_TRUE(waitFor([&] { return xs.grab().at(o.x + kBurnLabel.x, o.y + kBurnLabel.y) == 0xFFFFFF; }))
        << readFile(p.outputFile);
    // The dialog takes clicks once it is the active window: the field shows
    // its caret when a click has given it the keyboard.
    auto fieldInk = [&] { return boxOf(xs.grab(), kBurnInk, o.x + 505, o.y + 320, o.x + 690, o.y + 338); };
    bool focused = false;
    for (auto end = Clock::now() + kPatience; !focused && Clock::now() < end;) {
        ASSERT_EQ(click(o, kBurnLabel), 0);
        for (auto glance = Clock::now() + std::chrono::seconds(2); !focused && Clock::now() < glance;)
            focused = !fieldInk().empty();
    }
    ASSERT_TRUE(focused) << readFile(p.outputFile);
    ASSERT_EQ(xdo("type --delay 50 HOLIDAY"), 0);
    // The label is in the field once its black text spans most of the word.
    EXPECT_TRUE(waitFor([&] {
        const Box text = fieldInk();
        return !text.empty() && text.width() > 40;
    }));
    xs.screenshot("slideshow_burn_x11.png");
    ASSERT_EQ(click(o, kBurnWrite), 0);
    const fs::path image = fs::path(std::getenv("HOME")) / "Pictures" / "HOLIDAY.iso";
    // Done: the dialog asks whether to write another copy.
    ASSERT_TRUE(waitFor([&] { return fs::exists(image) && windowShown(kBrowserCaption); })) << readFile(p.outputFile);
    // Its question drawn, over the dialog.
    EXPECT_TRUE(waitFor([&] { return !boxOf(xs.grab(), 0x000000, o.x + 378, o.y + 348, o.x + 618, o.y + 378).empty(); }));
    xs.screenshot("slideshow_burn_done_x11.png");
    ASSERT_EQ(xdo("key n"), 0);

    auto run = [](const std::string& command) {
        std::string text;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                text.append(buffer, n);
            pclose(pipe);
        }
        return text;
    };
    const std::string files = run("isoinfo -R -f -i '" + image.string() + "'");
    for (const char* file : {"/Slideshow.exe", "/SlideshowRes.dll", "/OrloDll.dll", "/FpxCodec.dll", "/JPEGCODEC.DLL",
                             "/AutoRun.inf", "/Dat/p10.jpg", "/Dat/p11.jpg", "/Dat/SlideShow.log",
                             "/Dat/SlideShow.cfg"})
        EXPECT_NE(files.find(std::string(file) + "\n"), std::string::npos) << file << " in\n" << files;
    EXPECT_NE(run("isoinfo -d -i '" + image.string() + "'").find("Volume id: HOLIDAY"), std::string::npos);

    // The disc's files, taken off it, play as the folder does.
    const fs::path disc = sandbox() / "disc";
    fs::create_directories(disc / "Dat");
    for (const char* file : {"Slideshow.exe", "Dat/SlideShow.cfg", "Dat/p10.jpg", "Dat/p11.jpg"})
        EXPECT_EQ(std::system(("isoinfo -R -i '" + image.string() + "' -x '/" + file + "' > '" + (disc / file).string() +
                               "'").c_str()),
                  0);
    fs::permissions(disc / "Slideshow.exe", fs::perms::owner_all);
    stop(p);
    Program player = startProgram((disc / "Slideshow.exe").string(), {}, {{"LH_DISPLAY", ""}, {"LD_LIBRARY_PATH", ""}},
                                  (sandbox() / "disc_player.log").string());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    EXPECT_TRUE(waitFor([&] { return xs.grab().at(w / 2, h / 2) == grey(greys[0]); })) << readFile(player.outputFile);
    xs.screenshot("slideshow_disc_player_x11.png");
    ASSERT_EQ(xdo("key Escape"), 0);
    EXPECT_EQ(waitForExit(player, kPatience), 0) << readFile(player.outputFile);
    stop(player);
}
