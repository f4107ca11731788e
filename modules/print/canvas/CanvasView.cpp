// LayoutCanvas's window: painting the preview page, the mouse (selection,
// pans, hover), keys, the context menu, the page slide, dropped files and
// the status bar.
#include "LayoutCanvas.h"

#include "CanvasDib_p.h"
#include "PrintBitmap.h"
#include "PrinterModel.h"

#include "commons/SharedObjectIds.h"
#include "director/SharedObj.h"
#include "orlo/OrloDLL.h"
#include "support/ImagePair.h"
#include "support/ModuleShell.h"
#include "support/SkinTables.h"
#include "win32/dragdrop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace print {

using namespace canvas_dib;

namespace {

// Width of the border around the preview page. Cell rectangles count from the page's corner and
// mouse points from the window's, so hit tests subtract this margin and marker and badge positions
// add it.
constexpr int kMargin = 8;
constexpr COLORREF kBackground = RGB(0xE4, 0xE8, 0xEE);
constexpr COLORREF kShadow = RGB(0x9A, 0xA2, 0xAC);
constexpr COLORREF kEmptyOutline = RGB(0xB2, 0xB2, 0xB2);
// Opacity of filled-in copies while the mouse is over the canvas: 130 of 255, about half.
constexpr BYTE kFillAlpha = 130;
constexpr UINT_PTR kSlideTimer = 1;
constexpr UINT_PTR kHoverTimer = 2;
constexpr UINT kSlideStepMs = 10;
constexpr UINT kHoverWatchMs = 100;
constexpr DWORD kPasteRepeatMs = 100;
constexpr int kPanCursor = 3;
constexpr int kMarkerImage = 32;
constexpr int kStrHint = 117;
constexpr int kStrPhotos = 316;

// Copies sw x sh pixels at (sx, sy), counted from the picture's top left, to the box x, y, w, h. A
// block that cannot be locked draws nothing.
void DrawDib(HDC dc, HGLOBAL dib, int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
    auto* info = static_cast<BITMAPINFO*>(GlobalLock(dib));
    if (!info)
        return;
    const BYTE* bits = enhance::DibBitsPtr(info);
    // Source y of a bottom-up DIB counts from its bottom row.
    int height = info->bmiHeader.biHeight;
    // With 100 rows, sy = 10 and sh = 30 the source starts at row 100 - 10 - 30 = 60 from the
    // bottom. The bits pointer holds only while the block is locked, so the unlock comes after the
    // draw.
    StretchDIBits(dc, x, y, w, h, sx, height - sy - sh, sw, sh, bits, info, DIB_RGB_COLORS, SRCCOPY);
    GlobalUnlock(dib);
}

// Draws a one-pixel frame and leaves the inside as it is, thanks to the null brush. The old
// objects go back before the pen is deleted, because GDI does not delete a pen that is still
// selected.
void Outline(HDC dc, RECT r, COLORREF colour) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

void Fill(HDC dc, RECT r, COLORREF colour) {
    HBRUSH b = CreateSolidBrush(colour);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

}  // namespace

// Makes the window at one pixel in the view's corner, then the badge as its hidden child, and
// computes the geometry once both exist. Returns null, with no badge made, when the window cannot
// be created.
HWND LayoutCanvas::CreateCanvas(HWND parent, const RECT& view) {
    view_ = view;
    RECT r = {view.left, view.top, view.left + 1, view.top + 1};
    HWND hwnd = Create(kUserWndClass, "LayoutCanvas", WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE, &r, GetModuleInstance(),
                       parent, nullptr, nullptr);
    if (!hwnd)
        return nullptr;
    // The page view lies over the frame's skin controls, and a new child goes below them.
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Without this the window gets no WM_DROPFILES, which DefProc turns into a call of DropFiles.
    DragAcceptFiles(hwnd, TRUE);
    badge_ = new CopyBadge(this);
    badge_->CreateBadge(hwnd);
    ComputeGeometry();
    return hwnd;
}

// ---- Painting -------------------------------------------------------------------

int LayoutCanvas::Draw(HDC dc, const PAINTSTRUCT*) {
    // Paints into an off-screen bitmap and copies it over in one go. Together with the suppressed
    // WM_ERASEBKGND this keeps the window from flickering while a pan or slide repaints it many
    // times a second.
    RECT client = {};
    ::GetClientRect(hwnd_, &client);
    HDC mem = CreateCompatibleDC(dc);
    // Made from dc and not from mem, since a fresh memory DC is monochrome and would give a
    // monochrome bitmap. The minimum of 1 covers an empty client area.
    HBITMAP bm = CreateCompatibleBitmap(dc, std::max<LONG>(1, client.right), std::max<LONG>(1, client.bottom));
    HGDIOBJ old = SelectObject(mem, bm);
    PaintTo(mem);
    BitBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
    return 1;
}

// Paints background, shadow and page, then either the running slide or the cells with the
// selection frame and markers on top. StartSlide calls it as well, to capture pages into its own
// bitmap.
void LayoutCanvas::PaintTo(HDC dc) {
    RECT all = {0, 0, previewPage_.cx + 2 * kMargin, previewPage_.cy + 2 * kMargin};
    Fill(dc, all, kBackground);
    RECT shadow = {2 * kMargin, 2 * kMargin, previewPage_.cx + 2 * kMargin, previewPage_.cy + 2 * kMargin};
    Fill(dc, shadow, kShadow);
    if (slideTimer_ && slideImage_) {
        // The old and the new page side by side, moved by the slide's offset.
        int w = previewPage_.cx;
        // The power of 0.4 makes the slide start fast and slow down. For a page 500 pixels wide,
        // the first step of 0.0001 gives an offset of 12 and a step of 0.24 already gives about
        // 282.
        int offset = std::min(w, int(w * std::pow(slideStep_, 0.4)));
        int forward = slideTarget_ > currentPage_;
        // The lower page is the left half of the image. Going forward the visible part moves from
        // 0 to w, going back from w to 0.
        int sx = forward ? offset : w - offset;
        DrawDib(dc, slideImage_, kMargin, kMargin, w, previewPage_.cy, sx, 0, w, previewPage_.cy);
        return;
    }
    POINT offset = {0, 0};
    if (model_) {
        POINT device = model_->PositionOffsetPixels();
        SIZE dpi = model_->GetResolution();
        // Device pixels become 1/600 inch and then preview pixels: 30 pixels at 300 dpi are 60
        // units, which a scale of 0.1 turns into 6. A resolution of 0 is read as 1 to avoid
        // dividing by zero.
        offset = {LONG(std::lround(double(device.x) * 600.0 / std::max<LONG>(1, dpi.cx) * scale_)),
                  LONG(std::lround(double(device.y) * 600.0 / std::max<LONG>(1, dpi.cy) * scale_))};
    }
    RECT page = {kMargin, kMargin, kMargin + previewPage_.cx, kMargin + previewPage_.cy};
    Fill(dc, page, RGB(255, 255, 255));
    // The printable area, grown by one pixel on each side for the outlines but never beyond the
    // page.
    RECT clip = {std::max(page.left, kMargin + printable_.left - 1), std::max(page.top, kMargin + printable_.top - 1),
                 std::min(page.right, kMargin + printable_.right + 1),
                 std::min(page.bottom, kMargin + printable_.bottom + 1)};
    int saved = SaveDC(dc);
    // The clip is given in the coordinates used for the page so far, so it has to be set before
    // the origin moves to the cells' own.
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    SetViewportOrgEx(dc, kMargin + offset.x, kMargin + offset.y, nullptr);
    // Both limits matter: cells_ must hold the index, and SlotIndex must stay within the current
    // page's slots.
    for (int c = 0; c < int(cells_.size()) && c < cellsPerPage_; ++c) {
        const CellSlot& s = slots_[size_t(SlotIndex(currentPage_, c))];
        const CellRect& r = cells_[size_t(c)];
        RECT box = {r.x, r.y, r.x + r.width, r.y + r.height};
        if (s.photo < 0) {
            Outline(dc, box, kEmptyOutline);
            continue;
        }
        // Copies turn translucent while the mouse is over the canvas, which sets them apart from
        // the photos they repeat.
        DrawCell(dc, c, hover_ && s.fillSource >= 0);
    }
    if (currentCell_ < int(cells_.size())) {
        const CellRect& r = cells_[size_t(currentCell_)];
        Outline(dc, {r.x, r.y, r.x + r.width, r.y + r.height}, RGB(0, 0, 0));
    }
    if (!actualSize_) {
        ImagePair* marker = TheSkinImageTable().Find(kMarkerImage, 0);
        for (int c = 0; c < int(cells_.size()) && c < cellsPerPage_; ++c) {
            const RECT m = MarkerRect(c);
            if (IsRectEmpty(&m))
                continue;
            const int mw = m.right - m.left, mh = m.bottom - m.top;
            // MarkerRect answers in window coordinates, but the origin now lies at the page, so
            // the margin comes off again.
            POINT at = {m.left - kMargin, m.top - kMargin};
            if (marker) {
                // The blend call is given the position with the current origin added back in,
                // unlike the fallback below, which draws relative to it.
                POINT origin = {at.x + kMargin + offset.x, at.y + kMargin + offset.y};
                BlendImagePairToDC(dc, marker->image, marker->mask, &origin);
            } else {
                // Without the skin's picture: a small warning square.
                Fill(dc, {at.x, at.y, at.x + mw, at.y + mh}, RGB(0xE0, 0x9A, 0x10));
                Outline(dc, {at.x, at.y, at.x + mw, at.y + mh}, RGB(0x60, 0x40, 0x00));
            }
        }
    }
    // Brings back the caller's clip and origin together.
    RestoreDC(dc, saved);
}

// Draws one cell's preview unscaled, rendering it first if the slot has none yet. A preview
// smaller than the cell is centred in it, and a larger one shows a part of the cell's size.
void LayoutCanvas::DrawCell(HDC dc, int cell, int translucent) {
    int slot = SlotIndex(currentPage_, cell);
    CellSlot& s = slots_[size_t(slot)];
    if (!s.cellPreview && !RenderCellPreview(currentPage_, cell))
        return;
    const CellRect& r = cells_[size_t(cell)];
    int pw = 0, ph = 0;
    OrloDibGetSize(s.cellPreview, &pw, &ph);
    int w = std::min(pw, r.width), h = std::min(ph, r.height);
    int sx = (pw - w) / 2, sy = (ph - h) / 2;
    // Pans are millionths of the preview's size. A preview 400 wide in a cell 300 wide with panX =
    // 100000 starts at column 40, and the clamp stops it at 100. Without a pan the middle part
    // shows, from column 50. The "unset" mark is looked for in panX alone.
    if (crop_ && s.panX != kPanUnset) {
        sx = std::clamp(int(int64_t(s.panX) * pw / 1000000), 0, pw - w);
        sy = std::clamp(int(int64_t(s.panY) * ph / 1000000), 0, ph - h);
    }
    int x = r.x + (r.width - w) / 2, y = r.y + (r.height - h) / 2;
    if (!translucent) {
        DrawDib(dc, s.cellPreview, x, y, w, h, sx, sy, w, h);
        return;
    }
    // AlphaBlend reads from a DC, so the visible part is first drawn into a bitmap of its own.
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bm = CreateCompatibleBitmap(dc, std::max(1, w), std::max(1, h));
    HGDIOBJ old = SelectObject(mem, bm);
    DrawDib(mem, s.cellPreview, 0, 0, w, h, sx, sy, w, h);
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, kFillAlpha, 0};
    // Where blending fails, a lightened copy stands in for the translucent picture.
    if (!AlphaBlend(dc, x, y, w, h, mem, 0, 0, w, h, blend)) {
        HGLOBAL light = LightenBitmap(s.cellPreview);
        if (light) {
            DrawDib(dc, light, x, y, w, h, sx, sy, w, h);
            GlobalFree(light);
        }
    }
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
}

