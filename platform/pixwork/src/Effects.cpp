// Numbered effects and the distortions that move an image and its mask alike.
#include "pixwork/Pixwork.h"

#include "DibBlock.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace pixwork;

namespace {

// A small deterministic generator, so an effect gives the same picture for
// the same input and leaves the caller's rand() sequence alone.
struct Rng {
    uint32_t s;
    // Zero is a fixed point of the shifts and xors in next(), so a zero seed would give zeros for
    // ever; 1 stands in for it.
    explicit Rng(uint32_t seed) : s(seed ? seed : 1u) {}
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    // Both ends are included: range(-2, 2) adds next() % 5, which is 0..4, to -2. `hi` must not be
    // below `lo`, or the divisor can become zero.
    int range(int lo, int hi) { return lo + int(next() % uint32_t(hi - lo + 1)); }
};

// A fixed scatter offset -reach..reach for pixel (x, y), axis 0 or 1.
int scatter(int x, int y, int axis, int reach) {
    if (reach <= 0)
        return 0;
    // The offset depends on nothing but the arguments, so image and mask scatter alike. `axis + 1`
    // keeps the axis term from vanishing for axis 0.
    uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ uint32_t(axis + 1) * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    // A reach of 3 gives h % 7, that is 0..6, less 3: -3..3.
    return int(h % uint32_t(2 * reach + 1)) - reach;
}

// Source pixel of each destination pixel, the same for image and mask.
using Mapping = std::function<void(int x, int y, int* sx, int* sy)>;

// Pixels are copied as whole bytes and never blended, so 8-bit indices stay valid under the colour
// table taken over from `v`. Callers check the depth first, since 1- and 4-bit pixels have no byte
// of their own.
HGLOBAL remap(const DibView& v, const Mapping& map) {
    NewDib out(v, v.width, v.height);
    if (!out)
        return nullptr;
    const Raster src = rasterOf(v), dst = out.raster();
    const int c = src.bytesPerPixel();
    for (int y = 0; y < dst.height; ++y) {
        BYTE* o = dst.row(y);
        for (int x = 0; x < dst.width; ++x) {
            int sx, sy;
            map(x, y, &sx, &sy);
            // A mapping may point outside the image; the nearest edge pixel is then repeated.
            sx = std::clamp(sx, 0, src.width - 1);
            sy = std::clamp(sy, 0, src.height - 1);
            std::memcpy(o + size_t(x) * c, src.row(sy) + size_t(sx) * c, size_t(c));
        }
    }
    return out.release();
}

// Runs one mapping over an image (8 or 24 bits) and its 8-bit mask of the
// same size.
int distortPair(HGLOBAL image, HGLOBAL mask, const Mapping& map, HGLOBAL* newImage, HGLOBAL* newMask) {
    // The outputs are cleared before anything can fail, so a caller passing both pointers finds
    // null in them whenever 0 is returned.
    if (newImage)
        *newImage = nullptr;
    if (newMask)
        *newMask = nullptr;
    if (!newImage || !newMask)
        return 0;
    DibView vi(image), vm(mask);
    if (!vi || !vm || !IsImageDepth(vi.bitCount) || vm.bitCount != 8 || vi.width != vm.width ||
        vi.height != vm.height)
        return 0;
    HGLOBAL a = remap(vi, map);
    HGLOBAL b = a ? remap(vm, map) : nullptr;
    // The caller gets both blocks or neither: an image already made is freed when its mask fails.
    if (!a || !b) {
        if (a)
            GlobalFree(a);
        return 0;
    }
    *newImage = a;
    *newMask = b;
    return 1;
}

// Offsets of every column for melting: a smooth random walk of drips.
std::vector<int> dripOffsets(int width, int amount) {
    std::vector<int> out(size_t(width), 0);
    // Seeding from width and amount makes the same drips come back for the same input.
    Rng rng(uint32_t(width) * 2654435761u + uint32_t(amount));
    double level = amount / 2.0;
    for (int x = 0; x < width; ++x) {
        // One step is at most an eighth of `amount`: with 16 the walk starts at 8 and moves by
        // -2..2 per column, so neighbouring drips stay close.
        level += rng.range(-2, 2) * amount / 16.0;
        level = std::clamp(level, 0.0, double(amount));
        out[size_t(x)] = int(level);
    }
    return out;
}

}  // namespace

