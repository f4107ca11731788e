#include "util/ShellOps.h"

#include "TestPaths.h"
#include "win32/shell.h"
#include "win32/shelllink.h"

#include "director/IDirector.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace browser;
using browser_test::sandbox;
using browser_test::windowsPath;
using browser_test::writeFile;

TEST(ShellOps, ResolveShortcutReplacesALinkByItsTarget) {
    // Shell links are COM objects, so the thread enters COM first; each CoInitialize is matched by
    // a CoUninitialize at the end of the test.
    CoInitialize(nullptr);
    writeFile(sandbox() / "photos" / "a.jpg");
    // This is a symbolic link of the host without a .lnk extension, so the helper cannot go by the
    // name alone.
    fs::create_symlink(sandbox() / "photos" / "a.jpg", sandbox() / "a link.jpg");
    // The buffer is input and output at once, so it has MAX_PATH room for a target longer than the
    // link.
    char path[MAX_PATH];
    std::strcpy(path, windowsPath(sandbox() / "a link.jpg").c_str());
    EXPECT_EQ(ResolveShortcut(path), 1);
    EXPECT_EQ(std::string(path), windowsPath(sandbox() / "photos" / "a.jpg"));

    // A plain file, a missing one and an empty path stay as they are.
    for (std::string kept : {windowsPath(sandbox() / "photos" / "a.jpg"), windowsPath(sandbox() / "none.lnk")}) {
        std::strcpy(path, kept.c_str());
        EXPECT_EQ(ResolveShortcut(path), 0) << kept;
        EXPECT_EQ(std::string(path), kept);
    }
    path[0] = '\0';
    EXPECT_EQ(ResolveShortcut(path), 0);
    EXPECT_EQ(ResolveShortcut(nullptr), 0);
    CoUninitialize();
}

TEST(ShellOps, ShortcutsAreWrittenAndResolved) {
    CoInitialize(nullptr);
    writeFile(sandbox() / "photos" / "b.jpg");
    std::string target = windowsPath(sandbox() / "photos" / "b.jpg");
    std::string link = windowsPath(sandbox() / "album" / "Shortcut to b.lnk");
    // The folder has to exist beforehand, because CreateShortcut does not make it; the "absent"
    // case below shows the refusal.
    fs::create_directories(sandbox() / "album");
    ASSERT_EQ(CreateShortcut(target.c_str(), link.c_str()), 1);
    EXPECT_TRUE(fs::is_regular_file(sandbox() / "album" / "Shortcut to b.lnk"));
    char path[MAX_PATH];
    std::strcpy(path, link.c_str());
    EXPECT_EQ(ResolveShortcut(path), 1);
    EXPECT_EQ(std::string(path), target);

    // The link is read back through the shell's own interfaces, since ResolveShortcut gives the
    // target but not the hotkey.
    IShellLinkA* reader = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                           reinterpret_cast<void**>(&reader))));
    IPersistFile* file = nullptr;
    ASSERT_TRUE(SUCCEEDED(reader->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
    WCHAR wide[MAX_PATH];
    // IPersistFile takes wide paths only, so the narrow link path is converted first.
    MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, wide, MAX_PATH);
    ASSERT_TRUE(SUCCEEDED(file->Load(wide, STGM_READ)));
    WORD hotkey = 0;
    reader->GetHotkey(&hotkey);
    EXPECT_EQ(hotkey, 0x352);
    // QueryInterface added a reference of its own, so both pointers are released.
    file->Release();
    reader->Release();

    // No folder to write into, or no names: nothing is made.
    EXPECT_EQ(CreateShortcut(target.c_str(), windowsPath(sandbox() / "absent" / "x.lnk").c_str()), 0);
    EXPECT_EQ(CreateShortcut(nullptr, link.c_str()), 0);
    EXPECT_EQ(CreateShortcut(target.c_str(), ""), 0);
    CoUninitialize();
}

TEST(ShellOps, CenterWindowOnScreenKeepsTheSize) {
    // The window starts off centre at (5, 7), so a call that did nothing would fail. On a 1024x768
    // screen the expected corner is (1024 - 200) / 2 = 412 and (768 - 100) / 2 = 334.
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 5, 7, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    CenterWindowOnScreen(window);
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.right - rect.left, 200);
    EXPECT_EQ(rect.bottom - rect.top, 100);
    EXPECT_EQ(rect.left, (GetSystemMetrics(SM_CXSCREEN) - 200) / 2);
    EXPECT_EQ(rect.top, (GetSystemMetrics(SM_CYSCREEN) - 100) / 2);
    DestroyWindow(window);
}