// Builds a small picture of any page from the pool's thumbnails, without touching the current page
// or the cell previews. It returns a new block that is kept nowhere here, so the caller has to
// free it. With draw = 0 the page stays blank and white.
HGLOBAL LayoutCanvas::RenderPageImage(SIZE size, int page, int draw) {
    SIZE device = model_ ? model_->GetPageSizePixels() : SIZE{5100, 6600};
    SIZE fit = FitInside(std::max<LONG>(1, device.cx), std::max<LONG>(1, device.cy), std::max<LONG>(1, size.cx),
                         std::max<LONG>(1, size.cy));
    HGLOBAL out = OrloDibNew(fit.cx, fit.cy, 24, 0, RGB(255, 255, 255));
    if (!out || !draw)
        return out;
    // Image pixels per reference unit: a picture 510 wide for a reference of 5100 gives 0.1, so a
    // cell 2000 wide becomes 200.
    double k = double(fit.cx) / reference_.cx;
    std::vector<CellRect> cells = PrintCells();
    for (int c = 0; c < int(cells.size()) && c < cellsPerPage_; ++c) {
        const CellSlot& s = slots_[size_t(SlotIndex(page, c))];
        if (s.photo < 0 || !pool_[s.photo].thumbnail)
            continue;
        int t = RoundAtLeastOne(cells[c].width * k), v = RoundAtLeastOne(cells[c].height * k);
        // Works on a copy, because the steps below free the bitmap they replace and the pool's
        // thumbnail has to survive.
        HGLOBAL thumb = Duplicate(pool_[s.photo].thumbnail);
        int tw = 0, th = 0;
        OrloDibGetSize(thumb, &tw, &th);
        // Automatic rotation adds a quarter turn to the slot's own when photo and cell differ in
        // orientation. The remainder keeps the angle in range: 270 + 90 becomes 0, which skips the
        // turn.
        int angle = (s.rotation + (autoRotate_ && OrientationDiffers(double(t) / v, double(tw) / std::max(1, th)) ? 90 : 0)) % 360;
        if (angle && thumb) {
            HGLOBAL turned = RotateBitmap(thumb, angle, nullptr);
            GlobalFree(thumb);
            thumb = turned;
            OrloDibGetSize(thumb, &tw, &th);
        }
        if (!thumb)
            continue;
        // Cropping fills the whole cell. Otherwise the photo keeps its shape inside the cell and
        // is centred when pasted.
        SIZE shown = crop_ ? SIZE{t, v} : FitInside(tw, th, t, v);
        HGLOBAL part = thumb;
        if (crop_) {
            RECT crop = CropToAspect(tw, th, t, v);
            // The crop rectangle counts from the top, while the crop call is given its lower edge
            // as a distance from the bottom: for th = 100 and a crop ending at row 80 that is 20.
            part = OrloDibCrop(thumb, crop.left, th - crop.bottom, crop.right - crop.left, crop.bottom - crop.top);
        }
        HGLOBAL scaled = part ? ResampleBitmap(part, shown.cx, shown.cy) : nullptr;
        if (scaled) {
            // Right and bottom stay 0 because PasteDibAt uses the left and top alone.
            // RoundAtLeastOne places a cell that begins at 0 at pixel 1.
            RECT at = {RoundAtLeastOne(cells[c].x * k) + (t - shown.cx) / 2,
                       RoundAtLeastOne(cells[c].y * k) + (v - shown.cy) / 2, 0, 0};
            PasteDibAt(out, scaled, at);
            GlobalFree(scaled);
        }
        // Without cropping, part and thumb are the same block, which must be freed once and not
        // twice.
        if (part && part != thumb)
            GlobalFree(part);
        GlobalFree(thumb);
    }
    if (!colour_) {
        // The conversion yields a separate bitmap, so the coloured one is freed and the grey one
        // returned in its place.
        HGLOBAL grey = OrloDibConvertTrueColorToGrayScale(out);
        GlobalFree(out);
        out = grey;
    }
    return out;
}

