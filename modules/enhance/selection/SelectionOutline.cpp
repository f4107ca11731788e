// The selection's outline at display scale and its crawling ants.
#include "SelectionTools.h"

#include "dib/PackedDib.h"

#include <algorithm>
#include <vector>

namespace enhance {

// Walks the display-scale picture pixel by pixel, looks each one up in the mask and sets a bit
// where a selected pixel touches an unselected one. The result is a new movable 1-bit DIB that
// passes to the caller, or null when the mask is not 1-bit, the scaled size is out of range or
// memory runs out.
HGLOBAL BuildSelectionOutline(HGLOBAL mask, int zoom) {
    DibView v(mask);
    if (!v.depth(1))
        return nullptr;
    zoom = std::clamp(zoom, -15, 15);
    // Zoom n enlarges n + 1 times and zoom -n divides by n + 1, dropping the remainder: 102 pixels
    // become 408 at zoom 3 and 25 at zoom -3.
    const int64_t w = zoom >= 0 ? int64_t(v.width) * (zoom + 1) : v.width / (1 - zoom);
    const int64_t h = zoom >= 0 ? int64_t(v.height) * (zoom + 1) : v.height / (1 - zoom);
    if (w <= 0 || h <= 0 || w > kDibMaxDimension || h > kDibMaxDimension || w * h > kDibMaxPixels)
        return nullptr;
    // A clear bit means selected when palette entry 0 is not black.
    bool clearSelected = false;
    if (v.colourCount > 0) {
        const RGBQUAD& c = v.colours[0];
        clearSelected = c.rgbRed || c.rgbGreen || c.rgbBlue;
    }
    // The way back from display to mask: at zoom 3 display pixels 4 to 7 read mask pixel 1, at
    // zoom -3 display pixel 2 reads mask pixel 8.
    auto scaled = [&](int64_t i) { return int(zoom >= 0 ? i / (zoom + 1) : i * (1 - zoom)); };
    std::vector<int> column(size_t(w) + 2), row(size_t(h) + 2);
    // Index 0 and n + 1 stand for the neighbours beyond the edges.
    for (int64_t i = 0; i < w; ++i)
        column[size_t(i + 1)] = scaled(i);
    for (int64_t j = 0; j < h; ++j)
        row[size_t(j + 1)] = scaled(j);
    auto selected = [&](int mx, int my) {
        const bool bit = (v.rowFromTop(my)[mx >> 3] & (0x80 >> (mx & 7))) != 0;
        return bit != clearSelected;
    };

    const int ow = int(w), oh = int(h);
    const int rowBytes = DibRowBytes(ow, 1);
    const SIZE_T header = sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD);
    // Zeroed memory leaves palette entry 0 black and every pixel clear, so only entry 1 and the
    // border bits are written below.
    HGLOBAL outline = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, header + SIZE_T(rowBytes) * oh);
    if (!outline)
        return nullptr;
    auto* info = static_cast<BITMAPINFO*>(GlobalLock(outline));
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = ow;
    info->bmiHeader.biHeight = oh;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = 1;
    info->bmiHeader.biSizeImage = DWORD(rowBytes) * oh;
    info->bmiHeader.biClrUsed = 2;
    info->bmiColors[1] = {255, 255, 255, 0};
    BYTE* bits = reinterpret_cast<BYTE*>(info) + header;
    for (int j = 0; j < oh; ++j) {
        // A positive height stores rows bottom up, so the top row j = 0 goes last.
        BYTE* out = bits + SIZE_T(oh - 1 - j) * rowBytes;
        const int my = row[size_t(j + 1)];
        const bool edgeRow = j == 0 || j == oh - 1;
        for (int i = 0; i < ow; ++i) {
            const int mx = column[size_t(i + 1)];
            if (!selected(mx, my))
                continue;
            bool border = edgeRow || i == 0 || i == ow - 1;
            // Neighbours are compared at display scale, which keeps the line one pixel thick: a
            // lone mask pixel at zoom 3 is a 4 by 4 block of which only the 12 outer pixels are
            // set.
            if (!border)
                border = !selected(column[size_t(i)], my) || !selected(column[size_t(i + 2)], my) ||
                         !selected(mx, row[size_t(j)]) || !selected(mx, row[size_t(j + 2)]);
            if (border)
                out[i >> 3] |= BYTE(0x80 >> (i & 7));
        }
    }
    GlobalUnlock(outline);
    return outline;
}

// Phase 0 inverts the screen, so a second call with the same origin and clip erases the first;
// phases 1 and 2 paint black and white dashes that swap places.
void DrawAnts(HDC dc, HGLOBAL outline, POINT origin, const RECT& clip, int phase) {
    DibView v(outline);
    if (!dc || !v.depth(1))
        return;
    const int left = std::max<int>(origin.x, clip.left), right = std::min<int>(origin.x + v.width, clip.right);
    const int top = std::max<int>(origin.y, clip.top), bottom = std::min<int>(origin.y + v.height, clip.bottom);
    if (left >= right || top >= bottom)
        return;
    const int width = right - left;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[3];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = 1;
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biClrUsed = 3;
    const RGBQUAD black{0, 0, 0, 0}, white{255, 255, 255, 0};
    std::vector<BYTE> line(size_t(DibRowBytes(width, 8)));
    auto blit = [&](int y, RGBQUAD c0, RGBQUAD c1, RGBQUAD c2, DWORD rop) {
        info.colours[0] = c0;
        info.colours[1] = c1;
        info.colours[2] = c2;
        StretchDIBits(dc, left, y, width, 1, 0, 0, width, 1, line.data(), reinterpret_cast<BITMAPINFO*>(&info),
                      DIB_RGB_COLORS, rop);
    };
    for (int y = top; y < bottom; ++y) {
        const BYTE* src = v.rowFromTop(y - origin.y);
        bool any = false;
        for (int c = 0; c < width; ++c) {
            const int i = left - origin.x + c;
            BYTE value = 0;
            if (src[i >> 3] & (0x80 >> (i & 7))) {
                // Dashes form a checkerboard of 4 by 4 cells, counted across from the clipped left
                // edge.
                const bool odd = ((y / 4 + c / 4) & 1) != 0;
                if (phase == 0)
                    value = odd ? 0 : 1;
                else
                    value = BYTE(odd ? 3 - phase : phase);
                any = any || value;
            }
            line[size_t(c)] = value;
        }
        if (!any)
            continue;
        if (phase == 0) {
            blit(y, black, white, black, SRCINVERT);
        } else {
            // Value 2 turns black, then value 1 white.
            blit(y, white, white, black, SRCAND);
            // OR with black keeps a pixel, as AND with white did, so value 0 leaves the picture
            // untouched in both passes.
            blit(y, black, white, black, SRCPAINT);
        }
    }
}

}  // namespace enhance
