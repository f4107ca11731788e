/*
 * Runs cut, copy, paste, delete and copy-to-folder on real files, then looks at the disk, the list
 * and the recorded prompts. A typical case makes a folder, scans it into a PhotoList, selects
 * items by index and calls the operation. The clipboard and the mirrored selection live in the
 * process-wide ThePathList, and the search-result flag and the prompt hook are global too, so the
 * fixture sets them afresh for each case. Message boxes are answered by the hook, so no case waits
 * for a user.
 */
#include "ListTestSupport.h"

#include "model/PathList.h"
#include "model/PhotoList.h"
#include "support/ModuleShell.h"
#include "util/BrowserFolders.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace browser;
using namespace list_test;
namespace hl = lh::win32::headless;

class FileOpsTest : public ::testing::Test {
protected:
    // ThePathList and the search flag outlive a case, so both are emptied before the new list
    // exists. Otherwise paths left selected earlier could come back selected in the next scan. A
    // failed ASSERT here skips the case body, but TearDown still runs.
    void SetUp() override {
        fs::path lhres = fs::path(LHRES_DIST_DIR) / "LhRes.dll";
        ASSERT_EQ(ResLibrary::Load(windowsPath(lhres).c_str()), 1);
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        hl::clearPromptCalls();
        answerConfirmations(IDYES);
        ThePathList().ResetClipboard();
        ThePathList().Clear();
        g_ListIsSearchResult = 0;
        list = std::make_unique<PhotoList>();
        list->SetHost(&host);
        list->viewMode = 3;
    }
    // The list goes first, while the resources and COM it may use are still loaded. The empty hook
    // keeps this case's answer from reaching later ones.
    void TearDown() override {
        list.reset();
        g_ListIsSearchResult = 0;
        hl::setAnswerHook({});
        ResLibrary::Unload();
        CoUninitialize();
    }

    // Every message box (the shell's confirmations) gets `answer`.
    void answerConfirmations(int answer) {
        // The answer is captured by value because the hook outlives this call. Prompts of other
        // kinds, such as beeps, get 0.
        hl::setAnswerHook([answer](const hl::PromptCall& call) { return call.kind == hl::PromptKind::MessageBox ? answer : 0; });
    }

    // The order matters: folder and current index are set before the scan starts, and the wait
    // lets a case use indices on a filled list. Cases that need a running scan call StartScan
    // themselves.
    void scan(const fs::path& folder) {
        list->SetFolder(windowsPath(folder).c_str());
        list->currentIndex = 0;
        list->StartScan(1);
        waitForScan(*list);
    }

    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (int i = 0; i < list->GetCount(); ++i) {
            char path[MAX_PATH];
            list->GetItemStoredPath(path, i);
            std::string p = path;
            // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole
            // string is kept.
            out.push_back(p.substr(p.find_last_of('\\') + 1));
        }
        return out;
    }

    static fs::path albumsFolder() {
        char albums[MAX_PATH] = "";
        GetAlbumsTempFolder(albums);
        std::string host = albums;
        // Drops the two characters of the drive and turns the slashes, so a path like "C:\tmp\x"
        // becomes "/tmp/x" for the fs calls. The string needs at least two characters, or substr
        // throws.
        host = host.substr(2);
        for (char& c : host)
            if (c == '\\')
                c = '/';
        return host;
    }

    RecordingHost host;
    // Declared after host, which it points to, so it is destroyed before it.
    std::unique_ptr<PhotoList> list;
};

