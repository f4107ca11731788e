/*
 * Builds a private world for each tree test and records what the tree sends out of it. SetUp
 * resets the shared g_host, empties the sandbox drives and data folder and installs hostSender, so
 * the panel that MakePanel creates later meets only prepared answers. Traffic comes back two ways:
 * hostSender notes calls to host objects in g_host, and screenHook notes screen messages in the
 * fixture's sent_. TearDown undoes this in reverse, keeping the sender in place until the windows
 * are gone.
 */
#include "TreeFixture.h"

#include "commons/SharedObjectIds.h"
#include "model/SourcePluginHost.h"
#include "shell/BrowserSettings.h"
#include "support/ModuleShell.h"
#include "tree/TreeCtrl.h"
#include "tree/TreeEnvironment.h"
#include "tree/TreeIds.h"
#include "win32/headless.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace tree_test {

namespace {

HostState g_host;

// Pointers travel in the long w, so a long must be as wide as a pointer. Requests matching no
// branch return kNotHandled.
long hostSender(long object, unsigned long message, unsigned long subCode, long w, long l) {
    if (object == 22 && message == 1 && subCode == 1 && w) {
        if (g_host.dataFolder.empty())
            return 1;
        // l is the size of the caller's buffer: lstrcpynA copies at most l - 1 characters and adds
        // the terminator.
        lstrcpynA(reinterpret_cast<char*>(w), g_host.dataFolder.c_str(), static_cast<int>(l));
        return 0;
    }
    if (object == 20) {
        g_host.miniBrowserCalls.emplace_back(static_cast<unsigned>(message), w);
        // Message 12 asks for a tree to borrow. A null heldTree, the state after SetUp, answers
        // that there is none.
        if (message == 12 && w)
            *reinterpret_cast<HWND*>(w) = g_host.heldTree;
        return 0;
    }
    if (object == SOBJID_SHAREFUN && message == IFM_SETTINGS_NOTIFY) {
        (subCode ? g_host.busyOn : g_host.busyOff)++;
        return 0;
    }
    return kNotHandled;
}

}  // namespace

// Returned by reference so that a test can assign its callback; TearDown empties it again.
std::function<void()>& On2038() {
    static std::function<void()> run;
    return run;
}

namespace {

int screenHook(HWND, UINT msg, WPARAM wParam, LPARAM lParam, void* context) {
    auto* sent = static_cast<std::vector<Sent>*>(context);
    if (msg == browser::kMsgNewCurrentFolder) {
        sent->push_back({msg, wParam, lParam ? reinterpret_cast<const char*>(lParam) : ""});
        // Runs after the record is stored, so a callback that calls Last2038 already sees this
        // message.
        if (On2038())
            On2038()();
    }
    if (msg == browser::kMsgShellChange) {
        sent->push_back({msg, wParam, lParam ? reinterpret_cast<const char*>(lParam) : ""});
        // This message hands over its text: lParam must come from new char[], and is copied into
        // the record before it is freed here. Null is accepted and recorded as "".
        delete[] reinterpret_cast<char*>(lParam);
        return 1;
    }
    return 0;
}

}  // namespace

HostState& Host() { return g_host; }

// LH_SANDBOX must be set, since a path cannot be built from the null that getenv returns
// otherwise.
fs::path Sandbox() { return fs::path(std::getenv("LH_SANDBOX")); }

