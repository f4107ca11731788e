// Text rendering: the glyph list and cache, the layout of the glyph cells,
// the box filter, and the image and mask layers the compositor blends.
#include "compose_p.h"
#include "text_p.h"
#include "textrender_p.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace qim;

namespace {

// Turns a text record into an image layer with a mask and blends it into the picture. composeText
// asks RenderTextBlock for the layers; when the record has no render cache, renderRecord builds
// the glyph list, has layoutGlyphs place the cells, draws them into an 8-bit mask and adds a
// shadow through boxFilter. Glyphs, layers and the last position stay in the record, so a moved
// block is shifted rather than drawn again. After a change of text, font or layout the caches must
// be dropped, or the old result stays in use.
constexpr int32_t kCacheGrowth = 32;
constexpr int32_t kUnlimited = 0x3FFFFFFF;

GlyphRasterizer g_rasterizer = rasterizeGlyph;

// Ink is the cell without its margins. The pen advances by ink while whole cells are drawn, so
// neighbours overlap: a 14-wide cell with margins of 2 and 2 moves the pen by 10.
int32_t inkW(const QimGlyph& g) { return g.cellW - g.marginLeft - g.marginRight; }
int32_t inkH(const QimGlyph& g) { return g.cellH - g.marginTop - g.marginBottom; }
bool drawn(const QimGlyph& g) { return g.kind == QGK_CHAR && g.block; }

// Finds or rasterises the glyph of one character through the record's cache.
QimGlyph cachedGlyph(QimTextRecord* r, uint16_t ch) {
    // cachedChars is a counted string: element 0 holds the number of characters, they follow, and
    // a zero closes them. cachedGlyphs runs parallel, character 1 + i belonging to glyph i.
    const int32_t n = r->cachedChars ? r->cachedChars[0] : 0;
    for (int32_t i = 0; i < n; ++i)
        if (r->cachedChars[1 + i] == ch)
            return r->cachedGlyphs[i];
    if (!g_rasterizer)
        qimThrow(QERR_NOPLUGIN);
    QimGlyph g = g_rasterizer(r, ch);
    // The capacity is read back from the heap size, less two units for the count and the closing
    // zero: 32 characters take 68 bytes, and 68 / 2 - 2 gives 32 again.
    const int32_t capacity = r->cachedChars ? int32_t(qimHeapSize(nullptr, r->cachedChars) / 2) - 2 : 0;
    if (n >= capacity) {
        const int32_t cap = capacity + kCacheGrowth;
        // Until the cache holds it, the new glyph's block has no other owner, so a failed
        // allocation must delete it here.
        guarded(
            [&] {
                auto* chars = static_cast<qimStr*>(r->cachedChars ? qimHeapReAlloc(nullptr, r->cachedChars, uint32_t(2 * cap + 4))
                                                                  : qimHeapAlloc(nullptr, uint32_t(2 * cap + 4)));
                if (!r->cachedChars)
                    chars[0] = 0;
                r->cachedChars = chars;
                r->cachedGlyphs = static_cast<QimGlyph*>(
                    r->cachedGlyphs ? qimHeapReAlloc(nullptr, r->cachedGlyphs, uint32_t(sizeof(QimGlyph)) * uint32_t(cap))
                                    : qimHeapAlloc(nullptr, uint32_t(sizeof(QimGlyph)) * uint32_t(cap)));
            },
            [&] { qimDeleteBlock(g.block); });
    }
    r->cachedChars[1 + n] = ch;
    r->cachedChars[0] = uint16_t(n + 1);
    r->cachedChars[2 + n] = 0;
    r->cachedGlyphs[n] = g;
    return g;
}

void buildGlyphList(QimTextRecord* r) {
    if (r->glyphs || !r->text)
        return;
    const int32_t n = r->text[0];
    auto* list = static_cast<QimGlyph*>(qimHeapAlloc(nullptr, uint32_t(sizeof(QimGlyph)) * uint32_t(std::max(n, 1))));
    guarded(
        [&] {
            r->widestAdvance = 0;
            for (int32_t i = 0; i < n; ++i) {
                list[i] = cachedGlyph(r, r->text[1 + i]);
                // The copy points at a block the cache owns; this mark tells whoever frees the
                // list to leave it alone.
                list[i].shared = 1;
                r->widestAdvance = std::max(r->widestAdvance, list[i].advance);
            }
        },
        [&] { qimHeapFree(nullptr, list); });
    // Stored only when complete: if a character fails, the list is freed and the record still has
    // none, while glyphs already cached stay for the next attempt.
    r->glyphs = list;
}

}  // namespace

