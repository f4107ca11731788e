// The compositor: fills a rectangle with the outer and ground colours and
// blends the visible layers of a view's picture over it, at the view's zoom,
// from the reduced-copy level that matches it.
#include "compose_p.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <climits>

using namespace qim;

namespace {

struct Tables {
    uint8_t mul[256][256];
    uint8_t screen[256][256];
    Tables() {
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b) {
                mul[a][b] = uint8_t(a * b / 255);
                screen[a][b] = uint8_t(a + b - a * b / 255);
            }
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

// Built when the library is loaded, as the engine expects of its tables.
[[maybe_unused]] const Tables& g_loadTables = tables();

int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t ceilDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

int32_t blockWidth(const QimBlockInfo* b) { return b->rect.right - b->rect.left; }
int32_t blockHeight(const QimBlockInfo* b) { return b->rect.bottom - b->rect.top; }

enum class Src { Palette, Grey, Rgb24, Rgb32, Rgb48 };

Src sourceKind(const QimLayer* x, uint32_t depth) {
    if (x->palette)
        return Src::Palette;
    if (depth <= 8)
        return Src::Grey;  // an 8-bit layer without palette reads as grey
    if (depth <= 24)
        return Src::Rgb24;
    if (depth <= 32)
        return Src::Rgb32;
    return Src::Rgb48;
}

uint32_t sourceBpp(Src k) {
    switch (k) {
    case Src::Palette:
    case Src::Grey: return 1;
    case Src::Rgb24: return 3;
    case Src::Rgb32: return 4;
    case Src::Rgb48: return 6;
    }
    return 3;
}

template <Src K>
inline void fetch(const uint8_t* s, const QimPalette* pal, uint8_t& b, uint8_t& g, uint8_t& r) {
    if constexpr (K == Src::Palette) {
        RGBQUAD q = paletteColor(pal, s[0]);
        b = q.rgbBlue, g = q.rgbGreen, r = q.rgbRed;
    } else if constexpr (K == Src::Grey) {
        b = g = r = s[0];
    } else if constexpr (K == Src::Rgb48) {
        b = s[0], g = s[2], r = s[4];
    } else {
        b = s[0], g = s[1], r = s[2];
    }
}

// floor(t / 255) for t = a x b with a, b in 0..255: the mul table's value.
inline uint16_t div255(uint16_t t) { return uint16_t((t + 1 + (t >> 8)) >> 8); }

// 24-bit rows through the row operations of the processor's instruction
// set. A weight of 255 copies the source and 0 keeps the destination, so
// runs of either are copied or skipped whole.
template <bool Masked, bool Alpha>
void blendRow24(const BlendRowOps& ops, uint8_t* dst, uint8_t* trans, const uint8_t* src, const uint8_t* m, int32_t n,
                uint8_t a) {
    constexpr int32_t kChunk = 64;
    // Runs shorter than this go through the per-pixel weights with their
    // neighbours; the result is the same either way.
    constexpr int32_t kMinRun = 8;
    if constexpr (!Masked) {
        ops.mixConst(dst, src, size_t(n) * 3, a);
        if constexpr (Alpha)
            ops.scaleBytes(trans, size_t(n), uint8_t(255 - a));
        return;
    }
    uint8_t w[kChunk];
    for (int32_t base = 0; base < n;) {
        // Runs of mask bytes 0 (the destination stays) and 255 (weight a).
        const uint8_t edge = m[base];
        if (edge == 255 || edge == 0) {
            const int32_t len = ops.runOf(m + base, n - base, edge);
            if (len >= kMinRun || len == n - base) {
                if (edge == 255) {
                    if (a == 255)
                        std::memcpy(dst + size_t(base) * 3, src + size_t(base) * 3, size_t(len) * 3);
                    else
                        ops.mixConst(dst + size_t(base) * 3, src + size_t(base) * 3, size_t(len) * 3, a);
                    if constexpr (Alpha) {
                        if (a == 255)
                            std::memset(trans + base, 0, size_t(len));
                        else
                            ops.scaleBytes(trans + base, size_t(len), uint8_t(255 - a));
                    }
                }
                base += len;
                continue;
            }
        }
        const int32_t c = std::min(kChunk, n - base);
        ops.mixMasked(dst + size_t(base) * 3, src + size_t(base) * 3, m + base, c, a, w);
        if constexpr (Alpha) {
            uint8_t* t = trans + base;
            for (int32_t i = 0; i < c; ++i)
                t[i] = uint8_t(div255(uint16_t(t[i] * (255 - w[i]))));
        }
        base += c;
    }
}

// One row of one tile: n pixels from src into dst (and trans), mask bytes m.
template <Src K, bool Masked, bool Alpha>
void blendRow(const BlendRowOps& ops, uint8_t* dst, uint8_t* trans, const uint8_t* src, const uint8_t* m, int32_t n,
              const QimPalette* pal, uint8_t a) {
    const Tables& t = tables();
    constexpr uint32_t bpp = K == Src::Palette || K == Src::Grey ? 1 : K == Src::Rgb24 ? 3 : K == Src::Rgb32 ? 4 : 6;
    if constexpr (!Masked) {
        if (a == 255) {
            if constexpr (K == Src::Rgb24) {
                std::memcpy(dst, src, size_t(n) * 3);
            } else {
                for (int32_t i = 0; i < n; ++i, dst += 3, src += bpp)
                    fetch<K>(src, pal, dst[0], dst[1], dst[2]);
            }
            if constexpr (Alpha)
                std::memset(trans, 0, size_t(n));
            return;
        }
    }
    if constexpr (K == Src::Rgb24) {
        blendRow24<Masked, Alpha>(ops, dst, trans, src, m, n, a);
        return;
    }
    const uint8_t* mulU = nullptr;
    const uint8_t* mulInv = nullptr;
    for (int32_t i = 0; i < n; ++i, dst += 3, src += bpp) {
        uint8_t u = a;
        if constexpr (Masked)
            u = a == 255 ? m[i] : t.mul[m[i]][a];
        mulU = t.mul[u];
        mulInv = t.mul[255 - u];
        uint8_t b, g, r;
        fetch<K>(src, pal, b, g, r);
        // mul is symmetric, so mul[src][u] reads as mul[u][src].
        dst[0] = uint8_t(mulU[b] + mulInv[dst[0]]);
        dst[1] = uint8_t(mulU[g] + mulInv[dst[1]]);
        dst[2] = uint8_t(mulU[r] + mulInv[dst[2]]);
        if constexpr (Alpha)
            trans[i] = mulInv[trans[i]];
    }
}

template <bool Masked, bool Alpha>
void blendRowDispatch(const BlendRowOps& ops, Src k, uint8_t* dst, uint8_t* trans, const uint8_t* src, const uint8_t* m,
                      int32_t n, const QimPalette* pal, uint8_t a) {
    switch (k) {
    case Src::Palette: return blendRow<Src::Palette, Masked, Alpha>(ops, dst, trans, src, m, n, pal, a);
    case Src::Grey: return blendRow<Src::Grey, Masked, Alpha>(ops, dst, trans, src, m, n, pal, a);
    case Src::Rgb24: return blendRow<Src::Rgb24, Masked, Alpha>(ops, dst, trans, src, m, n, pal, a);
    case Src::Rgb32: return blendRow<Src::Rgb32, Masked, Alpha>(ops, dst, trans, src, m, n, pal, a);
    case Src::Rgb48: return blendRow<Src::Rgb48, Masked, Alpha>(ops, dst, trans, src, m, n, pal, a);
    }
}

// Finds the tiles of the grid cells (j0..j1) x (r0..r1) of a layer in one
// walk of its list: the cell at column j, row r is the pixel block number
// j + r x c. Each tile found is locked; cells past the end of the list stay
// null.
void findTiles(QimLayer* X, int32_t c, int32_t r0, int32_t r1, int32_t j0, int32_t j1,
               std::vector<QimBlockInfo*>& out) {
    out.assign(size_t(r1 - r0 + 1) * size_t(j1 - j0 + 1), nullptr);
    QimBlockHeader* cursor = nullptr;
    int64_t at = 0;  // number of the block the cursor stands on
    size_t k = 0;
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t j = j0; j <= j1; ++j, ++k) {
            const int64_t want = int64_t(j) + int64_t(r) * c;
            QimBlockInfo* b = FindBlockOfKind(X, QBK_PIXELS, &cursor, uint32_t(cursor ? want - at : want));
            if (!b)
                return;
            out[k] = b;
            at = want;
        }
}

// A layer blended over an area, with the tiles (and mask tiles) under the
// area found and locked once, so that the area can be blended a band of
// rows at a time. release() unlocks them.
struct LayerBlend {
    BlendArgs args;
    bool masked = false, alpha = false;
    RECT E{}, Q{};    // clipped: E's top-left pixel takes Q's
    RECT area{};      // in layer coordinates; empty: nothing to blend
    Src kind = Src::Rgb24;
    uint32_t bpp = 3;
    std::vector<QimBlockInfo*> tiles, mtiles;  // the grid cells under the area, row by row
    int32_t gridCols = 0;
    std::vector<RECT> rowSpan;  // per grid row: top and bottom its tiles reach (left, right unused)
    // Where destination pixel (rowsLeft, rowsTop) is written, and the bytes
    // from one row to the next: dst's own rows, or a band the caller moves.
    uint8_t* rows = nullptr;
    size_t rowStride = 0;
    int32_t rowsLeft = 0, rowsTop = 0;

