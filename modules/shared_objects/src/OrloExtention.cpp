#include "OrloExtention.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dib/PackedDib.h"
#include "orlo/OrloDLL.h"

namespace {

inline void blend(uint8_t* dst, const uint8_t* src, int m) {
    if (m == 0)
        return;
    int weight = m >= 255 ? 256 : m;
    for (int c = 0; c < 3; ++c)
        dst[c] = uint8_t((dst[c] * (256 - weight) + src[c] * weight) / 256);
}

struct Layer {
    HGLOBAL image = nullptr;
    HGLOBAL mask = nullptr;
    int x = 0, y = 0;
};

bool firstLayer(HGLOBAL layered, Layer* layer) {
    if (!layered || GlobalSize(layered) < sizeof(LayeredImage))
        return false;
    auto* doc = static_cast<LayeredImage*>(GlobalLock(layered));
    if (!doc)
        return false;
    layer->image = OrloHandleFromField(doc->layers[0].image);
    layer->mask = OrloHandleFromField(doc->layers[0].mask);
    layer->x = doc->layers[0].x;
    layer->y = doc->layers[0].y;
    GlobalUnlock(layered);
    return true;
}

// Blends the pair with the target mapping of rows and columns; (dx, dy) move
// every destination pixel (dy in stored rows).
HGLOBAL stretchBlend(HGLOBAL dst, HGLOBAL image, HGLOBAL mask, const RECT& rect, int left, int bottomBand,
                     int right, int topBand, int dx, int dyDown, bool refuseSmall) {
    DibView d(dst), im(image), mk(mask);
    if (!d.depth(24) || !im.depth(24) || !mk.depth(8))
        return nullptr;
    int n = mk.width, h = mk.height;
    int N = rect.right - rect.left, H = rect.bottom - rect.top;
    if (refuseSmall && (N < left + right || H < bottomBand + topBand))
        return nullptr;
    if (h == 0 || N <= 0 || H <= 0)
        return dst;
    std::vector<int> cols = NineSliceMap(n, left, right, N);
    std::vector<int> rows = NineSliceMap(h, bottomBand, topBand, H);
    // Target row r counts in stored order from the rectangle's bottom edge.
    int baseRow = d.height - rect.bottom - dyDown;
    for (int r = 0; r < H; ++r) {
        int sr = rows[r];
        int dr = baseRow + r;
        if (sr < 0 || sr >= im.height || dr < 0 || dr >= d.height)
            continue;
        const uint8_t* mrow = mk.row(sr);
        const uint8_t* irow = im.row(sr);
        uint8_t* drow = d.row(dr);
        for (int c = 0; c < N; ++c) {
            int sc = cols[c];
            int dc = rect.left + c + dx;
            if (sc < 0 || sc >= im.width || dc < 0 || dc >= d.width)
                continue;
            blend(drow + dc * 3, irow + sc * 3, mrow[sc]);
        }
    }
    return dst;
}

}  // namespace

int COrloExtention::OrloVLFGetSize(HGLOBAL block, int* width, int* height) {
    if (!block || GlobalSize(block) < 12)
        return 0;
    auto* base = static_cast<const uint8_t*>(GlobalLock(block));
    if (!base)
        return 0;
    int32_t w = 0, h = 0;
    std::memcpy(&w, base + 4, 4);
    std::memcpy(&h, base + 8, 4);
    GlobalUnlock(block);
    if (width)
        *width = w;
    if (height)
        *height = h;
    return 1;
}

HGLOBAL COrloExtention::ConvertByHollowMask2(HGLOBAL dst, HGLOBAL mask, HGLOBAL image, int x, int y) {
    DibView d(dst), mk(mask), im(image);
    if (!d.depth(24) || !mk.depth(8) || !im.depth(24))
        return nullptr;
    int w = std::min(im.width, mk.width), h = std::min(im.height, mk.height);
    int left = std::max(x, 0), top = std::max(y, 0);
    int right = std::min(x + w, d.width), bottom = std::min(y + h, d.height);
    for (int r = top; r < bottom; ++r) {
        uint8_t* drow = d.row(r);
        const uint8_t* irow = im.row(r - y);
        const uint8_t* mrow = mk.row(r - y);
        for (int c = left; c < right; ++c)
            blend(drow + c * 3, irow + (c - x) * 3, mrow[c - x]);
    }
    return dst;
}