// ---- Mouse and keys ---------------------------------------------------------------

// A flagged cell's low-resolution marker: the skin's picture 2 pixels inside
// its bottom-right corner (client coordinates); empty for any other cell.
RECT LayoutCanvas::MarkerRect(int cell) const {
    RECT none = {0, 0, 0, 0};
    if (actualSize_ || cell < 0 || cell >= int(cells_.size()) || cell >= cellsPerPage_)
        return none;
    const CellSlot& s = slots_[size_t(SlotIndex(currentPage_, cell))];
    if (s.photo < 0 || !s.lowRes)
        return none;
    // Size of the plain square that PaintTo draws when the skin has no picture for the marker.
    int mw = 12, mh = 12;
    if (ImagePair* marker = TheSkinImageTable().Find(kMarkerImage, 0))
        GetSkinImageSize(marker, &mw, &mh);
    const CellRect& r = cells_[size_t(cell)];
    // For a cell at x = 0, 100 wide, and a marker 12 wide, x is 8 + 0 + 100 - 2 - 12 = 94. The
    // marker ends at 106, two pixels before the cell's edge at 108.
    const int x = kMargin + r.x + r.width - 2 - mw, y = kMargin + r.y + r.height - 2 - mh;
    return RECT{x, y, x + mw, y + mh};
}

