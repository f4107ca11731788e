// The suite started in the share module with three photos handed to it: the
// photo view, the strip and the control panel on e-mail (headless
// screenshot), and on a private X server the strip's Right key and a send of
// "middle" copies to a recording xdg-email.
#include "MainWindow.h"
#include "ProgramRecorder.h"
#include "ProgramRun.h"
#include "ProgramScreen.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include "win32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(120);

// From the main window's top-left corner: the photo view of the share
// window (right of the docked mini browser), the e-mail panel's "middle"
// and "email_send", and the strip's first cell.
constexpr RECT kView = {136, 76, 740, 566};
constexpr POINT kMiddle = {860, 270};
constexpr POINT kSend = {942, 483};
constexpr POINT kFirstCell = {254, 624};
constexpr uint32_t kRed = 0xC83C3C, kGreen = 0x3CA03C, kBlue = 0x3C3CC8;

Picture plain(int w, int h, uint32_t colour) {
    Picture pic;
    pic.width = w;
    pic.height = h;
    pic.pixels.assign(size_t(w) * h, colour);
    return pic;
}

// The three photos: red, green and blue, each larger than 500 pixels.
std::vector<fs::path> writePhotos(const fs::path& folder) {
    fs::create_directories(folder);
    std::vector<fs::path> out;
    const struct {
        const char* name;
        int w, h;
        uint32_t colour;
    } photos[] = {{"a_red.png", 800, 600, kRed}, {"b_green.png", 600, 900, kGreen}, {"c_blue.png", 640, 480, kBlue}};
    for (const auto& p : photos) {
        EXPECT_TRUE(writePng((folder / p.name).string(), plain(p.w, p.h, p.colour)));
        out.push_back(folder / p.name);
    }
    return out;
}

