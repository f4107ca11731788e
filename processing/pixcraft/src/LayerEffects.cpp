// The DIB library's numbered effects run on a layer or on every layer of a
// document, with the layer's transparency taken into account.
#include "pixcraft/Pixcraft.h"

#include "pixwork/Pixwork.h"
#include "dib/PackedDib.h"

#include <algorithm>
#include <cstring>

namespace {

enum class Route { ImageOnly, Masked, Distortion };

Route RouteOf(unsigned code) {
    switch (code) {
    case 35:
    case 37:
    case 39:
        return Route::Distortion;
    case 8: case 9: case 16: case 17: case 18: case 19: case 20: case 21: case 36: case 41: case 48: case 49:
    case 52: case 53: case 55: case 56: case 57: case 64: case 65: case 66:
        return Route::Masked;
    default:
        return Route::ImageOnly;
    }
}

HGLOBAL Image(const tagLAYER* layer) { return OrloHandleFromField(layer->image); }
HGLOBAL Mask(const tagLAYER* layer) { return OrloHandleFromField(layer->mask); }

void FreeDib(HGLOBAL dib) {
    if (dib)
        GlobalFree(dib);
}

// Puts the new pair in the layer, freeing the old one unless the caller keeps it.
void Replace(tagLAYER* layer, HGLOBAL image, HGLOBAL mask, bool keep) {
    if (!keep) {
        FreeDib(Image(layer));
        if (mask)
            FreeDib(Mask(layer));
    }
    layer->image = OrloFieldFromHandle(image);
    if (mask)
        layer->mask = OrloFieldFromHandle(mask);
}

// Image and mask that can be weighted against each other: the same size, a
// 24- or 8-bit image and an 8-bit mask.
bool Matches(const DibView& image, const DibView& mask) {
    return image && mask && image.width == mask.width && image.height == mask.height &&
           (image.bitCount == 24 || image.bitCount == 8) && mask.bitCount == 8;
}

// A copy of the image with every byte scaled by its mask pixel / 255; null
// when the two do not match or memory runs out.
HGLOBAL Weighted(HGLOBAL image, HGLOBAL mask) {
    DibView iv(image), mv(mask);
    if (!Matches(iv, mv))
        return nullptr;
    SIZE_T size = GlobalSize(image);
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    auto* bytes = copy ? static_cast<BYTE*>(GlobalLock(copy)) : nullptr;
    if (!bytes) {
        FreeDib(copy);
        return nullptr;
    }
    std::memcpy(bytes, iv.header, size);
    const int channels = iv.bitCount / 8;
    for (int y = 0; y < iv.height; ++y) {
        BYTE* row = bytes + iv.headerBytes + static_cast<SIZE_T>(y) * iv.rowBytes;
        const BYTE* m = mv.row(y);
        for (int x = 0; x < iv.width; ++x)
            for (int c = 0; c < channels; ++c) {
                BYTE& v = row[x * channels + c];
                v = static_cast<BYTE>(v * m[x] / 255);
            }
    }
    GlobalUnlock(copy);
    return copy;
}

// Divides the image by its mask in place where the mask is not 0, held at
// 255; left as it is when the two do not match.
void Unweight(HGLOBAL image, HGLOBAL mask) {
    DibView iv(image), mv(mask);
    if (!Matches(iv, mv))
        return;
    const int channels = iv.bitCount / 8;
    for (int y = 0; y < iv.height; ++y) {
        BYTE* row = iv.row(y);
        const BYTE* m = mv.row(y);
        for (int x = 0; x < iv.width; ++x) {
            if (m[x] == 0)
                continue;
            for (int c = 0; c < channels; ++c) {
                BYTE& v = row[x * channels + c];
                v = static_cast<BYTE>(std::min(v * 255 / m[x], 255));
            }
        }
    }
}

bool ImageOnlyPath(tagLAYER* layer, unsigned code, long parameter, bool keep) {
    if (!layer || !layer->image)
        return false;
    HGLOBAL result = EnhanceAndEffects(Image(layer), code, parameter);
    if (!result)
        return false;
    Replace(layer, result, nullptr, keep);
    return true;
}

bool MaskedPath(tagLAYER* layer, unsigned code, long parameter, bool keep, bool imageOnly) {
    if (!layer)
        return false;
    if (!layer->image || !layer->mask)
        return true;
    if (imageOnly)
        return ImageOnlyPath(layer, code, parameter, keep);
    HGLOBAL image = Image(layer), mask = Mask(layer);
    // Pairs that cannot be weighted run as they are and stay unweighted.
    bool weigh = [&] {
        DibView iv(image), mv(mask);
        return Matches(iv, mv);
    }();
    HGLOBAL weighted = weigh ? Weighted(image, mask) : nullptr;
    if (weigh && !weighted)
        return false;
    HGLOBAL newImage = EnhanceAndEffects(weighted ? weighted : image, code, parameter);
    HGLOBAL newMask = newImage ? EnhanceAndEffects(mask, code, parameter) : nullptr;
    FreeDib(weighted);
    if (!newImage || !newMask) {
        FreeDib(newImage);
        return false;
    }
    if (weigh)
        Unweight(newImage, newMask);
    Replace(layer, newImage, newMask, keep);
    return true;
}

bool DistortionPath(tagLAYER* layer, unsigned code, long parameter, bool keep, bool imageOnly) {
    if (!layer || !layer->image || !layer->mask)
        return false;
    if (imageOnly)
        return ImageOnlyPath(layer, code, parameter, keep);
    // The parameter carries the address of the amount (or of the wrinkle record).
    const void* block = reinterpret_cast<const void*>(parameter);
    if (!block)
        return false;
    HGLOBAL newImage = nullptr, newMask = nullptr;
    int done = 0;
    if (code == 37)
        done = ProcessWrinkle(Image(layer), Mask(layer), static_cast<const tagParamWrinkle*>(block), &newImage,
                              &newMask);
    else if (code == 35)
        done = ProcessSplash(Image(layer), Mask(layer), *static_cast<const int*>(block), &newImage, &newMask);
    else
        done = ProcessMelting(Image(layer), Mask(layer), *static_cast<const int*>(block), &newImage, &newMask);
    if (done != 1 || !newImage || !newMask) {
        FreeDib(newImage);
        FreeDib(newMask);
        return false;
    }
    Replace(layer, newImage, newMask, keep);
    return true;
}

}  // namespace

extern "C" {

PIXCRAFT_API bool EnhanceAndEffectsLayer(tagLAYER* layer, unsigned int code, long parameter, bool keep,
                                         bool imageOnly) {
    switch (RouteOf(code)) {
    case Route::Distortion:
        return DistortionPath(layer, code, parameter, keep, imageOnly);
    case Route::Masked:
        return MaskedPath(layer, code, parameter, keep, imageOnly);
    case Route::ImageOnly:
        break;
    }
    return ImageOnlyPath(layer, code, parameter, keep);
}

PIXCRAFT_API bool EnhanceAndEffectsImage(HGLOBAL hImage, unsigned int code, long parameter, bool keep) {
    auto* doc = hImage ? static_cast<LayeredImage*>(GlobalLock(hImage)) : nullptr;
    if (!doc)
        return false;
    int count = std::clamp(doc->layerCount, 0, kOrloLayerSlots);
    for (int i = 0; i < count; ++i)
        EnhanceAndEffectsLayer(&doc->layers[i], code, parameter, keep, doc->layers[i].imageOnly == 1);
    GlobalUnlock(hImage);
    return true;
}

}  // extern "C"
