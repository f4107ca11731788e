// AppModule: the module's framework operations, with the module's values.
#include "support/AppShell.h"

#include "commons/SharedObjectIds.h"
#include "support/ModuleShell.h"

#include <algorithm>
#include <cstring>

namespace {

// Nonzero only while ActivateSelf runs its main part. The early returns there come before it is
// set, so none of them can leave it on.
int g_activating = 0;
// Handed to InitModuleUi and cleared after the first attempt, whether or not that produced a
// window; the destructor sets it again.
int g_firstActivation = 1;
// While set, ActivateSelf opens neither the host's file list nor the pending file; the pending
// name stays stored for a later activation.
int g_forcedSwitch = 0;
int g_skinReady = 0;
// Filled by IFM_PENDINGFILE and emptied once ActivateSelf has opened it. An empty string means
// nothing is waiting.
char g_pendingFile[MAX_PATH] = "";
SIZE g_minimumWindow = {0, 0};

constexpr unsigned kMiniSetFolder = 5;
constexpr unsigned kMiniIsVisible = 7;
constexpr unsigned kMiniSaveSelection = 10;
constexpr unsigned kMiniGetAutoHide = 18;
constexpr long kBrowserModule = 1;
constexpr unsigned kCmdBarPress = 33;
constexpr long kMenuGreyed = 2;

// The host interface carries addresses in long arguments, so this relies on a build where a
// pointer fits in a long.
template <typename T>
long asLong(T* pointer) {
    return reinterpret_cast<long>(pointer);
}

SIZE clientSize(HWND window) {
    RECT r = {};
    GetClientRect(window, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

SIZE windowSize(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// The host's current skin resource goes to the window (2026), then back.
void passHostSkin(HWND window) {
    long skin[2] = {0, 0};
    InterfaceOBJ(SOBJID_HOSTSKIN, 1, 2, asLong(&skin[0]), asLong(&skin[1]));
    SendMessageA(window, kFrameSkinChanged, static_cast<WPARAM>(skin[0]),
                 reinterpret_cast<LPARAM>(g_IDirector ? g_IDirector->GetMainWnd() : nullptr));
    InterfaceOBJ(SOBJID_HOSTSKIN, 1, 3, asLong(&skin[1]), 0);
}

// The index is used unchecked, so callers must pass one below itemCount.
ShellMenuRecord menuRecord(int index) {
    const ModuleShellValues& v = ShellValues();
    ShellMenuRecord record = {};
    record.moduleId = static_cast<int32_t>(v.moduleId);
    record.ownerId = static_cast<int32_t>(v.moduleId);
    record.item = index;
    record.topMenu = v.items[index].topMenu;
    record.group = v.items[index].group;
    record.position = v.items[index].position;
    return record;
}

}  // namespace

int ShellActivating() { return g_activating; }
void SetForcedSwitch(int on) { g_forcedSwitch = on; }
int ForcedSwitch() { return g_forcedSwitch; }
const char* PendingFile() { return g_pendingFile; }
SIZE ShellMinimumWindow() { return g_minimumWindow; }

AppModule::AppModule() = default;

AppModule::~AppModule() {
    // Unsubscribe before the delete, since the host was given this pointer and must not be left
    // with a freed hook.
    if (hook_)
        InterfaceOBJ(SOBJID_HOSTWNDMSG, IFM_WNDMSG, WNDMSG_UNSUBSCRIBE, asLong(hook_), 0);
    delete hook_;
    hook_ = nullptr;
    if (ShellValues().shareGdiplus)
        ShellStopGdiplus();
    // The module's next life starts over: a new object registers the class
    // and loads the skin again.
    g_firstActivation = 1;
    g_pendingFile[0] = '\0';
}

long AppModule::GetRegID() { return ShellValues().moduleId; }

// The answer comes back through the pointer. It starts at 0, so a request that nobody fills in
// counts as hidden.
int AppModule::MiniBrowserShown() {
    int32_t shown = 0;
    SendMiniBrowser(kMiniIsVisible, asLong(&shown));
    return shown ? 1 : 0;
}

void AppModule::FinishLoad() {
    const ModuleShellValues& v = ShellValues();
    // When the host has already made this module current, the activation is carried out here.
    if (g_IDirector && g_IDirector->GetCurModule() == this)
        ActivateSelf(nullptr);
    int32_t minimum[2] = {static_cast<int32_t>(v.minimum.cx), static_cast<int32_t>(v.minimum.cy)};
    InterfaceOBJ(SOBJID_MINSIZE, 1, 0, asLong(minimum), 0);
    if (g_IDirector) {
        SIZE main = windowSize(g_IDirector->GetMainWnd());
        SIZE work = windowSize(g_IDirector->GetWorkWnd());
        // The space the main window takes around the work window is subtracted. With a minimum of
        // 800, a main window 1024 wide and a work window 1000 wide, the result is 800 - 24 = 776.
        g_minimumWindow.cx = v.minimum.cx - (main.cx - work.cx);
        g_minimumWindow.cy = v.minimum.cy - (main.cy - work.cy);
    }
    AnnounceMenuItems();
}

void AppModule::AnnounceMenuItems() {
    for (int i = 0; i < ShellValues().itemCount; ++i) {
        ShellMenuRecord record = menuRecord(i);
        InterfaceOBJ(SOBJID_MENUBAR, IFM_MENU, 0, asLong(&record), 0);
    }
}

void AppModule::SetMiniAlbumMenuText(int shown) {
    const ModuleShellValues& v = ShellValues();
    ShellMenuRecord record = menuRecord(v.miniBrowserItem);
    char text[MAX_PATH];
    ResLibrary::LoadString(shown ? v.miniShownText : v.miniHiddenText, text, MAX_PATH);
    InterfaceOBJ(SOBJID_MENUBAR, IFM_MENU, 15, asLong(&record), asLong(text));
}

// Without its whole resource library the module never becomes current: its
// start-up would call entry points that are not there.
int AppModule::AllowActivate(Module*) { return ShellResourcesComplete(); }

// An active slot above 0 refuses the switch outright. Otherwise the frame window decides, and
// without a live window nothing can object. A null next module is reported to the window as id 0.
int AppModule::AllowDeactivate(Module* next) {
    if (ModuleFrame::ActiveSlot() > 0)
        return 0;
    if (!window_ || !IsWindow(window_))
        return 1;
    long id = next ? next->GetRegID() : 0;
    return SendMessageA(window_, kFrameAllowLeave, static_cast<WPARAM>(id), 0) ? 1 : 0;
}

// Reuses or creates the window, sizes and skins it, shows it, then picks one source of content:
// the host's file list, the pending file, or whatever was current before. The order matters,
// because each later source depends on what the earlier ones did.
void AppModule::ActivateSelf(Module*) {
    const ModuleShellValues& v = ShellValues();
    if (!ShellResourcesComplete())
        return;
    if (window_ && IsWindow(window_))
        SendMessageA(window_, kFrameRestoreHandOver, 0, 0);
    LoadModuleTextOffset();
    if (v.pressOwnButton) {
        int32_t key[3] = {7, static_cast<int32_t>(v.moduleId), 0};
        const long* order = std::begin(IDirector::kCommandBarOrder);
        // The third value is the module's position in the command bar order: 2 for the third
        // entry. An id that is not listed yields the length of the array.
        key[2] = static_cast<int32_t>(std::find(order, std::end(IDirector::kCommandBarOrder), v.moduleId) - order);
        InterfaceOBJ(SOBJID_COMMANDBAR, IFM_CMDBAR, kCmdBarPress, asLong(key), 2);
    }
    bool opened = false;
    if (!g_IDirector)
        return;
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    // There is no return between here and the reset at the end; a new early exit would have to
    // clear the flag and restore the cursor.
    g_activating = 1;
    HWND work = g_IDirector->GetWorkWnd();
    // A window the host destroyed (with its work window) is made again.
    if (window_ && !IsWindow(window_))
        window_ = nullptr;
    if (!window_) {
        if (v.shareGdiplus)
            ShellStartGdiplus();
        window_ = InitModuleUi(work, 0, g_firstActivation);
        if (window_) {
            // One hook serves the object's whole life. When the window is made again, the hook is
            // only pointed at the new one, so the host is not subscribed to twice.
            if (!hook_) {
                hook_ = new SOBJModuleHook;
                InterfaceOBJ(SOBJID_HOSTWNDMSG, IFM_WNDMSG, WNDMSG_SUBSCRIBE, asLong(hook_), 0);
            }
            hook_->SetWindow(window_);
        }
        g_firstActivation = 0;
    }
    if (window_) {
        int left = static_cast<int>(SendMessageA(window_, kFrameLeftOffset, 0, 0));
        SIZE area = clientSize(work);
        // The window fills the work area right of its own offset: with an offset of 60 in a 1000
        // by 700 area it goes to x 60, 940 wide and 700 high. It is not repainted here because
        // ShowWindow follows.
        MoveWindow(window_, left, 0, area.cx - left, area.cy, FALSE);
        passHostSkin(window_);
        ShowWindow(window_, SW_SHOW);
        // The skinned-UI library raises pointer notices once the window shows.
        if (!g_skinReady) {
            TrlSetReady(1);
            g_skinReady = 1;
        }
        if (g_IDirector->GetSharedObj(SOBJID_FILELIST)) {
            long count = InterfaceOBJ(SOBJID_FILELIST, FLM_COUNT, 0, 0, 0);
            if (count > 2) {
                char folder[MAX_PATH] = "";
                // Indices count from 0, so with five entries this reads index 2, the third from
                // the end. The check above keeps the index from going negative.
                InterfaceOBJ(SOBJID_FILELIST, FLM_GETPATH, 0, count - 3, asLong(folder));
                SendMiniBrowser(kMiniSetFolder, asLong(folder));
            }
            if (count > 3 && !g_forcedSwitch) {
                // SendMessage returns only after the window has handled this, so the window can
                // still read the list before it is emptied below.
                SendMessageA(window_, kFrameOpenFileList, 0, 0);
                opened = true;
            }
        }
        // Emptied even on a forced switch, so that the next activation does not act on old
        // entries.
        InterfaceOBJ(SOBJID_FILELIST, FLM_REMOVEALL, 0, 0, 0);
    }
    if (ModuleFrame::HasMainScreen() && g_pendingFile[0] && !g_forcedSwitch) {
        ModuleFrame::Open(g_pendingFile, 1);
        g_pendingFile[0] = '\0';
        opened = true;
    }
    SetMiniAlbumMenuText(MiniBrowserShown());
    // Only when neither the file list nor the pending file was opened; otherwise this would
    // compete with the content just requested.
    if (!opened && window_)
        SendMessageA(window_, kFrameRestoreCurrent, 0, 0);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    g_activating = 0;
}

void AppModule::DeactivateSelf(Module* next) {
    // The window is hidden, not destroyed, so the next activation finds it and skips InitModuleUi.
    if (window_)
        ShowWindow(window_, SW_HIDE);
    long id = next ? next->GetRegID() : 0;
    // Going to the browser module stores the answer of the save-selection request; otherwise the
    // next module's id is stored, or 0 for none.
    lastDeactivate_ = id == kBrowserModule ? SendMiniBrowser(kMiniSaveSelection, 0) : id;
}

long AppModule::Interface(unsigned int message, unsigned int subCode, long w, long l) {
    const ModuleShellValues& v = ShellValues();
    switch (message) {
    case IFM_UISTATE:
        if (window_) {
            if (subCode == 0)
                SendMessageA(window_, kFrameDropCursor, 0, 0);
            else if (subCode == 1)
                SendMessageA(window_, kFrameOpenMiniSelection, static_cast<WPARAM>(w), 0);
            else if (subCode == 2)
                SendMessageA(window_, kFrameHideMiniBrowser, 0, 0);
        }
        // The base class gets this message in every case, even after the window was told.
        return Module::Interface(message, subCode, w, l);
    case IFM_SKINCHANGE:
        for (long object = 1; object <= 4; ++object)
            InterfaceOBJ(object, IFM_RELAYOUT, 0, 0, 0);
        // IFR_NOTHANDLED as the configured value means the base class answers instead of the
        // module.
        return v.skinChangeAnswer == IFR_NOTHANDLED ? Module::Interface(message, subCode, w, l) : v.skinChangeAnswer;
    case IFM_PENDINGFILE:
        if (subCode == 0 && w) {
            // Only stores the name; ActivateSelf opens it later. Names longer than MAX_PATH - 1
            // characters are cut, and a newer name replaces one still waiting.
            lstrcpynA(g_pendingFile, reinterpret_cast<const char*>(w), MAX_PATH);
            return 0;
        }
        break;
    case IFM_MENU:
        return OnMenu(subCode, w, l);
    case IFM_SHAREDVALUE:
        // Only an item this module made and still holds is released.
        if (subCode != 0 && ReleaseHandOverItem(static_cast<long>(subCode)))
            return v.releaseAnswer;
        break;
    default:
        break;
    }
    return Module::Interface(message, subCode, w, l);
}

long AppModule::OnMenu(unsigned int subCode, long w, long l) {
    const ModuleShellValues& v = ShellValues();
    // For sub-codes 9, 10 and 12, w is an index into the module's items. Sub-code 14 uses w as a
    // menu number instead and ignores this check.
    bool inRange = w >= 0 && w < v.itemCount;
    switch (subCode) {
    case 9:
        if (!inRange)
            break;
        switch (v.items[w].action) {
        case kItemActionWindow:
            if (window_)
                SendMessageA(window_, kFrameExecuteItem, static_cast<WPARAM>(w), 0);
            return 0;
        case kItemActionMiniBrowser:
            if (window_)
                SendMessageA(window_, MiniBrowserShown() ? kFrameHideMiniBrowser : kFrameShowMiniBrowser, 0, 0);
            return 0;
        default:
            return 0;
        }
    case 10: {
        if (!inRange || !l)
            break;
        int id = v.items[w].captionId;
        // The caption follows the current visibility at each query; without a window the shown
        // text is used.
        if (v.items[w].action == kItemActionMiniBrowser)
            id = !window_ || MiniBrowserShown() ? v.miniShownText : v.miniHiddenText;
        char text[MAX_PATH];
        // Loading into a local buffer leaves the caller's text untouched on failure, and the base
        // class then answers.
        if (ResLibrary::LoadString(id, text, MAX_PATH) <= 0)
            break;
        lstrcpynA(reinterpret_cast<char*>(l), text, MAX_PATH);
        return 0;
    }
    case 12: {
        // Item 0 is left to the base class, although sub-codes 9 and 10 accept it.
        if (!inRange || w == 0 || !l)
            break;
        auto* state = reinterpret_cast<int32_t*>(l);
        switch (v.items[w].state) {
        case kItemStateMiniBrowser: {
            int32_t autoHide = 0;
            SendMiniBrowser(kMiniGetAutoHide, asLong(&autoHide));
            // The state is written only when auto-hide is on; otherwise the caller's value stands.
            if (autoHide)
                *state = kMenuGreyed;
            return 0;
        }
        case kItemStateGreyed:
            *state = kMenuGreyed;
            return 0;
        case kItemStateWindow:
            if (window_) {
                // Starts from the caller's state, so a window that does not change it leaves the
                // item as it was.
                int32_t answer = *state;
                SendMessageA(window_, kFrameItemState, static_cast<WPARAM>(w), reinterpret_cast<LPARAM>(&answer));
                *state = answer;
            }
            return 0;
        default:
            return 0;
        }
    }
    case 14: {
        int id = w == 10 ? v.editMenuText : w == 15 ? v.viewMenuText : 0;
        if (!id || !l)
            break;
        // The caller's buffer must hold MAX_PATH characters, as no size is passed in.
        ResLibrary::LoadString(id, reinterpret_cast<char*>(l), MAX_PATH);
        return 0;
    }
    default:
        break;
    }
    return Module::Interface(IFM_MENU, subCode, w, l);
}
