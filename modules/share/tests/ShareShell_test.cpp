// The share module in the shell's test host: how photos reach it, the
// hand-over of its list to the next module and back, closing, the project
// pages it adopts, the separator and the control panel's last sub-panel.
#include "ShareTestHost.h"

#include "ShareIds.h"
#include "ShareModule.h"
#include "TestDocument.h"
#include "commons/SharedObjectIds.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "support/UiSettings.h"

#include <algorithm>
#include <filesystem>
#include <string>

namespace shell_test {

namespace {

namespace fs = std::filesystem;
namespace headless = lh::win32::headless;
using share::ShareScreen;
using share::SharePhotoWnd;

constexpr long kId = share::kShareModuleId;

// A module of another number, to leave share for and to come back from.
class OtherModule : public ::Module {
public:
    // The tests choose the number because share treats what it receives according to the module it
    // comes from.
    explicit OtherModule(long id) : id_(id) {}
    long GetRegID() override { return id_; }

private:
    long id_;
};

}  // namespace

// Saves a one-colour picture in the test's temporary folder and returns its Windows path. The file
// name gains the prefix "share_", which is why the tests look for names such as "share_tf_b.bmp".
// Each layer covers the whole picture; the first is named "background", the others "layer".
std::string WriteSharePhoto(const std::string& name, int w, int h, COLORREF fill, int layers) {
    std::string host = testing::TempDir() + "share_" + name;
    HGLOBAL doc = testdoc::NewDocument(w, h);
    for (int i = 0; i < layers; ++i)
        testdoc::AddLayer(doc, w, h, 0, 0, i ? "layer" : "background", ORLO_LAYER_BITMAP, fill);
    std::string windows = WindowsPath(host);
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. The path is returned even if saving failed.
    EXPECT_NE(OrloSaveFileAsImage(doc, windows.c_str(), 0, nullptr), 0) << windows;
    OrloImageDelete(doc);
    return windows;
}

class ShareHost : public ShareTestHost {
protected:
    // The hand-over entries are cleared after the host is down, so a list written by one test
    // cannot feed photos to the next.
    void TearDown() override {
        ShareTestHost::TearDown();
        for (const char* key : {"TotalNum", "0", "1", "Directory"})
            WriteIni("TransferFile", key, nullptr);
    }
    LRESULT Send(UINT message, WPARAM w = 0, LPARAM l = 0) {
        return ModuleFrame::RouteScreenMessage(ModuleWindow(), message, w, l);
    }
    // The window's rectangle comes in screen coordinates and is mapped to the work window, the
    // frame of reference in which the separator's limits are given. The RECT is passed as its two
    // corner points.
    int WindowLeft() {
        RECT r = {};
        GetWindowRect(ModuleWindow(), &r);
        MapWindowPoints(nullptr, director_->GetWorkWnd(), reinterpret_cast<POINT*>(&r), 2);
        return r.left;
    }
    // Allocated on the heap because the module must outlive this call; the tests use the pointer
    // for switching and do not delete it.
    OtherModule* AddModule(long id) {
        auto* other = new OtherModule(id);
        EXPECT_EQ(other->Register(), 1);
        return other;
    }
    // The command carries no photos itself: the test writes the "TransferFile" entries to the ini
    // file first, and share reads them when this message is delivered.
    long HandOver() {
        MSG record = {main_, WM_COMMAND, 1011, 0, 0, {0, 0}};
        return Deliver(record, 1);
    }
    // The name after the last backslash. Without a backslash npos + 1 wraps to 0 and the whole
    // text is returned; without a view or a current photo the result is empty.
    std::string CurrentName() {
        EditDocument* doc = View() ? View()->CurrentDocument() : nullptr;
        const std::string path = doc ? doc->path : "";
        return path.substr(path.find_last_of('\\') + 1);
    }
    // Unlike CurrentName(), this needs an open view and a valid index, so tests check the count
    // first.
    std::string NameOf(int index) {
        std::string path = View()->Document(index)->path;
        return path.substr(path.find_last_of('\\') + 1);
    }
};

TEST_F(ShareHost, RegistersModuleElevenWithItsMenuItemsAndLeastSize) {
    ASSERT_NE(Module(), nullptr);
    EXPECT_EQ(Module()->GetRegID(), kId);
    EXPECT_NE(dynamic_cast<share::ShareModule*>(Module()), nullptr);
    auto items = SpyOn(SOBJID_MENUBAR).CallsOf(IFM_MENU, 0);
    ASSERT_EQ(items.size(), 6u);
    // Each row holds item, group and position; the other three values are the same for all. Row 3
    // therefore expects {kId, kId, 3, 15, 1, 2}.
    const int expected[6][3] = {{0, 0, 0}, {1, 1, 0}, {2, 1, 1}, {3, 1, 2}, {4, 1, 3}, {5, 1, 4}};
    for (int i = 0; i < 6; ++i) {
        // {module, owner, item, menu, group, position}
        const std::vector<int32_t> want = {kId, kId, expected[i][0], 15, expected[i][1], expected[i][2]};
        EXPECT_EQ(items[size_t(i)].values, want) << i;
    }
    // Items 1 to 5 stay greyed; the view menu's title is string 505.
    for (long item = 1; item <= 5; ++item) {
        // Starts at 0 so that a query that writes nothing fails the comparison with 2. The address
        // travels in a long, as the interface's parameters do.
        int32_t state = 0;
        Module()->Interface(IFM_MENU, 12, item, reinterpret_cast<long>(&state));
        EXPECT_EQ(state, 2) << item;
    }
    char title[MAX_PATH] = "";
    EXPECT_EQ(Module()->Interface(IFM_MENU, 14, 15, reinterpret_cast<long>(title)), 0);
    EXPECT_STREQ(title, "&View");

    // The "do what" entry: the module's id and string 117.
    struct DoWhat : SharedObj {
        std::vector<std::pair<int32_t, std::string>> seen;
        long GetRegID() override { return SOBJID_DOWHAT; }
        // The record is a 4-byte module id followed directly by the text. Both are copied here, so
        // nothing depends on how long the sender keeps its buffer.
        long InterfaceSelf(unsigned int message, unsigned int, long w, long) override {
            if (message == IFM_DOWHAT && w)
                seen.emplace_back(*reinterpret_cast<const int32_t*>(w), reinterpret_cast<const char*>(w) + 4);
            return 0;
        }
    };
    auto* entries = new DoWhat;  // the director keeps it
    // Has to be registered before FinishLoad(), which sends the entry; exactly one must arrive.
    ASSERT_EQ(entries->Register(), 1);
    Module()->FinishLoad();
    ASSERT_EQ(entries->seen.size(), 1u);
    EXPECT_EQ(entries->seen[0].first, kId);
    EXPECT_EQ(entries->seen[0].second, "Share photos by e-mail, online or on a memory card");
}

TEST_F(ShareHost, TransferFileOpensTheFolderWithoutPhotosAndAddsNumberedPhotosTheLastSelected) {
    ASSERT_EQ(Activate(), 1);
    // With a count of 0 the folder alone is used: it goes to the mini browser and the photo list
    // stays empty.
    WriteIni("TransferFile", "TotalNum", "0");
    WriteIni("TransferFile", "Directory", "Z:\\photos\\summer");
    EXPECT_EQ(HandOver(), WNDMSG_CONSUMED);
    auto folders = mini_->CallsOf(24);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].text, "Z:\\photos\\summer");
    EXPECT_EQ(View()->DocumentCount(), 0);

    const std::string a = WriteSharePhoto("tf_a.bmp", 40, 30, RGB(200, 0, 0));
    const std::string b = WriteSharePhoto("tf_b.bmp", 30, 40, RGB(0, 200, 0));
    // The photos' keys count from "0", so a total of 2 covers "0" and "1".
    WriteIni("TransferFile", "TotalNum", "2");
    WriteIni("TransferFile", "0", a.c_str());
    WriteIni("TransferFile", "1", b.c_str());
    EXPECT_EQ(HandOver(), WNDMSG_CONSUMED);
    ASSERT_EQ(View()->DocumentCount(), 2);
    // Each added photo becomes the current one, which leaves the last, index 1, selected.
    EXPECT_EQ(View()->CurrentIndex(), 1);
    EXPECT_EQ(CurrentName(), "share_tf_b.bmp");
}