// Finds the cell whose marker holds the client point, or -1. Cells without a marker need no test
// of their own, since an empty rectangle contains no point.
int LayoutCanvas::MarkerAt(POINT p) const {
    for (int c = 0; c < int(cells_.size()) && c < cellsPerPage_; ++c) {
        const RECT m = MarkerRect(c);
        if (PtInRect(&m, p))
            return c;
    }
    return -1;
}

// Finds the cell under a client point, or -1 for the margin and the gaps. Right and bottom edges
// are exclusive, so cells that touch do not share a pixel; if cells overlap, the lowest index
// wins.
int LayoutCanvas::CellAt(POINT p) const {
    for (int c = 0; c < int(cells_.size()) && c < cellsPerPage_; ++c) {
        const CellRect& r = cells_[size_t(c)];
        int x = p.x - kMargin, y = p.y - kMargin;
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height)
            return c;
    }
    return -1;
}

// Switches between the hint shown under the mouse and the photo count. Every mouse move calls it,
// so an unchanged state has to return early or each move would repaint the canvas.
void LayoutCanvas::SetHover(int over) {
    over = over ? 1 : 0;
    if (over == hover_)
        return;
    hover_ = over;
    if (hover_) {
        InterfaceOBJ(SOBJID_STATUSBAR, 2, 0, 0, 0);
        char hint[256] = "";
        if (ResLibrary::LoadString(kStrHint, hint, sizeof hint) > 0)
            InterfaceOBJ(SOBJID_STATUSBAR, 1, 0, reinterpret_cast<long>(hint), 0);
        // Mouse moves stop arriving once the pointer has left the window, so a timer watches the
        // pointer and ends the hover from OnTimer.
        if (hwnd_ && IsWindow(hwnd_) && !hoverTimer_)
            hoverTimer_ = SetTimer(hwnd_, kHoverTimer, kHoverWatchMs, nullptr);
    } else {
        if (hoverTimer_ && hwnd_)
            KillTimer(hwnd_, kHoverTimer);
        hoverTimer_ = 0;
        if (badge_)
            badge_->Hide();
        ShowStatus();
    }
    if (hwnd_ && IsWindow(hwnd_))
        InvalidateRect(hwnd_, nullptr, FALSE);
}

// Shows the number of primary slots over all pages; copies made by filling are not counted. With a
// model that knows no printers, the text is left out.
void LayoutCanvas::ShowStatus() {
    InterfaceOBJ(SOBJID_STATUSBAR, 2, 0, 0, 0);
    if (model_ && model_->GetPrinterCount() == 0)
        return;
    char format[256] = "", text[300] = "";
    if (ResLibrary::LoadString(kStrPhotos, format, sizeof format) <= 0)
        return;
    int n = 0;
    for (int s = 0; s <= kLastSlot; ++s)
        n += IsPrimary(s);
    // The number replaces the first "%d" as plain text. The resource string is never used as a
    // format, so other percent signs in it do no harm.
    std::snprintf(text, sizeof text, "%d", n);
    std::string out(format);
    std::size_t at = out.find("%d");
    if (at != std::string::npos)
        out.replace(at, 2, text);
    InterfaceOBJ(SOBJID_STATUSBAR, 1, 0, reinterpret_cast<long>(out.c_str()), 0);
}

