/*
 * Shows one DIB at a time in a full-screen pop-up and maps keys, mouse and the skin screen's
 * controls onto one zoom state. Paging runs through LoadPage, which takes over the host's picture
 * and falls into BestFit; zooming runs through Zoom, after which the caller brings the buttons and
 * the bar in line. Both invalidate the window, and Draw then picks the fitted, the whole or the
 * cut-out form of the picture. Those resampled forms are cached beside the picture and freed with
 * it. Key, mouse and cursor handlers call readClient first, since overflow and centring depend on
 * the window's present size.
 */
#include "FullViewWnd.h"

#include "orlo/OrloDLL.h"
#include "project_engine/PageRoutines.h"
#include "support/ModuleShell.h"
#include "trellui/Trellui.h"

#include <algorithm>
#include <cstdio>

namespace {

// Skin-library notices of the screen's scroll bar that reach the window.
constexpr UINT kScrollMoving = 3074;
constexpr UINT kScrollMoved = 3075;
constexpr UINT kScrollEnded = 3078;

FullViewWnd* self(UserWnd* w) { return static_cast<FullViewWnd*>(w); }
// Only the key code goes on to the handler, which is why OnKeyDown passes 0 as lParam when it
// falls back to DefProc.
LRESULT callKeyDown(UserWnd* w, WPARAM k, LPARAM) { return self(w)->OnKeyDown(k); }
LRESULT callDown(UserWnd* w, WPARAM a, LPARAM b) { return self(w)->OnMouse(WM_LBUTTONDOWN, a, b); }
LRESULT callMove(UserWnd* w, WPARAM a, LPARAM b) { return self(w)->OnMouse(WM_MOUSEMOVE, a, b); }
LRESULT callUp(UserWnd* w, WPARAM a, LPARAM b) { return self(w)->OnMouse(WM_LBUTTONUP, a, b); }
LRESULT callSetCursor(UserWnd* w, WPARAM a, LPARAM b) { return self(w)->OnSetCursor(a, b); }
LRESULT callScroll(UserWnd* w, WPARAM, LPARAM) { return self(w)->OnScrollNotice(); }

// The three scroll notices share one handler because it needs no position from them: it only takes
// the focus back, while the step changes through OnZoomBar.
const MessageMapEntry kFullViewEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_KEYDOWN, callKeyDown},
    {kMapHandler, WM_LBUTTONDOWN, callDown},
    {kMapHandler, WM_MOUSEMOVE, callMove},
    {kMapHandler, WM_LBUTTONUP, callUp},
    {kMapHandler, WM_SETCURSOR, callSetCursor},
    {kMapHandler, kScrollMoving, callScroll},
    {kMapHandler, kScrollMoved, callScroll},
    {kMapHandler, kScrollEnded, callScroll},
    {kMapEnd, 0, nullptr},
};

// The client area outside `inner` painted black.
void fillAround(HDC dc, const RECT& client, const RECT& inner) {
    // Each edge of `inner` is held inside the client area, bottom not above top and right not left
    // of left, so a page hanging over the window gives empty bands instead of reversed ones. For a
    // 1000 x 800 client and an inner rectangle of (100, 100)-(900, 700) the bands are 100 pixels
    // thick on all sides. An empty `inner` at the origin makes the second band cover the whole
    // client area.
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const LONG top = std::clamp(inner.top, client.top, client.bottom);
    const LONG bottom = std::clamp(inner.bottom, top, client.bottom);
    const LONG left = std::clamp(inner.left, client.left, client.right);
    const LONG right = std::clamp(inner.right, left, client.right);
    const RECT bands[4] = {
        {client.left, client.top, client.right, top},
        {client.left, bottom, client.right, client.bottom},
        {client.left, top, left, bottom},
        {right, top, client.right, bottom},
    };
    for (const RECT& band : bands)
        if (band.right > band.left && band.bottom > band.top)
            FillRect(dc, &band, black);
}

// Turns a corner and a size into edges, narrowing 64-bit values to LONG; a 3508-pixel page at the
// largest step is 59636 wide, far inside that range.
RECT rectAt(int64_t x, int64_t y, int64_t w, int64_t h) { return RECT{LONG(x), LONG(y), LONG(x + w), LONG(y + h)}; }

}  // namespace

const MessageMap FullViewWnd::messageMap = {&UserWnd::messageMap, kFullViewEntries};

const MessageMap* FullViewWnd::GetMessageMap() const { return &messageMap; }

