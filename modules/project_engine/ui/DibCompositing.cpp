/*
 * Compositing on global DIB handles: masked pasting, nine-grid stretching, duplicating, fading and
 * copying layers between documents. Most functions only check their handles, sizes and rectangles
 * and then pass the work to the support library, answering null when a check fails. DimOutsideRect
 * and CopyLayerSlot do their own work on locked memory.
 */
#include "project_engine/DibCompositing.h"

#include "project_engine/TextLayer.h"
#include "support/Dib.h"
#include "support/OrloExtention.h"

#include <cstring>

namespace {

// Both sides are bounded before the product is formed, so the pixel count is never computed from
// unchecked sizes.
bool sizeWithinLimits(int64_t w, int64_t h) {
    return w > 0 && h > 0 && w <= kDibMaxDimension && h <= kDibMaxDimension && w * h <= kDibMaxPixels;
}

// The rectangle's size, computed in 64 bits; false when it is empty, past the
// limits or not inside a picture of w x h (when w > 0).
bool rectInside(const RECT* r, int w, int h, int64_t* rw, int64_t* rh) {
    if (!r)
        return false;
    *rw = int64_t(r->right) - r->left;
    *rh = int64_t(r->bottom) - r->top;
    // A rectangle from -2147483648 to 2147483647 is 4294967295 wide here and is refused; a 32-bit
    // difference would wrap to -1.
    if (!sizeWithinLimits(*rw, *rh))
        return false;
    return w <= 0 || (r->left >= 0 && r->top >= 0 && r->right <= w && r->bottom <= h);
}

bool pairOk(const ImagePair* pair) { return pair && pair->image && pair->mask; }

}  // namespace

HGLOBAL CompositeImagePair(HGLOBAL base, const ImagePair* pair, const RECT* rect) {
    return pairOk(pair) ? COrloExtention::MakeTransparentDibEx(base, pair, rect) : nullptr;
}

HGLOBAL CompositeImagePairRect(HGLOBAL base, HGLOBAL image, HGLOBAL mask, const RECT* rect) {
    return COrloExtention::MakeTransparentDibEx2(base, image, mask, rect);
}

HGLOBAL DibPasteMasked(HGLOBAL dib, HGLOBAL image, HGLOBAL mask, int x, int y) {
    // Only a negative corner is refused here; an overhang to the right or below is passed on to
    // the library.
    if (x < 0 || y < 0)
        return nullptr;
    return COrloExtention::ConvertByHollowMask2(dib, image, mask, x, y);
}

HGLOBAL DibStretchPairNineGrid(HGLOBAL dib, const ImagePair* pair, const RECT* rect, const int margins[4]) {
    DibView view(dib);
    int64_t w = 0, h = 0;
    if (!view || !pairOk(pair) || !margins || !rectInside(rect, view.width, view.height, &w, &h))
        return nullptr;
    return COrloExtention::ConvertByResampleHMask2(dib, pair->image, pair->mask, rect, margins);
}

// The margins run left, bottom, right, top, so entries 0 and 2 bound the width, 1 and 3 the
// height.
HGLOBAL DibResizeNineGrid(HGLOBAL dib, const SIZE* size, const int margins[4]) {
    if (!size || !margins || !sizeWithinLimits(size->cx, size->cy))
        return nullptr;
    // Smaller targets would squeeze the bands; they are refused.
    if (int64_t(size->cx) < int64_t(margins[0]) + margins[2] || int64_t(size->cy) < int64_t(margins[1]) + margins[3])
        return nullptr;
    return ResizeDibKeepBorders(dib, size, margins);
}

HGLOBAL DibComposeNineGrid(HGLOBAL base, const ImagePair* pair, const RECT* rect, const int margins[4]) {
    DibView view(base);
    int64_t w = 0, h = 0;
    if (!view || !pairOk(pair) || !margins || !rectInside(rect, view.width, view.height, &w, &h))
        return nullptr;
    // The two bands on each axis must fit. Margins {30, 5, 30, 5} need at least 60 x 10, and
    // exactly 60 x 10 is accepted.
    if (w < int64_t(margins[0]) + margins[2] || h < int64_t(margins[1]) + margins[3])
        return nullptr;
    return RenderResampleHMaskPair(base, pair, rect, margins);
}