namespace qim {

// Glyphs already cached keep the shape the previous function gave them. With null, a character not
// yet cached fails with QERR_NOPLUGIN.
void setGlyphRasterizer(GlyphRasterizer fn) { g_rasterizer = fn; }
GlyphRasterizer glyphRasterizer() { return g_rasterizer; }

// Works along and across the line, so horizontal and vertical text share the code. The first pass
// breaks the glyphs into lines and sets positions along, the second centres each cell across its
// line, the third shifts glyphs for alignment. The wrap width is compared with the pen, which
// starts at 2.
Layout layoutGlyphs(const QimGlyph* glyphs, int32_t n, int32_t flags, int32_t wrap, int32_t spacing) {
    const bool vertical = (flags & QTF_VERTICAL) != 0;
    // Along: the direction characters flow; across: the direction lines stack.
    auto along = [&](const QimGlyph& g) { return vertical ? inkH(g) : inkW(g); };
    auto thick = [&](const QimGlyph& g) { return vertical ? inkW(g) : inkH(g); };
    auto cellAcross = [&](const QimGlyph& g) { return vertical ? g.cellW : g.cellH; };
    const int32_t limit = (flags & QTF_WRAP) ? wrap : kUnlimited;

    Layout out;
    out.pos.assign(size_t(n), POINT{0, 0});
    out.placed.assign(size_t(n), false);
    auto place = [&](int32_t i, int32_t pen) {
        // The across coordinate is a placeholder until the thickness of the whole line is known.
        out.pos[size_t(i)] = vertical ? POINT{4, pen} : POINT{pen, 4};
        out.placed[size_t(i)] = true;
    };
    struct Line {
        int32_t first, end;  // glyph indices [first, end)
        int32_t top, thickness, endPen;
    };
    std::vector<Line> lines;
    int32_t lineTop = 2, maxThickness = 0, i = 0;
    // Runs once even for n = 0, so that lines.back() below has an element. Each turn over a
    // non-empty list uses up at least one glyph, which is what ends the loop.
    do {
        Line line{i, -1, lineTop, 0, 2};
        int32_t pen = 2, breakAt = -1, breakPen = 0, placedCount = 0, next = -1;
        for (; i < n; ++i) {
            const QimGlyph& g = glyphs[i];
            if (g.kind == QGK_LINEFEED) {
                line.end = next = i + 1;
                break;
            }
            // A return sits at the pen without moving it. Its whole cell sets the thickness, not
            // its ink, so a line holding nothing else still has height.
            if (g.kind == QGK_RETURN) {
                line.thickness = std::max(line.thickness, cellAcross(g));
                place(i, pen);
                continue;
            }
            if (g.kind == QGK_SPACE) {
                breakAt = i;
                breakPen = pen;
            }
            const int32_t candidate = pen + along(g);
            // With a limit of 50 and glyphs 10 wide, "abc de" puts a, b and c at 2, 12 and 22 and
            // the space at 32; d would reach 52, so the line ends at the space with the pen back
            // at 32, and d opens the next line. placedCount exempts the first glyph, or one wider
            // than the limit would never be placed.
            if (candidate > limit && placedCount > 0) {
                if (breakAt >= line.first) {
                    // The line ends at the space, which is dropped; what
                    // followed it starts the next line.
                    for (int32_t k = breakAt; k < i; ++k)
                        out.placed[size_t(k)] = false;
                    line.end = breakAt;
                    next = breakAt + 1;
                    pen = breakPen;
                } else {
                    line.end = next = i;
                }
                break;
            }
            place(i, pen);
            ++placedCount;
            line.thickness = std::max(line.thickness, thick(g));
            pen = candidate;
            if (candidate > limit) {  // the first glyph of its line stays on it alone
                line.end = next = i + 1;
                break;
            }
        }
        if (next < 0)
            line.end = next = n;
        line.endPen = pen;
        lines.push_back(line);
        maxThickness = std::max(maxThickness, line.thickness);
        lineTop = line.top + line.thickness + spacing;
        i = next;
    } while (i < n);

    int32_t extentAlong = 0;
    for (const Line& l : lines) {
        for (int32_t k = l.first; k < l.end; ++k) {
            if (!out.placed[size_t(k)])
                continue;
            // Centres the cell on the line, 2 further on: top 2, thickness 10 and a cell of 14
            // give 2 + (4 - 14 + 10) / 2 = 2, so ink behind a margin of 2 starts at 4.
            const int32_t across = l.top + (4 - cellAcross(glyphs[k]) + l.thickness) / 2;
            (vertical ? out.pos[size_t(k)].x : out.pos[size_t(k)].y) = across;
        }
        extentAlong = std::max(extentAlong, l.endPen);
    }
    const Line& last = lines.back();
    int32_t extentAcross = last.top + last.thickness;
    if ((flags & QTF_JUSTIFY) && (flags & QTF_WRAP))
        extentAlong = wrap;

    if (!(flags & QTF_LEFT))
        for (const Line& l : lines) {
            // With an extent of 102 and an end pen of 62 the room is 38: right alignment shifts by
            // 38, centring by 19, and justifying four glyphs by 0, 12, 24 and 36, as 38 / 3 is cut
            // to 12. Right and centre apply to horizontal text alone.
            const int32_t room = std::max(0, extentAlong - l.endPen - 2);
            int32_t count = 0;
            for (int32_t k = l.first; k < l.end; ++k)
                count += out.placed[size_t(k)] && glyphs[k].kind != QGK_RETURN;
            int32_t nth = 0;
            for (int32_t k = l.first; k < l.end; ++k) {
                if (!out.placed[size_t(k)])
                    continue;
                int32_t shift = 0;
                if ((flags & QTF_RIGHT) && !vertical)
                    shift = room;
                else if ((flags & QTF_CENTER) && !vertical)
                    shift = room / 2;
                else if (flags & QTF_JUSTIFY)
                    shift = nth * (room / std::max(count - 1, 1));
                if (glyphs[k].kind != QGK_RETURN)
                    ++nth;
                (vertical ? out.pos[size_t(k)].y : out.pos[size_t(k)].x) += shift;
            }
        }

    // A closing line feed adds no entry to lines, so the empty line after it is counted here with
    // the thickness of the thickest line.
    if (n > 0 && glyphs[n - 1].kind == QGK_LINEFEED)
        extentAcross += maxThickness;
    const int32_t w = vertical ? extentAcross : extentAlong;
    const int32_t h = vertical ? extentAlong : extentAcross;
    // Gives a multiple of four that is 5 to 8 above the extent: 97 becomes 104.
    out.width = (w + 8) & ~3;
    out.height = h + 5;
    return out;
}

// Averages rows first and columns second, so a pixel costs 4r reads instead of a full square of
// them, then adds the source pixel k times. The result is larger by the absolute offsets. A
// positive offset moves the filtered picture; with a negative one it stays at 0, and renderRecord
// moves the text instead.
QimBlockInfo* boxFilter(QimBlockInfo* src, int32_t r, int32_t k, int32_t dx, int32_t dy) {
    const int32_t W = src->rect.right - src->rect.left, H = src->rect.bottom - src->rect.top;
    checkPixelRows(src, 1);
    const int32_t OW = W + std::abs(dx), OH = H + std::abs(dy);
    QimBlockInfo* out = makePixelBlock(OW, OH, 8);
    const int32_t px = std::max(dx, 0), py = std::max(dy, 0);
    const uint8_t* s = qimBlockPixels(src);
    uint8_t* o = qimBlockPixels(out);
    // Without a radius this is a shifted copy in which k has no effect, and the divisions by 2 * r
    // below are not reached.
    if (r <= 0) {
        for (int32_t y = 0; y < H; ++y)
            std::memcpy(o + size_t(y + py) * size_t(OW) + size_t(px), s + size_t(y) * size_t(W), size_t(W));
        return out;
    }
    std::vector<int32_t> horiz(size_t(W) * size_t(H));
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            int32_t sum = 0;
            // The window holds 2r samples, x - r to x + r - 1, and repeats the edge pixel outside
            // the block. With r = 1 the row 0, 0, 255 becomes 0, 0, 128; adding r before the
            // division rounds to nearest.
            for (int32_t t = x - r; t < x + r; ++t)
                sum += s[size_t(y) * size_t(W) + size_t(std::clamp(t, 0, W - 1))];
            horiz[size_t(y) * size_t(W) + size_t(x)] = (r + sum) / (2 * r);
        }
    // A positive weight joins the divisor, so a flat area keeps its value: r = 2, k = 4 and 255
    // throughout give (4 + 2040) / 8 = 255. A negative weight does not, and can take the sum below
    // zero, which is stored as 0.
    const int32_t f = k > 0 ? 2 * r + k : 2 * r;
    for (int32_t x = 0; x < W; ++x)
        for (int32_t y = 0; y < H; ++y) {
            int32_t value = 0;
            for (int32_t t = y - r; t < y + r; ++t)
                value += horiz[size_t(std::clamp(t, 0, H - 1)) * size_t(W) + size_t(x)];
            value += k * s[size_t(y) * size_t(W) + size_t(x)];
            o[size_t(y + py) * size_t(OW) + size_t(x + px)] = value < 1 ? 0 : uint8_t(std::min(255, (f / 2 + value) / f));
        }
    return out;
}

}  // namespace qim

