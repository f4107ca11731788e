#include "PopupOverlay.h"

#include "ContentState.h"
#include "FolivraModule.h"

#include "dib/PackedDib.h"
#include "orlo/OrloDLL.h"
#include "support/ModuleShell.h"
#include "trellui/Trellui.h"

#include <cstring>
#include <memory>

namespace folivra {

namespace {

std::unique_ptr<CTransDisableWnd> g_overlay;

LRESULT callDown(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<CTransDisableWnd*>(s)->OnButtonDown(w, l); }
LRESULT swallow(UserWnd*, WPARAM, LPARAM) { return 0; }

const MessageMapEntry kOverlayEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_LBUTTONDOWN, callDown},
    {kMapHandler, WM_LBUTTONUP, swallow},
    {kMapEnd, 0, nullptr},
};

// The program's top-level window the module's frame lives in, else the one the shell names.
HWND mainWindow() {
    HWND frame = FrameWindow();
    if (HWND root = frame ? GetAncestor(frame, GA_ROOT) : nullptr)
        return root;
    return GetModuleMainWindow();
}

}  // namespace

namespace {

// Copies what `window` and its visible children show into `memory`, the
// children over their parent from the bottom of the stacking order up;
// `origin` is the captured window's top-left corner on the screen.
void copyWindow(HDC memory, HWND window, POINT origin) {
    RECT r{};
    ::GetWindowRect(window, &r);
    if (HDC source = GetDC(window)) {
        BitBlt(memory, r.left - origin.x, r.top - origin.y, r.right - r.left, r.bottom - r.top, source, 0, 0, SRCCOPY);
        ReleaseDC(window, source);
    }
    for (HWND child = GetWindow(GetWindow(window, GW_CHILD), GW_HWNDLAST); child; child = GetWindow(child, GW_HWNDPREV))
        if (IsWindowVisible(child))
            copyWindow(memory, child, origin);
}

}  // namespace

HGLOBAL CaptureWindowDib(HWND window) {
    RECT r{};
    if (!window || !::GetWindowRect(window, &r))
        return nullptr;
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return nullptr;
    HDC screen = GetDC(window);
    if (!screen)
        return nullptr;
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(window, screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    copyWindow(memory, window, POINT{r.left, r.top});
    SelectObject(memory, old);
    HGLOBAL dib = OrloDibNew(w, h, 24, 0, RGB(255, 255, 255));
    bool read = false;
    if (dib) {
        DibView view(dib);
        if (view.depth(24)) {
            BITMAPINFO info{};
            info.bmiHeader = *view.header;
            read = GetDIBits(memory, bitmap, 0, UINT(h), view.bits, &info, DIB_RGB_COLORS) != 0;
        }
    }
    if (dib && !read) {
        GlobalFree(dib);
        dib = nullptr;
    }
    DeleteObject(bitmap);
    DeleteDC(memory);
    return dib;
}

const MessageMap CTransDisableWnd::messageMap = {&UserWnd::messageMap, kOverlayEntries};

const MessageMap* CTransDisableWnd::GetMessageMap() const { return &messageMap; }

CTransDisableWnd::~CTransDisableWnd() {
    if (IsAlive())
        DestroyWindow(hwnd_);
    if (picture_)
        GlobalFree(picture_);
    picture_ = nullptr;
}

HWND CTransDisableWnd::Create(HWND main, HWND owner) {
    RECT r{};
    if (!main || !::GetWindowRect(main, &r))
        return nullptr;
    // Everything the main window shows is painted before its picture is taken.
    RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    owner_ = owner;
    // The picture is taken before the overlay hides what it copies.
    picture_ = CaptureWindowDib(main);
    return UserWnd::Create("CTransDisableWnd", "", WS_POPUP | WS_VISIBLE, &r, GetModuleInstance(), owner, nullptr,
                           nullptr);
}

int CTransDisableWnd::Draw(HDC dc, const PAINTSTRUCT*) {
    RECT client{};
    GetClientRect(&client);
    if (picture_)
        OrloDibDisplay(dc, &client, picture_, 0, 0, 0);
    return 1;
}

LRESULT CTransDisableWnd::OnButtonDown(WPARAM, LPARAM lParam) {
    HWND popup = TrlFindScreen(OpenPopupName());
    if (!popup)
        return 0;
    POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
    ClientToScreen(hwnd_, &p);
    RECT r{};
    ::GetWindowRect(popup, &r);
    if (PtInRect(&r, p))
        return 0;
    TrlCloseScreen(OpenPopupName());
    ClosePopupOverlay();
    return 0;
}

const char* OpenPopupName() {
    return GetContentKind() == kKindBackgrounds ? "folivra_popup_background" : "folivra_popup_custom";
}

HWND OpenPopupOverlay(HWND owner) {
    g_overlay.reset();
    auto overlay = std::make_unique<CTransDisableWnd>();
    HWND window = overlay->Create(mainWindow(), owner);
    if (!window)
        return nullptr;
    g_overlay = std::move(overlay);
    // Painted at once, so the still picture is in place before the pop-up shows over it.
    UpdateWindow(window);
    return window;
}

void ClosePopupOverlay() {
    if (!g_overlay)
        return;
    HWND owner = g_overlay->Owner();
    // The window goes first: deleting the object from inside its own click is safe that way.
    std::unique_ptr<CTransDisableWnd> overlay = std::move(g_overlay);
    overlay.reset();
    if (owner && IsWindow(owner))
        UpdateWindow(owner);
}

CTransDisableWnd* PopupOverlay() { return g_overlay.get(); }

}  // namespace folivra
