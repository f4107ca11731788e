// The suite started as a person starts it: the folder tree shows the album
// source's node over two albums and the removable-drive source's node over
// a card in E:, headless, with a screenshot.
#include "MainWindow.h"
#include "ProgramRun.h"

#include "folioset/Folioset.h"
#include "model/AlbumSave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace host::testing;
constexpr auto kPatience = std::chrono::seconds(30);

// From the main window's top-left corner: the tree panel in the work area.
constexpr int kWorkLeft = 6, kWorkTop = 70;
constexpr RECT kTreePanel = {6, 6, 206, 543};
// The node icons' main colours: the album's cover and the card's body.
constexpr uint32_t kAlbumRed = 0x8E2F26, kCardBlue = 0x255E94;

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
    Program p = start({"--headless", "--screenshot", shot},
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