HGLOBAL COrloExtention::ConvertByHollowMask(HGLOBAL dst, HGLOBAL layered, int x, int y) {
    Layer layer;
    if (!firstLayer(layered, &layer))
        return nullptr;
    return ConvertByHollowMask2(dst, layer.mask, layer.image, x + layer.x, y + layer.y);
}

HGLOBAL COrloExtention::ConvertByResampleHMask2(HGLOBAL dst, HGLOBAL image, HGLOBAL mask, const RECT* rect,
                                                const int margins[4]) {
    if (!rect || !margins)
        return nullptr;
    return stretchBlend(dst, image, mask, *rect, margins[0], margins[1], margins[2], margins[3], 0, 0, true);
}

HGLOBAL COrloExtention::ConvertByResampleHMask(HGLOBAL dst, HGLOBAL layered, const RECT* rect, const RECT* margins) {
    Layer layer;
    if (!rect || !margins || !firstLayer(layered, &layer))
        return nullptr;
    return stretchBlend(dst, layer.image, layer.mask, *rect, margins->left, margins->top, margins->right,
                        margins->bottom, layer.x, layer.y, false);
}

HGLOBAL COrloExtention::CreateDib24(int width, int height) {
    if (width <= 0 || height <= 0)
        return nullptr;
    int stride = ((width * 24 + 31) / 32) * 4;
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + size_t(stride) * height);
    if (!dib)
        return nullptr;
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    InitBitmapInfoHeader(header, width, height, 24);
    GlobalUnlock(dib);
    return dib;
}

HGLOBAL COrloExtention::OrloTiledDibCrop(HGLOBAL dib, const RECT* rect) {
    if (!rect)
        return nullptr;
    int W = rect->right - rect->left, H = rect->bottom - rect->top;
    if (W <= 0 || H <= 0)
        return dib;
    DibView s(dib);
    if (!s.ok() || (s.bitCount != 24 && s.bitCount != 32 && s.bitCount != 8))
        return nullptr;
    int bytes = s.bitCount / 8;
    size_t colours = s.header->biClrUsed;
    int stride = ((W * s.bitCount + 31) / 32) * 4;
    HGLOBAL out = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + colours * 4 + size_t(stride) * H);
    if (!out)
        return nullptr;
    auto* base = static_cast<uint8_t*>(GlobalLock(out));
    std::memcpy(base, s.header, 40 + colours * 4);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(base);
    header->biWidth = W;
    header->biHeight = H;
    header->biSizeImage = DWORD(stride * H);
    uint8_t* bits = base + 40 + colours * 4;
    auto mod = [](int v, int m) { return ((v % m) + m) % m; };
    for (int y = 0; y < H; ++y) {
        int sy = mod(rect->top + y, s.height);
        const uint8_t* srow = s.row(s.height - 1 - sy);
        uint8_t* drow = bits + size_t(stride) * (H - 1 - y);
        for (int x = 0; x < W; ++x)
            std::memcpy(drow + x * bytes, srow + mod(rect->left + x, s.width) * bytes, bytes);
    }
    GlobalUnlock(out);
    return out;
}

int COrloExtention::DrawDib(HDC dc, int x, int y, int width, int height, HGLOBAL dib, int srcX, int srcY) {
    DibView s(dib);
    if (!dc || !s.ok() || width <= 0 || height <= 0)
        return 0;
    auto* info = reinterpret_cast<BITMAPINFO*>(s.header);
    // SetDIBitsToDevice counts the source origin from the bottom-left corner.
    int srcBottom = s.height - srcY - height;
    return SetDIBitsToDevice(dc, x, y, DWORD(width), DWORD(height), srcX, srcBottom, 0, UINT(s.height),
                             s.row(0), info, DIB_RGB_COLORS) > 0;
}
