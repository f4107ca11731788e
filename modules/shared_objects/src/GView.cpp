/*
 * Composes the pictures of skinned windows and runs the mouse states of push buttons. A paint
 * reaches a view through the pointer in its window long; the view gets a background from
 * PrepareBackDib, lays its own bitmaps over it in place and keeps the result in m_hDib. With a
 * parent view, that background is the parent's composed bitmap, so both views hold one handle and
 * the parent frees it. The window classes must be registered before a view or button creates its
 * window.
 */
#include "GView.h"

#include <string>
#include <vector>

#include "HostAccess.h"
#include "win32/resources.h"
#include "OrloExtention.h"
#include "orlo/OrloDLL.h"

using namespace commons;

namespace {

constexpr unsigned int kSkinMessage = 1;
constexpr unsigned int kLendBackground = 2;
constexpr unsigned int kReturnBackground = 3;

GView* viewOf(HWND hwnd) { return reinterpret_cast<GView*>(GetWindowLongPtrA(hwnd, kGViewLong)); }

}  // namespace

void FreeDib(HGLOBAL dib) {
    if (dib && GlobalLock(dib)) {
        GlobalUnlock(dib);
        GlobalFree(dib);
    }
}

GView::~GView() {
    if (m_hPicture)
        OrloImageDelete(m_hPicture);
    // With a parent, m_hDib is the parent's bitmap and goes when the parent is deleted below;
    // freeing it here would free it twice.
    if (!m_pParent)
        FreeDib(m_hDib);
    FreeDib(m_hMaskDib);
    FreeDib(m_hForeDib);
    delete m_pDrawRect;
    delete m_pParent;
}

HWND GView::CreateWndIfNo(unsigned long style, HWND parent, long x, long y, long width, long height) {
    if (!m_hWnd) {
        HINSTANCE instance = g_IDirector ? g_IDirector->GetInstance() : nullptr;
        m_hWnd = CreateWindowExA(0, kGViewClass, nullptr, style, x, y, width, height, parent, nullptr, instance,
                                 nullptr);
        // Messages sent during creation arrive before this long is set, so WndGVProc has to cope
        // with a null view. A later call ignores its arguments and returns the existing window.
        if (m_hWnd)
            SetWindowLongPtrA(m_hWnd, kGViewLong, reinterpret_cast<LONG_PTR>(this));
    }
    return m_hWnd;
}

RECT GView::TargetRect() const {
    RECT rect = {};
    if (m_pDrawRect)
        rect = *m_pDrawRect;
    else if (m_hWnd)
        GetClientRect(m_hWnd, &rect);
    return rect;
}

// The margins leave one or two pixels in the middle to stretch: a 21 by 12 mask gives 10 left and
// right and 5 above and below, leaving one column and two rows.
RECT GView::SplitRect(int w, int h) { return RECT{(w - 1) / 2, (h - 1) / 2, (w - 1) / 2, (h - 1) / 2}; }

// Created on first use and kept until the view is destroyed. Once it exists, PrepareBackDib
// composes through it instead of asking the host for the skin.
GView* GView::Parent() {
    if (!m_pParent)
        m_pParent = new GView;
    return m_pParent;
}

void GView::SetParentMaskDib(HGLOBAL dib) {
    if (!dib) {
        // Clearing hands the entry back without freeing it (lent bitmaps).
        if (m_pParent)
            m_pParent->m_hMaskDib = nullptr;
        return;
    }
    GView* parent = Parent();
    if (parent->m_hMaskDib != dib)
        FreeDib(parent->m_hMaskDib);
    parent->m_hMaskDib = dib;
}

void GView::SetParentForeDib(HGLOBAL dib) {
    if (!dib) {
        // Clearing hands the entry back without freeing it (lent bitmaps).
        if (m_pParent)
            m_pParent->m_hForeDib = nullptr;
        return;
    }
    GView* parent = Parent();
    if (parent->m_hForeDib != dib)
        FreeDib(parent->m_hForeDib);
    parent->m_hForeDib = dib;
}

void GView::SetRect(const RECT* rect) {
    if (!rect)
        return;
    if (!m_pDrawRect)
        m_pDrawRect = new RECT;
    *m_pDrawRect = *rect;
}

