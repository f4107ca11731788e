// The host program started as a person starts it: headless with a
// screenshot, with files to hand over, and under a private X server where
// xdotool drives it through the X server.
#include "MainWindow.h"
#include "ProgramRun.h"
#include "TransferFile.h"
#include "XvfbRun.h"

#include "win32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace host {

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(120);
constexpr uint32_t kHeadlessDesktop = 0x3A6EA5;

uint32_t rgbOf(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Where the main window lies on a screen of that size.
POINT mainWindowOrigin(int screenWidth, int screenHeight) {
    return POINT{(screenWidth - std::min(kDefaultWidth, screenWidth)) / 2,
                 (screenHeight - std::min(kDefaultHeight, screenHeight)) / 2};
}

// Checks the main window against the desktop: inside its rectangle nothing is
// desktop, its side margin beside the work area is its background, and just
// outside it the desktop shows. (The bars on top are the shared objects'.)
void expectMainWindow(const Picture& pic, int screenW, int screenH, uint32_t desktop) {
    ASSERT_EQ(pic.width, screenW);
    ASSERT_EQ(pic.height, screenH);
    POINT o = mainWindowOrigin(screenW, screenH);
    const int right = o.x + kDefaultWidth - 1, bottom = o.y + kDefaultHeight - 1;
    for (POINT p : {POINT{o.x, o.y}, POINT{right, o.y}, POINT{o.x + kDefaultWidth / 2, o.y + 2}, POINT{o.x, bottom},
                    POINT{right, bottom}})
        EXPECT_NE(pic.at(p.x, p.y), desktop) << p.x << "," << p.y;
    EXPECT_EQ(pic.at(o.x + 2, o.y + kDefaultHeight / 2), rgbOf(kBackgroundColour));
    EXPECT_EQ(pic.at(right - 2, o.y + kDefaultHeight / 2), rgbOf(kBackgroundColour));
    if (o.x > 0) {
        EXPECT_EQ(pic.at(o.x - 1, o.y + 2), desktop);
    }
    if (o.y > 0) {
        EXPECT_EQ(pic.at(o.x + 2, o.y - 1), desktop);
    }
}

std::optional<int> runToEnd(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                            std::string* output) {
    std::string log = (sandbox() / "lumenharbor.log").string();
    Program p = start(args, env, log);
    std::optional<int> rc = waitForExit(p, kPatience);
    stop(p);
    if (output)
        *output = readFile(log);
    return rc;
}

}  // namespace

TEST(LumenharborHeadless, ScreenshotShowsTheMainWindowAndTimingIsPrinted) {
    std::string shot = (sandbox() / "out.png").string();
    std::string output;
    EXPECT_EQ(runToEnd({"--headless", "--screenshot", shot, "--timing"}, {{"LH_SCREEN", "1280x1024"}}, &output), 0)
        << output;
    EXPECT_NE(output.find("first paint"), std::string::npos) << output;
    EXPECT_NE(output.find("headless display"), std::string::npos) << output;
    expectMainWindow(readPng(shot), 1280, 1024, kHeadlessDesktop);
}

// A module that is not there, or that never becomes current (the host's own
// switcher, 7), is said; the suite starts in the first module all the same.
TEST(LumenharborHeadless, AModuleThatCannotStartIsSaidAndTheFirstStarts) {
    struct Case {
        const char* module;
        const char* said;
    };
    for (Case c : {Case{"99", "there is no module 99"}, Case{"7", "module 7 cannot start"}}) {
        std::string shot = (sandbox() / "module.png").string();
        std::string output;
        EXPECT_EQ(runToEnd({"--headless", "--module", c.module, "--screenshot", shot}, {{"LH_SCREEN", "1280x1024"}},
                           &output),
                  0)
            << output;
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
        expectMainWindow(readPng(shot), 1280, 1024, kHeadlessDesktop);
    }
}

