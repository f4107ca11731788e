#include "model/PathList.h"
#include "model/PhotoList.h"

#include "ListTestSupport.h"

#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace browser;
using namespace list_test;

class FakeViews : public PhotoListViews {
public:
    bool HasPhotoView() override { return photoView; }
    void EnableNavigation(int mask, int enable) override { navigation.push_back({mask, enable}); }
    void ShowPhoto(const PhotoListItem*, int n) override { shown.push_back(n); }
    bool photoView = false;
    std::vector<std::pair<int, int>> navigation;
    std::vector<int> shown;
};

class PhotoListTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::path lhres = fs::path(LHRES_DIST_DIR) / "LhRes.dll";
        ASSERT_EQ(ResLibrary::Load(windowsPath(lhres).c_str()), 1);
        // Every case starts from the first sort order, whatever an earlier case of the process stored.
        WritePrivateProfileStringA("USER", "LastSortOrder", nullptr, GetIniFilePath());
    }
    void TearDown() override { ResLibrary::Unload(); }

    std::unique_ptr<PhotoList> makeList(int mode = 3) {
        auto list = std::make_unique<PhotoList>();
        list->SetHost(&host);
        list->SetViews(&views);
        list->viewMode = mode;
        return list;
    }

    void scan(PhotoList& list, const fs::path& folder, int clear = 1) {
        list.SetFolder(windowsPath(folder).c_str());
        list.currentIndex = 0;
        list.StartScan(clear);
        waitForScan(list);
    }

    static std::vector<std::string> names(PhotoList& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.GetCount(); ++i) {
            char path[MAX_PATH];
            list.GetItemStoredPath(path, i);
            std::string p = path;
            out.push_back(p.substr(p.find_last_of('\\') + 1));
        }
        return out;
    }

    RecordingHost host;
    FakeViews views;
};

TEST_F(PhotoListTest, ThreePicturesInModeThree) {
    fs::path folder = makeFolder("Trip", {"c.jpg", "a.jpg", "b.jpg"});
    auto list = makeList(3);
    std::vector<int> order;
    list->loadObserver = [&](int position) { order.push_back(position); };
    scan(*list, folder);

    EXPECT_EQ(names(*list), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list->IsThumbnailLoaded(i), 1) << i;

    // The folder's status first, the count last.
    std::vector<std::string> statuses = host.statusTexts();
    auto folderStatus = std::find(statuses.begin(), statuses.end(), "Folder " + windowsPath(folder));
    ASSERT_NE(folderStatus, statuses.end());
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), "Trip: 3 photos");

    EXPECT_EQ(host.messages(PhotoList::kMsgViewsChanged).size(), 1u);
    auto sorted = host.messages(PhotoList::kMsgSorted);
    ASSERT_EQ(sorted.size(), 1u);
    EXPECT_EQ(sorted[0].w, 0u);
    auto scanned = host.messages(PhotoList::kMsgFolderScanned);
    ASSERT_EQ(scanned.size(), 1u);
    EXPECT_EQ(scanned[0].w, 1u);
    EXPECT_EQ(scanned[0].text, windowsPath(folder) + "\\");
    EXPECT_EQ(host.messages(PhotoList::kMsgScanStarted).size(), 1u);
}

TEST_F(PhotoListTest, LoadingFollowsTheTopAndWraps) {
    fs::path folder = makeFolder("Big", numbered(500));
    auto list = makeList(3);
    std::vector<int> order;
    PhotoList* raw = list.get();
    list->loadObserver = [&](int position) {
        order.push_back(position);
        if (position == 20) {
            raw->topIndex = 300;
            raw->NoteTopChanged();
        }
    };
    scan(*list, folder);
    ASSERT_EQ(list->GetCount(), 500);
    std::vector<int> expected;
    for (int i = 0; i <= 20; ++i)
        expected.push_back(i);
    for (int i = 300; i < 500; ++i)
        expected.push_back(i);
    for (int i = 21; i < 300; ++i)
        expected.push_back(i);
    EXPECT_EQ(order, expected);
}

