// Scrolling the pixels of a DC (ScrollDC) and of a window's client area
// (ScrollWindowEx, ScrollWindow).
//
// ScrollDC moves what lies in the scroll rectangle by (dx, dy); pixels land only
// inside the clip rectangle (by default the scroll rectangle; with neither, the
// DC's whole drawing area) and inside what the DC may draw (its bitmap, or the
// window's visible part, and its clip region). The update region is what the
// move left behind inside the clip rectangle plus the places whose pixels would
// have come from a part that could not be read; it is reported in device
// coordinates (client coordinates for a window DC) whatever the mapping mode.
// Uncovered pixels keep their old values.
#include "gdi_p.h"
#include "window_p.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lh::win32 {

namespace {

RECT mappedRect(const DrawContext& ctx, const RECT& r) {
    POINT a = ctx.map(r.left, r.top), b = ctx.map(r.right, r.bottom);
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Copies the pixels that land in `dest` from `dest` moved back by (dx, dy),
// reading everything before writing so overlapping areas come out right.
void movePixels(const PixelTarget& t, const Region& dest, int dx, int dy) {
    const std::vector<RECT>& rects = dest.rectangles();
    if (t.bpp >= 8) {
        std::size_t bytesPer = static_cast<std::size_t>(t.bpp / 8);
        std::vector<uint8_t> buffer;
        for (const RECT& r : rects)
            for (int y = r.top; y < r.bottom; ++y) {
                const uint8_t* from = t.row(y - dy) + static_cast<std::ptrdiff_t>(r.left - dx) * bytesPer;
                buffer.insert(buffer.end(), from, from + static_cast<std::size_t>(r.right - r.left) * bytesPer);
            }
        std::size_t at = 0;
        for (const RECT& r : rects)
            for (int y = r.top; y < r.bottom; ++y) {
                std::size_t n = static_cast<std::size_t>(r.right - r.left) * bytesPer;
                std::memcpy(t.row(y) + static_cast<std::ptrdiff_t>(r.left) * bytesPer, buffer.data() + at, n);
                at += n;
            }
        return;
    }
    std::vector<uint32_t> values;
    for (const RECT& r : rects)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                values.push_back(t.get(x - dx, y - dy));
    std::size_t at = 0;
    for (const RECT& r : rects)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                t.set(x, y, values[at++]);
}

}  // namespace

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

BOOL WINAPI ScrollDC(HDC hdc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, LPRECT updateRect) {
    std::shared_ptr<Region> out;
    if (update && !(out = regionOf(update))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Region uncovered;
    {
        DrawContext ctx;
        if (!beginDraw(hdc, ctx))
            return FALSE;
        const Region& drawable = ctx.clip;  // target coordinates
        Region area = clip ? Region(mappedRect(ctx, *clip)) : scroll ? Region(mappedRect(ctx, *scroll)) : drawable;
        area.intersect(drawable);
        Region scrolled = scroll ? Region(mappedRect(ctx, *scroll)) : drawable;
        POINT o = ctx.map(0, 0), d = ctx.map(dx, dy);
        int ddx = d.x - o.x, ddy = d.y - o.y;
        Region dest = Region::intersected(scrolled, drawable);
        dest.offset(ddx, ddy);
        dest.intersect(area);
        if (!dest.empty())
            movePixels(ctx.target, dest, ddx, ddy);
        // Left behind by the move, or owed pixels from a part that could not be read.
        Region reached = scrolled;
        reached.offset(ddx, ddy);
        reached.unite(scrolled);
        reached.intersect(area);
        uncovered = Region::subtracted(reached, dest);
        uncovered.offset(-ctx.offset.x, -ctx.offset.y);
    }
    if (out)
        *out = uncovered;
    if (updateRect)
        *updateRect = uncovered.empty() ? RECT{0, 0, 0, 0} : uncovered.bounds();
    return TRUE;
}

int WINAPI ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                          LPRECT updateRect, UINT flags) {
    if (!checkedWindow(hwnd))
        return ERROR;
    HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
    HDC dc = GetDC(hwnd);
    BOOL ok = ScrollDC(dc, dx, dy, scroll, clip, uncovered, nullptr);
    ReleaseDC(hwnd, dc);
    if (!ok) {
        DeleteObject(uncovered);
        return ERROR;
    }
    // What was waiting to be painted moves with the pixels (the old place stays
    // invalid too: one paint too many is harmless, a lost one is not).
    HRGN pending = CreateRectRgn(0, 0, 0, 0);
    if (GetUpdateRgn(hwnd, pending, FALSE) > NULLREGION) {
        RECT client;
        GetClientRect(hwnd, &client);
        HRGN from = CreateRectRgnIndirect(scroll ? scroll : &client);
        HRGN within = CreateRectRgnIndirect(clip ? clip : scroll ? scroll : &client);
        CombineRgn(pending, pending, from, RGN_AND);
        OffsetRgn(pending, dx, dy);
        CombineRgn(pending, pending, within, RGN_AND);
        CombineRgn(uncovered, uncovered, pending, RGN_OR);
        DeleteObject(from);
        DeleteObject(within);
    }
    DeleteObject(pending);
    if (flags & SW_SCROLLCHILDREN) {
        std::vector<HWND> children;
        for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            children.push_back(c);
        for (HWND c : children) {
            RECT r;
            GetWindowRect(c, &r);
            MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
            RECT meet;
            if (scroll && !IntersectRect(&meet, &r, scroll))
                continue;
            SetWindowPos(c, nullptr, r.left + dx, r.top + dy, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if (flags & SW_INVALIDATE)
        RedrawWindow(hwnd, nullptr, uncovered, RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0));
    RECT box;
    int kind = GetRgnBox(uncovered, &box);
    if (update)
        CombineRgn(update, uncovered, nullptr, RGN_COPY);
    if (updateRect)
        *updateRect = box;
    DeleteObject(uncovered);
    return kind;
}

BOOL WINAPI ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
    UINT flags = SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN);
    return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr, flags) != ERROR;
}

}  // extern "C"
