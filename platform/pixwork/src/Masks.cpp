// Mask operations, colour fills through masks, seed fills, soft edges and
// shadows.
#include "pixwork/Pixwork.h"

#include "Blur_p.h"
#include "DibBlock.h"
#include "Masks_p.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

using namespace pixwork;

namespace {

void setMask(const Raster& m, int x, int y, int v) {
    if (m.bitCount == 1)
        SetMaskBit(m.row(y), x, v >= 128);
    else
        m.row(y)[x] = BYTE(v);
}

// A mask value of `m` at (x, y), 0 outside it.
int maskAt(const Raster& m, int x, int y) {
    if (x < 0 || y < 0 || x >= m.width || y >= m.height)
        return 0;
    return MaskValue(m, x, y);
}

// 1-bit masks made here carry black and white; 8-bit ones a grey ramp.
NewDib newMask(int w, int h, int bits) { return NewDib(w, h, bits, bits == 1 ? BlackWhite() : GreyRamp(), bits == 1 ? 2 : 256); }

}  // namespace

HGLOBAL ProcessMaskOperation(HGLOBAL mask, HGLOBAL other, int x, int y, int operation) {
    DibView a(mask), b(other);
    if (!a || !b || !IsMaskDepth(a.bitCount) || !IsMaskDepth(b.bitCount))
        return nullptr;
    const Raster ra = rasterOf(a), rb = rasterOf(b);
    // The result's rectangle in `mask`'s coordinates.
    int64_t left, bottom, right, top;
    switch (operation) {
    case 0:
        left = std::min<int64_t>(0, x);
        bottom = std::min<int64_t>(0, y);
        right = std::max<int64_t>(ra.width, int64_t(x) + rb.width);
        top = std::max<int64_t>(ra.height, int64_t(y) + rb.height);
        break;
    case 1:
        left = x;
        bottom = y;
        right = int64_t(x) + rb.width;
        top = int64_t(y) + rb.height;
        break;
    case 3:
        left = 0;
        bottom = 0;
        right = ra.width;
        top = ra.height;
        break;
    default:
        return nullptr;
    }
    if (!SizeFits(right - left, top - bottom))
        return nullptr;
    const int w = int(right - left), h = int(top - bottom);
    NewDib out = newMask(w, h, a.bitCount);
    if (!out)
        return nullptr;
    const Raster& ro = out.raster();
    for (int j = 0; j < h; ++j) {
        const int ay = int(bottom) + j;  // row in `mask`
        const int by = ay - y;           // row in `other`
        for (int i = 0; i < w; ++i) {
            const int ax = int(left) + i;
            const int va = maskAt(ra, ax, ay);
            const int vb = maskAt(rb, ax - x, by);
            int v;
            if (operation == 0)
                v = std::max(va, vb);
            else if (operation == 1)
                v = std::min(va, vb);
            else
                v = std::min(va, 255 - vb);
            if (v)
                setMask(ro, i, j, v);
        }
    }
    return out.release();
}

