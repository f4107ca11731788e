// The find panel in the program on a real X server: the "b_find" toggle
// opens it, and the look-in list's browse entry opens the folder dialog,
// which Escape closes again.
#include "MainWindow.h"
#include "ProgramRun.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
using Clock = std::chrono::steady_clock;
constexpr auto kPatience = kStatePatience;

// Places in the browser's work area (below the title and command bars), as
// the default skin lays the task panel out with its headers closed.
constexpr int kWorkLeft = 6, kWorkTop = 70;
constexpr POINT kPhotoArea = {500, 300};
constexpr POINT kFindToggle = {907, 237};
constexpr POINT kLookInText = {864, 363};
constexpr POINT kLookInArrow = {951, 363};
// The look-in list: My Pictures, My Albums (the album source beside the
// program), Desktop, then "Browse"; no removable drive (the program sees an
// empty mount table) puts its entry before them.
constexpr int kListItemHeight = 18, kLookInBottom = 373, kBrowseItem = 3;
constexpr uint32_t kWhite = 0xFFFFFF;
// The task panel's face below its option bar, where the find panel opens.
constexpr uint32_t kPanelFace = 0xE4E8EE;

POINT mainOrigin(int screenWidth, int screenHeight) {
    return POINT{(screenWidth - std::min(host::kDefaultWidth, screenWidth)) / 2,
                 (screenHeight - std::min(host::kDefaultHeight, screenHeight)) / 2};
}

}  // namespace

TEST(FindProgram, TheBrowseEntryOpensTheFolderDialogOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    auto grab = [&] { return xs.grab(); };
    auto waitUntil = [&](const std::function<bool(const Picture&)>& done) {
        for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
            if (done(grab()))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    const POINT o = mainOrigin(w, h);
    auto at = [&](POINT q) { return POINT{o.x + kWorkLeft + q.x, o.y + kWorkTop + q.y}; };
    auto click = [&](POINT q) {
        POINT s = at(q);
        // The pointer rests a moment first: lists light the entry under it before a click chooses it.
        return lh::testing::runCommand("xdotool mousemove " + std::to_string(s.x) + " " + std::to_string(s.y) +
                                       " sleep 0.3 mousemove_relative 1 0 sleep 0.3 click 1");
    };
    auto dialogShown = [] { return lh::testing::runCommand("xdotool search --onlyvisible --name 'Browse for Folder' >/dev/null") == 0; };
    fs::create_directories(LH_SCREENSHOT_DIR);
    const std::string shot = std::string(LH_SCREENSHOT_DIR) + "/browser_find_folder_x11.png";

    const fs::path noMounts = sandbox() / "no_mounts";
    std::ofstream{noMounts};
    Program p = start({}, {{"LH_DISPLAY", ""}, {"LH_MOUNTINFO", noMounts.string()}},
                      (sandbox() / "find.log").string());
    ASSERT_TRUE(waitUntil([&](const Picture& pic) { return pic.at(at(kPhotoArea).x, at(kPhotoArea).y) == kWhite; }))
        << readFile(p.outputFile);

    // The task panel is drawn before its toggle is clicked: on a screen not yet
    // painted the look-in field's place may already be white, and the arrow's
    // click would then come before the panel exists.
    const POINT text = at(kLookInText);
    ASSERT_TRUE(waitUntil([&](const Picture& pic) { return pic.at(text.x, text.y) == kPanelFace; }))
        << "the task panel was not drawn; " << std::hex << grab().at(text.x, text.y);
    ASSERT_EQ(click(kFindToggle), 0);
    bool opened = waitUntil([&](const Picture& pic) { return pic.at(text.x, text.y) == kWhite; });
    if (!opened)
        writePng(shot, grab());
    ASSERT_TRUE(opened) << "the find panel did not open; " << readFile(p.outputFile);

    // The list drops down on the next turns of the program's loop: its
    // "Browse" item is clicked once the list covers the place.
    const POINT browse{kLookInText.x, kLookInBottom + kBrowseItem * kListItemHeight + kListItemHeight / 2};
    const POINT browseAt = at(browse);
    const uint32_t underList = grab().at(browseAt.x, browseAt.y);
    ASSERT_EQ(click(kLookInArrow), 0);
    // Dropped down and painted: the item's place has changed and stays as it is from one look to the next.
    uint32_t seen = underList;
    EXPECT_TRUE(waitUntil([&](const Picture& pic) {
        const uint32_t now = pic.at(browseAt.x, browseAt.y), before = seen;
        seen = now;
        return now != underList && now == before;
    })) << "the list did not drop down";
    ASSERT_EQ(click(browse), 0);
    bool shown = false;
    for (auto end = Clock::now() + kPatience; Clock::now() < end && !shown;) {
        shown = dialogShown();
        if (!shown)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(writePng(shot, grab()));
    ASSERT_TRUE(shown) << "no folder dialog; " << readFile(p.outputFile);

    // Cancelled: the dialog goes and the program goes on. Escape is sent again
    // until it has gone: a key sent before the dialog has the focus is not its.
    bool gone = false;
    for (auto end = Clock::now() + kPatience; Clock::now() < end && !gone;) {
        ASSERT_EQ(lh::testing::runCommand("xdotool key Escape"), 0);
        for (auto step = Clock::now() + std::chrono::seconds(2); Clock::now() < step && !gone;) {
            gone = !dialogShown();
            if (!gone)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    EXPECT_TRUE(gone);
    ASSERT_EQ(lh::testing::runCommand("xdotool key alt+F4"), 0);
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
}
