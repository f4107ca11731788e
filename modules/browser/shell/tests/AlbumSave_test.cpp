// Saving photos as an album, and the save-to-album dialog, in the browser's test host.
#include "ShellFixture.h"

#include "BrowserCommands.h"
#include "BrowserIds.h"
#include "BrowserScreenSet.h"
#include "folioset/Folioset.h"
#include "model/AlbumSave.h"
#include "model/PathList.h"
#include "model/PhotoList.h"
#include "panels/AlbumChoiceDialog.h"
#include "panels/ProgressDialog.h"
#include "support/ModuleShell.h"
#include "trellui/TrelluiDriver.h"
#include "util/BrowserFolders.h"
#include "util/ShellOps.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

using namespace browser;

namespace shell_test {

namespace {

// A JPEG of the size made once per size; folders copy it.
fs::path sampleJpeg(int w, int h) {
    fs::path out = Sandbox() / ("sample" + std::to_string(w) + "x" + std::to_string(h) + ".jpg");
    if (!fs::exists(out)) {
        fs::path ppm = Sandbox() / "sample.ppm";
        // Binary PPM is a short text header followed by three bytes per pixel, so an 8 x 6 sample
        // needs 8 * 6 * 3 = 144 bytes; equal bytes throughout give a plain grey picture.
        std::ofstream(ppm, std::ios::binary) << "P6\n" << w << " " << h << "\n255\n"
                                             << std::string(static_cast<std::size_t>(w) * h * 3, '\x60');
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns
        // void.
        EXPECT_EQ(std::system(("cjpeg -outfile '" + out.string() + "' '" + ppm.string() + "'").c_str()), 0);
    }
    return out;
}

// Builds the folder anew each time, so files left by an earlier run cannot change the photo count.
// The numbers are padded to three digits, p000.jpg, p001.jpg and so on, which keeps name order
// equal to creation order.
fs::path photoFolder(const std::string& name, int count, int w = 8, int h = 6) {
    fs::path folder = Sandbox() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        char file[32];
        std::snprintf(file, sizeof file, "p%03d.jpg", i);
        fs::copy_file(sampleJpeg(w, h), folder / file);
    }
    return folder;
}

// Where the list's 2106 goes.
class AlbumHost : public PhotoListHost {
public:
    AlbumHost() {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = &AlbumHost::Proc;
        wc.lpszClassName = "AlbumSaveTestHost";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        // The pointer is stored only once the window exists. Messages sent during CreateWindowExA
        // therefore find null in Proc and go to DefWindowProcA, which is why Proc tests self
        // first.
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~AlbumHost() override { DestroyWindow(window); }
    HWND ActiveScreen() override { return window; }
    void ShowStatus(const char*) override {}
    void Busy(int) override {}
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
        auto* self = reinterpret_cast<AlbumHost*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (self && message == kMsgOpenFolder) {
            // wParam carries a pointer to the folder's path. The text is copied into a string
            // here, so the record does not depend on the sender's buffer after the message
            // returns.
            self->opened.emplace_back(reinterpret_cast<const char*>(w), static_cast<int>(l));
            return 0;
        }
        return DefWindowProcA(hwnd, message, w, l);
    }
    HWND window = nullptr;
    std::vector<std::pair<std::string, int>> opened;
};

std::string albumFile(const char* name) {
    char folder[MAX_PATH] = "";
    FoliosetGetAlbumFolder(folder);
    return std::string(folder) + "\\" + name + ".fls";
}

// Asks for the count with a null buffer of size 0. A failed call answers -1, so an album that
// cannot be read is not mistaken for one with 0 records.
int recordCount(const char* name) {
    int count = -1;
    if (!FLS_GetFileNameList(0, albumFile(name).c_str(), &count, nullptr, 0))
        return -1;
    return count;
}

// Turns the Windows path of the albums' temp folder into a host path: backslashes become slashes
// and the first two characters, drive letter and colon, are cut off. A root of Z:\tmp\a with the
// name Trip gives /tmp/a/Trip.
fs::path tempAlbum(const char* name) {
    char root[MAX_PATH] = "";
    GetAlbumsTempFolder(root);
    std::string host = root;
    for (char& c : host)
        if (c == '\\')
            c = '/';
    return fs::path(host.substr(2)) / name;
}

// Counts the direct entries only, not those of subfolders. A folder that does not exist counts as
// 0 instead of throwing.
std::size_t entries(const fs::path& folder) {
    return fs::exists(folder) ? static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {})) : 0;
}