TEST_F(PhotoListTest, SubfoldersOnAndOff) {
    std::vector<std::string> files = numbered(10);
    for (const std::string& f : numbered(5, "sub/s"))
        files.push_back(f);
    fs::path folder = makeFolder("Tree", files);
    fs::path flat = makeFolder("Flat", numbered(4));
    auto list = makeList(3);
    scan(*list, folder);
    ASSERT_EQ(list->GetCount(), 10);

    // On in an idle list: the top folder is kept, its subfolder added.
    list->includeSubfolders = 1;
    EXPECT_EQ(list->Reload(1), 1);
    waitForScan(*list);
    EXPECT_EQ(list->GetCount(), 15);
    std::vector<std::string> all = names(*list);
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), 15u) << "an item was duplicated";
    auto sorted = host.messages(PhotoList::kMsgSorted);
    ASSERT_FALSE(sorted.empty());
    EXPECT_EQ(static_cast<int>(sorted.back().w), -1);
    EXPECT_EQ(sorted.back().l, 0);

    // Off again: cleared and rescanned.
    list->includeSubfolders = 0;
    EXPECT_EQ(list->Reload(0), 1);
    waitForScan(*list);
    EXPECT_EQ(list->GetCount(), 10);

    // Off in a folder where only one folder was opened: nothing happens.
    scan(*list, flat);
    ASSERT_EQ(list->GetCount(), 4);
    size_t before = host.messages(PhotoList::kMsgFolderScanned).size();
    EXPECT_EQ(list->Reload(0), 0);
    EXPECT_EQ(list->IsScanning(), 0);
    EXPECT_EQ(host.messages(PhotoList::kMsgFolderScanned).size(), before);
}

// The host's thread changes the thumbnail size while the scan opens a
// folder after folder (each an album of the list) and appends their items;
// the sanitizer build catches a walk of the albums as they grow.
// A screenshot of a settled screen waits for the scan from the moment it is
// started, before its idle-priority thread has had a turn, and no longer than
// the scan lasts, stopped or not.
TEST_F(PhotoListTest, AScanIsWorkForTheScreenFromItsStartToItsEnd) {
    fs::path folder = makeFolder("ScreenWork", numbered(30));
    const int before = lh::win32::headless::screenWorkCount();
    for (bool stopEarly : {false, true}) {
        SCOPED_TRACE(stopEarly ? "stopped" : "to its end");
        auto list = makeList(3);
        list->SetFolder(windowsPath(folder).c_str());
        list->StartScan(1);
        EXPECT_GT(lh::win32::headless::screenWorkCount(), before);
        if (stopEarly)
            list->StopScan(1);
        waitForScan(*list);
        EXPECT_EQ(lh::win32::headless::screenWorkCount(), before);
    }
}

TEST_F(PhotoListTest, ThumbSizeChangesWhileTheScanOpensFolders) {
    std::vector<std::string> files;
    for (int f = 0; f < 120; ++f)
        files.push_back("d" + std::to_string(f) + "/p.jpg");
    fs::path folder = makeFolder("SizeWhileScanning", files);
    auto list = makeList(3);
    list->includeSubfolders = 1;
    list->SetFolder(windowsPath(folder).c_str());
    list->StartScan(1);
    // Each change reloads every item's thumbnail under the item lock, which
    // holds the scan back: the changes stop after a few seconds and the scan
    // is left to end on its own.
    int changes = 0;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
         list->IsScanning() && std::chrono::steady_clock::now() < end; ++changes) {
        list->SetThumbSize(changes % 2 ? 100 : 90, 70);
        pump();
    }
    waitForScan(*list);
    EXPECT_GT(changes, 0);
    EXPECT_EQ(list->GetCount(), 120);
}

TEST_F(PhotoListTest, ACellWindowIsBoundOnlyToAnItemOfThePage) {
    fs::path folder = makeFolder("Page", numbered(12));
    auto list = makeList(3);
    scan(*list, folder);
    ASSERT_EQ(list->GetCount(), 12);
    list->topIndex = 4;
    list->visibleCount = 4;
    HWND cell = host.window;
    struct Case {
        int slot;
        int boundItem;  // -1: nothing is bound
    } cases[] = {{0, 4}, {3, 7}, {4, -1}, {-1, -1}, {9, -1}};
    for (const Case& c : cases) {
        for (int i = 0; i < 12; ++i)
            list->SetCellWindow(i - 4, nullptr);
        list->SetCellWindow(c.slot, cell);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(list->Item(i)->cellWindow == cell, i == c.boundItem) << "slot " << c.slot << ", item " << i;
    }
}