TEST_F(ShareHost, TheBrowsersFileListGivesTheFolderToTheMiniBrowserAndItsPhotosToTheList) {
    struct Case {
        std::vector<std::string> photos;
        int expected;
    };
    const std::string a = WriteSharePhoto("fl_a.bmp", 40, 30, RGB(200, 0, 0));
    const std::string b = WriteSharePhoto("fl_b.bmp", 40, 30, RGB(0, 0, 200));
    // Only the folder and its two options: no photo; two photos before them: both, the last selected.
    for (const Case& c : {Case{{}, 0}, Case{{a, b}, 2}}) {
        // The last three entries are always the folder, the option's name and its value, and
        // whatever stands before them is a photo: 3 entries give none, 5 entries give two.
        std::vector<std::string> entries = c.photos;
        for (const char* tail : {"Z:\\photos\\winter", "IncludeSubFolder=", "0"})
            entries.push_back(tail);
        FillFileList(entries);
        // Forgets the calls of the previous case, so the count of one below belongs to this
        // activation.
        mini_->calls.clear();
        ASSERT_EQ(Activate(), 1);
        auto folders = mini_->CallsOf(5);
        ASSERT_EQ(folders.size(), 1u);
        EXPECT_EQ(folders[0].text, "Z:\\photos\\winter");
        EXPECT_EQ(View()->DocumentCount(), c.expected);
        if (c.expected) {
            EXPECT_EQ(CurrentName(), "share_fl_b.bmp");
        }
        // A list left behind would add the same photos again at the next activation.
        EXPECT_EQ(FileListCount(), 0) << "the file list is cleared";
        // Share has to be left before the next case can activate it again. The case without photos
        // runs first because photos held at leaving come back on return and would spoil its count
        // of 0.
        ASSERT_EQ(director_->SwitchModule(nullptr), 1);
    }
}

