// The browser's screens as a person brings them up in the running program,
// each checked by what shows and written as a screenshot: the start wizard
// with a recent photo (headless); under a private X server, driven by
// xdotool, the task panel's sort and find panels and a search by name, a
// photo's context menu with its file information and the save-to-album
// dialog, a memory card's photos copied through the get-photos steps, and a
// cut folder and a new folder's name being edited in the folder tree, and
// the progress of many photos saved to an album.
#include "MainWindow.h"
#include "ProgramRun.h"
#include "ProgramScreen.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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
// A start under the sanitizers on a loaded machine, up to its first folder's
// thumbnails; and a copy or save of many photos there.
constexpr auto kStartPatience = std::chrono::seconds(120);
// Photos saved under the progress dialog.
constexpr int kLargePhotos = 150;
// How long a right click's menu may take before the click is sent again.
constexpr auto kMenuWait = std::chrono::seconds(5);

// From the main window's corner to the work area below the title and command bars.
constexpr int kWorkLeft = 6, kWorkTop = 70;
// The photo area, from the work area's corner.
constexpr int kAreaLeft = 212, kAreaTop = 6, kAreaRight = 776, kAreaBottom = 575;
// The task panel as the default skin lays it out with its headers closed,
// from the work area's corner: the sort and find toggles, and in the find
// panel its search text, the "search in names" box and the find button.
constexpr POINT kSortToggle = {835, 237}, kFindToggle = {907, 237};
constexpr POINT kSearchText = {872, 278}, kSearchInNames = {795, 301}, kFindButton = {919, 394};
// The save-to-album dialog's OK and cancel buttons; the dialog stands centred
// on the browser. The progress dialog's bar.
constexpr POINT kAlbumOk = {560, 345}, kAlbumCancel = {647, 343};
constexpr uint32_t kProgressBar = 0x4FA3E0;
// The get-photos steps stand centred on the browser: the start wizard's
// "Memory card", and the OK buttons of the offer, the choosing step and the last step.
constexpr POINT kWizardMemoryCard = {592, 252}, kOfferOk = {560, 344}, kChooseOk = {560, 480}, kDoneOk = {648, 344};
// The folder pane's "include subfolders" box, below the tree.
constexpr POINT kSubfolderBox = {10, 548};
// The title band of the browser's dialogs.
constexpr uint32_t kTitleBand = 0x304E70;
// The folder tree's panel, from the work area's corner; the system image
// list's folder yellow and the desktop root's blue; the selected text's band.
constexpr RECT kTreePanel = {6, 6, 206, 543};
constexpr uint32_t kFolderYellow = 0xF0C850, kDesktopBlue = 0x4F9CE0, kSelectedText = 0x0A246A;
// A place of the photo area below the thumbnails.
constexpr POINT kEmptyArea = {500, 450};
// Below the toggles, where the sort or find panel opens.
constexpr int kPanelLeft = 786, kPanelTop = 250, kPanelRight = 976, kPanelBottom = 420;
// The start wizard's size in the default skin.
constexpr int kWizardWidth = 520, kWizardHeight = 300;
constexpr uint32_t kWhite = 0xFFFFFF, kMenuFace = 0xD4D0C8;

std::string settingsFile() {
    return (fs::path(std::getenv("XDG_CONFIG_HOME")) / "Brelvix" / "Lumenharbor" / "5.0.0" / "Lumenharbor.ini")
        .string();
}

void writeGreyJpeg(const fs::path& file, int g, int width, int height) {
    const fs::path ppm = sandbox() / "grey.ppm";
    std::ofstream(ppm, std::ios::binary) << "P6\n"
                                         << width << " " << height << "\n255\n"
                                         << std::string(static_cast<size_t>(width) * height * 3, char(g));
    EXPECT_EQ(std::system(("cjpeg -quality 100 -outfile '" + file.string() + "' '" + ppm.string() + "'").c_str()), 0);
}

std::string shotPath(const std::string& name) {
    fs::create_directories(LH_SCREENSHOT_DIR);
    const std::string path = std::string(LH_SCREENSHOT_DIR) + "/" + name;
    fs::remove(path);
    return path;
}