bool near(uint32_t v, uint32_t colour, int tolerance = 24) {
    for (int shift : {16, 8, 0})
        if (std::abs(int(v >> shift & 0xFF) - int(colour >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

// How many pixels of the colour the area shows (every second row and column).
int count(const Picture& s, RECT area, uint32_t colour) {
    int n = 0;
    for (int y = std::max<LONG>(0, area.top); y < std::min<LONG>(s.height, area.bottom); y += 2)
        for (int x = std::max<LONG>(0, area.left); x < std::min<LONG>(s.width, area.right); x += 2)
            n += near(s.at(x, y), colour);
    return n;
}

// The module buttons' marks and a pressed button's tint.
constexpr uint32_t kShareMark = 0xD05A78, kCreateMark = 0xE08A3C;
uint32_t pressed(uint32_t mark) {
    auto mix = [](int a, int b) { return uint32_t(a + (b - a) * 0.2 + 0.5); };
    return mix(mark >> 16 & 0xFF, 0xFF) << 16 | mix(mark >> 8 & 0xFF, 0xFF) << 8 | mix(mark & 0xFF, 0xFF);
}
RECT offset(RECT r, POINT o) { return RECT{r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y}; }

// A JPEG file's width and height from its frame header; {0, 0} when unreadable.
std::pair<int, int> jpegSize(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t i = 2; i + 9 < b.size();) {
        if (uint8_t(b[i]) != 0xFF)
            return {0, 0};
        const uint8_t marker = uint8_t(b[i + 1]);
        const size_t length = (uint8_t(b[i + 2]) << 8) | uint8_t(b[i + 3]);
        if (marker >= 0xC0 && marker <= 0xC2)
            return {(uint8_t(b[i + 7]) << 8) | uint8_t(b[i + 8]), (uint8_t(b[i + 5]) << 8) | uint8_t(b[i + 6])};
        i += 2 + length;
    }
    return {0, 0};
}

// One mail program in the registry's list, the system's default.
void registerMailProgram(const char* name) {
    for (std::string key : {std::string("Software\\Clients\\mail\\") + name, std::string("Software\\Clients\\mail")}) {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(k, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), DWORD(std::strlen(name) + 1));
        RegCloseKey(k);
    }
}

}  // namespace

TEST(ShareMainScreen, ThreePhotosShowInTheViewAndTheStripBesideTheEmailPanel) {
    fs::create_directories(LH_SCREENSHOT_DIR);
    std::vector<fs::path> photos = writePhotos(sandbox() / "share_photos");
    std::string shot = std::string(LH_SCREENSHOT_DIR) + "/share_email.png";
    fs::remove(shot);
    std::vector<std::string> args = {"--headless", "--module", "11"};
    for (const fs::path& p : photos)
        args.push_back(p.string());
    args.insert(args.end(), {"--screenshot", shot});
    Program p = start(args, {{"LH_SCREEN", "1280x1024"}}, (sandbox() / "share_email.log").string());
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
    Picture pic = readPng(shot);
    ASSERT_EQ(pic.width, 1280) << readFile(p.outputFile);
    const POINT o = mainOrigin(1280, 1024);
    // The last photo handed over is the current one, in the view.
    EXPECT_GT(count(pic, offset(kView, o), kBlue), 1000);
    EXPECT_EQ(count(pic, offset(kView, o), kRed), 0);
    // The strip shows all three.
    const RECT strip = offset(RECT{136, 580, 740, 670}, o);
    for (uint32_t colour : {kRed, kGreen, kBlue})
        EXPECT_GT(count(pic, strip, colour), 50) << std::hex << colour;
    // The e-mail panel's three size buttons: the selected one ("Original") darker.
    const RECT original = offset(RECT{kMiddle.x - 20, kMiddle.y + 18, kMiddle.x + 20, kMiddle.y + 30}, o);
    const RECT middle = offset(RECT{kMiddle.x - 20, kMiddle.y - 6, kMiddle.x + 20, kMiddle.y + 6}, o);
    EXPECT_LT(pic.at((original.left + original.right) / 2, (original.top + original.bottom) / 2) & 0xFF,
              pic.at((middle.left + middle.right) / 2, (middle.top + middle.bottom) / 2) & 0xFF);
}

TEST(ShareMainScreen, RightInTheStripSelectsTheNextPhotoAndMiddleCopiesReachTheComposerOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    std::vector<fs::path> photos = writePhotos(sandbox() / "share_x11");
    lh::testing::Recorder composer("xdg-email");
    const fs::path noApplications = sandbox() / "no_applications";
    fs::create_directories(noApplications);
    registerMailProgram("Harbor Mail");

    XScreen xs;
    ASSERT_TRUE(xs.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    const POINT o = mainOrigin(w, h);
    const RECT view = offset(kView, o);
    auto waitForView = [&](uint32_t colour) {
        for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
            Picture s = xs.grab();
            if (!s.pixels.empty() && count(s, view, colour) > 1000)
                return true;
        }
        return false;
    };
    auto click = [&](POINT q) {
        return lh::testing::runCommand("xdotool mousemove " + std::to_string(o.x + q.x) + " " +
                                       std::to_string(o.y + q.y) + " click 1");
    };
    auto save = [&](const char* name) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        fs::create_directories(LH_SCREENSHOT_DIR);
        EXPECT_TRUE(writePng(std::string(LH_SCREENSHOT_DIR) + "/" + name, xs.grab()));
    };

    std::vector<std::string> args = {"--module", "11"};
    for (const fs::path& p : photos)
        args.push_back(p.string());
    const char* path = std::getenv("PATH");
    Program p = start(args,
                      {{"LH_DISPLAY", ""},
                       {"PATH", composer.folder().string() + ":" + (path ? path : "")},
                       {"XDG_DATA_HOME", noApplications.string()},
                       {"XDG_DATA_DIRS", noApplications.string()}},
                      (sandbox() / "share_x11.log").string());
    ASSERT_TRUE(waitForView(kBlue)) << readFile(p.outputFile);
    save("share_email_x11.png");

    // A click on the first cell shows the red photo; Right in the strip the green one.
    ASSERT_EQ(click(kFirstCell), 0);
    ASSERT_TRUE(waitForView(kRed)) << "the first cell selects the first photo";
    ASSERT_EQ(lh::testing::runCommand("xdotool key Right"), 0);
    EXPECT_TRUE(waitForView(kGreen)) << "Right selects the next photo";
    save("share_strip_right_x11.png");

    ASSERT_EQ(click(kMiddle), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(click(kSend), 0);
    const std::vector<std::string> sent = composer.waitForArguments();
    std::vector<fs::path> attached;
    for (size_t i = 0; i + 1 < sent.size(); ++i)
        if (sent[i] == "--attach")
            attached.push_back(sent[i + 1]);
    ASSERT_EQ(attached.size(), 3u) << readFile(p.outputFile);
    for (const fs::path& a : attached) {
        const auto [width, height] = jpegSize(a);
        EXPECT_GT(width, 0) << a;
        EXPECT_LE(width, 500) << a;
        EXPECT_LE(height, 500) << a;
    }
    save("share_sent_x11.png");

    ASSERT_EQ(lh::testing::runCommand("xdotool key alt+F4"), 0);
    EXPECT_TRUE(waitForExit(p, kPatience).has_value()) << readFile(p.outputFile);
    stop(p);
}

// A photo opened in the create module goes to share with the module switch and
// comes back: both modules read and write the one record of open photos.
TEST(ShareMainScreen, APhotoOpenedInCreateGoesToShareAndBackOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const fs::path folder = sandbox() / "share_create";
    fs::create_directories(folder);
    ASSERT_TRUE(writePng((folder / "red.png").string(), plain(400, 300, kRed)));
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const POINT o = mainOrigin(lh::testing::kXvfbWidth, lh::testing::kXvfbHeight);
    // The photo shows at 1:1 in either module's view, left of its control panel.
    const RECT area = offset(RECT{136, 76, 600, 560}, o);
    // The control panel's title bar: share's is blue, create's orange.
    const POINT title = {o.x + 828, o.y + 86};
    auto titleIs = [&](const Picture& s, bool blue) {
        const uint32_t v = s.at(title.x, title.y);
        const int r = int(v >> 16 & 0xFF), b = int(v & 0xFF);
        return blue ? b > r + 60 : r > b + 60;
    };
    // Share's view starts at the top of its window, where create has its toolbar.
    const POINT top = {o.x + 300, o.y + 90};
    Picture screen;
    auto waitFor = [&](uint32_t ownMark) {
        for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
            screen = xs.grab();
            if (!screen.pixels.empty() && count(screen, area, kRed) > 1000 &&
                findInBar(screen, o, pressed(ownMark)).x >= 0 && titleIs(screen, ownMark == kShareMark) &&
                near(screen.at(top.x, top.y), kRed) == (ownMark == kShareMark))
                return true;
        }
        return false;
    };
    auto click = [&](POINT q) {
        return lh::testing::runCommand("xdotool mousemove " + std::to_string(q.x) + " " + std::to_string(q.y) +
                                       " click 1");
    };
    Program p = start({(folder / "red.png").string(), "--module", "10"}, {{"LH_DISPLAY", ""}},
                      (sandbox() / "share_create_x11.log").string());
    ASSERT_TRUE(waitFor(kCreateMark)) << readFile(p.outputFile);
    const POINT share = findInBar(screen, o, kShareMark);
    ASSERT_GE(share.x, 0);
    ASSERT_EQ(click(share), 0);
    EXPECT_TRUE(waitFor(kShareMark)) << "share shows the photo create had open";
    // The screenshot once the last repaints of the switch have landed.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    fs::create_directories(LH_SCREENSHOT_DIR);
    EXPECT_TRUE(writePng(std::string(LH_SCREENSHOT_DIR) + "/share_from_create_x11.png", xs.grab()));
    const POINT create = findInBar(screen, o, kCreateMark);
    ASSERT_GE(create.x, 0);
    ASSERT_EQ(click(create), 0);
    EXPECT_TRUE(waitFor(kCreateMark)) << "and create has it back";

    ASSERT_EQ(lh::testing::runCommand("xdotool key alt+F4"), 0);
    EXPECT_TRUE(waitForExit(p, kPatience).has_value()) << readFile(p.outputFile);
    stop(p);
}
