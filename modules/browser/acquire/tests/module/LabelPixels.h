// What the module tests read of a dialog's drawn texts.
#pragma once

#include "trellui/Trellui.h"
#include "win32.h"

#include <cstddef>
#include <cstdint>

namespace shell_test {

// Whether some pixel of a layout place shows `colour` exactly: a text drawn there.
inline bool placeShows(HWND dialog, const char* place, COLORREF colour) {
    RECT r = {};
    if (!TrlGetControlRect(dialog, place, &r))
        return false;
    HDC dc = GetDC(dialog);
    bool found = false;
    for (int y = r.top; y < r.bottom && !found; ++y)
        for (int x = r.left; x < r.right && !found; ++x)
            found = GetPixel(dc, x, y) == colour;
    ReleaseDC(dialog, dc);
    return found;
}

// Whether the window carries a region that spans its client area.
inline bool hasDialogRegion(HWND window) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    const int kind = GetWindowRgn(window, region);
    RECT box = {}, client = {};
    GetRgnBox(region, &box);
    DeleteObject(region);
    GetClientRect(window, &client);
    return kind != ERROR && kind != NULLREGION && box.right == client.right && box.bottom == client.bottom;
}

// A pixel of a 24- or 32-bit packed DIB as 0x00BBGGRR.
inline COLORREF dibPixel(HGLOBAL dib, int x, int y) {
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    if (!h)
        return CLR_INVALID;
    int height = h->biHeight < 0 ? -h->biHeight : h->biHeight;
    int row = h->biHeight > 0 ? height - 1 - y : y;
    std::size_t stride = ((static_cast<std::size_t>(h->biWidth) * h->biBitCount + 31) / 32) * 4;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(h) + h->biSize + h->biClrUsed * sizeof(RGBQUAD) +
                       static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(x) * (h->biBitCount / 8);
    COLORREF c = RGB(p[2], p[1], p[0]);
    GlobalUnlock(dib);
    return c;
}

inline SIZE dibSize(HGLOBAL dib) {
    SIZE size = {0, 0};
    if (auto* h = static_cast<BITMAPINFOHEADER*>(dib ? GlobalLock(dib) : nullptr)) {
        size = {h->biWidth, h->biHeight < 0 ? -h->biHeight : h->biHeight};
        GlobalUnlock(dib);
    }
    return size;
}

// Whether two DIBs have one size and the same pixels.
inline bool samePicture(HGLOBAL a, HGLOBAL b) {
    const SIZE sa = dibSize(a), sb = dibSize(b);
    if (!a || !b || sa.cx != sb.cx || sa.cy != sb.cy)
        return false;
    for (int y = 0; y < sa.cy; ++y)
        for (int x = 0; x < sa.cx; ++x)
            if (dibPixel(a, x, y) != dibPixel(b, x, y))
                return false;
    return true;
}

}  // namespace shell_test