TEST_F(ShareHost, APathSentByTheProjectManagerIsDroppedAndFromAnyOtherModuleAdded) {
    const std::string photo = WriteSharePhoto("pending.bmp", 40, 30, RGB(10, 120, 200));
    struct Case {
        long from;
        int expected;
    };
    for (Case c : {Case{share::kProjectManagerId, 0}, Case{10, 1}}) {
        OtherModule* other = AddModule(c.from);
        ASSERT_EQ(director_->SwitchModule(other), 1);
        // Sent while the other module is current and before share is activated. The path waits as
        // the pending path, and its fate shows only after Activate().
        Module()->Interface(0x80000008u, 0, reinterpret_cast<long>(photo.c_str()), 0);
        ASSERT_EQ(Activate(), 1);
        ASSERT_NE(View(), nullptr);
        EXPECT_EQ(View()->DocumentCount(), c.expected) << "from module " << c.from;
        // Used or dropped, the path must be gone, or a later activation would deal with it a
        // second time.
        EXPECT_TRUE(dynamic_cast<share::ShareModule*>(Module())->PendingPath().empty());
    }
}

TEST_F(ShareHost, CancellingTheSaveQuestionOnCloseKeepsTheHostOpenAndNoClosesIt) {
    ASSERT_EQ(Activate(), 1);
    View()->AddPhoto(WriteSharePhoto("close.bmp", 40, 30, RGB(50, 50, 50)).c_str(), 1);
    // Only a changed photo raises the save question, so the flag is set by hand.
    View()->CurrentDocument()->modified = 1;
    int questions = 0;
    // The hook captures this by reference; assigning a new value later changes the reply without
    // setting the hook again.
    int answer = IDCANCEL;
    headless::setAnswerHook([&](const headless::PromptCall& call) {
        if (call.kind == headless::PromptKind::MessageBox)
            ++questions;
        return answer;
    });
    MSG record = {main_, WM_CLOSE, 0, 0, 0, {0, 0}};
    EXPECT_EQ(Deliver(record, 1), WNDMSG_CONSUMED);
    // Cancel works by rewriting the delivered message: the host no longer finds WM_CLOSE in the
    // record and so stays open.
    EXPECT_EQ(record.message, static_cast<UINT>(WM_USER + 1)) << "the host does not close";
    EXPECT_EQ(View()->DocumentCount(), 1);
    EXPECT_EQ(questions, 1);

    answer = IDNO;
    // A fresh record is needed because the first one no longer holds WM_CLOSE.
    MSG again = {main_, WM_CLOSE, 0, 0, 0, {0, 0}};
    EXPECT_EQ(Deliver(again, 1), 0);
    EXPECT_EQ(again.message, static_cast<UINT>(WM_CLOSE));
    // "No" drops the changed photo and leaves the message untouched, so closing goes on.
    EXPECT_EQ(View()->DocumentCount(), 0);
}

