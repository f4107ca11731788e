/*
 * Draws images whose transparency lies in a separate mask: a 24-bit image and an 8-bit mask form a
 * pair, and text is rendered into such a pair before it is placed. Stretched drawing goes through
 * sliceAxis, which maps target columns and rows back to source ones. The Convert functions and
 * PaintDibOnDib change dst and return that same handle, while the Render, Resize and
 * MakeTransparent functions make new blocks that the caller frees. Some functions count rows from
 * the top and others in memory order.
 */
#include "support/ImagePair.h"

#include "support/Dib.h"

#include "orlo/OrloDLL.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Mask coverage as a blend weight: 255 counts as fully opaque.
inline int coverage(int m) { return m == 255 ? 256 : m; }

// The weight a runs from 0 to 256, and 256 copies s exactly, which is why coverage turns 255 into
// 256. With a 128, s 200 and d 100 the result is (25600 + 12800) / 256 = 150.
inline void blendPixel(BYTE* d, const BYTE* s, int a) {
    for (int k = 0; k < 3; ++k)
        d[k] = static_cast<BYTE>((a * s[k] + (256 - a) * d[k]) / 256);
}

// One axis of a nine-slice stretch: the source index for every target index.
// Source length n with bands a (start) and b (end), target length N. Source k
// below a goes to k, k from n - b on to k + N - n, and a middle k covers the
// targets [a + M (k - a) / m, a + M (k - a + 1) / m). Bands that do not fit
// the source or the target shrink in proportion first, so no write can fall
// outside the target.
std::vector<int> sliceAxis(int n, int a, int b, int N) {
    // With n 10, a 2, b 3 and N 20 the middle grows from 5 to 15: targets 0 and 1 come from the
    // start band, source 2 fills targets 2 to 4, source 6 fills 14 to 16, and 17 to 19 take
    // sources 7 to 9.
    a = std::max(a, 0);
    b = std::max(b, 0);
    auto fit = [&](int length) {
        if (a + b > length) {
            int total = a + b;
            a = static_cast<int>(int64_t(a) * length / total);
            b = length - a;
        }
    };
    // Fitting to the source and then to the target only shrinks the bands, so afterwards both
    // lengths hold them. Bands 6 and 4 on a length of 5 become 3 and 2.
    fit(n);
    fit(N);
    const int m = n - a - b;
    const int M = N - a - b;
    std::vector<int> map(N, -1);
    for (int k = 0; k < a; ++k)
        map[k] = k;
    for (int k = n - b; k < n; ++k)
        map[k + N - n] = k;
    if (m > 0) {
        for (int k = a; k < n - b; ++k) {
            // The end of one source pixel is the start of the next, so the middle has no gaps.
            // When it shrinks, some ranges are empty and those source pixels are dropped.
            int t0 = a + static_cast<int>(int64_t(M) * (k - a) / m);
            int t1 = a + static_cast<int>(int64_t(M) * (k - a + 1) / m);
            for (int t = t0; t < t1; ++t)
                map[t] = k;
        }
    }
    // A source without a middle leaves the target's middle to its nearest band.
    for (int t = 0; t < N; ++t)
        if (map[t] < 0)
            map[t] = a > 0 ? a - 1 : std::min(n - 1, n - b);
    return map;
}

// The mask sets the drawn size, and the image may be larger but not smaller, so loops over the
// mask stay inside the image.
bool pairFormats(const DibView& image, const DibView& mask) {
    return image && mask && image.bitCount == 24 && mask.bitCount == 8 && image.width >= mask.width &&
           image.height >= mask.height;
}

HGLOBAL makeTextObject(const char* text, const LOGFONTA* font, COLORREF colour, int wrapWidth) {
    HGLOBAL t = OrloTextNew(0, 0, text, 24, font, colour);
    if (t && wrapWidth != -1) {
        OrloTextSetWrapping(t, 1);
        OrloTextSetWrappingWidth(t, wrapWidth);
    }
    return t;
}

}  // namespace

// Overwrites both handles without freeing them, so out must not own blocks on entry. The result
// reports only that out was given.
int NewImagePair(ImagePair* out, int w, int h) {
    if (!out)
        return 0;
    out->image = OrloDibNew(w, h, 24, 0, RGB(255, 255, 255));
    out->mask = OrloDibNew(w, h, 8, 0, RGB(0, 0, 0));
    return 1;
}

