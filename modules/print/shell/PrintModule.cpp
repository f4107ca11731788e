// PrintModule and PrintSharedObj: the print module's answers to the
// framework and to the host main window's messages.
#include "PrintModule.h"

#include "PrintIds.h"

#include "commons/SharedObjectIds.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"

#include <algorithm>
#include <string>

namespace print {

namespace {

// While this is 1 the WM_SIZE branch of InterfaceSelf still places the window but sends it no
// kPwSkinBackground.
int g_placing = 0;
// Latches the TrlSetReady(1) call: nothing here sets it back to 0, so a window that is made again
// does not repeat the call.
int g_skinReady = 0;

constexpr unsigned kMiniSetFolder = 5;
constexpr unsigned kMiniIsVisible = 7;
constexpr unsigned kMiniSaveSelection = 10;
constexpr unsigned kMiniOpenPath = 24;
constexpr int32_t kMenuGreyed = 2;
constexpr UINT kHostNotice = WM_USER + 1;

// The framework's calls carry addresses in long parameters. A long holds a whole pointer only
// where both have 32 bits, as in a 32-bit Windows build.
template <typename T>
long asLong(T* pointer) {
    return reinterpret_cast<long>(pointer);
}

// The answer comes back through the address in the last argument, so a key that nobody fills in
// reads as 0.
long sharedValue(long key) {
    long value = 0;
    InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, SVS_GET, key, asLong(&value));
    return value;
}

int printIsCurrent() {
    Module* current = g_IDirector ? g_IDirector->GetCurModule() : nullptr;
    return current && current->GetRegID() == kPrintModuleId;
}

int miniBrowserShown() {
    int32_t shown = 0;
    SendMiniBrowser(kMiniIsVisible, asLong(&shown));
    return shown ? 1 : 0;
}

// The host's current skin resource goes to the window as its background
// (2037, with the main window), then back to the host.
void passHostSkin(HWND window) {
    // The host fills both slots: the first value goes to the window, the second back to the host.
    // SendMessageA returns once the window has handled the message, so the hand-back cannot
    // overtake it.
    long skin[2] = {0, 0};
    InterfaceOBJ(SOBJID_HOSTSKIN, 1, 2, asLong(&skin[0]), asLong(&skin[1]));
    SendMessageA(window, kPwSkinBackground, static_cast<WPARAM>(skin[0]),
                 reinterpret_cast<LPARAM>(g_IDirector ? g_IDirector->GetMainWnd() : nullptr));
    InterfaceOBJ(SOBJID_HOSTSKIN, 1, 3, asLong(&skin[1]), 0);
}

// The width counts from the left edge of the work area, and the window gives up its own offset
// from it: offset 100 in a width of 800 puts it at x 100, 700 wide. The window must exist already,
// since it is asked for the offset.
void placeWindow(HWND window, int width, int height) {
    int left = static_cast<int>(SendMessageA(window, kPwLeftOffset, 0, 0));
    MoveWindow(window, left, 0, width - left, height, FALSE);
}

}  // namespace

int PrintPlacing() { return g_placing; }

int PrintModule::AllowDeactivate(Module*) {
    // A slot above 0 is an open dialog screen, which blocks leaving before the window is asked.
    // With no live window there is nothing to ask, and leaving is allowed.
    if (ModuleFrame::ActiveSlot() > 0)
        return 0;
    if (!LiveWindow())
        return 1;
    return SendMessageA(window_, kPwAllowLeave, 0, 0) ? 1 : 0;
}