TEST(LumenharborHeadless, DefaultsFileLiesBesideTheProgram) {
    std::string set = windowsPathOf((fs::path(LH_LUMENHARBOR).parent_path() / "Lumenharbor.set").string());
    struct Key {
        const char* section;
        const char* key;
        int value;
    };
    for (Key k : {Key{"USER", "NoGif", 1}, Key{"USER", "NoPIM", 1}, Key{"SCREENEMAIL", "BeShowCCTo", 1},
                  Key{"SCREENBROWSER", "BorderOnThumbArea", 0}, Key{"BrwoseWizard", "MAXRECENTPHOTO", 7}})
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA(k.section, k.key, -1, set.c_str())), k.value) << k.key;
}

TEST(LumenharborHeadless, TheDesktopEntryStartsTheProgramAndNamesItsIcon) {
    fs::path dist = fs::path(LH_LUMENHARBOR).parent_path();
    std::string entry = readFile((dist / "lumenharbor.desktop").string());
    EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=" + (dist / "lumenharbor").string() + " %F\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=" + (dist / "lumenharbor.png").string() + "\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nStartupWMClass=Lumenharbor\n"), std::string::npos) << entry;
    Picture icon = readPng((dist / "lumenharbor.png").string());
    EXPECT_EQ(icon.width, 128);
    EXPECT_EQ(icon.height, 128);
}

TEST(LumenharborHeadless, FilesAndFoldersOnTheCommandLineAreHandedOver) {
    fs::path photos = sandbox() / "photos";
    fs::create_directories(photos / "trip");
    std::ofstream(photos / "a.jpg") << "x";
    std::string output;
    EXPECT_EQ(runToEnd({"--headless", "--screenshot", (sandbox() / "s.png").string(), (photos / "a.jpg").string(),
                        (photos / "missing.jpg").string(), (photos / "trip").string()},
                       {}, &output),
              0)
        << output;
    EXPECT_NE(output.find("no such file or folder"), std::string::npos) << output;

    // The per-user folder: company, product and the first three version fields.
    fs::path ini = fs::path(std::getenv("XDG_CONFIG_HOME")) / "Brelvix" / "Lumenharbor" / "5.0.0" / "Lumenharbor.ini";
    ASSERT_TRUE(fs::exists(ini)) << ini;
    std::string winIni = windowsPathOf(ini.string());
    char value[300] = {};
    EXPECT_EQ(GetPrivateProfileIntA("TransferFile", "TotalNum", -1, winIni.c_str()), 1u);
    GetPrivateProfileStringA("TransferFile", "0", "", value, sizeof value, winIni.c_str());
    EXPECT_EQ(std::string(value), windowsPathOf((photos / "a.jpg").string()));
    GetPrivateProfileStringA("TransferFile", "Directory", "", value, sizeof value, winIni.c_str());
    EXPECT_EQ(std::string(value), windowsPathOf((photos / "trip").string()));
}

// Two instances started together hand over their lists; the section holds one of them whole.
TEST(LumenharborHeadless, TwoInstancesHandOverOneWholeList) {
    constexpr int kFiles = 1000;
    std::vector<std::string> lists[2];
    for (int which = 0; which < 2; ++which) {
        fs::path folder = sandbox() / ("list" + std::to_string(which));
        fs::create_directories(folder);
        lists[which] = {"--headless", "--screenshot", (sandbox() / ("two" + std::to_string(which) + ".png")).string()};
        for (int i = 0; i < kFiles; ++i) {
            fs::path f = folder / (std::to_string(i) + ".jpg");
            std::ofstream(f) << "x";
            lists[which].push_back(f.string());
        }
    }
    Program a = start(lists[0], {}, (sandbox() / "two0.log").string());
    Program b = start(lists[1], {}, (sandbox() / "two1.log").string());
    EXPECT_EQ(waitForExit(a, kPatience), 0) << readFile(a.outputFile);
    EXPECT_EQ(waitForExit(b, kPatience), 0) << readFile(b.outputFile);
    stop(a);
    stop(b);

    fs::path ini = fs::path(std::getenv("XDG_CONFIG_HOME")) / "Brelvix" / "Lumenharbor" / "5.0.0" / "Lumenharbor.ini";
    std::string winIni = windowsPathOf(ini.string());
    ASSERT_EQ(GetPrivateProfileIntA("TransferFile", "TotalNum", -1, winIni.c_str()), static_cast<UINT>(kFiles));
    char value[400] = {};
    GetPrivateProfileStringA("TransferFile", "0", "", value, sizeof value, winIni.c_str());
    int winner = std::string(value) == windowsPathOf(lists[0][3]) ? 0 : 1;
    int whole = 0;
    for (int i = 0; i < kFiles; ++i) {
        GetPrivateProfileStringA("TransferFile", std::to_string(i).c_str(), "", value, sizeof value, winIni.c_str());
        whole += std::string(value) == windowsPathOf(lists[winner][3 + i]);
    }
    EXPECT_EQ(whole, kFiles);
}

