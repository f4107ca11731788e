/*
 * Reads a packed bitmap's size from its locked header and paints a part of it through a temporary
 * memory bitmap. The rows are first set into a compatible bitmap, then the wanted rectangle is
 * copied to the device context.
 */
#include "dib/DibRegion.h"

#include "win32/dialog.h"

int GetPackedDibExtent(HGLOBAL dib, int* width, int* height) {
    if (!dib)
        return 0;
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    if (!header)
        return 0;
    const int w = int(header->biWidth), h = int(header->biHeight);
    GlobalUnlock(dib);
    if (width)
        *width = w;
    if (height)
        *height = h;
    return h;
}

int DrawDibRegion(HDC dc, const RECT* destination, HGLOBAL dib, int sourceX, int sourceY) {
    if (!dc || !destination || !dib)
        return -1;
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    if (!header)
        return -1;
    const int w = int(header->biWidth), h = int(header->biHeight < 0 ? -header->biHeight : header->biHeight);
    const int destW = int(destination->right - destination->left), destH = int(destination->bottom - destination->top);
    // A 100-wide bitmap drawn from sourceX 30 leaves 70 columns, so an 80-wide destination asks
    // for the beep.
    bool beep = w - sourceX < destW || h - sourceY < destH;
    const auto* bits = reinterpret_cast<const uint8_t*>(header) + 40 + header->biClrUsed * 4;
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ old = SelectObject(mem, bitmap);
    if (SetDIBits(mem, bitmap, 0, UINT(h), bits, reinterpret_cast<BITMAPINFO*>(header), DIB_RGB_COLORS) < h)
        beep = true;
    if (!BitBlt(dc, destination->left, destination->top, destW, destH, mem, sourceX, sourceY, SRCCOPY))
        beep = true;
    // GDI does not delete a bitmap that is still selected into a context, so the old one goes back
    // first.
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    GlobalUnlock(dib);
    if (beep)
        MessageBeep(0xFFFFFFFFu);
    return 0;
}