// The parent composes for this view's window and rectangle, so they are copied to it before every
// composition.
void GView::PrepareParent() {
    if (!m_pParent)
        return;
    m_pParent->m_bResample = m_bResample;
    if (m_pDrawRect)
        m_pParent->SetRect(m_pDrawRect);
    m_pParent->m_hWnd = m_hWnd;
}

HGLOBAL GView::PrepareBackDib() {
    if (m_pParent) {
        PrepareParent();
        return m_pParent->PrepareDib2(0);
    }
    uint32_t picture = 0, token = 0;
    InterfaceOBJ(SOBJID_HOSTSKIN, kSkinMessage, kLendBackground, AsLong(&picture), AsLong(&token));
    HGLOBAL result = nullptr;
    if (HGLOBAL background = OrloHandleFromField(picture)) {
        // For a view whose client area starts 10 right of and 40 below the main window's, a 50 by
        // 20 target becomes left 10, top 40, right 60, bottom 60.
        RECT rect = TargetRect();
        // The tiles are anchored at the main window's client origin.
        MapWindowPoints(m_hWnd, MainWnd(), reinterpret_cast<POINT*>(&rect), 2);
        if (rect.right > rect.left && rect.bottom > rect.top)
            result = COrloExtention::OrloTiledDibCrop(background, &rect);
        // The lent bitmap is still the host's. Passing it on would let the caller draw into it and
        // later free it, so that case counts as no picture.
        if (result == background)
            result = nullptr;
    }
    InterfaceOBJ(SOBJID_HOSTSKIN, kSkinMessage, kReturnBackground, AsLong(&token), 0);
    return result;
}

// With a parent, the old handle was already freed by the parent when it composed the new
// background, so it is just overwritten here.
void GView::KeepComposed(HGLOBAL dib) {
    if (!m_pParent && m_hDib && m_hDib != dib)
        FreeDib(m_hDib);
    m_hDib = dib;
}

// The returned bitmap stays the view's and lasts until the next composition, so callers must not
// free it. The cached one is returned without a check of size or position; pass 0 after the window
// has moved or changed size.
HGLOBAL GView::PrepareDib2(int useCache) {
    if (useCache && m_hDib)
        return m_hDib;
    if (!m_hWnd)
        return nullptr;
    RECT target = TargetRect();
    HGLOBAL background = PrepareBackDib();
    if (!background)
        return nullptr;
    if (m_hMaskDib) {
        int w = 0, h = 0;
        OrloDibGetSize(m_hMaskDib, &w, &h);
        RECT split = SplitRect(w, h);
        if (!m_bResample) {
            COrloExtention::ConvertByHollowMask2(background, m_hMaskDib, m_hForeDib, 0, 0);
        } else {
            // The background is cut to the target, so the target starts at its origin.
            RECT local = {0, 0, target.right - target.left, target.bottom - target.top};
            int margins[4] = {split.left, split.top, split.right, split.bottom};
            // This call takes the colour bitmap before the mask, the reverse of
            // ConvertByHollowMask2 above.
            COrloExtention::ConvertByResampleHMask2(background, m_hForeDib, m_hMaskDib, &local, margins);
        }
    }
    KeepComposed(background);
    return background;
}

HGLOBAL GView::PrepareDib() {
    if (!m_hWnd)
        return nullptr;
    HGLOBAL background = PrepareBackDib();
    if (!background)
        return nullptr;
    int w = 0, h = 0;
    if (m_hPicture && COrloExtention::OrloVLFGetSize(m_hPicture, &w, &h)) {
        RECT split = SplitRect(w, h);
        if (!m_bResample) {
            COrloExtention::ConvertByHollowMask(background, m_hPicture, 0, 0);
        } else {
            RECT client = {};
            GetClientRect(m_hWnd, &client);
            COrloExtention::ConvertByResampleHMask(background, m_hPicture, &client, &split);
        }
    }
    KeepComposed(background);
    return background;
}

int GView::DrawOnWnd(PAINTSTRUCT* paint) {
    if (!m_hWnd || !paint)
        return 0;
    // A layered picture takes precedence over the mask and colour bitmaps. Composing anew matters
    // because the background depends on where the window lies.
    HGLOBAL picture = m_hPicture ? PrepareDib() : PrepareDib2(0);
    if (!picture)
        return 0;
    RECT rect = TargetRect();
    return OrloDibDisplay(paint->hdc, &rect, picture, 0, 0, 0) ? 1 : 0;
}