int ProcessMelting(HGLOBAL image, HGLOBAL mask, int amount, HGLOBAL* newImage, HGLOBAL* newMask) {
    DibView vi(image);
    // Failing through distortPair leaves the clearing of the outputs to one place.
    if (!vi)
        return distortPair(nullptr, nullptr, {}, newImage, newMask);
    const int a = std::clamp(amount, 0, vi.height);
    // One offset per image column. distortPair rejects a mask of another width, so the mapping's
    // `x` stays within this table for both blocks.
    const std::vector<int> drip = dripOffsets(vi.width, a);
    // Content runs down: a pixel shows what lies above it (rows count up).
    return distortPair(
        image, mask, [&](int x, int y, int* sx, int* sy) {
            *sx = x;
            *sy = y + drip[size_t(x)];
        },
        newImage, newMask);
}

int ProcessSplash(HGLOBAL image, HGLOBAL mask, int amount, HGLOBAL* newImage, HGLOBAL* newMask) {
    const int a = std::clamp(amount, 0, 256);
    return distortPair(
        image, mask, [&](int x, int y, int* sx, int* sy) {
            *sx = x + scatter(x, y, 0, a);
            *sy = y + scatter(x, y, 1, a);
        },
        newImage, newMask);
}

int ProcessWrinkle(HGLOBAL image, HGLOBAL mask, const tagParamWrinkle* params, HGLOBAL* newImage,
                   HGLOBAL* newMask) {
    if (!params)
        return distortPair(nullptr, nullptr, {}, newImage, newMask);
    const double amp = std::clamp(int(params->amplitude), 0, 256);
    const double wave = std::clamp(int(params->wavelength), 2, 4096);
    // Radians per pixel; the lower limit of 2 on the wavelength rules out division by zero. With a
    // wavelength of 40, row 10 is at the sine's peak and shifts by the full amplitude.
    const double k = 2 * 3.14159265358979323846 / wave;
    return distortPair(
        image, mask, [&](int x, int y, int* sx, int* sy) {
            *sx = x + int(std::lround(amp * std::sin(y * k)));
            *sy = y + int(std::lround(amp * std::sin(x * k)));
        },
        newImage, newMask);
}

HGLOBAL EnhanceAndEffects(HGLOBAL dib, unsigned code, long parameter) {
    const int p = int(std::clamp<long>(parameter, -100000, 100000));
    switch (code) {
    case kPixworkInvert: {
        tagParamBrightnessContrast none{0, 0, 0};
        HGLOBAL copy = ProcessBrightnessAndContrast(dib, &none);
        if (!copy)
            return nullptr;
        DibView v(copy);
        // Only pixel bytes are inverted, not row padding: five 24-bit pixels use 15 bytes of a
        // 16-byte row. In 8-bit images the index itself changes, 10 becoming 245, and the table
        // stays.
        const size_t bytes = size_t(v.width) * (v.bitCount / 8);
        for (int y = 0; y < v.height; ++y)
            for (size_t i = 0; i < bytes; ++i)
                v.row(y)[i] = BYTE(255 - v.row(y)[i]);
        return copy;
    }
    case kPixworkGrey: {
        tagParamHueSaturation grey{0, 100};
        return ProcessHueAndSaturation(dib, &grey);
    }
    case kPixworkBrightness: {
        tagParamBrightnessContrast bc{0, p, 0};
        return ProcessBrightnessAndContrast(dib, &bc);
    }
    case kPixworkContrast: {
        tagParamBrightnessContrast bc{0, 0, p};
        return ProcessBrightnessAndContrast(dib, &bc);
    }
    case kPixworkBlur: {
        tagParamBlur b{p, 0};
        return ProcessBlur(dib, &b);
    }
    case kPixworkSharpen: {
        tagParamUnsharpMask u{3, p, 0};
        return ProcessUnsharpMask(dib, &u);
    }
    case kPixworkNoise:
        return ProcessAddNoise(dib, p);
    case kPixworkMedian: {
        tagParamScratch s{0, p};
        return ProcessScratch(dib, &s);
    }
    case kPixworkSplash: {
        DibView v(dib);
        if (!v || !IsImageDepth(v.bitCount))
            return nullptr;
        // The same limit and scatter as ProcessSplash, so an image moves alike through either
        // call; here no mask is needed.
        const int a = std::clamp(p, 0, 256);
        return remap(v, [&](int x, int y, int* sx, int* sy) {
            *sx = x + scatter(x, y, 0, a);
            *sy = y + scatter(x, y, 1, a);
        });
    }
    default:
        return nullptr;
    }
}
