// ModuleFrame: the module window's screen slots and its messages. Slot 0 is
// the main screen (a skin dialog over the module's main screen until the
// module gives a screen of its own); the active slot gets screen messages.
#include "support/AppShell.h"

#include "commons/SharedObjectIds.h"

#include <cstring>

namespace {

SkinScreen* g_slots[ModuleFrame::kSlots] = {};
int g_active = 0;
ModuleFrame::ScreenMaker g_maker = nullptr;
int g_ownMessages = 0;
ModuleFrame::Opener g_opener = nullptr;
std::vector<ModuleFrame::Opened> g_opened;

constexpr unsigned kMiniShow = 2;
constexpr unsigned kMiniHide = 3;
constexpr int32_t kMenuGreyed = 2;

bool validSlot(int slot) { return slot >= 0 && slot < ModuleFrame::kSlots; }

// Notices whose wParam names the screen they concern (those only the active
// screen may take are below).
bool carriesScreenName(UINT code) {
    switch (code) {
    case 3024: case 3025: case 3026: case 3029: case 3030: case 3037:
        return true;
    default:
        return false;
    }
}

// Notices about one screen's own window that only the active screen acts on:
// its releases, right presses and double clicks (3031 to 3033) that were not
// re-addressed, its paint (3035, with that window's device context) and its
// size (3134). A dialog must not draw its labels on a panel's or another
// screen's context, nor a screen in another slot answer for the active one.
bool onlyForTheActiveScreen(UINT code) { return (code >= 3031 && code <= 3033) || code == 3035 || code == 3134; }

// Control notices whose wParam is the control's name.
bool controlNamed(UINT code) {
    switch (code) {
    case 273: case 3074: case 3075: case 3077: case 3078: case 3084: case 3104: case 3114: case 3124: case 3125:
        return true;
    default:
        return false;
    }
}

SkinScreen* screenNamed(const char* name) {
    if (!name)
        return nullptr;
    for (SkinScreen* screen : g_slots)
        if (screen && lstrcmpiA(screen->GetName(), name) == 0)
            return screen;
    return nullptr;
}

void fitMainScreen(HWND window) {
    SkinScreen* main = g_slots[0];
    if (!main || !main->IsAlive())
        return;
    RECT client = {};
    GetClientRect(window, &client);
    MoveWindow(main->GetHwnd(), 0, 0, client.right, client.bottom, TRUE);
}

void openFileList() {
    long count = InterfaceOBJ(SOBJID_FILELIST, FLM_COUNT, 0, 0, 0);
    for (long i = 0; i + 3 < count; ++i) {
        char path[MAX_PATH] = "";
        InterfaceOBJ(SOBJID_FILELIST, FLM_GETPATH, 0, i, reinterpret_cast<long>(path));
        ModuleFrame::Open(path, i + 4 == count);
    }
}

}  // namespace

int EventRowDefault(WPARAM, LPARAM) { return 1; }

void SetUpScreenControls(HWND screen, const ScreenSetup& setup) {
    if (!screen)
        return;
    for (int i = 0; i < setup.comboCount; ++i) {
        const char* name = setup.combos[i].name;
        int style = TrlGetComboStyle(screen, name);
        TrlSetComboStyle(screen, name, style | (setup.combos[i].lowBits & 0xFF));
        COLORREF first = 0, second = 0;
        TrlGetComboColors(screen, name, &first, &second);
        TrlSetComboColors(screen, name, 0x00FF6058, second);
        TrlSetComboMargins(screen, name, 0, 0);
    }
    if (setup.edit)
        TrlSetEditStyle(screen, setup.edit, 0x8044);
}

SkinScreen* ModuleFrame::OpenScreen(int slot, LPARAM parameter) {
    if (!validSlot(slot))
        return nullptr;
    if (g_slots[slot] && g_slots[slot]->IsAlive())
        return g_slots[slot];
    delete g_slots[slot];
    g_slots[slot] = nullptr;
    const char* name = slot == 0 ? ShellValues().mainScreen : "";
    SkinScreen* screen = g_maker ? g_maker(slot, name) : nullptr;
    if (!screen && slot == 0)
        screen = new SkinDialog(name);
    // A dialog screen is made for the dialog window that reported itself.
    auto window = reinterpret_cast<HWND>(parameter);
    if (screen && slot > 0 && window && IsWindow(window))
        screen->Attach(window);
    g_slots[slot] = screen;
    return screen;
}

void ModuleFrame::SetActive(int slot) {
    if (validSlot(slot))
        g_active = slot;
}

int ModuleFrame::ActiveSlot() { return g_active; }

SkinScreen* ModuleFrame::Screen(int slot) { return validSlot(slot) ? g_slots[slot] : nullptr; }

void ModuleFrame::SwitchTo(int slot, int) {
    if (validSlot(slot) && g_slots[slot])
        g_active = slot;
}

void ModuleFrame::CloseAll() {
    for (SkinScreen*& screen : g_slots) {
        delete screen;
        screen = nullptr;
    }
    g_active = 0;
    g_opened.clear();
}

void ModuleFrame::SetScreenMaker(ScreenMaker maker) { g_maker = maker; }
void ModuleFrame::SetScreenAnswersMessages(int on) { g_ownMessages = on; }

int ModuleFrame::HasMainScreen() { return g_slots[0] && g_slots[0]->IsAlive() ? 1 : 0; }