void GView::AdjustWndSize() {
    if (!m_hWnd)
        return;
    int w = 0, h = 0;
    const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS | SWP_NOOWNERZORDER;
    if (m_hPicture && COrloExtention::OrloVLFGetSize(m_hPicture, &w, &h)) {
        SetWindowPos(m_hWnd, nullptr, 0, 0, w, h, flags);
    } else if (m_hMaskDib && m_hForeDib && OrloDibGetSize(m_hMaskDib, &w, &h)) {
        SetWindowPos(m_hWnd, nullptr, 0, 0, w, h, flags);
    }
}

GButton::~GButton() {
    // The window may already have gone with its parent window. The panes are not deleted here.
    if (m_hWnd && IsWindow(m_hWnd))
        DestroyWindow(m_hWnd);
}

void GButton::ProcessState(GBSTATE previous) {
    if (m_pNotifier)
        m_pNotifier(this, previous, m_State);
}

void GButton::Draw(PAINTSTRUCT* paint) {
    int index = m_State >= 1 && m_State <= 3 ? m_State : 0;
    if (m_pPanes[index])
        m_pPanes[index]->DrawOnWnd(paint);
}

// An index outside 0 to 3 changes nothing, yet is returned like a valid one.
long GButton::SetViews(long index, GPane* pane) {
    if (index >= 0 && index <= 3)
        m_pPanes[index] = pane;
    return index;
}

HWND GButton::CreateWndIfNo(unsigned long style, HWND parent, long x, long y, long width, long height) {
    if (!m_hWnd) {
        HINSTANCE instance = g_IDirector ? g_IDirector->GetInstance() : nullptr;
        m_hWnd = CreateWindowExA(0, kGButtonClass, nullptr, style, x, y, width, height, parent, nullptr, instance,
                                 nullptr);
        if (m_hWnd)
            SetWindowLongPtrA(m_hWnd, kGButtonLong, reinterpret_cast<LONG_PTR>(this));
    }
    return m_hWnd;
}

void RegisterViewClasses(HINSTANCE instance) {
    struct ClassSpec {
        const char* name;
        WNDPROC proc;
        int extra;
    };
    // The extra bytes must cover the highest window long in use: the view class has two pointer
    // slots, kGViewLong and kGViewOwnerLong, 16 bytes in a 64-bit build.
    const ClassSpec classes[] = {
        {kGButtonClass, WndGBProc, int(sizeof(LONG_PTR))},
        {kGViewClass, WndGVProc, int(2 * sizeof(LONG_PTR))},
        {kIconButtonClass, WndICONBProc, kIconButtonExtra},
    };
    for (const ClassSpec& spec : classes) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = spec.proc;
        wc.cbWndExtra = spec.extra;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = spec.name;
        RegisterLibraryClass(wc);
    }
}

HGLOBAL OpenDIB(const char* name) {
    if (!name || !*name)
        return nullptr;
    std::string path = HostFolder() + "UI_Framework\\" + name;
    return OrloOpenFile(path.c_str(), 0, 0);
}

void SetGViewDibs(GView* view, const char* name, int styled) {
    if (!view || !name || !*name)
        return;
    // With the name "bar" this opens bar.bmp for the colours and barm.bmp for the mask, in the
    // style's own folder when styled is set.
    std::string base = "UI_Framework\\";
    if (styled)
        base += SkinStyle() + "\\";
    base = HostFolder() + base + name;
    FreeDib(view->m_hForeDib);
    FreeDib(view->m_hMaskDib);
    view->m_hForeDib = OrloOpenFile((base + ".bmp").c_str(), 0, 0);
    view->m_hMaskDib = OrloOpenFile((base + "m.bmp").c_str(), 0, 0);
}

void SetGViewParentDibs(GView* view, const char* name) {
    if (!view || !name || !*name)
        return;
    std::string base = HostFolder() + "UI_Framework\\" + name;
    view->SetParentForeDib(OrloOpenFile((base + ".bmp").c_str(), 0, 0));
    view->SetParentMaskDib(OrloOpenFile((base + "m.bmp").c_str(), 0, 0));
}

LRESULT CALLBACK WndGVProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        // The begin and end calls run even without a view, because they validate the window;
        // otherwise WM_PAINT would keep coming.
        BeginPaint(hwnd, &paint);
        if (GView* view = viewOf(hwnd))
            view->DrawOnWnd(&paint);
        EndPaint(hwnd, &paint);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The state combines whether the pointer is inside with whether the mouse button is down. A plain