TEST(LumenharborHeadless, AWrongCommandLineStopsWithTheUsage) {
    for (std::vector<std::string> args : {std::vector<std::string>{"--bogus"}, std::vector<std::string>{"--screenshot"}}) {
        std::string output;
        EXPECT_EQ(runToEnd(args, {}, &output), 2) << args[0];
        EXPECT_NE(output.find("usage: lumenharbor"), std::string::npos) << output;
    }
}

// What a person sees when asking for help or the version, or when there is no usable display.
TEST(LumenharborHeadless, ExitCodesOfTheOptionsAndOfAMissingDisplay) {
    std::string shot = (sandbox() / "exit.png").string();
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        int rc;
        const char* says;
    };
    const std::map<std::string, std::string> noDisplay{{"DISPLAY", ""}, {"LH_DISPLAY", ""}};
    const std::map<std::string, std::string> deadDisplay{{"DISPLAY", ":4242"}, {"LH_DISPLAY", ""}};
    const Case cases[] = {
        {{"--version"}, {}, 0, "Lumenharbor 5.0.0.0"},
        {{"--help"}, {}, 0, "usage: lumenharbor"},
        {{"--bogus"}, {}, 2, "unknown option --bogus"},
        {{}, noDisplay, 1, "DISPLAY is not set"},
        {{"--screenshot", shot}, noDisplay, 0, ""},
        {{"--headless", "--screenshot", shot}, noDisplay, 0, ""},
        {{"--screenshot", shot}, deadDisplay, 1, "no X server answers at DISPLAY=:4242"},
        {{"--headless", "--screenshot", shot}, deadDisplay, 0, ""},
    };
    for (const Case& c : cases) {
        std::string output;
        std::string what = c.args.empty() ? "(no arguments)" : c.args[0];
        EXPECT_EQ(runToEnd(c.args, c.env, &output), c.rc) << what << "\n" << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << what << "\n" << output;
    }
}

TEST(LumenharborX11, AServerWithoutTrueColourIsNamedAndEndsTheProgram) {
    // Without the composite extension the server offers no 32-bit visual beside its 16-bit ones.
    LH_RUN_UNDER_XVFB(lh::testing::XvfbScreen{640, 480, 16, "-extension Composite"});
    std::string output;
    EXPECT_EQ(runToEnd({}, {{"LH_DISPLAY", ""}}, &output), 1) << output;
    EXPECT_NE(output.find("has no 24- or 32-bit TrueColor visual"), std::string::npos) << output;
    EXPECT_EQ(runToEnd({"--headless", "--screenshot", (sandbox() / "h.png").string()}, {{"LH_DISPLAY", ""}}, &output),
              0)
        << output;
}

