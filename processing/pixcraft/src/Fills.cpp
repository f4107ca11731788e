// Bucket, gradient and pattern fills of a layer and its drop shadow.
#include "pixcraft/Pixcraft.h"

#include "pixwork/Pixwork.h"

#include <algorithm>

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

// Blends the fill image through the alpha over the source into the result,
// as a temporary bitmap layer at the source's place; both DIBs are freed.
int MergeFill(tagLAYER* result, const tagLAYER* source, HGLOBAL fill, HGLOBAL alpha) {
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
    int seeded = ProcessSeedFill(Image(source), Mask(source), seed.x, seed.y, mode, int(tolerances & 0xFF),
                                 int((tolerances >> 8) & 0xFF), int((tolerances >> 16) & 0xFF),
                                 static_cast<COLORREF>(colour), &fill, &fillMask);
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