// Expects an absolute host path: "/tmp/box/data" becomes "Z:\tmp\box\data", without a trailing
// backslash.
std::string WindowsPath(const fs::path& host) {
    std::string path = "Z:" + host.string();
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

void Pump() {
    MSG msg;
    // The limit of 10000 ends the loop even if handlers keep posting new messages.
    for (int i = 0; i < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void TreeFixture::SetUp() {
    lh::win32::headless::setScreenSize(1024, 768);
    g_host = HostState{};
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance;
    wc.lpszClassName = "TreeTestMain";
    // The result is not checked: from the second test of a process on, the class is already
    // registered and the call fails harmlessly.
    RegisterClassA(&wc);
    main_ = CreateWindowExA(0, "TreeTestMain", "Lumenharbor", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1000, 700,
                            nullptr, nullptr, instance, nullptr);
    ASSERT_NE(main_, nullptr);
    SetSharedObjectSender(&hostSender);
    ASSERT_TRUE(ResLibrary::Load((std::string(LH_DIST) + "/LhRes.dll").c_str()));

    // Fresh drives for each case, also when earlier cases of the process left folders on them.
    fs::remove_all(DriveC());
    fs::remove_all(Sandbox() / "e");
    fs::create_directories(DriveC());
    fs::create_directories(Sandbox() / "e");
    // Gives, for a sandbox /box, "C=/box/c;E=/box/e:removable": host paths, with E: marked as
    // removable.
    std::string drives = "C=" + DriveC().string() + ";E=" + (Sandbox() / "e").string() + ":removable";
    setenv("LH_DRIVES", drives.c_str(), 1);
    fs::path data = Sandbox() / "data";
    fs::remove_all(data);
    fs::create_directories(data);
    fs::permissions(data, fs::perms::owner_all);
    // The trailing backslash is part of what HostState promises for dataFolder.
    g_host.dataFolder = WindowsPath(data) + "\\";
    setenv("TESTSOURCE_LOG", (Sandbox() / "source.log").c_str(), 1);
    ClearLog();
    // Clears the eight variables from TESTSOURCE_ALBUM_NAME to TESTSOURCE_REMOVABLE_ROOTPATH,
    // which an earlier test of the same process may have set.
    for (const char* kind : {"ALBUM", "REMOVABLE"})
        for (const char* what : {"NAME", "CHILDREN", "PRESENT", "ROOTPATH"})
            unsetenv((std::string("TESTSOURCE_") + kind + "_" + what).c_str());
    browser::Settings().noGif = 1;
}

// Also runs when an ASSERT in SetUp failed or a test has already dropped its panel, hence the
// checks on panel_ and main_.
void TreeFixture::TearDown() {
    // Goes first, because a callback may capture locals of the finished test and destroying
    // windows can still send messages.
    On2038() = nullptr;
    if (panel_ && panel_->Window())
        DestroyWindow(panel_->Window());
    panel_.reset();
    browser::ReleaseSourcePlugins();
    if (main_)
        DestroyWindow(main_);
    Pump();
    SetSharedObjectSender(nullptr);
    ResLibrary::Unload();
    unsetenv("LH_DRIVES");
}

// Call it after SetUp, which empties the data folder. Names come without extension; copy_file
// throws if the plug-in does not exist.
void TreeFixture::UsePlugins(const std::vector<std::string>& names) {
    for (const std::string& name : names)
        fs::copy_file(fs::path(LH_TEST_SOURCES) / (name + ".pll"), Sandbox() / "data" / (name + ".pll"),
                      fs::copy_options::overwrite_existing);
}

// A failed ASSERT here leaves only this method, not the calling test.
void TreeFixture::MakePanel() {
    panel_ = std::make_unique<browser::TreePanel>();
    RECT at = {0, 0, 0, 0};
    ASSERT_NE(panel_->Create(main_, &at, WS_VISIBLE), nullptr);
    // Installed after Create, so messages sent to the screen during creation are not in sent_.
    TrlSetScreenHook(browser::kScreenTreeView, &screenHook, &sent_);
    // Create was given an empty rectangle; the panel is now placed at the size it reports itself.
    int width = 0, height = 0;
    panel_->GetSize(&width, &height);
    RECT place = {0, 0, width, height};
    panel_->MoveIfChanged(&place, 1);
}

void TreeFixture::MakeFolder(const fs::path& folder) { fs::create_directories(folder); }

// Gives an empty string when the log file does not exist.
std::string TreeFixture::Log() const {
    std::ifstream in(Sandbox() / "source.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Opening with trunc is enough: the temporary stream closes at once and leaves an empty file.
void TreeFixture::ClearLog() const { std::ofstream(Sandbox() / "source.log", std::ios::trunc); }

// Lists direct children only, in tree order, without expanding anything. A null parent means the
// root items.
std::vector<std::string> TreeFixture::ChildTexts(HTREEITEM parent) {
    std::vector<std::string> out;
    HWND tree = Control();
    UINT first = parent ? TVGN_CHILD : TVGN_ROOT;
    auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, first, reinterpret_cast<LPARAM>(parent)));
    for (; item; item = reinterpret_cast<HTREEITEM>(
                     SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
        char text[MAX_PATH] = "";
        TVITEMA tv = {};
        tv.mask = TVIF_TEXT | TVIF_HANDLE;
        tv.hItem = item;
        tv.pszText = text;
        tv.cchTextMax = MAX_PATH;
        SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
        out.push_back(text);
    }
    return out;
}

// Compares the whole text, case included, and gives the first match among the direct children or
// null.
HTREEITEM TreeFixture::Child(HTREEITEM parent, const std::string& text) {
    HWND tree = Control();
    UINT first = parent ? TVGN_CHILD : TVGN_ROOT;
    auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, first, reinterpret_cast<LPARAM>(parent)));
    for (; item; item = reinterpret_cast<HTREEITEM>(
                     SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
        char buffer[MAX_PATH] = "";
        TVITEMA tv = {};
        tv.mask = TVIF_TEXT | TVIF_HANDLE;
        tv.hItem = item;
        tv.pszText = buffer;
        tv.cchTextMax = MAX_PATH;
        SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
        if (text == buffer)
            return item;
    }
    return nullptr;
}

// Returns the item it was given, whether or not the control accepted the selection; null clears
// the selection.
HTREEITEM TreeFixture::Select(HTREEITEM item) {
    SendMessageA(Control(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    return item;
}

// Searches from the newest record back, skipping other messages; the empty record has message 0.
Sent TreeFixture::Last2038() const {
    for (auto it = sent_.rbegin(); it != sent_.rend(); ++it)
        if (it->message == browser::kMsgNewCurrentFolder)
            return *it;
    return {};
}

}  // namespace tree_test