// The host is kept as a plain pointer and is not freed by the window, so it has to outlive it.
FullViewWnd::FullViewWnd(FullViewHost* host, FullViewSettings settings) : host_(host), settings_(settings) {}

// The picture and its cached forms are released even if no window was ever made; the window itself
// is destroyed only while it still exists, as Close may have ended it before.
FullViewWnd::~FullViewWnd() {
    freePicture();
    if (IsAlive())
        DestroyWindow(hwnd_);
}

HWND FullViewWnd::Create(HWND parent) {
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    HWND made = UserWnd::Create(kFullViewClass, kFullViewTitle, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_MAXIMIZE,
                                &screen, GetModuleInstance(), parent, nullptr,
                                static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (!made)
        return nullptr;
    SetFocus();
    return hwnd_;
}

// Loads initial_ and leaves current_ alone: an opener that starts on page 2 sets both, or the
// drawn number and the next paging step would count from another page.
int FullViewWnd::OnCreate() {
    freePicture();
    SetFocus();
    LoadPage(initial_);
    return 1;
}

// Without a live window both sizes become 0 rather than keeping stale values.
void FullViewWnd::readClient() {
    RECT c{};
    if (IsAlive())
        ::GetClientRect(hwnd_, &c);
    zoom_.clientWidth = c.right;
    zoom_.clientHeight = c.bottom;
}

void FullViewWnd::dropCache() {
    if (scaled_)
        GlobalFree(scaled_);
    scaled_ = nullptr;
    if (part_)
        GlobalFree(part_);
    part_ = nullptr;
}

// The sizes go to zero with the picture, so HasPicture turns false and Overflow answers -1 until
// BestFit reads the size of the next one.
void FullViewWnd::freePicture() {
    dropCache();
    if (picture_)
        GlobalFree(picture_);
    picture_ = nullptr;
    zoom_.pictureWidth = zoom_.pictureHeight = 0;
}

// The cached copy is recognised by its size alone and does not tell which page it came from. It
// must therefore be dropped whenever picture_ changes, which freePicture does.
HGLOBAL FullViewWnd::scaledPicture(int w, int h) {
    int cw = 0, ch = 0;
    if (scaled_ && OrloDibGetSize(scaled_, &cw, &ch) && cw == w && ch == h)
        return scaled_;
    dropCache();
    scaled_ = OrloDibResampleHQ(picture_, w, h);
    return scaled_;
}

// The cache is matched by source rectangle and target size. The target position is left out,
// because the same pixels drawn elsewhere need no new cut.
HGLOBAL FullViewWnd::visiblePart(const fullview::VisiblePart& v) {
    const fullview::VisiblePart& k = partAt_;
    if (part_ && k.srcX == v.srcX && k.srcY == v.srcY && k.srcWidth == v.srcWidth && k.srcHeight == v.srcHeight &&
        k.dstWidth == v.dstWidth && k.dstHeight == v.dstHeight)
        return part_;
    if (part_)
        GlobalFree(part_);
    // VisiblePart counts rows from the top, the crop from the bottom: the first 800 rows of a
    // 3000-row page start at 3000 - 0 - 800 = 2200.
    part_ = OrloDibCrop(picture_, v.srcX, zoom_.pictureHeight - v.srcY - v.srcHeight, v.srcWidth, v.srcHeight);
    // At step 0 the cut part is already its screen size.
    if (part_ && (v.dstWidth != v.srcWidth || v.dstHeight != v.srcHeight)) {
        HGLOBAL sized = OrloDibResample(part_, v.dstWidth, v.dstHeight, 1);
        GlobalFree(part_);
        part_ = sized;
    }
    // Recorded even when the cut failed; part_ is null then, so the next paint tries again instead
    // of trusting the record.
    partAt_ = v;
    return part_;
}

// A DIB without a readable, positive size is freed at once and counts as no picture. The old
// picture goes only after the new one has passed that check, so a failed load leaves something to
// show, though its zoom is still reset.
HGLOBAL FullViewWnd::LoadPage(int index) {
    HGLOBAL dib = host_ ? host_->LoadPagePicture(index) : nullptr;
    int w = 0, h = 0;
    if (dib && (!OrloDibGetSize(dib, &w, &h) || w <= 0 || h <= 0)) {
        GlobalFree(dib);
        dib = nullptr;
    }
    if (dib) {
        freePicture();
        picture_ = dib;
    }
    BestFit();
    return dib;
}

int FullViewWnd::BestFit() {
    if (!picture_)
        return 0;
    // "BestFit" is disabled below: the focus must not stay on it.
    if (IsAlive() && GetFocus() != hwnd_)
        SetFocus();
    // Both sizes are read afresh: freePicture has zeroed the picture's, and the window may have
    // been resized since the last call.
    readClient();
    OrloDibGetSize(picture_, &zoom_.pictureWidth, &zoom_.pictureHeight);
    zoom_.BestFit();
    Invalidate(nullptr, 1);
    setBar();
    enable("ZoomOut", zoom_.step > fullview::kMinStep);
    enable("ZoomIn", zoom_.step < fullview::kMaxStep);
    enable("BestFit", false);
    return 1;
}

// Changes the zoom state and asks for a repaint but leaves the controls alone; OnZoomBar and
// afterZoomKey update them afterwards. The handle returned only says that there was a picture to
// zoom, and the window still owns it.
HGLOBAL FullViewWnd::Zoom(int delta) {
    if (!picture_)
        return nullptr;
    readClient();
    zoom_.Zoom(delta);
    Invalidate(nullptr, 1);
    return picture_;
}

void FullViewWnd::Close() {
    // The picture goes first, so a paint that arrives during closing finds none and fills the
    // window black.
    freePicture();
    if (IsAlive())
        SendMessageA(hwnd_, WM_CLOSE, 0, 0);
}

// ---- the skin screen's controls ----

void FullViewWnd::enable(const char* control, bool on) {
    // A missing host, screen or control turns this into a no-op, which lets the view run without
    // any skin screen.
    HWND screen = host_ ? host_->ControlScreen() : nullptr;
    if (HWND c = screen ? TrlFindControl(screen, control) : nullptr)
        EnableWindow(c, on ? TRUE : FALSE);
}

// Step -16 sits at bar position 0, step 0 at 16 and step 16 at 32.
void FullViewWnd::setBar() {
    if (HWND screen = host_ ? host_->ControlScreen() : nullptr)
        TrlSetScrollPos(screen, "Zoom", zoom_.step + fullview::kBarOffset);
}

void FullViewWnd::SyncControls() {
    HWND screen = host_ ? host_->ControlScreen() : nullptr;
    if (!screen)
        return;
    const int count = host_->PageCount();
    // Index 0 also keeps Draw from putting a number on a single page.
    if (count < 2)
        current_ = 0;
    enable("Previous", count >= 2 && current_ > 0);
    enable("Next", count >= 2 && current_ < count - 1);
    enable("BestFit", false);
    enable("ZoomOut", zoom_.step > fullview::kMinStep);
    enable("ZoomIn", zoom_.step < fullview::kMaxStep);
    TrlSetScrollRange(screen, "Zoom", 0, fullview::kBarMaximum);
    setBar();
    enable("Zoom", true);
}

int FullViewWnd::ShowPrevious() {
    if (!host_ || host_->PageCount() <= 0)
        return 0;
    HCURSOR before = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    // The focus leaves the button first: a disabled button would take it nowhere.
    SetFocus();
    // From page 1 the index becomes 0 and "Previous" goes off. From page 0 it dips to -1 and is
    // put back to 0, so the cover is simply loaded again.
    if (--current_ < 1) {
        current_ = 0;
        enable("Previous", false);
    }
    enable("Next", host_->PageCount() > 1);
    LoadPage(current_);
    setBar();
    SetFocus();
    SetCursor(before);
    return 1;
}

int FullViewWnd::ShowNext() {
    if (!host_ || host_->PageCount() <= 0)
        return 0;
    const int count = host_->PageCount();
    HCURSOR before = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    SetFocus();
    // With 3 pages, going on from 1 gives 2, the last one, and "Next" goes off. With a single page
    // the index rises to 1, is put back to 0, and both buttons end up disabled.
    if (++current_ >= count - 1) {
        current_ = count - 1;
        enable("Next", false);
    }
    enable("Previous", current_ > 0);
    LoadPage(current_);
    setBar();
    SetFocus();
    SetCursor(before);
    return 1;
}

int FullViewWnd::OnZoomBar(int position) {
    // A position that already matches the step stops here, so moving the bar to the present step
    // starts no second zoom.
    if (!picture_ || position == zoom_.step + fullview::kBarOffset)
        return 0;
    SetFocus();
    // The bar gives positions and Zoom takes differences: at step 1, position 20 means 20 - 16 - 1
    // = 3 steps in. Going down out of fit mode ends one step higher than asked: from step -3,
    // position 10 leads to step -5, which is position 11, and the bar is corrected below.
    Zoom(position - fullview::kBarOffset - zoom_.step);
    // A position past the last step shows the step reached.
    if (position != zoom_.step + fullview::kBarOffset)
        setBar();
    enable("ZoomOut", zoom_.step > fullview::kMinStep);
    enable("ZoomIn", zoom_.step < fullview::kMaxStep);
    enable("BestFit", true);
    return 1;
}

// ---- keys and the mouse ----

void FullViewWnd::showCursor(int id) {
    if (HCURSOR c = ResLibrary::LoadCursor(id))
        SetCursor(c);
}

void FullViewWnd::afterZoomKey() {
    // The zoom buttons send their keys here: the focus comes along before one of them is disabled.
    SetFocus();
    setBar();
    enable("ZoomOut", zoom_.step > fullview::kMinStep);
    enable("ZoomIn", zoom_.step < fullview::kMaxStep);
    enable("BestFit", true);
}

LRESULT FullViewWnd::OnKeyDown(WPARAM key) {
    // A page key acts only while its button would; without a screen, the index decides.
    auto canPage = [this](const char* control, bool byIndex) {
        HWND screen = host_ ? host_->ControlScreen() : nullptr;
        HWND c = screen ? TrlFindControl(screen, control) : nullptr;
        return c ? IsWindowEnabled(c) != 0 : byIndex;
    };
    readClient();
    const int count = host_ ? host_->PageCount() : 0;
    switch (key) {
    case VK_ESCAPE:
        // The host closes this window: nothing of it may be touched after.
        if (host_)
            host_->Exit();
        return 0;
    case VK_PRIOR:
        // ShowPrevious holds the index at 0 but still loads the page, so without this test a held
        // Page Up would render the cover over and over.
        if (canPage("Previous", current_ > 0))
            ShowPrevious();
        return 0;
    case VK_NEXT:
        if (canPage("Next", current_ < count - 1))
            ShowNext();
        return 0;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
        const int bits = zoom_.Overflow();
        const bool horizontal = key == VK_LEFT || key == VK_RIGHT;
        // The sign is tested before the bits because Overflow answers -1 without a picture, and -1
        // has every bit set.
        if (bits <= 0 || !(bits & (horizontal ? fullview::kOverflowWidth : fullview::kOverflowHeight)))
            return 0;
        // The view moves toward the key's side: the picture the other way.
        const int d = (key == VK_LEFT || key == VK_UP) ? settings_.arrowStep : -settings_.arrowStep;
        // With the default step of 50, Right takes x from -200 to -250. Pan answers false once the
        // edge is reached, so a key held there causes no more repaints.
        if (zoom_.Pan(horizontal ? d : 0, horizontal ? 0 : d))
            Invalidate(nullptr, 0);
        showCursor(settings_.dragCursor);
        return 0;
    }
    case VK_ADD:
        // The limit is tested before zooming, so at step 16 neither a repaint nor a change of the
        // buttons follows.
        if (picture_ && zoom_.step < fullview::kMaxStep) {
            Zoom(+1);
            afterZoomKey();
        }
        return 0;
    case VK_SUBTRACT:
        if (picture_ && zoom_.step > fullview::kMinStep) {
            Zoom(-1);
            afterZoomKey();
        }
        return 0;
    default: return DefProc(hwnd_, WM_KEYDOWN, key, 0);
    }
}

