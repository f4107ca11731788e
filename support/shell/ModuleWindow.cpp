// The module main window: its class and skin, its creation and its window
// procedure, which routes messages by range; GDI+ sharing and the open dialog.
#include "support/AppShell.h"

#include "commons/SharedObjectIds.h"
#include "gdiplus/Gdiplus.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "support/UiSettings.h"

#include <cstdio>
#include <cstring>

namespace {

char g_className[MAX_PATH] = "";
char g_title[MAX_PATH] = "";
char g_layoutPath[MAX_PATH] = "";
char g_imagePath[MAX_PATH] = "";
HWND g_window = nullptr;

// Folder and file name are joined without a separator, so the folder text must already end in one.
// Longer results are cut to fit MAX_PATH.
void buildSkinPaths() {
    const ModuleShellValues& v = ShellValues();
    char folder[MAX_PATH];
    GetModuleFolder(folder);
    std::snprintf(g_layoutPath, MAX_PATH, "%s%s", folder, v.layoutFile);
    std::snprintf(g_imagePath, MAX_PATH, "%s%s", folder, v.imageFile);
}

// GDI+ start-up and shut-down: version 1, no debug callback, the background
// thread and the external codecs not suppressed.
ULONG_PTR g_gdiplusToken = 0;
// Marks that this module has been counted as a user, so repeated start or stop calls change the
// shared count only once.
int g_gdiplusStarted = 0;

// A failed start gives 0, the same value that means no token is held.
ULONG_PTR startGdiplus() {
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    return GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok ? token : 0;
}

void stopGdiplus(ULONG_PTR token) { GdiplusShutdown(token); }

long sharedValue(long key) {
    long value = 0;
    InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, SVS_GET, key, reinterpret_cast<long>(&value));
    return value;
}

void setSharedValue(long key, long value) { InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, SVS_SET, key, value); }

}  // namespace

const char* ShellClassName() { return g_className; }
const char* ShellTitle() { return g_title; }
const char* ShellLayoutPath() { return g_layoutPath; }
const char* ShellImagePath() { return g_imagePath; }

// The user count lives in the shared object, and only the module that finds it at 0 starts GDI+. A
// module that reads 1 writes 2 and keeps its own token at 0.
int ShellStartGdiplus() {
    if (g_gdiplusStarted)
        return 1;
    long users = sharedValue(kKeyGdiplusUsers);
    if (users == 0)
        g_gdiplusToken = startGdiplus();
    setSharedValue(kKeyGdiplusUsers, users + 1);
    g_gdiplusStarted = 1;
    return 1;
}

void ShellStopGdiplus() {
    if (!g_gdiplusStarted)
        return;
    g_gdiplusStarted = 0;
    long users = sharedValue(kKeyGdiplusUsers);
    // The check keeps the shared count from dropping below zero.
    if (users > 0)
        setSharedValue(kKeyGdiplusUsers, users - 1);
    if (users <= 1 && g_gdiplusToken) {
        stopGdiplus(g_gdiplusToken);
        g_gdiplusToken = 0;
    }
}

// One string resource supplies both the class name and the title. It must be loaded before the
// class is registered or the window created, since both read these buffers.
void LoadWindowTitle() {
    ResLibrary::LoadString(51, g_className, MAX_PATH);
    ResLibrary::LoadString(51, g_title, MAX_PATH);
}

int RegisterModuleSkin(HINSTANCE instance, LPARAM) {
    const ModuleShellValues& v = ShellValues();
    WNDCLASSA wc = {};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = &ModuleFrameProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // With a null brush the default erase paints nothing, which avoids a flash behind the skin
    // screen that fills the client area.
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    wc.lpszClassName = g_className;
    // A class left from an earlier registration is accepted; any other failure stops the set-up.
    if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return 0;
    buildSkinPaths();
    if (v.setDefaultFont) {
        LOGFONTA font = {};
        ResLibrary::GetLogFont(&font, 0);
        TrlSetDefaultFont(font);
    }
    return TrlLoadSkin(v.events, v.eventRows, g_layoutPath, g_imagePath, "");
}

