/*
 * Reacts to the host main window's messages on behalf of the browser frame. InterfaceSelf filters
 * them and picks a route by the active screen: OnDialogActive for a dialog, OnMainWindowMessage
 * for the main screen. Answering 0 leaves a message to the host, while ConsumeMessage rewrites the
 * record to stop it there. SetFrame has to come first, since without a frame every message is
 * answered 0. The two hand-over commands take their data from the ini file, not from the message.
 */
#include "BrowserHook.h"

#include "BrowserFrame.h"
#include "BrowserIds.h"
#include "BrowserModule.h"
#include "BrowserScreenSet.h"
#include "BrowserSettings.h"
#include "BrowserSkinTables.h"
#include "BrowserUtilities.h"
#include "commons/SharedObjectIds.h"
#include "director/IDirector.h"
#include "support/AppShell.h"
#include "support/Paths.h"
#include "tree/FolderTree.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace browser {

namespace {

constexpr UINT kHostNotice = WM_USER + 1;

bool mainWindowMinimised() { return g_IDirector && IsIconic(g_IDirector->GetMainWnd()); }

}  // namespace

long ConsumeMessage(MSG* record, LRESULT result) { return ConsumeHostMessage(record, result); }

long SOBJBrowserHook::InterfaceSelf(unsigned int message, unsigned int subCode, long pass, long recordValue) {
    auto* record = reinterpret_cast<MSG*>(recordValue);
    if (message != IFM_WNDMSG || subCode != WNDMSG_DELIVER || !record || !frame_)
        return 0;
    // Forwarded ahead of the branch below, so the frame hears of it while a dialog screen is
    // active too.
    if (record->message == WM_SETTINGCHANGE)
        SendMessageA(frame_, WM_SETTINGCHANGE, record->wParam, record->lParam);
    if (ScreenSet().ActiveIndex() > 0)
        return OnDialogActive(record);
    return OnMainWindowMessage(static_cast<int>(pass), record);
}

// A dialog screen is open: with the command range claimed (shared value 5 =
// 1) the main window handles nothing, and what matters goes to the screen set.
long SOBJBrowserHook::OnDialogActive(MSG* record) {
    // Starts at 0, so a value that is never filled in counts as an unclaimed range.
    long owner = 0;
    InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, SVS_GET, kKeyCommandRangeOwner, reinterpret_cast<long>(&owner));
    if (owner != 1)
        return 0;
    BrowserScreenSet& set = ScreenSet();
    UINT m = record->message;
    if (m == WM_COMMAND) {
        set.OnFrameMessage(record->hwnd, m, record->wParam, record->lParam);
    } else if (m >= kSkinNoticeFirst && m <= kSkinNoticeLast) {
        // Only a dialog command answered with 2 has its record rewritten; other notices just fall
        // through to the common answer.
        if (set.OnSkinNotify(record->hwnd, m, record->wParam, record->lParam) == 2 && m == kNoticeDialogCommand)
            return ConsumeMessage(record, 2);
    } else if (m >= kBrowserMessageFirst && m <= kBrowserMessageLast) {
        set.OnWindowMessage(record->hwnd, m, record->wParam, record->lParam);
    } else if (m == WM_DEVICECHANGE) {
        // Goes to the frame and not to the set, because the frame's procedure does the tree
        // refresh and the drive scan.
        SendMessageA(frame_, m, record->wParam, record->lParam);
    }
    // Reached by messages that matched no branch as well, which keeps the main window inert under
    // the dialog.
    return WNDMSG_CONSUMED;
}

