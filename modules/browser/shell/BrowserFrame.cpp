#include "BrowserFrame.h"

#include "BrowserAcquireHooks.h"
#include "BrowserCommands.h"
#include "BrowserEventTable.h"
#include "BrowserIds.h"
#include "BrowserModule.h"
#include "BrowserScreenSet.h"
#include "BrowserSettings.h"
#include "BrowserSkinTables.h"
#include "BrowserUtilities.h"
#include "support/ModuleShell.h"
#include "slide_show/TwainAcquire.h"
#include "support/Paths.h"
#include "win32/devices.h"

#include <cstring>

namespace browser {

// g_BrowserFrame lives with the utilities, which post to it too.
int g_TransferFromRemovable = 0;
int g_WizardTreeRefresh = 0;

namespace {

char g_className[MAX_PATH];
char g_title[MAX_PATH];

void loadWindowNames() { LoadModuleWindowNames(g_className, g_title); }

// One deferred start-up item per paint: a transfer from a removable drive,
// the start wizard, or the last folder.
void runDeferredStartup(HWND window) {
    if (g_TransferFromRemovable) {
        const char* ini = GetIniFilePath();
        if (GetPrivateProfileIntA("TransferFile", "TotalNum", 0, ini) != 0) {
            char folder[MAX_PATH] = "";
            GetPrivateProfileStringA("TransferFile", "Directory", "", folder, MAX_PATH, ini);
            RunGetPhotosForDrive(folder);
        }
        WritePrivateProfileStringA("TransferFile", "RemoveDriver", "0", ini);
        g_TransferFromRemovable = 0;
        return;
    }
    BrowserSettings& settings = Settings();
    if (settings.wizardAtFirstPaint) {
        settings.wizardAtFirstPaint = 0;
        RunStartWizard();
        return;
    }
    if (settings.TakeOpenLastFolderFlag())
        PostMessageA(window, kMsgOpenFolder, reinterpret_cast<WPARAM>(settings.lastFolder), 0);
}

// While the source manager is open, the source sees the frame's messages first.
void OfferToAcquisition(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsTwainManagerOpen())
        return;
    MSG record = {};
    record.hwnd = window;
    record.message = message;
    record.wParam = wParam;
    record.lParam = lParam;
    GetCursorPos(&record.pt);
    TwainProcessMessage(&record, window);
}

// A volume that comes or goes: the tree is refreshed with the main screen
// active for the moment (the acquire dialog's tree refresh flagged), and the
// frame looks for photo drives again. The removable-drive plug-in is found
// by name once the source plug-ins are loaded; until then there is none.
void OnFrameDeviceChange(HWND window, WPARAM wParam, LPARAM lParam) {
    BrowserScreenSet& set = ScreenSet();
    if (wParam == DBT_DEVICEARRIVAL && set.ActiveIndex() == 6)
        SendMessageA(set.GetActiveWindow(), kMsgDeviceScan, wParam, lParam);
    if (wParam != DBT_DEVICEARRIVAL && wParam != DBT_DEVICEREMOVECOMPLETE)
        return;
    auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
    if (!header || header->dbch_devicetype != DBT_DEVTYP_VOLUME)
        return;
    int active = set.ActiveIndex();
    if (active != 0)
        set.SetActive(0);
    if (active == 7)
        g_WizardTreeRefresh = 1;
    auto tree = reinterpret_cast<HWND>(SendMessageA(window, kMsgGetTreeWindow, 0, 0));
    if (tree && IsWindow(tree))
        SendMessageA(tree, kMsgTreeRefresh, 0, 0);
    g_WizardTreeRefresh = 0;
    set.SetActive(active);
    SendMessageA(window, kMsgDeviceScan, 0, 0);
}

}  // namespace

const char* FrameClassName() { return g_className; }

HWND CreateBrowserFrame(HWND parent, HWND screenWindow, void*) {
    SetErrorMode(SEM_FAILCRITICALERRORS);
    loadWindowNames();
    LoadBrowserSkinTables();
    ScreenSet().OpenScreen(0, screenWindow);
    ScreenSet().SetActive(0);
    HINSTANCE instance = ModuleInstance();
    if (!RegisterFrameClassAndSkin(instance))
        return nullptr;
    if (!CreateFrameWindow(parent, instance))
        return nullptr;
    SetActiveWindow(ScreenSet().GetActiveWindow());
    return g_BrowserFrame;
}

int RegisterFrameClassAndSkin(HINSTANCE instance) {
    WNDCLASSA wc = {};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = &BrowserFrameProc;
    wc.hInstance = instance;
    wc.hIcon = ResLibrary::LoadIcon(50);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(5));
    wc.lpszClassName = g_className;
    // A class left from an earlier attempt is the one we want: a failed frame
    // creation must not make every retry fail.
    if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return 0;
    LOGFONTA font = {};
    ResLibrary::GetLogFont(&font, 0);
    TrlSetDefaultFont(font);
    return TrlLoadSkin(BrowserEventTable(), kRowsInEventTable, BrowserLayoutPath(), BrowserImagePath(), "");
}

HWND CreateFrameWindow(HWND parent, HINSTANCE instance) {
    RECT area = {};
    GetWindowRect(parent, &area);
    HWND frame = CreateWindowExA(0, g_className, g_title, WS_CHILD | WS_CLIPSIBLINGS, 0, 0, area.right - area.left,
                                 area.bottom - area.top, parent, nullptr, instance, nullptr);
    g_BrowserFrame = frame;
    return frame;
}

LRESULT CALLBACK BrowserFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    OfferToAcquisition(window, message, wParam, lParam);
    if (message == WM_DEVICECHANGE) {
        OnFrameDeviceChange(window, wParam, lParam);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    BrowserScreenSet& set = ScreenSet();
    if (message >= kSkinNoticeFirst && message <= kSkinNoticeLast)
        return set.OnSkinNotify(window, message, wParam, lParam);
    if (message >= kBrowserMessageFirst && message <= kBrowserMessageLast)
        return set.OnWindowMessage(window, message, wParam, lParam);
    if (message >= kFrameMessageEnd)
        return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_PAINT) {
        LRESULT answer = set.OnFrameMessage(window, message, wParam, lParam);
        if (answer)
            DefWindowProcA(window, message, wParam, lParam);
        runDeferredStartup(window);
        return answer;
    }
    if (message == WM_SETTINGCHANGE)
        if (SkinScreen* main = set.GetScreen(0))
            main->OnFrameMessage(window, message, wParam, lParam);
    if (!set.OnFrameMessage(window, message, wParam, lParam))
        return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

int RunGetPhotosForDrive(const char* path) {
    // The flow belongs to the main screen; without it, or without the acquisition, nothing runs.
    if (!ScreenSet().GetScreen(0) || !GetAcquireHooks().runGetPhotosForDrive)
        return 0;
    return GetAcquireHooks().runGetPhotosForDrive(g_BrowserFrame, path);
}

}  // namespace browser