HGLOBAL ProcessFillColor(HGLOBAL dib, HGLOBAL mask, POINT at, COLORREF colour, int flag) {
    DibView d(dib), m(mask);
    if (!d || !m || !IsImageDepth(d.bitCount) || !IsMaskDepth(m.bitCount))
        return nullptr;
    NewDib out(d, d.width, d.height);
    if (!out)
        return nullptr;
    const Raster src = rasterOf(d), rm = rasterOf(m), dst = out.raster();
    const int c = src.bytesPerPixel();
    const BYTE paint[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
    if (rm.bitCount == 1) {
        // A 1-bit mask weighs 0 or 255, so each pixel is either kept or the
        // colour itself: copy the row, then paint the pixels it picks.
        const BYTE px[3] = {c == 1 ? GetRValue(colour) : paint[0], paint[1], paint[2]};
        for (int y = 0; y < src.height; ++y) {
            BYTE* o = dst.row(y);
            std::memcpy(o, src.row(y), size_t(src.width) * c);
            const int my = y - at.y;
            const BYTE* mr = my >= 0 && my < rm.height ? rm.row(my) : nullptr;
            for (int x = 0; x < src.width; ++x) {
                const int mx = x - at.x;
                const bool set = mr && mx >= 0 && mx < rm.width && MaskBit(mr, mx);
                if (set == (flag != 0))
                    std::memcpy(o + size_t(x) * c, px, size_t(c));
            }
        }
        return out.release();
    }
    for (int y = 0; y < src.height; ++y) {
        const BYTE* s = src.row(y);
        BYTE* o = dst.row(y);
        std::memcpy(o, s, size_t(src.width) * c);
        for (int x = 0; x < src.width; ++x) {
            int weight = maskAt(rm, x - at.x, y - at.y);
            if (!flag)
                weight = 255 - weight;
            if (!weight)
                continue;
            for (int ch = 0; ch < c; ++ch) {
                const int p = c == 1 ? GetRValue(colour) : paint[ch];
                BYTE& v = o[size_t(x) * c + ch];
                v = BYTE((p * weight + v * (255 - weight) + 127) / 255);
            }
        }
    }
    return out.release();
}

namespace {

// Sets bits l..r (inclusive) of a 1-bit row, whole bytes at a time.
void SetMaskBits(BYTE* row, int l, int r) {
    const int lb = l >> 3, rb = r >> 3;
    const BYTE head = BYTE(0xFF >> (l & 7)), tail = BYTE(0xFF << (7 - (r & 7)));
    if (lb == rb) {
        row[lb] |= BYTE(head & tail);
        return;
    }
    row[lb] |= head;
    if (rb > lb + 1)
        std::memset(row + lb + 1, 0xFF, size_t(rb - lb - 1));
    row[rb] |= tail;
}

// The first pixel from x to r (inclusive) whose bit is clear; r + 1 if none.
// Set bytes are passed over whole.
int NextClearBit(const BYTE* row, int x, int r) {
    while (x <= r) {
        if ((x & 7) == 0 && x + 7 <= r && row[x >> 3] == 0xFF) {
            x += 8;
            continue;
        }
        if (!MaskBit(row, x))
            return x;
        ++x;
    }
    return r + 1;
}

// Which pixels of the image a region may take in: the colour within the
// tolerances of the seed's (a table per channel, so a test is three loads),
// the layer mask not 0 there when there is one, and not taken yet. CH is
// the image's bytes per pixel, MASK the layer mask's depth (0 for none), so
// the tests carry no branches on either.
template <int CH, int MASK>
class RegionTest {
public:
    RegionTest(const Raster& image, const Raster* mask, const Raster& region, const BYTE ref[3], const int tol[3])
        : image_(image), mask_(mask), region_(region) {
        for (int ch = 0; ch < 3; ++ch)
            for (int v = 0; v < 256; ++v)
                near_[ch][v] = std::abs(v - int(ref[ch])) <= tol[ch];
    }

    void selectRow(int y) {
        pixels_ = image_.row(y);
        taken_ = region_.row(y);
        if constexpr (MASK != 0)
            maskRow_ = mask_->row(y);
    }
    BYTE* taken() const { return taken_; }

    // Whether pixel x of the selected row may be taken, its bit aside.
    bool fits(int x) const {
        if constexpr (MASK == 1) {
            if (!MaskBit(maskRow_, x))
                return false;
        } else if constexpr (MASK == 8) {
            if (maskRow_[x] == 0)
                return false;
        }
        if constexpr (CH == 1) {
            return near_[0][pixels_[x]];
        } else {
            const BYTE* p = pixels_ + size_t(x) * 3;
            return near_[0][p[0]] & near_[1][p[1]] & near_[2][p[2]];
        }
    }
    bool open(int x) const { return !MaskBit(taken_, x) && fits(x); }

    // The last open pixel of the run that goes on right from r, up to
    // `last`; r itself when r + 1 is not open. Eight pixels whose bits are
    // all clear are tested without their bits.
    int extendRight(int r, int last) const {
        while (r < last) {
            const int x = r + 1;
            if ((x & 7) == 0 && x + 7 <= last && taken_[x >> 3] == 0) {
                int n = 0;
                while (n < 8 && fits(x + n))
                    ++n;
                r += n;
                if (n < 8)
                    return r;
                continue;
            }
            if (!open(x))
                return r;
            r = x;
        }
        return r;
    }

private:
    const Raster& image_;
    const Raster* mask_;
    const Raster& region_;
    const BYTE* pixels_ = nullptr;
    BYTE* taken_ = nullptr;
    const BYTE* maskRow_ = nullptr;
    bool near_[3][256];
};

// A run of taken pixels x l..r on row y, whose rows above and below are
// still to be looked at.
struct Span {
    int y, l, r;
};

// Scanline fill from the seed (x, y), which fits: every span on the stack is
// taken already; popping it takes the open runs that touch it on the rows
// above and below, each run's pixels tested once as it is taken.
template <int CH, int MASK>
void GrowFrom(const Raster& image, const Raster* mask, int x, int y, const BYTE ref[3], const int tol[3],
              const Raster& region) {
    RegionTest<CH, MASK> test(image, mask, region, ref, tol);
    const int last = image.width - 1;
    // Takes the whole run through the open pixel `at` of the selected row.
    auto takeRun = [&](int at, int row) {
        int l = at;
        while (l > 0 && test.open(l - 1))
            --l;
        const int r = test.extendRight(at, last);
        SetMaskBits(test.taken(), l, r);
        return Span{row, l, r};
    };
    test.selectRow(y);
    if (!test.fits(x))
        return;
    std::vector<Span> stack;
    stack.push_back(takeRun(x, y));
    while (!stack.empty()) {
        const Span s = stack.back();
        stack.pop_back();
        for (int ny : {s.y - 1, s.y + 1}) {
            if (ny < 0 || ny >= image.height)
                continue;
            test.selectRow(ny);
            for (int i = NextClearBit(test.taken(), s.l, s.r); i <= s.r; i = NextClearBit(test.taken(), i + 1, s.r)) {
                if (!test.fits(i))
                    continue;
                const Span run = takeRun(i, ny);
                stack.push_back(run);
                i = run.r;
            }
        }
    }
}

template <int CH>
void GrowFrom(const Raster& image, const Raster* mask, int x, int y, const BYTE ref[3], const int tol[3],
              const Raster& region) {
    if (!mask)
        GrowFrom<CH, 0>(image, mask, x, y, ref, tol, region);
    else if (mask->bitCount == 1)
        GrowFrom<CH, 1>(image, mask, x, y, ref, tol, region);
    else
        GrowFrom<CH, 8>(image, mask, x, y, ref, tol, region);
}

}  // namespace

namespace pixwork {

bool GrowRegion(const Raster& image, const Raster* mask, int x, int y, const int tolerance[3], const Raster& region) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height)
        return false;
    const int c = image.bytesPerPixel();
    const BYTE* seed = image.row(y) + size_t(x) * c;
    // 8-bit pixels compare their one byte with the first tolerance.
    // Tolerances are given red, green, blue; pixels are stored blue first.
    const BYTE ref[3] = {seed[0], c == 3 ? seed[1] : seed[0], c == 3 ? seed[2] : seed[0]};
    const int tol[3] = {c == 1 ? tolerance[0] : tolerance[2], tolerance[1], tolerance[0]};
    if (c == 1)
        GrowFrom<1>(image, mask, x, y, ref, tol, region);
    else
        GrowFrom<3>(image, mask, x, y, ref, tol, region);
    return true;
}

}  // namespace pixwork

