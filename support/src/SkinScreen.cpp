/*
 * Gives skinned windows a common base and routes events to them. A screen is created by its name,
 * remembers its window, parent and client size, and lets derived classes override the handlers.
 * ScreenSet keeps a fixed table of screens, the active index and the running hint, and matches
 * notices to screens by name. The hint popup works the other way round: Run starts a modal dialog,
 * and the created notice then attaches the window and lays it out. Destroying a screen takes it
 * out of this shared state.
 */
#include "support/SkinScreen.h"
#include "support/SupportVariant.h"

#include "orlo/OrloDLL.h"
#include "support/Dib.h"
#include "support/DibUtils.h"
#include "support/ModuleShell.h"
#include "support/SkinTables.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

// The screen window's rectangle before the parent was maximised by a screen.
RECT g_restoreRect{};

// The table holds borrowed pointers and never deletes a screen. A screen's index is its slot, and
// an active index of -1 means none.
SkinScreen* g_screens[ScreenSet::kMaxScreens] = {};
int g_active = -1;
SkinHintPopup* g_runningHint = nullptr;

// A COLORREF holds blue in its high byte, so this is red 5E, green 61, blue 6B.
constexpr COLORREF kHintTextColour = 0x6B615E;

RECT ClientOf(HWND w) {
    RECT r{};
    ::GetClientRect(w, &r);
    return r;
}

// The caller deletes the font. Null means the module has no font 0, and the callers then draw with
// the font already in the device context.
HFONT ModuleFont0() {
    LOGFONTA lf{};
    if (!ResLibrary::GetLogFont(&lf, 0))
        return nullptr;
    return CreateFontIndirectA(&lf);
}

// The desktop's icon view, or the desktop window when the shell has none.
RECT DesktopViewRect() {
    HWND view = nullptr;
    if (HWND program = FindWindowA("Progman", "Program Manager"))
        if (HWND shell = FindWindowExA(program, nullptr, "SHELLDLL_DefView", nullptr))
            view = FindWindowExA(shell, nullptr, "SysListView32", nullptr);
    RECT r{};
    ::GetWindowRect(view ? view : GetDesktopWindow(), &r);
    return r;
}

}  // namespace

SkinScreen::SkinScreen(const char* name) { SetName(name); }

void SkinScreen::SetName(const char* name) {
    // Clearing the field and copying at most one character less than it holds keeps the name
    // terminated. A null name leaves it empty.
    std::memset(name_, 0, sizeof name_);
    if (name)
        std::strncpy(name_, name, sizeof name_ - 1);
}

SkinScreen::~SkinScreen() {
    // Done in the base destructor so that no derived screen can leave a dangling pointer in the
    // table.
    ScreenSet::Remove(this);
    DropBackground();
}

int SkinScreen::Minimize(int, int) {
    if (parent_)
        ShowWindow(parent_, SW_MINIMIZE);
    return 1;
}

