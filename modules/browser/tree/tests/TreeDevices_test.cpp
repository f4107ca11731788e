// Drives and sources that come and go, the removable folders query, the
// watch of the current folder and the copy hook's notices.
#include "TreeFixture.h"

#include "model/PhotoList.h"
#include "model/SourcePluginHost.h"
#include "tree/TreeCtrl.h"
#include "tree/TreeEnvironment.h"
#include "tree/TreeIds.h"
#include "util/ShellOps.h"

#include <cstring>

namespace tree_test {

namespace {

using namespace browser;

// Entries are separated by semicolons, each a drive letter, an equals sign and the folder behind
// it, with an optional kind such as ":removable" at the end.
void setDrives(const std::string& table) { setenv("LH_DRIVES", table.c_str(), 1); }

}  // namespace

using TreeDeviceTest = TreeFixture;

TEST_F(TreeDeviceTest, ADriveOutAndAnotherInChangesBothNodesWithMyComputerOpen) {
    fs::create_directories(Sandbox() / "f");
    MakePanel();
    HTREEITEM computer = Tree()->FindMyComputerNode();
    SendMessageA(Control(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(computer));
    ASSERT_NE(Tree()->FindDriveNode("E:"), nullptr);
    // Taken while E: is present, to show afterwards that comparing counts alone would miss the
    // exchange.
    size_t count = ChildTexts(computer).size();

    // E: leaves and F: arrives at once: the counts stay equal, the nodes do not.
    setDrives("C=" + DriveC().string() + ";F=" + (Sandbox() / "f").string() + ":removable");
    EXPECT_EQ(SendMessageA(Control(), kMsgTreeRefresh, 0, 0), 0);
    EXPECT_EQ(Tree()->FindDriveNode("E:"), nullptr);
    HTREEITEM f = Tree()->FindDriveNode("F:");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ChildTexts(computer).size(), count);
    // In the shell's order: C:, F:, Z:.
    std::vector<std::string> drives = ChildTexts(computer);
    // Z: keeps its node although the table never names it, which makes three drives here and two
    // once F: is gone.
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_NE(drives[1].find("(F:)"), std::string::npos) << drives[1];

    // Unplugged: its node goes.
    setDrives("C=" + DriveC().string());
    // Sent to the tree window this time, where wParam 1 says that the control sits with it; the
    // same message with 0 leaves the nodes alone.
    SendMessageA(Tree()->GetHwnd(), kMsgTreeRefresh, 1, 0);
    EXPECT_EQ(Tree()->FindDriveNode("F:"), nullptr);
    EXPECT_EQ(ChildTexts(computer).size(), 2u);

    // While the control sits elsewhere (wParam 0) the nodes stay as they are.
    setDrives("C=" + DriveC().string() + ";F=" + (Sandbox() / "f").string() + ":removable");
    SendMessageA(Tree()->GetHwnd(), kMsgTreeRefresh, 0, 0);
    EXPECT_EQ(Tree()->FindDriveNode("F:"), nullptr);
}

TEST_F(TreeDeviceTest, RemovableFoldersFillTheBufferOnlyWhenTheyFit) {
    setenv("TESTSOURCE_REMOVABLE_CHILDREN", "E:", 1);
    UsePlugins({"TestRemovableSource"});
    MakePanel();
    char buffer[10];
    // Filled with x so that the terminator found later must have been written by the query.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(SendMessageA(Control(), kMsgListRemovableFolders, reinterpret_cast<WPARAM>(buffer), 10), 1);
    EXPECT_STREQ(buffer, "E:");
    char small[4];
    std::memset(small, 'x', sizeof small);
    // "E:" and its terminator take 3 bytes, yet 4 are refused: the query wants more room than the
    // bare text. The buffer is still emptied, so a caller who ignores the 0 reads no stale text.
    EXPECT_EQ(SendMessageA(Control(), kMsgListRemovableFolders, reinterpret_cast<WPARAM>(small), 4), 0);
    EXPECT_EQ(small[0], '\0');
    EXPECT_EQ(SendMessageA(Control(), kMsgListRemovableFolders, 0, 10), 0);

    // The card's entry follows the plug-in's has-children value.
    auto entries = [&] { return TrlComboFindString(panel_->Window(), kTreeSourceCombo, TreeString(kStrCardSource)); };
    EXPECT_GE(entries(), 0);
    // Set directly, as if the card had been taken out, without loading the plug-in again.
    SourcePlugins().At(SourcePlugins().FindByName("Removable Disk"))->haveChild = 0;
    // The vanishing entry is made the shown one, so the refresh must also replace the combo's text
    // with the prompt to choose a source.
    TrlSetComboText(panel_->Window(), kTreeSourceCombo, TreeString(kStrCardSource));
    SendMessageA(Tree()->GetHwnd(), kMsgTreeRefresh, 0, 0);
    EXPECT_LT(entries(), 0);
    char shown[MAX_PATH] = "";
    TrlGetComboText(panel_->Window(), kTreeSourceCombo, shown, MAX_PATH);
    EXPECT_STREQ(shown, TreeString(kStrChooseSource));
}

TEST_F(TreeDeviceTest, RefreshingASourceThatHasNoChildrenNowRemovesItsNode) {
    UsePlugins({"TestRemovableSource"});
    MakePanel();
    ASSERT_NE(Tree()->FindSourceNode(kStrRemovablePlugin), nullptr);
    setenv("TESTSOURCE_REMOVABLE_PRESENT", "0", 1);
    SendMessageA(Control(), kMsgRefreshSourceFirst, SourcePlugins().FindByName("Removable Disk"), 0);
    EXPECT_EQ(Tree()->FindSourceNode(kStrRemovablePlugin), nullptr);
    setenv("TESTSOURCE_REMOVABLE_PRESENT", "1", 1);
    // The plug-in stays loaded while its node is gone, so FindByName still gives an index and the
    // same message can bring the node back.
    SendMessageA(Control(), kMsgRefreshSourceFirst, SourcePlugins().FindByName("Removable Disk"), 0);
    EXPECT_NE(Tree()->FindSourceNode(kStrRemovablePlugin), nullptr);
}

TEST_F(TreeDeviceTest, WatchedChangesOfPicturesAreReportedFromTheWindowThread) {
    MakeFolder(DriveC() / "Photos");
    MakePanel();
    // The watch is set up and its thread stopped again, so only the calls below report.
    Tree()->StartWatching("C:\\Photos");
    Tree()->StopWatching();
    sent_.clear();
    TreeFolderChangedFlag() = 0;

    // Not a picture: nothing at all.
    EXPECT_EQ(FolderTree::OnWatchedFileChange("C:\\Photos\\notes.txt"), 1);
    Pump();
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(TreeFolderChangedFlag().load(), 0);

    // During a shell copy the change only waits.
    g_ShellOpInProgress = 1;
    FolderTree::OnWatchedFileChange("C:\\Photos\\a.jpg");
    g_ShellOpInProgress = 0;
    Pump();
    EXPECT_TRUE(sent_.empty());
    // exchange reads the mark and clears it in one step, so nothing waiting is carried into the
    // next case.
    EXPECT_EQ(g_ShellOpFolderChanged.exchange(0), 1);

    // While the list deletes photos through the shell, the list is told instead.
    g_ShellDeleteInProgress = 1;
    FolderTree::OnWatchedFileChange("C:\\Photos\\a.jpg");
    g_ShellDeleteInProgress = 0;
    Pump();
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(g_ShellDeleteChanged.exchange(0), 1);
    EXPECT_EQ(TreeFolderChangedFlag().load(), 0);

    // Otherwise posted, and reported once the window thread gets to it.
    FolderTree::OnWatchedFileChange("C:\\Photos\\a.jpg");
    // Still empty before the pump: the call itself only posts, and the report is made by the
    // window thread.
    EXPECT_TRUE(sent_.empty());
    Pump();
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].wParam, 0u);
    // The folder is reported, not the file: C:\Photos\a.jpg becomes C:\Photos.
    EXPECT_EQ(sent_[0].text, "C:\\Photos");
    EXPECT_EQ(TreeFolderChangedFlag().load(), 1);
}