void LayoutCanvas::OnMouseMove(POINT p, WPARAM keys) {
    SetHover(1);
    if (dragging_) {
        // The button was released without this window hearing of it, so the drag ends here rather
        // than sticking to the pointer.
        if (!(keys & MK_LBUTTON)) {
            OnButtonUp();
            return;
        }
        int slot = SlotIndex(currentPage_, currentCell_);
        CellSlot& s = slots_[size_t(slot)];
        const CellRect& r = cells_[size_t(currentCell_)];
        int pw = 0, ph = 0;
        OrloDibGetSize(s.cellPreview, &pw, &ph);
        // The picture follows the pointer: with a starting pan of 40, a drag from x = 200 to 220
        // gives 20. The clamp keeps the cell covered, and a side no larger than the cell stays at
        // 0.
        int x = std::clamp(int(dragPan_.x + dragStart_.x - p.x), 0, std::max(0, pw - r.width));
        int y = std::clamp(int(dragPan_.y + dragStart_.y - p.y), 0, std::max(0, ph - r.height));
        // Stored relative to the preview, so the pan still fits when the preview is rendered at
        // another size: 20 of 400 pixels is 50000. The product passes 32 bits from 2148 pixels on,
        // hence int64_t.
        s.panX = int32_t(int64_t(x) * 1000000 / std::max(1, pw));
        s.panY = int32_t(int64_t(y) * 1000000 / std::max(1, ph));
        InvalidateRect(hwnd_, nullptr, FALSE);
        return;
    }
    UpdateBadge();
}

// Selects the cell under the pointer and, if cropping hides part of its photo, starts a pan. A
// click outside the cells takes the focus but keeps the selection.
void LayoutCanvas::OnButtonDown(POINT p) {
    if (hwnd_)
        ::SetFocus(hwnd_);
    int cell = CellAt(p);
    if (cell < 0)
        return;
    currentCell_ = cell;
    int slot = SlotIndex(currentPage_, cell);
    CellSlot& s = slots_[size_t(slot)];
    int pw = 0, ph = 0;
    if (s.cellPreview)
        OrloDibGetSize(s.cellPreview, &pw, &ph);
    const CellRect& r = cells_[size_t(cell)];
    if (crop_ && !projectMode_ && s.photo >= 0 && (pw > r.width || ph > r.height)) {
        // The start point and pan stay fixed for the whole drag. OnMouseMove works from them each
        // time, so rounding errors do not add up.
        dragging_ = 1;
        dragStart_ = p;
        int32_t panX = s.panX == kPanUnset ? 0 : s.panX;
        dragPan_ = {LONG(int64_t(panX) * pw / 1000000), LONG(int64_t(s.panY) * ph / 1000000)};
        ::SetCapture(hwnd_);
        if (HCURSOR cursor = ResLibrary::LoadCursor(kPanCursor))
            SetCursor(cursor);
    }
    Changed();
}

// Ends a pan, whether by button, lost capture or a move without the button held. Calls with no
// drag running do nothing.
void LayoutCanvas::OnButtonUp() {
    if (!dragging_)
        return;
    // Must be cleared before the capture is released: the release sends WM_CAPTURECHANGED, whose
    // handler would otherwise enter this method again.
    dragging_ = 0;
    if (GetCapture() == hwnd_)
        ::ReleaseCapture();
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    // Copies of the photo show the new pan too.
    int slot = SlotIndex(currentPage_, currentCell_);
    for (int o = 0; o <= kLastSlot; ++o)
        if (slots_[size_t(o)].fillSource == slot) {
            slots_[size_t(o)].panX = slots_[size_t(slot)].panX;
            slots_[size_t(o)].panY = slots_[size_t(slot)].panY;
        }
    Changed();
}

// Keyboard commands rest during a pan, which relies on the current slot staying put, and in
// project mode.
void LayoutCanvas::OnKey(WPARAM key) {
    if (dragging_ || projectMode_)
        return;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    if (key == VK_DELETE && GetFocus() == hwnd_) {
        Delete();
    } else if (ctrl && key == 'C') {
        Copy();
    } else if (ctrl && key == 'R') {
        Rotate();
    } else if (ctrl && key == 'X') {
        Cut();
    } else if (ctrl && key == 'V') {
        // A held key repeats faster than anyone pastes on purpose.
        DWORD now = GetTickCount();
        // The flag lets the first paste through whatever the clock says. A refused paste does not
        // renew the time, so a held key still pastes about every 100 ms. The unsigned difference
        // also holds when the tick count wraps around.
        if (pasted_ && now - lastPaste_ < kPasteRepeatMs)
            return;
        pasted_ = 1;
        lastPaste_ = now;
        Paste();
    }
}

void LayoutCanvas::RunCommand(int id) {
    int slot = SlotIndex(currentPage_, currentCell_);
    switch (id) {
    case kCmdDelete: Delete(); break;
    case kCmdAutoRotate: SetAutoRotate(!autoRotate_); break;
    case kCmdCropToFill: SetCropToFill(!crop_); break;
    case kCmdCopy: Copy(); break;
    case kCmdCut: Cut(); break;
    case kCmdPaste: Paste(); break;
    case kCmdRotate: Rotate(); break;
    case kCmdFillAll: SetFillMode(2, -1); break;
    case kCmdFillThis: {
        // On a primary slot the fill repeats that photo, on a copy the photo it was copied from,
        // and on an empty slot the last primary one.
        int source = IsPrimary(slot) ? slot : slots_[size_t(slot)].fillSource >= 0 ? slots_[size_t(slot)].fillSource
                                                                                   : LastPrimary();
        SetFillMode(1, source);
        break;
    }
    case kCmdFillNone: SetFillMode(0, -1); break;
    default: break;
    }
}

