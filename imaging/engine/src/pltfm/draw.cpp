// Drawing primitives on a device context, and the drawing of a pixel block.
#include "qim/qimpltfm.h"
#include "qim/records.h"
#include "win32/gdi.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

// The brush and pen qimDrawSetForeColor made for each context: they stay
// selected until the next colour replaces them, and are deleted then.
std::mutex g_lock;
// The map lives as long as g_lock does: both go when the library is unloaded.
std::map<HDC, std::pair<HBRUSH, HPEN>>& madeObjects() {
    static std::map<HDC, std::pair<HBRUSH, HPEN>> m;
    return m;
}

int drawBlock(HDC dc, QimBlockInfo* block, int32_t destW, int32_t destH, bool stretch) {
    if (!block)
        return 0;
    const RECT& r = block->rect;
    const int64_t w = int64_t(r.right) - r.left, h = int64_t(r.bottom) - r.top;
    if (w <= 0 || h <= 0 || block->depth == 0 || block->depth > 48)
        return 0;
    const uint64_t row = (uint64_t(w) * block->depth + 7) / 8;
    const uint64_t stride = (row + 3) & ~uint64_t(3);
    const uint64_t have = qimBlockHandle(block)->dataSize - sizeof(QimBlockInfo);
    const uint8_t* pixels = qimBlockPixels(block);
    // Thumbnails pad their rows to 4 bytes; tiles do not. Unpadded rows are
    // repacked so the system's 4-byte stride never reads past the block.
    std::vector<uint8_t> packed;
    if (have < stride * uint64_t(h)) {
        if (have < row * uint64_t(h) || stride * uint64_t(h) > QIM_MAX_ALLOC_BYTES)
            qimThrow(QERR_FAIL);
        packed.assign(size_t(stride * uint64_t(h)), 0);
        for (int64_t y = 0; y < h; ++y)
            std::memcpy(packed.data() + y * stride, pixels + y * row, size_t(row));
        pixels = packed.data();
    }
    BITMAPINFO bmi;
    std::memset(&bmi, 0, sizeof bmi);
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = LONG(w);
    // Top-down rows: the block's first row is drawn at the top.
    bmi.bmiHeader.biHeight = -LONG(h);
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = WORD(block->depth);
    bmi.bmiHeader.biCompression = BI_RGB;
    SetStretchBltMode(dc, COLORONCOLOR);
    return StretchDIBits(dc, r.left, r.top, stretch ? destW : int(w), stretch ? destH : int(h), 0, 0, int(w), int(h),
                         pixels, &bmi, DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace

extern "C" {

HGDIOBJ qimDrawSetForeColor(HDC dc, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    HPEN pen = CreatePen(PS_INSIDEFRAME, 0, colour);
    SelectObject(dc, brush);
    HGDIOBJ old = SelectObject(dc, pen);
    std::lock_guard<std::mutex> g(g_lock);
    auto& made = madeObjects();
    auto it = made.find(dc);
    if (it != made.end()) {
        DeleteObject(it->second.first);
        DeleteObject(it->second.second);
    }
    made[dc] = {brush, pen};
    return old;
}

int qimDrawSetMixMode(HDC dc, int mode) {
    if (mode == 1)
        return SetROP2(dc, R2_COPYPEN);
    if (mode == 2)
        return SetROP2(dc, R2_XORPEN);
    return 0;
}

int qimDrawSetPattern(HDC, int) { return 0; }

int qimDrawBlock(HDC dc, QimBlockInfo* block) { return drawBlock(dc, block, 0, 0, false); }

int qimDrawBlockEx(HDC dc, QimBlockInfo* block, int32_t width, int32_t height) {
    return drawBlock(dc, block, width, height, true);
}

int qimDrawRect(HDC dc, const RECT* r) {
    if (!r)
        return 0;
    MoveToEx(dc, r->left, r->top, nullptr);
    LineTo(dc, r->left, r->bottom);
    LineTo(dc, r->right, r->bottom);
    LineTo(dc, r->right, r->top);
    return LineTo(dc, r->left, r->top);
}

int qimDrawPolyline(HDC dc, const POINT* pts, int n) { return Polyline(dc, pts, n); }
int qimDrawPolyBezier(HDC dc, const POINT* pts, int n) { return PolyBezier(dc, pts, DWORD(n)); }
int qimDrawPolygon(HDC dc, const POINT* pts, int n) { return Polygon(dc, pts, n); }
int qimFillPolygon(HDC dc, const POINT* pts, int n) { return Polygon(dc, pts, n); }

int qimDrawEllipse(HDC dc, const RECT* r, const POINT* start, const POINT* end) {
    if (!r || !start || !end)
        return 0;
    return Arc(dc, r->left, r->top, r->right, r->bottom, start->x, start->y, end->x, end->y);
}

int qimFillRect(HDC dc, const RECT* r) { return r ? Rectangle(dc, r->left, r->top, r->right, r->bottom) : 0; }

int qimFillRectRnd(HDC dc, const RECT* r, int32_t cornerW, int32_t cornerH) {
    return r ? RoundRect(dc, r->left, r->top, r->right, r->bottom, int16_t(cornerW), int16_t(cornerH)) : 0;
}

int qimFillEllipse(HDC dc, const RECT* r) { return r ? Ellipse(dc, r->left, r->top, r->right, r->bottom) : 0; }

int qimDrawRegion(HDC, QRGN, int) { return 0; }

}  // extern "C"