LRESULT FullViewWnd::OnMouse(UINT msg, WPARAM, LPARAM lParam) {
    // The coordinates are signed: while the mouse is captured the pointer may be left of or above
    // the window, and 0xFFF6 must read as -10, not 65526.
    const POINT at{short(LOWORD(lParam)), short(HIWORD(lParam))};
    readClient();
    switch (msg) {
    case WM_LBUTTONDOWN:
        if (zoom_.Overflow() > 0) {
            dragging_ = true;
            SetFocus();
            // Capture keeps the moves and the button-up coming when the pointer leaves the window;
            // without it a drag could miss its end and dragging_ would stay set.
            SetCapture();
            last_ = at;
            showCursor(settings_.dragCursor);
        }
        break;
    case WM_MOUSEMOVE:
        if (dragging_) {
            if (zoom_.Pan(at.x - last_.x, at.y - last_.y))
                Invalidate(nullptr, 0);
            // Follows the pointer even while Pan is held at an edge, so turning back moves the
            // picture at once instead of after the overshoot is undone.
            last_ = at;
            showCursor(settings_.dragCursor);
        } else if (zoom_.Overflow() > 0) {
            showCursor(settings_.panCursor);
        }
        break;
    case WM_LBUTTONUP:
        if (dragging_) {
            dragging_ = false;
            ReleaseCapture();
            showCursor(settings_.panCursor);
        }
        break;
    default: break;
    }
    return 0;
}