int CreateTextMaskDib(ImagePair* out, HGLOBAL text, RECT* bounds) { return RenderTextPair(out, text, bounds); }

HGLOBAL DuplicateDib(HGLOBAL dib) { return COrloExtention::CopyHandle(dib); }

HGLOBAL DimOutsideRect(HGLOBAL dib, int left, int top, int right, int bottom) {
    DibView src(dib);
    if (!src || src.bitCount != 24)
        return nullptr;
    HGLOBAL out = COrloExtention::CopyHandle(dib);
    DibView dst(out);
    // A copy that cannot be viewed is released; GlobalFree returns null on success, which becomes
    // the result.
    if (!dst)
        return out ? GlobalFree(out) : nullptr;
    for (int y = 0; y < dst.height; ++y) {
        BYTE* row = dst.rowFromTop(y);
        // All four edges are inclusive, unlike a RECT: left 2 and right 4 keep columns 2, 3 and 4
        // unchanged.
        const bool rowInside = y >= top && y <= bottom;
        for (int x = 0; x < dst.width; ++x) {
            if (rowInside && x >= left && x <= right)
                continue;
            // One quarter of the channel plus three quarters of white (765 is 3 * 255): 0 becomes
            // 191, 100 becomes 216 and 255 stays 255, so the sum always fits a byte.
            for (int k = 0; k < 3; ++k)
                row[3 * x + k] = BYTE((row[3 * x + k] + 765) / 4);
        }
    }
    return out;
}

namespace {

// Holds the lock for its scope. image is null for a null handle or a failed lock, and then nothing
// is unlocked.
struct LockedImage {
    explicit LockedImage(HGLOBAL h) : handle(h), image(h ? static_cast<LayeredImage*>(GlobalLock(h)) : nullptr) {}
    ~LockedImage() {
        if (image)
            GlobalUnlock(handle);
    }
    HGLOBAL handle;
    LayeredImage* image;
};

HGLOBAL copyField(uint32_t field) { return field ? COrloExtention::CopyHandle(OrloHandleFromField(field)) : nullptr; }

}  // namespace

// With deep set, the image, mask and text are duplicated too. Without it the destination keeps its
// own three and takes only the position, name, flags, opacity and type.
int CopyLayerSlot(HGLOBAL destination, int a, HGLOBAL source, int b, int deep) {
    if (!destination || !source)
        return 0;
    // The same document may be both: lock it once.
    LockedImage dst(destination);
    LockedImage separate(source == destination ? nullptr : source);
    LayeredImage* src = source == destination ? dst.image : separate.image;
    // The limit is the fixed slot array, not the document's layer count, which is neither
    // consulted nor changed.
    if (!dst.image || !src || a < 0 || b < 0 || a >= kOrloLayerSlots || b >= kOrloLayerSlots)
        return 0;
    tagLAYER& to = dst.image->layers[a];
    const tagLAYER& from = src->layers[b];
    // A slot copied onto itself is already done; memcpy must not be given overlapping names.
    if (&to == &from)
        return 1;
    if (deep) {
        HGLOBAL image = copyField(from.image), mask = copyField(from.mask);
        HGLOBAL text = from.text ? CloneTextObject(OrloHandleFromField(from.text)) : nullptr;
        // A null copy counts as a failure only if the source field was set. All copies are made
        // before anything is freed, so a failure leaves the destination layer unchanged.
        if ((from.image && !image) || (from.mask && !mask) || (from.text && !text)) {
            if (image)
                GlobalFree(image);
            if (mask)
                GlobalFree(mask);
            FreeTextObject(text);
            return 0;
        }
        if (to.image)
            GlobalFree(OrloHandleFromField(to.image));
        if (to.mask)
            GlobalFree(OrloHandleFromField(to.mask));
        FreeTextObject(OrloHandleFromField(to.text));
        to.image = OrloFieldFromHandle(image);
        to.mask = OrloFieldFromHandle(mask);
        to.text = OrloFieldFromHandle(text);
    }
    to.x = from.x;
    to.y = from.y;
    std::memcpy(to.name, from.name, sizeof to.name);
    to.flag276 = from.flag276;
    to.visible = from.visible;
    to.imageOnly = from.imageOnly;
    to.flag288 = from.flag288;
    to.opacity = from.opacity;
    to.type = from.type;
    return 1;
}
