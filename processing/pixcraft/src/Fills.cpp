// Bucket, gradient and pattern fills of a layer and its drop shadow.
#include "pixcraft/Pixcraft.h"

#include "pixwork/Pixwork.h"
#include "dib/PackedDib.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

// Frees a DIB handle if there is one.
void FreeDib(HGLOBAL dib) {
    if (dib)
        GlobalFree(dib);
}

// Alpha level of a fill that lets `transparency` percent of the source show,
// 255 * (100 - t) / 100 rounded; percentages outside 0..100 are held there.
int LevelFromTransparency(int transparency) {
    return (25550 - 255 * std::clamp(transparency, 0, 100)) / 100;
}

// Alpha level of a fill shown at `amount` percent.
int LevelFromAmount(int amount) { return (255 * std::clamp(amount, 0, 100) + 50) / 100; }

COLORREF GreyOf(int level) { return static_cast<COLORREF>(level) * 0x010101u; }

// Width, height and horizontal resolution (dots per inch, as the DIB maker
// takes it) of a fill image, read from its header.
struct FillSize {
    int width = 0;
    int height = 0;
    int dpi = 0;
};
bool ReadFillSize(HGLOBAL dib, FillSize* size) {
    auto* header = dib ? static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib)) : nullptr;
    if (!header)
        return false;
    bool ok = GlobalSize(dib) >= sizeof(BITMAPINFOHEADER) && header->biWidth > 0 && header->biHeight > 0;
    if (ok) {
        size->width = header->biWidth;
        size->height = header->biHeight;
        size->dpi = header->biXPelsPerMeter > 0
                        ? static_cast<int>((static_cast<long long>(header->biXPelsPerMeter) * 254 + 5000) / 10000)
                        : 0;
    }
    GlobalUnlock(dib);
    return ok;
}

// An 8-bit alpha of the fill image's size, `level` everywhere or, with a
// selection mask, `level` where the placed selection sets it and 0 elsewhere.
HGLOBAL LevelAlpha(const FillSize& size, int level, HGLOBAL selection, POINT at) {
    if (!selection)
        return OrloDibNew(size.width, size.height, 8, size.dpi, GreyOf(level));
    HGLOBAL blank = OrloDibNew(size.width, size.height, 8, size.dpi, 0);
    if (!blank)
        return nullptr;
    HGLOBAL alpha = ProcessFillColor(blank, selection, at, GreyOf(level), 1);
    GlobalFree(blank);
    return alpha;
}

// A new 40-byte-header DIB of w x h at `bits`, resolution taken from `like`,
// with a grey colour table for 8 bits; its header, table and rows locked.
struct MergedDib {
    HGLOBAL handle = nullptr;
    BYTE* rows = nullptr;
    int rowBytes = 0;
    MergedDib(int w, int h, int bits, const BITMAPINFOHEADER& like) {
        rowBytes = ((w * bits + 31) / 32) * 4;
        const SIZE_T colours = bits == 8 ? 256 : 0;
        const SIZE_T headerBytes = sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD);
        handle = GlobalAlloc(GMEM_MOVEABLE, headerBytes + SIZE_T(rowBytes) * h);
        auto* bytes = handle ? static_cast<BYTE*>(GlobalLock(handle)) : nullptr;
        if (!bytes) {
            FreeDib(handle);
            handle = nullptr;
            return;
        }
        BITMAPINFOHEADER hdr{};
        hdr.biSize = sizeof(BITMAPINFOHEADER);
        hdr.biWidth = w;
        hdr.biHeight = h;
        hdr.biPlanes = 1;
        hdr.biBitCount = WORD(bits);
        hdr.biCompression = BI_RGB;
        hdr.biSizeImage = DWORD(rowBytes) * h;
        hdr.biXPelsPerMeter = like.biXPelsPerMeter;
        hdr.biYPelsPerMeter = like.biYPelsPerMeter;
        hdr.biClrUsed = DWORD(colours);
        std::memcpy(bytes, &hdr, sizeof hdr);
        auto* table = reinterpret_cast<RGBQUAD*>(bytes + sizeof hdr);
        for (SIZE_T i = 0; i < colours; ++i)
            table[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
        rows = bytes + headerBytes;
        // Row padding stays zero, as in a packed DIB written afresh.
        for (int y = 0; y < h; ++y)
            std::memset(rows + SIZE_T(y) * rowBytes + SIZE_T(w) * (bits / 8), 0,
                        SIZE_T(rowBytes) - SIZE_T(w) * (bits / 8));
    }
    HGLOBAL release() {
        if (handle)
            GlobalUnlock(handle);
        HGLOBAL h = handle;
        handle = nullptr;
        return h;
    }
    ~MergedDib() {
        if (handle) {
            GlobalUnlock(handle);
            GlobalFree(handle);
        }
    }
};