TEST_F(ShareHost, TheSeparatorHoldsTheWindowsLeftEdgeBetween116And200) {
    ASSERT_EQ(Activate(), 1);
    // From a left edge of 116, a move of 300 would reach 416 and is held at 200, a move of -300
    // would reach -184 and is held at 116, and a move of 30 gives 146, within the limits.
    for (auto [delta, left] : {std::pair{300, 200}, std::pair{-300, 116}, std::pair{30, 146}}) {
        // Puts the window back to its starting edge, as the moves would otherwise add up from case
        // to case.
        MoveWindow(ModuleWindow(), 116, 0, 800, 600, FALSE);
        EXPECT_EQ(Send(2025, 0, delta), 1);
        EXPECT_EQ(WindowLeft(), left) << delta;
    }
}

TEST_F(ShareHost, ADragFromTheMiniBrowserShowsTheDropCursorOnlyOverTheViewAndTheStrip) {
    ASSERT_EQ(Activate(), 1);
    RECT view = {}, module = {};
    GetWindowRect(View()->GetHwnd(), &view);
    GetWindowRect(ModuleWindow(), &module);
    const HCURSOR drop = ResLibrary::LoadCursor(share::kCursorDrop);
    const HCURSOR none = ResLibrary::LoadCursor(share::kCursorNoDrop);
    // Checked first because a null handle could equal a null current cursor and let the
    // comparisons below pass for nothing.
    ASSERT_TRUE(drop && none);
    // The message carries no position, so the pointer must be moved before it is sent.
    SetCursorPos((view.left + view.right) / 2, (view.top + view.bottom) / 2);
    Send(2032);
    EXPECT_EQ(GetCursor(), drop);
    SetCursorPos(module.right - 20, module.top + 20);  // over the control panel
    Send(2032);
    EXPECT_EQ(GetCursor(), none);
}

TEST_F(ShareHost, LeavingWithThreePhotosAndComingBackRestoresThemAndTheSelectedOne) {
    ASSERT_EQ(Activate(), 1);
    for (const char* name : {"back_a.bmp", "back_b.bmp", "back_c.bmp"})
        View()->AddPhoto(WriteSharePhoto(name, 40, 30, RGB(90, 90, 200)).c_str(), 1);
    // The middle photo is chosen on purpose: adding leaves the last one current, so only a
    // selection that was really restored gives index 1.
    View()->SwitchDocument(1);
    View()->CurrentDocument()->modified = 1;
    OtherModule* print = AddModule(6);
    ASSERT_EQ(director_->SwitchModule(print), 1) << "leaving asks no question";

    // Leaving puts the photos into the shared record, together with the module that filled it and
    // the selected index.
    HandOverRecord* record = create::HandOverInKey();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->owner, kId);
    EXPECT_EQ(record->current, 1);
    ASSERT_EQ(record->items.size(), 3u);
    for (EditDocument* item : record->items)
        EXPECT_NE(item->image, nullptr) << "the images travel with the records";
    // The photos are now held by the record alone, not by the view as well.
    EXPECT_EQ(View()->DocumentCount(), 0);

    ASSERT_EQ(Activate(), 1);
    ASSERT_EQ(View()->DocumentCount(), 3);
    EXPECT_EQ(View()->CurrentIndex(), 1);
    EXPECT_EQ(CurrentName(), "share_back_b.bmp");
    EXPECT_EQ(View()->CurrentDocument()->modified, 1) << "the changed flag travels too";
    EXPECT_NE(View()->CurrentImage(), nullptr);
}

