// Drawing DIBs and documents onto device contexts.
#include "Document.h"
#include "Memory.h"

#include "win32/gdi.h"

#include <algorithm>

using namespace orlo;

namespace {

int draw(HDC dc, int x, int y, int w, int h, const Image& im) {
    Bytes packed = packDib(im);
    auto* info = reinterpret_cast<const BITMAPINFO*>(packed.data());
    const uint8_t* bits = packed.data() + 40 + im.palette.size() * 4;
    if (w == im.width && h == im.height)
        return SetDIBitsToDevice(dc, x, y, DWORD(w), DWORD(h), 0, 0, 0, UINT(im.height), bits, info, DIB_RGB_COLORS) >
               0;
    SetStretchBltMode(dc, COLORONCOLOR);
    return StretchDIBits(dc, x, y, w, h, 0, 0, im.width, im.height, bits, info, DIB_RGB_COLORS, SRCCOPY) > 0;
}

}  // namespace

extern "C" {

int OrloDibDisplay(HDC dc, const RECT* rect, HGLOBAL dib, int, int, int) {
    if (!dc || !rect) return 0;
    auto im = imageOf(dib);
    if (!im) return 0;
    int w = rect->right - rect->left, h = rect->bottom - rect->top;
    if (w <= 0 || h <= 0) return 0;
    return draw(dc, rect->left, rect->top, w, h, *im);
}

int OrloImageDisplay(HDC dc, const RECT* rect, HGLOBAL image, int layer, int xOffset, int yOffset,
                     const void* display, int zoom, int, int) {
    if (!dc || !rect) return 0;
    COLORREF background = RGB(255, 255, 255);
    if (display) background = static_cast<const COLORREF*>(display)[1];
    auto all = composite(image, layer < 0 ? -1 : layer, background);
    if (!all) return 0;
    zoom = std::clamp(zoom, -15, 15);
    // Zoom steps: n > 0 enlarges (n + 1) times, n < 0 shrinks (1 - n) times.
    int num = zoom > 0 ? zoom + 1 : 1, den = zoom < 0 ? 1 - zoom : 1;
    int rw = rect->right - rect->left, rh = rect->bottom - rect->top;
    if (rw <= 0 || rh <= 0) return 0;
    // The part of the document that shows, in document pixels (top-down).
    int64_t sx = std::max(0, xOffset), sy = std::max(0, yOffset);
    int64_t sw = std::min<int64_t>(all->width - sx, (int64_t(rw) * den + num - 1) / num);
    int64_t sh = std::min<int64_t>(all->height - sy, (int64_t(rh) * den + num - 1) / num);
    if (sw <= 0 || sh <= 0) return 1;
    auto part = crop(*all, int(sx), int(all->height - sy - sh), int(sw), int(sh));
    if (!part) return 0;
    return draw(dc, rect->left, rect->top, int(sw * num / den), int(sh * num / den), *part);
}

}  // extern "C"