void PrintModule::ActivateSelf(Module* previous) {
    if (!ShellResourcesComplete())
        return;
    InterfaceOBJ(SOBJID_STATUSBAR, 2, 0, 0, 0);
    if (LiveWindow())
        SendMessageA(window_, kPwActivation, 0, 0);
    // The host's text offset, which the skinned combo boxes add to their item height.
    LoadModuleTextOffset();
    if (!g_IDirector)
        return;
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    // Raised before the window is created, because creating and placing it can already bring size
    // messages to the hook. It drops again before the photos are loaded.
    g_placing = 1;
    HWND work = g_IDirector->GetWorkWnd();
    // A window the host destroyed (with its work window) is made again; a
    // failed start is tried again at the next activation. Neither ends the
    // suite: the module simply has no window.
    if (window_ && !IsWindow(window_))
        window_ = nullptr;
    if (!window_) {
        window_ = InitModuleUi(work, 0, 1);
        if (window_) {
            // One subscriber serves the module for as long as it lives: a window made again is
            // only set on the existing hook, so the host is not subscribed to twice.
            if (!hook_) {
                hook_ = new PrintSharedObj;
                InterfaceOBJ(SOBJID_HOSTWNDMSG, IFM_WNDMSG, WNDMSG_SUBSCRIBE, asLong(hook_), 0);
            }
            hook_->SetWindow(window_);
        }
    }
    if (window_) {
        RECT area = {};
        GetClientRect(work, &area);
        placeWindow(window_, area.right - area.left, area.bottom - area.top);
        if (previous)
            passHostSkin(window_);
        // The browser's current folder; the list itself stays for the others.
        if (g_IDirector->GetSharedObj(SOBJID_FILELIST)) {
            long count = InterfaceOBJ(SOBJID_FILELIST, FLM_COUNT, 0, 0, 0);
            // The folder is the third entry from the end: a count of 3 reads index 0, a count of
            // 10 reads index 7. A smaller count would give a negative index.
            if (count > 2) {
                char folder[MAX_PATH] = "";
                InterfaceOBJ(SOBJID_FILELIST, FLM_GETPATH, 0, count - 3, asLong(folder));
                SendMiniBrowser(kMiniSetFolder, asLong(folder));
            }
        }
        ShowWindow(window_, SW_SHOW);
        // The skinned-UI library raises pointer notices once the window shows.
        if (!g_skinReady) {
            TrlSetReady(1);
            g_skinReady = 1;
        }
    }
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    g_placing = 0;
    SetMiniAlbumMenuText(miniBrowserShown());
    // This second activation message comes after placing and showing, so the photos meet a window
    // of its final size. A window created in this call gets this message alone, as the one with
    // wParam 0 was sent before it existed.
    if (window_)
        SendMessageA(window_, kPwActivation, 1, 0);
}

void PrintModule::DeactivateSelf(Module* next) {
    if (LiveWindow()) {
        SendMessageA(window_, kPwDeactivation, 0, 0);
        ShowWindow(window_, SW_HIDE);
    }
    // With no next module the id is 0, which counts as leaving for somewhere other than the
    // project manager, so the pages are cleared.
    long id = next ? next->GetRegID() : 0;
    // The project manager renders its pages for print again when it is left;
    // anyone else would take stale pages.
    if (id != kProjectManagerId)
        InterfaceOBJ(SOBJID_PTRSHAREOBJ, IFM_SHAREDVALUE, SVS_SET, kKeyProjectPages, 0);
    if (id == kBrowserModuleId)
        SendMiniBrowser(kMiniSaveSelection, 0);
}

long PrintModule::Interface(unsigned int message, unsigned int subCode, long w, long l) {
    switch (message) {
    case IFM_UISTATE:
        if (LiveWindow()) {
            if (subCode == 0)
                SendMessageA(window_, kPwDragFeedback, 0, 0);
            else if (subCode == 1)
                SendMessageA(window_, kPwDropFiles, static_cast<WPARAM>(w), 0);
            else if (subCode == 2)
                SendMessageA(window_, kPwHideMiniBrowser, 0, 0);
        }
        break;
    case IFM_SKINCHANGE:
        for (long object = 1; object <= 4; ++object)
            InterfaceOBJ(object, IFM_RELAYOUT, 0, 0, 0);
        return 1;
    case IFM_MENU:
        return OnMenu(subCode, w, l);
    case kMsgTakeOver: {
        // The switch comes first because the window may not exist until the module is activated;
        // LiveWindow is tested only after it.
        if (g_IDirector)
            g_IDirector->SwitchModule(this);
        const char* ini = GetIniFilePath();
        if (GetPrivateProfileIntA("TransferFile", "HasPPD", 0, ini) != 0 && LiveWindow()) {
            char path[MAX_PATH] = "";
            GetPrivateProfileStringA("TransferFile", "SpecFile", "", path, MAX_PATH, ini);
            SendMessageA(window_, kPwOpenProject, 0, reinterpret_cast<LPARAM>(path));
        }
        return 1;
    }
    default:
        break;
    }
    return Module::Interface(message, subCode, w, l);
}