void FreeImagePair(ImagePair* pair) {
    if (!pair)
        return;
    if (pair->image)
        GlobalFree(pair->image);
    if (pair->mask)
        GlobalFree(pair->mask);
    pair->image = pair->mask = nullptr;
}

// The size is the mask's, as in the drawing loops, and 0 by 0 when it cannot be read. A null pair
// leaves w and h unwritten.
void GetSkinImageSize(const ImagePair* pair, int* w, int* h) {
    if (!pair)
        return;
    DibView m(pair->mask);
    if (w)
        *w = m ? m.width : 0;
    if (h)
        *h = m ? m.height : 0;
}

int ResizeImagePair(ImagePair* out, const ImagePair* src, const SIZE* size, const int margins[4]) {
    if (!out || !src)
        return 0;
    out->image = ResizeDibKeepBorders(src->image, size, margins);
    if (!out->image)
        return 0;
    out->mask = ResizeDibKeepBorders(src->mask, size, margins);
    return out->mask ? 1 : 0;
}

// Margins are left, bottom, right and top, since rows are mapped in memory order. Depths below 8
// are refused because pixels are copied as whole bytes.
HGLOBAL ResizeDibKeepBorders(HGLOBAL src, const SIZE* size, const int margins[4]) {
    if (!size || !margins || size->cx <= 0 || size->cy <= 0)
        return nullptr;
    DibView s(src);
    if (!s || s.bitCount < 8)
        return nullptr;
    HGLOBAL out = NewDibLike(s, size->cx, size->cy, false);
    if (!out)
        return nullptr;
    DibView d(out);
    // Rows in memory order: the second margin is the bottom band.
    std::vector<int> cols = sliceAxis(s.width, margins[0], margins[2], d.width);
    std::vector<int> rows = sliceAxis(s.height, margins[1], margins[3], d.height);
    const int bpp = s.bitCount / 8;
    for (int r = 0; r < d.height; ++r) {
        const BYTE* sr = s.row(rows[r]);
        BYTE* dr = d.row(r);
        for (int c = 0; c < d.width; ++c)
            std::memcpy(dr + c * bpp, sr + cols[c] * bpp, bpp);
    }
    return out;
}

// Stretches the pair over rect and blends it into dst, which is returned. A rectangle too small
// for its two opposite margins is refused with null; one that hangs over the edge of dst is
// clipped pixel by pixel.
HGLOBAL COrloExtention::ConvertByResampleHMask2(HGLOBAL dst, HGLOBAL image, HGLOBAL mask, const RECT* rect,
                                                const int margins[4]) {
    if (!rect || !margins)
        return nullptr;
    DibView d(dst), im(image), m(mask);
    if (!d || d.bitCount != 24 || !pairFormats(im, m))
        return nullptr;
    const int W = rect->right - rect->left, H = rect->bottom - rect->top;
    if (W <= 0 || H <= 0 || W < margins[0] + margins[2] || H < margins[1] + margins[3])
        return nullptr;
    std::vector<int> cols = sliceAxis(m.width, margins[0], margins[2], W);
    std::vector<int> rows = sliceAxis(m.height, margins[1], margins[3], H);
    // Target row r counts from the rectangle's bottom, in memory order.
    const int firstRow = d.height - rect->bottom;
    for (int r = 0; r < H; ++r) {
        int dy = firstRow + r;
        if (dy < 0 || dy >= d.height)
            continue;
        const BYTE* ir = im.row(rows[r]);
        const BYTE* mr = m.row(rows[r]);
        BYTE* dr = d.row(dy);
        for (int c = 0; c < W; ++c) {
            int dx = rect->left + c;
            if (dx < 0 || dx >= d.width)
                continue;
            int a = coverage(mr[cols[c]]);
            if (a)
                blendPixel(dr + 3 * dx, ir + 3 * cols[c], a);
        }
    }
    return dst;
}

HGLOBAL ConvertImagePairByResampleHMask(HGLOBAL dst, const ImagePair* pair, const RECT* rect, const int margins[4]) {
    if (!pair)
        return nullptr;
    return COrloExtention::ConvertByResampleHMask2(dst, pair->image, pair->mask, rect, margins);
}