TEST_F(FileOpsTest, CutTwoAndPasteElsewhereMovesBothAndEmptiesTheClipboard) {
    fs::path from = makeFolder("From", {"a.jpg", "b.jpg", "c.jpg"});
    fs::path to = makeFolder("To", {});
    scan(from);
    list->SetSelected(0, 1);
    list->SetSelected(2, 1);
    // 1 cuts and 0 copies. Nothing moves on disk until the paste.
    list->PutSelectionAside(1);
    EXPECT_EQ(list->CutPending(), 1);
    EXPECT_EQ(list->IsClipboardEmpty(), 0);

    list->PasteInto(windowsPath(to).c_str());  // no trailing backslash: one is added
    EXPECT_TRUE(fs::exists(to / "a.jpg"));
    EXPECT_TRUE(fs::exists(to / "c.jpg"));
    EXPECT_FALSE(fs::exists(from / "a.jpg"));
    EXPECT_FALSE(fs::exists(from / "c.jpg"));
    EXPECT_TRUE(fs::exists(from / "b.jpg"));
    EXPECT_EQ(list->IsClipboardEmpty(), 1);

    // Forgets earlier prompts, so the one beep counted below belongs to pasting from the emptied
    // clipboard.
    hl::clearPromptCalls();
    list->PasteInto(windowsPath(to).c_str());
    EXPECT_EQ(countPrompts(hl::PromptKind::Beep), 1);
}

TEST_F(FileOpsTest, CopyKeepsTheClipboardForAnotherPaste) {
    fs::path from = makeFolder("Copies", {"a.jpg"});
    fs::path one = makeFolder("One", {}), two = makeFolder("Two", {});
    scan(from);
    list->SetSelected(0, 1);
    list->PutSelectionAside(0);
    // One target ends in a backslash and the other does not; both must work from the same
    // clipboard, which a copy does not use up.
    list->PasteInto((windowsPath(one) + "\\").c_str());
    list->PasteInto(windowsPath(two).c_str());
    EXPECT_TRUE(fs::exists(from / "a.jpg"));
    EXPECT_TRUE(fs::exists(one / "a.jpg"));
    EXPECT_TRUE(fs::exists(two / "a.jpg"));
}

TEST_F(FileOpsTest, PhotosPastedIntoAnAlbumBecomeShortcutsAndShortcutsAreCopied) {
    fs::path from = makeFolder("Holiday", {"a.jpg", "b.jpg", "c.jpg"});
    fs::path trip = albumsFolder() / "Trip", other = albumsFolder() / "Other";
    fs::create_directories(trip);
    fs::create_directories(other);
    scan(from);
    list->SelectAll();
    list->PutSelectionAside(0);
    list->PasteInto(windowsPath(trip).c_str());
    std::vector<std::string> links;
    for (const auto& entry : fs::directory_iterator(trip))
        links.push_back(entry.path().filename().string());
    // A directory is walked in no fixed order, so the names are sorted before comparing.
    std::sort(links.begin(), links.end());
    EXPECT_EQ(links, (std::vector<std::string>{"Shortcut to a.lnk", "Shortcut to b.lnk", "Shortcut to c.lnk"}));
    EXPECT_TRUE(fs::exists(from / "a.jpg"));

    // Shortcuts put aside from one album are copied as files into another.
    ThePathList().ResetClipboard();
    // The photos copied before would still be aside without the reset. Equal bytes below show that
    // the shortcut file itself was copied, not wrapped in a shortcut to a shortcut.
    for (const std::string& name : links)
        ThePathList().AddToClipboard(windowsPath(trip / name).c_str());
    list->PasteInto(windowsPath(other).c_str());
    EXPECT_EQ(readBytes(other / "Shortcut to a.lnk"), readBytes(trip / "Shortcut to a.lnk"));
    EXPECT_TRUE(fs::exists(other / "Shortcut to c.lnk"));
}

TEST_F(FileOpsTest, PasteIntoTheAlbumsFolderItselfBeepsAndMakesNothing) {
    fs::path from = makeFolder("Beep", {"a.jpg"});
    fs::remove_all(albumsFolder());  // albums an earlier case of the process made
    fs::create_directories(albumsFolder());
    scan(from);
    list->SelectAll();
    list->PutSelectionAside(0);
    hl::clearPromptCalls();
    list->PasteInto(windowsPath(albumsFolder()).c_str());
    EXPECT_EQ(countPrompts(hl::PromptKind::Beep), 1);
    EXPECT_TRUE(fs::is_empty(albumsFolder()));
}

