// The mini browser's folder tree in the tree pane: made when the pane first
// shows, browse only, selecting folders by path and watching the one chosen.
#include "GlanceFixture.h"
#include "GlanceIds.h"
#include "GlancePanel.h"
#include "MiniTree.h"
#include "model/SourcePluginHost.h"
#include "tree/TreeCtrl.h"
#include "tree/TreeIds.h"
#include "win32/headless_input.h"

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace glance_test {

namespace {

namespace fs = std::filesystem;
using namespace glance;

// LH_SANDBOX must be set before a case runs, since the result of getenv goes straight into a path,
// which may not be built from a null pointer.
fs::path sandbox() { return fs::path(std::getenv("LH_SANDBOX")); }

// Object 22 of the host: the data folder the tree loads its plug-ins from.
class FakeDataObject : public SharedObj {
public:
    long GetRegID() override { return 22; }
    std::string folder;

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long w, long l) override {
        // Message 1 with subcode 1 is answered when there is a buffer and a folder to report;
        // anything else gets 1, the refusal, and leaves the buffer alone.
        if (message != 1 || subCode != 1 || !w || folder.empty())
            return 1;
        // The caller's l is the size of its buffer: lstrcpynA copies at most l - 1 characters and
        // ends them with a null, so a longer folder arrives cut short.
        lstrcpynA(reinterpret_cast<char*>(static_cast<intptr_t>(w)), folder.c_str(), static_cast<int>(l));
        return 0;
    }
};

// Expects an absolute host path, because the drive is simply put in front: /tmp/box/data becomes
// Z:\tmp\box\data. No trailing backslash is added, so a caller that needs one appends it.
std::string windowsPath(const fs::path& host) {
    std::string path = "Z:" + host.string();
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

}  // namespace

// Gives each case an empty C: drive and an empty plug-in folder. The tree does not exist after
// SetUp; a case first puts its folders, variables and plug-in in place and then shows the tree
// pane.
class MiniTreeTest : public GlanceFixture {
protected:
    void SetUp() override {
        // A fresh drive for each case, also after earlier cases of the process.
        fs::remove_all(drive());
        fs::create_directories(drive());
        // Maps C: to the sandbox's c folder, so a directory made as drive() / "Photos" is
        // C:\Photos to the tree. It is set before the base fixture starts and removed last in
        // TearDown.
        setenv("LH_DRIVES", ("C=" + drive().string()).c_str(), 1);
        fs::path data = sandbox() / "data";
        fs::remove_all(data);
        fs::create_directories(data);
        // The permissions are replaced, not added to: the owner may read, write and enter the
        // folder, and group and others get nothing.
        fs::permissions(data, fs::perms::owner_all);
        // The environment belongs to the process, and the plug-in status case leaves its values
        // set, so they are cleared here before the next case can load the plug-in.
        for (const char* name : {"ALBUM_NAME", "ALBUM_CHILDREN", "ALBUM_ROOTPATH"})
            unsetenv((std::string("TESTSOURCE_") + name).c_str());
        GlanceFixture::SetUp();
        data_ = new FakeDataObject;
        data_->folder = windowsPath(data) + "\\";
        ASSERT_EQ(data_->Register(), 1);
    }
    void TearDown() override {
        lh::win32::headless::resetInputState();
        GlanceFixture::TearDown();
        browser::ReleaseSourcePlugins();
        unsetenv("LH_DRIVES");
    }
    fs::path drive() const { return sandbox() / "c"; }
    // Call this before the tree pane is shown. SetUp empties the data folder, so a case that
    // leaves this out runs with no plug-in file there.
    void UseAlbumSource() {
        fs::copy_file(fs::path(LH_TEST_SOURCES) / "TestAlbumSource.pll", sandbox() / "data" / "TestAlbumSource.pll",
                      fs::copy_options::overwrite_existing);
    }
    // The module attaches the panel and shows the tree pane.
    MiniFolderTree* ShowTree() {
        Activate(module_);
        AttachAt({0, 0, 200, 494});
        SendMessageA(PanelWindow(), kMsgSelectPane, 1, 0);
        return TheMiniTree();
    }
    // Valid once the tree pane has been shown, as TheMiniTree() is used without a null check. The
    // handle is asked for anew on each call.
    HWND Control() { return TheMiniTree()->TreeWindow(); }
    HTREEITEM Caret() {
        return reinterpret_cast<HTREEITEM>(SendMessageA(Control(), TVM_GETNEXTITEM, TVGN_CARET, 0));
    }
    // The buffer starts as an empty string, so the result is still a valid string if no path is
    // written to it.
    std::string CaretPath() {
        char path[MAX_PATH] = "";
        TheMiniTree()->GetItemPath(path, Caret(), 0);
        return path;
    }
    FakeDataObject* data_ = nullptr;
};

TEST_F(MiniTreeTest, MadeFirstItSelectsTheAlbumNodeWithoutLoadingAndRefusesEveryEdit) {
    fs::create_directories(drive() / "Photos");
    UseAlbumSource();
    Activate(module_);
    AttachAt({0, 0, 200, 494});
    Send(kShow);
    ASSERT_NE(PanelWindow(), nullptr);
    // Recording starts before the pane is switched, so an open-folder message sent while the tree
    // is being made would be caught by the check below.
    std::vector<Seen>& seen = Record(PanelWindow(), {kMsgOpenFolder});
    SendMessageA(PanelWindow(), kMsgSelectPane, 1, 0);
    MiniFolderTree* tree = TheMiniTree();
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(Control(), nullptr);
    EXPECT_TRUE(IsWindowVisible(Control()));
    EXPECT_EQ(Object()->TreeWindow(), Control());
    EXPECT_EQ(tree->Tree()->IsBorrowed(), 0);
    HTREEITEM album = browser::FindNamedRootItem(Control());
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(Caret(), album);
    EXPECT_TRUE(Only(seen, kMsgOpenFolder).empty());
    // The desktop's My Computer was loaded, and shown collapsed.
    HTREEITEM computer = tree->FindMyComputerNode();
    ASSERT_NE(computer, nullptr);
    EXPECT_NE(SendMessageA(Control(), TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(computer)), 0);
    EXPECT_EQ(SendMessageA(Control(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(computer), TVIS_EXPANDED) &
                  TVIS_EXPANDED,
              0);

    // The next selection loads.
    ASSERT_EQ(SendMessageA(PanelWindow(), kMsgSelectTreeFolder, 0, reinterpret_cast<LPARAM>("C:\\Photos\\")), 1);
    // The path was sent with a trailing backslash and is reported without it, and exactly one
    // message comes from the one selection.
    ASSERT_EQ(Only(seen, kMsgOpenFolder).size(), 1u);
    EXPECT_EQ(Only(seen, kMsgOpenFolder)[0].text, "C:\\Photos");

    // F2, Delete, Insert, a right click and a drag change nothing.
    SetFocus(Control());
    for (UINT key : {VK_F2, VK_DELETE, VK_INSERT}) {
        lh::win32::headless::keyPress(key);
        Pump();
        EXPECT_EQ(SendMessageA(Control(), TVM_GETEDITCONTROL, 0, 0), 0) << key;
    }
    EXPECT_EQ(SendMessageA(Control(), TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(Caret())), 0);
    // The folder must still be empty: Insert may not have made a subfolder in it.
    EXPECT_EQ(std::distance(fs::directory_iterator(drive() / "Photos"), fs::directory_iterator()), 0);
    EXPECT_TRUE(fs::is_directory(drive() / "Photos"));
    // A begin-drag notice is built by hand and sent to the control's parent window, which tests
    // the refusal without any mouse input. A drag that had started would show in the tree's own
    // flag or in the mouse capture.
    NMTREEVIEWA drag = {};
    drag.hdr.hwndFrom = Control();
    drag.hdr.code = TVN_BEGINDRAGA;
    drag.itemNew.hItem = Caret();
    SendMessageA(tree->GetHwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&drag));
    EXPECT_EQ(tree->IsDragging(), 0);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MiniTreeTest, APathSelectsByItsComponentsAndAMissingOneLeavesNoSelection) {
    fs::create_directories(drive() / "Photos" / "2004");
    ShowTree();
    ASSERT_NE(Control(), nullptr);
    EXPECT_EQ(SendMessageA(PanelWindow(), kMsgSelectTreeFolder, 0, reinterpret_cast<LPARAM>("C:\\Photos\\2004\\")), 1);
    EXPECT_EQ(CaretPath(), "C:\\Photos\\2004");
    // In turn: the last component is missing, one in the middle is missing, a network path, and a
    // drive that is not mapped. Photos exists in the first case, yet the caret must not stay on it
    // as a partial match; nor may it stay on 2004, selected just before.
    struct Case {
        const char* path;
    } none[] = {{"C:\\Photos\\1999\\"}, {"C:\\Nowhere\\2004\\"}, {"\\\\server\\share\\Photos\\"}, {"Q:\\Photos\\"}};
    for (const Case& c : none) {
        EXPECT_EQ(SendMessageA(PanelWindow(), kMsgSelectTreeFolder, 0, reinterpret_cast<LPARAM>(c.path)), 0) << c.path;
        EXPECT_EQ(Caret(), nullptr) << c.path;
    }
}

TEST_F(MiniTreeTest, TheChosenFolderIsWatchedForNewFilesOnly) {
    fs::create_directories(drive() / "Photos" / "2004");
    std::ofstream(drive() / "Photos" / "2004" / "old.jpg") << "x";
    MiniFolderTree* tree = ShowTree();
    ASSERT_NE(Control(), nullptr);
    std::vector<Seen>& seen = Record(PanelWindow(), {kMsgOpenFolder});
    SendMessageA(PanelWindow(), kMsgSelectTreeFolder, 0, reinterpret_cast<LPARAM>("C:\\Photos\\2004\\"));
    ASSERT_EQ(tree->Watching(), 1);
    EXPECT_STREQ(MiniCurrentFolder(), "C:\\Photos\\2004");
    // Drops what the selection itself sent, so that it cannot pass for a report from the watch.
    seen.clear();
    // Looks every 20 ms until a matching message is found or the time is up: 400 gives 20 rounds,
    // 3000 gives 150. Pump comes first in each round so that waiting messages are delivered before
    // the record is read.
    auto reported = [&](int waitMs) {
        for (int waited = 0; waited < waitMs; waited += 20) {
            Pump();
            for (const Seen& s : Only(seen, kMsgOpenFolder))
                if (s.wParam == 0 && s.text == "C:\\Photos\\2004")
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    // A changed file is no new name.
    std::ofstream(drive() / "Photos" / "2004" / "old.jpg", std::ios::app) << "more";
    // A check that nothing comes has to sit out its full time, so it is kept short. The longer
    // wait below ends at the first match.
    EXPECT_FALSE(reported(400));
    std::ofstream(drive() / "Photos" / "2004" / "new.jpg") << "y";
    EXPECT_TRUE(reported(3000));
    // Handing the tree to the browser stops the watch.
    SendMessageA(tree->GetHwnd(), kMsgStopWatching, 0, 0);
    EXPECT_EQ(tree->Watching(), 0);
}

TEST_F(MiniTreeTest, ThePluginsStatusModesAndItemsWithoutAFolder) {
    fs::create_directories(drive() / "Net");
    // These must be in the environment before ShowTree makes the tree and its plug-in is loaded.
    setenv("TESTSOURCE_ALBUM_NAME", "Internet Photos", 1);
    setenv("TESTSOURCE_ALBUM_ROOTPATH", "C:\\Net", 1);
    setenv("TESTSOURCE_ALBUM_CHILDREN", "Nothing here", 1);
    UseAlbumSource();
    ShowTree();
    ASSERT_NE(Control(), nullptr);
    std::vector<Seen>& seen = Record(PanelWindow(), {kMsgOpenFolder});
    HTREEITEM node = nullptr;
    // Walks the top-level items and skips those with a negative root index as well as the desktop.
    // The loop does not stop at a match, so the last one found is kept.
    for (auto item = reinterpret_cast<HTREEITEM>(SendMessageA(Control(), TVM_GETNEXTITEM, TVGN_ROOT, 0)); item;
         item = reinterpret_cast<HTREEITEM>(
             SendMessageA(Control(), TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item))))
        if (TheMiniTree()->GetRootIndex(item) >= 0 && TheMiniTree()->GetRootIndex(item) != browser::kDesktopRoot)
            node = item;
    ASSERT_NE(node, nullptr);
    SendMessageA(Control(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(node));
    ASSERT_EQ(Only(seen, kMsgOpenFolder).size(), 1u);
    EXPECT_EQ(Only(seen, kMsgOpenFolder)[0].wParam, 0x10003u);
    EXPECT_EQ(Only(seen, kMsgOpenFolder)[0].text, "C:\\Net");

    SendMessageA(Control(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(node));
    auto child = reinterpret_cast<HTREEITEM>(
        SendMessageA(Control(), TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(node)));
    ASSERT_NE(child, nullptr);
    SendMessageA(Control(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(child));
    // The record was not cleared, so a count still at 1 means that selecting the child sent no
    // message of its own, while the current folder became empty.
    EXPECT_EQ(Only(seen, kMsgOpenFolder).size(), 1u);
    EXPECT_STREQ(MiniCurrentFolder(), "");
}

TEST_F(MiniTreeTest, ATreeMadeLaterBorrowsTheControlWithItsItems) {
    UseAlbumSource();
    ShowTree();
    ASSERT_NE(Control(), nullptr);
    HWND control = Control();
    // Count and first root handle are taken before the second tree exists. Finding both unchanged
    // afterwards shows that the items were kept and not loaded again.
    LRESULT count = SendMessageA(control, TVM_GETCOUNT, 0, 0);
    auto first = SendMessageA(control, TVM_GETNEXTITEM, TVGN_ROOT, 0);
    HWND elsewhere = RecordingWindow(main_, 300, 0, 200, 300);
    auto other = std::make_unique<browser::TreeCtrl>();
    RECT at = {0, 0, 200, 300};
    EXPECT_EQ(other->Create(WS_CHILD | WS_VISIBLE, &at, elsewhere, 5), control);
    EXPECT_EQ(other->IsBorrowed(), 1);
    EXPECT_EQ(GetParent(control), elsewhere);
    EXPECT_EQ(SendMessageA(control, TVM_GETCOUNT, 0, 0), count);
    EXPECT_EQ(SendMessageA(control, TVM_GETNEXTITEM, TVGN_ROOT, 0), first);
    // The tree goes back; the mini tree's window has it again.
    SetParent(control, TheMiniTree()->GetHwnd());
    other.reset();
}

// Only a folder appearing inside the album's folder can change the album:
// folders made elsewhere (on a busy machine, all the time) leave it loading.
TEST_F(MiniTreeTest, AFolderAppearingInTheAlbumsFolderWhileTheTreeIsHiddenReloadsTheAlbum) {
    fs::create_directories(drive() / "Photos");
    MiniFolderTree* tree = ShowTree();
    ASSERT_NE(Control(), nullptr);
    SendMessageA(PanelWindow(), kMsgSelectPane, 0, 0);
    ASSERT_FALSE(IsWindowVisible(tree->GetHwnd()));
    char album[] = "C:\\Photos";
    SendPtr(kSetFolder, album);
    std::vector<Seen>& seen = Record(PanelWindow());
    // The second path differs in case and lies two levels down, so neither case nor depth may
    // matter. C:\PhotosOther begins with the same characters but is a sibling, so a bare prefix
    // match would be wrong. The album's folder itself does not count as inside.
    struct Case {
        const char* appeared;
        bool reloads;
    } cases[] = {{"C:\\Photos\\New", true},       {"c:\\photos\\Sub\\Deeper", true},
                 {"C:\\Elsewhere\\New", false},   {"C:\\PhotosOther", false},
                 {"C:\\Photos", false}};
    for (const Case& c : cases) {
        seen.clear();
        std::string notice = c.appeared;
        // The notice carries a pointer to a buffer made with new[], with room for the closing
        // null: 13 characters and 14 bytes for C:\Photos\New. The test does not use or free it
        // after sending.
        char* copy = new char[notice.size() + 1];
        std::memcpy(copy, notice.c_str(), notice.size() + 1);
        EXPECT_EQ(SendMessageA(tree->GetHwnd(), browser::kMsgShellChange, 5, reinterpret_cast<LPARAM>(copy)), 1);
        std::vector<Seen> opened = Only(seen, kMsgOpenFolder);
        // SendMessageA returns after the tree's window has handled the notice, so the count is
        // read at once, without pumping. The record is cleared for each case, which keeps the
        // count to 0 or 1.
        ASSERT_EQ(opened.size(), c.reloads ? 1u : 0u) << c.appeared;
        if (c.reloads) {
            EXPECT_EQ(opened[0].wParam, 5u);
            EXPECT_EQ(opened[0].lParam, 0);
        }
    }
}

}  // namespace glance_test