    void release() {
        for (QimBlockInfo* b : tiles)
            qimUnlockBlock(b);
        for (QimBlockInfo* b : mtiles)
            qimUnlockBlock(b);
        tiles.clear();
        mtiles.clear();
    }
};

// Clipping and tile lookup; false when nothing is to be blended.
bool prepareBlend(LayerBlend& lb, const BlendArgs& args, bool Masked, bool Alpha) {
    lb.args = args;
    lb.masked = Masked;
    lb.alpha = Alpha;
    lb.area = RECT{0, 0, 0, 0};
    QimBlockInfo* D = args.dst;
    QimLayer* X = args.layer;
    RECT E = args.dstRect;
    RECT Q = args.srcRect;
    const int32_t bw = D ? blockWidth(D) : args.dstW, bh = D ? blockHeight(D) : args.dstH;
    if (E.left >= bw || E.top >= bh || Q.left >= X->width || Q.top >= X->height)
        return false;
    if (E.left < 0) {
        Q.left -= E.left;
        E.left = 0;
    }
    if (E.top < 0) {
        Q.top -= E.top;
        E.top = 0;
    }
    if (Q.left < 0) {
        E.left -= Q.left;
        Q.left = 0;
    }
    if (Q.top < 0) {
        E.top -= Q.top;
        Q.top = 0;
    }
    // The area is also kept inside the destination block (and the
    // transparency block), so no kernel writes past them.
    int32_t cols = std::min(E.right - E.left, std::min(X->width, Q.right) - Q.left);
    int32_t rows = std::min(E.bottom - E.top, std::min(X->height, Q.bottom) - Q.top);
    cols = std::min(cols, bw - E.left);
    rows = std::min(rows, bh - E.top);
    if (Alpha) {
        cols = std::min(cols, blockWidth(args.trans) - E.left);
        rows = std::min(rows, blockHeight(args.trans) - E.top);
    }
    if (cols <= 0 || rows <= 0)
        return false;
    const int32_t tw = X->tileW, th = X->tileH;
    if (tw <= 0 || th <= 0)
        qimThrow(QERR_FAIL);
    if (X->tileColumns == 0)
        X->tileColumns = int32_t(ceilDiv(X->width, tw));
    const int32_t c = X->tileColumns;
    lb.kind = sourceKind(X, X->depth == 0 ? 24 : uint32_t(X->depth));
    lb.bpp = sourceBpp(lb.kind);
    lb.E = E;
    lb.Q = Q;
    if (D) {
        checkPixelRows(D, 3);
        lb.rows = qimBlockPixels(D);
    }
    lb.rowStride = size_t(bw) * 3;
    if (Alpha)
        checkPixelRows(args.trans, 1);
    const RECT area{Q.left, Q.top, Q.left + cols, Q.top + rows};
    const int32_t r0 = area.top / th, r1 = (area.bottom - 1) / th;
    const int32_t j0 = area.left / tw, j1 = (area.right - 1) / tw;
    findTiles(X, c, r0, r1, j0, j1, lb.tiles);
    if (Masked)
        findTiles(args.mask, c, r0, r1, j0, j1, lb.mtiles);
    // The rows each grid row's tiles reach, so that a band visits only the
    // grid rows that can hold its pixels.
    lb.gridCols = j1 - j0 + 1;
    lb.rowSpan.assign(size_t(r1 - r0 + 1), RECT{0, INT32_MAX, 0, INT32_MIN});
    for (size_t k = 0; k < lb.tiles.size(); ++k)
        if (QimBlockInfo* t = lb.tiles[k]) {
            RECT& span = lb.rowSpan[k / size_t(lb.gridCols)];
            span.top = std::min(span.top, t->rect.top);
            span.bottom = std::max(span.bottom, t->rect.bottom);
        }
    lb.area = area;
    return true;
}

// Source rows read ahead of the one blended.
constexpr int32_t kAhead = 8;

// Blends the rows of the area that land on destination rows [from, to).
// With overs (24-bit layers of the same tiles and area, bottom first), this
// layer is an opaque copy and each of them is blended onto it in the same
// pass, every row read from all the sources at once: a first unmasked one
// mixed straight from both rows, the others over the row while it is in the
// cache.
using Overs = std::vector<const LayerBlend*>;
constexpr size_t kMaxOvers = 8;
template <bool Masked, bool Alpha>
void runBlendRows(LayerBlend& lb, int32_t from, int32_t to, const Overs* overs = nullptr) {
    const RECT& E = lb.E;
    const RECT& Q = lb.Q;
    RECT band = lb.area;
    band.top = int32_t(std::max<int64_t>(band.top, int64_t(from) - E.top + Q.top));
    band.bottom = int32_t(std::min<int64_t>(band.bottom, int64_t(to) - E.top + Q.top));
    if (band.top >= band.bottom)
        return;
    const uint32_t bpp = lb.bpp;
    const BlendRowOps& ops = blendRowOps();
    for (size_t k = 0; k < lb.tiles.size(); ++k) {
        const RECT& span = lb.rowSpan[k / size_t(lb.gridCols)];
        if (span.bottom <= band.top || span.top >= band.bottom) {
            k += size_t(lb.gridCols) - 1 - k % size_t(lb.gridCols);  // on to the next grid row
            continue;
        }
        QimBlockInfo* tile = lb.tiles[k];
        QimBlockInfo* mtile = Masked ? lb.mtiles[k] : nullptr;
        if (!tile || (Masked && !mtile))
            continue;  // a missing tile is skipped
        RECT part;
        if (!qimIntersectRect(&part, &tile->rect, &band))
            continue;
        if constexpr (Masked) {
            if (!qimIntersectRect(&part, &part, &mtile->rect))
                continue;
            checkPixelRows(mtile, 1);
        }
        checkPixelRows(tile, bpp);
        // The tiles (and mask tiles) of the layers blended in this pass.
        const uint8_t* overPixels[kMaxOvers];
        const uint8_t* overMasks[kMaxOvers];
        const size_t nOvers = overs ? overs->size() : 0;
        for (size_t o = 0; o < nOvers; ++o) {
            const LayerBlend& ob = *(*overs)[o];
            overPixels[o] = qimBlockPixels(ob.tiles[k]);
            overMasks[o] = ob.masked ? qimBlockPixels(ob.mtiles[k]) : nullptr;
        }
        const size_t tileRow = size_t(blockWidth(tile)) * bpp;
        const int32_t n = part.right - part.left;
        // The processor's prefetcher stops at page edges, and a tile's rows
        // run over several pages: the rows a few ahead are asked for early.
        const int32_t aheadEnd = std::min(tile->rect.bottom, lb.area.bottom);
        const size_t rowBytes = size_t(n) * bpp;
        for (int32_t y = part.top; y < part.bottom; ++y) {
            const int32_t dy = E.top + (y - Q.top), dx = E.left + (part.left - Q.left);
            uint8_t* dst = lb.rows + size_t(dy - lb.rowsTop) * lb.rowStride + size_t(dx - lb.rowsLeft) * 3;
            const uint8_t* src =
                qimBlockPixels(tile) + size_t(y - tile->rect.top) * tileRow + size_t(part.left - tile->rect.left) * bpp;
            if (y + kAhead < aheadEnd)
                for (size_t o = 0; o < rowBytes; o += 64)
                    __builtin_prefetch(src + size_t(kAhead) * tileRow + o);
            const uint8_t* m = nullptr;
            if constexpr (Masked)
                m = qimBlockPixels(mtile) + size_t(y - mtile->rect.top) * size_t(blockWidth(mtile)) +
                    size_t(part.left - mtile->rect.left);
            uint8_t* tr = nullptr;
            if constexpr (Alpha)
                tr = qimBlockPixels(lb.args.trans) + size_t(dy) * size_t(blockWidth(lb.args.trans)) + size_t(dx);
            if constexpr (!Masked && !Alpha) {
                if (nOvers) {
                    const size_t at = size_t(src - qimBlockPixels(tile));
                    for (size_t o = 0; o < nOvers; ++o) {
                        const uint8_t* top = overPixels[o] + at;
                        const uint8_t* om = overMasks[o] ? overMasks[o] + at / 3 : nullptr;
                        if (y + kAhead < aheadEnd) {
                            for (size_t b = 0; b < rowBytes; b += 64)
                                __builtin_prefetch(top + size_t(kAhead) * tileRow + b);
                            if (om)
                                for (size_t b = 0; b < size_t(n); b += 64)
                                    __builtin_prefetch(om + size_t(kAhead) * (tileRow / 3) + b);
                        }
                        const uint8_t a = (*overs)[o]->args.opacity;
                        if (o == 0 && !om) {
                            ops.mixOver(dst, top, src, rowBytes, a);
                            continue;
                        }
                        if (o == 0)
                            std::memcpy(dst, src, rowBytes);
                        if (om)
                            blendRow24<true, false>(ops, dst, nullptr, top, om, n, a);
                        else
                            blendRow24<false, false>(ops, dst, nullptr, top, nullptr, n, a);
                    }
                    continue;
                }
            }
            blendRowDispatch<Masked, Alpha>(ops, lb.kind, dst, tr, src, m, n, lb.args.palette, lb.args.opacity);
        }
    }
}

// Whether over can be blended onto lb in lb's own pass: lb an opaque
// unmasked 24-bit copy, over 24 bits, both without coverage, over the same
// area of tiles (and mask tiles) of the same places and sizes.
bool fusable(const LayerBlend& lb, const LayerBlend& over) {
    if (lb.area.left >= lb.area.right || lb.masked || lb.alpha || over.alpha ||
        lb.kind != Src::Rgb24 || over.kind != Src::Rgb24 || lb.args.opacity != 255 ||
        std::memcmp(&lb.area, &over.area, sizeof(RECT)) != 0 || std::memcmp(&lb.E, &over.E, sizeof(RECT)) != 0 ||
        std::memcmp(&lb.Q, &over.Q, sizeof(RECT)) != 0 || lb.tiles.size() != over.tiles.size())
        return false;
    for (size_t k = 0; k < lb.tiles.size(); ++k) {
        const QimBlockInfo* a = lb.tiles[k];
        const QimBlockInfo* b = over.tiles[k];
        if (!a || !b || std::memcmp(&a->rect, &b->rect, sizeof(RECT)) != 0)
            return false;
        if (over.masked) {
            const QimBlockInfo* m = over.mtiles[k];
            if (!m || std::memcmp(&m->rect, &a->rect, sizeof(RECT)) != 0)
                return false;
            checkPixelRows(const_cast<QimBlockInfo*>(m), 1);
        }
    }
    return true;
}

void runBlend(LayerBlend& lb, int32_t from, int32_t to, const Overs* overs = nullptr) {
    if (lb.area.left >= lb.area.right)
        return;
    if (overs && !overs->empty()) {
        runBlendRows<false, false>(lb, from, to, overs);
        return;
    }
    if (lb.masked && lb.alpha)
        runBlendRows<true, true>(lb, from, to);
    else if (lb.masked)
        runBlendRows<true, false>(lb, from, to);
    else if (lb.alpha)
        runBlendRows<false, true>(lb, from, to);
    else
        runBlendRows<false, false>(lb, from, to);
}

void blendLayer(const BlendArgs& args, bool masked, bool alpha) {
    LayerBlend lb;
    guarded(
        [&] {
            if (prepareBlend(lb, args, masked, alpha))
                runBlend(lb, INT32_MIN, INT32_MAX);
        },
        [&] { lb.release(); });
    lb.release();
}

}  // namespace