// Works in one of two ways. With maximizeOntoDesktop the screen's own window is maximised and the
// parent is moved to the desktop view. Otherwise the parent is maximised and the screen is moved
// to cover it. Drag and resize are off while maximised in both.
int SkinScreen::ToggleMaximize(int, int) {
    if (!IsAlive())
        return 1;
    if (GetSupportVariant().maximizeOntoDesktop) {
        if (state_ & kScreenMaximized) {
            // The window is restored first, so the rectangle read next is its normal one, which
            // the parent then takes over.
            ShowWindow(window_, SW_SHOWNORMAL);
            RECT r{};
            ::GetWindowRect(window_, &r);
            if (parent_) {
                MoveWindow(parent_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
                SetActiveWindow(parent_);
            }
            TrlEnableScreenResize(name_, 1);
            TrlEnableScreenDrag(name_, 1);
        } else {
            ShowWindow(window_, SW_SHOWMAXIMIZED);
            const RECT r = DesktopViewRect();
            if (parent_)
                MoveWindow(parent_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
            TrlEnableScreenResize(name_, 0);
            TrlEnableScreenDrag(name_, 0);
        }
        // The flag flips before OnSize runs, so an override that reads it sees the new state.
        state_ ^= kScreenMaximized;
        OnSize(0, 0);
        return 1;
    }
    // Switched on for both directions; the maximising branch turns them off again once the window
    // has been moved.
    TrlEnableScreenResize(name_, 1);
    TrlEnableScreenDrag(name_, 1);
    if (state_ & kScreenMaximized) {
        ShowWindow(parent_, SW_SHOWNORMAL);
        // One saved rectangle serves all screens, so it holds the place of the screen that was
        // last maximised this way.
        const RECT& r = g_restoreRect;
        MoveWindow(window_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        SetActiveWindow(window_);
    } else {
        ::GetWindowRect(window_, &g_restoreRect);
        ShowWindow(parent_, SW_SHOWMAXIMIZED);
        RECT p{};
        ::GetWindowRect(parent_, &p);
        MoveWindow(window_, p.left, p.top, p.right - p.left, p.bottom - p.top, TRUE);
        TrlEnableScreenResize(name_, 0);
        TrlEnableScreenDrag(name_, 0);
    }
    state_ ^= kScreenMaximized;
    return 1;
}

int SkinScreen::Close(WPARAM wParam, LPARAM lParam) {
    // SendMessageA returns only after the window has handled the close, so the window may already
    // be gone when this method ends.
    if (IsAlive())
        SendMessageA(window_, WM_CLOSE, wParam, lParam);
    return 1;
}

int SkinScreen::OnCommand(int, int, int) { return 1; }

// The rectangle places the control's own window, and the window inside it then fills that from
// 0,0. The flag useInner only chooses which lookup finds the inside window; 0 is returned when
// there is none, before anything has moved.
int SkinScreen::PlaceControl(const char* control, int useInner, const RECT* rect) {
    if (!IsAlive() || !rect)
        return 0;
    HWND inner = useInner ? TrlGetInnerWindow(window_, control) : TrlGetEditWindow(window_, control);
    if (!inner)
        return 0;
    HWND own = TrlFindControl(window_, control);
    int w = rect->right - rect->left, h = rect->bottom - rect->top;
    if (own)
        MoveWindow(own, rect->left, rect->top, w, h, TRUE);
    // Windows sends no size message for a move that keeps the size. Making the window one pixel
    // shorter first ensures that the second move changes it, so the control lays itself out again
    // even at an unchanged size.
    MoveWindow(inner, 0, 0, w, h - 1, TRUE);
    MoveWindow(inner, 0, 0, w, h, TRUE);
    return 1;
}

// Adopts a window that was created elsewhere. The stored width and height are not updated, and a
// null window clears the parent as well.
HWND SkinScreen::Attach(HWND window) {
    window_ = window;
    parent_ = window ? GetParent(window) : nullptr;
    return parent_;
}

void SkinScreen::GetSize(int* w, int* h) {
    if (w)
        *w = width_;
    if (h)
        *h = height_;
}

HWND SkinScreen::CreateScreen(HWND parent, int x, int y) {
    // A live window is returned as it is, and the parent and position passed in are then ignored.
    if (IsAlive())
        return window_;
    window_ = TrlCreateScreen(GetModuleLayoutPath(), parent, WS_POPUP, name_, x, y, 1);
    if (!window_)
        return nullptr;
    parent_ = parent;
    // A client rectangle starts at 0,0, so its right and bottom are the width and height. OnCreate
    // is not called here, unlike in the dialog and panel versions.
    RECT c = ClientOf(window_);
    width_ = c.right;
    height_ = c.bottom;
    return window_;
}

int SkinScreen::OnCreate() { return 1; }
// The handle stays stored after its window is destroyed, so each query asks the system too.
int SkinScreen::IsAlive() { return window_ && IsWindow(window_) ? 1 : 0; }

// Returns what ShowWindow returns, which is whether the window was visible before. The shown flag
// follows SW_SHOW and SW_HIDE alone and changes even without a live window; other commands leave
// it as it was.
BOOL SkinScreen::Show(int cmd) {
    BOOL r = IsAlive() ? ShowWindow(window_, cmd) : FALSE;
    if (cmd == SW_SHOW)
        state_ |= kScreenShown;
    else if (cmd == SW_HIDE)
        state_ &= ~kScreenShown;
    return r;
}

void SkinScreen::GetWindowRect(RECT* out) {
    if (out && IsAlive())
        ::GetWindowRect(window_, out);
}

void SkinScreen::GetClientRect(RECT* out) {
    if (out && IsAlive())
        ::GetClientRect(window_, out);
}

void SkinScreen::SetLayoutChanged(int value) {
    // Setting the flag works at any time, but clearing it is ignored while the window is hidden,
    // so a change made in the meantime is still pending when the window appears.
    if (value || (IsAlive() && IsWindowVisible(window_))) {
        layoutChanged_ = value;
        // The background was made for the old layout, so it is freed along with the change.
        if (value)
            DropBackground();
    }
}

void SkinScreen::DropBackground() {
    if (background_)
        GlobalFree(background_);
    background_ = nullptr;
}

int SkinScreen::OnIdle() { return 1; }
int SkinScreen::OnFrame17(int, int) { return 1; }
int SkinScreen::OnFrameBroadcast(int, int) { return 1; }
int SkinScreen::OnFrame19(int, int) { return 1; }
int SkinScreen::OnFrame20(int) { return 1; }
int SkinScreen::OnFrameMessage(HWND, UINT, int, int) { return 1; }
// The base answers 0, the same as DispatchNotice gives when no screen has the name.
int SkinScreen::OnNotify(HWND, UINT, const char*, LPARAM) { return 0; }
int SkinScreen::OnSize(int, int) { return 1; }
int SkinScreen::OnMessage(HWND, UINT, WPARAM, LPARAM) { return 1; }

// Cuts a piece out of the background, given in top-down window coordinates. The stored background
// is left alone, and null means there is none or the rectangle does not fit.
HGLOBAL SkinScreen::CropBackground(const RECT* rect) {
    if (!background_ || !rect)
        return nullptr;
    int w = 0, h = 0;
    {
        DibView v(background_);
        if (!v)
            return nullptr;
        w = v.width;
        h = v.height;
    }
    // A rectangle that is empty or reaches past the picture is refused, not clipped.
    if (rect->left < 0 || rect->top < 0 || rect->right > w || rect->bottom > h || rect->right <= rect->left ||
        rect->bottom <= rect->top)
        return nullptr;
    // The crop counts its vertical start from the bottom edge: in a picture 600 high, a rectangle
    // ending at 150 starts at 450.
    return OrloDibCrop(background_, rect->left, h - rect->bottom, rect->right - rect->left, rect->bottom - rect->top);
}

// With -1 the flag is reported only while the window is visible. With 0 the answer is always 0,
// and any other value gives the flag itself.
int SkinScreen::IsLayoutChanged(int when) {
    if (when == -1)
        return IsAlive() && IsWindowVisible(window_) ? layoutChanged_ : 0;
    return when ? layoutChanged_ : 0;
}

// Bit 0 of flags says that size packs width and height as WM_SIZE does. Without it the window is
// asked, and out stays unchanged when there is no live window.
void SkinScreen::GetSizeRect(int flags, LPARAM size, RECT* out) {
    if (!out)
        return;
    if (flags & 1)
        *out = {0, 0, LOWORD(size), HIWORD(size)};
    else
        GetClientRect(out);
}

int SkinScreen::GetChildRect(HWND child, RECT* out) {
    if (!child || !out)
        return 0;
    RECT mine{};
    ::GetWindowRect(window_, &mine);
    ::GetWindowRect(child, out);
    // The result is relative to the outer corner of this window, frame included, not to its client
    // area.
    OffsetRect(out, -mine.left, -mine.top);
    return 1;
}

// Translates a state into the button's image numbers. With fullButtonStates, state 3 of kinds 2
// and 3 goes to images 2 and 3. Otherwise kind 3 sends state 1 to image 4, and kind 2 sends it to
// images 5 and 4; their other nonzero states go to image 1. State 0 and the remaining kinds pass
// through unchanged, and one handle may thus be set twice.
void SkinScreen::SetButtonStateImage(const char* control, int state, int kind, HGLOBAL dib) {
    if ((kind == 2 || kind == 3) && state == 3 && GetSupportVariant().fullButtonStates) {
        // A disabled image: the pressed state gets it first, then its own.
        TrlSetButtonImage(window_, control, 2, dib);
    } else if (kind == 3 && state) {
        state = state == 1 ? 4 : 1;
    } else if (kind == 2 && state) {
        if (state == 1) {
            TrlSetButtonImage(window_, control, 5, dib);
            state = 4;
        } else {
            state = 1;
        }
    }
    TrlSetButtonImage(window_, control, state, dib);
}

SkinDialog::~SkinDialog() {
    // Only extra_ is freed here. The picture in frame_ comes from the host and stays the host's.
    if (extra_)
        GlobalFree(extra_);
}

HWND SkinDialog::CreateScreen(HWND host, int x, int y) {
    if (IsAlive())
        return window_;
    window_ = TrlCreateScreenAt(host, WS_CHILD | WS_CLIPCHILDREN, name_, x, y, 800, 600, 0, 1);
    if (window_) {
        parent_ = host;
        RECT c = ClientOf(window_);
        width_ = c.right;
        height_ = c.bottom;
        // The host is fitted to the screen, not the reverse: it takes the measured client size and
        // keeps its position and stacking order.
        SetWindowPos(host, nullptr, 0, 0, width_, height_, SWP_NOREDRAW | SWP_NOMOVE | SWP_NOZORDER);
    }
    if (!window_)
        return nullptr;
    TrlEnableScreenDrag(name_, 0);
    TrlSetScreenFlag112(name_, 1);
    // When OnCreate answers 0 the caller gets null, but window_ stays set.
    return OnCreate() ? window_ : nullptr;
}

int SkinDialog::OnSize(int a, int b) {
    // Positions are settled before the refresh, so an override of Refresh can rely on them.
    Layout(a, b);
    Refresh(0, 0, 0);
    return 1;
}

void SkinDialog::Layout(int, int) {}
void SkinDialog::Refresh(int, int, int) {}

int SkinDialog::FetchHostSkin() {
    HBITMAP skin = GetHostSkinHandle();
    if (!skin)
        return 0;
    // The handle is typed as a bitmap but is used from here on as a global memory block holding a
    // DIB. It is borrowed.
    frame_ = reinterpret_cast<HGLOBAL>(skin);
    TrlSetScreenFlag122(name_, 0);
    return 1;
}

HGLOBAL SkinDialog::CropFrameImage(const RECT* rect) { return frame_ ? CropDibClipped(frame_, rect) : nullptr; }

SkinPanel::~SkinPanel() = default;

// Shared last step of both ways to create a panel. The callers set parent_ beforehand because
// OnCreate runs in here and may read it.
HWND SkinPanel::FinishCreate(HWND window) {
    window_ = window;
    if (!window_)
        return nullptr;
    RECT c = ClientOf(window_);
    width_ = c.right;
    height_ = c.bottom;
    TrlEnableScreenDrag(name_, 0);
    TrlEnableScreenResize(name_, 0);
    return OnCreate() ? window_ : nullptr;
}

HWND SkinPanel::CreateScreen(HWND parent, int x, int y) {
    parent_ = parent;
    return FinishCreate(
        TrlCreateScreen(GetModuleLayoutPath(), parent, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, name_, x, y, 0));
}

HWND SkinPanel::CreateScreenAt(HWND parent, int flag, const RECT* rect) {
    if (!rect)
        return nullptr;
    parent_ = parent;
    return FinishCreate(TrlCreateScreenAt(parent, WS_CHILD | WS_CLIPCHILDREN, name_, rect->left, rect->top,
                                          rect->right - rect->left, rect->bottom - rect->top, 1, flag));
}

int SkinPanel::MoveTo(const RECT* rect, int repaint) {
    if (!IsAlive())
        return 0;
    int moved = MoveWindowIfChanged(window_, rect, repaint);
    // Only a real move marks the layout as changed, since that also throws the background away.
    if (moved)
        SetLayoutChanged(1);
    return moved;
}

// Takes over dib and returns the previous background, which the caller must free. Without a live
// window nothing is taken, so dib stays the caller's; null is also the answer when there was no
// previous background.
HGLOBAL SkinPanel::SetBackground(HGLOBAL dib) {
    if (!IsAlive())
        return nullptr;
    HGLOBAL old = background_;
    background_ = dib;
    // The new background belongs to the current layout, so the change counts as dealt with.
    layoutChanged_ = 0;
    TrlSetScreenBackground(name_, dib);
    InvalidateRect(window_, nullptr, FALSE);
    return old;
}

// Takes the lowest free slot and returns its index, or -1 when the table is full. Adding a screen
// twice gives it two slots.
int ScreenSet::Add(SkinScreen* screen) {
    for (int i = 0; i < kMaxScreens; ++i)
        if (!g_screens[i]) {
            g_screens[i] = screen;
            return i;
        }
    return -1;
}

void ScreenSet::Remove(SkinScreen* screen) {
    // The loop runs to the end so that each slot holding the screen is cleared.
    for (int i = 0; i < kMaxScreens; ++i)
        if (g_screens[i] == screen) {
            g_screens[i] = nullptr;
            // Without this the index would make whichever screen next takes the slot active.
            if (g_active == i)
                g_active = -1;
        }
    if (g_runningHint == screen)
        g_runningHint = nullptr;
}

SkinScreen* ScreenSet::Get(int index) { return index >= 0 && index < kMaxScreens ? g_screens[index] : nullptr; }
void ScreenSet::SetActive(int index) { g_active = index; }
int ScreenSet::GetActive() { return g_active; }

int ScreenSet::SendCommand(int index, int id, int a, int b) {
    // Index -1 stands for the active screen. If none is active, Get rejects the index and the
    // answer is 0.
    SkinScreen* s = Get(index == -1 ? g_active : index);
    return s ? s->OnCommand(id, a, b) : 0;
}

SkinHintPopup::SkinHintPopup(const char* name) : SkinDialog(name) {}

SkinHintPopup::~SkinHintPopup() {
    if (g_runningHint == this)
        g_runningHint = nullptr;
}

// Creates nothing, and ignores its arguments: the window comes from the dialog started in Run and
// must have been attached first.
HWND SkinHintPopup::CreateScreen(HWND, int, int) {
    if (!IsAlive())
        return nullptr;
    return OnCreate() ? window_ : nullptr;
}

int SkinHintPopup::Run(HWND owner) {
    // Must be set before the dialog starts, because the created notice arrives while TrlRunDialog
    // is running and DispatchNotice finds the popup through this pointer.
    g_runningHint = this;
    int result = TrlRunDialog(owner, name_);
    // A hint started in the meantime may have taken the pointer over, so it is cleared only if it
    // is still this one.
    if (g_runningHint == this)
        g_runningHint = nullptr;
    window_ = nullptr;
    return result;
}

RECT SkinHintPopup::GetTextRect() {
    RECT client = ClientOf(window_);
    RECT r = client;
    // Works from the offsets and size recorded in OnCreate, so the text area follows when the
    // bubble has been made taller.
    AnchorRect(&r, &textSize_, &textOffsets_, &client, kAnchorLeft | kAnchorTop);
    return r;
}

// Lays the popup out once its window exists: it records where text and tip sit, moves the tip to
// the anchor, grows the window for long text and shapes it last. The order matters, because the
// region has to match the final size.
int SkinHintPopup::OnCreate() {
    SetWindowLongA(window_, GWL_STYLE, GetWindowLongA(window_, GWL_STYLE) | WS_CLIPCHILDREN);
    // The hook is a static function, so the object travels along as its context.
    TrlSetScreenHook(name_, &SkinHintPopup::Hook, this);

    SetLayoutChanged(1);
    ResLibrary::LoadString(GetSupportVariant().hintTextId, text_, sizeof text_);
    RECT client = ClientOf(window_);
    RECT textRect{}, tipRect{};
    TrlGetControlRect(window_, "hinttext", &textRect);
    TrlGetControlRect(window_, "popfrom", &tipRect);
    CaptureLayout(&textOffsets_, &textSize_, &textRect, &client);
    CaptureLayout(&tipOffsets_, &tipSize_, &tipRect, &client);
    // The tip's left edge goes to the anchor's horizontal centre, its bottom
    // edge to the anchor's top.
    RECT win{};
    ::GetWindowRect(window_, &win);
    RECT tip = win;
    // Anchoring inside the window's screen rectangle puts the tip in screen coordinates, the same
    // as the anchor's, so the two can be subtracted.
    AnchorRect(&tip, &tipSize_, &tipOffsets_, &win, kAnchorRight | kAnchorTop);
    const RECT* anchor = GetHintAnchorRect();
    // For an anchor from x 100 to 140 and a tip starting at 90, the window moves right by 30.
    int dx = (anchor->left + anchor->right) / 2 - tip.left;
    int dy = anchor->top - tip.bottom;
    MoveWindow(window_, win.left + dx, win.top + dy, win.right - win.left, win.bottom - win.top, FALSE);

    // Grow the bubble when the wrapped text needs more height than its area.
    HDC dc = GetDC(window_);
    HFONT font = ModuleFont0();
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    // The width is fixed and the height open: with DT_CALCRECT and word breaks the call extends
    // only the bottom. Text needing 52 in an area of 40 makes the window 12 taller.
    RECT need{0, 0, textSize_.cx, 0};
    DrawTextA(dc, text_, -1, &need, DT_CALCRECT | DT_WORDBREAK);
    if (font) {
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    ReleaseDC(window_, dc);
    int extra = need.bottom - textSize_.cy;
    if (extra > 0) {
        ::GetWindowRect(window_, &win);
        MoveWindow(window_, win.left, win.top, win.right - win.left, win.bottom - win.top + extra, TRUE);
        client = ClientOf(window_);
        textRect.bottom += extra;
        // Recorded again against the larger client area, otherwise GetTextRect would go on
        // returning the old height.
        CaptureLayout(&textOffsets_, &textSize_, &textRect, &client);
    }
    TrlEnableScreenResize(name_, 0);

    client = ClientOf(window_);
    SIZE size{client.right, client.bottom};
    // Once SetWindowRgn succeeds the system owns the region, so it is not deleted here.
    if (HRGN region = TheSkinRegionTable().CreateRegion(GetSupportVariant().hintRegionPart, &size))
        SetWindowRgn(window_, region, TRUE);
    return 1;
}

// On a paint notice param carries the device context, whose font, colour and mode are put back
// afterwards. On the shown notice the mouse is captured, so the hook also hears of moves outside
// the bubble.
int SkinHintPopup::OnNotify(HWND, UINT code, const char*, LPARAM param) {
    if (code == TRLN_PAINT) {
        HDC dc = reinterpret_cast<HDC>(param);
        RECT r = GetTextRect();
        HFONT font = ModuleFont0();
        HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
        int oldMode = SetBkMode(dc, TRANSPARENT);
        COLORREF oldColour = SetTextColor(dc, kHintTextColour);
        DrawTextA(dc, text_, -1, &r, DT_WORDBREAK);
        SetTextColor(dc, oldColour);
        SetBkMode(dc, oldMode);
        if (font) {
            // The font must be out of the device context before it can be deleted.
            SelectObject(dc, oldFont);
            DeleteObject(font);
        }
    } else if (code == TRLN_SHOWN && IsAlive()) {
        ::SetCapture(window_);
    }
    return 1;
}

int SkinHintPopup::Hook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void* context) {
    return static_cast<SkinHintPopup*>(context)->OnHook(hwnd, msg, wParam, lParam);
}

// Closes the hint when the mouse leaves both bubble and anchor, or when a button is pressed
// anywhere but on the anchor. A press inside the bubble therefore closes it, while a move there
// does not.
int SkinHintPopup::OnHook(HWND hwnd, UINT msg, WPARAM, LPARAM lParam) {
    bool press = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN;
    if (msg == WM_MOUSEMOVE || press) {
        // With the mouse captured, positions left of or above the window are negative, so the
        // signed macros are needed.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT client = ClientOf(hwnd);
        if (msg == WM_MOUSEMOVE && PtInRect(&client, p))
            return 0;
        // The anchor rectangle is in screen coordinates, so the point is converted before the
        // second test.
        ClientToScreen(hwnd, &p);
        if (PtInRect(GetHintAnchorRect(), p))
            return 0;
        TrlEndDialogWith(name_, 1);
        return 1;
    }
    // Here lParam is the window that gains the capture. If it is another one, the capture is taken
    // back, since the hint could not otherwise notice the mouse leaving.
    if (msg == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lParam) != hwnd && IsWindow(hwnd)) {
        ::SetCapture(hwnd);
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    }
    return 0;
}

// Type 2 goes to each registered screen, and the answer is that of the last one in slot order.
// Other types reach only the active screen.
int ScreenSet::SendFrameMessage(HWND hwnd, UINT type, int a, int b) {
    if (type == 2) {
        int answer = 0;
        for (SkinScreen* s : g_screens)
            if (s)
                answer = s->OnFrameBroadcast(a, b);
        return answer;
    }
    SkinScreen* s = Get(g_active);
    return s ? s->OnFrameMessage(hwnd, type, a, b) : 0;
}

int ScreenSet::DispatchNotice(HWND hwnd, UINT code, WPARAM wParam, LPARAM lParam) {
    // Dialog notices are turned away before wParam is read as a pointer.
    if (code == TRLN_DIALOG || !wParam)
        return 0;
    // For a button release wParam points to a notice structure that holds the screen name; for the
    // other codes it is the name itself.
    const char* name = code == TRLN_LBUTTONUP ? reinterpret_cast<const TrlPointerNotice*>(wParam)->screen
                                              : reinterpret_cast<const char*>(wParam);
    if (!name)
        return 0;
    // This is where the popup learns its window, so it comes before the general hint case, which
    // would pass the notice to OnNotify with no window attached.
    if (code == TRLN_CREATED && g_runningHint && strcasecmp(name, g_runningHint->GetName()) == 0) {
        g_runningHint->Attach(reinterpret_cast<HWND>(lParam));
        g_runningHint->CreateScreen(nullptr, 0, 0);
        return 1;
    }
    // The running hint is asked before the table, so it receives notices without having a slot.
    // Names compare without regard to case.
    if (g_runningHint && strcasecmp(name, g_runningHint->GetName()) == 0)
        return g_runningHint->OnNotify(hwnd, code, name, lParam);
    for (SkinScreen* s : g_screens)
        if (s && strcasecmp(name, s->GetName()) == 0)
            return s->OnNotify(hwnd, code, name, lParam);
    return 0;
}