// The record the editing modules fill: photos another module opened come to
// share with their images and go back the same way.
TEST_F(ShareHost, PhotosOfAnEditingModulesRecordComeWithTheirImagesAndGoBackInTheSameRecord) {
    HGLOBAL image = testdoc::NewDocument(64, 48);
    testdoc::AddLayer(image, 64, 48, 0, 0, "background", ORLO_LAYER_BITMAP, RGB(1, 2, 3));
    auto* item = new EditDocument();
    lstrcpynA(item->path, "Z:\\from\\create.jpg", MAX_PATH);
    item->image = image;
    item->modified = 1;
    auto* record = new HandOverRecord();
    record->owner = 10;  // the create module, not loaded here: nobody frees the item
    record->current = 0;
    record->items.push_back(item);
    // The record is shared by address, stored as a long, and must be in place before Activate()
    // looks for it.
    SetSharedValue(kKeyHandOver, reinterpret_cast<long>(record));

    ASSERT_EQ(Activate(), 1);
    ASSERT_EQ(View()->DocumentCount(), 1);
    // The very same handle, so the image is taken over and not copied. Any unsaved edits in it
    // come along.
    EXPECT_EQ(View()->CurrentImage(), image);
    EXPECT_STREQ(View()->CurrentDocument()->path, "Z:\\from\\create.jpg");

    ASSERT_EQ(director_->SwitchModule(nullptr), 1);
    HandOverRecord* back = create::HandOverInKey();
    // Share refills the record it found and does not put a second one in its place, so a pointer
    // to it stays good across the switch.
    ASSERT_EQ(back, record) << "one record in key 0";
    // The owner changes from 10 to share's id, because the record now holds share's items.
    EXPECT_EQ(back->owner, kId);
    ASSERT_EQ(back->items.size(), 1u);
    EXPECT_EQ(back->items[0]->image, image);
    EXPECT_EQ(back->items[0]->modified, 1);
    delete item;  // its image now belongs to share's item
}

TEST_F(ShareHost, ClosingWhileAnotherModuleIsCurrentBringsShareBackAndAsksForEachChangedPhoto) {
    ASSERT_EQ(Activate(), 1);
    for (const char* name : {"cl_a.bmp", "cl_b.bmp", "cl_c.bmp"}) {
        View()->AddPhoto(WriteSharePhoto(name, 40, 30, RGB(200, 200, 90)).c_str(), 1);
        // The first and the third photo count as changed, the second does not, so two questions
        // are expected for three photos.
        View()->CurrentDocument()->modified = std::string(name) != "cl_b.bmp";
    }
    OtherModule* print = AddModule(6);
    ASSERT_EQ(director_->SwitchModule(print), 1);
    std::vector<std::string> questions;
    headless::setAnswerHook([&](const headless::PromptCall& call) {
        if (call.kind == headless::PromptKind::MessageBox)
            questions.push_back(call.text);
        return IDNO;
    });
    // Delivered while the other module is current: share must become current again before it can
    // ask about its photos.
    MSG record = {main_, WM_CLOSE, 0, 0, 0, {0, 0}};
    EXPECT_EQ(Deliver(record, 1), 0) << "the host may close";
    EXPECT_EQ(director_->GetCurModule(), Module());
    ASSERT_EQ(questions.size(), 2u);
    // The current photo goes first, then the one before it becomes current.
    EXPECT_NE(questions[0].find("share_cl_c.bmp"), std::string::npos) << questions[0];
    EXPECT_NE(questions[1].find("share_cl_a.bmp"), std::string::npos) << questions[1];
    EXPECT_EQ(View()->DocumentCount(), 0);
}