// The X screen of one program run under xdotool: clicks at places of the
// work area, and waits for what the screen shows.
class XWalk {
public:
    XWalk() : origin_(mainOrigin(lh::testing::kXvfbWidth, lh::testing::kXvfbHeight)) {}
    bool open() const { return screen_.open(); }
    const XScreen& screen() const { return screen_; }
    POINT at(POINT work) const { return POINT{origin_.x + kWorkLeft + work.x, origin_.y + kWorkTop + work.y}; }
    Picture grab() const { return screen_.grab(); }

    // Polls the screen until `done` holds of it (the last picture looked at stays in `last`).
    bool waitUntil(const std::function<bool(const Picture&)>& done, std::chrono::seconds patience = kPatience) {
        for (auto end = Clock::now() + patience; Clock::now() < end;) {
            last = grab();
            if (last.width > 0 && done(last))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // Waits until the screen stops changing (two pictures a moment apart are
    // the same): panels behind a dialog and its controls paint on later turns
    // of the program's loop. The settled picture stays in `last`.
    bool settle() {
        Picture before = grab();
        for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            last = grab();
            if (last.width > 0 && last.pixels == before.pixels)
                return true;
            before = last;
        }
        return false;
    }
    // A click with the pointer resting first, as a person's: controls light
    // what is under the pointer before a click acts on it.
    int click(POINT work, int button = 1) const {
        const POINT s = at(work);
        return xdo("mousemove " + std::to_string(s.x) + " " + std::to_string(s.y) +
                   " sleep 0.3 mousemove_relative 1 0 sleep 0.3 click " + std::to_string(button));
    }
    int clickScreen(POINT s, int button = 1) const {
        return xdo("mousemove " + std::to_string(s.x) + " " + std::to_string(s.y) +
                   " sleep 0.3 mousemove_relative 1 0 sleep 0.3 click " + std::to_string(button));
    }
    // A right click at a screen point; the context menu drops from the
    // pointer, its face filling a box right of and below it. A busy program
    // may never answer a click, so it is sent again while no menu shows; a
    // click that meets a menu come late falls on its border and leaves it open.
    bool openMenu(POINT at) {
        return sendUntil([&] { return clickScreen(at, 3); },
                         [&] {
                             last = grab();
                             const Box menu = boxOf(last, kMenuFace, at.x, at.y, at.x + 200, at.y + 200);
                             return last.width > 0 && !menu.empty() && menu.width() > 60 && menu.height() > 60;
                         },
                         kMenuWait);
    }
    // The bounding box of a grey in the photo area.
    Box photo(const Picture& pic, int g) const {
        const POINT a = at({kAreaLeft, kAreaTop}), b = at({kAreaRight, kAreaBottom});
        return boxOf(pic, grey(g), a.x, a.y, b.x, b.y);
    }
    // Pixels that differ between two pictures inside a rectangle of the work area.
    // Dark pixels (text, check marks) inside a rectangle of the screen.
    static int dark(const Picture& pic, POINT s0, POINT s1) {
        int n = 0;
        for (int y = std::max(0, int(s0.y)); y < std::min(int(s1.y), pic.height); ++y)
            for (int x = std::max(0, int(s0.x)); x < std::min(int(s1.x), pic.width); ++x) {
                const uint32_t v = pic.at(x, y);
                n += (v >> 16 & 0xFF) < 0x90 && (v >> 8 & 0xFF) < 0x90 && (v & 0xFF) < 0x90 ? 1 : 0;
            }
        return n;
    }
    static int changed(const Picture& a, const Picture& b, POINT s0, POINT s1) {
        int n = 0;
        for (int y = std::max(0, int(s0.y)); y < std::min({int(s1.y), a.height, b.height}); ++y)
            for (int x = std::max(0, int(s0.x)); x < std::min({int(s1.x), a.width, b.width}); ++x)
                n += a.at(x, y) != b.at(x, y) ? 1 : 0;
        return n;
    }

    Picture last;

private:
    XScreen screen_;
    POINT origin_;
};

// Alt+F4 closes the program, which ends cleanly.
void closeProgram(Program& p) {
    EXPECT_EQ(xdo("key alt+F4"), 0);
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
}

}  // namespace