// Polls the condition every millisecond for up to 20 seconds. The last call after the loop catches
// a condition that came true during the final sleep.
template <typename F>
bool eventually(F condition) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20); std::chrono::steady_clock::now() < end;) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

class AlbumSaveTest : public ShellFixture {
protected:
    // Prompts and key states live outside the fixture. They are cleared here because the tests
    // compare exact numbers of prompts, and a key still held from another test could end a save
    // early.
    void SetUp() override {
        ShellFixture::SetUp();
        RegisterAlbumDialogs();
        lh::win32::headless::clearPromptCalls();
        lh::win32::headless::resetInputState();
    }
    // The hook goes first, since the tests' lambdas capture their locals by reference and those
    // are gone by now. The list is destroyed while its host still exists, and slots 8 and 10 lose
    // their makers so that later tests do not get the album dialogs there.
    void TearDown() override {
        lh::trellui::setModalLoopHook(nullptr);
        list_.reset();
        BrowserScreenSet::SetDialogMaker(8, nullptr);
        BrowserScreenSet::SetDialogMaker(10, nullptr);
        lh::win32::headless::resetInputState();
        ShellFixture::TearDown();
    }
    // Replaces the fixture's list, so a reference returned by an earlier call is invalid
    // afterwards. Messages are pumped while the scan runs, for at most 6000 rounds of 5 ms or
    // about 30 seconds, and once more at the end for what was posted last.
    PhotoList& scan(const fs::path& folder) {
        list_ = std::make_unique<PhotoList>();
        list_->SetHost(&host_);
        list_->viewMode = 3;
        list_->SetFolder(WindowsPath(folder).c_str());
        list_->StartScan(1);
        for (int i = 0; i < 6000 && list_->IsScanning(); ++i) {
            Pump();
            Sleep(5);
        }
        Pump();
        return *list_;
    }
    // Selecting alone is not enough: save-all has to be switched off for the save to take the
    // selection. SaveAsAlbum switches it on again, so this is needed before each save of a
    // selection.
    void selectFirst(int n) {
        for (int i = 0; i < n; ++i)
            list_->SetSelected(i, 1);
        list_->SetSaveAll(0);
    }
    std::vector<std::string> prompts() {
        std::vector<std::string> out;
        for (const auto& call : lh::win32::headless::promptCalls())
            if (call.kind == lh::win32::headless::PromptKind::MessageBox)
                out.push_back(call.text);
        return out;
    }

    // Declared before the list, which is given its address, so that the list is destroyed first.
    AlbumHost host_;
    std::unique_ptr<PhotoList> list_;
};

}  // namespace

