// The directory-change hook: changes another process makes inside folders the
// namespace listed arrive as notices; others, and the layer's own file
// operations, do not.
#include "hook/Hook.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One WM_COPYDATA message as the receiver saw it. The byte count is compared apart from the text,
// so a notice whose text is right but whose cbData leaves out the closing zero still fails.
struct Notice {
    ULONG_PTR code;
    DWORD size;
    std::string text;
    bool operator==(const Notice& o) const { return code == o.code && size == o.size && text == o.text; }
};
// Global because a window procedure gets no context pointer. It is filled on the test's own
// thread, which owns the window, so it needs no lock. Clear it before each step whose notices are
// compared.
std::vector<Notice> g_notices;

LRESULT CALLBACK receiverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // The text is copied here because the sender's data is valid only while the message is
        // being handled.
        g_notices.push_back({data->dwData, data->cbData, static_cast<const char*>(data->lpData)});
        return 1;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The expected notice for a text. The size counts the closing zero: "Z:\a" has 4 characters, so
// its size is 5.
Notice notice(ULONG_PTR code, const std::string& text) { return {code, DWORD(text.size() + 1), text}; }

// Takes sent messages until `count` notices came, or a while longer when none are expected.
void waitFor(size_t count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(count ? 5000 : 300);
    // A timeout is no failure here; the comparison after the call reports what is missing. With a
    // count of 0 the loop runs its full 300 ms, so that an unwanted notice has time to show up.
    while (std::chrono::steady_clock::now() < end && (count == 0 || g_notices.size() < count)) {
        MSG msg;
        // PeekMessageA also delivers messages sent from other threads or processes straight to
        // receiverProc, even when it finds nothing in the queue to return. Without this call no
        // such WM_COPYDATA would arrive.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void CALLBACK rememberFolder(LPCSTR path, void* context) { *static_cast<std::string*>(context) = path; }

// Lists a folder through the namespace, as the folder tree does; answers the path the layer reported.
std::string listFolder(const fs::path& host) {
    std::string listed;
    // Registered before the folder is enumerated and removed before returning, because the
    // listener writes into the local string.
    const DWORD cookie = LhAddFolderListener(rememberFolder, &listed);
    IShellFolder* desktop = nullptr;
    EXPECT_EQ(SHGetDesktopFolder(&desktop), S_OK);
    // Drive Z: stands for the host's root: "/tmp/watch" becomes "Z:\tmp\watch".
    std::string path = "Z:" + host.string();
    for (char& c : path)
        if (c == '/')
            c = '\\';
    // Widens byte by byte, which is right for ASCII paths.
    std::u16string wide(path.begin(), path.end());
    LPITEMIDLIST pidl = nullptr;
    EXPECT_EQ(desktop->ParseDisplayName(nullptr, nullptr, reinterpret_cast<LPWSTR>(wide.data()), nullptr, &pidl, nullptr),
              S_OK);
    IShellFolder* folder = nullptr;
    EXPECT_EQ(desktop->BindToObject(pidl, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder)), S_OK);
    IEnumIDList* items = nullptr;
    // The items are not read; asking for the enumeration is all the test needs.
    if (folder && folder->EnumObjects(nullptr, SHCONTF_FOLDERS, &items) == S_OK && items)
        items->Release();
    if (folder)
        folder->Release();
    CoTaskMemFree(pidl);
    desktop->Release();
    LhRemoveFolderListener(cookie);
    return listed;
}

// Runs the command in a child process, so its changes come from another program. A failed ASSERT
// leaves this helper, not the calling test.
void shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

class HookTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = receiverProc;
        wc.lpszClassName = "HookTestReceiver";
        // The result is ignored: in a later case of the same process the class is already
        // registered, and the window needs no more than that.
        RegisterClassA(&wc);
        window_ = CreateWindowExA(0, "HookTestReceiver", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                  nullptr);
        ASSERT_TRUE(window_);
        std::string path = "Z:" + std::string(LH_HOOK_PATH);
        for (char& c : path)
            if (c == '/')
                c = '\\';
        library_ = LoadLibraryA(path.c_str());
        ASSERT_TRUE(library_);
        hook_ = reinterpret_cast<int (*)(int, HWND)>(GetProcAddress(library_, "HookDirectoryChange"));
        ASSERT_TRUE(hook_);
        // canonical resolves symbolic links and throws if the folder does not exist, so LH_SANDBOX
        // must name an existing one.
        root_ = fs::canonical(std::getenv("LH_SANDBOX")) / "watch";
        // Each case starts from empty folders, also after a case of the same process left its own there.
        fs::remove_all(root_);
        fs::create_directories(root_ / "listed");
        fs::create_directories(root_ / "other");
        fs::create_directories(root_ / "never");
        g_notices.clear();
    }
    void TearDown() override {
        // Unhooks while the library is still loaded, since hook_ points into it, and before the
        // window that gets the notices is destroyed. TearDown also runs after a failed SetUp,
        // hence the null checks.
        if (hook_)
            hook_(0, nullptr);
        if (library_)
            FreeLibrary(library_);
        DestroyWindow(window_);
    }

    HWND window_ = nullptr;
    HMODULE library_ = nullptr;
    int (*hook_)(int, HWND) = nullptr;
    fs::path root_;
};

}  // namespace