namespace {

// A layer of one block covering (0, 0, w, h).
QimLayer* singleBlockLayer(QimBlockInfo* block, int32_t depth) {
    // The layer takes the block over, so renderRecord clears its own pointer after the call.
    QimLayer* l = qimCreateLayer();
    const int32_t w = block->rect.right - block->rect.left, h = block->rect.bottom - block->rect.top;
    l->width = w;
    l->height = h;
    l->depth = depth;
    l->tileW = std::max(w, 1);
    l->tileH = std::max(h, 1);
    qimAttachBlock(block, l);
    return l;
}

// Bytes go blue, green, red. Rows are taken as packed, since p runs on without a step at the end
// of a row.
void fillColour(QimBlockInfo* b, COLORREF c) {
    const size_t n = size_t(b->rect.right - b->rect.left) * size_t(b->rect.bottom - b->rect.top);
    uint8_t* p = qimBlockPixels(b);
    for (size_t i = 0; i < n; ++i, p += 3) {
        p[0] = GetBValue(c);
        p[1] = GetGValue(c);
        p[2] = GetRValue(c);
    }
}

// Lays out and rasterises the record into a fresh image layer with its mask.
QimLayer* renderRecord(QimTextRecord* r, QimBlockInfo* block, int32_t x, int32_t y) {
    // Has to come first, as it also sets widestAdvance, which widens the mask below. A record
    // without text is laid out with n = 0.
    buildGlyphList(r);
    const int32_t n = r->text ? r->text[0] : 0;
    const Layout lay = layoutGlyphs(r->glyphs, n, r->flags, r->wrap, r->spacing);
    // The widest advance is added because a cell can reach beyond the ink the layout measured: 104
    // and 13 give 120. Pixels that still fall outside are skipped when drawing.
    const int32_t mw = std::max(4, (lay.width + r->widestAdvance + 3) & ~3), mh = std::max(1, lay.height);
    const uint8_t(*screen)[256] = screenTable();
    const uint8_t(*mul)[256] = mulTable();

    QimBlockInfo* maskBlock = makePixelBlock(mw, mh, 8);
    QimBlockInfo* imageBlock = nullptr;
    QimLayer* image = nullptr;
    QimLayer* mask = nullptr;
    // The cleanup frees whatever the four pointers above still hold, so each is cleared as soon as
    // another object owns its target.
    guarded(
        [&] {
            int32_t renderedW = 0;
            uint8_t* m = qimBlockPixels(maskBlock);
            for (int32_t i = 0; i < n; ++i) {
                const QimGlyph& g = r->glyphs[i];
                const POINT p = lay.pos[size_t(i)];
                if (!lay.placed[size_t(i)])
                    continue;
                if (g.kind == QGK_SPACE) {
                    renderedW = std::max(renderedW, int32_t(p.x + g.cellW));
                    continue;
                }
                if (!drawn(g))
                    continue;
                checkPixelRows(g.block, 1);
                const uint8_t* cell = qimBlockPixels(g.block);
                for (int32_t cy = 0; cy < g.cellH; ++cy) {
                    const int32_t yy = p.y + cy;
                    if (yy < 0 || yy >= mh)
                        continue;
                    for (int32_t cx = 0; cx < g.cellW; ++cx) {
                        const int32_t xx = p.x + cx;
                        const uint8_t v = cell[size_t(cy) * size_t(g.cellW) + size_t(cx)];
                        if (xx < 0 || xx >= mw || v == 0)
                            continue;
                        uint8_t& d = m[size_t(yy) * size_t(mw) + size_t(xx)];
                        // Cells overlap by their margins, so coverage is combined with what is
                        // there; a plain store would cut into the neighbouring glyph.
                        d = screen[d][v];
                        renderedW = std::max(renderedW, xx);
                    }
                }
            }
            int32_t renderedH = lay.height;
            const int32_t sdx = r->shadow[0], sdy = r->shadow[1];
            // The offsets enlarge the rendered size as soon as any shadow value is set, even at
            // opacity 0, where no shadow is drawn.
            const bool shadow = r->shadow[0] || r->shadow[1] || r->shadow[2] || r->shadow[3];
            if (shadow) {
                renderedW += std::abs(sdx);
                renderedH += std::abs(sdy);
            }
            if (shadow && r->shadowOpacity != 0) {
                QimBlockInfo* s = boxFilter(maskBlock, r->shadow[2], r->shadow[3], sdx, sdy);
                guarded(
                    [&] {
                        const int32_t gw = s->rect.right, gh = s->rect.bottom;
                        uint8_t* sp = qimBlockPixels(s);
                        // Full opacity needs no scaling. The value indexes a table row of 256
                        // entries, so it must lie between 0 and 255.
                        if (r->shadowOpacity != 255)
                            for (size_t i = 0; i < size_t(gw) * size_t(gh); ++i)
                                sp[i] = mul[sp[i]][r->shadowOpacity];
                        imageBlock = makePixelBlock(gw, gh, 24);
                        fillColour(imageBlock, r->shadowColor);
                        // At a shadow offset of -5 the shadow stays at 0 and the text moves right
                        // by 5; at +5 boxFilter has moved the shadow and the text stays.
                        const int32_t tx = std::max(-sdx, 0), ty = std::max(-sdy, 0);
                        uint8_t* ip = qimBlockPixels(imageBlock);
                        const uint8_t tc[3] = {GetBValue(r->color), GetGValue(r->color), GetRValue(r->color)};
                        for (int32_t yy = 0; yy < mh; ++yy)
                            for (int32_t xx = 0; xx < mw; ++xx) {
                                const uint8_t t = m[size_t(yy) * size_t(mw) + size_t(xx)];
                                if (!t)
                                    continue;
                                const size_t at = size_t(yy + ty) * size_t(gw) + size_t(xx + tx);
                                // Joint coverage of text and shadow: 128 over 128 gives 128 + 128
                                // - 64 = 192. Pixels without text keep the shadow's coverage and
                                // colour.
                                const int32_t c = t + sp[at] - t * sp[at] / 255;
                                sp[at] = uint8_t(c);
                                for (int ch = 0; ch < 3; ++ch)
                                    ip[at * 3 + size_t(ch)] = uint8_t(std::min(255, t * tc[ch] / std::max(c, 1)));
                            }
                    },
                    [&] { qimDeleteBlock(s); });
                // Freed only here, because m points into this block throughout the loop above.
                qimDeleteBlock(maskBlock);
                maskBlock = s;
            } else {
                imageBlock = makePixelBlock(mw, mh, 24);
                fillColour(imageBlock, r->color);
            }
            mask = singleBlockLayer(maskBlock, 8);
            maskBlock = nullptr;
            image = singleBlockLayer(imageBlock, 24);
            imageBlock = nullptr;
            qimSetLayerProperty(image, QLP_MASK, &mask, sizeof mask);
            mask = nullptr;
            image->originX = x + block->rect.left;
            image->originY = y + block->rect.top;
            r->renderW = renderedW;
            r->renderH = renderedH;
        },
        [&] {
            qimDeleteBlock(maskBlock);
            qimDeleteBlock(imageBlock);
            qimDeleteLayer(mask);
            qimDeleteLayer(image);
        });
    return image;
}

}  // namespace

