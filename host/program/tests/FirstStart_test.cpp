// The program's first start as a new user meets it, done the way the
// README's start does it: a fresh profile, the copy hook registered for the
// user with lhregsvr, then the program with a screenshot. The browser opens
// with its start wizard over it; the screenshot shows both and the program
// ends by itself, headless and on X11.
#include "ProgramRun.h"
#include "ProgramScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
constexpr auto kPatience = std::chrono::seconds(60);
// The start wizard's size in the default skin.
constexpr int kWizardWidth = 520, kWizardHeight = 300;
// From the main window's left edge to the right of the folder tree's panel.
constexpr int kTreePanelWidth = 220;

fs::path distFolder() { return fs::path(LH_LUMENHARBOR).parent_path(); }

// A profile with nothing in it: the settings and the registry live in its
// configuration folder, as they do for a person (no test registry folder).
std::map<std::string, std::string> freshProfile(const std::string& name) {
    fs::path home = sandbox() / name;
    for (const char* sub : {"config", "data", "cache"})
        fs::create_directories(home / sub);
    return {{"XDG_CONFIG_HOME", (home / "config").string()},
            {"XDG_DATA_HOME", (home / "data").string()},
            {"XDG_CACHE_HOME", (home / "cache").string()},
            {"LH_REGISTRY_DIR", ""},
            // The browser opens its tree down to the photos folder: the home is a
            // drive of its own, so that the other tests' folders beside the
            // sandbox, which come and go, are not in the tree.
            {"LH_DRIVES", "P=" + (sandbox() / "home").string()}};
}

// The start wizard switched off, as a person who ticked "never show" has it.
void withoutWizard(const std::map<std::string, std::string>& profile) {
    fs::path ini = fs::path(profile.at("XDG_CONFIG_HOME")) / "Brelvix" / "Lumenharbor" / "5.0.0" / "Lumenharbor.ini";
    fs::create_directories(ini.parent_path());
    std::ofstream(ini) << "[BrwoseWizard]\nCHECKWIZARD1=0\n";
}

// What the README's start does before the program: registers the copy hook.
void registerCopyHook(const std::map<std::string, std::string>& profile) {
    std::string command = "env -u LH_REGISTRY_DIR XDG_CONFIG_HOME='" + profile.at("XDG_CONFIG_HOME") + "' '" +
                          (distFolder() / "lhregsvr").string() + "' '" + (distFolder() / "LHHook.dll").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_TRUE(fs::exists(fs::path(profile.at("XDG_CONFIG_HOME")) / "lumenharbor" / "registry"));
}

struct StartRun {
    std::optional<int> exit;
    std::string output;
    Picture picture;
};

StartRun screenshotRun(std::map<std::string, std::string> env, const std::vector<std::string>& extra,
                  const std::string& shot) {
    fs::remove(shot);
    std::vector<std::string> args = extra;
    args.insert(args.end(), {"--screenshot", shot, "--timing"});
    Program p = start(args, env, shot + ".log");
    StartRun r;
    r.exit = waitForExit(p, kPatience);
    stop(p);
    r.output = readFile(shot + ".log");
    r.picture = readPng(shot);
    return r;
}

// Where two pictures of one size differ, right of column x0: the bounding box.
Box differences(const Picture& a, const Picture& b, int x0) {
    Box box;
    if (a.width != b.width || a.height != b.height)
        return box;
    for (int y = 0; y < a.height; ++y)
        for (int x = std::max(0, x0); x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y)) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

// The program ran to its end by itself and said when it first painted, and
// right of the folder tree (which a start without the wizard opens to the
// last folder) its screenshot differs from one without the wizard just where
// the wizard stands, in the wizard's size.
void expectWizardOverBrowser(const StartRun& withWizard, const StartRun& without) {
    ASSERT_EQ(withWizard.exit, 0) << withWizard.output;
    EXPECT_EQ(withWizard.output.find("runtime error"), std::string::npos) << withWizard.output;
    EXPECT_NE(withWizard.output.find("first paint"), std::string::npos) << withWizard.output;
    ASSERT_EQ(without.exit, 0) << without.output;
    ASSERT_GT(withWizard.picture.width, 0) << withWizard.output;
    const Picture& pic = withWizard.picture;
    const int rightOfTree = mainOrigin(pic.width, pic.height).x + kTreePanelWidth;
    Box wizard = differences(pic, without.picture, rightOfTree);
    ASSERT_FALSE(wizard.empty()) << "the screenshot shows no wizard";
    EXPECT_LE(wizard.width(), kWizardWidth);
    EXPECT_LE(wizard.height(), kWizardHeight);
    EXPECT_GE(wizard.width(), kWizardWidth * 9 / 10);
    EXPECT_GE(wizard.height(), kWizardHeight * 9 / 10);
}

}  // namespace

TEST(FirstStart, WithTheCopyHookRegisteredTheBrowserStartsWithItsWizardHeadless) {
    auto profile = freshProfile("headless");
    registerCopyHook(profile);
    profile["LH_SCREEN"] = "1280x1024";
    fs::create_directories(LH_SCREENSHOT_DIR);
    StartRun first = screenshotRun(profile, {"--headless"}, std::string(LH_SCREENSHOT_DIR) + "/browser_start_wizard.png");

    auto plain = freshProfile("headless-plain");
    registerCopyHook(plain);
    withoutWizard(plain);
    plain["LH_SCREEN"] = "1280x1024";
    StartRun reference = screenshotRun(plain, {"--headless"}, (sandbox() / "no_wizard.png").string());
    expectWizardOverBrowser(first, reference);
    EXPECT_EQ(first.picture.width, 1280);
}

TEST(FirstStart, WithTheCopyHookRegisteredTheBrowserStartsWithItsWizardOnX11) {
    LH_RUN_UNDER_XVFB();
    auto profile = freshProfile("x11");
    registerCopyHook(profile);
    profile["LH_DISPLAY"] = "";
    StartRun first = screenshotRun(profile, {}, (sandbox() / "wizard_x11.png").string());

    auto plain = freshProfile("x11-plain");
    registerCopyHook(plain);
    withoutWizard(plain);
    plain["LH_DISPLAY"] = "";
    StartRun reference = screenshotRun(plain, {}, (sandbox() / "no_wizard_x11.png").string());
    expectWizardOverBrowser(first, reference);
    EXPECT_NE(first.output.find("x11 display"), std::string::npos) << first.output;
}

// Under a window manager, which frames the windows, the wizard's stacking
// over the main window is asked of the window manager: the server refuses
// no restack or put of the start.
TEST(FirstStart, UnderAWindowManagerTheStartSendsNoFaultyRequest) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::startWindowManager())
        GTEST_SKIP() << "openbox is missing";
    auto profile = freshProfile("openbox");
    registerCopyHook(profile);
    profile["LH_DISPLAY"] = "";
    StartRun first = screenshotRun(profile, {}, (sandbox() / "wizard_openbox.png").string());
    ASSERT_EQ(first.exit, 0) << first.output;
    // (A request in flight for a window the program has just destroyed may
    // still meet BadWindow; that one is harmless.)
    for (const char* refused : {"BadMatch", "BadValue"})
        EXPECT_EQ(first.output.find(refused), std::string::npos) << first.output;
    EXPECT_GT(first.picture.width, 0) << first.output;
}
