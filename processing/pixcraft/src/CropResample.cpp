// Crop and resample of a whole layered document, layer by layer.
#include "pixcraft/Pixcraft.h"

#include "pixwork/Pixwork.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// A span scaled by the percentage, rounded to the nearest pixel.
int Scaled(int span, int percent) {
    return static_cast<int>((std::llabs(static_cast<long long>(span)) * percent + 50) / 100);
}

// A scaled span of something that exists, at least one pixel.
int ScaledSome(int span, int percent) { return std::max(1, Scaled(span, percent)); }

int DpiOf(int pixelsPerMetre) {
    return pixelsPerMetre > 0 ? static_cast<int>((static_cast<long long>(pixelsPerMetre) * 254 + 5000) / 10000) : 0;
}

// The new document's selection: the part of the source selection inside the
// crop, resampled and placed where it falls in the new document. False when
// it cannot be made; a selection wholly outside the crop is dropped.
bool CropSelection(const LayeredImage& src, LayeredImage* out, const RECT& crop, int percent) {
    HGLOBAL mask = OrloHandleFromField(src.selectionMask);
    RECT part;
    if (!IntersectRect(&part, &crop, &src.selectionRect)) {
        out->selectionKind = 0;
        out->selectionRect = RECT{0, 0, 0, 0};
        return true;
    }
    int w = ScaledSome(part.right - part.left, percent);
    int h = ScaledSome(part.bottom - part.top, percent);
    HGLOBAL cut = ProcessPartialResample(mask, part.left - src.selectionRect.left, src.selectionRect.bottom - part.bottom,
                                         part.right - part.left, part.bottom - part.top, w, h);
    if (!cut)
        return false;
    out->selectionMask = OrloFieldFromHandle(cut);
    int left = Scaled(part.left - crop.left, percent);
    int top = Scaled(part.top - crop.top, percent);
    out->selectionRect = RECT{left, top, left + w, top + h};
    return true;
}

// Fills slot `index` of the new document from the same slot of the source.
bool CropLayer(HGLOBAL hImage, const LayeredImage& src, LayeredImage* out, int index, const RECT& crop, int percent) {
    const tagLAYER& from = src.layers[index];
    tagLAYER& to = out->layers[index];
    RECT layerRect{}, part{};
    if (!GetLayerRectInImg(hImage, index, &layerRect) || !IntersectRect(&part, &crop, &layerRect)) {
        // Nothing of the layer is inside: it stays, fully transparent.
        HGLOBAL image = OrloDibNew(out->width, out->height, src.depth == 8 ? 8 : 24, DpiOf(src.resX), 0);
        HGLOBAL mask = image ? OrloDibNew(out->width, out->height, 8, DpiOf(src.resX), 0) : nullptr;
        if (!mask) {
            if (image)
                GlobalFree(image);
            return false;
        }
        to.image = OrloFieldFromHandle(image);
        to.mask = OrloFieldFromHandle(mask);
        to.x = 0;
        to.y = 0;
        return true;
    }
    POINT corners[2] = {{part.left, part.top}, {part.right, part.bottom}};
    MapPointsFromImage(hImage, index, corners, 2);
    std::swap(corners[0].y, corners[1].y);  // the lower edge first (layer rows are bottom-up)
    int x = corners[0].x;
    int lowY = corners[0].y;
    int pw = part.right - part.left, ph = part.bottom - part.top;
    int nw = ScaledSome(pw, percent), nh = ScaledSome(ph, percent);
    HGLOBAL image = ProcessPartialResample(OrloHandleFromField(from.image), x, lowY, pw, ph, nw, nh);
    HGLOBAL mask = nullptr;
    if (image && from.mask) {
        mask = ProcessPartialResample(OrloHandleFromField(from.mask), x, lowY, pw, ph, nw, nh);
        if (!mask) {
            GlobalFree(image);
            return false;
        }
    }
    if (!image)
        return false;
    to.image = OrloFieldFromHandle(image);
    to.mask = OrloFieldFromHandle(mask);
    to.x = Scaled(part.left - crop.left, percent);
    to.y = Scaled(crop.bottom - part.bottom, percent);
    return true;
}

}  // namespace

extern "C" {

PIXCRAFT_API HGLOBAL ProcessCropResample(HGLOBAL hImage, RECT crop, int percent) {
    if (!hImage)
        return nullptr;
    auto* src = static_cast<LayeredImage*>(GlobalLock(hImage));
    if (!src)
        return nullptr;
    HGLOBAL result = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(LayeredImage));
    auto* out = result ? static_cast<LayeredImage*>(GlobalLock(result)) : nullptr;
    if (!out) {
        if (result)
            GlobalFree(result);
        GlobalUnlock(hImage);
        return nullptr;
    }
    // Everything but the blocks the source owns is kept.
    std::memcpy(out, src, sizeof(LayeredImage));
    out->selectionMask = 0;
    out->geomHandle = 0;
    for (tagLAYER& layer : out->layers) {
        layer.image = 0;
        layer.mask = 0;
        layer.text = 0;
    }
    // Either corner order, held inside the document.
    RECT r{std::max(std::min(crop.left, crop.right), LONG{0}), std::max(std::min(crop.top, crop.bottom), LONG{0}),
           std::min(std::max(crop.left, crop.right), static_cast<LONG>(src->width)),
           std::min(std::max(crop.top, crop.bottom), static_cast<LONG>(src->height))};
    bool ok = r.right > r.left && r.bottom > r.top && percent > 0;
    if (ok) {
        out->width = Scaled(r.right - r.left, percent);
        out->height = Scaled(r.bottom - r.top, percent);
        ok = out->width > 0 && out->height > 0;
    }
    if (ok && src->selectionMask)
        ok = CropSelection(*src, out, r, percent);
    int count = std::clamp(src->layerCount, 0, kOrloLayerSlots);
    for (int i = 0; ok && i < count; ++i)
        ok = CropLayer(hImage, *src, out, i, r, percent);
    GlobalUnlock(result);
    GlobalUnlock(hImage);
    if (!ok) {
        OrloImageDelete(result);
        return nullptr;
    }
    return result;
}

}  // extern "C"
