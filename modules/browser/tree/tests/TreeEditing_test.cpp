// Folder changes reported by the copy hook, and the tree's own commands:
// new folder, rename, copy, cut, paste and delete.
#include "TreeFixture.h"

#include "tree/TreeEnvironment.h"
#include "tree/TreeIds.h"
#include "tree/TreePhotoDrag.h"
#include "model/PathList.h"
#include "model/PhotoList.h"
#include "orlo/OrloDLL.h"
#include "support/Paths.h"
#include "util/BrowserFolders.h"
#include "util/ShellOps.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace tree_test {

namespace {

using namespace browser;
namespace input = lh::win32::headless;

char* heapText(const std::string& text) {
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

std::string specialFolder(int csidl) {
    char path[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE);
    return path;
}

}  // namespace

class TreeEditingTest : public TreeFixture {
protected:
    HWND TreeHwnd() { return Tree()->GetHwnd(); }
    void Expand(HTREEITEM item) { SendMessageA(Control(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item)); }
    LRESULT Notice(WPARAM code, const std::string& text) {
        return SendMessageA(TreeHwnd(), kMsgShellChange, code, reinterpret_cast<LPARAM>(heapText(text)));
    }
    // C:\Photos expanded, with the folders given.
    HTREEITEM Photos(std::initializer_list<const char*> names) {
        for (const char* name : names)
            MakeFolder(DriveC() / "Photos" / name);
        if (!panel_)
            MakePanel();
        Expand(Tree()->FindMyComputerNode());
        Expand(Tree()->FindDriveNode("C:"));
        HTREEITEM photos = Child(Tree()->FindDriveNode("C:"), "Photos");
        Expand(photos);
        return photos;
    }
    bool IsCut(HTREEITEM item) {
        return SendMessageA(Control(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_CUT) & TVIS_CUT;
    }
    HWND EditControl() { return reinterpret_cast<HWND>(SendMessageA(Control(), TVM_GETEDITCONTROL, 0, 0)); }
    std::string EditText() {
        char text[MAX_PATH] = "";
        GetWindowTextA(EditControl(), text, MAX_PATH);
        return text;
    }
    // Types the label into the running edit and ends it with Enter.
    void Rename(HTREEITEM item, const std::string& label) {
        SendMessageA(Control(), TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(item));
        ASSERT_NE(EditControl(), nullptr);
        SetWindowTextA(EditControl(), label.c_str());
        SendMessageA(Control(), TVM_ENDEDITLABELNOW, FALSE, 0);
    }
    void Command(HTREEITEM item, int command) {
        Tree()->SetContextItem(item);
        SendMessageA(TreeHwnd(), WM_COMMAND, command, 0);
    }
    void KeyOn(HTREEITEM item, UINT key, bool ctrl = false) {
        Select(item);
        SetFocus(Control());
        if (ctrl)
            input::keyDown(VK_CONTROL);
        input::keyPress(key);
        if (ctrl)
            input::keyUp(VK_CONTROL);
        Pump();
    }
    // The control's client point at the middle of an item (scrolled into view).
    POINT At(HTREEITEM item) {
        SendMessageA(Control(), TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
        RECT r = {};
        *reinterpret_cast<HTREEITEM*>(&r) = item;
        SendMessageA(Control(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void DragFolder(HTREEITEM item) {
        NMTREEVIEWA nm = {};
        nm.hdr.hwndFrom = Control();
        nm.hdr.code = TVN_BEGINDRAGA;
        nm.itemNew.hItem = item;
        Tree()->BeginDrag(&nm);
    }
    void Over(HTREEITEM item) {
        POINT p = At(item);
        Tree()->DragOver(p.x, p.y);
    }
    void Ctrl(bool down) { SendMessageA(TreeHwnd(), down ? WM_KEYDOWN : WM_KEYUP, VK_CONTROL, 0); }
    void TearDown() override {
        input::resetInputState();
        TreeFixture::TearDown();
    }
};

TEST_F(TreeEditingTest, OutsideChangesShowWhereTheParentIsLoaded) {
    MakeFolder(DriveC() / "Other" / "Old");
    HTREEITEM photos = Photos({"A", "C"});
    HTREEITEM c = Tree()->FindDriveNode("C:");

    // A folder copied in appears in its sorted place.
    MakeFolder(DriveC() / "Photos" / "B");
    EXPECT_EQ(Notice(1, "C:\\Elsewhere\\B***C:\\Photos\\B"), 1);
    EXPECT_EQ(ChildTexts(photos), (std::vector<std::string>{"A", "B", "C"}));

    // A rename in an unexpanded branch shows when it expands.
    fs::rename(DriveC() / "Other" / "Old", DriveC() / "Other" / "New");
    EXPECT_EQ(Notice(4, "C:\\Other\\Old***C:\\Other\\New"), 1);
    HTREEITEM other = Child(c, "Other");
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(ChildTexts(other).empty());
    Expand(other);
    EXPECT_EQ(ChildTexts(other), (std::vector<std::string>{"New"}));

    // Network paths, codes outside 1..5 and paired codes without "***" change nothing.
    struct Case {
        WPARAM code;
        const char* text;
        LRESULT answer;
    } nothing[] = {
        {5, "\\\\server\\share\\Photos\\D", 1},
        {2, "\\\\server\\share\\Photos\\A", 1},
        {6, "C:\\Photos\\A", 0},
        {0, "C:\\Photos\\A", 0},
        {3, "C:\\Photos\\A", 1},
        {2, "C:\\Nowhere\\A", 1},
    };
    for (const Case& k : nothing)
        EXPECT_EQ(Notice(k.code, k.text), k.answer) << k.code << " " << k.text;
    EXPECT_EQ(SendMessageA(TreeHwnd(), kMsgShellChange, 2, 0), 1);
    EXPECT_EQ(ChildTexts(photos), (std::vector<std::string>{"A", "B", "C"}));

    // Two notices posted back to back both apply.
    fs::remove(DriveC() / "Photos" / "A");
    MakeFolder(DriveC() / "Photos" / "D");
    PostMessageA(TreeHwnd(), kMsgShellChange, 2, reinterpret_cast<LPARAM>(heapText("C:\\Photos\\A")));
    PostMessageA(TreeHwnd(), kMsgShellChange, 5, reinterpret_cast<LPARAM>(heapText("C:\\Photos\\D")));
    Pump();
    EXPECT_EQ(ChildTexts(photos), (std::vector<std::string>{"B", "C", "D"}));

    // A folder made and removed again before its notice is handled adds nothing.
    MakeFolder(DriveC() / "Photos" / "Brief");
    fs::remove(DriveC() / "Photos" / "Brief");
    Notice(5, "C:\\Photos\\Brief");
    EXPECT_EQ(ChildTexts(photos), (std::vector<std::string>{"B", "C", "D"}));

    // A move takes the item from its old parent to its new one.
    fs::rename(DriveC() / "Photos" / "D", DriveC() / "Other" / "D");
    Notice(3, "C:\\Photos\\D***C:\\Other\\D");
    EXPECT_EQ(ChildTexts(photos), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(ChildTexts(other), (std::vector<std::string>{"D", "New"}));
}

TEST_F(TreeEditingTest, AFolderDeletedOutsideLeavesMyDocumentsAndTheSourceShowingIt) {
    fs::path documents = fs::path(std::getenv("XDG_DOCUMENTS_DIR"));
    MakeFolder(documents / "Pics" / "Sub");
    MakeFolder(documents / "Pics" / "Keep");
    std::string pics = specialFolder(CSIDL_PERSONAL) + "\\Pics";
    setenv("TESTSOURCE_ALBUM_ROOTPATH", pics.c_str(), 1);
    UsePlugins({"TestAlbumSource"});
    MakePanel();
    HTREEITEM docs = Tree()->FindMyDocumentsNode();
    Expand(docs);
    HTREEITEM underDocs = Child(docs, "Pics");
    Expand(underDocs);
    HTREEITEM source = Tree()->FindSourceNode(kStrAlbumPlugin);
    Expand(source);
    ASSERT_EQ(ChildTexts(underDocs), (std::vector<std::string>{"Keep", "Sub"}));
    ASSERT_EQ(ChildTexts(source), (std::vector<std::string>{"Keep", "Sub"}));
    // The source's item and the one under My Documents are twins; looking
    // for one leaves the folder remembered as current alone.
    WritePrivateProfileStringA("USER", "CURRENTFOLDER", "C:\\Kept", GetIniFilePath());
    EXPECT_EQ(Tree()->FindTwinItem(Control(), Child(underDocs, "Sub")), Child(source, "Sub"));
    char remembered[MAX_PATH] = "";
    GetPrivateProfileStringA("USER", "CURRENTFOLDER", "", remembered, MAX_PATH, GetIniFilePath());
    EXPECT_STREQ(remembered, "C:\\Kept");

    fs::remove(documents / "Pics" / "Sub");
    EXPECT_EQ(Notice(2, pics + "\\Sub"), 1);
    EXPECT_EQ(ChildTexts(underDocs), (std::vector<std::string>{"Keep"}));
    EXPECT_EQ(ChildTexts(source), (std::vector<std::string>{"Keep"}));
}

TEST_F(TreeEditingTest, NewFolderTakesTheFirstFreeNameAndStartsEditingIt) {
    HTREEITEM photos = Photos({"New Folder", "New Folder (1)"});
    Command(photos, 161);
    EXPECT_TRUE(fs::is_directory(DriveC() / "Photos" / "New Folder (2)"));
    HTREEITEM made = Child(photos, "New Folder (2)");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageA(Control(), TVM_GETNEXTITEM, TVGN_CARET, 0)), made);
    ASSERT_NE(EditControl(), nullptr);
    EXPECT_EQ(EditText(), "New Folder (2)");

    // The name typed is stored without blanks and dots at its ends.
    SetWindowTextA(EditControl(), "  Summer. .");
    SendMessageA(Control(), TVM_ENDEDITLABELNOW, FALSE, 0);
    EXPECT_TRUE(fs::is_directory(DriveC() / "Photos" / "Summer"));
    EXPECT_FALSE(fs::exists(DriveC() / "Photos" / "New Folder (2)"));
    EXPECT_EQ(ChildTexts(photos), (std::vector<std::string>{"New Folder", "New Folder (1)", "Summer"}));
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageA(Control(), TVM_GETNEXTITEM, TVGN_CARET, 0)),
              Child(photos, "Summer"));
}

TEST_F(TreeEditingTest, RenamesThatChangeNothingOrCannotBeMadeKeepTheFolder) {
    HTREEITEM photos = Photos({"Trip", "Taken"});
    HTREEITEM trip = Child(photos, "Trip");
    Select(trip);
    for (const char* label : {"Trip", "", " . ", "a\\b", "..\\Escape", "Taken"}) {
        Rename(Child(photos, "Trip"), label);
        EXPECT_TRUE(fs::is_directory(DriveC() / "Photos" / "Trip")) << label;
    }
    EXPECT_FALSE(fs::exists(DriveC() / "Escape"));
    EXPECT_EQ(ChildTexts(photos), (std::vector<std::string>{"Taken", "Trip"}));
    // The same name leaves the item as it was (and its watch running).
    EXPECT_EQ(Child(photos, "Trip"), trip);
    EXPECT_STREQ(g_TreeCurrentFolder, "C:\\Photos\\Trip");

    // Drive roots, My Documents and the desktop root refuse editing.
    for (HTREEITEM refused : {Tree()->FindDriveNode("C:"), Tree()->FindMyDocumentsNode(), Tree()->FindDesktopRoot()}) {
        EXPECT_EQ(Tree()->CanModify(refused), 0);
        SendMessageA(Control(), TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(refused));
        EXPECT_EQ(EditControl(), nullptr);
    }
}

// Renaming the chosen folder deletes its item, and the tree chooses another:
// what that choice runs (the photo area's folder change serves every waiting
// message) may read the paths of the tree's items, the going one too.
TEST_F(TreeEditingTest, WhatTheChoiceRunsWhileTheRenamedItemGoesReadsEveryItemsPath) {
    HTREEITEM photos = Photos({"Trip", "Taken"});
    Select(Child(photos, "Trip"));
    int walks = 0;
    On2038() = [&] {
        ++walks;
        for (HTREEITEM item = Child(photos, "Taken"); item;
             item = reinterpret_cast<HTREEITEM>(SendMessageA(Control(), TVM_GETNEXTITEM, TVGN_NEXT,
                                                             reinterpret_cast<LPARAM>(item)))) {
            char path[MAX_PATH] = "";
            Tree()->GetItemPath(path, item, 0);
        }
    };
    Rename(Child(photos, "Trip"), "Journey");
    On2038() = nullptr;
    EXPECT_GE(walks, 1);
    EXPECT_TRUE(fs::is_directory(DriveC() / "Photos" / "Journey"));
    EXPECT_EQ(ChildTexts(photos), (std::vector<std::string>{"Journey", "Taken"}));
}

// The rename's work runs before the control lets its edit go, and it waits
// (the photo area's folder change for each choice): meanwhile the tree shows
// the folders as they now are, with no edit left over a row that another
// folder has taken.
TEST_F(TreeEditingTest, TheNameEditIsGoneWhileTheRenameChoosesTheRenamedFolder) {
    HTREEITEM photos = Photos({"Alpha", "Mid", "Zulu"});
    Select(Child(photos, "Zulu"));
    int choices = 0, editShown = 0;
    On2038() = [&] {
        ++choices;
        HWND edit = FindWindowExA(Control(), nullptr, "Edit", nullptr);
        editShown += edit && IsWindowVisible(edit) ? 1 : 0;
    };
    Rename(Child(photos, "Zulu"), "Beta");
    On2038() = nullptr;
    EXPECT_GE(choices, 2);  // the neighbour while the item goes, then the renamed folder
    EXPECT_EQ(editShown, 0);
    EXPECT_EQ(ChildTexts(photos), (std::vector<std::string>{"Alpha", "Beta", "Mid"}));
}

// The copy hook's notice of a rename may be served inside the choice the
// renamed item's going makes (the photo area's folder change waits for its
// scan): the folder of the new name is added and sorted then, beside the
// going item, and must still stand in name order once that item is gone.
TEST_F(TreeEditingTest, ARenameReportedWhileTheRenamedItemGoesKeepsTheFoldersInNameOrder) {
    struct Case {
        const char* parent;
        const char* renamed;
        const char* to;
        std::vector<std::string> after;
    } const cases[] = {
        {"Last", "Zulu", "Beta", {"Alpha", "Beta", "Mid"}},  // the last child goes
        {"First", "Alpha", "Omega", {"Mid", "Omega", "Zulu"}},
        {"Middle", "Mid", "Aaron", {"Aaron", "Alpha", "Zulu"}},
    };
    for (const Case& c : cases)
        for (const char* name : {"Alpha", "Mid", "Zulu"})
            MakeFolder(DriveC() / c.parent / name);
    MakePanel();
    Expand(Tree()->FindMyComputerNode());
    Expand(Tree()->FindDriveNode("C:"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.renamed) + " to " + c.to);
        HTREEITEM parent = Child(Tree()->FindDriveNode("C:"), c.parent);
        Expand(parent);
        Select(Child(parent, c.renamed));
        bool reported = false;
        On2038() = [&] {
            if (reported || !fs::is_directory(DriveC() / c.parent / c.to))
                return;
            reported = true;
            const std::string folder = std::string("C:\\") + c.parent + "\\";
            Notice(4, folder + c.renamed + "***" + folder + c.to);
        };
        Rename(Child(parent, c.renamed), c.to);
        On2038() = nullptr;
        EXPECT_TRUE(reported);
        EXPECT_EQ(ChildTexts(parent), c.after);
        EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageA(Control(), TVM_GETNEXTITEM, TVGN_CARET, 0)),
                  Child(parent, c.to));
    }
}

