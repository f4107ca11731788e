/*
 * Keeps one screen object per slot and passes module window traffic to the active one. OpenScreen
 * fills a slot through the current factory. SetActive then points active_ at the slot's screen, or
 * SwitchTo does so after closing the dialog that was active and also creates the window. The entry
 * points for frame messages, skin notices and browser messages return early while active_ is null,
 * so a slot must be filled and made active before WM_CREATE arrives. The factory and the dialog
 * makers are shared by the whole module and affect only slots that are filled later.
 */
#include "BrowserScreenSet.h"

#include "BrowserAcquireHooks.h"
#include "BrowserCommands.h"
#include "BrowserModule.h"
#include "BrowserScreen.h"
#include "BrowserTwainIdentity.h"

#include <cstring>
#include <new>

namespace browser {

namespace {

// The position is the slot number, and the text is the screen name given to the dialog made for
// that slot, so reordering entries changes which screen opens.
constexpr const char* kSlotNames[kScreenSlots] = {
    "bs_screenbrowser", "bs_wizstep1", "bs_wizstep2", "bs_wizstep3a",  "bs_wizstep3b",     "bs_slideshowdlg",
    "bs_write",         "bs_wizard",   "bs_progressbar", "audio_capture", "bs_savetoalbumdlg"};

BrowserScreenSet::DialogMaker g_dialogMakers[kScreenSlots] = {};

// The main screen has its class; a dialog slot whose class is still to come
// holds a plain skin dialog of its screen, so opening and closing it runs.
SkinScreen* makeModuleScreen(int index, HWND window) {
    if (index == 0)
        return new (std::nothrow) BrowserScreen(window);
    // Slots 1 to 4 and 7 ask the acquire hook first. A null from the hook falls through to the
    // registered maker, and a null from that to the plain SkinDialog, so slot 7 without either
    // still gets a dialog.
    if (((index >= 1 && index <= 4) || index == 7) && GetAcquireHooks().makeWizardDialog)
        if (SkinScreen* wizard = GetAcquireHooks().makeWizardDialog(index))
            return wizard;
    if (index > 0 && index < kScreenSlots && g_dialogMakers[index])
        if (SkinScreen* dialog = g_dialogMakers[index](kSlotNames[index]))
            return dialog;
    if (index > 0 && index < kScreenSlots)
        return new (std::nothrow) SkinDialog(kSlotNames[index]);
    return nullptr;
}

BrowserScreenSet::ScreenFactory g_factory = &makeModuleScreen;

BrowserScreenSet g_screenSet;

// The screen a pointer notice names: 3031 carries a record whose first member is the name.
const char* noticeScreenName(UINT code, WPARAM wParam) {
    if (code == TRLN_LBUTTONUP)
        return wParam ? reinterpret_cast<const TrlPointerNotice*>(wParam)->screen : nullptr;
    return reinterpret_cast<const char*>(wParam);
}

}  // namespace

BrowserScreenSet& ScreenSet() { return g_screenSet; }

const char* BrowserScreenSet::SlotName(int index) {
    return index >= 0 && index < kScreenSlots ? kSlotNames[index] : nullptr;
}

// Slot 0 is refused because makeModuleScreen builds the main screen itself. A screen already in
// the slot stays as it is.
void BrowserScreenSet::SetDialogMaker(int index, DialogMaker maker) {
    if (index > 0 && index < kScreenSlots)
        g_dialogMakers[index] = maker;
}

void BrowserScreenSet::SetScreenFactory(ScreenFactory factory) { g_factory = factory ? factory : &makeModuleScreen; }

BrowserScreenSet::BrowserScreenSet() : screens_{}, active_(nullptr), activeIndex_(0) {}

BrowserScreenSet::~BrowserScreenSet() { Clear(); }

void BrowserScreenSet::Clear() {
    for (SkinScreen*& screen : screens_) {
        // The loop variable is a reference, so the slot itself is emptied and a later Clear, such
        // as the destructor's, does not delete the screen twice.
        delete screen;
        screen = nullptr;
    }
    active_ = nullptr;
    activeIndex_ = 0;
}

long BrowserScreenSet::OnFrameMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!active_)
        return 1;
    switch (message) {
    case WM_CREATE: {
        SetUpAcquisitionIdentity(window);
        InitCommonControls();
        RunBrowserSkinDialog();
        if (!active_->Create(window, nullptr, 0)) {
            // Without its screen the frame has nothing to show, so it is asked to close.
            SendMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        }
        active_->Show(SW_SHOW);
        TrlSetReady(1);
        TrlEnableScreenResize(kScreenMain, 0);
        return 1;
    }
    case WM_DESTROY:
        // Goes to every filled slot, not just the active one, so dialogs that are open but
        // inactive also hear of it.
        BroadcastNotice(wParam, lParam);
        return 1;
    case WM_SIZE:
        SetWindowPos(active_->Window(), nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam),
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // The empty paint pair validates the update region; without it Windows would keep sending
        // WM_PAINT.
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 1;
    }
    default:
        return active_->OnFrameMessage(window, message, wParam, lParam);
    }
}

