#include "ShellOps.h"

#include "director/IDirector.h"
#include "win32/shelllink.h"

#include <cstring>
#include <string>

namespace browser {

HWND g_BrowserFrame = nullptr;
int g_ShellOpInProgress = 0;
int g_ShellOpFolderChanged = 0;
char g_ShellOpChangedFolder[MAX_PATH] = "";

namespace {

constexpr UINT kMsgNewCurrentFolder = 2038;

}  // namespace

HWND BrowserMainWindow() { return g_IDirector ? g_IDirector->GetMainWnd() : nullptr; }

void EnableMainWindow(int enable) {
    HWND main = BrowserMainWindow();
    if (!main)
        return;
    if (!enable) {
        EnableWindow(main, FALSE);
        SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return;
    }
    EnableWindow(main, TRUE);
    if (GetForegroundWindow() != main)
        SetForegroundWindow(main);
    SetWindowPos(main, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

int ShellDeleteFiles(HWND, const char*, int) { return 0; }

int ShellCopyFiles(HWND, const char*, const char*, unsigned) { return 1; }

int ShellMoveFiles(HWND, const char*, const char*, unsigned) { return 1; }

int CreateShortcut(const char*, const char*) { return 0; }

int ResolveShortcut(char* path) {
    if (!path || !*path)
        return 0;
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))) ||
        !link)
        return 0;
    int resolved = 0;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) && file) {
        WCHAR wide[MAX_PATH];
        if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH) > 0 && SUCCEEDED(file->Load(wide, STGM_READ))) {
            char target[MAX_PATH] = "";
            if (SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, 0)) && target[0]) {
                std::strcpy(path, target);
                resolved = 1;
            }
        }
        file->Release();
    }
    link->Release();
    return resolved;
}

int GetShellIconIndex(const char*, unsigned) { return 0; }

void CenterWindowOnScreen(HWND window) {
    RECT rect;
    if (!window || !GetWindowRect(window, &rect))
        return;
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace browser