namespace {

// Whether no pixel of the mask is 0.
bool SetsEveryPixel(const Raster& m) {
    for (int y = 0; y < m.height; ++y) {
        const BYTE* row = m.row(y);
        if (m.bitCount == 8) {
            if (std::memchr(row, 0, size_t(m.width)))
                return false;
            continue;
        }
        for (int i = 0; i < m.width / 8; ++i)
            if (row[i] != 0xFF)
                return false;
        for (int x = m.width / 8 * 8; x < m.width; ++x)
            if (!MaskBit(row, x))
                return false;
    }
    return true;
}

HGLOBAL regionMask(const DibView& img, const DibView* mask, int x, int y, int mode, const int tol[3]) {
    if (mode != 1 || !img || !IsImageDepth(img.bitCount))
        return nullptr;
    Raster rm;
    if (mask) {
        if (!*mask || !IsMaskDepth(mask->bitCount) || mask->width != img.width || mask->height != img.height)
            return nullptr;
        rm = rasterOf(*mask);
    }
    NewDib out = newMask(img.width, img.height, 1);
    if (!out)
        return nullptr;
    if (!GrowRegion(rasterOf(img), mask ? &rm : nullptr, x, y, tol, out.raster()))
        return nullptr;
    return out.release();
}

}  // namespace