TEST_F(TreeEditingTest, CutAndPasteMovesCopyKeepsTheClipboardAndUselessPastesClearIt) {
    HTREEITEM photos = Photos({"A/Inner", "B", "C/Z"});
    HTREEITEM a = Child(photos, "A");
    HTREEITEM b = Child(photos, "B");

    // Cut ghosts the item; pasting into its own parent changes nothing and clears it.
    Command(a, 166);
    EXPECT_TRUE(IsCut(a));
    EXPECT_EQ(Tree()->ClipboardItem(), a);
    Command(photos, 165);
    EXPECT_FALSE(IsCut(a));
    EXPECT_EQ(Tree()->ClipboardItem(), nullptr);
    EXPECT_EQ(ChildTexts(photos), (std::vector<std::string>{"A", "B", "C"}));

    // Into its own subfolder the shell refuses; the clipboard is cleared.
    Expand(a);
    ASSERT_EQ(ChildTexts(a), (std::vector<std::string>{"Inner"}));
    Command(a, 166);
    Command(Child(a, "Inner"), 165);
    EXPECT_TRUE(fs::is_directory(DriveC() / "Photos" / "A"));
    EXPECT_EQ(Tree()->ClipboardItem(), nullptr);
    EXPECT_FALSE(IsCut(a));

    // Copy stays on the clipboard for further pastes.
    Command(a, 164);
    Command(b, 165);
    EXPECT_TRUE(fs::is_directory(DriveC() / "Photos" / "B" / "A" / "Inner"));
    // B was never expanded: it gets its button and shows the copy when it opens.
    Expand(b);
    EXPECT_EQ(ChildTexts(b), (std::vector<std::string>{"A"}));
    EXPECT_EQ(Tree()->ClipboardItem(), a);

    // A real cut moves the folder and its item into the loaded target.
    HTREEITEM target = Child(photos, "C");
    ASSERT_NE(target, nullptr);
    Expand(target);
    Command(Child(b, "A"), 166);
    Command(target, 165);
    EXPECT_FALSE(fs::exists(DriveC() / "Photos" / "B" / "A"));
    EXPECT_TRUE(fs::is_directory(DriveC() / "Photos" / "C" / "A" / "Inner"));
    EXPECT_TRUE(ChildTexts(b).empty());
    EXPECT_EQ(ChildTexts(target), (std::vector<std::string>{"A", "Z"}));
    EXPECT_EQ(Tree()->ClipboardItem(), nullptr);
}