// Pixels per span the merge checks for equal inputs (a whole number of bytes
// of a 1-bit row).
constexpr int kMergeSpan = 64;

// Whether the w pixels of `bytes` bytes each at `row` are all the same.
bool SameAcross(const BYTE* row, int bytes, int w) {
    return w <= 1 || std::memcmp(row, row + bytes, size_t(w - 1) * size_t(bytes)) == 0;
}

// Whether the first w bits of a 1-bit row are all set or all clear.
bool BitsSameAcross(const BYTE* row, int w) {
    const BYTE all = (row[0] & 0x80) ? 0xFF : 0x00;
    const int whole = w / 8;
    for (int i = 0; i < whole; ++i)
        if (row[i] != all)
            return false;
    const int rest = w % 8;
    const BYTE keep = BYTE(0xFF << (8 - rest));
    return rest == 0 || (row[whole] & keep) == (all & keep);
}

// A plain bottom-up 24-bit DIB of w x h.
bool IsPlain24(const DibView& v, int w, int h) {
    return v && v.bitCount == 24 && v.header->biSize == sizeof(BITMAPINFOHEADER) && v.header->biHeight > 0 &&
           v.header->biCompression == BI_RGB && v.width == w && v.height == h;
}

// The merge of a same-sized fill (opaque layer) over a 24-bit source in one
// pass, with the library merge's own arithmetic ("over" with straight
// colours, in floats, rounded the same way), so the bytes are the same. The
// fill is a 24-bit DIB, or without one `paint` (blue, green, red) all over;
// its alpha an 8-bit DIB, or without one `level` where the 1-bit `region` is
// set and 0 elsewhere. Runs of equal inputs reuse the pixel before. False,
// with nothing made, for anything else.
bool MergeFillInOnePass(tagLAYER* result, const tagLAYER* source, HGLOBAL fill, const BYTE* paint, HGLOBAL alpha,
                        HGLOBAL region, int level) {
    HGLOBAL sourceMask = OrloHandleFromField(source->mask);
    DibView lower(OrloHandleFromField(source->image));
    if (!lower)
        return false;
    const int w = lower.width, h = lower.height;
    std::optional<DibView> upper;
    if (fill)
        upper.emplace(fill);
    if (!IsPlain24(lower, w, h) || (fill ? !IsPlain24(*upper, w, h) : !paint))
        return false;
    std::optional<DibView> upperAlpha, upperRegion, lowerMask;
    if (alpha) {
        upperAlpha.emplace(alpha);
        if (!upperAlpha->depth(8) || upperAlpha->width != w || upperAlpha->height != h)
            return false;
    } else {
        upperRegion.emplace(region);
        if (!upperRegion->depth(1) || upperRegion->width != w || upperRegion->height != h || level < 0 || level > 255)
            return false;
    }
    if (sourceMask) {
        lowerMask.emplace(sourceMask);
        if (!lowerMask->depth(8) || lowerMask->width != w || lowerMask->height != h)
            return false;
    }
    MergedDib image(w, h, 24, *lower.header), mask(w, h, 8, *lower.header);
    if (!image.handle || !mask.handle)
        return false;
    const float lowerOpacity = float(std::clamp(source->opacity, 0, 100));
    const float upperOpacity = 100.f;
    auto q = [](float v) { return BYTE(std::clamp(int(v + 0.5f), 0, 255)); };
    bool have = false;
    uint64_t lastKey = 0;
    BYTE lastOut[4] = {};
    for (int r = 0; r < h; ++r) {
        const BYTE* lo = lower.row(r);
        const BYTE* lm = lowerMask ? lowerMask->row(r) : nullptr;
        const BYTE* up = upper ? upper->row(r) : nullptr;
        const BYTE* ua = upperAlpha ? upperAlpha->row(r) : nullptr;
        const BYTE* ur = upperRegion ? upperRegion->row(r) : nullptr;
        BYTE* d = image.rows + SIZE_T(r) * image.rowBytes;
        BYTE* m = mask.rows + SIZE_T(r) * mask.rowBytes;
        for (int x0 = 0; x0 < w; x0 += kMergeSpan) {
            const int n = std::min(kMergeSpan, w - x0);
            // A span whose inputs are one value throughout is its first pixel repeated.
            const bool flat = SameAcross(lo + 3 * x0, 3, n) && (!lm || SameAcross(lm + x0, 1, n)) &&
                              (!up || SameAcross(up + 3 * x0, 3, n)) &&
                              (ua ? SameAcross(ua + x0, 1, n) : BitsSameAcross(ur + x0 / 8, n));
            for (int x = x0; x < x0 + (flat ? 1 : n); ++x) {
                const BYTE* lp = lo + 3 * x;
                const BYTE* upx = up ? up + 3 * x : paint;
                const int lowerLevel = lm ? lm[x] : 255;
                const int upperLevel = ua ? ua[x] : ((ur[x >> 3] >> (7 - (x & 7))) & 1) ? level : 0;
                // The fill's colour counts only where its alpha does.
                const uint64_t upperBits =
                    upperLevel ? uint64_t(upx[0]) | uint64_t(upx[1]) << 8 | uint64_t(upx[2]) << 16 : 0;
                const uint64_t key = uint64_t(lp[0]) | uint64_t(lp[1]) << 8 | uint64_t(lp[2]) << 16 |
                                     uint64_t(lowerLevel) << 24 | upperBits << 32 | uint64_t(upperLevel) << 56;
                if (!have || key != lastKey) {
                    float acc[3] = {0.f, 0.f, 0.f}, cover = 0.f;
                    auto over = [&](const BYTE* bgr, float a) {
                        if (a <= 0)
                            return;
                        const float out = a + cover * (1 - a);
                        const float keep = cover * (1 - a);
                        for (int c = 0; c < 3; ++c)
                            acc[c] = (bgr[c] * a + acc[c] * keep) / out;
                        cover = out;
                    };
                    over(lp, lowerLevel / 255.f * lowerOpacity / 100.f);
                    over(upx, upperLevel / 255.f * upperOpacity / 100.f);
                    for (int c = 0; c < 3; ++c)
                        lastOut[c] = q(acc[c]);
                    lastOut[3] = q(cover * 255.f);
                    lastKey = key;
                    have = true;
                }
                d[3 * x] = lastOut[0];
                d[3 * x + 1] = lastOut[1];
                d[3 * x + 2] = lastOut[2];
                m[x] = lastOut[3];
            }
            if (flat) {
                for (int x = x0 + 1; x < x0 + n; ++x)
                    std::memcpy(d + 3 * x, lastOut, 3);
                std::memset(m + x0, lastOut[3], size_t(n));
            }
        }
    }
    result->image = OrloFieldFromHandle(image.release());
    result->mask = OrloFieldFromHandle(mask.release());
    result->x = source->x;
    result->y = source->y;
    result->opacity = 100;
    return true;
}

