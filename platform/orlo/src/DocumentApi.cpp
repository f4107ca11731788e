// Layered-document calls.
#include "Document.h"
#include "Memory.h"

#include "win32/memory.h"

#include <algorithm>
#include <cstring>

using namespace orlo;

namespace {

// A slot's image and mask, checked to match.
struct SlotPixels {
    Image image;
    Image mask;
};

// An absent or unfit mask is replaced by an opaque one, so the merge can index the mask with the
// image's coordinates without checking. Only an unreadable image fails.
std::optional<SlotPixels> pixelsOf(const tagLAYER& s) {
    auto im = imageOf(OrloHandleFromField(s.image));
    if (!im) return std::nullopt;
    SlotPixels p{std::move(*im), {}};
    auto m = imageOf(OrloHandleFromField(s.mask));
    if (m && m->bits == 8 && m->width == p.image.width && m->height == p.image.height) {
        p.mask = std::move(*m);
    } else {
        p.mask = *makeImage(p.image.width, p.image.height, 8);
        std::fill(p.mask.pixels.begin(), p.mask.pixels.end(), uint8_t(255));
    }
    return p;
}

// The palette matters as well as the depth, because the merge stores a grey level directly as the
// 8-bit pixel.
bool isGrey(const Image& im) { return im.bits == 8 && isGreyRamp(im.palette); }

}  // namespace