// click runs NORMAL, HOT on the move in, PRESSED on the button down and HOT on the release, so a
// notifier sees a click as PRESSED to HOT. Dragging out first gives PRESSEDOUT, and the release
// then ends in NORMAL. Moves notify even when the state stays the same.
LRESULT CALLBACK WndGBProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* button = reinterpret_cast<GButton*>(GetWindowLongPtrA(hwnd, kGButtonLong));
    if (!button) {
        if (message == WM_PAINT) {
            ValidateRect(hwnd, nullptr);
            return 0;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    GBSTATE previous = button->m_State;
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(hwnd, &paint);
        button->Draw(&paint);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (previous == GBS_NORMAL)
            button->m_State = GBS_PRESSEDOUT;
        else if (previous == GBS_HOT)
            button->m_State = GBS_PRESSED;
        InvalidateRect(hwnd, nullptr, FALSE);
        button->ProcessState(previous);
        return 0;
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE: {
        if (message == WM_LBUTTONUP) {
            if (button->m_State == GBS_PRESSEDOUT)
                button->m_State = GBS_NORMAL;
            else if (button->m_State == GBS_PRESSED)
                button->m_State = GBS_HOT;
        }
        // The words are read unsigned, so under capture a pointer at -5 arrives as 65531. That
        // still lies outside the client area, which is all the test below asks.
        POINT point = {LONG(LOWORD(lParam)), LONG(HIWORD(lParam))};
        RECT client;
        GetClientRect(hwnd, &client);
        GBSTATE before = button->m_State;
        if (PtInRect(&client, point)) {
            if (before == GBS_NORMAL)
                button->m_State = GBS_HOT;
            else if (before == GBS_PRESSEDOUT)
                button->m_State = GBS_PRESSED;
        } else {
            if (before == GBS_HOT)
                button->m_State = GBS_NORMAL;
            else if (before == GBS_PRESSED)
                button->m_State = GBS_PRESSEDOUT;
        }
        bool changed = button->m_State != previous;
        if (changed) {
            InvalidateRect(hwnd, nullptr, FALSE);
            UpdateWindow(hwnd);
        }
        button->ProcessState(previous);
        // The notifier may have deleted the button. Its destructor destroys the window, so this
        // check must come before the button is touched again.
        if (changed && IsWindow(hwnd)) {
            GBSTATE now = button->m_State;
            // Capture keeps moves coming once the pointer has left, without which a HOT button
            // would never learn to return to NORMAL. A capture held by another window is not taken
            // over.
            if ((now == GBS_HOT || now == GBS_PRESSED) && IsWindowVisible(hwnd) && !GetCapture())
                SetCapture(hwnd);
            else if (now == GBS_NORMAL && GetCapture() == hwnd)
                ReleaseCapture();
        }
        return 0;
    }
    // Without capture the button can miss the release, so a press is dropped straight to NORMAL.
    // After the button's own ReleaseCapture the state is NORMAL already and nothing happens.
    case WM_CAPTURECHANGED:
        if (button->m_State != GBS_NORMAL) {
            button->m_State = GBS_NORMAL;
            button->ProcessState(previous);
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

LRESULT CALLBACK WndGBExtProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    PAINTSTRUCT paint;
    BeginPaint(hwnd, &paint);
    auto* bar = reinterpret_cast<BarPicture*>(GetWindowLongPtrA(hwnd, kGViewLong));
    HWND barWnd = bar ? bar->BarWnd() : nullptr;
    if (barWnd && bar->BarView()) {
        HGLOBAL picture = bar->BarView()->PrepareDib2(0);
        if (picture) {
            RECT client;
            GetClientRect(hwnd, &client);
            // The child shows the piece of the bar's picture that lies behind it: a 20 by 16 child
            // at 30, 4 in the bar copies from 30, 4 to its own origin.
            MapWindowPoints(hwnd, barWnd, reinterpret_cast<POINT*>(&client), 2);
            COrloExtention::DrawDib(paint.hdc, 0, 0, client.right - client.left, client.bottom - client.top,
                                    picture, client.left, client.top);
        }
    }
    EndPaint(hwnd, &paint);
    return 0;
}
