// Small pages for the project engine's tests: a LayeredImage block with
// layers of solid colour, named as the test says.
#pragma once

#include "orlo/OrloDLL.h"
#include "win32.h"

#include <cstring>

namespace page_fixture {

inline HGLOBAL makePage(int width, int height) {
    HGLOBAL page = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(LayeredImage));
    auto* image = static_cast<LayeredImage*>(GlobalLock(page));
    image->headerSize = 40;
    image->width = width;
    image->height = height;
    image->depth = 24;
    image->resX = 2835;
    image->resY = 2835;
    GlobalUnlock(page);
    return page;
}

inline tagLAYER makeLayer(const char* name, int w, int h, int x, int y, COLORREF colour, int type = 0) {
    tagLAYER l{};
    l.image = OrloFieldFromHandle(OrloDibNew(w, h, 24, 0, colour));
    l.mask = OrloFieldFromHandle(OrloDibNew(w, h, 8, 0, 0xFFFFFF));
    l.x = x;
    l.y = y;
    std::strncpy(l.name, name, sizeof l.name - 1);
    l.visible = 1;
    l.opacity = 100;
    l.type = type;
    return l;
}

// Appends a layer at the bottom; its index.
inline int addLayer(HGLOBAL page, const char* name, int w, int h, int x = 0, int y = 0, COLORREF colour = 0x808080,
                    int type = 0) {
    auto* image = static_cast<LayeredImage*>(GlobalLock(page));
    int i = image->layerCount++;
    image->layers[i] = makeLayer(name, w, h, x, y, colour, type);
    GlobalUnlock(page);
    return i;
}

// The size of the DIB a layer field holds (0 x 0 for none).
inline SIZE dibSizeOf(uint32_t field) {
    int w = 0, h = 0;
    OrloDibGetSize(OrloHandleFromField(field), &w, &h);
    return {w, h};
}

struct Locked {
    explicit Locked(HGLOBAL h) : handle(h), image(static_cast<LayeredImage*>(GlobalLock(h))) {}
    ~Locked() { GlobalUnlock(handle); }
    LayeredImage* operator->() const { return image; }
    HGLOBAL handle;
    LayeredImage* image;
};

// Colour of the DIB's pixel (x, y from the top), as 0x00BBGGRR; mask DIBs give their grey.
inline COLORREF pixelAt(HGLOBAL dib, int x, int y) {
    auto* bi = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    const int bits = bi->biBitCount;
    const int row = ((bi->biWidth * bits + 31) >> 5) << 2;
    const BYTE* data = reinterpret_cast<BYTE*>(bi) + bi->biSize + bi->biClrUsed * 4 +
                       (bits == 8 && bi->biClrUsed == 0 ? 1024 : 0);
    const BYTE* p = data + std::size_t(bi->biHeight - 1 - y) * row + x * (bits / 8);
    COLORREF c = bits == 8 ? RGB(p[0], p[0], p[0]) : RGB(p[2], p[1], p[0]);
    GlobalUnlock(dib);
    return c;
}

}  // namespace page_fixture