// Binding a page's cells clears the cell windows left on items off the page.
// Checked against clearing by a walk over the whole list, step by step, while
// the page scrolls down, up and jumps, shrinks and grows, and while items are
// sorted, reversed and removed under the bound ones.
TEST_F(PhotoListTest, BindingCellsLeavesCellWindowsOnlyOnThePage) {
    fs::path folder = makeFolder("Binding", numbered(23));
    auto list = makeList(3);
    scan(*list, folder);
    ASSERT_EQ(list->GetCount(), 23);
    HWND cells[6];
    for (int s = 0; s < 6; ++s)
        cells[s] = reinterpret_cast<HWND>(static_cast<intptr_t>(0x1000 + s));
    // The walk over the whole list that binding must match.
    auto walk = [&](std::vector<HWND>& windows, int slot, HWND window) {
        const int count = static_cast<int>(windows.size());
        if (count == 0 || slot < 0 || slot >= list->visibleCount || list->topIndex + slot >= count)
            return;
        for (int i = 0; i < count; ++i)
            if (i < list->topIndex || i >= list->topIndex + list->visibleCount)
                windows[static_cast<size_t>(i)] = nullptr;
        windows[static_cast<size_t>(list->topIndex + slot)] = window;
    };
    auto bindPage = [&](const char* step) {
        for (int slot = -1; slot <= list->visibleCount; ++slot) {
            std::vector<HWND> expected;
            for (int i = 0; i < list->GetCount(); ++i)
                expected.push_back(list->Item(i)->cellWindow);
            HWND window = cells[(slot + 6) % 6];
            walk(expected, slot, window);
            list->SetCellWindow(slot, window);
            for (int i = 0; i < list->GetCount(); ++i)
                ASSERT_EQ(list->Item(i)->cellWindow, expected[static_cast<size_t>(i)])
                    << step << ": slot " << slot << ", item " << i << ", top " << list->topIndex;
        }
    };
    struct Page {
        const char* step;
        int top, visible;
    } pages[] = {{"first page", 0, 6},   {"a row down", 3, 6},        {"two rows down", 9, 6},
                 {"a row up", 6, 6},     {"jump to the end", 18, 6},  {"past the end", 21, 6},
                 {"jump to the top", 0, 6}, {"smaller page", 12, 3},  {"bigger page", 10, 6},
                 {"jump far back", 1, 6}};
    for (const Page& p : pages) {
        list->topIndex = p.top;
        list->visibleCount = p.visible;
        bindPage(p.step);
    }
    // Items move under the bound ones: the cell windows move with them.
    list->topIndex = 12;
    bindPage("before sorting");
    list->Sort(PhotoList::kSortName, 1);
    list->topIndex = 3;
    bindPage("sorted the other way");
    list->Reverse();
    bindPage("reversed");
    list->topIndex = 15;
    bindPage("before removing");
    for (int n : {16, 2}) {
        char path[MAX_PATH];
        list->GetItemStoredPath(path, n);
        const std::string p = path;
        ASSERT_TRUE(fs::remove(folder / p.substr(p.find_last_of('\\') + 1)));
    }
    ASSERT_EQ(list->RemoveMissing(), 1);
    g_ItemsRemoved.store(0);
    ASSERT_EQ(list->GetCount(), 21);
    bindPage("two removed, one on the page");
    list->topIndex = 0;
    bindPage("back at the top");
}

TEST_F(PhotoListTest, LinkedFoldersAreNotEntered) {
    fs::path folder = makeFolder("Linked", {"a.jpg", "inner/b.jpg"});
    fs::create_directory_symlink(folder, folder / "inner" / "loop");
    fs::create_directory_symlink(makeFolder("Elsewhere", {"x.jpg"}), folder / "away");
    auto list = makeList(3);
    list->includeSubfolders = 1;
    scan(*list, folder);
    std::vector<std::string> all = names(*list);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{"a.jpg", "b.jpg"}));
}