long PrintModule::OnMenu(unsigned int subCode, long w, long l) {
    // Holds for the items 0 to 20. Sub-codes 9, 10 and 12 use w as an index or item number and
    // need this test; sub-code 14 takes a menu number in w and does without it.
    bool inRange = w >= 0 && w < kMenuItemCount;
    switch (subCode) {
    case 9:
        if (!inRange || !LiveWindow())
            break;
        // Items 0 to 13 go to the window as they are, 14 and 20 have messages of their own, and 15
        // to 19 match no branch. All of them then go on to the base class.
        if (w <= kItemLastFrameCommand)
            SendMessageA(window_, kPwItemCommand, static_cast<WPARAM>(w), 0);
        else if (w == kItemMiniBrowser)
            SendMessageA(window_, miniBrowserShown() ? kPwHideMiniBrowser : kPwShowMiniBrowser, 0, 0);
        else if (w == kItemRulers)
            SendMessageA(window_, kPwToggleRulers, 0, 0);
        break;
    case 10: {
        if (!inRange || !l)
            break;
        int id = ShellValues().items[w].captionId;
        // The browser item's caption follows the browser's present state, so it is chosen at each
        // request instead of being read from the table.
        if (w == kItemMiniBrowser)
            id = miniBrowserShown() ? kStrMiniShown : kStrMiniHidden;
        char text[MAX_PATH] = "";
        if (ResLibrary::LoadString(id, text, MAX_PATH) <= 0)
            break;
        lstrcpynA(reinterpret_cast<char*>(l), text, MAX_PATH);
        return 0;
    }
    case 12: {
        if (!inRange || !l)
            break;
        auto* state = reinterpret_cast<int32_t*>(l);
        // Tested before the window, so that these items are grey even while there is no window.
        if (w >= kItemFirstGreyed && w <= kItemLastGreyed) {
            *state = kMenuGreyed;
        } else if (LiveWindow()) {
            // Starts from the caller's value, so a window that writes nothing leaves the state as
            // it was.
            int32_t answer = *state;
            SendMessageA(window_, kPwItemState, static_cast<WPARAM>(w), reinterpret_cast<LPARAM>(&answer));
            *state = answer;
        }
        break;
    }
    case 14: {
        // 10 and 15 are the top numbers that the items in PrintValues.cpp carry. Top 5 has no
        // string here and is left to the base class.
        int id = w == 10 ? kStrEditMenu : w == 15 ? kStrViewMenu : 0;
        if (!id || !l)
            break;
        ResLibrary::LoadString(id, reinterpret_cast<char*>(l), MAX_PATH);
        return 0;
    }
    default:
        break;
    }
    return Module::Interface(IFM_MENU, subCode, w, l);
}

long PrintSharedObj::InterfaceSelf(unsigned int message, unsigned int subCode, long pass, long recordValue) {
    auto* record = reinterpret_cast<MSG*>(recordValue);
    HWND window = Window();
    if (message != IFM_WNDMSG || subCode != WNDMSG_DELIVER || !record || !window || !IsWindow(window))
        return 0;
    UINT m = record->message;
    // A dialog screen of the print window takes every message while print
    // owns the command range.
    if (ModuleFrame::ActiveSlot() > 0 || (m >= 3024 && m <= 3524)) {
        if (sharedValue(kKeyCommandOwner) != kPrintModuleId)
            return 0;
        if (m == WM_COMMAND)
            ModuleFrame::OnWindowMessage(record->hwnd, m, record->wParam, record->lParam);
        else if (m >= 2024 && m <= 2523)
            ModuleFrame::RouteScreenMessage(record->hwnd, m, record->wParam, record->lParam);
        else if (m >= 3024 && m <= 3524)
            ModuleFrame::OnSkinNotify(record->hwnd, m, record->wParam, record->lParam);
        return WNDMSG_CONSUMED;
    }
    switch (m) {
    case WM_SIZE:
        if (pass == 2 && IsWindowVisible(window)) {
            // The larger of the new size and the minimum wins on each axis: with a minimum of 800
            // x 471, a size of 640 x 600 places the window in 800 x 600.
            SIZE minimum = ShellMinimumWindow();
            placeWindow(window, std::max<int>(LOWORD(record->lParam), minimum.cx),
                        std::max<int>(HIWORD(record->lParam), minimum.cy));
            if (!g_placing)
                SendMessageA(window, kPwSkinBackground, 0, 0);
        }
        return 0;
    case kHostNotice:
        if (pass == 1 && record->wParam == 1 && record->lParam == 1 && printIsCurrent())
            passHostSkin(window);
        return 0;
    default:
        return SOBJModuleHook::InterfaceSelf(message, subCode, pass, recordValue);
    }
}

void PrintTransferFile(HWND window, const char* ini) {
    if (GetPrivateProfileIntA("TransferFile", "HasPPD", 0, ini) != 0) {
        char path[MAX_PATH] = "";
        GetPrivateProfileStringA("TransferFile", "SpecFile", "", path, MAX_PATH, ini);
        SendMessageA(window, kPwOpenProject, 0, reinterpret_cast<LPARAM>(path));
        return;
    }
    if (GetPrivateProfileIntA("TransferFile", "TotalNum", 0, ini) != 0) {
        // The pointer handed over lives only until the loop moves on. That is enough, as
        // SendMessageA waits for the window; a receiver that keeps the path must copy it.
        for (const std::string& path : TransferFilePaths(ini))
            SendMessageA(window, kPwAddPhoto, 0, reinterpret_cast<LPARAM>(path.c_str()));
        return;
    }
    char folder[MAX_PATH] = "";
    GetPrivateProfileStringA("TransferFile", "Directory", "", folder, MAX_PATH, ini);
    SendMiniBrowser(kMiniOpenPath, asLong(folder));
}

}  // namespace print