TEST_F(HookTest, ReportsOtherProgramsFolderChangesInListedFolders) {
    ASSERT_EQ(hook_(1, window_), 1);
    const std::string listed = listFolder(root_ / "listed");
    // "never" is deliberately not listed, so the moves below can cross the border between listed
    // and unlisted folders.
    const std::string other = listFolder(root_ / "other");
    ASSERT_FALSE(listed.empty());
    const std::string dir = (root_ / "listed").string(), otherDir = (root_ / "other").string();

    shell("mkdir '" + dir + "/a' && mv '" + dir + "/a' '" + dir + "/b' && rmdir '" + dir + "/b'");
    waitFor(3);
    // A rename arrives as one notice, with the old and new paths joined by "***", not as a
    // vanished and an appeared folder.
    EXPECT_EQ(g_notices, (std::vector<Notice>{notice(kHookAppeared, listed + "\\a"),
                                              notice(kHookRenamed, listed + "\\a***" + listed + "\\b"),
                                              notice(kHookVanished, listed + "\\b")}));

    // Moves between listed folders, and out of and into folders nobody listed.
    g_notices.clear();
    // Four steps, four notices: created in "listed", moved to "other", moved on to "never" (seen
    // as vanished), and moved back under a new name (seen as appeared).
    shell("mkdir '" + dir + "/c' && mv '" + dir + "/c' '" + otherDir + "/c' && mv '" + otherDir + "/c' '" +
          root_.string() + "/never/c' && mv '" + root_.string() + "/never/c' '" + dir + "/d'");
    waitFor(4);
    EXPECT_EQ(g_notices, (std::vector<Notice>{notice(kHookAppeared, listed + "\\c"),
                                              notice(kHookMoved, listed + "\\c***" + other + "\\c"),
                                              notice(kHookVanished, other + "\\c"),
                                              notice(kHookAppeared, listed + "\\d")}));

    // Files, folders never listed, and names too long for a notice say nothing.
    g_notices.clear();
    shell("touch '" + dir + "/file.txt' && mkdir '" + root_.string() + "/never/x' '" + dir + "/" +
          std::string(255, 'n') + "'");
    waitFor(0);
    EXPECT_TRUE(g_notices.empty());

    // After (0, 0) nothing more comes.
    ASSERT_EQ(hook_(0, nullptr), 1);
    shell("mkdir '" + dir + "/late'");
    waitFor(0);
    EXPECT_TRUE(g_notices.empty());
}