TEST_F(AlbumSaveTest, TwentySelectedPhotosAreSavedDirectlyTwentyOneUnderTheProgressDialog) {
    Activate();
    // The photos are large so that the save of 21 is still busy while the hook waits for 20
    // percent and writes the screenshot.
    PhotoList& list = scan(photoFolder("Twentyone", 21, 1600, 1200));
    ASSERT_EQ(list.GetCount(), 21);
    int dialogs = 0;
    bool shot = false;
    // Runs inside the modal loop of the progress dialog. The counter shows whether a dialog came
    // at all: it stays 0 for 20 photos and becomes 1 for 21.
    lh::trellui::setModalLoopHook([&](HWND, const char* name) {
        ++dialogs;
        EXPECT_STREQ(name, kScreenProgress);
        auto* progress = dynamic_cast<SkinProgressWnd*>(ScreenSet().GetScreen(8));
        ASSERT_NE(progress, nullptr);
        // Partway through: the bar has grown, the save goes on.
        if (eventually([&] { return progress->LastPercent() >= 20; })) {
            fs::create_directories(LH_SCREENSHOT_DIR);
            shot = lh::win32::headless::writeScreenPng(LH_SCREENSHOT_DIR "/browser_progress_host.png");
        }
    });
    selectFirst(20);
    EXPECT_NE(list.SaveAsAlbum("Twenty"), 0);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(recordCount("Twenty"), 20);
    EXPECT_EQ(list.SaveAll(), 1) << "save all is back afterwards";

    selectFirst(21);
    EXPECT_NE(list.SaveAsAlbum("Twentyone"), 0);
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(shot);
    EXPECT_EQ(recordCount("Twentyone"), 21);
    EXPECT_EQ(ScreenSet().ActiveIndex(), 0);
    EXPECT_EQ(entries(tempAlbum("Twentyone")), 21u);
    // Each of the two saves made a new album and announced it once, so entry 1 belongs to the save
    // of 21.
    ASSERT_EQ(host_.opened.size(), 2u);
    EXPECT_EQ(host_.opened[1].first, WindowsPath(tempAlbum("Twentyone")) + "\\");
    EXPECT_EQ(host_.opened[1].second, 1);
}

TEST_F(AlbumSaveTest, AnAlbumOfFiveExtendedByThreeHasEightRecordsAndKeepsItsFolder) {
    // Nothing is selected and save-all is left as it was, so this first save takes all five
    // photos.
    PhotoList& five = scan(photoFolder("Five", 5));
    ASSERT_EQ(five.GetCount(), 5);
    ASSERT_NE(five.SaveAsAlbum("Extended"), 0);
    EXPECT_EQ(recordCount("Extended"), 5);
    EXPECT_EQ(entries(tempAlbum("Extended")), 5u);
    // This scan destroys the first list; the reference five must not be used from here on.
    PhotoList& three = scan(photoFolder("Three", 3));
    for (int i = 0; i < 3; ++i)
        three.SetSelected(i, 1);
    three.SetSaveAll(0);
    // The first save announced its new album. Clearing the record makes the check below speak for
    // the second save alone.
    host_.opened.clear();
    ASSERT_NE(three.SaveAsAlbum("Extended"), 0);
    EXPECT_EQ(recordCount("Extended"), 8);
    EXPECT_EQ(entries(tempAlbum("Extended")), 8u) << "three more shortcuts, the five kept";
    EXPECT_TRUE(host_.opened.empty()) << "a selection added to an existing album is not announced";
}

TEST_F(AlbumSaveTest, EscapeKeepsTheRecordsBuiltSoFar) {
    Activate();
    // With 25 photos the save is above the 20 that are saved directly, so it runs under the
    // progress dialog. The hook does nothing, which leaves the held Escape key as the only thing
    // that ends it early.
    PhotoList& list = scan(photoFolder("Escape", 25));
    lh::trellui::setModalLoopHook([](HWND, const char*) {});
    // The key has to be down before the call, because SaveAsAlbum returns only when the save is
    // over.
    lh::win32::headless::keyDown(VK_ESCAPE);
    EXPECT_NE(list.SaveAsAlbum("Escaped"), 0);
    lh::win32::headless::keyUp(VK_ESCAPE);
    const int kept = recordCount("Escaped");
    // How far the save gets depends on timing, so only the bounds are checked: at least one record
    // and fewer than all 25.
    EXPECT_GE(kept, 1);
    EXPECT_LT(kept, 25);
}