TEST_F(TreeEditingTest, DeleteSendsTheFolderToTheTrashWithItsOriginalPath) {
    fs::path trash = Sandbox() / "xdg-data" / "Trash";
    setenv("XDG_DATA_HOME", (Sandbox() / "xdg-data").c_str(), 1);
    HTREEITEM photos = Photos({"Old", "Stay"});
    std::ofstream(DriveC() / "Photos" / "Old" / "a.jpg") << "x";
    KeyOn(Child(photos, "Old"), VK_DELETE);
    EXPECT_FALSE(fs::exists(DriveC() / "Photos" / "Old"));
    EXPECT_EQ(ChildTexts(photos), (std::vector<std::string>{"Stay"}));
    ASSERT_TRUE(fs::exists(trash / "files" / "Old" / "a.jpg"));
    std::ifstream info(trash / "info" / "Old.trashinfo");
    std::string text((std::istreambuf_iterator<char>(info)), {});
    EXPECT_NE(text.find("Path=" + (DriveC() / "Photos" / "Old").string()), std::string::npos) << text;

    // With Shift held, after the confirmation, the folder is gone for good.
    input::keyDown(VK_SHIFT);
    Pump();
    KeyOn(Child(photos, "Stay"), VK_DELETE);
    input::keyUp(VK_SHIFT);
    EXPECT_FALSE(fs::exists(DriveC() / "Photos" / "Stay"));
    EXPECT_FALSE(fs::exists(trash / "files" / "Stay"));
    EXPECT_TRUE(ChildTexts(photos).empty());
    unsetenv("XDG_DATA_HOME");
}