// Each case tests the pass, so a message that comes round in several passes is acted on in just
// one of them.
long SOBJBrowserHook::OnMainWindowMessage(int pass, MSG* record) {
    switch (record->message) {
    case WM_SIZE:
        if (pass == 2) {
            if (IsWindowVisible(frame_) && !mainWindowMinimised()) {
                // The host's main window keeps its bars in its client area: the
                // frame takes no more than the work window it lives in.
                int width = LOWORD(record->lParam), height = HIWORD(record->lParam);
                RECT work = {};
                if (g_IDirector && ::GetClientRect(g_IDirector->GetWorkWnd(), &work) && work.right > 0) {
                    width = std::min<int>(width, work.right);
                    height = std::min<int>(height, work.bottom);
                }
                // The minimum is applied last and wins over the work window: a 1000 x 700 size in
                // a 980 x 460 work window gives 980 x 460, then 980 x 471.
                width = std::max<int>(width, kMinFrameWidth);
                height = std::max<int>(height, kMinFrameHeight);
                SetWindowPos(frame_, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
            }
            if (mainWindowMinimised()) {
                // Remembered until the first size message after the window is restored, which
                // sends one full refresh and clears the flag.
                restorePending_ = 1;
            } else if (restorePending_) {
                SendMessageA(frame_, kMsgRefresh, 1, 0);
                restorePending_ = 0;
            }
        }
        return 0;
    case WM_NCCALCSIZE:
        if (pass == 2 && record->wParam && record->lParam) {
            auto* rects = reinterpret_cast<const RECT*>(record->lParam);
            // With wParam set, the first rectangle is the new window position and the second the
            // old one; a differing left or top means the window's origin moved.
            if (rects[0].left != rects[1].left || rects[0].top != rects[1].top)
                SendMessageA(frame_, kMsgRefresh, 0, 0);
        }
        return 0;
    case kHostNotice:
        if (pass == 1 && record->wParam == 1 && record->lParam == 2) {
            // Done even when another module is current; only the redraw below depends on the
            // browser being shown.
            OnBrowserSkinStyleChanged();
            if (BrowserIsCurrent()) {
                SendMessageA(frame_, kMsgRefresh, 0, 0);
                SendMessageA(frame_, kMsgRelayout, 0, 0);
            }
        } else if (pass == 1 && record->wParam == 1 && record->lParam == 1 && BrowserIsCurrent()) {
            if (mainWindowMinimised())
                restorePending_ = 1;
            SendMessageA(frame_, kMsgRefresh, 1, 0);
        }
        return 0;
    case WM_ACTIVATEAPP:
        if (pass == 1 && IsWindow(frame_))
            SendMessageA(frame_, WM_ACTIVATEAPP, record->wParam, record->lParam);
        return 0;
    case WM_KEYDOWN:
        if (pass == 0 && BrowserIsCurrent())
            SendMessageA(frame_, WM_KEYDOWN, record->wParam, record->lParam);
        return 0;
    case WM_COMMAND:
        if (pass != 1)
            return 0;
        // The transfer needs the browser to be current already, whereas the still-image event
        // switches to it itself.
        if (record->wParam == kHostTransferFile && BrowserIsCurrent())
            return OnTransferFile(record);
        if (record->wParam == kHostStillImageEvent)
            return OnStillImageEvent(record);
        return 0;
    case WM_CLOSE:
        // An answer of 0 from the frame refuses the close, so the host must not see the message;
        // any other answer lets it go on.
        if (pass == 1 && SendMessageA(frame_, kMsgCloseRequest, record->wParam, record->lParam) == 0)
            return ConsumeMessage(record, 0);
        return 0;
    case WM_DEVICECHANGE:
        if (pass == 1)
            SendMessageA(frame_, WM_DEVICECHANGE, record->wParam, record->lParam);
        return 0;
    default:
        return 0;
    }
}

// The host's "TransferFile" hand-over: the first supported photo of the
// numbered keys is shown; without one, the folder "Directory" is opened.
long SOBJBrowserHook::OnTransferFile(MSG* record) {
    const char* ini = GetIniFilePath();
    // What was handed over is what the browser shows: neither the first
    // paint nor its opening of the last folder, already posted, replaces it.
    Settings().openLastFolderAtFirstPaint = 0;
    MSG pending;
    while (frame_ && PeekMessageA(&pending, frame_, kMsgOpenFolder, kMsgOpenFolder, PM_REMOVE)) {
    }
    // Picked up by the frame's next paint, which starts the transfer and resets both the flag and
    // the ini key.
    g_TransferFromRemovable = static_cast<int>(GetPrivateProfileIntA("TransferFile", "RemoveDriver", 0, ini));
    int count = static_cast<int>(GetPrivateProfileIntA("TransferFile", "TotalNum", 0, ini));
    // Keys run from "0" to TotalNum - 1, so a total of 3 reads "0", "1" and "2".
    for (int i = 0; i < count; ++i) {
        char key[16], path[MAX_PATH] = "";
        std::snprintf(key, sizeof key, "%d", i);
        GetPrivateProfileStringA("TransferFile", key, "", path, MAX_PATH, ini);
        if (IsShortcutFile(path))
            ResolveShortcut(path);
        // The picture test accepts shortcuts too, so the second test drops one that could not be
        // resolved to its target.
        if (IsSupportedImageFile(path) && !IsShortcutFile(path)) {
            ScreenSet().OnSkinNotify(nullptr, kMsgShowPhoto, reinterpret_cast<WPARAM>(path), 0);
            return ConsumeMessage(record, 0);
        }
    }
    char folder[MAX_PATH] = "";
    GetPrivateProfileStringA("TransferFile", "Directory", "", folder, MAX_PATH, ini);
    // No folder given: nothing to go to (not the root of the drive).
    if (folder[0]) {
        std::size_t n = std::strlen(folder);
        // Room is needed for the backslash and the closing null: a length of 258 still fits in 260
        // bytes, 259 is left as it is.
        if (folder[n - 1] != '\\' && n + 1 < MAX_PATH)
            lstrcatA(folder, "\\");
        ScreenSet().OnSkinNotify(nullptr, kMsgGoToFolder, reinterpret_cast<WPARAM>(folder), 0);
    }
    return ConsumeMessage(record, 0);
}

long SOBJBrowserHook::OnStillImageEvent(MSG* record) {
    const char* ini = GetIniFilePath();
    char device[MAX_PATH] = "";
    GetPrivateProfileStringA("USER", "StiDeviceName", "", device, MAX_PATH, ini);
    if (device[0]) {
        BrowserSettings& settings = Settings();
        // Both first-paint steps are called off, so that neither the wizard nor the last folder
        // gets in the way of the device.
        settings.wizardAtFirstPaint = 0;
        settings.openLastFolderAtFirstPaint = 0;
        int showWizard = settings.showWizard;
        // Off only while the module is switched; the saved value is put back right after, so the
        // user's setting survives.
        settings.showWizard = 0;
        if (g_IDirector)
            g_IDirector->SwitchModule(g_IDirector->GetModule(kBrowserModuleId));
        settings.showWizard = showWizard;
        // Sent, not posted, because the name lies in a local buffer that is gone once this method
        // returns.
        if (BrowserIsCurrent())
            SendMessageA(frame_, kMsgStillImageDevice, reinterpret_cast<WPARAM>(device), 0);
    }
    // Cleared so that a later event does not act on the same device name again.
    WritePrivateProfileStringA("USER", "StiDeviceName", "", ini);
    return ConsumeMessage(record, 0);
}

}  // namespace browser