// Like ConvertByResampleHMask2, but the result is a new DIB of rect's size with the background
// copied in first, and background stays unchanged. Where rect reaches outside the background, the
// base stays zero, which is black. The margins here read left, top, right, bottom.
HGLOBAL RenderResampleHMask(HGLOBAL background, HGLOBAL image, HGLOBAL mask, const RECT* rect, const int margins[4]) {
    if (!rect || !margins || rect->right <= rect->left || rect->bottom <= rect->top)
        return nullptr;
    DibView bg(background), im(image), m(mask);
    if (!bg || bg.bitCount != 24 || !pairFormats(im, m))
        return nullptr;
    const int W = rect->right - rect->left, H = rect->bottom - rect->top;
    HGLOBAL out = NewDibLike(im, W, H, false);
    if (!out)
        return nullptr;
    DibView d(out);
    // Rows from the top: the second margin is the top band.
    std::vector<int> cols = sliceAxis(m.width, margins[0], margins[2], W);
    std::vector<int> rows = sliceAxis(m.height, margins[1], margins[3], H);
    for (int y = 0; y < H; ++y) {
        BYTE* dr = d.rowFromTop(y);
        int by = rect->top + y;
        if (by >= 0 && by < bg.height) {
            int x0 = std::max(0, -static_cast<int>(rect->left));
            int x1 = std::min(W, bg.width - static_cast<int>(rect->left));
            if (x0 < x1)
                std::memcpy(dr + 3 * x0, bg.rowFromTop(by) + 3 * (rect->left + x0), SIZE_T(x1 - x0) * 3);
        }
        // The image may be taller than the mask, and both are aligned at memory row 0: with a mask
        // height of 10, the mask's top row pairs with image row 9 even if the image has 12 rows.
        const BYTE* ir = im.row(m.height - 1 - rows[y]);
        const BYTE* mr = m.rowFromTop(rows[y]);
        for (int x = 0; x < W; ++x) {
            int a = coverage(mr[cols[x]]);
            if (a)
                blendPixel(dr + 3 * x, ir + 3 * cols[x], a);
        }
    }
    return out;
}

HGLOBAL RenderResampleHMaskPair(HGLOBAL background, const ImagePair* pair, const RECT* rect, const int margins[4]) {
    if (!pair)
        return nullptr;
    return RenderResampleHMask(background, pair->image, pair->mask, rect, margins);
}

// Blends the pair unscaled with its top-left corner at x, y of dst and clips what falls outside.
// Null means that the formats did not match and dst is unchanged.
HGLOBAL COrloExtention::ConvertByHollowMask2(HGLOBAL dst, HGLOBAL image, HGLOBAL mask, int x, int y) {
    DibView d(dst), im(image), m(mask);
    if (!d || d.bitCount != 24 || !pairFormats(im, m))
        return nullptr;
    for (int py = 0; py < m.height; ++py) {
        int dy = y + py;
        if (dy < 0 || dy >= d.height)
            continue;
        const BYTE* mr = m.rowFromTop(py);
        const BYTE* ir = im.row(m.height - 1 - py);
        BYTE* dr = d.rowFromTop(dy);
        for (int px = 0; px < m.width; ++px) {
            int dx = x + px;
            if (dx < 0 || dx >= d.width)
                continue;
            int a = coverage(mr[px]);
            if (a)
                blendPixel(dr + 3 * dx, ir + 3 * px, a);
        }
    }
    return dst;
}

HGLOBAL COrloExtention::ConvertByHollowMask(HGLOBAL dst, const ImagePair* pair, int x, int y) {
    if (!pair)
        return nullptr;
    return ConvertByHollowMask2(dst, pair->image, pair->mask, x, y);
}

// Cuts rect out of dst into a new DIB and blends the pair over that copy, so dst is only read. A
// null rect means all of dst; one that is empty or not fully inside gives null.
HGLOBAL COrloExtention::MakeTransparentDibEx2(HGLOBAL dst, HGLOBAL image, HGLOBAL mask, const RECT* rect) {
    DibView d(dst), im(image), m(mask);
    if (!d || d.bitCount != 24 || !pairFormats(im, m))
        return nullptr;
    RECT r = rect ? *rect : RECT{0, 0, d.width, d.height};
    if (r.left < 0 || r.top < 0 || r.right > d.width || r.bottom > d.height || r.right <= r.left ||
        r.bottom <= r.top)
        return nullptr;
    const int W = r.right - r.left, H = r.bottom - r.top;
    HGLOBAL out = NewDibLike(d, W, H, false);
    if (!out)
        return nullptr;
    DibView o(out);
    // Memory row k of the result is memory row (height - bottom + k) of dst;
    // the pair's bottom-left sits at the result's bottom-left.
    for (int k = 0; k < H; ++k) {
        BYTE* orow = o.row(k);
        std::memcpy(orow, d.row(d.height - r.bottom + k) + 3 * r.left, SIZE_T(W) * 3);
        if (k >= m.height)
            continue;
        const BYTE* mr = m.row(k);
        const BYTE* ir = im.row(k);
        for (int c = 0; c < std::min(W, m.width); ++c) {
            int a = coverage(mr[c]);
            if (a)
                blendPixel(orow + 3 * c, ir + 3 * c, a);
        }
    }
    return out;
}