TEST_F(TreeEditingTest, TheContextMenuOffersWhatTheItemAllows) {
    HTREEITEM photos = Photos({"Here"});
    std::vector<std::string> menus;
    int answer = 0;
    input::setAnswerHook([&](const input::PromptCall& call) {
        if (call.kind != input::PromptKind::Menu)
            return 0;
        menus.push_back(call.text);
        return answer;
    });
    auto rightClick = [&](HTREEITEM item) {
        POINT p = At(item);
        ClientToScreen(Control(), &p);
        SetCursorPos(p.x, p.y);
        NMHDR header = {Control(), 111, static_cast<UINT>(NM_RCLICK)};
        SendMessageA(TreeHwnd(), WM_NOTIFY, 111, reinterpret_cast<LPARAM>(&header));
    };
    // A folder: no album entry, no paste without a clipboard; choosing New Folder makes one.
    answer = 161;
    rightClick(Child(photos, "Here"));
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].find("Album"), std::string::npos) << menus[0];
    EXPECT_EQ(menus[0].find("Paste"), std::string::npos) << menus[0];
    EXPECT_NE(menus[0].find("Rena"), std::string::npos) << menus[0];
    Pump();
    EXPECT_TRUE(fs::is_directory(DriveC() / "Photos" / "Here" / "New Folder"));
    SendMessageA(Control(), TVM_ENDEDITLABELNOW, TRUE, 0);
    EXPECT_EQ(Tree()->ContextItem(), nullptr);
    // My Computer shows no menu.
    answer = 0;
    rightClick(Tree()->FindMyComputerNode());
    EXPECT_EQ(menus.size(), 1u);
    input::setAnswerHook({});
}

