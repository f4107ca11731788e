// The suite started in the project manager: its frame with the photo book's
// workspace and the type combo (headless screenshot), and on a private X
// server the command bar's project button from the browser and back.
#include "MainWindow.h"
#include "ProgramRun.h"
#include "ProgramScreen.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include "orlo/OrloDLL.h"
#include "project_engine/LayerInfoList.h"
#include "project_engine/PageModel.h"
#include "project_engine/ProjectFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
using Clock = std::chrono::steady_clock;
// How long a state may take to come: a start on module 9 under the sanitizers
// takes about 15 s of processor time, twice that on a loaded machine.
constexpr auto kPatience = std::chrono::seconds(120);

// From the main window's top-left corner: the work area.
constexpr int kWorkLeft = 6, kWorkTop = 70;
// In the work area: the docked mini browser's pane, the album separator, the
// photo book's page view in the project area (right of the page it shows,
// left of the option panel that stands over the view's right side)
// and the control panel's face.
constexpr POINT kMiniPane = {54, 268}, kSeparator = {162, 168}, kPageView = {612, 168}, kControlPanel = {894, 268};
constexpr uint32_t kMiniPaneColour = 0xF4F6F8, kSeparatorColour = 0xB4C3DC, kPageViewColour = 0xEEF3FB,
                   kControlPanelColour = 0xF8F9FB;
// The module buttons' marks.
// A pressed button's mark is lighter.
constexpr uint32_t kProjectMark = 0xA06CD0, kBrowseMark = 0x4FA3E0;
constexpr uint32_t kProjectMarkPressed = 0xB389D9, kBrowseMarkPressed = 0x72B5E6;

// The program's per-user "Projects.ini" in this sandbox.
fs::path projectsIni() { return sandbox() / "home/.config/Brelvix/Lumenharbor/5.0/Projects/Projects.ini"; }

void writeProjectsIni(const std::string& text) {
    fs::create_directories(projectsIni().parent_path());
    std::ofstream(projectsIni()) << text;
}

// Photo-book project files whose previews are one colour each, listed as recent projects.
std::string recentProjects(const std::vector<COLORREF>& colours) {
    const fs::path dir = sandbox() / "projects";
    fs::create_directories(dir);
    std::string section = "[Recent Project]\n";
    for (size_t i = 0; i < colours.size(); ++i) {
        const std::string path = windowsPath(dir / ("book" + std::to_string(i) + ".prj"));
        ProjectFileWriter w(path.c_str(), 13, true, false);
        HGLOBAL picture = OrloDibNew(60, 45, 24, 0, colours[i]);
        w.AddThumbnail(picture, 1, 1);
        GlobalFree(picture);
        EXPECT_EQ(w.Close(), 1) << path;
        section += "File" + std::to_string(i) + "=" + path + "\n";
    }
    return section;
}

// The wizard's top-left corner: the last row of its title band, 29 pixels
// down, is the title colour from x = 1 to 420; {-1, -1} when it is not shown.
constexpr uint32_t kWizardTitle = 0x335275;
POINT findWizard(const Picture& s, POINT work) {
    for (int y = std::max(0, work.y); y + 1 < s.height; ++y)
        for (int x = std::max(0, work.x); x + 421 < s.width; ++x)
            if (s.at(x, y) == kWizardTitle && s.at(x + 419, y) == kWizardTitle && s.at(x + 200, y) == kWizardTitle &&
                s.at(x, y + 1) != kWizardTitle)
                return POINT{x - 1, y - 29};
    return POINT{-1, -1};
}
// In the wizard: the first recent-project tile's middle and the photo-book button's.
constexpr POINT kFirstRecent = {61, 236}, kPhotoBookButton = {172, 119}, kWizardClose = {365, 392},
                kNoShowBox = {134, 392};