TEST_F(PhotoListTest, FileVanishingBeforeLoadingIsDropped) {
    // Cold: nothing cached yet; warm: every thumbnail was cached by a scan before.
    struct Case {
        const char* folder;
        bool warm;
        bool removed;  // else rewritten with bytes that hold no picture: still there
        std::vector<std::string> kept;
        const char* status;
    } cases[] = {{"Vanish", false, true, {"a.jpg", "b.jpg"}, "Vanish: 2 photos"},
                 {"VanishWarm", true, true, {"a.jpg", "b.jpg"}, "VanishWarm: 2 photos"},
                 {"Spoilt", true, false, {"a.jpg", "b.jpg", "c.jpg"}, "Spoilt: 3 photos"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        fs::path folder = makeFolder(c.folder, {"a.jpg", "b.jpg", "c.jpg"});
        if (c.warm) {
            auto first = makeList(3);
            scan(*first, folder);
            ASSERT_EQ(first->GetCount(), 3);
        }
        auto list = makeList(3);
        list->loadObserver = [&](int position) {
            if (position != 0)
                return;
            if (c.removed)
                fs::remove(folder / "c.jpg");
            else
                std::ofstream(folder / "c.jpg", std::ios::binary) << "no picture";
        };
        scan(*list, folder);
        EXPECT_EQ(names(*list), c.kept);
        EXPECT_EQ(host.statusTexts().back(), c.status);
    }
}

TEST_F(PhotoListTest, SelectedPathsComeBackSelected) {
    fs::path folder = makeFolder("Again", {"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    ThePathList().Clear();
    ThePathList().Add((windowsPath(folder) + "\\a.jpg").c_str());
    ThePathList().Add((windowsPath(folder) + "\\c.jpg").c_str());
    auto list = makeList(3);
    scan(*list, folder);
    ASSERT_EQ(list->GetCount(), 4);
    EXPECT_EQ(list->IsSelected(0), 1);
    EXPECT_EQ(list->IsSelected(1), 0);
    EXPECT_EQ(list->IsSelected(2), 1);
    EXPECT_EQ(list->IsSelected(3), 0);
    EXPECT_EQ(list->currentIndex, 2) << "the one loaded last is current";
    ThePathList().Clear();
}

TEST_F(PhotoListTest, PhotoViewOpensOnTheOneSelectedPath) {
    fs::path folder = makeFolder("One", {"a.jpg", "b.jpg", "c.jpg"});
    ThePathList().Clear();
    ThePathList().Add((windowsPath(folder) + "\\b.jpg").c_str());
    auto list = makeList(1);
    views.photoView = true;
    scan(*list, folder);
    pump();
    EXPECT_EQ(list->photoViewIndex, 1);
    // The clearing empties the view; the first photo it is given is the selected one.
    auto first = std::find_if(views.shown.begin(), views.shown.end(), [](int n) { return n >= 0; });
    ASSERT_NE(first, views.shown.end());
    EXPECT_EQ(*first, 1);
    ThePathList().Clear();
}

// The photo view opened while the folder still loads shows what is current
// then, the first photo, and selects it; the selection the scan started with
// is still the one it restores, however late its photo comes.
TEST_F(PhotoListTest, ThePhotoViewShownDuringTheScanStillEndsOnTheSelectedPath) {
    fs::path folder = makeFolder("Late", {"a.jpg", "b.jpg", "c.jpg"});
    ThePathList().Clear();
    const std::string selected = windowsPath(folder) + "\\b.jpg";
    ThePathList().Add(selected.c_str());
    auto list = makeList(1);
    views.photoView = true;
    list->SetFolder(windowsPath(folder).c_str());
    list->currentIndex = 0;
    list->StartScan(1);
    // Listed, their notices not yet served: the view shows the current item.
    for (int i = 0; i < 24000 && list->GetCount() == 0 && list->IsScanning(); ++i) {
        pump();
        Sleep(5);
    }
    ASSERT_GT(list->GetCount(), 0);
    list->SetCurrent(0, 1);
    waitForScan(*list);
    EXPECT_EQ(list->photoViewIndex, 1);
    ASSERT_EQ(ThePathList().Count(), 1);
    EXPECT_STREQ(ThePathList().At(0), selected.c_str());
    ThePathList().Clear();
}

// The worker's first act is a message sent to a window of this thread; the
// stop must serve it to let the worker see its cleared flag.
TEST_F(PhotoListTest, StopScanWhileTheWorkerWaitsInASend) {
    fs::path folder = makeFolder("Stop", numbered(50));
    auto list = makeList(3);
    list->SetFolder(windowsPath(folder).c_str());
    list->StartScan(1);
    Sleep(100);  // not pumping: the worker is blocked in its send
    ASSERT_EQ(list->IsScanning(), 1);
    PostQuitMessage(7);  // the program is closing meanwhile
    list->StopScan(1);
    EXPECT_EQ(list->IsScanning(), 0);
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(host.statusTexts().back(), "No photos");
    // The stop serves the queue but leaves the quit for the program's loop.
    MSG quit;
    ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 7u);
}

// Keys and clicks that come while the stop waits for the worker are left for
// the program's loop, in their order: handled inside the stop they would reach
// a window halfway through the change that stopped the scan.
TEST_F(PhotoListTest, StoppingTheScanLeavesTheInputForTheProgramsLoop) {
    namespace input = lh::win32::headless;
    fs::path folder = makeFolder("Input", numbered(50));
    auto list = makeList(3);
    list->SetFolder(windowsPath(folder).c_str());
    list->StartScan(1);
    Sleep(100);  // not pumping: the worker is blocked in its send
    ASSERT_EQ(list->IsScanning(), 1);
    input::resetInputState();
    MoveWindow(host.window, 0, 0, 200, 200, FALSE);
    ShowWindow(host.window, SW_SHOW);
    SetFocus(host.window);
    POINT inside = {50, 50};
    ClientToScreen(host.window, &inside);
    input::keyPress(VK_F2);
    input::click(inside.x, inside.y);
    input::keyPress(VK_RETURN);
    list->StopScan(1);
    EXPECT_EQ(list->IsScanning(), 0);
    EXPECT_TRUE(host.input.empty());
    pump();
    EXPECT_EQ(host.input, (std::vector<WPARAM>{VK_F2, 0, VK_RETURN}));
}

TEST_F(PhotoListTest, SortOrderIsReadAndLeftInTheIni) {
    struct Case {
        const char* stored;
        int key;
    };
    for (const Case& c : {Case{"7", 0}, Case{"-1", 0}, Case{"2", 2}, Case{"3", 3}}) {
        WritePrivateProfileStringA("USER", "LastSortOrder", c.stored, GetIniFilePath());
        auto list = makeList();
        EXPECT_EQ(list->SortKey(), c.key) << c.stored;
        EXPECT_EQ(list->Reversed(), 0) << c.stored;
    }
    {
        auto list = makeList();
        list->OnSortCommand(605, 0, 0);
        EXPECT_EQ(list->SortKey(), 3);
    }
    EXPECT_EQ(GetPrivateProfileIntA("USER", "LastSortOrder", -5, GetIniFilePath()), 3u);
}

TEST_F(PhotoListTest, SelectionIsMirroredInThePathList) {
    fs::path folder = makeFolder("Grid", numbered(12));
    auto list = makeList(3);
    scan(*list, folder);
    ASSERT_EQ(list->GetCount(), 12);
    auto selected = [&] {
        std::vector<int> out;
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->IsSelected(i) == 1)
                out.push_back(i);
        return out;
    };
    struct Case {
        const char* what;
        int preselect;
        int a, b, columns, additive;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"rows and columns of both corners", 11, 5, 2, 4, 0, {1, 2, 5, 6}},
        {"additive keeps what was selected", 11, 5, 2, 4, 1, {1, 2, 5, 6, 11}},
        {"one column", -1, 3, 11, 4, 0, {3, 7, 11}},
    };
    for (const Case& c : cases) {
        list->DeselectAll();
        if (c.preselect >= 0)
            list->SetSelected(c.preselect, 1);
        list->SelectRange(c.a, c.b, c.columns, c.additive);
        EXPECT_EQ(selected(), c.expected) << c.what;
        EXPECT_EQ(ThePathList().Count(), static_cast<int>(c.expected.size())) << c.what;
    }
    // Indices outside the list change nothing.
    EXPECT_EQ(list->SetSelected(12, 1), -1);
    EXPECT_EQ(list->IsSelected(-1), -1);
    EXPECT_EQ(list->SelectAll(), 1);
    EXPECT_EQ(ThePathList().Count(), 12);
    list->DeselectAll();
    EXPECT_EQ(ThePathList().Count(), 0);
    EXPECT_EQ(list->FirstSelected(), -1);
}