void LayoutCanvas::ShowContextMenu(POINT screen) {
    if (projectMode_ || !hwnd_)
        return;
    POINT client = screen;
    ScreenToClient(hwnd_, &client);
    int cell = CellAt(client);
    if (cell < 0)
        return;
    // The clicked cell becomes current before the menu opens, because RunCommand acts on the
    // current cell.
    currentCell_ = cell;
    Changed();
    HMENU menu = ResLibrary::LoadMenu(kCanvasMenu);
    if (!menu)
        return;
    HMENU popup = GetSubMenu(menu, 0);
    int slot = SlotIndex(currentPage_, cell);
    bool primary = IsPrimary(slot);
    auto enable = [&](int id, bool on) { EnableMenuItem(popup, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
    for (int id : {kCmdDelete, kCmdRotate, kCmdCopy, kCmdCut})
        enable(id, primary);
    enable(kCmdPaste, clipboard_.has != 0);
    CheckMenuItem(popup, kCmdAutoRotate, MF_BYCOMMAND | (autoRotate_ ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(popup, kCmdCropToFill, MF_BYCOMMAND | (crop_ ? MF_CHECKED : MF_UNCHECKED));
    // First slot of the last page: with 3 pages of 4 cells it is 8, and the loop looks at slots 8
    // to 11. If all of them are primary there is no room to fill, so the fill commands are greyed.
    int last = (pageCount_ - 1) * cellsPerPage_;
    bool lastFull = true;
    for (int c = 0; c < cellsPerPage_ && last + c <= kLastSlot; ++c)
        if (!IsPrimary(last + c))
            lastFull = false;
    bool fills = cellsPerPage_ > 1 && !lastFull;
    enable(kCmdFillAll, fills);
    enable(kCmdFillNone, fills);
    enable(kCmdFillThis, fills && primary);
    int checked = fillMode_ == 2 ? kCmdFillAll : fillMode_ == 1 ? kCmdFillThis : kCmdFillNone;
    // Marks one item and clears the others between the two ids, so the fill commands' ids must
    // stay together with these two at the ends.
    CheckMenuRadioItem(popup, kCmdFillAll, kCmdFillNone, checked, MF_BYCOMMAND);
    // TPM_RETURNCMD hands back the chosen id instead of posting WM_COMMAND, and 0 when the menu is
    // dismissed. The command can therefore run after the menu is destroyed.
    int chosen = TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, hwnd_, nullptr);
    DestroyMenu(menu);
    if (chosen)
        RunCommand(chosen);
}

// ---- Page slide ---------------------------------------------------------------------

void LayoutCanvas::StartSlide(int page) {
    // Both pages side by side: the one on the left is the lower page.
    FreeDib(slideImage_);
    int w = previewPage_.cx, h = previewPage_.cy;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    // The positive height asks for bottom-up rows, the layout of a packed DIB, so the pixels can
    // later be copied in one block.
    BITMAPINFOHEADER bi = {sizeof bi, 2 * w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(mem, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bm);
    int first = std::min(page, currentPage_), second = std::max(page, currentPage_);
    int keep = currentPage_;
    // Drawing depends on currentPage_, so it is borrowed for each page and put back afterwards.
    // With the old slide image freed, PaintTo draws cells here even if an earlier slide's timer is
    // still set.
    for (int i = 0; i < 2; ++i) {
        currentPage_ = i == 0 ? first : second;
        RenderCurrentPage();
        SetViewportOrgEx(mem, i * w - kMargin, -kMargin, nullptr);
        PaintTo(mem);
    }
    SetViewportOrgEx(mem, 0, 0, nullptr);
    currentPage_ = keep;
    // GDI may still hold drawing calls back, and they must be finished before the bits are read
    // directly.
    GdiFlush();
    // Rows are padded to 4 bytes: for w = 101 the 606 bytes become 608.
    int stride = (2 * w * 3 + 3) & ~3;
    slideImage_ = OrloDibNew(2 * w, h, 24, 0, 0);
    if (slideImage_ && bits) {
        auto* info = static_cast<BITMAPINFOHEADER*>(GlobalLock(slideImage_));
        std::memcpy(const_cast<BYTE*>(enhance::DibBitsPtr(info)), bits, size_t(stride) * h);
        GlobalUnlock(slideImage_);
    }
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    // The current page changes only when the slide ends. Until then PaintTo compares the two to
    // find the direction.
    slideTarget_ = page;
    slideStep_ = 0.0001;
    slideTimer_ = SetTimer(hwnd_, kSlideTimer, kSlideStepMs, nullptr);
    // Without a timer nothing would ever finish the slide, so the new page is shown at once.
    if (!slideTimer_) {
        FreeDib(slideImage_);
        currentPage_ = page;
        currentCell_ = 0;
        RenderCurrentPage();
        Changed();
    }
}

// Serves two timers: one watches for the pointer leaving and for rests on a marker, the other
// moves the page slide.
void LayoutCanvas::OnTimer(UINT_PTR id) {
    if (id == kHoverTimer) {
        POINT p = {};
        GetCursorPos(&p);
        RECT w = {};
        ::GetWindowRect(hwnd_, &w);
        // A pan may leave the window while it holds the capture, so the hover lasts until the drag
        // is over.
        if (!PtInRect(&w, p) && !dragging_)
            SetHover(0);
        // Resting on a low-resolution marker for a tick opens the hint at it.
        POINT client = p;
        ScreenToClient(hwnd_, &client);
        const int marker = dragging_ || !hover_ ? -1 : MarkerAt(client);
        // The same marker on two ticks in a row counts as resting. hintShown_ keeps the hint from
        // opening again on each later tick; it is cleared once the pointer is on another marker or
        // on none.
        if (marker >= 0 && marker == restingMarker_ && !hintShown_) {
            hintShown_ = 1;
            RECT at = MarkerRect(marker);
            // A RECT is two points in a row, so this turns both corners into screen coordinates.
            MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&at), 2);
            // SendMessage returns after the parent has handled the message, so passing the address
            // of a local rectangle is fine.
            if (HWND parent = GetParent(hwnd_))
                SendMessageA(parent, kCanvasLowResHint, WPARAM(marker), reinterpret_cast<LPARAM>(&at));
        }
        if (marker != restingMarker_)
            hintShown_ = 0;
        restingMarker_ = marker;
        return;
    }
    if (id != kSlideTimer)
        return;
    // Starting from 0.0001, the step passes 1 on the 42nd tick, so a slide takes at least about
    // 420 ms.
    slideStep_ += 0.024;
    if (std::pow(slideStep_, 0.4) < 1.0) {
        InvalidateRect(hwnd_, nullptr, FALSE);
        return;
    }
    // The timer and the image go first, so that the repaint after the page change draws cells and
    // not the slide.
    KillTimer(hwnd_, kSlideTimer);
    slideTimer_ = 0;
    FreeDib(slideImage_);
    currentPage_ = slideTarget_;
    currentCell_ = 0;
    RenderCurrentPage();
    Changed();
}

// ---- Drops --------------------------------------------------------------------------

void LayoutCanvas::DropFiles(const std::vector<std::string>& paths) {
    // Adds photos in the order dropped. A project file among them is handed to the parent and ends
    // the loop: photos before it have been added, paths after it are ignored.
    for (const std::string& path : paths) {
        if (path.size() >= MAX_PATH)
            continue;
        char ext[16] = "";
        GetPathExtension(path.c_str(), ext, sizeof ext);
        if (strcasecmp(ext, ".ppd") == 0) {
            if (hwnd_ && IsWindow(hwnd_))
                SendMessageA(GetParent(hwnd_), kCanvasOpenProject, 0, reinterpret_cast<LPARAM>(path.c_str()));
            return;
        }
        int w = 0, h = 0;
        // A file counts as an image when the codec library can read its size or its extension is
        // on this list. Other files are passed over.
        bool image = OrloGetFileImageSize(path.c_str(), &w, &h) || strcasecmp(ext, ".bmp") == 0 ||
                     strcasecmp(ext, ".tif") == 0 || strcasecmp(ext, ".tiff") == 0 || strcasecmp(ext, ".vlf") == 0 ||
                     strcasecmp(ext, ".gif") == 0;
        // The first photo that cannot be added stops the rest of the drop.
        if (image && !AddPhoto(path.c_str(), 1, 0, nullptr, -1))
            break;
    }
}

// ---- Badge ----------------------------------------------------------------------------

void LayoutCanvas::UpdateBadge() {
    // Places the badge at the bottom left of the selected cell, which need not be the one under
    // the mouse. Empty cells, copies and project mode show none.
    if (!badge_ || !hwnd_ || !IsWindow(hwnd_))
        return;
    int slot = SlotIndex(currentPage_, currentCell_);
    if (!hover_ || !IsPrimary(slot) || currentCell_ >= int(cells_.size()) || projectMode_) {
        badge_->Hide();
        return;
    }
    const CellRect& r = cells_[size_t(currentCell_)];
    badge_->ShowFor(slot, {r.x + kMargin, r.y + r.height + kMargin});
}

// ---- Window procedure -------------------------------------------------------------------

LRESULT LayoutCanvas::DefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Only the mouse messages carry a point in lParam; the other cases do not use p. The macros
    // keep the sign, which a pan outside the window needs for negative coordinates.
    POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (msg) {
    case WM_ERASEBKGND:
        // Claims the erasing as done, since Draw covers the client area itself.
        return 1;
    case WM_MOUSEMOVE:
        OnMouseMove(p, wParam);
        return 0;
    case WM_LBUTTONDOWN:
        OnButtonDown(p);
        return 0;
    case WM_LBUTTONUP:
        OnButtonUp();
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the capture, so no button-up will arrive and the pan has to end
        // here.
        if (dragging_ && HWND(lParam) != hwnd)
            OnButtonUp();
        return 0;
    case WM_RBUTTONUP: {
        POINT screen = p;
        ClientToScreen(hwnd, &screen);
        ShowContextMenu(screen);
        return 0;
    }
    case WM_KEYDOWN:
        OnKey(wParam);
        return 0;
    case WM_TIMER:
        OnTimer(wParam);
        return 0;
    case WM_DROPFILES: {
        auto drop = reinterpret_cast<HDROP>(wParam);
        std::vector<std::string> paths;
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        UINT n = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < n; ++i) {
            char path[MAX_PATH] = "";
            if (DragQueryFileA(drop, i, path, MAX_PATH) > 0)
                paths.emplace_back(path);
        }
        // The paths are copied by now, so the drop's memory is released before the photos are
        // loaded.
        DragFinish(drop);
        DropFiles(paths);
        return 0;
    }
    // Sent by CopyBadge::Click: wParam 1 removes a copy, 2 adds one, and lParam is the slot the
    // badge was showing.
    case kBadgeCommand:
        if (wParam == 1)
            RemoveCopy(int(lParam));
        else if (wParam == 2)
            InsertCopy(int(lParam), -1);
        return 0;
    default:
        return UserWnd::DefProc(hwnd, msg, wParam, lParam);
    }
}

