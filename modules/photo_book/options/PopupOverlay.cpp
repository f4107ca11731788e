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

HWND mainWindow() {
    if (HWND main = GetModuleMainWindow())
        return main;
    HWND frame = FrameWindow();
    return frame ? GetAncestor(frame, GA_ROOT) : nullptr;
}

}  // namespace

HGLOBAL CaptureWindowDib(HWND window) {
    RECT r{};
    if (!window || !::GetWindowRect(window, &r))
        return nullptr;
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return nullptr;
    HDC source = GetDC(window);
    if (!source)
        return nullptr;
    HDC memory = CreateCompatibleDC(source);
    HBITMAP bitmap = CreateCompatibleBitmap(source, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, source, 0, 0, SRCCOPY);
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
    ReleaseDC(window, source);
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
    UpdateWindow(main);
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