// A recent photo in the settings: the start wizard opens over the browser and
// its recent strip shows that photo's thumbnail.
TEST(ScreensProgram, TheStartWizardShowsTheRecentPhoto) {
    const fs::path recent = sandbox() / "Recent";
    fs::create_directories(recent);
    constexpr int kRecentGrey = 0x50;
    writeGreyJpeg(recent / "beach.jpg", kRecentGrey, 320, 240);
    {
        std::ofstream ini(settingsFile());
        ini << "[BrwoseWizard]\nCHECKWIZARD1=1\n[BS_RecentPhotos]\nRECENT_BS_FILE1="
            << windowsPath(recent / "beach.jpg") << "\n";
    }
    const std::string shot = shotPath("browser_wizard.png");
    Program p = start({"--headless", "--screenshot", shot}, {{"LH_SCREEN", "1024x768"}},
                      (sandbox() / "wizard.log").string());
    EXPECT_EQ(waitForExit(p, std::chrono::seconds(60)), 0) << readFile(p.outputFile);
    stop(p);
    Picture pic = readPng(shot);
    ASSERT_EQ(pic.width, 1024) << readFile(p.outputFile);
    // The thumbnail is the photo's grey, scaled down into the strip: smaller
    // than the photo, not a speck, and inside the wizard in the screen's middle.
    const int left = (pic.width - kWizardWidth) / 2, top = (pic.height - kWizardHeight) / 2;
    Box thumb = boxOf(pic, grey(kRecentGrey), left, top - 40, left + kWizardWidth, top + kWizardHeight + 40);
    ASSERT_FALSE(thumb.empty()) << "no recent photo shown; " << readFile(p.outputFile);
    EXPECT_GE(thumb.width(), 24);
    EXPECT_LT(thumb.width(), 160);
    EXPECT_GT(thumb.width(), thumb.height()) << "the photo's shape";
}

// The task panel's sort toggle opens the sort panel; the find toggle opens
// the find panel, where a name searched for in My Pictures leaves just the
// photos of that name in the photo area.
TEST(ScreensProgram, TheSortAndFindPanelsOpenAndASearchByNameShowsItsPhotosOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const fs::path pictures = std::getenv("XDG_PICTURES_DIR");
    fs::create_directories(pictures);
    constexpr int kHoliday1 = 0x40, kHoliday2 = 0x80, kGarden = 0xC0;
    writeGreyJpeg(pictures / "holiday1.jpg", kHoliday1, 96, 72);
    writeGreyJpeg(pictures / "holiday2.jpg", kHoliday2, 96, 72);
    writeGreyJpeg(pictures / "garden.jpg", kGarden, 96, 72);
    XWalk walk;
    ASSERT_TRUE(walk.open());
    Program p = start({pictures.string()}, {{"LH_DISPLAY", ""}}, (sandbox() / "find.log").string());
    auto shows = [&](const Picture& pic, int g) {
        Box b = walk.photo(pic, g);
        return !b.empty() && b.width() >= 40;
    };
    ASSERT_TRUE(walk.waitUntil([&](const Picture& pic) {
        return shows(pic, kHoliday1) && shows(pic, kHoliday2) && shows(pic, kGarden);
    }, kStartPatience)) << readFile(p.outputFile);

    // The sort panel opens below the toggles; its boxes are white.
    const POINT p0 = walk.at({kPanelLeft, kPanelTop}), p1 = walk.at({kPanelRight, kPanelBottom});
    const Picture closed = walk.last;
    ASSERT_EQ(walk.click(kSortToggle), 0);
    EXPECT_TRUE(walk.waitUntil([&](const Picture& pic) {
        return XWalk::changed(closed, pic, p0, p1) > 500 && !boxOf(pic, kWhite, p0.x, p0.y, p1.x, p1.y).empty();
    })) << "the sort panel did not open; " << readFile(p.outputFile);
    // The pointer leaves the toggle, which goes back to its resting face.
    const POINT away = walk.at(kEmptyArea);
    ASSERT_EQ(xdo("mousemove " + std::to_string(away.x) + " " + std::to_string(away.y)), 0);
    EXPECT_TRUE(walk.settle());
    EXPECT_TRUE(writePng(shotPath("browser_task_panel.png"), walk.last));

    // The find panel: its search text is white where the sort panel had none.
    const POINT text = walk.at(kSearchText);
    ASSERT_EQ(walk.click(kFindToggle), 0);
    ASSERT_TRUE(walk.waitUntil([&](const Picture& pic) { return pic.at(text.x, text.y) == kWhite; }))
        << "the find panel did not open; " << readFile(p.outputFile);
    ASSERT_EQ(walk.click(kSearchText), 0);
    ASSERT_EQ(xdo("key ctrl+a"), 0);
    ASSERT_EQ(xdo("type --delay 30 holiday"), 0);
    ASSERT_EQ(walk.click(kSearchInNames), 0);
    ASSERT_EQ(walk.click(kFindButton), 0);
    EXPECT_TRUE(walk.waitUntil([&](const Picture& pic) {
        return shows(pic, kHoliday1) && shows(pic, kHoliday2) && walk.photo(pic, kGarden).empty();
    })) << "the search did not leave the two holiday photos; " << readFile(p.outputFile);
    EXPECT_TRUE(walk.settle());
    EXPECT_TRUE(writePng(shotPath("browser_search.png"), walk.last));

    closeProgram(p);
}