long BrowserScreenSet::OnSkinNotify(HWND window, UINT code, WPARAM wParam, LPARAM lParam) {
    if (!active_)
        return 1;
    const bool pointer = code >= TRLN_MOUSEMOVE && code <= TRLN_LBUTTONDBLCLK;
    if (pointer) {
        const char* named = noticeScreenName(code, wParam);
        // A pointer notice from another screen is moved into the active window's coordinates and
        // sent on with that window. With the named screen at left 300, the active one at left 100
        // and x = 10, the active screen receives 10 + 300 - 100 = 210.
        if (named && std::strcmp(named, active_->Name()) != 0 && active_->Window()) {
            RECT from = {}, to = {};
            ::GetWindowRect(TrlFindScreen(named), &from);
            ::GetWindowRect(active_->Window(), &to);
            // The word is read as signed first, so a position left of or above the window stays
            // negative while it is shifted.
            auto x = static_cast<uint16_t>(static_cast<int16_t>(LOWORD(lParam)) + from.left - to.left);
            auto y = static_cast<uint16_t>(static_cast<int16_t>(HIWORD(lParam)) + from.top - to.top);
            return active_->OnSkinNotify(active_->Window(), code, wParam, static_cast<LPARAM>(x | (y << 16)));
        }
    }
    if (code == TRLN_LBUTTONUP || code == TRLN_RBUTTONDOWN || code == TRLN_LBUTTONDBLCLK || code == TRLN_PAINT ||
        code == TRLN_RESIZED) {
        const char* named = noticeScreenName(code, wParam);
        if (!named || std::strcmp(named, active_->Name()) != 0)
            return 0;
    }
    return active_->OnSkinNotify(window, code, wParam, lParam);
}

long BrowserScreenSet::OnWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!active_)
        return 0;
    // Even these messages for the main screen are dropped with 0 while no screen is active,
    // because the test above comes first.
    if (message == kMsgNewCurrentFolder || message == kMsgViewsChanged || message == kMsgBackgroundRequest)
        return screens_[0] ? screens_[0]->OnBrowserMessage(window, message, wParam, lParam) : 0;
    return active_->OnBrowserMessage(window, message, wParam, lParam);
}

long BrowserScreenSet::SendCommand(int index, int command, WPARAM wParam, LPARAM lParam) {
    // As unsigned, -1 becomes a huge number, so it fails the range test like any index past the
    // last slot and the command goes to the active screen.
    SkinScreen* screen = static_cast<unsigned>(index) < kScreenSlots ? screens_[index] : active_;
    return screen ? screen->OnCommand(command, wParam, lParam) : 0;
}

// Returns 1 whether or not a screen was made; GetScreen shows if the slot is filled. The base
// Attach stores the window as the screen's own, and SkinDialog::Create then returns it as it is,
// so a dialog whose window SwitchTo is to create needs a null window here.
int BrowserScreenSet::OpenScreen(int index, HWND window) {
    if (index < 0 || index >= kScreenSlots)
        return 1;
    if (screens_[index]) {
        if (index != 0)
            screens_[index]->Attach(window);
        return 1;
    }
    SkinScreen* screen = g_factory(index, window);
    if (!screen)
        return 1;
    if (index != 0)
        screen->Attach(window);
    screens_[index] = screen;
    return 1;
}

// Going from slot 8 to 0 sends slot 8 the close request, deletes it, empties the slot and makes
// slot 0 active. The main screen is never deleted here, since the test starts at 1. The target
// must have been opened before, or active_ becomes null. The parameter is the parent window's
// handle carried in an int.
int BrowserScreenSet::SwitchTo(int index, int parameter) {
    if (index == activeIndex_)
        return 0;
    if (activeIndex_ >= 1 && activeIndex_ < kScreenSlots) {
        // The request has to go out before the delete, while active_ still points at a live
        // screen.
        if (active_)
            OnWindowMessage(nullptr, kMsgCloseRequest, 0, 0);
        delete screens_[activeIndex_];
        screens_[activeIndex_] = nullptr;
    }
    activeIndex_ = index;
    active_ = index >= 0 && index < kScreenSlots ? screens_[index] : nullptr;
    if (active_)
        active_->Create(reinterpret_cast<HWND>(static_cast<intptr_t>(parameter)), nullptr, 0);
    return 1;
}

// Neither closes the previous screen nor creates a window. The index is 0 from the start while
// active_ is null, so the main screen is first made active here: SwitchTo(0) would return at once.
void BrowserScreenSet::SetActive(int index) {
    activeIndex_ = index;
    if (index >= 0 && index < kScreenSlots)
        active_ = screens_[index];
}

HWND BrowserScreenSet::GetActiveWindow() { return active_ ? active_->Window() : nullptr; }

SkinScreen* BrowserScreenSet::GetScreen(int index) {
    if (index == -1)
        return active_;
    return index >= 0 && index < kScreenSlots ? screens_[index] : nullptr;
}

int BrowserScreenSet::BroadcastNotice(WPARAM wParam, LPARAM lParam) {
    for (SkinScreen* screen : screens_)
        if (screen)
            screen->OnScreenNotice(wParam, lParam);
    return 1;
}

}  // namespace browser