// ---- CopyBadge -----------------------------------------------------------------------------

HWND CopyBadge::CreateBadge(HWND parent) {
    // Created without WS_VISIBLE, so it stays hidden until ShowFor places it.
    RECT r = {0, 0, kBadgeWidth, kBadgeHeight};
    return Create(kUserWndClass, "CopyBadge", WS_CHILD | WS_CLIPSIBLINGS, &r, GetModuleInstance(), parent, nullptr,
                  nullptr);
}

// Puts the badge's bottom left corner at the given point of the canvas and refreshes its count. It
// stays expanded while it serves the same slot and collapses for a new one.
void CopyBadge::ShowFor(int slot, POINT bottomLeft) {
    if (!IsAlive())
        return;
    if (slot != slot_)
        expanded_ = 0;
    slot_ = slot;
    count_ = canvas_->RunLength(slot);
    int w = expanded_ ? kBadgeExpandedWidth : kBadgeWidth;
    MoveWindow(hwnd_, bottomLeft.x, bottomLeft.y - kBadgeHeight, w, kBadgeHeight, TRUE);
    // Shows the badge without activating it, so the canvas keeps the keyboard.
    ShowWindow(hwnd_, SW_SHOWNA);
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void CopyBadge::Hide() {
    if (IsAlive())
        ShowWindow(hwnd_, SW_HIDE);
    expanded_ = 0;
}

// The first click only opens the badge. Clicks on the open badge are tested against the two
// buttons, and the canvas does the actual change.
void CopyBadge::Click(POINT p) {
    if (!expanded_) {
        expanded_ = 1;
        RECT r = {};
        ::GetWindowRect(hwnd_, &r);
        // MoveWindow takes a child's position relative to its parent, so the corner is converted
        // from screen coordinates first.
        POINT at = {r.left, r.top};
        ScreenToClient(GetParent(hwnd_), &at);
        MoveWindow(hwnd_, at.x, at.y, kBadgeExpandedWidth, kBadgeHeight, TRUE);
        return;
    }
    int command = 0;
    // Minus covers columns 22 to 33 and plus 34 to 44, both in rows 4 to 15. These must agree with
    // the signs drawn in Draw.
    if (p.y >= 4 && p.y < 16 && p.x >= 22 && p.x < 34)
        command = 1;
    else if (p.y >= 4 && p.y < 16 && p.x >= 34 && p.x < 45)
        command = 2;
    if (command)
        SendMessageA(GetParent(hwnd_), kBadgeCommand, WPARAM(command), LPARAM(slot_));
}

int CopyBadge::Draw(HDC dc, const PAINTSTRUCT*) {
    RECT client = {};
    ::GetClientRect(hwnd_, &client);
    constexpr int kBadgeImage = 21;
    // The second picture of the set is the expanded badge with its buttons.
    ImagePair* pair = TheSkinImageTable().Find(kBadgeImage, expanded_ ? 1 : 0);
    if (pair) {
        POINT origin = {0, 0};
        BlendImagePairToDC(dc, pair->image, pair->mask, &origin);
    } else {
        Fill(dc, client, RGB(0x33, 0x52, 0x75));
        if (expanded_) {
            // Minus and plus where the clicks land.
            Fill(dc, {24, 9, 32, 11}, RGB(255, 255, 255));
            Fill(dc, {36, 9, 44, 11}, RGB(255, 255, 255));
            Fill(dc, {39, 6, 41, 14}, RGB(255, 255, 255));
        }
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d", count_);
    LOGFONTA lf = {};
    // A negative height asks for the size of the characters themselves, without the font's
    // internal leading.
    lf.lfHeight = -(kBadgeHeight - 8);
    lstrcpynA(lf.lfFaceName, ResLibrary::UIFontName()[0] ? ResLibrary::UIFontName() : "Arial", LF_FACESIZE);
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    // The number is centred in the left 19 pixels after a gap of 4, so it stays in place when the
    // badge expands.
    RECT box = {4, 0, 4 + 19, kBadgeHeight};
    DrawTextA(dc, text, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
    DeleteObject(font);
    return 1;
}

LRESULT CopyBadge::DefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
        Click({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    default:
        return UserWnd::DefProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace print