bool near(uint32_t v, uint32_t colour, int tolerance = 12) {
    for (int shift : {16, 8, 0})
        if (std::abs(int(v >> shift & 0xFF) - int(colour >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

// The photo book's new-book wizard, by its title band.
bool showsBookWizard(const Picture& s) { return titleBandCorner(s).x >= 0; }

// The main screen: the folder panel, its separator, the project area and the control panel.
bool showsProjectManager(const Picture& s, POINT work) {
    auto at = [&](POINT p) { return s.at(work.x + p.x, work.y + p.y); };
    return near(at(kMiniPane), kMiniPaneColour, 6) && near(at(kSeparator), kSeparatorColour, 6) &&
           near(at(kPageView), kPageViewColour) && near(at(kControlPanel), kControlPanelColour, 4);
}

}  // namespace

TEST(ProjectProgram, TheProjectManagerShowsTheFolderPanelTheProjectAreaAndTheControlPanel) {
    fs::create_directories(LH_SCREENSHOT_DIR);
    std::string shot = std::string(LH_SCREENSHOT_DIR) + "/project_manager_photo_book.png";
    fs::remove(shot);
    writeProjectsIni("[Wizard Panel]\nNeverShow=1\n");
    Program p = start({"--headless", "--module", "9", "--screenshot", shot}, {{"LH_SCREEN", "1280x1024"}},
                      (sandbox() / "project_manager.log").string());
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
    Picture pic = readPng(shot);
    ASSERT_EQ(pic.width, 1280) << readFile(p.outputFile);
    POINT o = mainOrigin(1280, 1024);
    POINT work{o.x + kWorkLeft, o.y + kWorkTop};
    EXPECT_TRUE(showsProjectManager(pic, work))
        << std::hex << pic.at(work.x + kMiniPane.x, work.y + kMiniPane.y) << " "
        << pic.at(work.x + kSeparator.x, work.y + kSeparator.y) << " " << pic.at(work.x + kPageView.x, work.y + kPageView.y)
        << " " << pic.at(work.x + kControlPanel.x, work.y + kControlPanel.y);
    EXPECT_GE(findInBar(pic, o, kProjectMarkPressed).x, 0) << "the project button shows pressed";
    // The same picture under the names the project manager's issues give it.
    for (const char* name : {"/project_shell.png", "/project_main.png"}) {
        std::error_code error;
        fs::copy_file(shot, std::string(LH_SCREENSHOT_DIR) + name, fs::copy_options::overwrite_existing, error);
        EXPECT_FALSE(error) << error.message();
    }
}

TEST(ProjectProgram, TheFirstSwitchToProjectsShowsTheWizardWithTheRecentProjects) {
    const std::vector<COLORREF> colours{RGB(200, 40, 40), RGB(40, 160, 60), RGB(40, 60, 200)};
    writeProjectsIni(recentProjects(colours));
    fs::create_directories(LH_SCREENSHOT_DIR);
    std::string shot = std::string(LH_SCREENSHOT_DIR) + "/project_wizard.png";
    fs::remove(shot);
    Program p = start({"--headless", "--module", "9", "--screenshot", shot}, {{"LH_SCREEN", "1280x1024"}},
                      (sandbox() / "project_wizard.log").string());
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
    Picture pic = readPng(shot);
    ASSERT_EQ(pic.width, 1280) << readFile(p.outputFile);
    POINT o = mainOrigin(1280, 1024);
    POINT wizard = findWizard(pic, POINT{o.x + kWorkLeft, o.y + kWorkTop});
    ASSERT_GE(wizard.x, 0) << "the wizard shows";
    // The first tile shows the first recent project's preview.
    const uint32_t first = pic.at(wizard.x + kFirstRecent.x, wizard.y + kFirstRecent.y);
    EXPECT_TRUE(near(first, 0xC82828, 16)) << std::hex << first;
}

// On a private X server: the project button from the browser shows the wizard;
// its photo-book button, the control panel's wizard button, a recent
// project's double click, the never-show box; then the control panel's
// auto-hide and the album separator; Browse brings the browser back.
TEST(ProjectProgram, TheWizardTheControlPanelAndTheSeparatorWorkOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    XScreen xs;
    ASSERT_TRUE(xs.open());
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    POINT o = mainOrigin(w, h);
    POINT work{o.x + kWorkLeft, o.y + kWorkTop};
    auto waitFor = [&](const std::function<bool(const Picture&)>& done, Picture* last) {
        for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
            *last = xs.grab();
            if (!last->pixels.empty() && done(*last))
                return true;
        }
        return false;
    };
    auto xdo = [&](const std::string& args) { return lh::testing::runCommand("xdotool " + args); };
    auto at = [](POINT q) { return std::to_string(q.x) + " " + std::to_string(q.y); };
    auto click = [&](POINT q) { return xdo("mousemove " + at(q) + " click 1"); };
    auto inWork = [&](int x, int y) { return POINT{work.x + x, work.y + y}; };
    auto shoot = [&](const char* name) {
        // The last paints of what was waited for land first.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        fs::create_directories(LH_SCREENSHOT_DIR);
        EXPECT_TRUE(writePng(std::string(LH_SCREENSHOT_DIR) + "/" + name, xs.grab())) << name;
    };
    // The control panel's right-anchored parts in the work area of the default window size.
    const int panelLeft = host::kDefaultWidth - 2 * kWorkLeft - 196;
    const POINT wizardButton = inWork(panelLeft + 95, 107), autoHideBox = inWork(panelLeft + 20, 18),
                rightEdge = inWork(host::kDefaultWidth - 2 * kWorkLeft - 3, 400),
                pageArea = inWork(kPageView.x, 300);
    ASSERT_TRUE(work.x + host::kDefaultWidth < w + kWorkLeft && work.y + 400 < h) << "the screen is too small";

    writeProjectsIni(recentProjects({RGB(200, 40, 40)}));
    Program p = start({}, {{"LH_DISPLAY", ""}}, (sandbox() / "project_x11.log").string());
    Picture screen;
    POINT project{-1, -1}, browse{-1, -1};
    ASSERT_TRUE(waitFor(
        [&](const Picture& s) {
            project = findInBar(s, o, kProjectMark);
            browse = findInBar(s, o, kBrowseMarkPressed);
            return project.x >= 0 && browse.x >= 0;
        },
        &screen))
        << readFile(p.outputFile);
    auto workspace = [&](const Picture& s) { return showsProjectManager(s, work); };
    POINT wizard{-1, -1};
    auto wizardShown = [&](const Picture& s) {
        wizard = findWizard(s, work);
        return wizard.x >= 0;
    };
    auto wizardGone = [&](const Picture& s) { return findWizard(s, work).x < 0 && workspace(s); };
    // Escape again until the wizard has gone: a key sent before the dialog has
    // the focus is not its.
    auto closeBookWizard = [&] {
        for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
            xdo("key Escape");
            for (auto step = Clock::now() + std::chrono::seconds(2); Clock::now() < step;) {
                const Picture s = xs.grab();
                if (!s.pixels.empty() && !showsBookWizard(s))
                    return true;
            }
        }
        return false;
    };
    EXPECT_FALSE(workspace(screen)) << "the browser comes first";
    // Browse, clicked again until the browser shows with its button pressed: a
    // click while the project module is still busy opening a project is
    // refused, and the project's pages alone would also hide the empty page.
    auto backToBrowser = [&] {
        for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
            click(browse);
            for (auto step = Clock::now() + std::chrono::seconds(5); Clock::now() < step;) {
                const Picture s = xs.grab();
                if (!s.pixels.empty() && findInBar(s, o, kBrowseMarkPressed).x >= 0 &&
                    findInBar(s, o, kProjectMark).x >= 0 && !workspace(s))
                    return true;
            }
        }
        return false;
    };

    // A busy program refuses a switch it gets while still leaving a module: the
    // Projects button is clicked again until the wizard shows (while it shows,
    // the main window takes no clicks).
    auto toProjects = [&] {
        return sendUntil([&] { return click(project); },
                         [&] {
                             screen = xs.grab();
                             return !screen.pixels.empty() && wizardShown(screen);
                         },
                         std::chrono::seconds(10));
    };

    // The first activation shows the wizard; the photo-book button closes it onto the photo book.
    ASSERT_TRUE(toProjects()) << "the first switch shows the wizard";
    EXPECT_TRUE(waitFor(
        [&](const Picture& s) {
            return wizardShown(s) && near(s.at(wizard.x + kFirstRecent.x, wizard.y + kFirstRecent.y), 0xC82828, 16);
        },
        &screen))
        << "the recent project's preview";
    shoot("project_wizard_x11.png");
    ASSERT_EQ(click(POINT{wizard.x + kPhotoBookButton.x, wizard.y + kPhotoBookButton.y}), 0);
    // The photo book opens its own new-book wizard; Escape closes it onto a new book.
    ASSERT_TRUE(waitFor([&](const Picture& s) { return showsBookWizard(s); }, &screen))
        << "the photo book asks for its new book";
    // A window manager's focus on the main window that comes while the wizard
    // runs (as a late one after the first wizard went) leaves the keys with
    // the wizard: here the focus goes to the root and back to the main window.
    XSetInputFocus(xs.display(), PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(xs.display(), False);
    ASSERT_EQ(xdo("search --name '^Lumenharbor$' windowfocus"), 0);
    ASSERT_TRUE(closeBookWizard()) << "Escape closes the photo book's wizard";
    EXPECT_TRUE(waitFor(wizardGone, &screen)) << "the photo-book button starts the photo book";
    EXPECT_GE(findInBar(screen, o, kProjectMarkPressed).x, 0);
    shoot("project_shell_x11.png");

    // The control panel's wizard button opens it again; a recent project's double click opens it.
    ASSERT_EQ(click(wizardButton), 0);
    ASSERT_TRUE(waitFor(wizardShown, &screen)) << "the control panel reopens the wizard";
    shoot("project_wizard_reopened_x11.png");
    ASSERT_EQ(xdo("mousemove " + at(POINT{wizard.x + kFirstRecent.x, wizard.y + kFirstRecent.y}) +
                  " click --repeat 2 --delay 60 1"),
              0);
    EXPECT_TRUE(waitFor(wizardGone, &screen)) << "the double click opens the project in its module";

    // Never show again, then Close: back in the browser, and Projects opens without the wizard.
    ASSERT_TRUE(backToBrowser()) << "Browse leaves the opened project";
    ASSERT_TRUE(toProjects()) << "every activation shows the wizard";
    ASSERT_EQ(click(POINT{wizard.x + kNoShowBox.x, wizard.y + kNoShowBox.y}), 0);
    for (auto end = Clock::now() + kPatience; Clock::now() < end && readFile(projectsIni()).find("NeverShow=1") ==
                                                                     std::string::npos;)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(readFile(projectsIni()).find("NeverShow=1"), std::string::npos) << readFile(projectsIni());
    ASSERT_EQ(click(POINT{wizard.x + kWizardClose.x, wizard.y + kWizardClose.y}), 0);
    EXPECT_TRUE(waitFor([&](const Picture& s) { return findWizard(s, work).x < 0 && !workspace(s); }, &screen))
        << "Close with nothing started goes back to the browser";
    ASSERT_EQ(click(project), 0);
    EXPECT_TRUE(waitFor(workspace, &screen));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_LT(findWizard(xs.grab(), work).x, 0) << "never shown again";
    // The photo book, current again, asks for a new book once more.
    ASSERT_TRUE(waitFor([&](const Picture& s) { return showsBookWizard(s); }, &screen));
    ASSERT_TRUE(closeBookWizard());
    ASSERT_TRUE(waitFor(workspace, &screen));

    // Auto-hide: away from the panel it collapses to its tab, at the right edge it comes back.
    auto panelShown = [&](const Picture& s) {
        return near(s.at(work.x + kControlPanel.x, work.y + kControlPanel.y), kControlPanelColour, 4);
    };
    ASSERT_EQ(click(autoHideBox), 0);
    ASSERT_EQ(xdo("mousemove " + at(pageArea)), 0);
    EXPECT_TRUE(waitFor([&](const Picture& s) { return !panelShown(s); }, &screen)) << "the panel collapses";
    shoot("project_autohide_x11.png");
    ASSERT_EQ(xdo("mousemove " + at(POINT{rightEdge.x - 2, rightEdge.y}) + " sleep 0.1 mousemove " + at(rightEdge)), 0);
    EXPECT_TRUE(waitFor(panelShown, &screen)) << "the panel shows at the right edge";
    ASSERT_EQ(click(autoHideBox), 0);

    EXPECT_TRUE(waitFor(workspace, &screen)) << "without auto-hide the panel stays";

    // The separator drags the project area with it: the page view's left
    // end in the separator's row (work area) moves right.
    auto pageStart = [&](const Picture& s) {
        for (int x = kSeparator.x + 3; x < 700; ++x)
            if (near(s.at(work.x + x, work.y + kSeparator.y), kPageViewColour, 4))
                return x;
        return -1;
    };
    // Where the project area starts once the panel's switch has been laid out.
    int before = -1;
    ASSERT_TRUE(waitFor(
        [&](const Picture& s) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const int now = pageStart(s);
            const bool still = now > kSeparator.x && now == pageStart(xs.grab());
            before = now;
            return still;
        },
        &screen))
        << before;
    const POINT from = inWork(kSeparator.x + 1, kSeparator.y);
    ASSERT_EQ(xdoDrag(from.x, from.y, from.x + 30, from.y, 3), 0);
    EXPECT_TRUE(waitFor([&](const Picture& s) { return pageStart(s) >= before + 20; }, &screen))
        << "the project area follows the separator: " << before << " " << pageStart(screen);
    shoot("project_separator_x11.png");

    EXPECT_TRUE(backToBrowser()) << "Browse brings the browser back";

    ASSERT_EQ(xdo("key alt+F4"), 0);
    EXPECT_TRUE(waitForExit(p, kPatience).has_value()) << readFile(p.outputFile);
    stop(p);
}
