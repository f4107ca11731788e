// The suite started as a person starts it: the folder tree shows the album
// source's node over two albums and the removable-drive source's node over
// a card in E:, headless, with a screenshot; and under a private X server a
// photo pasted into an album is in the album file once the album is left.
#include "MainWindow.h"
#include "ProgramRun.h"
#include "XScreen.h"
#include "XvfbRun.h"

#include "folioset/Folioset.h"
#include "model/AlbumSave.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(30);

// From the main window's top-left corner: the tree panel in the work area.
constexpr int kWorkLeft = 6, kWorkTop = 70;
constexpr RECT kTreePanel = {6, 6, 206, 543};
// The node icons' main colours: the album's cover and the card's body.
constexpr uint32_t kAlbumRed = 0x8E2F26, kCardBlue = 0x255E94;
constexpr RECT kPhotoArea = {212, 36, 776, 575};
constexpr uint32_t kGrey = 0x606060, kGreen = 0x30A030, kSelectedFrame = 0x5860FF;

// Flat photos of one colour, written as JPEG files.
void flatPhotos(const fs::path& folder, uint32_t colour, int count) {
    fs::create_directories(folder);
    fs::path ppm = sandbox() / "flat.ppm";
    std::string pixels;
    for (int i = 0; i < 96 * 72; ++i)
        pixels += {char(colour >> 16), char(colour >> 8), char(colour)};
    std::ofstream(ppm, std::ios::binary) << "P6\n96 72\n255\n" << pixels;
    for (int i = 0; i < count; ++i) {
        std::string file = (folder / ("p" + std::to_string(i) + ".jpg")).string();
        ASSERT_EQ(std::system(("cjpeg -quality 100 -outfile '" + file + "' '" + ppm.string() + "'").c_str()), 0);
    }
}

std::string albumFileOf(const std::string& name) {
    char folder[MAX_PATH] = "";
    EXPECT_TRUE(FoliosetGetAlbumFolder(folder));
    return std::string(folder) + "\\" + name + ".fls";
}

int albumCount(const std::string& name) {
    int count = 0;
    return FLS_GetFileNameList(0, albumFileOf(name).c_str(), &count, nullptr, 0) ? count : -1;
}

// An album of one small photo record per path, written by the album library.
void makeAlbum(const std::string& name, const std::vector<std::string>& photos) {
    char folder[MAX_PATH] = "";
    ASSERT_TRUE(FoliosetGetAlbumFolder(folder));
    std::vector<HGLOBAL> records;
    for (const std::string& photo : photos) {
        HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + 16);
        *static_cast<BITMAPINFOHEADER*>(GlobalLock(dib)) = BITMAPINFOHEADER{40, 2, 2, 1, 24, 0, 16, 0, 0, 0, 0};
        GlobalUnlock(dib);
        records.push_back(browser::BuildAlbumItem(dib, photo.c_str(), nullptr, 1, 1, 1));
        GlobalFree(dib);
    }
    AlbumFileInfo info = {};
    lstrcpynA(info.title, name.c_str(), kAlbumTitleBytes);
    info.count = static_cast<uint32_t>(records.size());
    info.records = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, records.size() * 4 + 4);
    auto* table = static_cast<uint8_t*>(GlobalLock(info.records));
    for (size_t i = 0; i < records.size(); ++i) {
        uint32_t ref = FoliosetRecordRef(records[i]);
        std::memcpy(table + i * 4, &ref, 4);
    }
    GlobalUnlock(info.records);
    ASSERT_TRUE(FoliosetWriteAlbum(0, (std::string(folder) + "\\" + name + ".fls").c_str(), &info));
    for (HGLOBAL record : records)
        GlobalFree(record);
    GlobalFree(info.records);
}

}  // namespace