struct Operation {
    unsigned operation;
    std::string from, to;
    unsigned flags;
    bool mainWindowEnabled;
    bool topmost;
    int inProgress;
    int newFolderMessagesDuring;
};
std::vector<Operation> g_operations;
// The code and the abort flag that fakeOperation hands back. They are separate because the shell
// can report success although the user stopped the operation.
int g_answer = 0;
int g_aborted = 0;
bool g_watcherReports = false;
std::vector<std::string> g_newFolders;
HWND g_main = nullptr;

// Collects the folder paths that arrive with message 2038. The text is copied while the message is
// handled, as the sender's buffer need not outlast it. The main window and the frame share this
// procedure, so the message is recorded whichever of the two receives it.
LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == 2038) {
        g_newFolders.emplace_back(reinterpret_cast<const char*>(lParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Walks a list of null-terminated strings up to the empty one that ends it: "a\0b\0\0" becomes
// "a|b|". A null list gives an empty text.
std::string listText(const char* list) {
    std::string out;
    for (const char* p = list; p && *p; p += std::strlen(p) + 1)
        out += std::string(p) + "|";
    return out;
}

int fakeOperation(HWND, unsigned operation, const char* from, const char* to, unsigned flags, int* aborted) {
    // The state is captured before the watcher's report below, so it shows what the helper set up
    // by itself. A delete may pass no destination, which is stored as an empty string.
    g_operations.push_back({operation, listText(from), to ? to : "", flags, IsWindowEnabled(g_main) != 0,
                            (GetWindowLongA(g_main, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, g_ShellOpInProgress.load(),
                            int(g_newFolders.size())});
    if (g_watcherReports) {
        // The folder tree's watcher sees the copy change a watched folder.
        NoteShellOpFolderChange("C:\\target");
    }
    *aborted = g_aborted;
    return g_answer;
}

struct ShellFileOperations : ::testing::Test {
    void SetUp() override {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = &frameProc;
        wc.lpszClassName = "ShellOpsFrame";
        RegisterClassA(&wc);
        g_main = CreateWindowExA(0, "ShellOpsFrame", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
        // The order matters: the director is built on the main window, and the frame is a child of
        // the director's work window.
        director = std::make_unique<IDirector>(g_main, nullptr);
        g_BrowserFrame = CreateWindowExA(0, "ShellOpsFrame", "", WS_CHILD, 0, 0, 10, 10, director->GetWorkWnd(),
                                         nullptr, nullptr, nullptr);
        browser_testing::SetShellFileOperation(&fakeOperation);
        g_operations.clear();
        g_newFolders.clear();
        g_answer = g_aborted = 0;
        g_watcherReports = false;
    }
    void TearDown() override {
        browser_testing::SetShellFileOperation(nullptr);
        g_BrowserFrame = nullptr;
        // The director goes before the window it was built on.
        director.reset();
        DestroyWindow(g_main);
    }
    std::unique_ptr<IDirector> director;
};

TEST_F(ShellFileOperations, CopyTellsTheFrameOfAWatchedChangeOnceAfterwards) {
    g_watcherReports = true;
    g_answer = 0;
    // The literal's own terminator follows the written \0, which gives the two nulls that end the
    // list.
    EXPECT_EQ(ShellCopyFiles(nullptr, "C:\\a.jpg\0C:\\b.jpg\0", "C:\\target", 0x10), 0);
    ASSERT_EQ(g_operations.size(), 1u);
    const Operation& op = g_operations[0];
    EXPECT_EQ(op.operation, 2u);
    EXPECT_EQ(op.from, "C:\\a.jpg|C:\\b.jpg|");
    EXPECT_EQ(op.to, "C:\\target");
    EXPECT_EQ(op.flags, 0x10u);
    // During the copy: the main window held modal, the flag up, nothing sent yet.
    EXPECT_FALSE(op.mainWindowEnabled);
    EXPECT_TRUE(op.topmost);
    EXPECT_EQ(op.inProgress, 1);
    EXPECT_EQ(op.newFolderMessagesDuring, 0);
    // Afterwards: one 2038 with the folder, flags cleared, the window free again.
    EXPECT_EQ(g_newFolders, (std::vector<std::string>{"C:\\target"}));
    EXPECT_EQ(g_ShellOpInProgress, 0);
    EXPECT_EQ(g_ShellOpFolderChanged, 0);
    EXPECT_STREQ(g_ShellOpChangedFolder, "");
    EXPECT_TRUE(IsWindowEnabled(g_main));
    EXPECT_EQ(GetWindowLongA(g_main, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);

    // A move without a reported change sends nothing and answers the shell's code.
    g_watcherReports = false;
    g_answer = 0x7C;
    // The shell's code comes back unchanged. The count of one message further down is still the
    // one from the copy.
    EXPECT_EQ(ShellMoveFiles(nullptr, "C:\\c.jpg\0", "D:\\", 0), 0x7C);
    ASSERT_EQ(g_operations.size(), 2u);
    EXPECT_EQ(g_operations[1].operation, 1u);
    EXPECT_EQ(g_newFolders.size(), 1u);
}

TEST_F(ShellFileOperations, DeleteToTheRecycleBinOnlyWhenAsked) {
    // Unlike copy and move, which return the shell's code with 0 for success, delete answers 1
    // when done and 0 when aborted. The flag 0x40 reaches the shell only when the last argument is
    // 1.
    EXPECT_EQ(ShellDeleteFiles(nullptr, "C:\\a.jpg\0", 1), 1);
    EXPECT_EQ(ShellDeleteFiles(nullptr, "C:\\a.jpg\0", 0), 1);
    g_aborted = 1;
    EXPECT_EQ(ShellDeleteFiles(nullptr, "C:\\a.jpg\0", 0), 0);  // the user aborted
    ASSERT_EQ(g_operations.size(), 3u);
    EXPECT_EQ(g_operations[0].operation, 3u);
    EXPECT_EQ(g_operations[0].flags, 0x40u);
    EXPECT_EQ(g_operations[1].flags, 0u);
    EXPECT_FALSE(g_operations[0].mainWindowEnabled);
    EXPECT_EQ(g_operations[0].inProgress, 0);  // only copies and moves raise the flag
    EXPECT_TRUE(IsWindowEnabled(g_main));
}

TEST(ShellOps, TheShellCopiesWhenNoTestStandsIn) {
    writeFile(sandbox() / "from" / "a.jpg", "photo");
    fs::create_directories(sandbox() / "to");
    std::string list = windowsPath(sandbox() / "from" / "a.jpg");
    // Two nulls are added because the list needs one to end the path and one to end the list.
    list.push_back('\0');
    list.push_back('\0');
    // The flags keep the shell from opening a dialog that would hold up the test.
    EXPECT_EQ(ShellCopyFiles(nullptr, list.data(), windowsPath(sandbox() / "to").c_str(),
                             FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI),
              0);
    EXPECT_TRUE(fs::exists(sandbox() / "to" / "a.jpg"));
    EXPECT_EQ(ShellDeleteFiles(nullptr, list.data(), 0), 1);
    EXPECT_FALSE(fs::exists(sandbox() / "from" / "a.jpg"));
}

TEST(ShellOps, IconIndexFromTheSystemImageList) {
    writeFile(sandbox() / "icons" / "a.jpg");
    writeFile(sandbox() / "icons" / "b.jpg");
    writeFile(sandbox() / "icons" / "notes.txt");
    const unsigned flags = SHGFI_SYSICONINDEX | SHGFI_SMALLICON;
    int photo = GetShellIconIndex(windowsPath(sandbox() / "icons" / "a.jpg").c_str(), flags);
    EXPECT_EQ(GetShellIconIndex(windowsPath(sandbox() / "icons" / "b.jpg").c_str(), flags), photo);
    int folder = GetShellIconIndex(windowsPath(sandbox() / "icons").c_str(), flags);
    EXPECT_NE(folder, photo);
    // Icon indexes differ between systems, so the expected one is asked of the shell, and the
    // photos and the folder are only compared with each other.
    SHFILEINFOA info = {};
    SHGetFileInfoA(windowsPath(sandbox() / "icons" / "notes.txt").c_str(), 0, &info, sizeof info, flags);
    EXPECT_EQ(GetShellIconIndex(windowsPath(sandbox() / "icons" / "notes.txt").c_str(), flags), info.iIcon);
    EXPECT_EQ(GetShellIconIndex(windowsPath(sandbox() / "icons" / "absent.jpg").c_str(), flags), 0);
    EXPECT_EQ(GetShellIconIndex(nullptr, flags), 0);
}

}  // namespace