HGLOBAL COrloExtention::MakeTransparentDibEx(HGLOBAL dst, const ImagePair* pair, const RECT* rect) {
    if (!pair)
        return nullptr;
    return MakeTransparentDibEx2(dst, pair->image, pair->mask, rect);
}

// An opaque copy that uses only left and bottom of rect: src is neither scaled nor cut to the
// rectangle, only clipped to dst. Both must have the same depth, but colour tables are not
// compared.
HGLOBAL COrloExtention::PaintDibOnDib(HGLOBAL dst, HGLOBAL src, const RECT* rect) {
    if (!rect)
        return nullptr;
    DibView d(dst), s(src);
    if (!d || !s || d.bitCount != s.bitCount || d.bitCount < 8)
        return nullptr;
    const int bpp = d.bitCount / 8;
    const int firstRow = d.height - rect->bottom;
    for (int r = 0; r < s.height; ++r) {
        int dy = firstRow + r;
        if (dy < 0 || dy >= d.height)
            continue;
        int c0 = std::max(0, -static_cast<int>(rect->left));
        int c1 = std::min(s.width, d.width - static_cast<int>(rect->left));
        if (c0 < c1)
            std::memcpy(d.row(dy) + (rect->left + c0) * bpp, s.row(r) + c0 * bpp, SIZE_T(c1 - c0) * bpp);
    }
    return dst;
}

int PaintImagePairOnPair(ImagePair* dst, const ImagePair* src, const RECT* rect) {
    if (!dst || !src)
        return 0;
    DibView di(dst->image), dm(dst->mask), si(src->image), sm(src->mask);
    if (!di || !dm || !si || !sm || di.bitCount != 24 || si.bitCount != 24 || dm.bitCount != 8 || sm.bitCount != 8)
        return 0;
    if (di.width != dm.width || di.height != dm.height || si.width != sm.width || si.height != sm.height)
        return 0;
    RECT r = rect ? *rect : RECT{0, 0, dm.width, dm.height};
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, dm.width);
    r.bottom = std::min<LONG>(r.bottom, dm.height);
    const int W = std::min<int>(r.right - r.left, sm.width);
    const int H = std::min<int>(r.bottom - r.top, sm.height);
    for (int y = 0; y < H; ++y) {
        BYTE* dir = di.rowFromTop(r.top + y);
        BYTE* dmr = dm.rowFromTop(r.top + y);
        const BYTE* sir = si.rowFromTop(y);
        const BYTE* smr = sm.rowFromTop(y);
        for (int x = 0; x < W; ++x) {
            int s = coverage(smr[x]);
            if (!s)
                continue;
            int d = coverage(dmr[r.left + x]);
            // The source lies over the old content, which keeps only the share the source lets
            // through. With s 128 and d 128, n is 64 and t is 192, so the new colour is two thirds
            // source and one third old. t cannot be 0, as s is at least 1 here.
            int n = (256 - s) * d / 256;
            int t = n + s;
            dmr[r.left + x] = static_cast<BYTE>(std::min(t, 255));
            BYTE* dp = dir + 3 * (r.left + x);
            const BYTE* sp = sir + 3 * x;
            for (int k = 0; k < 3; ++k)
                dp[k] = static_cast<BYTE>((s * sp[k] + n * dp[k]) / t);
        }
    }
    return 1;
}