// A photo's context menu: "Properties" opens the file information over the
// browser, "Save to Album" the album dialog; Escape closes the one, Cancel the other.
TEST(ScreensProgram, APhotosContextMenuOpensItsFileInformationAndTheAlbumDialogOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const fs::path folder = sandbox() / "Quay";
    fs::create_directories(folder);
    constexpr int kQuay = 0x58;
    writeGreyJpeg(folder / "Quay at dusk.jpg", kQuay, 320, 240);
    XWalk walk;
    ASSERT_TRUE(walk.open());
    Program p = start({folder.string()}, {{"LH_DISPLAY", ""}}, (sandbox() / "menu.log").string());
    Box photo;
    ASSERT_TRUE(walk.waitUntil([&](const Picture& pic) {
        photo = walk.photo(pic, kQuay);
        return !photo.empty() && photo.width() >= 40;
    }, kStartPatience)) << readFile(p.outputFile);

    // Properties: the window of that title comes up and paints its face over the browser.
    ASSERT_TRUE(walk.openMenu(photo.centre())) << "no context menu; " << readFile(p.outputFile);
    const Picture before = walk.last;
    ASSERT_EQ(xdo("key r"), 0);
    WindowPlace info;
    ASSERT_TRUE(waitFor([&] { return (info = shownWindow("^File Information$")).shown(); }))
        << "no file information; " << readFile(p.outputFile);
    EXPECT_TRUE(walk.waitUntil([&](const Picture& pic) {
        return XWalk::changed(before, pic, {info.x, info.y}, {info.x + info.width, info.y + info.height}) >
               info.width * info.height / 2;
    })) << "the file information is not painted";
    EXPECT_TRUE(walk.settle());
    EXPECT_TRUE(writePng(shotPath("browser_file_info.png"), walk.last));
    ASSERT_EQ(xdo("key Escape"), 0);
    EXPECT_TRUE(waitFor([] { return !shownWindow("^File Information$").shown(); })) << "the file information stayed";

    // Save to Album: the dialog, its title band across the middle of the browser.
    ASSERT_TRUE(walk.settle());
    const Picture plain = walk.last;
    ASSERT_TRUE(walk.openMenu(photo.centre())) << "no context menu; " << readFile(p.outputFile);
    ASSERT_EQ(xdo("key s"), 0);
    const POINT m0 = walk.at({300, 200}), m1 = walk.at({700, 400});
    EXPECT_TRUE(walk.waitUntil([&](const Picture& pic) {
        return boxOf(pic, kTitleBand, m0.x, m0.y, m1.x, m1.y).width() > 380 && XWalk::changed(plain, pic, m0, m1) > 20000;
    })) << "no album dialog; " << readFile(p.outputFile);
    EXPECT_TRUE(walk.settle());
    EXPECT_TRUE(writePng(shotPath("browser_save_album.png"), walk.last));
    // Cancel: the dialog goes and the browser shows as before.
    ASSERT_EQ(walk.clickScreen(walk.at(kAlbumCancel)), 0);
    EXPECT_TRUE(walk.waitUntil([&](const Picture& pic) { return XWalk::changed(plain, pic, m0, m1) < 200; }))
        << "the album dialog stayed";

    closeProgram(p);
}