TEST_F(PhotoListTest, NavigationMasks) {
    struct Case {
        const char* what;
        int items;
        int index;
        std::vector<std::pair<int, int>> expected;
    };
    const Case cases[] = {
        {"empty", 0, -1, {{63, 0}}},
        {"one item", 1, 0, {{48, 1}, {15, 0}}},
        {"first of three", 3, 0, {{3, 0}, {60, 1}}},
        {"last of three", 3, 2, {{12, 0}, {51, 1}}},
        {"middle", 3, 1, {{63, 1}}},
    };
    for (const Case& c : cases) {
        fs::path folder = makeFolder(std::string("Nav") + std::to_string(c.items) + std::to_string(c.index),
                                     numbered(c.items));
        auto list = makeList(3);
        scan(*list, folder);
        ASSERT_EQ(list->GetCount(), c.items) << c.what;
        list->photoViewIndex = c.index;
        views.navigation.clear();
        list->UpdateNavigation();
        EXPECT_EQ(views.navigation, c.expected) << c.what;
    }
}

TEST_F(PhotoListTest, RelativeStepOffTheListShowsNothing) {
    fs::path folder = makeFolder("Step", numbered(3));
    auto list = makeList(1);
    views.photoView = true;
    scan(*list, folder);
    pump();
    list->SetCurrent(0, 1);
    int current = list->currentIndex;
    views.shown.clear();
    list->SetCurrent(-1, 0);
    EXPECT_EQ(views.shown, (std::vector<int>{-1}));
    EXPECT_EQ(list->currentIndex, current);
}

