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