namespace qim {

const uint8_t (*mulTable())[256] { return tables().mul; }
const uint8_t (*screenTable())[256] { return tables().screen; }

void BlendLayer(const BlendArgs& a) { blendLayer(a, false, false); }
void BlendLayerAlpha(const BlendArgs& a) { blendLayer(a, false, true); }
void BlendLayerMasked(const BlendArgs& a) { blendLayer(a, true, false); }
void BlendLayerMaskedAlpha(const BlendArgs& a) { blendLayer(a, true, true); }

namespace {

// The destination of a compose: a block, or (block null) only a size, its
// rows composed a band at a time elsewhere.
struct Canvas {
    QimBlockInfo* block;
    int32_t w, h;
};

// FillBackground; with inside false the part P is left as it is (a layer
// that covers it completely is drawn there next).
void fillRect(QimBlockInfo* block, RECT S, uint32_t co, RECT P, uint32_t cg, bool inside) {
    const int32_t bw = blockWidth(block), bh = blockHeight(block);
    S.left = std::max(S.left, 0);
    S.top = std::max(S.top, 0);
    S.right = std::min(S.right, bw);
    S.bottom = std::min(S.bottom, bh);
    if (S.left >= S.right || S.top >= S.bottom)
        return;
    checkPixelRows(block, 3);
    P.left = std::clamp(P.left, S.left, S.right);
    P.right = std::clamp(P.right, P.left, S.right);
    P.top = std::clamp(P.top, S.top, S.bottom);
    P.bottom = std::clamp(P.bottom, P.top, S.bottom);
    // Each colour as 16 pixels (48 bytes), copied whole along a row.
    uint8_t outer[48], ground[48];
    for (int32_t i = 0; i < 16; ++i)
        for (int32_t k = 0; k < 3; ++k) {
            outer[i * 3 + k] = uint8_t(co >> (8 * k));
            ground[i * 3 + k] = uint8_t(cg >> (8 * k));
        }
    const size_t rowLen = size_t(bw) * 3;
    auto fill = [&](uint8_t* p, int32_t from, int32_t to, const uint8_t* c) {
        uint8_t* q = p + size_t(from) * 3;
        size_t left = size_t(std::max(to - from, 0)) * 3;
        for (; left >= 48; left -= 48, q += 48)
            std::memcpy(q, c, 48);
        std::memcpy(q, c, left);
    };
    // Two row patterns (one outside P, one crossing it), each made once and
    // copied to every row that needs it.
    uint8_t* rows = qimBlockPixels(block);
    const size_t from = size_t(S.left) * 3, bytes = size_t(S.right - S.left) * 3;
    int32_t outerRow = -1, crossRow = -1;
    for (int32_t y = S.top; y < S.bottom; ++y) {
        uint8_t* row = rows + size_t(y) * rowLen;
        const bool crosses = !(y < P.top || y >= P.bottom || P.left == P.right);
        int32_t& made = crosses ? crossRow : outerRow;
        if (made >= 0) {
            std::memcpy(row + from, rows + size_t(made) * rowLen + from, bytes);
            continue;
        }
        if (!crosses) {
            fill(row, S.left, S.right, outer);
        } else if (inside) {
            fill(row, S.left, P.left, outer);
            fill(row, P.left, P.right, ground);
            fill(row, P.right, S.right, outer);
        } else {
            fill(row, S.left, P.left, outer);
            fill(row, P.right, S.right, outer);
            continue;  // the pattern row lacks P: never copied
        }
        made = y;
    }
}

// Whether layer i, blended over P, replaces every pixel of P whatever lies
// below: opacity 255, every tile (and mask tile) under P present, and the
// mask, if any, 255 throughout. The layers below it then need no blending.
bool coversWhole(const Canvas& target, QimBlockInfo* ttarget, QimView* V, QimPicture* pic, int32_t i, uint32_t L,
                 const RECT& P, int32_t baseX, int32_t baseY) {
    if (i <= V->visibilityLength && V->visibility[i - 1] == 0)
        return false;
    QimLayer* X = qimGetLayer(pic, i);
    if (!X || X->opacity != 255)
        return false;
    QimLayer* ML = X->mask ? GetReducedCopy(X->mask, L) : nullptr;
    QimLayer* XL = GetReducedCopy(X, L);
    const RECT none{0, 0, 0, 0};
    RefreshReducedCopy(XL, &none);
    // The layer must reach over all of P, and P lie inside the blocks, so
    // that no clipping leaves a pixel out.
    if (XL->originX > P.left || XL->originY > P.top || XL->originX + XL->width < P.right ||
        XL->originY + XL->height < P.bottom)
        return false;
    const RECT E{P.left - baseX, P.top - baseY, P.right - baseX, P.bottom - baseY};
    auto inside = [&](int32_t w, int32_t h) { return E.left >= 0 && E.top >= 0 && E.right <= w && E.bottom <= h; };
    if (!inside(target.w, target.h) || (ttarget && !inside(blockWidth(ttarget), blockHeight(ttarget))))
        return false;
    const RECT area{P.left - XL->originX, P.top - XL->originY, P.right - XL->originX, P.bottom - XL->originY};
    RefreshReducedCopy(XL, &area);
    const int32_t tw = XL->tileW, th = XL->tileH;
    if (tw <= 0 || th <= 0)
        return false;
    const int32_t c = XL->tileColumns ? XL->tileColumns : int32_t(ceilDiv(XL->width, tw));
    const int32_t r0 = area.top / th, r1 = (area.bottom - 1) / th;
    const int32_t j0 = area.left / tw, j1 = (area.right - 1) / tw;
    // One walk of each list: the cell at column j, row r is pixel block
    // number j + r x c.
    QimBlockHeader* cursor = nullptr;
    QimBlockHeader* mcursor = nullptr;
    int64_t at = 0;
    for (int32_t r = r0; r <= r1; ++r) {
        for (int32_t j = j0; j <= j1; ++j) {
            const int64_t want = int64_t(j) + int64_t(r) * c;
            const uint32_t count = uint32_t(cursor ? want - at : want);
            at = want;
            QimBlockInfo* tile = FindBlockOfKind(XL, QBK_PIXELS, &cursor, count);
            QimBlockInfo* mtile = ML && tile ? FindBlockOfKind(ML, QBK_PIXELS, &mcursor, count) : nullptr;
            // The part of the area this grid cell holds must lie in the tile
            // (and in the mask tile), and the mask be 255 over it.
            const RECT cell{std::max(area.left, j * tw), std::max(area.top, r * th), std::min(area.right, (j + 1) * tw),
                            std::min(area.bottom, (r + 1) * th)};
            auto holds = [&](const QimBlockInfo* b, uint32_t bpp) {
                return b && b->rect.left <= cell.left && b->rect.top <= cell.top && b->rect.right >= cell.right &&
                       b->rect.bottom >= cell.bottom &&
                       uint64_t(blockWidth(b)) * uint64_t(blockHeight(b)) * bpp + sizeof(QimBlockInfo) <=
                           uint64_t(qimBlockHandle(const_cast<QimBlockInfo*>(b))->dataSize);
            };
            const uint32_t depth = XL->depth == 0 ? 24 : uint32_t(XL->depth);
            bool ok = holds(tile, sourceBpp(sourceKind(XL, depth))) && (!ML || holds(mtile, 1));
            if (ok && ML) {
                for (int32_t y = cell.top; ok && y < cell.bottom; ++y) {
                    const uint8_t* m = qimBlockPixels(mtile) + size_t(y - mtile->rect.top) * size_t(blockWidth(mtile)) +
                                       size_t(cell.left - mtile->rect.left);
                    ok = blendRowOps().runOf(m, cell.right - cell.left, 255) == cell.right - cell.left;
                }
            }
            qimUnlockBlock(tile);
            qimUnlockBlock(mtile);
            if (!ok)
                return false;
        }
    }
    return true;
}

}  // namespace

void FillBackground(QimBlockInfo* block, RECT S, uint32_t co, RECT P, uint32_t cg) {
    fillRect(block, S, co, P, cg, true);
}

namespace {

// Nearest-neighbour copy of the source rows [rowFrom, rowTo) of a w x h
// source: every destination row that takes one of them. Source row
// firstRow lies at srcRows (the source may be held a band at a time). With
// stream, each row is made in a line buffer and streamed past the caches.
void scaleCopyRows(QimBlockInfo* dst, int32_t x0, int32_t y0, const uint8_t* srcRows, int64_t w, int64_t h,
                   int64_t firstRow, int32_t num, int32_t den, uint32_t bpp, int64_t rowFrom, int64_t rowTo,
                   bool stream) {
    const int64_t dw = blockWidth(dst), dh = blockHeight(dst);
    checkPixelRows(dst, bpp);
    auto range = [&](int64_t o, int64_t size, int64_t limit, int64_t& from, int64_t& to) {
        from = std::max<int64_t>(o, 0);
        to = den < num ? std::min<int64_t>(limit, (o * den + size * num) / den) : std::min<int64_t>(limit, o + num * size / den);
    };
    auto source = [&](int64_t j, int64_t o, int64_t size) {
        int64_t s = den < num ? (j - o) * den / num : den * j / num - o * den / num;
        return std::clamp<int64_t>(s, 0, size - 1);
    };
    int64_t xf, xt, yf, yt;
    range(x0, w, dw, xf, xt);
    range(y0, h, dh, yf, yt);
    if (xf >= xt || yf >= yt || w <= 0 || h <= 0)
        return;
    // Source columns are the same for every row: computed once.
    std::vector<uint32_t> cols(size_t(xt - xf));
    for (int64_t j = xf; j < xt; ++j)
        cols[size_t(j - xf)] = uint32_t(source(j, x0, w)) * bpp;
    const size_t srcRow = size_t(w) * bpp, dstRow = size_t(dw) * bpp;
    const size_t n = cols.size();
    // Pixels whose source and destination both have a byte to spare behind
    // them are moved as four bytes; the next pixel overwrites the extra one.
    size_t wide = 0;
    if (bpp == 3)
        while (wide + 1 < n && cols[wide] + 4 <= srcRow)
            ++wide;
    // Enlarged twice across: from column `lead` on, `pairs` source pixels in
    // a row each fill two neighbouring columns, and are doubled whole.
    size_t lead = n >= 2 && cols[0] == cols[1] ? 0 : 1, pairs = 0;
    if (bpp == 3) {
        while (lead + 2 * pairs + 1 < n && cols[lead + 2 * pairs] == cols[lead] + 3 * pairs &&
               cols[lead + 2 * pairs + 1] == cols[lead + 2 * pairs])
            ++pairs;
        if (pairs < 8)
            pairs = 0;
    }
    const BlendRowOps& ops = blendRowOps();
    thread_local std::vector<uint8_t> line;
    if (stream && line.size() < n * bpp)
        line.resize(n * bpp);
    int64_t lastSource = -1;
    for (int64_t i = yf; i < yt; ++i) {
        const int64_t si = source(i, y0, h);
        if (si < rowFrom || si >= rowTo)
            continue;
        uint8_t* const row = qimBlockPixels(dst) + size_t(i) * dstRow + size_t(xf) * bpp;
        if (si == lastSource) {
            // Same source row as the row above: that row again.
            if (stream)
                ops.streamBytes(row, line.data(), n * bpp);
            else
                std::memcpy(row, row - dstRow, n * bpp);
            continue;
        }
        lastSource = si;
        uint8_t* d = stream ? line.data() : row;
        const uint8_t* s = srcRows + size_t(si - firstRow) * srcRow;
        size_t k = 0;
        if (pairs) {
            if (lead)
                std::memcpy(d, s + cols[0], 3);
            ops.doublePixels(d + 3 * lead, s + cols[lead], pairs);
            k = lead + 2 * pairs;
            d += 3 * k;
        }
        if (bpp == 3) {
            // Two pixels as one eight-byte store while a third follows to
            // overwrite its last two bytes.
            for (; k + 1 < wide && k + 2 < n; k += 2, d += 6) {
                uint32_t a, b;
                std::memcpy(&a, s + cols[k], 4);
                std::memcpy(&b, s + cols[k + 1], 4);
                const uint64_t two = (a & 0xFFFFFFu) | (uint64_t(b) << 24);
                std::memcpy(d, &two, 8);
            }
            for (; k < wide; ++k, d += 3) {
                uint32_t px;
                std::memcpy(&px, s + cols[k], 4);
                std::memcpy(d, &px, 4);
            }
            for (; k < n; ++k, d += 3)
                std::memcpy(d, s + cols[k], 3);
        } else if (bpp == 1) {
            for (; k < n; ++k)
                d[k] = s[cols[k]];
        } else {
            for (; k < n; ++k, d += bpp)
                std::memcpy(d, s + cols[k], bpp);
        }
        if (stream)
            ops.streamBytes(row, line.data(), n * bpp);
    }
}

}  // namespace

void ScaleCopy24(QimBlockInfo* dst, int32_t x0, int32_t y0, QimBlockInfo* src, int32_t num, int32_t den) {
    checkPixelRows(src, 3);
    scaleCopyRows(dst, x0, y0, qimBlockPixels(src), blockWidth(src), blockHeight(src), 0, num, den, 3, INT64_MIN,
                  INT64_MAX, false);
}

void ScaleCopy8(QimBlockInfo* dst, int32_t x0, int32_t y0, QimBlockInfo* src, int32_t num, int32_t den) {
    checkPixelRows(src, 1);
    scaleCopyRows(dst, x0, y0, qimBlockPixels(src), blockWidth(src), blockHeight(src), 0, num, den, 1, INT64_MIN,
                  INT64_MAX, false);
}

QimBlockInfo* makePixelBlock(int32_t w, int32_t h, uint32_t depth) {
    QimBlockInfo* b = qimCreateBlock(int32_t(pixelBlockSize(w, h, depth)), 0);
    b->rect = RECT{0, 0, w, h};
    b->depth = depth;
    return b;
}

namespace {

// Output bytes of one band of rows: little enough to stay in the core's
// second-level cache while every layer is blended into it.
constexpr int64_t kBandBytes = 192 * 1024;
int32_t g_bandRows = 0;  // set: rows of every band

bool hasText(const QimLayer* X) { return X->lastBlock && qimBlockPointer(X->lastBlock)->kind == QBK_TEXT; }

// One layer of a composition: its blend over P (empty when it is hidden, lies
// outside P or under a layer that covers P) and whether text follows it.
struct LayerPass {
    LayerBlend blend;
    QimLayer* X = nullptr;
    uint8_t opacity = 255;
    bool text = false;
    Overs overs;        // the next layers up, blended in this layer's pass
    bool done = false;                 // mixed in the pass of the layer below
};

// covers: the layer was found to replace all of P (coversWhole), so its mask,
// if any, is 255 there and the layer is copied as an unmasked one: the same
// bytes, without reading the mask again.
void prepareLayer(LayerPass& p, const Canvas& target, QimBlockInfo* ttarget, QimView* V, QimPicture* pic, int32_t i,
                  uint32_t L, const RECT& P, int32_t baseX, int32_t baseY, bool blend, bool covers = false) {
    if (i <= V->visibilityLength && V->visibility[i - 1] == 0)
        return;
    QimLayer* X = qimGetLayer(pic, i);
    if (!X)
        return;
    p.X = X;
    p.opacity = X->opacity;
    p.text = hasText(X);
    QimLayer* M = X->mask;
    QimLayer* ML = M ? GetReducedCopy(M, L) : nullptr;
    QimLayer* XL = GetReducedCopy(X, L);
    const RECT none{0, 0, 0, 0};
    RefreshReducedCopy(XL, &none);
    const RECT extent{XL->originX, XL->originY, XL->originX + XL->width, XL->originY + XL->height};
    RECT A;
    if (!qimIntersectRect(&A, &extent, &P))
        return;
    BlendArgs args;
    args.dst = target.block;
    args.dstW = target.w;
    args.dstH = target.h;
    args.dstRect = RECT{A.left - baseX, A.top - baseY, A.right - baseX, A.bottom - baseY};
    args.trans = ttarget;
    args.layer = XL;
    args.srcRect = RECT{A.left - XL->originX, A.top - XL->originY, A.right - XL->originX, A.bottom - XL->originY};
    args.palette = XL->palette;
    args.mask = ML;
    args.opacity = p.opacity;
    RefreshReducedCopy(XL, &args.srcRect);
    if (blend)  // otherwise hidden under a layer that covers all of P
        prepareBlend(p.blend, args, ML != nullptr && !covers, ttarget != nullptr);
}

}  // namespace

void setComposeBandRows(int32_t rows) { g_bandRows = std::max(rows, 0); }

namespace {

// The scaled composes' working blocks, kept per thread between composes so
// that each compose neither faults in fresh pages nor clears them: every
// pixel of one is written (filled, or replaced by a covering layer) before
// it is read. A block is taken out while in use, so a nested compose makes
// its own.
enum Slot { kWhole24, kWhole8, kBand24 };
struct ScratchBlocks {
    QimBlockInfo* kept[3] = {};  // by Slot
    ~ScratchBlocks() {
        for (QimBlockInfo* b : kept)
            qimDeleteBlock(b);
    }
};
thread_local ScratchBlocks g_scratch;

QimBlockInfo* takeScratch(int32_t w, int32_t h, uint32_t depth, Slot slot) {
    QimBlockInfo*& kept = g_scratch.kept[slot];
    QimBlockInfo* b = kept;
    kept = nullptr;
    if (b && uint32_t(qimGetBlockSize(b)) >= pixelBlockSize(w, h, depth)) {
        b->rect = RECT{0, 0, w, h};
        b->depth = depth;
        return b;
    }
    qimDeleteBlock(b);
    return makePixelBlock(w, h, depth);
}

// Larger working blocks (rare, very large views) are not kept.
constexpr int32_t kKeptScratchBytes = 32 << 20;

void giveScratch(QimBlockInfo*& b, Slot slot) {
    if (!b)
        return;
    QimBlockInfo*& kept = g_scratch.kept[slot];
    qimDeleteBlock(kept);
    kept = qimGetBlockSize(b) <= kKeptScratchBytes ? b : nullptr;
    if (!kept)
        qimDeleteBlock(b);
    b = nullptr;
}

}  // namespace

void ComposeRect(QimBlockInfo* D, QimBlockInfo* T, uint32_t co, uint32_t cg, QimView* V, RECT* R) {
    // 1. The part of R still invalid.
    if (!V->invalid)
        V->invalid = qimRegionCreateRect(0, 0, V->width, V->height);
    if (qimRegionIsEmpty(V->invalid))
        return;
    QRGN cut = qimRegionCreateRect(R->left, R->top, R->right, R->bottom);
    guarded([&] { qimRegionSubtract(&V->invalid, &cut); }, [&] { qimRegionDelete(&cut); });
    // A region whose parts were all drawn comes back as the null handle, which
    // would stand for the whole view: keep it as the empty region instead.
    if (!V->invalid)
        V->invalid = qimRegionCreateRect(0, 0, 0, 0);
    RECT* cr = nullptr;
    int32_t cn = 0;
    if (cut) {
        qimRegionGetRect(cut, &cr, &cn);
        *R = cr[0];
    } else {
        *R = RECT{0, 0, 0, 0};
    }
    qimRegionDelete(&cut);
    if (qimIsRectEmpty(R))
        return;

    // 2. Level, source rectangle and placement.
    const int64_t n = V->zoomNum, d = V->zoomDen, ox = V->originX, oy = V->originY;
    if (n <= 0 || d <= 0)
        qimThrow(QERR_FAIL);
    const RECT v{int32_t(R->left + ox), int32_t(R->top + oy), int32_t(R->right + ox), int32_t(R->bottom + oy)};
    uint32_t L = 0;
    int64_t np = n;
    RECT S;
    int32_t offX = 0, offY = 0;
    bool direct = false;
    if (n > d) {
        S = RECT{int32_t(floorDiv(int64_t(v.left) * d, n)), int32_t(floorDiv(int64_t(v.top) * d, n)),
                 int32_t(ceilDiv(int64_t(v.right) * d, n)), int32_t(ceilDiv(int64_t(v.bottom) * d, n))};
        offX = int32_t(int64_t(S.left) * n / d - v.left);
        offY = int32_t(int64_t(S.top) * n / d - v.top);
    } else {
        while (np * 2 <= d && L < 30) {
            np *= 2;
            ++L;
        }
        if (np == d) {
            direct = true;
            S = v;
        } else {
            S = RECT{int32_t(floorDiv(int64_t(v.left) * d, np)), int32_t(floorDiv(int64_t(v.top) * d, np)),
                     int32_t(ceilDiv(int64_t(v.right) * d, np)), int32_t(ceilDiv(int64_t(v.bottom) * d, np))};
            if (R->left != 0)
                S.left = int32_t(floorDiv(ox * d, np) + int64_t(R->left) * d / np);
            if (R->top != 0)
                S.top = int32_t(floorDiv(oy * d, np) + int64_t(R->top) * d / np);
        }
    }
    if (S.right <= S.left || S.bottom <= S.top)
        return;

    QimPicture* pic = V->picture;
    // A stack with text is drawn whole after each text layer, so it is
    // composed into the whole target; any other a band at a time into a
    // small block that stays in the cache, each band then placed in D.
    bool text = false;
    if (pic)
        for (int32_t i = 1; i <= pic->layerCount && !text; ++i)
            if (!(i <= V->visibilityLength && V->visibility[i - 1] == 0))
                if (QimLayer* X = qimGetLayer(pic, i))
                    text = hasText(X);
    const int32_t Sw = S.right - S.left, Sh = S.bottom - S.top;
    Canvas target{D, blockWidth(D), blockHeight(D)};
    QimBlockInfo* ttarget = T;
    QimBlockInfo* tmp = nullptr;
    QimBlockInfo* tmpT = nullptr;
    QimBlockInfo* bandBlock = nullptr;
    std::vector<LayerPass> passes;
    const BlendRowOps& ops = blendRowOps();
    guarded(
        [&] {
            // Where the target's pixel (0, 0) lies in level-L coordinates.
            int32_t baseX = S.left, baseY = S.top;
            if (direct) {
                baseX = int32_t(ox);
                baseY = int32_t(oy);
                if (T) {
                    QimBlockInfo* t = T;
                    checkPixelRows(t, 1);
                    const int32_t tw = blockWidth(t), th = blockHeight(t);
                    for (int32_t y = std::max(R->top, 0); y < std::min(R->bottom, th); ++y)
                        std::memset(qimBlockPixels(t) + size_t(y) * size_t(tw) + size_t(std::max(R->left, 0)), 255,
                                    size_t(std::max(0, std::min(R->right, tw) - std::max(R->left, 0))));
                }
            } else {
                if (text) {
                    tmp = takeScratch(Sw, Sh, 24, kWhole24);
                    target = Canvas{tmp, Sw, Sh};
                } else {
                    target = Canvas{nullptr, Sw, Sh};
                }
                if (T) {
                    tmpT = takeScratch(Sw, Sh, 8, kWhole8);
                    std::memset(qimBlockPixels(tmpT), 255, size_t(Sw) * size_t(Sh));
                    ttarget = tmpT;
                }
            }
            // 3. and 4. Picture rectangle and fills.
            const int32_t Pw = pic ? pic->width >> L : 0, Ph = pic ? pic->height >> L : 0;
            RECT P;
            const RECT whole{0, 0, Pw, Ph};
            if (!qimIntersectRect(&P, &S, &whole))
                P = RECT{S.left, S.top, S.left, S.top};
            // The highest layer that replaces all of P: nothing under it
            // shows, so neither the ground nor the layers below are drawn.
            int32_t cover = 0;
            if (pic && !qimIsRectEmpty(&P))
                for (int32_t i = 1; i <= pic->layerCount && cover == 0; ++i)
                    if (coversWhole(target, ttarget, V, pic, i, L, P, baseX, baseY))
                        cover = i;
            // 5. Layers, from the bottom of the stack to the top, found and
            // brought up to date before any is blended.
            if (pic && !qimIsRectEmpty(&P))
                for (int32_t i = pic->layerCount; i >= 1; --i) {
                    passes.emplace_back();
                    prepareLayer(passes.back(), target, ttarget, V, pic, i, L, P, baseX, baseY,
                                 cover == 0 || i <= cover, i == cover);
                }
            // 4. to 6. a band of rows at a time: the band is filled, every
            // layer blended into it and the band placed while it is still in
            // the cache. Text is drawn over the whole of P after its layer,
            // so a stack with text is done as one band, in place.
            const int64_t rowBytes = int64_t(Sw) * (ttarget ? 4 : 3);
            int32_t band = g_bandRows > 0 ? g_bandRows
                                          : int32_t(std::clamp<int64_t>(kBandBytes / std::max<int64_t>(rowBytes, 1), 4, 1 << 20));
            band = std::min(band, Sh);
            if (text)
                band = Sh;
            else
                bandBlock = takeScratch(Sw, band, 24, kBand24);
            const RECT Pt{P.left - baseX, P.top - baseY, P.right - baseX, P.bottom - baseY};
            // An opaque copy with a layer of the same tiles mixed straight
            // over it: one pass instead of two over the band.
            if (!text)
                for (size_t k = 0; k < passes.size(); ++k)
                    for (size_t j = k + 1; !passes[k].done && j < passes.size() && passes[k].overs.size() < kMaxOvers;
                         ++j) {
                        if (!fusable(passes[k].blend, passes[j].blend))
                            break;
                        passes[k].overs.push_back(&passes[j].blend);
                        passes[j].done = true;
                    }
            for (int32_t top = S.top; top < S.bottom; top = top + std::min(band, S.bottom - top)) {
                const int32_t bottom = top + std::min(band, S.bottom - top);
                // The band's rows in target coordinates: [t0, t1), from column x0.
                const int32_t t0 = top - baseY, t1 = bottom - baseY, x0 = S.left - baseX;
                if (bandBlock) {
                    for (LayerPass& p : passes) {
                        p.blend.rows = qimBlockPixels(bandBlock);
                        p.blend.rowStride = size_t(Sw) * 3;
                        p.blend.rowsLeft = x0;
                        p.blend.rowsTop = t0;
                    }
                    fillRect(bandBlock, RECT{0, 0, Sw, bottom - top}, co,
                             RECT{Pt.left - x0, Pt.top - t0, Pt.right - x0, Pt.bottom - t0}, cg, cover == 0);
                } else {
                    fillRect(target.block, RECT{x0, t0, S.right - baseX, t1}, co, Pt, cg, cover == 0);
                }
                for (LayerPass& p : passes) {
                    if (!p.done)
                        runBlend(p.blend, t0, t1, &p.overs);
                    if (p.text)
                        composeText(target.block, ttarget, p.X, L, P, baseX, baseY, p.opacity);
                }
                if (direct && bandBlock) {
                    // The band's part inside D, row by row.
                    const int32_t c0 = std::max(x0, 0), c1 = std::min(S.right - baseX, target.w);
                    checkPixelRows(D, 3);
                    for (int32_t y = std::max(t0, 0); c0 < c1 && y < std::min(t1, target.h); ++y)
                        ops.streamBytes(qimBlockPixels(D) + (size_t(y) * size_t(target.w) + size_t(c0)) * 3,
                                        qimBlockPixels(bandBlock) + (size_t(y - t0) * size_t(Sw) + size_t(c0 - x0)) * 3,
                                        size_t(c1 - c0) * 3);
                } else if (!direct) {
                    const uint8_t* rows = bandBlock ? qimBlockPixels(bandBlock) : qimBlockPixels(tmp);
                    scaleCopyRows(D, R->left + offX, R->top + offY, rows, Sw, Sh, bandBlock ? top - S.top : 0,
                                  int32_t(np), int32_t(d), 3, top - S.top, bottom - S.top, bandBlock != nullptr);
                    if (tmpT)
                        scaleCopyRows(T, R->left + offX, R->top + offY, qimBlockPixels(tmpT), Sw, Sh, 0, int32_t(np),
                                      int32_t(d), 1, top - S.top, bottom - S.top, false);
                }
            }
            ops.streamFence();
        },
        [&] {
            ops.streamFence();
            for (LayerPass& p : passes)
                p.blend.release();
            giveScratch(tmp, kWhole24);
            giveScratch(tmpT, kWhole8);
            giveScratch(bandBlock, kBand24);
        });
    for (LayerPass& p : passes)
        p.blend.release();
    giveScratch(tmp, kWhole24);
    giveScratch(tmpT, kWhole8);
    giveScratch(bandBlock, kBand24);
}

void composeLayer(QimBlockInfo* target, QimBlockInfo* ttarget, QimView* V, QimPicture* pic, int32_t i, uint32_t L,
                  const RECT& P, int32_t baseX, int32_t baseY, bool blend) {
    LayerPass p;
    guarded(
        [&] {
            prepareLayer(p, Canvas{target, blockWidth(target), blockHeight(target)}, ttarget, V, pic, i, L, P, baseX,
                         baseY, blend);
            runBlend(p.blend, INT32_MIN, INT32_MAX);
            p.blend.release();
            if (p.text)
                composeText(target, ttarget, p.X, L, P, baseX, baseY, p.opacity);
        },
        [&] { p.blend.release(); });
}

}  // namespace qim
