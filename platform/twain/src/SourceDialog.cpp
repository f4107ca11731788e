// The source's window and its controls, laid out in pixels.
#include "SourceDialog.h"

#include <algorithm>

namespace lhtwain {

namespace {

// Builds the source's window from standard controls and turns its messages into the onScan and
// onCancel callbacks. create passes the object to the window, proc stores it there and routes
// button clicks to onCommand, and a scan request takes its settings from the controls at that
// moment. Neither button closes the window: that is left to destroy, which cuts the link to the
// object first. window_ stays null until create has made the window, and setBusy does nothing
// while it is.
constexpr int kWidth = 300, kHeight = 190;
constexpr int kMinResolution = 1, kMaxResolution = 9600;

// Finds the module that contains this very function, so the class and windows belong to the
// library and not to the host program. The reference count is left alone so that the lookup does
// not keep the library loaded.
HINSTANCE selfInstance() {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&selfInstance), &self);
    return self;
}

// For a child window the menu parameter carries the control id. The font is set by hand because a
// plain window, unlike a dialog template, gives its controls none.
HWND child(HWND parent, const char* cls, const char* text, DWORD style, int id, int x, int y, int w, int h) {
    HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), selfInstance(), nullptr);
    SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return c;
}

}  // namespace

bool SourceDialog::create(HWND parent, const std::string& title, const ScanSettings& s) {
    WNDCLASSA wc{};
    // The class outlives the window, so a second create finds it registered; registering it again
    // would fail.
    if (!GetClassInfoA(selfInstance(), kSourceDialogClass, &wc)) {
        wc.lpfnWndProc = &SourceDialog::proc;
        wc.hInstance = selfInstance();
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kSourceDialogClass;
        if (!RegisterClassA(&wc))
            return false;
    }
    RECT area{0, 0, kWidth, kHeight};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    // The size so far is that of the client area in which the controls are placed; this adds the
    // caption and frame.
    AdjustWindowRectEx(&area, style, FALSE, 0);
    RECT owner{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (parent && IsWindow(parent))
        GetWindowRect(parent, &owner);
    const int w = area.right - area.left, h = area.bottom - area.top;
    // Centred on the parent, or on the screen without one: an owner from 100 to 900 and a width of
    // 306 give 100 + 494 / 2 = 347. Negative positions become 0.
    const int x = std::max(0, int(owner.left + (owner.right - owner.left - w) / 2));
    const int y = std::max(0, int(owner.top + (owner.bottom - owner.top - h) / 2));
    window_ = CreateWindowExA(WS_EX_DLGMODALFRAME, kSourceDialogClass, title.c_str(), style, x, y, w, h,
                              parent && IsWindow(parent) ? parent : nullptr, nullptr, selfInstance(), this);
    if (!window_)
        return false;
    // WS_GROUP on the first radio button opens the group within which the automatic buttons clear
    // one another.
    child(window_, "Button", "&Colour", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, kIdColour, 20, 28, 110, 20);
    child(window_, "Button", "&Grey", BS_AUTORADIOBUTTON, kIdGrey, 20, 52, 110, 20);
    child(window_, "Button", "&Line art", BS_AUTORADIOBUTTON, kIdLineArt, 20, 76, 110, 20);
    child(window_, "Static", "&Resolution (dpi):", 0, -1, 155, 14, 135, 18);
    child(window_, "Edit", "", WS_BORDER | WS_TABSTOP | ES_NUMBER, kIdResolution, 155, 36, 80, 22);
    child(window_, "Static", "", 0, kIdStatus, 10, 118, 280, 18);
    child(window_, "Button", "&Scan", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, 110, 150, 85, 28);
    child(window_, "Button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, 205, 150, 85, 28);
    // Last, so that it lies below the radio buttons it frames.
    child(window_, "Button", "Mode", BS_GROUPBOX, -1, 10, 8, 130, 100);
    const int mode = s.mode == ScanMode::Colour ? kIdColour : s.mode == ScanMode::Grey ? kIdGrey : kIdLineArt;
    // Relies on the three mode ids being consecutive, with colour first and line art last.
    CheckRadioButton(window_, kIdColour, kIdLineArt, mode);
    SetDlgItemInt(window_, kIdResolution, UINT(s.resolution), FALSE);
    return true;
}

void SourceDialog::destroy() {
    if (window_ && IsWindow(window_)) {
        // Destroying the window still sends it messages; with the pointer cleared, proc no longer
        // calls into the object.
        SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    window_ = nullptr;
}

void SourceDialog::setBusy(bool busy, const char* status) {
    if (!window_)
        return;
    // Cancel is left out of the list so that it still works during a scan.
    for (int id : {int(IDOK), kIdColour, kIdGrey, kIdLineArt, kIdResolution})
        EnableWindow(GetDlgItem(window_, id), busy ? FALSE : TRUE);
    SetDlgItemTextA(window_, kIdStatus, status);
}

ScanSettings SourceDialog::settings() const {
    ScanSettings s;
    s.mode = IsDlgButtonChecked(window_, kIdGrey)      ? ScanMode::Grey
             : IsDlgButtonChecked(window_, kIdLineArt) ? ScanMode::LineArt
                                                       : ScanMode::Colour;
    BOOL ok = FALSE;
    const UINT dpi = GetDlgItemInt(window_, kIdResolution, &ok, FALSE);
    // An empty or unreadable field gives 100; otherwise 0 becomes 1 and 20000 becomes 9600.
    s.resolution = ok ? std::clamp(int(dpi), kMinResolution, kMaxResolution) : 100;
    return s;
}

void SourceDialog::onCommand(int id) {
    if (id == IDOK && onScan)
        onScan(settings());
    else if (id == IDCANCEL && onCancel)
        onCancel();
}

LRESULT CALLBACK SourceDialog::proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The object pointer arrives with this message; until then self is null, hence the checks
    // below. The message still goes on to DefWindowProcA, whose result lets creation continue.
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<SourceDialog*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    switch (msg) {
    case WM_COMMAND:
        // A button click has notification code 0, while the edit field's change and focus notices
        // have other codes and are dropped here.
        if (self && HIWORD(wParam) == 0)
            self->onCommand(LOWORD(wParam));
        return 0;
    case WM_CLOSE:
        // The close box asks the application to close the source, as Cancel does.
        if (self)
            self->onCommand(IDCANCEL);
        // Returning without DefWindowProcA keeps the window alive, as the default handling would
        // destroy it.
        return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

}  // namespace lhtwain