extern "C" {

// On success the caller's DIB is taken over, either placed in the document or freed. On a null
// return it is untouched and still the caller's.
HGLOBAL OrloDibConvertToImage(HGLOBAL dib) {
    auto im = imageOf(dib);
    if (!im) return nullptr;
    // A bottom-up 24-bit DIB with a plain header becomes the layer's image
    // itself; any other is converted and freed.
    bool asIs = false;
    {
        Locked l(dib);
        auto* h = as<BITMAPINFOHEADER>(l);
        asIs = h && h->biSize == 40 && h->biBitCount == 24 && h->biHeight > 0 && h->biCompression == BI_RGB;
    }
    HGLOBAL doc = documentOf(singleLayer(std::move(*im), {}));
    if (!doc) return nullptr;
    if (asIs) {
        Locked l(doc);
        tagLAYER& slot = as<LayeredImage>(l)->layers[0];
        // documentOf has already made its own copy of the pixels; that one is released before the
        // caller's block takes its place, or it would leak.
        freeField(slot.image);
        slot.image = OrloFieldFromHandle(dib);
    } else {
        GlobalFree(dib);
    }
    return doc;
}

// Frees the blocks the document refers to first, since their handles are only found inside it. The
// lock's scope closes before the document block goes.
void OrloImageDelete(HGLOBAL image) {
    if (!image) return;
    {
        Locked l(image);
        if (auto* doc = as<LayeredImage>(l)) {
            for (int i = 0; i < usedSlots(*doc); ++i) freeSlot(doc->layers[i]);
            freeField(doc->selectionMask);
            freeField(doc->geomHandle);
        }
    }
    GlobalFree(image);
}

HGLOBAL OrloImageCropToDib(HGLOBAL image, int layer, const RECT* third, const RECT* fourth) {
    // The first rectangle given wins; with neither, the whole composite is returned.
    const RECT* rect = third ? third : fourth;
    auto all = composite(image, layer < 0 ? -1 : layer, RGB(255, 255, 255));
    if (!all) return nullptr;
    if (!rect) return dibOf(*all);
    // The edges may come in either order: left 30 and right 10 give x0 = 10 and a width of 20.
    int x0 = std::min(rect->left, rect->right), x1 = std::max(rect->left, rect->right);
    int y0 = std::min(rect->top, rect->bottom), y1 = std::max(rect->top, rect->bottom);
    auto part = crop(*all, x0, y0, x1 - x0, y1 - y0);
    return part ? dibOf(*part) : nullptr;
}

HGLOBAL OrloImageResampleToDib(HGLOBAL image, int layer, int width, int height, const void*, int) {
    if (!sizeAllowed(width, height)) return nullptr;
    auto small = resampledComposite(image, layer < 0 ? -1 : layer, width, height);
    return small ? dibOf(*small) : nullptr;
}

HGLOBAL OrloImageFlatten(HGLOBAL image, COLORREF background) {
    auto all = composite(image, -1, background);
    return all ? dibOf(*all) : nullptr;
}

// Slot 0 is the top of the stack, so the first hit is the topmost layer. Only visibility and the
// mask decide; opacity plays no part. A layer whose mask cannot be read is passed over here,
// although composite draws it as opaque.
int OrloLayerFromPoint(HGLOBAL image, const POINT* point, int) {
    if (!point) return -1;
    Locked l(image);
    auto* doc = as<LayeredImage>(l);
    if (!doc) return -1;
    // Points count down from the top and layers up from the bottom: in a document 100 high, point
    // y = 0 is row 99.
    int64_t yUp = int64_t(doc->height) - 1 - point->y;  // bottom-up row of the point
    for (int i = 0; i < usedSlots(*doc); ++i) {
        const tagLAYER& s = doc->layers[i];
        if (!s.visible) continue;
        auto m = imageOf(OrloHandleFromField(s.mask));
        if (!m) continue;
        int64_t c = int64_t(point->x) - s.x, r = yUp - s.y;
        if (c < 0 || r < 0 || c >= m->width || r >= m->height) continue;
        if (m->bits == 8 ? m->row(int(r))[c] : m->at(int(c), int(r)).g) return i;
    }
    return -1;
}

// Returns 0, or -1 for a missing slot or unreadable image, or -2 when the result cannot be
// allocated. The result is written only at the end, so a failure leaves it as it was. Handles it
// held before are overwritten, not freed.
int OrloLayerMergeDown(tagLAYER* result, const tagLAYER* upper, const tagLAYER* lower, int) {
    if (!result || !upper || !lower) return -1;
    auto up = pixelsOf(*upper), lo = pixelsOf(*lower);
    if (!up || !lo) return -1;
    // The result spans both layers: one at x = 0, 15 wide, and one at x = 10, 20 wide, give left 0
    // and right 30.
    int64_t left = std::min(upper->x, lower->x), bottom = std::min(upper->y, lower->y);
    int64_t right = std::max<int64_t>(int64_t(upper->x) + up->image.width, int64_t(lower->x) + lo->image.width);
    int64_t top = std::max<int64_t>(int64_t(upper->y) + up->image.height, int64_t(lower->y) + lo->image.height);
    bool grey = isGrey(up->image) && isGrey(lo->image);
    auto image = makeImage(int(right - left), int(top - bottom), grey ? 8 : 24);
    auto mask = makeImage(int(right - left), int(top - bottom), 8);
    if (!image || !mask) return -2;
    image->resX = mask->resX = lo->image.resX;
    image->resY = mask->resY = lo->image.resY;
    struct Src {
        const SlotPixels* p;
        int64_t x, y;
        // The lower layer must come first, as each source is laid over what has been gathered so
        // far. Offsets are never negative, because left and bottom are the minimum of the two.
        int opacity;
    } srcs[2] = {{&*lo, lower->x - left, lower->y - bottom, std::clamp(lower->opacity, 0, 100)},
                 {&*up, upper->x - left, upper->y - bottom, std::clamp(upper->opacity, 0, 100)}};
    // One row of work space: blue, green and red for each pixel, and its alpha from 0 to 1.
    std::vector<float> acc(size_t(image->width) * 3), alpha(size_t(image->width));
    for (int r = 0; r < image->height; ++r) {
        std::fill(acc.begin(), acc.end(), 0.f);
        std::fill(alpha.begin(), alpha.end(), 0.f);
        // "over" of upper on lower with straight (not premultiplied) colours.
        for (const Src& s : srcs) {
            int64_t sr = r - s.y;
            if (sr < 0 || sr >= s.p->image.height) continue;
            for (int64_t sc = 0; sc < s.p->image.width; ++sc) {
                size_t x = size_t(sc + s.x);
                float a = s.p->mask.row(int(sr))[sc] / 255.f * float(s.opacity) / 100.f;
                // Besides saving work, this keeps the divisor below from being zero.
                if (a <= 0) continue;
                Rgb c = s.p->image.at(int(sc), int(sr));
                // Half-opaque white over opaque black has a = 0.5 and alpha 1: out is 1, keep is
                // 0.5 and the colour 127.5. Over an empty pixel keep is 0, so the colour stays as
                // it is.
                float out = a + alpha[x] * (1 - a);
                float keep = alpha[x] * (1 - a);
                acc[3 * x] = (c.b * a + acc[3 * x] * keep) / out;
                acc[3 * x + 1] = (c.g * a + acc[3 * x + 1] * keep) / out;
                acc[3 * x + 2] = (c.r * a + acc[3 * x + 2] * keep) / out;
                alpha[x] = out;
            }
        }
        uint8_t* d = image->row(r);
        uint8_t* m = mask->row(r);
        for (int x = 0; x < image->width; ++x) {
            auto q = [](float v) { return uint8_t(std::clamp(int(v + 0.5f), 0, 255)); };
            // With two grey sources the three channels are equal, so the first will do.
            if (grey)
                d[x] = q(acc[size_t(3 * x)]);
            else
                for (int c = 0; c < 3; ++c) d[3 * x + c] = q(acc[size_t(3 * x + c)]);
            m[x] = q(alpha[size_t(x)] * 255.f);
        }
    }
    HGLOBAL hi = dibOf(*image), hm = dibOf(*mask);
    if (!hi || !hm) {
        freeBlock(hi);
        freeBlock(hm);
        return -2;
    }
    // Only the two handles, position and opacity are set; name, type, text and visibility stay as
    // the caller had them.
    result->image = OrloFieldFromHandle(hi);
    result->mask = OrloFieldFromHandle(hm);
    result->x = int32_t(left);
    result->y = int32_t(bottom);
    result->opacity = 100;  // both opacities are in the merged mask
    return 0;
}

// A nonzero flag leaves hidden layers out. Clipping layers get no special handling and are merged
// like the others, unlike in composite.
int OrloLayerMerge(HGLOBAL image, tagLAYER* out, int flag) {
    if (!out) return -1;
    Locked l(image);
    auto* doc = as<LayeredImage>(l);
    if (!doc || !sizeAllowed(doc->width, doc->height)) return -1;
    // Fold the layers bottom-up into an empty, transparent document-sized slot.
    tagLAYER acc{};
    // A 24-bit start makes every merge a colour one, since the grey case needs both sides grey.
    Image blank = *makeImage(doc->width, doc->height, 24);
    Image none = *makeImage(blank.width, blank.height, 8);
    acc.image = OrloFieldFromHandle(dibOf(blank));
    acc.mask = OrloFieldFromHandle(dibOf(none));
    acc.opacity = 100;
    if (!acc.image || !acc.mask) {
        freeSlot(acc);
        return -2;
    }
    for (int i = usedSlots(*doc) - 1; i >= 0; --i) {
        if (flag && !doc->layers[i].visible) continue;
        tagLAYER merged{};
        // The layer goes over what has been gathered, so the loop has to run from the highest
        // index down.
        if (OrloLayerMergeDown(&merged, &doc->layers[i], &acc, 0) != 0) {
            freeSlot(acc);
            return -2;
        }
        // The old blocks can go only after the merge has read them. The new ones are then taken
        // over from merged, which must not be freed.
        freeSlot(acc);
        acc.image = merged.image;
        acc.mask = merged.mask;
        acc.x = merged.x;
        acc.y = merged.y;
    }
    // Back to the document's frame.
    auto im = imageOf(OrloHandleFromField(acc.image));
    auto m = imageOf(OrloHandleFromField(acc.mask));
    // Both pictures have been read out by now, so the blocks are released before any of the checks
    // that may return.
    freeSlot(acc);
    if (!im || !m) return -2;
    // Layers reaching past the document widen the gathered slot. One at x = -5 leaves acc.x at -5,
    // and cropping from column 5 restores the document's left edge.
    auto ci = crop(*im, -acc.x, -acc.y, doc->width, doc->height);
    auto cm = crop(*m, -acc.x, -acc.y, doc->width, doc->height);
    if (!ci || !cm) return -2;
    out->image = OrloFieldFromHandle(dibOf(*ci));
    out->mask = OrloFieldFromHandle(dibOf(*cm));
    out->text = 0;
    out->x = 0;
    out->y = 0;
    out->opacity = 100;
    out->visible = 1;
    // If only one block was made, it is freed and both fields are cleared.
    if (!out->image || !out->mask) {
        freeSlot(*out);
        return -2;
    }
    return 0;
}

}  // extern "C"