// Blends the fill image through the alpha over the source into the result,
// as a temporary bitmap layer at the source's place; both DIBs are freed.
int MergeFill(tagLAYER* result, const tagLAYER* source, HGLOBAL fill, HGLOBAL alpha) {
    if (MergeFillInOnePass(result, source, fill, nullptr, alpha, nullptr, 0)) {
        FreeDib(fill);
        FreeDib(alpha);
        return 1;
    }
    tagLAYER layer{};
    layer.image = OrloFieldFromHandle(fill);
    layer.mask = OrloFieldFromHandle(alpha);
    layer.x = source->x;
    layer.y = source->y;
    layer.flag276 = 0;
    layer.visible = 1;
    layer.imageOnly = 0;
    layer.opacity = 100;
    layer.type = ORLO_LAYER_BITMAP;
    int merged = OrloLayerMergeDown(result, &layer, source, 0);
    FreeDib(fill);
    FreeDib(alpha);
    return merged == 0 ? 1 : 0;
}

HGLOBAL Image(const tagLAYER* layer) { return OrloHandleFromField(layer->image); }
HGLOBAL Mask(const tagLAYER* layer) { return OrloHandleFromField(layer->mask); }

}  // namespace

extern "C" {

PIXCRAFT_API int ProcessBucketFill(tagLAYER* result, tagLAYER* source, POINT seed, int mode, unsigned long tolerances,
                                   int transparency, unsigned long colour, HGLOBAL selectionMask, int selX, int selY) {
    if (!result || !source)
        return 0;
    HGLOBAL fill = nullptr, fillMask = nullptr;
    int seeded = 0;
    if (!selectionMask) {
        // Without a selection the region alone is grown: inside it the fill
        // is the colour itself and the region carries the fill's alpha, so
        // neither the painted copy nor an 8-bit alpha is made.
        fillMask = ProcessSeedRegion(Image(source), Mask(source), seed.x, seed.y, mode, int(tolerances & 0xFF),
                                     int((tolerances >> 8) & 0xFF), int((tolerances >> 16) & 0xFF));
        if (!fillMask)
            return 0;
        const BYTE paint[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
        if (MergeFillInOnePass(result, source, nullptr, paint, nullptr, fillMask,
                               LevelFromTransparency(transparency))) {
            GlobalFree(fillMask);
            return 1;
        }
        // Anything else goes the general way, with the copy the seed fill paints.
        fill = ProcessFillColor(Image(source), fillMask, POINT{0, 0}, static_cast<COLORREF>(colour), 1);
        seeded = fill ? 1 : 0;
    } else {
        seeded = ProcessSeedFill(Image(source), Mask(source), seed.x, seed.y, mode, int(tolerances & 0xFF),
                                 int((tolerances >> 8) & 0xFF), int((tolerances >> 16) & 0xFF),
                                 static_cast<COLORREF>(colour), &fill, &fillMask);
    }
    FillSize size;
    if (!seeded || !fill || !ReadFillSize(fill, &size)) {
        FreeDib(fill);
        FreeDib(fillMask);
        return 0;
    }
    HGLOBAL alpha = OrloDibNew(size.width, size.height, 8, size.dpi, 0);
    if (!alpha) {
        FreeDib(fill);
        FreeDib(fillMask);
        return 0;
    }
    POINT at{0, 0};
    if (selectionMask) {
        HGLOBAL both = fillMask ? ProcessMaskOperation(fillMask, selectionMask, selX, selY, 1) : nullptr;
        FreeDib(fillMask);
        fillMask = both;
        at = POINT{selX, selY};
    }
    if (fillMask) {
        HGLOBAL painted = ProcessFillColor(alpha, fillMask, at, GreyOf(LevelFromTransparency(transparency)), 1);
        GlobalFree(alpha);
        GlobalFree(fillMask);
        if (!painted) {
            GlobalFree(fill);
            return 0;
        }
        alpha = painted;
    }
    return MergeFill(result, source, fill, alpha);
}

PIXCRAFT_API int ProcessGradientFill(tagLAYER* result, tagLAYER* source, POINT start, POINT end, int s1, int s2,
                                     int s3, int s4, int s5, unsigned long first, unsigned long second,
                                     HGLOBAL selectionMask, int selX, int selY) {
    if (!result || !source)
        return 0;
    // The transparency applies through the alpha, so the gradient itself is
    // made opaque.
    HGLOBAL fill = ProcessGradientFill(Image(source), start, end, s1, s2, 0, s4, s5, static_cast<COLORREF>(first),
                                       static_cast<COLORREF>(second));
    FillSize size;
    if (!fill || !ReadFillSize(fill, &size)) {
        FreeDib(fill);
        return 0;
    }
    HGLOBAL alpha = LevelAlpha(size, LevelFromTransparency(s3), selectionMask, POINT{selX, selY});
    if (!alpha) {
        GlobalFree(fill);
        return 0;
    }
    return MergeFill(result, source, fill, alpha);
}

PIXCRAFT_API int ProcessFillPattern(tagLAYER* result, tagLAYER* source, HGLOBAL pattern, int mode, int amount,
                                    int shape, HGLOBAL selectionMask, int selX, int selY) {
    if (!result || !source)
        return 0;
    HGLOBAL fill = ProcessFillPattern(Image(source), pattern, mode, shape ? amount : 100, shape);
    FillSize size;
    if (!fill || !ReadFillSize(fill, &size)) {
        FreeDib(fill);
        return 0;
    }
    HGLOBAL alpha = nullptr;
    if (shape) {
        alpha = OrloDibDuplicate(Mask(source));
        if (alpha && selectionMask) {
            HGLOBAL inside = ProcessFillColor(alpha, selectionMask, POINT{selX, selY}, 0, 0);
            GlobalFree(alpha);
            alpha = inside;
        }
    } else {
        alpha = LevelAlpha(size, LevelFromAmount(amount), selectionMask, POINT{selX, selY});
    }
    if (!alpha) {
        GlobalFree(fill);
        return 0;
    }
    return MergeFill(result, source, fill, alpha);
}

PIXCRAFT_API int ProcessShadow(tagLAYER* source, tagLAYER* shadow, const tagParamShadow* params) {
    if (!source || !shadow || !params)
        return 0;
    HGLOBAL image = nullptr, mask = nullptr;
    if (!GetShadowDib(Mask(source), &image, &mask, params) || !image || !mask) {
        FreeDib(image);
        FreeDib(mask);
        return 0;
    }
    int w = 0, h = 0, sw = 0, sh = 0;
    GetDibSize(Image(source), &w, &h);
    GetDibSize(image, &sw, &sh);
    *shadow = *source;
    shadow->text = 0;
    shadow->image = OrloFieldFromHandle(image);
    shadow->mask = OrloFieldFromHandle(mask);
    shadow->opacity = source->opacity * params->opacity / 100;
    // Centred on the source, then moved by the offsets (y up).
    shadow->x = (w + 1) / 2 + source->x + params->offsetX - (sw + 1) / 2;
    shadow->y = (h + 1) / 2 + source->y + params->offsetY - (sh + 1) / 2;
    return 1;
}

}  // extern "C"
