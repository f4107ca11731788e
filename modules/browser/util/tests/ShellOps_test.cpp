#include "util/ShellOps.h"

#include "TestPaths.h"
#include "win32/shelllink.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace browser;
using browser_test::sandbox;
using browser_test::windowsPath;
using browser_test::writeFile;

TEST(ShellOps, ResolveShortcutReplacesALinkByItsTarget) {
    CoInitialize(nullptr);
    writeFile(sandbox() / "photos" / "a.jpg");
    fs::create_symlink(sandbox() / "photos" / "a.jpg", sandbox() / "a link.jpg");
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
    fs::create_directories(sandbox() / "album");
    ASSERT_EQ(CreateShortcut(target.c_str(), link.c_str()), 1);
    EXPECT_TRUE(fs::is_regular_file(sandbox() / "album" / "Shortcut to b.lnk"));
    char path[MAX_PATH];
    std::strcpy(path, link.c_str());
    EXPECT_EQ(ResolveShortcut(path), 1);
    EXPECT_EQ(std::string(path), target);

    IShellLinkA* reader = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                           reinterpret_cast<void**>(&reader))));
    IPersistFile* file = nullptr;
    ASSERT_TRUE(SUCCEEDED(reader->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, wide, MAX_PATH);
    ASSERT_TRUE(SUCCEEDED(file->Load(wide, STGM_READ)));
    WORD hotkey = 0;
    reader->GetHotkey(&hotkey);
    EXPECT_EQ(hotkey, 0x352);
    file->Release();
    reader->Release();

    // No folder to write into, or no names: nothing is made.
    EXPECT_EQ(CreateShortcut(target.c_str(), windowsPath(sandbox() / "absent" / "x.lnk").c_str()), 0);
    EXPECT_EQ(CreateShortcut(nullptr, link.c_str()), 0);
    EXPECT_EQ(CreateShortcut(target.c_str(), ""), 0);
    CoUninitialize();
}

TEST(ShellOps, CenterWindowOnScreenKeepsTheSize) {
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

}  // namespace