TEST_F(AlbumSaveTest, CancelInTheProgressDialogKeepsTheRecordsBuiltSoFar) {
    Activate();
    PhotoList& list = scan(photoFolder("Cancelled", 30, 800, 600));
    // Command 7 to slot 8 is what the progress screen's cancel and close controls send.
    lh::trellui::setModalLoopHook([](HWND, const char*) { ScreenSet().SendCommand(8, 7, 0, 0); });
    EXPECT_NE(list.SaveAsAlbum("Cancelled"), 0);
    const int kept = recordCount("Cancelled");
    EXPECT_GE(kept, 1);
    EXPECT_LT(kept, 30);
    // The folder and the album file must agree after a cancel: one entry in the folder for each
    // record kept.
    EXPECT_EQ(entries(tempAlbum("Cancelled")), static_cast<std::size_t>(kept));
}

TEST_F(AlbumSaveTest, NothingOpenedAnswersZeroAndLeavesNoFileNoFolderAndSaysSo) {
    fs::path folder = Sandbox() / "Broken";
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The names make the scan list both files, but their content is plain text, so none can be
    // opened as a photo.
    for (const char* name : {"a.jpg", "b.jpg"})
        std::ofstream(folder / name) << "not a picture";
    PhotoList& list = scan(folder);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.SaveAsAlbum("Nothing"), 0);
    EXPECT_FALSE(fs::exists(tempAlbum("Nothing")));
    EXPECT_EQ(GetFileAttributesA(albumFile("Nothing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(host_.opened.empty());
    // Two unreadable photos still give a single message, because the failure is told once for the
    // whole save.
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_NE(prompts()[0].find("No photo"), std::string::npos) << prompts()[0];
}

TEST_F(AlbumSaveTest, ABadNameIsRefusedAndNothingIsDeleted) {
    PhotoList& list = scan(photoFolder("Names", 2));
    char root[MAX_PATH] = "";
    ASSERT_TRUE(GetAlbumsTempFolder(root));
    // Joining an empty name leaves a trailing slash, so the first parent_path only removes that
    // slash. From /tmp/a/ it gives /tmp/a, the albums folder itself, and the second gives /tmp,
    // the folder above it; each gets a file to watch.
    fs::path albums = tempAlbum("");
    fs::create_directories(albums);
    std::ofstream(albums.parent_path().parent_path() / "keep.txt") << "temp";
    std::ofstream(albums.parent_path() / "keep.txt") << "albums";
    // As folder names, ".." would mean the folder above the albums, "." the albums folder itself,
    // and the other two a path with a separator in it. None of them may reach the step that clears
    // an album's folder.
    for (const char* name : {"..", "a\\b", ".", "a/b"}) {
        EXPECT_EQ(list.SaveAsAlbum(name), 0) << name;
        EXPECT_EQ(list.MakeTempAlbum(name, 1, 2), 0) << name;
    }
    EXPECT_TRUE(fs::exists(albums.parent_path().parent_path() / "keep.txt"));
    EXPECT_TRUE(fs::exists(albums.parent_path() / "keep.txt"));
    EXPECT_EQ(prompts().size(), 4u) << "each refusal is told";
}

TEST_F(AlbumSaveTest, APhotoWhosePathDoesNotFitIsLeftOutAndTheUserIsTold) {
    // The 120-character folder name makes the path of the photo inside it too long for a record,
    // while short.jpg one level higher still fits. Hence two photos are listed but one record is
    // saved.
    fs::path folder = Sandbox() / "Long" / std::string(120, 'd');
    fs::remove_all(Sandbox() / "Long");
    fs::create_directories(folder);
    fs::copy_file(sampleJpeg(8, 6), folder / "long-photo-name.jpg");
    fs::copy_file(sampleJpeg(8, 6), folder.parent_path() / "short.jpg");
    list_ = std::make_unique<PhotoList>();
    PhotoList& list = scan(Sandbox() / "Long");
    // Set after the first scan, so the folder must be read again before the photo in the subfolder
    // is listed.
    list.includeSubfolders = 1;
    list.Reload(1);
    for (int i = 0; i < 6000 && list.IsScanning(); ++i) {
        Pump();
        Sleep(5);
    }
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_NE(list.SaveAsAlbum("Long"), 0);
    EXPECT_EQ(recordCount("Long"), 1);
    ASSERT_EQ(prompts().size(), 1u);
    EXPECT_NE(prompts()[0].find("1 photos were left out"), std::string::npos) << prompts()[0];
}

}  // namespace shell_test

namespace shell_test {

namespace {

class AlbumDialogTest : public AlbumSaveTest {
protected:
    void SetUp() override {
        AlbumSaveTest::SetUp();
        share_ = Sandbox() / "share";
        fs::remove_all(share_);
        fs::create_directories(share_);
        // The share is a fresh empty folder for each test, so the dialog lists just the albums the
        // test puts there.
        setenv("FAKE_FOLIOSET_SHARE", (WindowsPath(share_) + "\\").c_str(), 1);
        browser_testing::SetFoliosetLibraryPath(FAKE_FOLIOSET_PATH);
        // The name is a global that outlives a test, so it must start empty.
        g_SaveAlbumName[0] = '\0';
    }
    void TearDown() override {
        browser_testing::SetFoliosetLibraryPath(nullptr);
        unsetenv("FAKE_FOLIOSET_SHARE");
        AlbumSaveTest::TearDown();
    }
    // Runs the dialog; `drive` acts in its loop (the combo's items are read first).
    int run(std::function<void(HWND)> drive) {
        lh::trellui::setModalLoopHook([&](HWND dialog, const char* name) {
            EXPECT_STREQ(name, kScreenSaveToAlbum);
            EXPECT_NE(dynamic_cast<AlbumChoiceDialog*>(ScreenSet().GetScreen(10)), nullptr);
            // One test calls run several times; without clearing, the items of earlier dialogs
            // would pile up.
            items.clear();
            for (int i = 0; i < TrlComboGetCount(dialog, "cmb_select"); ++i) {
                char text[MAX_PATH] = "";
                TrlComboGetItemText(dialog, "cmb_select", i, text, MAX_PATH);
                items.push_back(text);
            }
            selected = TrlComboGetSelection(dialog, "cmb_select", nullptr, 0);
            drive(dialog);
        });
        // Has to precede TrlRunDialog, the same order as in RunProgressJob.
        RunBrowserSkinDialog();
        int result = TrlRunDialog(g_BrowserFrame, kScreenSaveToAlbum);
        lh::trellui::setModalLoopHook(nullptr);
        return result;
    }
    void ok() { ScreenSet().SendCommand(10, 6, 0, 0); }

    fs::path share_;
    std::vector<std::string> items;
    // Differs from the index 0 the tests expect, so a dialog whose loop was not entered fails
    // their check.
    int selected = -2;
};

}  // namespace

TEST_F(AlbumDialogTest, AlbumFilesAreListedWithoutTheirExtensionFoldersAndOtherFilesAreNot) {
    Activate();
    // The upper-case extension checks that case does not matter, and the folder y.fls below checks
    // that a matching name alone is not enough.
    std::ofstream(share_ / "X.FLS") << "";
    std::ofstream(share_ / "Trip.fls") << "";
    std::ofstream(share_ / "notes.txt") << "";
    fs::create_directories(share_ / "y.fls");
    bool shot = false;
    int result = run([&](HWND) {
        Pump();
        fs::create_directories(LH_SCREENSHOT_DIR);
        shot = lh::win32::headless::writeScreenPng(LH_SCREENSHOT_DIR "/browser_save_album_host.png");
        ok();
    });
    EXPECT_TRUE(shot);
    // Compared as a set because the order of the listing is not fixed; for the same reason the
    // answered name is compared with whatever stands first.
    EXPECT_EQ(std::set<std::string>(items.begin(), items.end()), (std::set<std::string>{"X", "Trip"}));
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(std::string(g_SaveAlbumName), items[0]) << "ok with an existing album answers its name";
    EXPECT_EQ(ScreenSet().ActiveIndex(), 0);
}

TEST_F(AlbumDialogTest, WithoutAlbumsTheNoAlbumTextStandsAloneSelected) {
    Activate();
    run([&](HWND) { ScreenSet().SendCommand(10, 7, 0, 0); });
    ASSERT_EQ(items.size(), 1u);
    char none[MAX_PATH] = "";
    ResLibrary::LoadString(126, none, MAX_PATH);
    EXPECT_EQ(items[0], none);
    EXPECT_EQ(selected, 0);
}

TEST_F(AlbumDialogTest, OkAnswersTheTypedNameCancelCloseAndAnEmptyTextAnswerNone) {
    Activate();
    std::ofstream(share_ / "Old.fls") << "";
    // Command 6 is ok, 7 cancel and 2 close. Ok takes the text of the combo, so with nothing typed
    // it answers the selected first album, Old, while an erased text gives result 0 just like a
    // cancel.
    struct Case {
        const char* typed;  // null: leave the combo as it is
        int command;
        int result;
        const char* name;
    } cases[] = {
        {"New album", 6, 1, "New album"}, {"", 6, 0, ""}, {nullptr, 7, 0, ""}, {nullptr, 2, 0, ""}, {nullptr, 6, 1, "Old"},
    };
    for (const Case& c : cases) {
        // Filled beforehand so that an empty name afterwards proves the dialog cleared it.
        lstrcpyA(g_SaveAlbumName, "left over");
        int result = run([&](HWND dialog) {
            if (c.typed)
                TrlSetComboText(dialog, "cmb_select", c.typed);
            ScreenSet().SendCommand(10, c.command, 0, 0);
        });
        EXPECT_EQ(result, c.result) << c.command << " " << (c.typed ? c.typed : "-");
        EXPECT_STREQ(g_SaveAlbumName, c.name) << c.command << " " << (c.typed ? c.typed : "-");
    }
}

TEST_F(AlbumDialogTest, ANameThatCannotBeAnAlbumKeepsTheDialogOpenWithAMessage) {
    Activate();
    bool stillOpen = false;
    int result = run([&](HWND dialog) {
        TrlSetComboText(dialog, "cmb_select", "..");
        ok();
        TrlSetComboText(dialog, "cmb_select", "a\\b");
        ok();
        // Slot 10 is still the active screen after both refusals; the cancel that follows is what
        // ends the dialog, with result 0.
        stillOpen = ScreenSet().ActiveIndex() == 10;
        ScreenSet().SendCommand(10, 7, 0, 0);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(g_SaveAlbumName, "");
    EXPECT_EQ(prompts().size(), 2u);
}

TEST(AlbumChoiceLayout, OkKeepsItsDistanceFromAWiderOrNarrowerCancel) {
    // Ok moves left by as much as the measured cancel is wider than its layout: 88 - (90 - 80) =
    // 78. A narrower one moves it right: 88 - (75 - 80) = 93.
    struct Case {
        int okRight, measured, layout, expected;
    } cases[] = {{88, 90, 80, 78}, {88, 80, 80, 88}, {88, 75, 80, 93}};
    for (const Case& c : cases)
        EXPECT_EQ(AlbumChoiceDialog::ShiftedOkRight(c.okRight, c.measured, c.layout), c.expected) << c.measured;
}

TEST_F(AlbumDialogTest, TheDialogsNameIsSavedAsAnAlbumOfTheSelection) {
    Activate();
    PhotoList& list = scan(photoFolder("Chosen", 3));
    // One photo of three is selected and save-all is not switched off here, so the single record
    // shows that SaveToAlbumDialog turns to the selection by itself.
    list.SetSelected(1, 1);
    int result = 0;
    // Sets its own hook instead of using run, because SaveToAlbumDialog opens the dialog itself.
    lh::trellui::setModalLoopHook([&](HWND dialog, const char*) {
        TrlSetComboText(dialog, "cmb_select", "Chosen one");
        ok();
    });
    result = list.SaveToAlbumDialog();
    lh::trellui::setModalLoopHook(nullptr);
    EXPECT_NE(result, 0);
    EXPECT_EQ(recordCount("Chosen one"), 1);
    EXPECT_EQ(list.SaveAll(), 1);
}

}  // namespace shell_test