TEST(LumenharborX11, ScreenshotOnTheX11Display) {
    LH_RUN_UNDER_XVFB();
    std::string shot = (sandbox() / "x11.png").string();
    std::string output;
    EXPECT_EQ(runToEnd({"--screenshot", shot, "--timing"}, {{"LH_DISPLAY", ""}}, &output), 0) << output;
    EXPECT_NE(output.find("x11 display"), std::string::npos) << output;
    // The layer's screen takes the X screen's size.
    expectMainWindow(readPng(shot), lh::testing::kXvfbWidth, lh::testing::kXvfbHeight, kHeadlessDesktop);
}

TEST(LumenharborX11, ClicksThroughTheXServerDriveTheMainWindow) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_TRUE(dpy);
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    // The X screen as a picture, as a screenshot tool would take it.
    auto screen = [&] {
        Picture pic;
        XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, w, h, AllPlanes, ZPixmap);
        if (!img)
            return pic;
        pic.width = w;
        pic.height = h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pic.pixels.push_back(static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFF);
        XDestroyImage(img);
        return pic;
    };
    auto waitForPixel = [&](int x, int y, uint32_t colour) {
        for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
            XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), x, y, 1, 1, AllPlanes, ZPixmap);
            uint32_t p = img ? static_cast<uint32_t>(XGetPixel(img, 0, 0)) & 0xFFFFFF : 0;
            if (img)
                XDestroyImage(img);
            if (p == colour)
                return true;
        }
        return false;
    };

    // The root in the desktop's colour, so black pixels of the window are not taken for it.
    XSetWindowBackground(dpy, DefaultRootWindow(dpy), kHeadlessDesktop);
    XClearWindow(dpy, DefaultRootWindow(dpy));
    XSync(dpy, False);

    Program p = start({}, {{"LH_DISPLAY", ""}}, (sandbox() / "x11.log").string());
    POINT o = mainWindowOrigin(w, h);
    const int midY = o.y + kDefaultHeight / 2;
    // A big image reaches the server in strips, top first: the bottom rows come last.
    ASSERT_TRUE(waitForPixel(o.x + 2, midY, rgbOf(kBackgroundColour))) << readFile(p.outputFile);
    ASSERT_TRUE(waitForPixel(o.x + 2, o.y + kDefaultHeight - 30, rgbOf(kBackgroundColour)));
    expectMainWindow(screen(), w, h, kHeadlessDesktop);

    // A double click on the window's own margin beside the work area maximises it: it then covers the screen.
    ASSERT_EQ(lh::testing::runCommand("xdotool mousemove " + std::to_string(o.x + 2) + " " + std::to_string(midY) +
                                      " click --repeat 2 --delay 60 1"),
              0);
    EXPECT_TRUE(waitForPixel(2, h / 2, rgbOf(kBackgroundColour))) << readFile(p.outputFile);
    EXPECT_TRUE(waitForPixel(w - 3, h / 2, rgbOf(kBackgroundColour)));
    Picture maximised = screen();
    ASSERT_EQ(maximised.width, w);
    for (POINT c : {POINT{0, 0}, POINT{w - 1, 0}, POINT{0, h - 1}, POINT{w - 1, h - 1}})
        EXPECT_NE(maximised.at(c.x, c.y), kHeadlessDesktop) << c.x << "," << c.y;

    // The title bar's window buttons sit 10 pixels from the right edge, 6 down,
    // 20 apart (minimise, maximise or restore, close): restore brings the window back.
    std::string restore = std::to_string(w - 70 + 20 + 8) + " 14";
    ASSERT_EQ(lh::testing::runCommand("xdotool mousemove " + restore + " click 1"), 0);
    EXPECT_TRUE(waitForPixel(2, h / 2, kHeadlessDesktop));
    EXPECT_TRUE(waitForPixel(o.x + 2, midY, rgbOf(kBackgroundColour)));

    // Alt+F4 closes the main window: the program ends cleanly and the desktop shows where the window was.
    ASSERT_EQ(lh::testing::runCommand("xdotool key alt+F4"), 0);
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    EXPECT_TRUE(waitForPixel(o.x + 2, midY, kHeadlessDesktop));
    stop(p);
    XCloseDisplay(dpy);
}

}  // namespace host
