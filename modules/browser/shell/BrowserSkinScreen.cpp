/*
 * Implements the common screen class and its two kinds, dialogs and panels, over the skinned-UI
 * library. The name set by SetName identifies the screen in the library calls, so it must be in
 * place before Create. Create makes the window once, measures it and, for dialogs and panels, ends
 * with OnInit; Attach adopts a ready window instead. The screen owns its background image, which
 * is freed when it is replaced by a non-zero extent or when the screen goes.
 */
#include "BrowserSkinScreen.h"

#include "support/DibUtils.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "support/UserWnd.h"

#include <cstring>

namespace browser {

namespace {

char g_layoutPath[MAX_PATH];
char g_imagePath[MAX_PATH];

const char* skinPath(char* buffer, const char* file) {
    // An empty buffer means the path has not been built yet; later calls reuse the text. The file
    // name is appended without a separator, so the folder must end with one.
    if (!buffer[0]) {
        GetModuleFolder(buffer);
        std::size_t n = std::strlen(buffer);
        lstrcpynA(buffer + n, file, static_cast<int>(MAX_PATH - n));
    }
    return buffer;
}

void measureClient(HWND window, int* width, int* height) {
    RECT client = {};
    ::GetClientRect(window, &client);
    *width = client.right - client.left;
    *height = client.bottom - client.top;
}

// The shell's desktop icon view, where a maximised screen goes; the desktop without one.
HWND desktopIconView() {
    HWND view = nullptr;
    if (HWND progman = FindWindowA("Progman", "Program Manager"))
        if (HWND defView = FindWindowExA(progman, nullptr, "SHELLDLL_DefView", nullptr))
            view = FindWindowExA(defView, nullptr, "SysListView32", nullptr);
    return view ? view : GetDesktopWindow();
}

}  // namespace

const char* BrowserLayoutPath() { return skinPath(g_layoutPath, "UI\\udf_Lumenharbor5.ui"); }
const char* BrowserImagePath() { return skinPath(g_imagePath, "UI\\img_Lumenharbor5.ui"); }

SkinScreen::SkinScreen()
    : parent_(nullptr), name_{}, window_(nullptr), background_(nullptr), extent_(0), state_(0), width_(0),
      height_(0) {}

// Frees the background only; the window is not destroyed here.
SkinScreen::~SkinScreen() { FreeBackground(); }

void SkinScreen::SetName(const char* name) { lstrcpynA(name_, name ? name : "", kTrlNameSize); }

int SkinScreen::Minimize() {
    ShowWindow(parent_, SW_MINIMIZE);
    return 1;
}

// The parent's real style decides the direction, and state_ is merely flipped afterwards, so the
// two agree only while maximising goes through here. Resizing and dragging stay enabled after a
// restore but are locked again once maximised.
int SkinScreen::ToggleMaximize() {
    TrlEnableScreenResize(name_, 1);
    TrlEnableScreenDrag(name_, 1);
    if (!(GetWindowLongA(parent_, GWL_STYLE) & WS_MAXIMIZE)) {
        ShowWindow(parent_, SW_MAXIMIZE);
        RECT area = {};
        ::GetWindowRect(desktopIconView(), &area);
        MoveWindow(window_, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
        TrlEnableScreenResize(name_, 0);
        TrlEnableScreenDrag(name_, 0);
    } else {
        // Must come before the parent is measured, or the rectangle would still be the maximised
        // one.
        ShowWindow(parent_, SW_SHOWNORMAL);
        RECT area = {};
        ::GetWindowRect(parent_, &area);
        MoveWindow(window_, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
        SetActiveWindow(window_);
    }
    // Flipped before the call below, so an override of OnMaximizeChanged sees the new state.
    state_ ^= kStateMaximized;
    OnMaximizeChanged();
    return 1;
}

int SkinScreen::Close(WPARAM wParam, LPARAM lParam) {
    SendMessageA(parent_, WM_CLOSE, wParam, lParam);
    return 1;
}

int SkinScreen::OnCommand(int, WPARAM, LPARAM) { return 1; }

// The outer control goes to the rectangle and the inner window fills it from its own origin. If
// either window or the rectangle is missing, nothing moves and 0 is returned.
int SkinScreen::PlaceControl(const char* control, int useInner, const RECT* rect) {
    HWND inner = useInner ? TrlGetInnerWindow(window_, control) : TrlGetEditWindow(window_, control);
    HWND outer = TrlFindControl(window_, control);
    if (!inner || !outer || !rect)
        return 0;
    int w = rect->right - rect->left, h = rect->bottom - rect->top;
    MoveWindow(outer, rect->left, rect->top, w, h, TRUE);
    // One pixel short first, then the full height: Windows sends no size message when the size
    // stays the same, so this makes the inner window lay itself out again. A 200 by 100 rectangle
    // gives 200 by 99, then 200 by 100.
    MoveWindow(inner, 0, 0, w, h - 1, TRUE);
    MoveWindow(inner, 0, 0, w, h, TRUE);
    return 1;
}

// Translates a caller's state into the library's image numbers, and some states fill two images
// with the same picture. Kind 2 with state 1 sets images 4 and 5; state 3 sets 3 and 2 for both
// kinds. Any other kind, or a state outside the table, is used as the image number itself.
void SkinScreen::SetButtonStateImage(const char* control, int state, int kind, HGLOBAL dib) {
    auto set = [&](int imageState) { TrlSetButtonImage(window_, control, imageState, dib); };
    if (kind == 3) {
        // States count from 1, so entry 0 only fills the place.
        static constexpr int kThreeState[] = {0, 4, 1, 3, 3};
        if (state >= 1 && state <= 4) {
            set(kThreeState[state]);
            if (state == 3)
                set(2);
            return;
        }
    } else if (kind == 2) {
        static constexpr int kTwoState[] = {0, 4, 1, 3};
        if (state >= 1 && state <= 3) {
            set(kTwoState[state]);
            if (state == 1)
                set(5);
            if (state == 3)
                set(2);
            return;
        }
    }
    set(state);
}

int SkinScreen::OnMaximizeChanged() { return 1; }

// Leaves the parent and the stored size as they were. After a non-null window, Create returns that
// window and makes none.
HWND SkinScreen::Attach(HWND window) {
    window_ = window;
    return window;
}

// Gives the client size measured at creation, which moves such as ToggleMaximize do not update;
// GetClientRect asks the window itself.
void SkinScreen::GetSize(int* width, int* height) {
    if (width)
        *width = width_;
    if (height)
        *height = height_;
}

// Only the left and top of the placement count here, as the size comes from the created screen.
// Unlike the dialog and panel versions, this one does not call OnInit.
HWND SkinScreen::Create(HWND parent, const RECT* placement, DWORD style) {
    if (window_)
        return window_;
    parent_ = parent;
    int x = placement ? placement->left : 0, y = placement ? placement->top : 0;
    window_ = TrlCreateScreen(BrowserLayoutPath(), parent, style, name_, x, y, 1);
    if (window_)
        measureClient(window_, &width_, &height_);
    return window_;
}

int SkinScreen::OnInit() { return 1; }

int SkinScreen::IsOpen() { return window_ && IsWindow(window_) ? 1 : 0; }

void SkinScreen::GetWindowRect(RECT* out) {
    if (out)
        ::GetWindowRect(window_, out);
}

void SkinScreen::GetClientRect(RECT* out) {
    if (out)
        ::GetClientRect(window_, out);
}

// MoveIfChanged passes its result here: a panel that moved drops its background, one that stayed
// keeps it and gets an extent of 0.
void SkinScreen::SetExtentIfVisible(int value) {
    extent_ = value;
    if (value)
        FreeBackground();
}

void SkinScreen::FreeBackground() {
    if (background_)
        GlobalFree(background_);
    // Cleared so that a later call, such as the destructor's, does not free the same handle again.
    background_ = nullptr;
}

int SkinScreen::Reserved17() { return 1; }
int SkinScreen::Reserved18(int, int) { return 1; }
int SkinScreen::OnScreenNotice(WPARAM, LPARAM) { return 1; }
int SkinScreen::Reserved20(int, int) { return 1; }
int SkinScreen::Reserved21(int) { return 1; }
int SkinScreen::OnFrameMessage(HWND, UINT, WPARAM, LPARAM) { return 1; }
// Answers 0 where its neighbours answer 1, and BrowserScreenSet hands these results straight to
// its caller.
int SkinScreen::OnSkinNotify(HWND, UINT, WPARAM, LPARAM) { return 0; }
int SkinScreen::SetData(int, int) { return 1; }
int SkinScreen::OnBrowserMessage(HWND, UINT, WPARAM, LPARAM) { return 1; }

// Only SW_SHOW and SW_HIDE change the shown bit; other commands reach the window without being
// recorded. The result tells whether the window was visible before.
BOOL SkinScreen::Show(int command) {
    if (command == SW_SHOW)
        state_ |= kStateShown;
    else if (command == SW_HIDE)
        state_ &= ~kStateShown;
    return ShowWindow(window_, command);
}

// With -1 the window's real visibility decides; any other value is the caller's own answer, 0 for
// hidden and the rest for visible.
int SkinScreen::GetExtentIfVisible(int flag) {
    if (flag == -1)
        return window_ && IsWindowVisible(window_) ? extent_ : 0;
    return flag ? extent_ : 0;
}

HGLOBAL SkinScreen::CropBackground(const RECT* rect) {
    if (!background_ || !rect)
        return nullptr;
    return CropDibClipped(background_, rect);
}

SkinDialog::SkinDialog(const char* name) : creating_(0), extraBlock_(nullptr), hostSkin_(nullptr) { SetName(name); }

// The host owns its skin image and the derived dialog its block; both are only forgotten here.
SkinDialog::~SkinDialog() {
    extraBlock_ = nullptr;
    hostSkin_ = nullptr;
}

HWND SkinDialog::Create(HWND parent, const RECT* placement, DWORD style) {
    if (window_)
        return window_;
    // Stays 1 through the window's creation and OnInit, so code running inside them can tell that
    // the dialog is not finished.
    creating_ = 1;
    parent_ = parent;
    RECT place = placement ? *placement : RECT{0, 0, 800, 600};
    // The whole placement counts, unlike in SkinScreen::Create: {10, 20, 410, 320} gives a 400 by
    // 300 dialog at 10, 20.
    window_ = TrlCreateScreenAt(parent, style | 0x42000000, name_, place.left, place.top, place.right - place.left,
                                place.bottom - place.top, 0, 1);
    if (!window_)
        return nullptr;
    measureClient(window_, &width_, &height_);
    TrlEnableScreenDrag(name_, 0);
    TrlEnableScreenResize(name_, 0);
    TrlSetScreenFlag112(name_, 1);
    // Comes before OnInit, as does the measuring, so a derived dialog finds its size and the host
    // skin ready there.
    FetchHostSkin();
    if (!OnInit())
        return nullptr;
    creating_ = 0;
    return window_;
}

// The data is taken in even while the dialog is hidden; only the redraw is skipped.
int SkinDialog::SetData(int a, int b) {
    ApplyData(a, b);
    if (window_ && IsWindowVisible(window_))
        Refresh(0, 0, 0);
    return 1;
}

int SkinDialog::FetchHostSkin() {
    HBITMAP skin = GetHostSkinHandle();
    // Stored even when null, so a repeated fetch also forgets a skin the host no longer gives.
    hostSkin_ = skin;
    if (!skin)
        return 0;
    TrlSetScreenFlag122(name_, 0);
    return 1;
}

void SkinDialog::ApplyData(int, int) {}
void SkinDialog::Refresh(int, int, int) {}
int SkinDialog::ScreenKind() { return 0; }

SkinPanel::SkinPanel(const char* name) { SetName(name); }

HWND SkinPanel::Create(HWND parent, const RECT* placement, DWORD style) {
    if (window_)
        return window_;
    parent_ = parent;
    int x = placement ? placement->left : 0, y = placement ? placement->top : 0;
    window_ = TrlCreateScreen(BrowserLayoutPath(), parent, style | 0x42000000, name_, x, y, 0);
    if (!window_)
        return nullptr;
    measureClient(window_, &width_, &height_);
    TrlEnableScreenDrag(name_, 0);
    TrlEnableScreenResize(name_, 0);
    TrlSetScreenFlag112(name_, 1);
    return OnInit() ? window_ : nullptr;
}

int SkinPanel::MoveIfChanged(const RECT* rect, int repaint) {
    int moved = MoveWindowIfChanged(window_, rect, repaint);
    SetExtentIfVisible(moved);
    return moved;
}

// The panel takes over the new image and will free it; the previous one is handed back and is then
// the caller's to free. Without a window nothing is taken and the new image stays with the caller.
HGLOBAL SkinPanel::SetBackground(HGLOBAL dib) {
    if (!window_)
        return nullptr;
    HGLOBAL previous = background_;
    background_ = dib;
    extent_ = 0;
    TrlSetScreenBackground(name_, dib);
    InvalidateRect(window_, nullptr, FALSE);
    return previous;
}

}  // namespace browser