TEST(SourcesProgram, TheTreeShowsMyAlbumsAndTheRemovableDrives) {
    fs::path photos = sandbox() / "photos";
    fs::create_directories(photos);
    std::ofstream(photos / "a.jpg") << "x";
    makeAlbum("Garden", {windowsPath(photos / "a.jpg")});
    makeAlbum("Holiday", {windowsPath(photos / "a.jpg")});
    fs::path card = sandbox() / "card";
    fs::create_directories(card / "DCIM");

    fs::create_directories(LH_SCREENSHOT_DIR);
    std::string shot = std::string(LH_SCREENSHOT_DIR) + "/browser_sources.png";
    fs::remove(shot);
    // Started on the desktop, the tree opens at its root.
    Program p = start({"--headless", "--screenshot", shot, std::getenv("XDG_DESKTOP_DIR")},
                      {{"LH_SCREEN", "1280x1024"}, {"LH_DRIVES", "E=" + card.string() + ":removable"}},
                      (sandbox() / "sources.log").string());
    EXPECT_EQ(waitForExit(p, kPatience), 0) << readFile(p.outputFile);
    stop(p);
    Picture pic = readPng(shot);
    ASSERT_EQ(pic.width, 1280) << readFile(p.outputFile);
    const int x0 = (1280 - std::min(host::kDefaultWidth, 1280)) / 2 + kWorkLeft;
    const int y0 = (1024 - std::min(host::kDefaultHeight, 1024)) / 2 + kWorkTop;
    auto seen = [&](uint32_t colour) {
        int top = -1;
        for (int y = y0 + kTreePanel.top; y < y0 + kTreePanel.bottom && top < 0; ++y)
            for (int x = x0 + kTreePanel.left; x < x0 + kTreePanel.right; ++x)
                if (pic.at(x, y) == colour) {
                    top = y;
                    break;
                }
        return top;
    };
    // Both nodes stand in the tree, the albums above the drives.
    const int albums = seen(kAlbumRed), drives = seen(kCardBlue);
    EXPECT_GE(albums, 0) << readFile(p.outputFile);
    EXPECT_GE(drives, 0) << readFile(p.outputFile);
    EXPECT_LT(albums, drives);
}

namespace {

bool near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 6)
            return false;
    return true;
}

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool empty() const { return right < left; }
};

}  // namespace