HGLOBAL CreateMagicMaskFromDib(HGLOBAL dib, int x, int y, int mode, int redTolerance, int greenTolerance,
                               int blueTolerance) {
    DibView v(dib);
    const int tol[3] = {redTolerance, greenTolerance, blueTolerance};
    return regionMask(v, nullptr, x, y, mode, tol);
}

HGLOBAL ProcessSeedRegion(HGLOBAL image, HGLOBAL mask, int x, int y, int mode, int redTolerance, int greenTolerance,
                          int blueTolerance) {
    DibView img(image);
    std::optional<DibView> m;
    if (mask)
        m.emplace(mask);
    // A fitting mask that sets every pixel bounds nothing: the region grows
    // the same without it, and faster.
    if (m && *m && img && IsMaskDepth(m->bitCount) && m->width == img.width && m->height == img.height &&
        SetsEveryPixel(rasterOf(*m)))
        m.reset();
    const int tol[3] = {redTolerance, greenTolerance, blueTolerance};
    return regionMask(img, m ? &*m : nullptr, x, y, mode, tol);
}

int ProcessSeedFill(HGLOBAL image, HGLOBAL mask, int x, int y, int mode, int redTolerance, int greenTolerance,
                    int blueTolerance, COLORREF colour, HGLOBAL* fillImage, HGLOBAL* fillMask) {
    if (fillImage)
        *fillImage = nullptr;
    if (fillMask)
        *fillMask = nullptr;
    if (!fillImage || !fillMask)
        return 0;
    HGLOBAL region = ProcessSeedRegion(image, mask, x, y, mode, redTolerance, greenTolerance, blueTolerance);
    if (!region)
        return 0;
    HGLOBAL painted = ProcessFillColor(image, region, POINT{0, 0}, colour, 1);
    if (!painted) {
        GlobalFree(region);
        return 0;
    }
    *fillImage = painted;
    *fillMask = region;
    return 1;
}

HGLOBAL ProcessSoftEdge(HGLOBAL mask, const tagParamSoftEdge* params) {
    DibView m(mask);
    if (!m || !IsMaskDepth(m.bitCount) || !params)
        return nullptr;
    NewDib out = newMask(m.width, m.height, 8);
    if (!out)
        return nullptr;
    const Raster src = rasterOf(m), dst = out.raster();
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            dst.row(y)[x] = BYTE(MaskValue(src, x, y));
    const int reach = std::clamp(int(params->width), 0, kPixworkMaxBlurRadius);
    if (reach > 0 && !BoxBlur(dst, dst, RadiiForReach(reach)))
        return nullptr;
    return out.release();
}

int GetShadowDib(HGLOBAL mask, HGLOBAL* image, HGLOBAL* shadowMask, const tagParamShadow* params) {
    if (image)
        *image = nullptr;
    if (shadowMask)
        *shadowMask = nullptr;
    DibView m(mask);
    if (!m || !IsMaskDepth(m.bitCount) || !params || !image || !shadowMask)
        return 0;
    const int reach = std::clamp(int(params->blur), 0, kPixworkMaxBlurRadius);
    const int64_t w = int64_t(m.width) + 2 * reach, h = int64_t(m.height) + 2 * reach;
    if (!SizeFits(w, h))
        return 0;
    NewDib sm = newMask(int(w), int(h), 8);
    NewDib si(int(w), int(h), 24);
    if (!sm || !si)
        return 0;
    const Raster src = rasterOf(m), rm = sm.raster(), ri = si.raster();
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            rm.row(y + reach)[x + reach] = BYTE(MaskValue(src, x, y));
    if (reach > 0 && !BoxBlur(rm, rm, RadiiForReach(reach)))
        return 0;
    const COLORREF c = COLORREF(params->colour);
    for (int y = 0; y < ri.height; ++y) {
        BYTE* row = ri.row(y);
        for (int x = 0; x < ri.width; ++x) {
            row[x * 3] = GetBValue(c);
            row[x * 3 + 1] = GetGValue(c);
            row[x * 3 + 2] = GetRValue(c);
        }
    }
    *image = si.release();
    *shadowMask = sm.release();
    return 1;
}
