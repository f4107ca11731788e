// The selection outline: one-pixel lines along the inner border of a view's
// selection mask, drawn as marching ants (dashes of four black and four white
// pixels that move by one each time the outline is drawn again).
#include "engine_p.h"
#include "win32/gdi.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// The outline last built, kept between calls, and the dash phase.
struct Outline {
    std::vector<uint8_t> bits;  // 1 bit per pixel, rows padded to 32 bits, top-down
    uint32_t rowBytes = 0;
    RECT rect{0, 0, 0, 0};  // in view coordinates
};
Outline g_outline;
int32_t g_phase = 0;
std::mutex g_lock;

void mark(Outline& o, const RECT& R, int32_t x, int32_t y) {
    if (x < R.left || x >= R.right || y < R.top || y >= R.bottom)
        return;
    const uint32_t cx = uint32_t(x - R.left), cy = uint32_t(y - R.top);
    o.bits[cy * o.rowBytes + cx / 8] |= uint8_t(0x80u >> (cx % 8));
}

// Builds the outline of the selection's part under R; false when nothing of
// the selection lies there.
bool buildOutline(QimView* view, QimLayer* sel, QimBlockInfo* block, const RECT& R, Outline& o) {
    const int32_t w = sel->width, h = sel->height;
    POINT tl[1] = {{R.left, R.top}}, br[1] = {{R.right, R.bottom}};
    qimVPtoLP(view, sel, tl, 1);
    qimVPtoLP(view, sel, br, 1);
    const int32_t l = std::max(tl[0].x, 0), t = std::max(tl[0].y, 0);
    const int32_t r = std::min(br[0].x + 1, w), b = std::min(br[0].y + 1, h);
    if (l >= r || t >= b)
        return false;
    o.rect = R;
    o.rowBytes = uint32_t((int64_t(R.right - R.left) + 31) / 32 * 4);
    o.bits.assign(size_t(o.rowBytes) * size_t(R.bottom - R.top), 0);
    const uint8_t* m = qimBlockPixels(block);
    const int32_t bw = block->rect.right - block->rect.left;
    auto selected = [&](int32_t x, int32_t y) { return m[size_t(y) * size_t(bw) + size_t(x)] != 0; };
    for (int32_t y = t; y < b; ++y)
        for (int32_t x = l; x < r; ++x) {
            if (!selected(x, y))
                continue;
            POINT c[2] = {{x, y}, {x + 1, y + 1}};
            qimLPtoVP(sel, view, c, 2);
            const int32_t x0 = c[0].x, y0 = c[0].y, x1 = std::max(c[1].x, x0 + 1), y1 = std::max(c[1].y, y0 + 1);
            const bool leftEdge = x == 0 || !selected(x - 1, y);
            const bool topEdge = y == 0 || !selected(x, y - 1);
            // A right or bottom side is drawn only where the pixel beyond it
            // was traced too, or where the mask ends.
            const bool rightEdge = x + 1 == w || (x + 1 < r && !selected(x + 1, y));
            const bool bottomEdge = y + 1 == h || (y + 1 < b && !selected(x, y + 1));
            for (int32_t vy = y0; vy < y1; ++vy) {
                if (leftEdge)
                    mark(o, R, x0, vy);
                if (rightEdge)
                    mark(o, R, x1 - 1, vy);
            }
            for (int32_t vx = x0; vx < x1; ++vx) {
                if (topEdge)
                    mark(o, R, vx, y0);
                if (bottomEdge)
                    mark(o, R, vx, y1 - 1);
            }
        }
    return true;
}

struct MonoInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
};

// Draws the outline pixels kept by the dash phase with the given colour
// table and raster operation, without the outline's 2-pixel border.
void drawDashes(HDC dc, const Outline& o, int32_t phase, RGBQUAD zero, RGBQUAD one, DWORD rop) {
    const int32_t w = o.rect.right - o.rect.left, h = o.rect.bottom - o.rect.top;
    std::vector<uint8_t> work(o.bits.size(), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const size_t at = size_t(y) * o.rowBytes + size_t(x) / 8;
            const uint8_t bit = uint8_t(0x80u >> (x % 8));
            if ((o.bits[at] & bit) && ((x + y + phase) & 7) < 4)
                work[at] |= bit;
        }
    MonoInfo info;
    std::memset(&info, 0, sizeof info);
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = w;
    info.header.biHeight = -h;  // rows are top-down
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    info.header.biClrUsed = 2;
    info.colours[0] = zero;
    info.colours[1] = one;
    StretchDIBits(dc, o.rect.left + 2, o.rect.top + 2, w - 4, h - 4, 2, 2, w - 4, h - 4, work.data(),
                  reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, rop);
}

}  // namespace

extern "C" {

void qimDrawSelection(QimView* view, HDC dc, int32_t rebuild) {
    if (!view || !view->selection)
        return;
    qim::requireView(view);
    QimLayer* sel = view->selection;
    QimBlockInfo* block = qimLockBlockByIndex(sel, 0);
    if (!block)
        return;
    qim::guarded(
        [&] {
            const RECT& br = block->rect;
            if (br.left != 0 || br.top != 0 || br.right < sel->width || br.bottom < sel->height)
                qimThrow(QERR_FAIL);
            qim::checkPixelRows(block, 1);
            POINT corners[2] = {{0, 0}, {sel->width, sel->height}};
            qimLPtoVP(sel, view, corners, 2);
            const RECT box{std::max<LONG>(corners[0].x, 0), std::max<LONG>(corners[0].y, 0),
                           std::min<LONG>(corners[1].x, view->width), std::min<LONG>(corners[1].y, view->height)};
            if (box.left >= box.right || box.top >= box.bottom)
                return;
            const RECT R{box.left - 2, box.top - 2, box.right + 2, box.bottom + 2};
            std::lock_guard<std::mutex> g(g_lock);
            if (rebuild) {
                Outline fresh;
                const bool any = buildOutline(view, sel, block, R, fresh);
                g_outline = std::move(fresh);
                if (!any)
                    return;
            }
            if (g_outline.bits.empty())
                return;
            SetStretchBltMode(dc, COLORONCOLOR);
            drawDashes(dc, g_outline, g_phase, RGBQUAD{255, 255, 255, 0}, RGBQUAD{0, 0, 0, 0}, SRCAND);
            drawDashes(dc, g_outline, (g_phase + 4) & 7, RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}, SRCPAINT);
            g_phase = (g_phase + 1) & 7;
        },
        [&] { qimUnlockBlock(block); });
    qimUnlockBlock(block);
}

}  // extern "C"