TEST_F(ShareHost, ProjectPagesAreAdoptedUnderThisRunsNumberAndDroppedAtTheNextLeave) {
    const std::string folder = share::ForPrintFolder();
    // The folder has to exist before pages are saved into it.
    CreateFolderChain(folder.c_str());
    auto renderPages = [&](int count) {
        for (int i = 0; i < count; ++i) {
            HGLOBAL doc = testdoc::NewDocument(32, 24);
            testdoc::AddLayer(doc, 32, 24, 0, 0, "background", ORLO_LAYER_BITMAP, RGB(20 * i, 90, 90));
            std::string path = folder + "Project" + std::to_string(i) + ".jpg";
            ASSERT_NE(OrloSaveFileAsImage(doc, path.c_str(), 0, nullptr), 0) << path;
            OrloImageDelete(doc);
        }
        // The page count sits in the low 16 bits below a 1: two pages give 65538. Set after the
        // files are written, so share finds every page it is told about.
        SetSharedValue(share::kKeyProjectPages, (1L << 16) | count);
    };
    renderPages(2);
    ASSERT_EQ(Activate(), 1);
    ASSERT_EQ(View()->DocumentCount(), 2);
    // The adopted file's name gains the number of this adoption: "Project0.jpg" becomes
    // "Project0_1.jpg".
    EXPECT_EQ(NameOf(0), "Project0_1.jpg");
    EXPECT_EQ(NameOf(1), "Project1_1.jpg");
    // Cleared once the pages are adopted, so the next activation does not look for them again.
    EXPECT_EQ(SharedValue(share::kKeyProjectPages), 0);
    ASSERT_EQ(director_->SwitchModule(nullptr), 1);
    // Ordinary photos travel in the record and come back; project pages are left out of it.
    EXPECT_TRUE(create::HandOverInKey()->items.empty()) << "the pages were dropped";

    renderPages(1);
    ASSERT_EQ(Activate(), 1);
    ASSERT_EQ(View()->DocumentCount(), 1);
    // The second adoption counts on to 2, so its page does not collide with "Project0_1.jpg" from
    // the first.
    EXPECT_EQ(NameOf(0), "Project0_2.jpg");
    ASSERT_EQ(director_->SwitchModule(nullptr), 1);
    EXPECT_TRUE(create::HandOverInKey()->items.empty());
    EXPECT_TRUE(FileExists((folder + "Project0_2.jpg").c_str())) << "the pages keep their files";
    // The rendered file was renamed and not copied, which frees its name for the next rendering.
    EXPECT_FALSE(FileExists((folder + "Project0.jpg").c_str()));
}

TEST_F(ShareHost, TheControlPanelOpensTheEmailPanelAndRemembersItAsLastSubtemplate) {
    // Without a remembered value the panel opens at index 0, and the "0" read at the end must have
    // been written during this test.
    WriteIni("Share Module", "Last Subtemplate", nullptr);
    ASSERT_EQ(Activate(), 1);
    ASSERT_NE(Main()->SharePanel(), nullptr);
    EXPECT_EQ(Main()->SharePanel()->CurrentIndex(), 0);
    EXPECT_NE(Main()->EmailPanel(), nullptr);
    // The value is read back only after the screens are closed, so it is the one that survives the
    // session.
    ModuleFrame::CloseAll();
    // The fallback is an empty string, so a missing entry fails the comparison instead of passing
    // as "0".
    char value[16] = "";
    GetPrivateProfileStringA("Share Module", "Last Subtemplate", "", value, sizeof value, GetIniFilePath());
    EXPECT_STREQ(value, "0");
}

// Enhance changed a key after share read the file; share, unloaded last,
// leaves that change in place.
TEST_F(ShareHost, UnloadingLastKeepsAnotherModulesChangeOfShowNavigation) {
    ASSERT_NE(TheUiSettings(), nullptr);
    // Changes the file behind the settings object, which has already read it and still holds the
    // earlier state.
    WriteIni("CUSTOMUI", "ShowNavigation", "0");  // what enhance wrote back
    TheUiSettings()->WriteBack();                  // as the unload does
    // A fallback of -1 keeps a deleted or missing entry from passing as the expected 0.
    EXPECT_EQ(GetPrivateProfileIntA("CUSTOMUI", "ShowNavigation", -1, GetIniFilePath()), 0u);
}

}  // namespace shell_test