TEST_F(TreeDeviceTest, AWatcherReportingWhileTheWindowStopsItDoesNotHang) {
    MakeFolder(DriveC() / "Photos");
    MakePanel();
    Tree()->StartWatching("C:\\Photos");
    // A file arrives and the window thread stops the watch before it pumps.
    HANDLE file = CreateFileA("C:\\Photos\\new.jpg", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    // Gives the watcher's thread time to notice the file while this thread pumps nothing. A report
    // sent instead of posted would block on this thread until it handled messages.
    Sleep(200);
    Tree()->StopWatching();
    Pump();
    // Reaching this line is the result; a deadlock would never get here.
    SUCCEED();
}

namespace {

// A window procedure has no argument for the test's own data, so it records through this pointer.
// It must be set before messages arrive.
std::vector<Sent>* g_recorded = nullptr;

LRESULT CALLBACK recorderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kMsgShellChange) {
        g_recorded->push_back({msg, wParam, lParam ? reinterpret_cast<const char*>(lParam) : ""});
        // The receiver owns the notice's heap copy, so the text goes into the record first and is
        // freed afterwards. delete[] accepts the null of an empty notice.
        delete[] reinterpret_cast<char*>(lParam);
        return 1;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

TEST_F(TreeDeviceTest, CopyHookNoticesArriveAsOwnCopiesAndBadOnesAreRefused) {
    std::vector<Sent> recorded;
    g_recorded = &recorded;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = recorderProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TreeTestRecorder";
    RegisterClassA(&wc);
    // The control's parent is the recorder, so notices passed up by the control end in
    // recorderProc.
    HWND parent = CreateWindowExA(0, "TreeTestRecorder", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 200, main_, nullptr,
                                  wc.hInstance, nullptr);
    auto control = std::make_unique<TreeCtrl>();
    RECT at = {0, 0, 200, 200};
    HWND tree = control->Create(WS_CHILD | WS_VISIBLE, &at, parent, 5);
    ASSERT_NE(tree, nullptr);

    std::string text = "C:\\a***C:\\b";
    // The size counts the terminator: 11 characters and the null make 12 bytes.
    COPYDATASTRUCT data = {3, static_cast<DWORD>(text.size() + 1), text.data()};
    EXPECT_EQ(SendMessageA(tree, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 1);
    // The sender's buffer changes; the notice keeps what was sent.
    text[0] = 'X';
    // The notice is posted, so it arrives here, after the sender's text has already changed.
    Pump();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].wParam, 3u);
    EXPECT_EQ(recorded[0].text, "C:\\a***C:\\b");

    char unterminated[4] = {'a', 'b', 'c', 'd'};
    std::string huge(2000, 'p');
    // The rows in turn: no terminator within the given size, an unknown code, a size of 0, a text
    // of 2001 bytes that is too long, and a null pointer with a size.
    struct Case {
        ULONG_PTR code;
        DWORD size;
        void* data;
    } refused[] = {
        {3, sizeof unterminated, unterminated}, {9, 4, const_cast<char*>("abc")}, {1, 0, const_cast<char*>("")},
        {1, static_cast<DWORD>(huge.size() + 1), huge.data()}, {1, 4, nullptr},
    };
    recorded.clear();
    for (const Case& c : refused) {
        COPYDATASTRUCT bad = {c.code, c.size, c.data};
        EXPECT_EQ(SendMessageA(tree, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&bad)), 0) << c.code << " " << c.size;
    }
    EXPECT_EQ(SendMessageA(tree, WM_COPYDATA, 0, 0), 0);
    Pump();
    EXPECT_TRUE(recorded.empty());

    // The items and their records are freed while the control's window still exists to be asked
    // for them.
    while (auto root = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)))
        DeleteTreeItem(tree, root, 1);
    control.reset();
    DestroyWindow(parent);
    // Cleared after the window is destroyed, because the pointer leads to a local vector that ends
    // with this test.
    g_recorded = nullptr;
}

}  // namespace tree_test
