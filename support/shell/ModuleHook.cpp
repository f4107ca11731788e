// SOBJModuleHook: the host main window's messages, as the module sees them.
#include "support/AppShell.h"

#include "commons/SharedObjectIds.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr UINT kHostNotice = WM_USER + 1;
constexpr WPARAM kHostTransferFile = 1011;
constexpr UINT kSkinNoticeFirst = 3024;
constexpr UINT kSkinNoticeLast = 3523;
constexpr unsigned kMiniOpenPath = 24;

// Without a director or a current module the answer is 0, so the cases that ask here stay idle.
int moduleIsCurrent() {
    Module* current = g_IDirector ? g_IDirector->GetCurModule() : nullptr;
    return current && current->GetRegID() == ShellValues().moduleId;
}

// The owner stays 0 if the shared object writes nothing back. SelectModuleSkin stores this value
// when a module window is created.
long commandOwner() {
    long owner = 0;
    InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, SVS_GET, kKeyCommandOwner, reinterpret_cast<long>(&owner));
    return owner;
}

HWND mainWindow() { return g_IDirector ? g_IDirector->GetMainWnd() : nullptr; }

SOBJModuleHook::TransferFileHandler g_transferFileHandler = nullptr;

}  // namespace

// Each case names the pass it acts on, so a message offered in several passes is acted on once. A
// return of 0 leaves the message to the host, and nothing is handled until window_ is a live
// window.
long SOBJModuleHook::InterfaceSelf(unsigned int message, unsigned int subCode, long pass, long recordValue) {
    auto* record = reinterpret_cast<MSG*>(recordValue);
    if (message != IFM_WNDMSG || subCode != WNDMSG_DELIVER || !record || !window_ || !IsWindow(window_))
        return 0;
    UINT m = record->message;
    if (m >= kSkinNoticeFirst && m <= kSkinNoticeLast) {
        // Skin notices belong to the module that last selected its skin; the others must leave
        // them alone. For the owner the notice counts as consumed whatever OnSkinNotify returns.
        if (commandOwner() != ShellValues().moduleId)
            return 0;
        ModuleFrame::OnSkinNotify(record->hwnd, m, record->wParam, record->lParam);
        return WNDMSG_CONSUMED;
    }
    switch (m) {
    case WM_SIZE:
        if (pass == 2 && IsWindowVisible(window_)) {
            SIZE minimum = ShellMinimumWindow();
            int left = static_cast<int>(SendMessageA(window_, kFrameLeftOffset, 0, 0));
            // The minimum is applied before the left offset is taken away. With a minimum of 800
            // and an offset of 100, a host 1000 wide gives 900, and one 700 wide gives 800 - 100 =
            // 700.
            int width = std::max<int>(LOWORD(record->lParam), minimum.cx) - left;
            int height = std::max<int>(HIWORD(record->lParam), minimum.cy);
            MoveWindow(window_, left, 0, width, height, FALSE);
            if (!ShellActivating())
                SendMessageA(window_, kFrameSkinChanged, 0, reinterpret_cast<LPARAM>(mainWindow()));
        }
        return 0;
    case kHostNotice:
        if (pass != 1 || record->wParam != 1 || !moduleIsCurrent())
            return 0;
        if (record->lParam == 1) {
            // Both values are filled in through their addresses. The first travels with the skin
            // change; the second is handed back only after SendMessageA has returned, so the
            // window has handled the change by then.
            long skin[2] = {0, 0};
            InterfaceOBJ(SOBJID_HOSTSKIN, 1, 2, reinterpret_cast<long>(&skin[0]), reinterpret_cast<long>(&skin[1]));
            SendMessageA(window_, kFrameSkinChanged, static_cast<WPARAM>(skin[0]),
                         reinterpret_cast<LPARAM>(mainWindow()));
            InterfaceOBJ(SOBJID_HOSTSKIN, 1, 3, reinterpret_cast<long>(&skin[1]), 0);
        } else if (record->lParam == 2) {
            OnHostSkinStyleChanged();
            InvalidateRect(window_, nullptr, TRUE);
        }
        return 0;
    case WM_COMMAND:
        if (pass == 1 && record->wParam == kHostTransferFile && moduleIsCurrent()) {
            OnTransferFile();
            return WNDMSG_CONSUMED;
        }
        return 0;
    case WM_ACTIVATEAPP:
        if (pass == 1)
            SendMessageA(window_, WM_ACTIVATEAPP, record->wParam, record->lParam);
        return 0;
    case WM_CLOSE:
        if (pass != 1)
            return 0;
        // Zero from the close query means the screen refused, so WM_CLOSE is swallowed here and
        // the host stays open. Any other answer lets the host carry on closing.
        if (SendMessageA(window_, kFrameCloseQuery, record->wParam, record->lParam) != 0)
            return 0;
        return ConsumeHostMessage(record, 0);
    case WM_KEYDOWN:
        // The forwarded key reaches the active screen through ModuleFrameProc and OnWindowMessage.
        if (pass == 0 && moduleIsCurrent())
            SendMessageA(window_, WM_KEYDOWN, record->wParam, record->lParam);
        return 0;
    case kFrameDockMiniBrowser:
        if (pass == 2 && moduleIsCurrent())
            SendMessageA(window_, kFrameDockMiniBrowser, record->wParam, record->lParam);
        return 0;
    default:
        return 0;
    }
}

// The host's "TransferFile" hand-over: the numbered files are opened, each
// as the last of its batch; without files the folder goes to the mini browser.
std::vector<std::string> TransferFilePaths(const char* ini) {
    std::vector<std::string> paths;
    int count = static_cast<int>(GetPrivateProfileIntA("TransferFile", "TotalNum", 0, ini));
    // Keys count from 0, so a total of 3 reads "0", "1" and "2". The first missing or empty entry
    // ends the list, even when the total promises more.
    for (int n = 0; n < count; ++n) {
        char key[16], path[MAX_PATH] = "";
        std::snprintf(key, sizeof key, "%d", n);
        if (GetPrivateProfileStringA("TransferFile", key, "", path, MAX_PATH, ini) == 0)
            break;
        paths.emplace_back(path);
    }
    return paths;
}

void SOBJModuleHook::SetTransferFileHandler(TransferFileHandler handler) { g_transferFileHandler = handler; }

// There are three ways to take the hand-over, tried in order: an installed handler takes it whole,
// then numbered files, then the folder.
long SOBJModuleHook::OnTransferFile() {
    const char* ini = GetIniFilePath();
    if (g_transferFileHandler) {
        g_transferFileHandler(window_, ini);
        return 0;
    }
    // The total alone decides: if it is not zero but no entry can be read, nothing is opened and
    // the folder is not tried.
    if (GetPrivateProfileIntA("TransferFile", "TotalNum", 0, ini) != 0) {
        for (const std::string& path : TransferFilePaths(ini))
            ModuleFrame::Open(path.c_str(), 1);
        return 0;
    }
    char folder[MAX_PATH] = "";
    GetPrivateProfileStringA("TransferFile", "Directory", "", folder, MAX_PATH, ini);
    SendMiniBrowser(kMiniOpenPath, reinterpret_cast<long>(folder));
    return 0;
}