// Runs during WM_CREATE. Storing the module id under the command owner key is what makes
// SOBJModuleHook pass skin notices to this module.
void SelectModuleSkin() {
    const ModuleShellValues& v = ShellValues();
    setSharedValue(kKeyCommandOwner, v.moduleId);
    buildSkinPaths();
    TrlSelectSkin(v.events, v.eventRows, g_layoutPath, g_imagePath, "");
}

HWND CreateModuleWindow(HWND parent, HINSTANCE instance) {
    RECT area = {};
    GetWindowRect(parent, &area);
    // The width leaves 105 pixels of the parent free: a parent 1024 wide gives 919. WM_CREATE is
    // handled inside this call, before g_window is set, so code run from there must use the handle
    // it is given.
    HWND window = CreateWindowExA(0, g_className, g_title, WS_CHILD | WS_CLIPSIBLINGS, 0, 0,
                                  area.right - area.left - 105, area.bottom - area.top, parent, nullptr, instance,
                                  nullptr);
    g_window = window;
    SetModuleMainWindow(window);
    return window;
}

HWND InitModuleUi(HWND parent, LPARAM screenParameter, int first) {
    LoadWindowTitle();
    LoadModuleSkinTables();
    // Slot 0 has to be filled before the window exists, because the WM_CREATE handler creates the
    // main screen from whatever that slot holds.
    ModuleFrame::OpenScreen(0, screenParameter);
    ModuleFrame::SetActive(0);
    if (first && !RegisterModuleSkin(ShellInstance(), screenParameter))
        return nullptr;
    if (!CreateModuleWindow(parent, ShellInstance()))
        return nullptr;
    if (SkinScreen* active = ModuleFrame::Screen(ModuleFrame::ActiveSlot()))
        if (active->GetHwnd())
            SetActiveWindow(active->GetHwnd());
    return g_window;
}

// Messages are routed by number. The two upper ranges return the frame's answer directly, while
// those below 1524 go on to the default procedure unless the frame answers 0. Everything else goes
// straight to the default.
LRESULT CALLBACK ModuleFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= 3024 && message <= 3524)
        return ModuleFrame::OnSkinNotify(window, message, wParam, lParam);
    if (message >= 2024 && message <= 2523)
        return ModuleFrame::RouteScreenMessage(window, message, wParam, lParam);
    if (message < 1524) {
        if (ModuleFrame::OnWindowMessage(window, message, wParam, lParam) == 0)
            return 0;
    }
    // OnWindowMessage answers 1 to WM_DESTROY, so control gets here after the screens have been
    // deleted. The comparison keeps another window of this class from clearing the handle.
    if (message == WM_DESTROY && window == g_window) {
        g_window = nullptr;
        SetModuleMainWindow(nullptr);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The filter list of a resource string: pairs separated by '|'.
int RunModuleOpenDialog(HWND owner) {
    const ModuleShellValues& v = ShellValues();
    // A module without a filter text offers no open dialog.
    if (!v.openFilterText)
        return 0;
    // When the settings object is absent the ini value is read instead, and a missing key counts
    // as 1, which picks the filter without GIF.
    int noGif = TheUiSettings() ? TheUiSettings()->noGif
                                : static_cast<int>(GetPrivateProfileIntA("USER", "NoGif", 1, GetSetFilePath()));
    // Two bytes are held back from the load so that both closing zeros fit.
    char filter[1024] = "";
    int length = ResLibrary::LoadString(noGif == 0 ? v.openFilterGifText : v.openFilterText, filter,
                                        static_cast<int>(sizeof filter) - 2);
    if (length <= 0)
        return 0;
    // The dialog expects zero-separated pairs ended by an empty string: "Images|*.bmp" becomes
    // "Images", zero, "*.bmp", zero, zero.
    for (int i = 0; i < length; ++i)
        if (filter[i] == '|')
            filter[i] = '\0';
    filter[length] = filter[length + 1] = '\0';
    char file[MAX_PATH] = "";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof(OPENFILENAMEA);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    // Cancelling and a dialog error both end here with 0, and nothing is opened.
    if (!GetOpenFileNameA(&ofn))
        return 0;
    ModuleFrame::Open(file, 1);
    return 1;
}