// A memory card in the drive and the start wizard on: "Memory card" offers to
// copy its photos, the next step shows them to choose from, the copying step
// follows the copy into My Pictures, and the last step says it is done.
TEST(ScreensProgram, TheStartWizardsMemoryCardCopiesTheCardsPhotosOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const fs::path card = sandbox() / "card", photos = card / "DCIM" / "100ABCDE";
    fs::create_directories(photos);
    // Flat colours the choosing step's thumbnails show (JPEG keeps them near enough).
    const std::vector<uint32_t> colours = {0xC83030, 0x30A040, 0x3040C8};
    for (size_t i = 0; i < colours.size(); ++i) {
        const fs::path ppm = sandbox() / "card.ppm";
        std::string pixels;
        for (int n = 0; n < 160 * 120; ++n)
            pixels += {char(colours[i] >> 16), char(colours[i] >> 8 & 0xFF), char(colours[i] & 0xFF)};
        std::ofstream(ppm, std::ios::binary) << "P6\n160 120\n255\n" << pixels;
        const fs::path jpeg = photos / ("IMG_000" + std::to_string(i + 1) + ".JPG");
        ASSERT_EQ(std::system(("cjpeg -quality 95 -outfile '" + jpeg.string() + "' '" + ppm.string() + "'").c_str()), 0);
    }
    // Enough more photos that their copy runs under its own step a while.
    constexpr int kMore = 120, kAll = 3 + kMore;
    for (int i = 0; i < kMore; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", i + 4);
        writeGreyJpeg(photos / name, 0x80, 160, 120);
    }
    std::ofstream(settingsFile()) << "[BrwoseWizard]\nCHECKWIZARD1=1\n";
    const fs::path pictures = std::getenv("XDG_PICTURES_DIR");
    fs::create_directories(pictures);
    auto copied = [&] {
        int n = 0;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(pictures, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            std::string ext = it->path().extension().string();
            n += (ext == ".JPG" || ext == ".jpg") && it->is_regular_file(ec) ? 1 : 0;
        }
        return n;
    };

    XWalk walk;
    ASSERT_TRUE(walk.open());
    // Looking for devices loads the scanner library, which keeps a copy of its
    // configuration path for good; loaded from the start, it stays loaded and
    // that block stays reachable, as the scanner tests keep it with dlopen.
    const char* asan = std::getenv("ASAN_OPTIONS");
    Program p = start({},
                      {{"LH_DISPLAY", ""},
                       {"LH_DRIVES", "X=" + card.string() + ":removable"},
                       {"LD_PRELOAD", "libsane.so.1"},
                       {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}},
                      (sandbox() / "card.log").string());
    // Each step's title band, across its width, inside the photo area.
    auto band = [&](const Picture& pic) {
        const POINT a = walk.at({kAreaLeft - 10, kAreaTop}), b = walk.at({kAreaRight + 10, kAreaBottom});
        return boxOf(pic, kTitleBand, a.x, a.y, b.x, b.y);
    };
    auto small = [](const Box& b) { return !b.empty() && b.width() > 380 && b.width() <= 430; };
    ASSERT_TRUE(walk.waitUntil([&](const Picture& pic) { return band(pic).width() > 480; }, kStartPatience))
        << "no start wizard; " << readFile(p.outputFile);

    // The offer: a small step low in the middle.
    ASSERT_EQ(walk.click(kWizardMemoryCard), 0);
    ASSERT_TRUE(walk.waitUntil([&](const Picture& pic) {
        const Box b = band(pic);
        return small(b) && b.top > walk.at({0, 220}).y;
    })) << "no offer to copy the card; " << readFile(p.outputFile);
    // The browser behind it is painted down to its "include subfolders" box.
    const POINT sub0 = walk.at(kSubfolderBox), sub1 = walk.at({kSubfolderBox.x + 190, kSubfolderBox.y + 18});
    EXPECT_TRUE(walk.waitUntil([&](const Picture& pic) { return XWalk::dark(pic, sub0, sub1) > 10; }));
    EXPECT_TRUE(walk.settle());
    EXPECT_TRUE(writePng(shotPath("browser_get_photos_offer.png"), walk.last));

    // The choosing step: tall, with each card photo's colour in its thumbnails.
    ASSERT_EQ(walk.click(kOfferOk), 0);
    ASSERT_TRUE(walk.waitUntil([&](const Picture& pic) {
        const Box b = band(pic);
        if (!small(b) || b.top > walk.at({0, 150}).y)
            return false;
        for (uint32_t c : colours) {
            const Box t = nearBoxOf(pic, c, b.left, b.top, b.right, b.top + 380, 12);
            if (t.empty() || t.width() < 60)
                return false;
        }
        return true;
    })) << "the card's photos are not shown to choose from; " << readFile(p.outputFile);
    // Each thumbnail's name and check box show below it.
    const Box step = band(walk.last);
    EXPECT_TRUE(walk.waitUntil([&](const Picture& pic) {
        return XWalk::dark(pic, {step.left + 12, step.top + 171}, {step.left + 130, step.top + 185}) > 20;
    })) << "no names below the thumbnails";
    EXPECT_TRUE(walk.settle());
    EXPECT_TRUE(writePng(shotPath("browser_get_photos.png"), walk.last));
    EXPECT_EQ(copied(), 0);

    // OK copies them all under the copying step, a little higher than the
    // offer, which names the photo being copied; then the last step stands
    // where the offer stood.
    ASSERT_EQ(walk.click(kChooseOk), 0);
    EXPECT_TRUE(walk.waitUntil([&](const Picture& pic) {
        const Box b = band(pic);
        return small(b) && b.top > walk.at({0, 150}).y && b.top < walk.at({0, 220}).y &&
               XWalk::dark(pic, {b.left + 12, b.top + 40}, {b.left + 290, b.top + 58}) > 20;
    })) << "no copying step; " << readFile(p.outputFile);
    EXPECT_TRUE(writePng(shotPath("browser_get_photos_copy.png"), walk.last));
    EXPECT_TRUE(walk.waitUntil([&](const Picture&) { return copied() >= kAll; }, kStartPatience))
        << "the photos were not copied; " << readFile(p.outputFile);
    ASSERT_TRUE(walk.waitUntil(
        [&](const Picture& pic) {
            const Box b = band(pic);
            return small(b) && b.top > walk.at({0, 220}).y;
        },
        kStartPatience))
        << "no last step; " << readFile(p.outputFile);
    EXPECT_TRUE(walk.settle());
    EXPECT_TRUE(writePng(shotPath("browser_get_photos_done.png"), walk.last));
    EXPECT_EQ(copied(), kAll);
    ASSERT_EQ(walk.click(kDoneOk), 0);
    EXPECT_TRUE(walk.waitUntil([&](const Picture& pic) { return band(pic).empty(); }));

    closeProgram(p);
}