namespace qim {

// Callers such as composeText use the layers without freeing them, because they hang on the
// record's render cache. They must not be kept once that cache is dropped.
int RenderTextBlock(QimBlockInfo* block, QimLayer** image, QimLayer** mask, int32_t x, int32_t y, uint32_t level) {
    QimTextRecord* r = recordOf(block);
    if (!r)
        return 0;
    // A block whose text was never set renders as empty text.
    if (!r->font)
        qimThrow(QERR_INTERNAL);
    if (r->renderCache) {
        // Adding only the difference preserves the block's offset within its layer, which went
        // into the origin at rendering: from x = 10 to 25 the origin moves by 15.
        r->renderCache->originX += x - r->lastX;
        r->renderCache->originY += y - r->lastY;
    } else {
        r->renderCache = renderRecord(r, block, x, y);
    }
    r->lastX = x;
    r->lastY = y;
    QimLayer* img = GetReducedCopy(r->renderCache, level);
    RefreshReducedCopy(img, nullptr);
    if (image)
        *image = img;
    if (mask)
        *mask = FindMaskAtLevel(img);
    return 1;
}

void composeText(QimBlockInfo* target, QimBlockInfo* ttarget, QimLayer* X, uint32_t L, const RECT& P, int32_t baseX,
                 int32_t baseY, uint8_t opacity) {
    if (!X->lastBlock || qimBlockPointer(X->lastBlock)->kind != QBK_TEXT)
        return;
    QimLayer* img = nullptr;
    QimLayer* mask = nullptr;
    if (!RenderTextBlock(qimBlockPointer(X->lastBlock), &img, &mask, X->originX, X->originY, L) || !img || !mask)
        return;
    // Text and shadow stay inside the layer's own rectangle (at this level), as its pixels do.
    QimLayer* XL = GetReducedCopy(X, L);
    const RECT layerRect{XL->originX, XL->originY, XL->originX + XL->width, XL->originY + XL->height};
    const RECT extent{img->originX, img->originY, img->originX + img->width, img->originY + img->height};
    RECT inLayer, A;
    if (!qimIntersectRect(&inLayer, &extent, &layerRect) || !qimIntersectRect(&A, &inLayer, &P))
        return;
    BlendArgs args;
    args.dst = target;
    // Both rectangles describe A, here from the target's corner and below from the image's: A.left
    // 40, baseX 32 and an image origin of 30 give 8 in the target and 10 in the source.
    args.dstRect = RECT{A.left - baseX, A.top - baseY, A.right - baseX, A.bottom - baseY};
    args.trans = ttarget;
    args.layer = img;
    args.srcRect = RECT{A.left - img->originX, A.top - img->originY, A.right - img->originX, A.bottom - img->originY};
    args.mask = mask;
    args.opacity = opacity;
    if (ttarget)
        BlendLayerMaskedAlpha(args);
    else
        BlendLayerMasked(args);
}

}  // namespace qim