TEST_F(TreeEditingTest, KeysRunTheCommandsTheItemAllows) {
    HTREEITEM photos = Photos({"K"});
    // Insert makes a new folder in editing; Escape leaves its default name.
    KeyOn(photos, VK_INSERT);
    EXPECT_TRUE(fs::is_directory(DriveC() / "Photos" / "New Folder"));
    SendMessageA(Control(), TVM_ENDEDITLABELNOW, TRUE, 0);
    // Ctrl+X ghosts, Ctrl+C takes the item unghosted, F2 edits.
    HTREEITEM k = Child(photos, "K");
    KeyOn(k, 'X', true);
    EXPECT_TRUE(IsCut(k));
    KeyOn(k, 'C', true);
    EXPECT_FALSE(IsCut(k));
    EXPECT_EQ(Tree()->ClipboardItem(), k);
    EXPECT_EQ(Tree()->ClipboardIsCut(), 0);
    KeyOn(k, VK_F2);
    EXPECT_NE(EditControl(), nullptr);
    SendMessageA(Control(), TVM_ENDEDITLABELNOW, TRUE, 0);
    // Drive roots: no copy, no delete, no rename.
    HTREEITEM c = Tree()->FindDriveNode("C:");
    KeyOn(c, 'C', true);
    EXPECT_EQ(Tree()->ClipboardItem(), k);
    KeyOn(c, VK_F2);
    EXPECT_EQ(EditControl(), nullptr);
}