const std::vector<ModuleFrame::Opened>& ModuleFrame::OpenedPaths() { return g_opened; }
void ModuleFrame::ClearOpened() { g_opened.clear(); }
void ModuleFrame::Open(const char* path, int last) {
    g_opened.push_back(Opened{path ? path : "", last});
    if (g_opener && path && *path)
        g_opener(path, last);
}
void ModuleFrame::SetOpener(Opener opener) { g_opener = opener; }

int ModuleFrame::SendCommand(int slot, int command, WPARAM wParam, LPARAM lParam) {
    SkinScreen* screen = Screen(slot < 0 ? g_active : slot);
    return screen ? screen->OnCommand(command, static_cast<int>(wParam), static_cast<int>(lParam)) : 0;
}

// Window messages below 1524: 0 ends there, anything else lets the default run.
LRESULT ModuleFrame::OnWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        SelectModuleSkin();
        SkinScreen* main = g_slots[0];
        if (main && main->CreateScreen(window, 0, 0)) {
            fitMainScreen(window);
            main->Show(SW_SHOW);
        }
        return 1;
    }
    case WM_SIZE:
        fitMainScreen(window);
        return 1;
    case WM_COMMAND:
        // Clicks on controls a screen made itself (no event row) reach the
        // module window; a module whose screen answers its own messages sees them.
        if (SkinScreen* active = g_ownMessages ? Screen(g_active) : nullptr)
            return active->OnMessage(window, message, wParam, lParam);
        return 1;
    case WM_KEYDOWN:
        // The hook passes the main window's keys here; the active screen sees them.
        if (SkinScreen* active = Screen(g_active))
            return active->OnMessage(window, message, wParam, lParam);
        return 1;
    case WM_DESTROY:
        for (SkinScreen*& screen : g_slots) {
            delete screen;
            screen = nullptr;
        }
        g_active = 0;
        return 1;
    default:
        return 1;
    }
}

// The screen messages 2024 to 2523: what the shell asks of every module's
// main screen is answered here until the module's frame answers more.
LRESULT ModuleFrame::RouteScreenMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A module whose main screen answers every screen message itself.
    if (g_ownMessages) {
        SkinScreen* active = Screen(g_active);
        return active ? active->OnMessage(window, message, wParam, lParam) : 0;
    }
    switch (message) {
    case kFrameLeftOffset:
        return 0;
    case kFrameItemState:
        if (auto* state = reinterpret_cast<int32_t*>(lParam))
            *state = kMenuGreyed;
        return 1;
    case kFrameCloseQuery:
    case kFrameAllowLeave:
        // The main screen may refuse (the user cancelled saving); without one, yes.
        return g_slots[0] ? g_slots[0]->OnMessage(window, message, wParam, lParam) : 1;
    case kFrameOpenFileList:
        openFileList();
        return 1;
    case kFrameExecuteItem:
        if (wParam == 0)
            RunModuleOpenDialog(window);
        return 1;
    case kFrameShowMiniBrowser:
        SendMiniBrowser(kMiniShow, 0);
        return 1;
    case kFrameHideMiniBrowser:
        SendMiniBrowser(kMiniHide, 0);
        return 1;
    case kFrameSkinChanged:
        InvalidateRect(window, nullptr, TRUE);
        return 1;
    default: {
        SkinScreen* active = Screen(g_active);
        return active ? active->OnMessage(window, message, wParam, lParam) : 0;
    }
    }
}

// The screen a notice names: 3031 carries a record that starts with the
// name, the others the name itself.
static const char* noticeScreen(UINT code, WPARAM wParam) {
    if (code == 3031)
        return wParam ? reinterpret_cast<const TrlPointerNotice*>(wParam)->screen : nullptr;
    return reinterpret_cast<const char*>(wParam);
}

LRESULT ModuleFrame::OnSkinNotify(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SkinScreen* active = Screen(g_active);
    if (!active)
        return 1;
    // A pointer notice from a screen other than the active one (a panel over
    // it) reaches the active screen with its point in that screen's window.
    if (message >= 3029 && message <= 3033) {
        const char* name = noticeScreen(message, wParam);
        HWND named = name ? TrlFindScreen(name) : nullptr;
        if (active->GetHwnd() && named && lstrcmpiA(name, active->GetName()) != 0) {
            RECT from = {}, to = {};
            GetWindowRect(named, &from);
            GetWindowRect(active->GetHwnd(), &to);
            const int x = static_cast<short>(LOWORD(lParam)) + from.left - to.left;
            const int y = static_cast<short>(HIWORD(lParam)) + from.top - to.top;
            const LPARAM moved = MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
            return active->OnNotify(active->GetHwnd(), message, name, moved);
        }
    }
    if (onlyForTheActiveScreen(message)) {
        const char* name = noticeScreen(message, wParam);
        if (!name || lstrcmpiA(name, active->GetName()) != 0)
            return 0;
        return active->OnNotify(window, message, name, lParam);
    }
    if (carriesScreenName(message))
        if (SkinScreen* named = screenNamed(reinterpret_cast<const char*>(wParam)))
            return named->OnNotify(window, message, reinterpret_cast<const char*>(wParam), lParam);
    return active->OnNotify(window, message, controlNamed(message) ? reinterpret_cast<const char*>(wParam) : nullptr,
                            lParam);
}