// In the folder tree: a folder cut from its context menu is drawn faded, and
// "New Folder" on the desktop opens the new folder's name for editing; the
// name typed there is the folder made on the disk.
TEST(ScreensProgram, ACutFolderFadesAndANewFolderIsNamedInTheTreeOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const fs::path desktop = std::getenv("XDG_DESKTOP_DIR");
    for (const char* name : {"2003", "2004", "Trips"})
        fs::create_directories(desktop / name);
    XWalk walk;
    ASSERT_TRUE(walk.open());
    const POINT t0 = walk.at({kTreePanel.left, kTreePanel.top}), t1 = walk.at({kTreePanel.right, kTreePanel.bottom});
    // The rows of folder icons in the tree, top to bottom, as [top, bottom] bands; and their right edge.
    auto rows = [&](const Picture& pic, int* right) {
        std::vector<std::pair<int, int>> out;
        for (int y = t0.y; y < std::min(int(t1.y), pic.height); ++y) {
            bool any = false;
            for (int x = t0.x; x < t1.x; ++x)
                if (pic.at(x, y) == kFolderYellow) {
                    any = true;
                    *right = std::max(*right, x);
                }
            if (any && (out.empty() || out.back().second != y - 1))
                out.push_back({y, y});
            else if (any)
                out.back().second = y;
        }
        return out;
    };
    Program p = start({desktop.string()}, {{"LH_DISPLAY", ""}}, (sandbox() / "tree.log").string());
    // The tree is filled row by row: the desktop's three folders stand last, in name order.
    ASSERT_TRUE(walk.waitUntil([&](const Picture& pic) {
        int right = -1;
        return rows(pic, &right).size() >= 4;
    }, kStartPatience)) << readFile(p.outputFile);
    ASSERT_TRUE(walk.settle());
    int right = -1;
    const auto shown = rows(walk.last, &right);
    ASSERT_GE(shown.size(), 4u);
    const auto cut = shown[shown.size() - 3];
    const POINT cutLabel = {right + 20, (cut.first + cut.second) / 2};

    // "Cut" on "2003": its icon loses the folder yellow.
    ASSERT_TRUE(walk.openMenu(cutLabel)) << "no context menu; " << readFile(p.outputFile);
    ASSERT_EQ(xdo("key t"), 0);
    EXPECT_TRUE(walk.waitUntil([&](const Picture& pic) {
        return boxOf(pic, kFolderYellow, t0.x, cut.first, t1.x, cut.second + 1).empty();
    })) << "the cut folder is not drawn faded";

    // "New Folder" on the desktop root: an edit box over the new row, its name
    // selected. The right click selects the root's own row first, so the
    // selection is looked for below it: typing before the edit box opens would
    // go to the tree.
    const Box root = boxOf(walk.grab(), kDesktopBlue, t0.x, t0.y, t1.x, t1.y);
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(walk.openMenu({root.right + 20, root.centre().y})) << "no context menu; " << readFile(p.outputFile);
    ASSERT_EQ(xdo("key n"), 0);
    ASSERT_TRUE(walk.waitUntil([&](const Picture& pic) {
        Box selected = boxOf(pic, kSelectedText, t0.x, root.bottom + 1, t1.x, t1.y);
        return !selected.empty() && selected.width() > 40;
    })) << "no name open for editing; " << readFile(p.outputFile);
    EXPECT_TRUE(walk.settle());
    EXPECT_TRUE(writePng(shotPath("browser_tree_editing.png"), walk.last));

    ASSERT_EQ(xdo("type --delay 60 Harbour"), 0);
    ASSERT_EQ(xdo("key Return"), 0);
    EXPECT_TRUE(waitFor([&] { return fs::is_directory(desktop / "Harbour"); })) << readFile(p.outputFile);
    EXPECT_TRUE(fs::is_directory(desktop / "2003")) << "a cut folder stays until it is pasted";
    // The renamed folder's row stands in the tree (the cut one is still faded)
    // and the tree has done with the folder it shows before the program closes.
    EXPECT_TRUE(walk.waitUntil([&](const Picture& pic) {
        int r = -1;
        return rows(pic, &r).size() == shown.size();
    })) << "no row for the new folder";
    EXPECT_TRUE(walk.settle());

    closeProgram(p);
}