TEST_F(HookTest, LeavesTheLayersOwnOperationsToTheCopyHook) {
    ASSERT_EQ(hook_(1, window_), 1);
    const std::string listed = listFolder(root_ / "listed");
    fs::create_directories(root_ / "listed/mine");
    waitFor(1);  // made by this process outside the shell: reported
    ASSERT_EQ(g_notices, (std::vector<Notice>{notice(kHookAppeared, listed + "\\mine")}));

    g_notices.clear();
    // pFrom and pTo are lists of names closed by an extra zero, so both zeros are added
    // explicitly.
    const std::string from = listed + "\\mine" + '\0' + '\0';
    const std::string to = listed + "\\ours" + '\0' + '\0';
    SHFILEOPSTRUCTA op{};
    op.wFunc = FO_RENAME;
    op.pFrom = from.c_str();
    op.pTo = to.c_str();
    op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    ASSERT_EQ(SHFileOperationA(&op), 0);
    op.wFunc = FO_DELETE;
    op.pFrom = to.c_str();
    op.pTo = nullptr;
    ASSERT_EQ(SHFileOperationA(&op), 0);
    waitFor(0);
    EXPECT_TRUE(g_notices.empty());
    EXPECT_FALSE(fs::exists(root_ / "listed/ours"));

    // Watching goes on for other changes afterwards.
    shell("mkdir '" + (root_ / "listed/after").string() + "'");
    waitFor(1);
    EXPECT_EQ(g_notices, (std::vector<Notice>{notice(kHookAppeared, listed + "\\after")}));
}

namespace {

// Stands in for another program that changes the listed folder while our operation runs.
void CALLBACK makeOutsideFolder(BOOL starting, void* path) {
    // create_directories changes nothing when the folder exists, so the test must remove it before
    // each operation for it to appear anew.
    if (starting)
        fs::create_directories(*static_cast<fs::path*>(path));
}

}  // namespace

TEST_F(HookTest, ChangesOfOthersDuringOurOwnOperationAreStillReported) {
    ASSERT_EQ(hook_(1, window_), 1);
    const std::string listed = listFolder(root_ / "listed");
    fs::create_directories(root_ / "listed/mine/inner");
    waitFor(1);
    g_notices.clear();

    fs::path outside = root_ / "listed/outside";
    const DWORD cookie = LhAddFileOperationListener(makeOutsideFolder, &outside);
    // The steps build on each other: "mine" becomes "ours", "ours" is copied to "copied", and
    // "copied" is deleted. Their order cannot change.
    struct Step {
        const char* what;
        UINT func;
        std::string from, to;
    } steps[] = {
        {"rename", FO_RENAME, listed + "\\mine", listed + "\\ours"},
        {"copy", FO_COPY, listed + "\\ours", listed + "\\copied"},
        {"delete", FO_DELETE, listed + "\\copied", ""},
    };
    for (const auto& s : steps) {
        g_notices.clear();
        // In the first step the folder does not exist yet, so remove answers false and the wait is
        // skipped; it would otherwise last the full 5 seconds.
        if (fs::remove(outside))
            waitFor(1);  // the outside folder's removal, before the operation
        g_notices.clear();
        const std::string from = s.from + '\0' + '\0';
        const std::string to = s.to + '\0' + '\0';
        SHFILEOPSTRUCTA op{};
        op.wFunc = s.func;
        op.pFrom = from.c_str();
        // A delete has no target, which the empty `to` marks.
        op.pTo = s.to.empty() ? nullptr : to.c_str();
        op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
        ASSERT_EQ(SHFileOperationA(&op), 0) << s.what;
        waitFor(1);
        // The operation's own changes are left out; the other program's folder is told.
        EXPECT_EQ(g_notices, (std::vector<Notice>{notice(kHookAppeared, listed + "\\outside")})) << s.what;
    }
    LhRemoveFileOperationListener(cookie);
    EXPECT_TRUE(fs::exists(root_ / "listed/ours/inner"));
    EXPECT_FALSE(fs::exists(root_ / "listed/copied"));
}