TEST_F(TreeEditingTest, AlbumItemsTakeInsertAsNewAlbumAndIgnorePaste) {
    char albums[MAX_PATH] = "";
    ASSERT_EQ(GetAlbumsTempFolder(albums), 1);
    CreateDirectoryA(albums, nullptr);
    std::string holiday = std::string(albums) + "\\Holiday";
    CreateDirectoryA(holiday.c_str(), nullptr);
    setenv("TESTSOURCE_ALBUM_ROOTPATH", albums, 1);
    setenv("TESTSOURCE_ALBUM_CHILDREN", ("Holiday.fls=" + holiday).c_str(), 1);
    browser_testing::SetFoliosetLibraryPath((std::string(LH_DIST) + "/Folioset.DLL").c_str());
    UsePlugins({"TestAlbumSource"});
    HTREEITEM photos = Photos({"P"});
    HTREEITEM node = Tree()->FindSourceNode(kStrAlbumPlugin);
    Expand(node);
    HTREEITEM album = Child(node, "Holiday.fls");
    ASSERT_NE(album, nullptr);
    Command(Child(photos, "P"), 164);
    KeyOn(album, 'V', true);
    char share[MAX_PATH] = "";
    ASSERT_EQ(GetAlbumShareFolder(share), 1);
    // Nothing was pasted into the album's folder.
    EXPECT_EQ(GetFileAttributesA((holiday + "\\P").c_str()), INVALID_FILE_ATTRIBUTES);

    // Insert on an album writes a new album file and adds its node.
    KeyOn(album, VK_INSERT);
    EXPECT_NE(GetFileAttributesA((std::string(share) + "\\New Album.fls").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA((std::string(albums) + "\\New Album").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(Child(node, "New Album.fls"), nullptr);
    DeleteFileA((std::string(share) + "\\New Album.fls").c_str());
    browser_testing::SetFoliosetLibraryPath(nullptr);
}

TEST_F(TreeEditingTest, FoldersDraggedOnOneDriveMoveCtrlCopiesAndOtherDrivesCopy) {
    MakeFolder(Sandbox() / "e" / "Card");
    HTREEITEM photos = Photos({"Src/Inner", "Dst/Z", "Twice"});
    HTREEITEM dst = Child(photos, "Dst");
    Expand(dst);
    Expand(Tree()->FindDriveNode("E:"));

    // Same drive: a move, and Ctrl held and let go flips to a copy and back.
    DragFolder(Child(photos, "Src"));
    EXPECT_EQ(Tree()->IsDragging(), 1);
    Over(dst);
    struct Step {
        int ctrl;  // -1 no key, 1 pressed, 0 released
        int cursor, operation;
    } steps[] = {{-1, 6, 1}, {1, 7, 2}, {0, 6, 1}, {1, 7, 2}, {0, 6, 1}};
    for (const Step& step : steps) {
        if (step.ctrl >= 0)
            Ctrl(step.ctrl == 1);
        EXPECT_EQ(Tree()->DragCursor(), step.cursor) << step.ctrl;
        EXPECT_EQ(Tree()->DragOperation(), step.operation) << step.ctrl;
    }
    // Outside every item: no drop.
    Tree()->DragOver(-50, -50);
    EXPECT_EQ(Tree()->DragCursor(), 5);
    Over(dst);
    Tree()->Drop(nullptr);
    EXPECT_EQ(Tree()->IsDragging(), 0);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(fs::exists(DriveC() / "Photos" / "Src"));
    EXPECT_TRUE(fs::is_directory(DriveC() / "Photos" / "Dst" / "Src" / "Inner"));
    EXPECT_EQ(ChildTexts(photos), (std::vector<std::string>{"Dst", "Twice"}));
    EXPECT_EQ(ChildTexts(dst), (std::vector<std::string>{"Src", "Z"}));

    // Ctrl held from the start copies.
    Ctrl(true);
    DragFolder(Child(photos, "Twice"));
    Over(dst);
    EXPECT_EQ(Tree()->DragCursor(), 7);
    Tree()->Drop(nullptr);
    Ctrl(false);
    EXPECT_TRUE(fs::is_directory(DriveC() / "Photos" / "Twice"));
    EXPECT_TRUE(fs::is_directory(DriveC() / "Photos" / "Dst" / "Twice"));

    // Another drive copies without Ctrl; dropping on the item itself does nothing.
    DragFolder(Child(photos, "Twice"));
    Over(Child(Tree()->FindDriveNode("E:"), "Card"));
    EXPECT_EQ(Tree()->DragCursor(), 7);
    EXPECT_EQ(Tree()->DragOperation(), 2);
    Tree()->Drop(nullptr);
    EXPECT_TRUE(fs::is_directory(Sandbox() / "e" / "Card" / "Twice"));
    EXPECT_TRUE(fs::is_directory(DriveC() / "Photos" / "Twice"));
    DragFolder(Child(photos, "Twice"));
    Over(Child(photos, "Twice"));
    Tree()->Drop(nullptr);
    EXPECT_TRUE(fs::is_directory(DriveC() / "Photos" / "Twice"));
}

TEST_F(TreeEditingTest, FoldersCannotBeDroppedOnAlbumsOrTheInternetFolderButAlbumShortcutsMove) {
    fs::path documents = fs::path(std::getenv("XDG_DOCUMENTS_DIR"));
    MakeFolder(documents / "Brelvix Internet Files" / "news");
    char albums[MAX_PATH] = "";
    ASSERT_EQ(GetAlbumsTempFolder(albums), 1);
    std::string a = std::string(albums) + "\\A", b = std::string(albums) + "\\B";
    for (const std::string& folder : {std::string(albums), a, b})
        CreateDirectoryA(folder.c_str(), nullptr);
    std::string link = a + "\\Shortcut to x.lnk";
    HANDLE file = CreateFileA(link.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(file);
    setenv("TESTSOURCE_ALBUM_ROOTPATH", albums, 1);
    setenv("TESTSOURCE_ALBUM_CHILDREN", ("A.fls=" + a + "|B.fls=" + b).c_str(), 1);
    UsePlugins({"TestAlbumSource"});
    HTREEITEM photos = Photos({"F"});
    HTREEITEM node = Tree()->FindSourceNode(kStrAlbumPlugin);
    Expand(node);
    HTREEITEM docs = Tree()->FindMyDocumentsNode();
    Expand(docs);
    HTREEITEM internet = Child(docs, "Brelvix Internet Files");
    ASSERT_NE(internet, nullptr);

    for (HTREEITEM refused : {Child(node, "B.fls"), internet, node}) {
        DragFolder(Child(photos, "F"));
        Over(refused);
        EXPECT_EQ(Tree()->DragCursor(), 5);
        EXPECT_EQ(Tree()->DragOperation(), 0);
        Tree()->Drop(nullptr);
        EXPECT_TRUE(fs::is_directory(DriveC() / "Photos" / "F"));
    }

    // Photos that are all album shortcuts, from album A onto album B: a move.
    // The views reach the tree through its drop target.
    Select(Child(node, "A.fls"));
    ThePathList().Clear();
    ThePathList().Add(link.c_str());
    PhotoDragTarget* views = FolderTreePhotoDragTarget();
    EXPECT_EQ(views->Window(), Control());
    views->BeginDrag();
    EXPECT_EQ(views->IsDragging(), 1);
    views->DragOver(At(Child(node, "B.fls")));
    EXPECT_EQ(Tree()->DragCursor(), 6);
    EXPECT_EQ(Tree()->DragOperation(), 1);
    char folder[MAX_PATH] = "";
    views->DropTargetFolder(folder, MAX_PATH);
    EXPECT_EQ(std::string(folder), b);
    std::string list = link + '\0';
    views->Drop(list.c_str());
    EXPECT_EQ(GetFileAttributesA(link.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA((b + "\\Shortcut to x.lnk").c_str()), INVALID_FILE_ATTRIBUTES);

    // Photos onto the album working folder itself: a new album of the current photos.
    static int saved = 0;
    saved = 0;
    SetTreeSaveAlbumHandler([] { return ++saved; });
    Tree()->BeginDrag(nullptr);
    Over(node);
    EXPECT_EQ(Tree()->DragOperation(), 0);
    EXPECT_EQ(Tree()->DragCursor(), 7);
    Tree()->Drop(list.c_str());
    EXPECT_EQ(saved, 1);
    SetTreeSaveAlbumHandler(nullptr);
    ThePathList().Clear();
}

namespace {
HGLOBAL smallDib() {
    HGLOBAL block = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + 8 * 8 * 3);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = 8;
    header->biHeight = 8;
    header->biPlanes = 1;
    header->biBitCount = 24;
    auto* pixels = reinterpret_cast<BYTE*>(header + 1);
    for (int i = 0; i < 8 * 8 * 3; ++i)
        pixels[i] = static_cast<BYTE>(i * 7);
    GlobalUnlock(block);
    return block;
}
std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}
}  // namespace

TEST_F(TreeEditingTest, ACapturedFrameTakesTheNextFreeSampleNameAndSwitchesOnlyToAnotherFolder) {
    MakeFolder(DriveC() / "Shots");
    for (const char* name : {"Sample_1.JPEG", "Sample_2.JPEG"})
        std::ofstream(DriveC() / "Shots" / name) << "taken";
    const char* ini = GetIniFilePath();
    WritePrivateProfileStringA("Share Module", "Extend", "JPEG", ini);
    WritePrivateProfileStringA("Share Module", "FilePath", "C:\\Shots", ini);
    WritePrivateProfileStringA("Share Module", "Prefix", "", ini);
    MakePanel();
    lstrcpynA(g_ScanFolder, "C:\\Elsewhere", MAX_PATH);
    ThePathList().Clear();
    ThePathList().Add("C:\\Elsewhere\\old.jpg");

    EXPECT_EQ(SendMessageA(TreeHwnd(), kMsgSaveAcquiredImage, reinterpret_cast<WPARAM>(smallDib()), 0), 1);
    fs::path written = DriveC() / "Shots" / "Sample_3.JPEG";
    ASSERT_TRUE(fs::exists(written));
    EXPECT_EQ(bytesOf(DriveC() / "Shots" / "Sample_1.JPEG"), "taken");
    // Written at quality 90: the same bytes as the writer gives for 90.
    HGLOBAL reference = smallDib();
    ASSERT_NE(OrloDumpJpgFile("C:\\Shots\\reference.jpg", reference, 90, 0), 0);
    GlobalFree(reference);
    EXPECT_EQ(bytesOf(written), bytesOf(DriveC() / "Shots" / "reference.jpg"));
    // Another folder was shown: the path list now holds the new file alone.
    ASSERT_EQ(ThePathList().Count(), 1);
    EXPECT_STREQ(ThePathList().At(0), "C:\\Shots\\Sample_3.JPEG");

    // Saving into the folder shown leaves the path list alone.
    lstrcpynA(g_ScanFolder, "C:\\Shots", MAX_PATH);
    SendMessageA(TreeHwnd(), kMsgSaveAcquiredImage, reinterpret_cast<WPARAM>(smallDib()), 0);
    EXPECT_TRUE(fs::exists(DriveC() / "Shots" / "Sample_4.JPEG"));
    EXPECT_STREQ(ThePathList().At(0), "C:\\Shots\\Sample_3.JPEG");

    // A format none of the four writes nothing.
    WritePrivateProfileStringA("Share Module", "Extend", "GIF", ini);
    SendMessageA(TreeHwnd(), kMsgSaveAcquiredImage, reinterpret_cast<WPARAM>(smallDib()), 0);
    EXPECT_FALSE(fs::exists(DriveC() / "Shots" / "Sample_1.GIF"));
    g_ScanFolder[0] = '\0';
    ThePathList().Clear();
}

TEST_F(TreeEditingTest, ScreenshotOfANewFolderInEditingBesideACutFolder) {
    HTREEITEM photos = Photos({"2003", "2004", "Trips"});
    Command(Child(photos, "2003"), 166);
    Command(photos, 161);
    HWND edit = EditControl();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(IsWindowVisible(edit));
    EXPECT_TRUE(IsCut(Child(photos, "2003")));
    RedrawWindow(panel_->Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
    fs::create_directories(LH_SCREENSHOT_DIR);
    EXPECT_TRUE(lh::win32::headless::writeWindowPng(
        panel_->Window(), (fs::path(LH_SCREENSHOT_DIR) / "browser_tree_editing_host.png").c_str()));
    SendMessageA(Control(), TVM_ENDEDITLABELNOW, TRUE, 0);
}

// The copy hook's worker can send its notice while the windows around are
// being destroyed, after the folder tree has read its queue in WM_DESTROY:
// the copy the control posts then is freed when the control goes.
namespace {
WNDPROC g_controlProc = nullptr;
int g_noticesLeft = -1;
LRESULT CALLBACK lateNoticeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DESTROY) {
        char text[] = "C:\\Photos\\Late";
        COPYDATASTRUCT data{kCopyNoticeAppeared, sizeof text, text};
        CallWindowProcA(g_controlProc, hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    }
    const HWND parent = GetParent(hwnd);
    const LRESULT r = CallWindowProcA(g_controlProc, hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        MSG pending;
        g_noticesLeft = PeekMessageA(&pending, parent, kMsgShellChange, kMsgShellChange, PM_NOREMOVE) ? 1 : 0;
    }
    return r;
}
}  // namespace

TEST_F(TreeEditingTest, ANoticeSentWhileTheTreeIsDestroyedIsFreedWithTheControl) {
    MakePanel();
    g_noticesLeft = -1;
    g_controlProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(Control(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&lateNoticeProc)));
    ASSERT_NE(g_controlProc, nullptr);
    DestroyWindow(panel_->Window());
    EXPECT_EQ(g_noticesLeft, 0) << "the late notice's copy is still queued for the destroyed tree";
}

}  // namespace tree_test
