// The tree as the browser's panel builds it: its roots and sources, lazy
// filling, paths of items, selection and what it tells the main screen.
#include "TreeFixture.h"

#include "model/SourcePluginHost.h"
#include "shell/BrowserSettings.h"
#include "tree/TreeCtrl.h"
#include "tree/TreeEnvironment.h"
#include "tree/TreeIds.h"
#include "trellui/Trellui.h"
#include "win32/headless_input.h"
#include "support/Paths.h"

#include <algorithm>

namespace tree_test {

namespace {

using namespace browser;

// Keeps the combo's own order and repeats, so a comparison with a list also catches a wrong order
// or a doubled entry.
std::vector<std::string> comboEntries(HWND screen) {
    std::vector<std::string> out;
    int n = TrlComboGetCount(screen, kTreeSourceCombo);
    for (int i = 0; i < n; ++i) {
        char text[MAX_PATH] = "";
        TrlComboGetItemText(screen, kTreeSourceCombo, i, text, MAX_PATH);
        out.push_back(text);
    }
    return out;
}

// Reads the flag behind the expand button. It is separate from the real child items: an item not
// yet filled can carry the mark with nothing below it.
bool hasChildrenMark(HWND tree, HTREEITEM item) {
    TVITEMA tv = {};
    tv.mask = TVIF_CHILDREN | TVIF_HANDLE;
    tv.hItem = item;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
    return tv.cChildren != 0;
}

}  // namespace

using TreeTest = TreeFixture;

TEST_F(TreeTest, RootsAreTheDesktopThenThePluginsWithDrivesUnderMyComputer) {
    UsePlugins({"TestAlbumSource", "TestRemovableSource"});
    MakePanel();
    EXPECT_EQ(ChildTexts(nullptr), (std::vector<std::string>{"Desktop", "My Albums", "Removable Disk"}));
    HTREEITEM desktop = Child(nullptr, "Desktop");
    std::vector<std::string> top = ChildTexts(desktop);
    ASSERT_GE(top.size(), 3u);
    // The recycle bin and the Internet folder are left out.
    EXPECT_EQ(std::count(top.begin(), top.end(), "Recycle Bin"), 0);
    HTREEITEM computer = Tree()->FindMyComputerNode();
    ASSERT_NE(computer, nullptr);
    ASSERT_NE(Tree()->FindMyDocumentsNode(), nullptr);
    // My Computer is filled when it opens, so the drive nodes are looked up after this.
    SendMessageA(Control(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(computer));
    EXPECT_NE(Tree()->FindDriveNode("C:"), nullptr);
    EXPECT_NE(Tree()->FindDriveNode("E:"), nullptr);
    EXPECT_NE(Tree()->FindDriveNode("Z:"), nullptr);

    // Sources present: My Pictures always, then the card and the albums, in slot order.
    EXPECT_EQ(comboEntries(panel_->Window()), (std::vector<std::string>{"My Pictures", "Camera or Memory Card", "Albums"}));
}

TEST_F(TreeTest, WithOnlyTheAlbumSourceTheComboHoldsMyPicturesAndAlbums) {
    UsePlugins({"TestAlbumSource"});
    // With all flags cleared first, the ones found set below must come from building the panel.
    for (int slot = 0; slot < BrowserSettings::kSourceFlags; ++slot)
        Settings().SetSourceFlag(slot, 0);
    MakePanel();
    EXPECT_EQ(comboEntries(panel_->Window()), (std::vector<std::string>{"My Pictures", "Albums"}));
    // One value per flag slot, as the loop indexes this array up to kSourceFlags. Slots 0 and 4
    // are set, in line with the two combo entries My Pictures and Albums.
    const int expected[] = {1, 0, 0, 0, 1};
    for (int slot = 0; slot < BrowserSettings::kSourceFlags; ++slot)
        EXPECT_EQ(Settings().GetSourceFlag(slot), expected[slot]) << slot;
    // The tree built a second time adds no second entries.
    Tree()->Tree()->FillTree();
    EXPECT_EQ(comboEntries(panel_->Window()).size(), 2u);
}

TEST_F(TreeTest, ExpandingListsHiddenFoldersSortedAndDropsTheButtonOfALeaf) {
    // Made in another order than the expected .albums, .thumbs, 2004, so a listing in order of
    // creation would fail. The dot sorts before the digit.
    MakeFolder(DriveC() / "Photos" / ".thumbs");
    MakeFolder(DriveC() / "Photos" / ".albums");
    MakeFolder(DriveC() / "Photos" / "2004");
    MakeFolder(DriveC() / "Empty");
    MakePanel();
    HTREEITEM computer = Tree()->FindMyComputerNode();
    SendMessageA(Control(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(computer));
    HTREEITEM c = Tree()->FindDriveNode("C:");
    ASSERT_NE(c, nullptr);
    SendMessageA(Control(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(c));
    HTREEITEM photos = Child(c, "Photos");
    ASSERT_NE(photos, nullptr);
    SendMessageA(Control(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(photos));
    EXPECT_EQ(ChildTexts(photos), (std::vector<std::string>{".albums", ".thumbs", "2004"}));

    HTREEITEM empty = Child(c, "Empty");
    ASSERT_NE(empty, nullptr);
    // The expansion is what discovers that there is nothing inside, so it has to come before the
    // check of the button.
    SendMessageA(Control(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(empty));
    EXPECT_FALSE(hasChildrenMark(Control(), empty));
    EXPECT_TRUE(ChildTexts(empty).empty());
}

TEST_F(TreeTest, AddChildFolderFindsOrInsertsTheChildWithoutTheAlbumExtension) {
    MakeFolder(DriveC() / "Photos");
    MakePanel();
    ASSERT_EQ(Tree()->SelectFolder("C:\\Photos"), 1);
    HTREEITEM photos = Tree()->FindItemForPath("C:\\Photos", 1);
    ASSERT_NE(photos, nullptr);
    // Photos is filled while it is still empty on disk. The Holiday node seen later can then come
    // from AddChildFolder alone and not from the lazy filling.
    SendMessageA(Control(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(photos));
    ASSERT_TRUE(ChildTexts(photos).empty());

    MakeFolder(DriveC() / "Photos" / "Holiday");
    Tree()->AddChildFolder(Control(), photos, RecordOf(Control(), photos), "Holiday.fls");
    EXPECT_EQ(ChildTexts(photos), (std::vector<std::string>{"Holiday"}));
    // Found the second time: nothing doubles.
    Tree()->AddChildFolder(Control(), photos, RecordOf(Control(), photos), "holiday.FLS");
    EXPECT_EQ(ChildTexts(photos).size(), 1u);
}

TEST_F(TreeTest, SelectingReportsTheFolderAndItsKindToTheScreen) {
    MakeFolder(DriveC() / "Photos" / "2004");
    MakePanel();

    // The trailing backslash is part of the test: the path reported and the one stored in the ini
    // file both come without it.
    ASSERT_EQ(Tree()->SelectFolder("C:\\Photos\\2004\\"), 1);
    HTREEITEM current = reinterpret_cast<HTREEITEM>(SendMessageA(Control(), TVM_GETNEXTITEM, TVGN_CARET, 0));
    ASSERT_NE(current, nullptr);
    Sent folder = Last2038();
    // The high word is the area and the low word the status: 0x10001 is kTreeAreaFolder (1) with
    // kTreeStatusFolder (1).
    EXPECT_EQ(folder.wParam, 0x10001u);
    EXPECT_EQ(folder.text, "C:\\Photos\\2004");
    char ini[MAX_PATH] = "";
    // Selecting also writes the folder to the ini file, under the same form of the path as the one
    // sent to the screen.
    GetPrivateProfileStringA("USER", "CURRENTFOLDER", "", ini, MAX_PATH, GetIniFilePath());
    EXPECT_STREQ(ini, "C:\\Photos\\2004");

    Select(Tree()->FindDriveNode("C:"));
    Sent drive = Last2038();
    EXPECT_EQ(drive.wParam, 0x10001u);
    // A drive is reported without a backslash, as "C:" and not "C:\".
    EXPECT_EQ(drive.text, "C:");

    // A folder nobody has: nothing selected, 0.
    EXPECT_EQ(Tree()->SelectFolder("C:\\Nowhere\\At\\All"), 0);
    EXPECT_EQ(Tree()->SelectFolder(""), 0);
    // The shell cannot parse network paths here: nothing is selected.
    EXPECT_EQ(Tree()->SelectFolder("\\\\server\\share\\photos"), 0);
}

TEST_F(TreeTest, ATreeWindowEndingWhileTheControlSitsElsewhereLeavesItsItems) {
    MakePanel();
    HWND control = Control();
    LRESULT items = SendMessageA(control, TVM_GETCOUNT, 0, 0);
    ASSERT_GT(items, 3);
    // The mini browser takes the control into its pane, then the panel goes.
    SetParent(control, main_);
    DestroyWindow(panel_->Window());
    panel_.reset();
    ASSERT_TRUE(IsWindow(control));
    EXPECT_EQ(SendMessageA(control, TVM_GETCOUNT, 0, 0), items);
    // No tree window is left to empty the control, so the test frees the item records itself. The
    // loop ends because each call removes the root it was given.
    while (auto root = reinterpret_cast<HTREEITEM>(SendMessageA(control, TVM_GETNEXTITEM, TVGN_ROOT, 0)))
        DeleteTreeItem(control, root, 1);
    DestroyWindow(control);
}

TEST_F(TreeTest, ItemPathsOfTheDesktopRootADriveAndTwins) {
    MakePanel();
    char path[MAX_PATH] = "";
    // For the desktop root the return value is the root index of the branch, 100, while the
    // folder's path goes into the buffer.
    EXPECT_EQ(Tree()->GetItemPath(path, Tree()->FindDesktopRoot(), 0), kDesktopRoot);
    char desktop[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, desktop, CSIDL_DESKTOP, FALSE);
    EXPECT_STREQ(path, desktop);

    SendMessageA(Control(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(Tree()->FindMyComputerNode()));
    Tree()->GetItemPath(path, Tree()->FindDriveNode("C:"), 0);
    EXPECT_STREQ(path, "C:");

    EXPECT_EQ(Tree()->FindTwinItem(Control(), Tree()->FindMyDocumentsNode()), nullptr);
    // No item belongs to no root, which is told by -1 and not by a valid index such as 0.
    EXPECT_EQ(Tree()->GetRootIndex(nullptr), -1);
}

TEST_F(TreeTest, SupportedImageFilesByExtension) {
    // noGif matters for GIF alone: x.gif is refused with 1 and accepted with 0. The extension must
    // match whole, so "jpeg2" fails, and a dot in a folder name, as in C:\a.b\name, does not start
    // an extension.
    struct Case {
        const char* path;
        int noGif, supported;
    } cases[] = {
        {"C:\\a\\PHOTO.JPG", 1, 1}, {"a.TIFF", 1, 1},        {"x.jpeg2", 1, 0},     {"x.verylongext", 1, 0},
        {"noextension", 1, 0},      {"x.gif", 1, 0},         {"x.gif", 0, 1},       {"C:\\a.b\\name", 1, 0},
        {nullptr, 1, 0},            {"C:\\pics\\x.png", 1, 1},
    };
    for (const Case& c : cases) {
        Settings().noGif = c.noGif;
        // A null path is one of the cases, and streaming a null char pointer is undefined, hence
        // the substitute text.
        EXPECT_EQ(IsSupportedImageFile(c.path), c.supported) << (c.path ? c.path : "null") << " NoGif " << c.noGif;
    }
}

TEST_F(TreeTest, DeviceSourceItemsReportTheDeviceAreaEvenWithoutAPath) {
    // The test source reads its name and children from the environment, so both are set before the
    // panel loads it.
    setenv("TESTSOURCE_REMOVABLE_NAME", "Cameras", 1);
    setenv("TESTSOURCE_REMOVABLE_CHILDREN", "Camera 1", 1);
    UsePlugins({"TestRemovableSource"});
    MakePanel();
    // The device source goes first among the top-level items.
    EXPECT_EQ(ChildTexts(nullptr).front(), "Cameras");
    HTREEITEM node = Tree()->FindDeviceSourceNode();
    ASSERT_NE(node, nullptr);
    SendMessageA(Control(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(node));
    Select(Child(node, "Camera 1"));
    Sent sent = Last2038();
    // An item without a path still has to name its area: high word 2 is kTreeAreaDevice, low word
    // 65535 is kTreeStatusDevice.
    EXPECT_EQ(HIWORD(sent.wParam), 2);
    EXPECT_EQ(LOWORD(sent.wParam), 65535);

    // 2091: 0 takes the node away, 1 brings it back once.
    SendMessageA(Tree()->GetHwnd(), kMsgDeviceSourceNode, 0, 0);
    EXPECT_EQ(Tree()->FindDeviceSourceNode(), nullptr);
    SendMessageA(Tree()->GetHwnd(), kMsgDeviceSourceNode, 1, 0);
    // Sent twice on purpose: the second request meets an existing node and must not add another.
    SendMessageA(Tree()->GetHwnd(), kMsgDeviceSourceNode, 1, 0);
    std::vector<std::string> top = ChildTexts(nullptr);
    EXPECT_EQ(std::count(top.begin(), top.end(), "Cameras"), 1);
    EXPECT_EQ(top.front(), "Cameras");
}

TEST_F(TreeTest, LeavingAnAlbumWritesItBackLeavingAFolderDoesNot) {
    // A bar separates the children. One carries the album extension and one does not, which is the
    // difference the test turns on.
    setenv("TESTSOURCE_ALBUM_CHILDREN", "Holiday.fls|Trip", 1);
    UsePlugins({"TestAlbumSource"});
    MakePanel();
    HTREEITEM albums = Tree()->FindSourceNode(kStrAlbumPlugin);
    ASSERT_NE(albums, nullptr);
    EXPECT_EQ(ChildTexts(albums), (std::vector<std::string>{"Holiday.fls", "Trip"}));
    // Drops what building the panel logged, so that the lines found below stem from the three
    // selections.
    ClearLog();
    Select(Child(albums, "Holiday.fls"));
    // The write-back happens on leaving: this step leaves Holiday.fls and must save it, while the
    // next one leaves Trip and must not.
    Select(Child(albums, "Trip"));
    Select(Tree()->FindDesktopRoot());
    std::string log = Log();
    EXPECT_NE(log.find("ALBUM SaveAlbum Holiday.fls\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("SaveAlbum Trip"), std::string::npos) << log;
    // An item without a folder of its own is reported by its text.
    Select(Child(albums, "Trip"));
    EXPECT_EQ(Last2038().text, "Trip");
}

TEST_F(TreeTest, TheAlbumsEntryOfTheComboSelectsTheFirstAlbumAndReloadsItWhenCurrent) {
    // The part after the equals sign is the child's folder; it is what the screen is told in place
    // of the item's text.
    setenv("TESTSOURCE_ALBUM_CHILDREN", "Holiday.fls=C:\\Albums\\Holiday", 1);
    UsePlugins({"TestAlbumSource"});
    MakePanel();
    panel_->SelectSource("Albums");
    HTREEITEM albums = Tree()->FindSourceNode(kStrAlbumPlugin);
    HTREEITEM current = reinterpret_cast<HTREEITEM>(SendMessageA(Control(), TVM_GETNEXTITEM, TVGN_CARET, 0));
    EXPECT_EQ(current, Child(albums, "Holiday.fls"));
    EXPECT_EQ(Last2038().text, "C:\\Albums\\Holiday");
    // The album is already current, so no change of selection can cause a report. A higher count
    // shows that choosing the entry again reloads it.
    size_t before = sent_.size();
    panel_->SelectSource("Albums");
    EXPECT_GT(sent_.size(), before);
    char shown[MAX_PATH] = "";
    TrlGetComboText(panel_->Window(), kTreeSourceCombo, shown, MAX_PATH);
    EXPECT_STREQ(shown, "Albums");

    // The video source runs the capture library over the tree's window and
    // leaves the combo as it was; without a device no dialog runs and the
    // library says so.
    unsetenv("LH_VIDGRAB_SOURCE");
    // Earlier prompts are forgotten first, so the single call counted below belongs to the video
    // source.
    lh::win32::headless::clearPromptCalls();
    panel_->SelectSource(TreeString(kStrVideoSource));
    const auto calls = lh::win32::headless::promptCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, lh::win32::headless::PromptKind::MessageBox);
    EXPECT_EQ(calls[0].owner, Tree()->GetHwnd());
    EXPECT_EQ(calls[0].caption, "Video Capture");
    TrlGetComboText(panel_->Window(), kTreeSourceCombo, shown, MAX_PATH);
    EXPECT_STREQ(shown, "Albums");
}

}  // namespace tree_test