// Many large photos selected and saved to a new album: reading each whole
// takes long enough that the progress dialog stays up for seconds on a quiet
// machine. Its window stands over the browser, its bar grows while the album
// is written, and it goes when the album is done.
TEST(ScreensProgram, SavingManyPhotosToAnAlbumShowsItsProgressOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool"))
        GTEST_SKIP() << "xdotool is missing";
    const fs::path folder = sandbox() / "Trip";
    fs::create_directories(folder);
    // The first photo a grey of its own, to be found and clicked; the others
    // copies of one large photo.
    constexpr int kCount = kLargePhotos, kFirstGrey = 0x30;
    writeGreyJpeg(folder / "trip000.jpg", kFirstGrey, 640, 480);
    writeGreyJpeg(sandbox() / "large.jpg", 0x90, 2400, 1800);
    for (int i = 1; i < kCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "trip%03d.jpg", i);
        fs::copy_file(sandbox() / "large.jpg", folder / name);
    }
    XWalk walk;
    ASSERT_TRUE(walk.open());
    Program p = start({folder.string()}, {{"LH_DISPLAY", ""}}, (sandbox() / "progress.log").string());
    Box first;
    ASSERT_TRUE(walk.waitUntil([&](const Picture& pic) {
        first = walk.photo(pic, kFirstGrey);
        return !first.empty() && first.width() >= 40;
    }, kStartPatience)) << readFile(p.outputFile);
    // All photos selected: a click on the first, Ctrl+A right behind it. A
    // selected cell wears a blue band over its thumbnail's bottom (the only
    // blue of the grey photos' area), so the bands of the 16 cells shown are
    // far more blue than one band and a focus frame. Until they show, the two
    // are sent again (the click past the double-click time): once a screen tip
    // has come up over the clicked cell, Ctrl+A is not always taken.
    const POINT area0 = walk.at({kAreaLeft, kAreaTop}), area1 = walk.at({kAreaRight, kAreaBottom});
    auto blue = [&](const Picture& pic) {
        int n = 0;
        for (int y = area0.y; y < std::min(int(area1.y), pic.height); ++y)
            for (int x = area0.x; x < std::min(int(area1.x), pic.width); ++x) {
                const uint32_t v = pic.at(x, y);
                n += int(v & 0xFF) > int(v >> 16 & 0xFF) + 60 ? 1 : 0;
            }
        return n;
    };
    constexpr int kBandsOfAll = 5000;
    const std::string clickThenAll = "mousemove " + std::to_string(first.centre().x) + " " +
                                     std::to_string(first.centre().y) +
                                     " click 1 sleep 0.1 keydown ctrl sleep 0.1 key a sleep 0.1 keyup ctrl";
    ASSERT_TRUE(sendUntil([&] { return xdo(clickThenAll); }, [&] { return blue(walk.grab()) > kBandsOfAll; },
                          kMenuWait))
        << "not all photos are selected; " << readFile(p.outputFile);
    ASSERT_TRUE(walk.settle());
    ASSERT_TRUE(walk.openMenu(first.centre())) << "no context menu; " << readFile(p.outputFile);
    ASSERT_EQ(xdo("key s"), 0);
    const POINT m0 = walk.at({300, 200}), m1 = walk.at({700, 400});
    ASSERT_TRUE(walk.waitUntil([&](const Picture& pic) {
        return boxOf(pic, kTitleBand, m0.x, m0.y, m1.x, m1.y).width() > 380;
    })) << "no album dialog";
    // OK: the progress dialog takes its place, the same title band over the
    // browser (the skin's dialogs are the program's own windows there), and
    // its bar grows below the title while the album is written.
    ASSERT_EQ(walk.clickScreen(walk.at(kAlbumOk)), 0);
    auto progressBar = [&](const Picture& pic) {
        const Box band = boxOf(pic, kTitleBand, m0.x, m0.y, m1.x, m1.y);
        return band.width() > 380 ? boxOf(pic, kProgressBar, band.left, band.top, band.right, band.top + 110) : Box{};
    };
    Box bar;
    if (!walk.waitUntil([&](const Picture& pic) {
            bar = progressBar(pic);
            return !bar.empty() && bar.width() >= 8 && bar.height() >= 10 &&
                   XWalk::dark(pic, {bar.left, bar.bottom + 20}, {bar.left + 420, bar.bottom + 60}) > 20;
        })) {
        writePng(shotPath("browser_progress_failed.png"), walk.last);
        ADD_FAILURE() << "no progress shown; " << readFile(p.outputFile);
    }
    EXPECT_TRUE(writePng(shotPath("browser_progress.png"), walk.last));
    // The bar grows on while the dialog stays: the screenshot caught the save partway.
    EXPECT_TRUE(walk.waitUntil([&](const Picture& pic) {
        const Box later = progressBar(pic);
        return !later.empty() && later.width() > bar.width();
    })) << "the bar did not grow after the screenshot";
    EXPECT_TRUE(walk.waitUntil(
        [&](const Picture& pic) { return boxOf(pic, kTitleBand, m0.x, m0.y, m1.x, m1.y).empty(); }, kStartPatience))
        << "the progress dialog stayed; " << readFile(p.outputFile);

    closeProgram(p);
}