// Something stays aside from the first PutSelectionAside on, so each later 0 comes from the one
// thing changed: the search flag, the albums folder or a folder that does not exist.
TEST_F(FileOpsTest, CanPasteOnlyIntoAPlainIdleFolderWithSomethingAside) {
    fs::path folder = makeFolder("Paste", {"a.jpg"});
    scan(folder);
    EXPECT_EQ(list->CanPaste(), 0);  // nothing aside
    list->SelectAll();
    list->PutSelectionAside(0);
    EXPECT_EQ(list->CanPaste(), 1);
    g_ListIsSearchResult = 1;
    EXPECT_EQ(list->CanPaste(), 0);
    // Must be cleared again, or the flag alone would explain the zeros that follow.
    g_ListIsSearchResult = 0;
    fs::create_directories(albumsFolder());
    scan(albumsFolder());
    EXPECT_EQ(list->CanPaste(), 0);
    scan(sandbox() / "absent");
    EXPECT_EQ(list->CanPaste(), 0);
}

TEST_F(FileOpsTest, DeletingTwoOfFiveSearchResultsLeavesThreeInTheTrash) {
    fs::path folder = makeFolder("Found", {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"});
    const std::string original = readBytes(folder / "b.jpg");
    // An empty trash: a "b.jpg" trashed before would give this one another name there.
    fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash";
    fs::remove_all(trash);
    scan(folder);
    // Set after the scan, so an ordinary folder's items are then treated as search results.
    g_ListIsSearchResult = 1;
    list->SetSelected(1, 1);
    list->SetSelected(3, 1);
    // Drops what the scan sent to the host, so the single kMsgViewsChanged counted below comes
    // from the delete.
    host.forget();
    EXPECT_NE(list->DeleteSelected(host.window, 1), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.jpg", "c.jpg", "e.jpg"}));
    EXPECT_EQ(host.lastStatus(), "Search results: 3 photos");
    EXPECT_EQ(host.messages(PhotoList::kMsgViewsChanged).size(), 1u);
    EXPECT_EQ(ThePathList().Count(), 0);  // the gone photos left the selection

    // In the user's trash, with the original path, and restorable byte for byte.
    ASSERT_TRUE(fs::exists(trash / "files" / "b.jpg"));
    const std::string info = readBytes(trash / "info" / "b.jpg.trashinfo");
    EXPECT_NE(info.find("[Trash Info]"), std::string::npos);
    EXPECT_NE(info.find("Path=" + (folder / "b.jpg").string()), std::string::npos);
    fs::rename(trash / "files" / "b.jpg", folder / "b.jpg");
    EXPECT_EQ(readBytes(folder / "b.jpg"), original);
}

TEST_F(FileOpsTest, DeletingTheLastItemMakesTheNewLastCurrent) {
    fs::path folder = makeFolder("Last", {"a.jpg", "b.jpg", "c.jpg"});
    scan(folder);
    g_ListIsSearchResult = 1;
    list->currentIndex = 2;
    list->SetSelected(2, 1);
    list->DeleteSelected(host.window, 1);
    EXPECT_EQ(list->GetCount(), 2);
    // Index 2 no longer exists in a list of two, so the current index moves back to 1.
    EXPECT_EQ(list->currentIndex, 1);
}

TEST_F(FileOpsTest, ShiftDeleteRemovesForGoodOnlyAfterTheConfirmation) {
    fs::path folder = makeFolder("Gone", {"a.jpg", "b.jpg"});
    fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash" / "files";
    scan(folder);
    g_ListIsSearchResult = 1;
    list->SetSelected(0, 1);

    answerConfirmations(IDNO);
    hl::clearPromptCalls();
    // 0 as the second argument deletes for good, 1 sends to the trash. A refusal returns 0 and
    // keeps the selection, which is why the second call needs no new SetSelected.
    EXPECT_EQ(list->DeleteSelected(host.window, 0), 0);
    EXPECT_EQ(countPrompts(hl::PromptKind::MessageBox), 1);
    EXPECT_TRUE(fs::exists(folder / "a.jpg"));
    EXPECT_EQ(list->GetCount(), 2);

    answerConfirmations(IDYES);
    EXPECT_EQ(list->DeleteSelected(host.window, 0), 1);
    EXPECT_FALSE(fs::exists(folder / "a.jpg"));
    // The trash is not emptied here, so this relies on no earlier case having sent an a.jpg there.
    EXPECT_FALSE(fs::exists(trash / "a.jpg"));
    EXPECT_EQ(names(), (std::vector<std::string>{"b.jpg"}));
}

TEST_F(FileOpsTest, NothingIsDeletedWithoutASelectionOrDuringASubfolderScan) {
    fs::path folder = makeFolder("Deep", numbered(300));
    scan(folder);
    hl::clearPromptCalls();
    EXPECT_EQ(list->DeleteSelected(host.window, 1), 0);  // nothing selected

    list->includeSubfolders = 1;
    list->StartScan(1);
    // Until the scan has its first item, however loaded the machine is.
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         list->GetCount() == 0 && std::chrono::steady_clock::now() < end;) {
        pump();
        Sleep(1);
    }
    list->SetSelected(0, 1);
    ASSERT_EQ(list->CountSelected(), 1);
    // The refusal means something only while the scan runs. The 300 files give it enough work to
    // be still busy after its first item.
    ASSERT_TRUE(list->IsScanning());
    EXPECT_EQ(list->DeleteSelected(host.window, 1), 0);
    list->StopScan(1);
    EXPECT_EQ(countPrompts(hl::PromptKind::MessageBox), 0);
    EXPECT_TRUE(fs::exists(folder / "p0000.jpg"));
}

// Unlike the case before, subfolders are off, and then a delete is allowed during the scan.
TEST_F(FileOpsTest, DeletingWhileAScanLoadsTwoThousandPhotosDoesNotHang) {
    fs::path folder = makeFolder("Busy", numbered(2000));
    list->SetFolder(windowsPath(folder).c_str());
    list->StartScan(1);
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         list->GetCount() < 2 && std::chrono::steady_clock::now() < end;) {
        pump();
        Sleep(1);
    }
    ASSERT_GE(list->GetCount(), 2);
    list->SetSelected(0, 1);
    list->SetSelected(1, 1);
    // Read before the delete, because the scan may end during that call. If it was running, 2000 -
    // 2 = 1998 items must be left as soon as the delete returns.
    const bool scanning = list->IsScanning() != 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(list->DeleteSelected(host.window, 1), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    // While the scan fills the list it drops the deleted photos itself.
    if (scanning) {
        EXPECT_EQ(list->GetCount(), 1998);
    }
    EXPECT_FALSE(fs::exists(folder / "p0000.jpg"));
    EXPECT_FALSE(fs::exists(folder / "p0001.jpg"));
    list->StopScan(1);
}

TEST_F(FileOpsTest, CopyToFolderHandsEveryItemWhenNoneIsSelected) {
    // Static, so the lambda can fill them without capturing anything.
    static std::vector<std::string> copied;
    static std::string target;
    SetCopyPhotosToFolder([](const std::vector<std::string>& sources, const char* folder, int) {
        copied = sources;
        target = folder;
        return 1;
    });
    fs::path folder = makeFolder("Numbered", {"a.jpg", "b.jpg"});
    scan(folder);
    fs::path made = sandbox() / "Made";
    EXPECT_EQ(list->CopyToFolder((windowsPath(made) + "\\").c_str()), 1);
    EXPECT_TRUE(fs::is_directory(made));
    // The folder was passed with a trailing backslash and did not exist. It is created, and the
    // copier gets its path without the backslash.
    EXPECT_EQ(target, windowsPath(made));
    ASSERT_EQ(copied.size(), 2u);
    EXPECT_EQ(copied[1], windowsPath(folder / "b.jpg"));

    list->SetSelected(1, 1);
    list->CopyToFolder(windowsPath(made).c_str());
    EXPECT_EQ(copied, (std::vector<std::string>{windowsPath(folder / "b.jpg")}));

    // A target that cannot be made answers 0.
    EXPECT_EQ(list->CopyToFolder(windowsPath(folder / "a.jpg" / "sub").c_str()), 0);
    // The copier is set for the whole process and has to be taken out again for later cases.
    SetCopyPhotosToFolder(nullptr);
}

}  // namespace