LRESULT FullViewWnd::OnSetCursor(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(lParam) != HTCLIENT)
        return DefProc(hwnd_, WM_SETCURSOR, wParam, lParam);
    readClient();
    if (dragging_)
        showCursor(settings_.dragCursor);
    else if (zoom_.Overflow() > 0)
        showCursor(settings_.panCursor);
    else
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    // TRUE ends the handling here; default processing would set a cursor of its own over the one
    // just chosen.
    return TRUE;
}

// Takes the focus back from the bar, so that keys reach OnKeyDown again.
LRESULT FullViewWnd::OnScrollNotice() {
    SetFocus();
    return 0;
}

// ---- painting ----

void FullViewWnd::drawNumber(HDC dc, const RECT& page, int fontHeight) {
    if (fontHeight <= 0)
        return;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", current_);
    HFONT font = CreateFontA(fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
    if (!font)
        return;
    HGDIOBJ old = SelectObject(dc, font);
    const int mode = SetBkMode(dc, TRANSPARENT);
    const COLORREF colour = SetTextColor(dc, RGB(0, 0, 0));
    RECT r = page;
    DrawTextA(dc, digits, -1, &r, DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_EXPANDTABS);
    SetTextColor(dc, colour);
    SetBkMode(dc, mode);
    // The old font has to be back in the DC before the new one is deleted, since a font must not
    // be deleted while selected.
    SelectObject(dc, old);
    DeleteObject(font);
}

int FullViewWnd::Draw(HDC dc, const PAINTSTRUCT*) {
    readClient();
    const RECT client{0, 0, zoom_.clientWidth, zoom_.clientHeight};
    if (!picture_ || !zoom_.HasPicture()) {
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        return 1;
    }
    RECT page{};
    int fontHeight = 0;
    if (zoom_.fit) {
        // Fitted into the client area less a 10-pixel margin.
        const RECT box{10, 10, client.right - 10, client.bottom - 10};
        RECT r{};
        HGLOBAL fitted = nullptr;
        if (FitAspectInRect(&box, zoom_.pictureWidth, zoom_.pictureHeight, &r))
            fitted = scaledPicture(r.right - r.left, r.bottom - r.top);
        // When there is nothing to draw, the empty rectangle makes fillAround black out the whole
        // client area.
        fillAround(dc, client, fitted ? r : RECT{});
        if (fitted)
            OrloDibDisplay(dc, &r, fitted, 0, 0, 0);
        page = r;
        // The fitted rectangle already has its screen size, so step 0, a factor of 1, keeps the
        // zoom from being counted twice.
        fontHeight = fullview::NumberFontHeight(r.right - r.left, r.bottom - r.top, 0);
    } else {
        // Zooming in shifts the offsets without holding them to the page's edges, so they are held
        // here before anything is placed by them.
        zoom_.Clamp();
        const int64_t w = zoom_.ScaledWidth(), h = zoom_.ScaledHeight();
        page = rectAt(zoom_.x, zoom_.y, w, h);
        if (zoom_.Overflow() == 0) {
            // At step 0 the page is drawn from picture_ itself and no scaled copy is made.
            HGLOBAL shown = zoom_.step == 0 ? picture_ : scaledPicture(int(w), int(h));
            fillAround(dc, client, shown ? page : RECT{});
            if (shown)
                OrloDibDisplay(dc, &page, shown, 0, 0, 0);
        } else {
            // Only the part on screen is cut from the page and enlarged.
            fullview::VisiblePart v;
            HGLOBAL part = fullview::ComputeVisiblePart(zoom_, &v) ? visiblePart(v) : nullptr;
            const RECT at = rectAt(v.dstX, v.dstY, v.dstWidth, v.dstHeight);
            fillAround(dc, client, part ? at : RECT{});
            if (part)
                OrloDibDisplay(dc, &at, part, 0, 0, 0);
        }
        fontHeight = fullview::NumberFontHeight(zoom_.pictureWidth, zoom_.pictureHeight, zoom_.step);
    }
    if (current_ > 0 && host_ && host_->NumberPages())
        drawNumber(dc, page, fontHeight);
    return 1;
}