TEST_F(PhotoListTest, SortByNameTypeAndSize) {
    fs::path folder = makeFolder("Sort", {"b.jpg", "A.jpg", "c.png"});
    auto list = makeList(3);
    scan(*list, folder);
    EXPECT_EQ(names(*list), (std::vector<std::string>{"A.jpg", "b.jpg", "c.png"}));

    // 606 reverses in place; twice gives the first order and current item back.
    list->currentIndex = 0;
    list->OnSortCommand(606, 0, 0);
    EXPECT_EQ(names(*list), (std::vector<std::string>{"c.png", "b.jpg", "A.jpg"}));
    EXPECT_EQ(list->currentIndex, 2);
    list->OnSortCommand(606, 0, 0);
    EXPECT_EQ(names(*list), (std::vector<std::string>{"A.jpg", "b.jpg", "c.png"}));
    EXPECT_EQ(list->currentIndex, 0);

    // By type, ignoring case: jpg before PNG.
    fs::path types = makeFolder("Types", {"x.PNG", "y.jpg"});
    list->OnSortCommand(603, 0, 0);
    scan(*list, types);
    EXPECT_EQ(names(*list), (std::vector<std::string>{"y.jpg", "x.PNG"}));

    // The current item stays current where the sort moves it; the host was busy meanwhile.
    scan(*list, folder);
    list->currentIndex = 0;  // A.jpg (key 1 gives jpg, jpg, png)
    std::string current = names(*list)[0];
    list->OnSortCommand(602, 0, 0);
    list->OnSortCommand(606, 0, 0);
    list->OnSortCommand(604, 0, 0);
    EXPECT_EQ(names(*list)[static_cast<size_t>(list->currentIndex)], current);
    EXPECT_GE(host.busy.size(), 2u);

    // A file deleted behind the list's back compares equal to everything.
    fs::path sizes = makeFolder("Sizes", {"a.jpg", "b.jpg"});
    { std::ofstream(sizes / "b.jpg", std::ios::app) << std::string(5000, 'x'); }
    list->OnSortCommand(602, 0, 0);
    scan(*list, sizes);
    fs::remove(sizes / "a.jpg");
    EXPECT_EQ(list->Sort(PhotoList::kSortSize, 0), 1);
    EXPECT_EQ(ComparePhotoItems(list->Item(0), list->Item(1)), 0);
    EXPECT_EQ(ComparePhotoItems(list->Item(1), list->Item(0)), 0);
}

TEST_F(PhotoListTest, SortBySizeAndDate) {
    fs::path folder = makeFolder("Facts", {"small.jpg", "big.jpg", "mid.jpg"});
    { std::ofstream(folder / "big.jpg", std::ios::app) << std::string(9000, 'x'); }
    { std::ofstream(folder / "mid.jpg", std::ios::app) << std::string(3000, 'x'); }
    auto now = fs::file_time_type::clock::now();
    fs::last_write_time(folder / "big.jpg", now - std::chrono::hours(3));
    fs::last_write_time(folder / "small.jpg", now - std::chrono::hours(2));
    fs::last_write_time(folder / "mid.jpg", now - std::chrono::hours(1));
    auto list = makeList(3);
    scan(*list, folder);
    struct Case {
        int key, reverse;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {PhotoList::kSortSize, 0, {"small.jpg", "mid.jpg", "big.jpg"}},
        {PhotoList::kSortSize, 1, {"big.jpg", "mid.jpg", "small.jpg"}},
        {PhotoList::kSortDate, 0, {"big.jpg", "small.jpg", "mid.jpg"}},
        {PhotoList::kSortDate, 1, {"mid.jpg", "small.jpg", "big.jpg"}},
        {PhotoList::kSortName, 0, {"big.jpg", "mid.jpg", "small.jpg"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list->Sort(c.key, c.reverse), 1);
        EXPECT_EQ(names(*list), c.expected) << c.key << " " << c.reverse;
    }
}

}  // namespace