TEST(SourcesProgram, APhotoPastedIntoAnAlbumIsWrittenBackWhenTheAlbumIsLeftOnX11) {
    LH_RUN_UNDER_XVFB();
    if (!lh::testing::haveProgram("xdotool") || !lh::testing::haveProgram("cjpeg"))
        GTEST_SKIP() << "xdotool or cjpeg is missing";
    fs::path desktop = std::getenv("XDG_DESKTOP_DIR");
    flatPhotos(desktop / "Photos", kGrey, 1);
    flatPhotos(sandbox() / "garden", kGreen, 1);
    makeAlbum("Garden", {windowsPath(sandbox() / "garden" / "p0.jpg")});
    ASSERT_EQ(albumCount("Garden"), 1);

    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_TRUE(dpy);
    const int w = lh::testing::kXvfbWidth, h = lh::testing::kXvfbHeight;
    const int x0 = (w - std::min(host::kDefaultWidth, w)) / 2 + kWorkLeft;
    const int y0 = (h - std::min(host::kDefaultHeight, h)) / 2 + kWorkTop;
    auto grab = [&](const RECT& r, uint32_t colour, int below = -1, int above = 1 << 30) {
        Box box;
        XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), x0 + r.left, y0 + r.top, r.right - r.left,
                                r.bottom - r.top, AllPlanes, ZPixmap);
        if (!img)
            return box;
        for (int y = 0; y < r.bottom - r.top; ++y)
            for (int x = 0; x < r.right - r.left; ++x) {
                const int sy = y0 + r.top + y;
                if (sy <= below || sy >= above || !near(static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFF, colour))
                    continue;
                box.left = std::min(box.left, x0 + r.left + x);
                box.right = std::max(box.right, x0 + r.left + x);
                box.top = std::min(box.top, sy);
                box.bottom = std::max(box.bottom, sy);
            }
        XDestroyImage(img);
        return box;
    };
    auto waitUntil = [&](auto done) {
        for (auto end = Clock::now() + kPatience; Clock::now() < end;) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    auto click = [&](int x, int y) {
        return lh::testing::runCommand("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    };

    // Started on the desktop, the tree opens at its root.
    Program p = start({std::getenv("XDG_DESKTOP_DIR")}, {{"LH_DISPLAY", ""}}, (sandbox() / "albums_x11.log").string());
    // The albums' node, with its albums listed below it once the tree is filled.
    // The tree is filled row by row: wait until the albums' node and the
    // desktop's folders above it stand still.
    Box albums, folders;
    ASSERT_TRUE(waitUntil([&] {
        Box now = grab(kTreePanel, kAlbumRed);
        Box above = now.empty() ? Box{} : grab(kTreePanel, 0xF0C850, -1, now.top - 2);
        bool still = !now.empty() && !above.empty() && now.top == albums.top && above.bottom == folders.bottom;
        albums = now;
        folders = above;
        return still;
    })) << readFile(p.outputFile);
    const int row = 16, label = albums.right + 30;
    const int garden = albums.top + row + 6;

    // The album shows its photo; the desktop's "Photos" folder (the lowest
    // folder above the albums) shows the grey one.
    ASSERT_EQ(click(label, garden), 0);
    ASSERT_TRUE(waitUntil([&] { return !grab(kPhotoArea, kGreen).empty(); })) << readFile(p.outputFile);
    ASSERT_EQ(click(label, folders.bottom - 4), 0);
    ASSERT_TRUE(waitUntil([&] { return grab(kPhotoArea, kGreen).empty() && !grab(kPhotoArea, kGrey).empty(); }));

    // Copy the grey photo, paste it into the album.
    // A click selects it (its frame shows) once the view takes clicks.
    Box grey = grab(kPhotoArea, kGrey);
    ASSERT_TRUE(waitUntil([&] {
        click((grey.left + grey.right) / 2, (grey.top + grey.bottom) / 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return !grab(kPhotoArea, kSelectedFrame).empty();
    }));
    ASSERT_EQ(lh::testing::runCommand("xdotool key ctrl+c"), 0);
    ASSERT_EQ(click(label, garden), 0);
    ASSERT_TRUE(waitUntil([&] { return !grab(kPhotoArea, kGreen).empty(); }));
    // The photo area takes the keys: a click on its empty part, then paste.
    // Ctrl+V does nothing while the album's scan still runs, so it is pressed
    // again until the shortcut stands in the album's working folder (written
    // while the key is handled).
    ASSERT_EQ(click(x0 + kPhotoArea.right - 40, y0 + kPhotoArea.bottom - 40), 0);
    char temp[MAX_PATH] = "";
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    std::string working = std::string(temp).substr(2) + "Albums";
    std::replace(working.begin(), working.end(), '\\', '/');
    auto workingFiles = [&] {
        int n = 0;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(working, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            n += it->is_regular_file(ec) ? 1 : 0;
        return n;
    };
    const int shortcutsBefore = workingFiles();
    bool pasted = false;
    for (int press = 0; press < 4 && !pasted; ++press) {
        ASSERT_EQ(lh::testing::runCommand("xdotool key ctrl+v"), 0);
        for (auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end && !pasted;
             std::this_thread::sleep_for(std::chrono::milliseconds(100)))
            pasted = workingFiles() > shortcutsBefore;
    }
    ASSERT_TRUE(pasted) << working << " " << shortcutsBefore;
    ASSERT_TRUE(waitUntil([&] { return !grab(kPhotoArea, kGrey).empty(); })) << readFile(p.outputFile);
    fs::create_directories(LH_SCREENSHOT_DIR);
    XScreen().screenshot("browser_album_paste_x11.png");

    // Leaving the album writes it back with the pasted photo.
    ASSERT_EQ(click(label, folders.bottom - 4), 0);
    EXPECT_TRUE(waitUntil([&] { return albumCount("Garden") == 2; })) << albumCount("Garden");
    stop(p);
    XCloseDisplay(dpy);
}