// Blends one flat colour in place, with the mask as its shape. Opacity above 254 uses the mask as
// it is; a lower one scales it, so opacity 128 and mask 200 give a weight of 100.
int BlendColorThroughMask(HGLOBAL dst, COLORREF colour, HGLOBAL mask, int x, int y, int opacity) {
    DibView d(dst), m(mask);
    if (!d || !m || d.bitCount != 24 || m.bitCount != 8)
        return 0;
    const int c[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
    for (int py = 0; py < m.height; ++py) {
        int dy = y + py;
        if (dy < 0 || dy >= d.height)
            continue;
        const BYTE* mr = m.rowFromTop(py);
        BYTE* dr = d.rowFromTop(dy);
        for (int px = 0; px < m.width; ++px) {
            int dx = x + px;
            if (dx < 0 || dx >= d.width)
                continue;
            int o = opacity > 254 ? mr[px] : opacity * mr[px] / 256;
            if (o <= 0)
                continue;
            BYTE* p = dr + 3 * dx;
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<BYTE>((p[k] * (256 - o) + c[k] * o) / 256);
        }
    }
    return 1;
}

int BlendImagePairToDC(HDC dc, HGLOBAL image, HGLOBAL mask, const POINT* origin) {
    DibView im(image), m(mask);
    if (!pairFormats(im, m))
        return 0;
    const POINT o = origin ? *origin : POINT{0, 0};
    for (int y = 0; y < m.height; ++y) {
        const BYTE* mr = m.rowFromTop(y);
        const BYTE* ir = im.row(m.height - 1 - y);
        for (int x = 0; x < m.width; ++x) {
            int a = coverage(mr[x]);
            if (!a)
                continue;
            COLORREF old = GetPixel(dc, o.x + x, o.y + y);
            if (old == CLR_INVALID)
                continue;
            // Stored as blue, green, red to match the DIB pixel that blendPixel mixes in, hence
            // the reversed order in RGB below.
            BYTE p[3] = {GetBValue(old), GetGValue(old), GetRValue(old)};
            blendPixel(p, ir + 3 * x, a);
            SetPixel(dc, o.x + x, o.y + y, RGB(p[2], p[1], p[0]));
        }
    }
    return 1;
}

void SetDefaultTextParam(TextParam* p) {
    if (!p)
        return;
    p->colour = 0;
    p->hMargin = 0;
    p->vMargin = 0;
    // PlaceTextInBox splits 13 into 1, the left edge, and 12, centred vertically.
    p->format = 13;
    p->reserved[0] = -1;
    p->reserved[1] = 0;
    p->reserved[2] = 0;
    p->reserved[3] = 0x404040;
    p->wrapWidth = -1;
    p->adjust = 0;
}

// Measures by rendering: the text is drawn to a mask and the reported bounds give the size. Null
// or empty text, or a failed render, gives 0 by 0. The result repeats the height, and wrapWidth -1
// means no wrapping.
int COrloExtention::GetStringSize(const char* text, const LOGFONTA* font, int* w, int* h, int wrapWidth) {
    int width = 0, height = 0;
    if (text && *text) {
        HGLOBAL t = makeTextObject(text, font, 0, wrapWidth);
        RECT bounds = {};
        HGLOBAL mask = t ? OrloTextToMask(t, 0, &bounds) : nullptr;
        if (mask) {
            width = bounds.right - bounds.left;
            height = bounds.bottom - bounds.top;
            GlobalFree(mask);
        }
        OrloTextDelete(t);
    }
    if (w)
        *w = width;
    if (h)
        *h = height;
    return height;
}

int MeasureTextWidth(const char* text, const LOGFONTA* font) {
    int w = 0;
    COrloExtention::GetStringSize(text, font, &w, nullptr, -1);
    return w;
}

// Fills the image with the plain text colour and leaves the shape of the letters to the mask. When
// a step fails, FreeImagePair clears the pair, so callers free it only after a 1.
int RenderTextPair(ImagePair* out, HGLOBAL text, RECT* bounds) {
    if (!out || !text)
        return 0;
    RECT r = {};
    out->mask = OrloTextToMask(text, 0, &r);
    if (bounds)
        *bounds = r;
    int w = 0, h = 0;
    if (!out->mask || !OrloDibGetSize(out->mask, &w, &h)) {
        FreeImagePair(out);
        return 0;
    }
    out->image = OrloDibNew(w, h, 24, 0, OrloTextGetColor(text));
    if (!out->image) {
        FreeImagePair(out);
        return 0;
    }
    return 1;
}

// The two low bits of format choose the horizontal place and the next two the vertical one; zero
// bits leave that coordinate at 0. Format 13 with h 50, th 20 and adjust 0 gives x = hMargin and y
// = 15. Text larger than the box can get a negative position when centred or aligned to the far
// edge.
POINT PlaceTextInBox(int w, int h, int tw, int th, const TextParam* p) {
    TextParam defaults;
    if (!p) {
        SetDefaultTextParam(&defaults);
        p = &defaults;
    }
    POINT at = {0, 0};
    switch (p->format & 3) {
    case 1: at.x = p->hMargin; break;
    case 2: at.x = w - p->hMargin - tw; break;
    case 3: at.x = (w - tw) / 2; break;
    default: break;
    }
    switch (p->format & 12) {
    case 4: at.y = p->vMargin + p->adjust / 2; break;
    case 8: at.y = h - p->vMargin - th; break;
    case 12: at.y = (h - th + p->adjust) / 2; break;
    default: break;
    }
    return at;
}

HGLOBAL DrawTextOnDib(HGLOBAL dib, const char* text, const LOGFONTA* font, const TextParam* p) {
    TextParam defaults;
    if (!p) {
        SetDefaultTextParam(&defaults);
        p = &defaults;
    }
    int W = 0, H = 0;
    {
        DibView d(dib);
        if (!d || !text || !*text)
            return dib;
        W = d.width;
        H = d.height;
    }
    HGLOBAL t = makeTextObject(text, font, p->colour, p->wrapWidth);
    ImagePair pair;
    RECT bounds;
    if (t && RenderTextPair(&pair, t, &bounds)) {
        int tw = 0, th = 0;
        GetSkinImageSize(&pair, &tw, &th);
        POINT at = PlaceTextInBox(W, H, tw, th, p);
        COrloExtention::ConvertByHollowMask(dib, &pair, at.x, at.y);
        FreeImagePair(&pair);
    }
    OrloTextDelete(t);
    return dib;
}

HGLOBAL DrawTextInDibRect(HGLOBAL dib, const char* text, const RECT* rect, const LOGFONTA* font, const TextParam* p) {
    int W = 0, H = 0;
    {
        DibView d(dib);
        if (!d)
            return dib;
        W = d.width;
        H = d.height;
    }
    if (!rect || (rect->left == 0 && rect->top == 0 && rect->right == W && rect->bottom == H))
        return DrawTextOnDib(dib, text, font, p);
    // The utility library counts the crop's rows from the bottom.
    HGLOBAL crop = OrloDibCrop(dib, rect->left, H - rect->bottom, rect->right - rect->left, rect->bottom - rect->top);
    if (!crop)
        return dib;
    // Drawing into a crop cuts the text at the rectangle's edges and makes its placement relative
    // to it; the paste then puts the crop back where it came from.
    DrawTextOnDib(crop, text, font, p);
    COrloExtention::PaintDibOnDib(dib, crop, rect);
    GlobalFree(crop);
    return dib;
}

// Composites onto both image and mask, so text also becomes visible where the pair was
// transparent. A 1 means only that pair was given; empty text and a failed render return it too.
int DrawTextOnImagePair(ImagePair* pair, const char* text, const LOGFONTA* font, const RECT* rect,
                        const TextParam* p) {
    if (!pair)
        return 0;
    TextParam defaults;
    if (!p) {
        SetDefaultTextParam(&defaults);
        p = &defaults;
    }
    int W = 0, H = 0;
    GetSkinImageSize(pair, &W, &H);
    RECT box = rect ? *rect : RECT{0, 0, W, H};
    if (!text || !*text)
        return 1;
    HGLOBAL t = makeTextObject(text, font, p->colour, p->wrapWidth);
    ImagePair textPair;
    RECT bounds;
    if (t && RenderTextPair(&textPair, t, &bounds)) {
        int tw = 0, th = 0;
        GetSkinImageSize(&textPair, &tw, &th);
        POINT at = PlaceTextInBox(box.right - box.left, box.bottom - box.top, tw, th, p);
        // The rectangle has exactly the text's size, so text larger than the box is not cut at the
        // box, only at the pair's edges.
        RECT place = {box.left + at.x, box.top + at.y, box.left + at.x + tw, box.top + at.y + th};
        PaintImagePairOnPair(pair, &textPair, &place);
        FreeImagePair(&textPair);
    }
    OrloTextDelete(t);
    return 1;
}
