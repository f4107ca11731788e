/*
 * Adds picture frames, cut-out shapes and clip art to a layered document, with the mask and
 * fitting arithmetic they need. ApplyFrame, ApplyMaskShape and AddShapeLayer follow one path: load
 * the artwork, build a changed copy of the document, pass the old one to PushOperation, and only
 * then store the copy in `*document`. A fresh copy still holds the old document's layer handles,
 * so these must be dropped or replaced by duplicates before the copy may be deleted as a document.
 * The new decoration goes into layer 0, which moves a photo already there to layer 1. Layer y
 * positions count from the bottom.
 */
#include "editing/Decorations.h"

#include "EngineInternal.h"
#include "editing/DibConvert.h"
#include "editing/DocumentOps.h"
#include "editing/LayerOps.h"
#include "editing/MetafileShape.h"
#include "dib/PackedDib.h"
#include "support/Paths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using editing_detail::fieldOf;
using editing_detail::handleOf;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
// Mask values from 0 up to and including this count as the frame's window, so pale grey near the
// border of the opening stays outside it.
constexpr int kDarkThreshold = 220;

// Takes the handle by reference and nulls it, so the failure paths can run over variables that
// were never filled, or whose block was already given away.
void freeDib(HGLOBAL& h) {
    if (h)
        GlobalFree(h);
    h = nullptr;
}

// A block that DibView rejects measures 0 x 0, which lets callers test the size instead of the
// handle.
SIZE sizeOf(HGLOBAL dib) {
    DibView v(dib);
    return v ? SIZE{v.width, v.height} : SIZE{0, 0};
}

// Gives 0 for a rejected block, so a test such as `bitsOf(mask) != 8` refuses a missing mask
// together with one of the wrong depth.
int bitsOf(HGLOBAL dib) {
    DibView v(dib);
    return v ? v.bitCount : 0;
}

// The product is taken in 64 bits: 60000 x 60000 is 3,600,000,000, which would overflow an int
// before the comparison.
bool sizeAllowed(int w, int h) {
    return w >= 1 && h >= 1 && w <= kOrloMaxDimension && h <= kOrloMaxDimension &&
           int64_t(w) * h <= kOrloMaxPixels;
}

// The extension of the file part of `path`, with its dot ("" for none).
const char* extensionOf(const char* path) {
    // The search for the dot starts after the last separator, so a dot in a folder name does not
    // count: "C:\a.b\star" gives "", while "C:\a.b\star.jpg" gives ".jpg".
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    const char* dot = std::strrchr(name, '.');
    return dot ? dot : "";
}

bool endsWithNoCase(const char* s, const char* tail) {
    const size_t n = std::strlen(s), m = std::strlen(tail);
    // The length test must come first, or a short `s` would make the pointer start before the
    // string.
    return n >= m && lstrcmpiA(s + n - m, tail) == 0;
}

// A copy of a plain memory block (the document's geometry block).
HGLOBAL copyBlock(HGLOBAL block) {
    if (!block)
        return nullptr;
    const SIZE_T size = GlobalSize(block);
    // Each step runs only if the one before it succeeded, so a null `to` stands for every failure,
    // and `from` tells whether the source still has to be unlocked.
    HGLOBAL out = size ? GlobalAlloc(GMEM_MOVEABLE, size) : nullptr;
    const void* from = out ? GlobalLock(block) : nullptr;
    void* to = from ? GlobalLock(out) : nullptr;
    if (!to) {
        if (from)
            GlobalUnlock(block);
        freeDib(out);
        return nullptr;
    }
    std::memcpy(to, from, size);
    GlobalUnlock(out);
    GlobalUnlock(block);
    return out;
}

// A new block with the document's bytes. The handles it holds are still the
// document's: the selection mask and the geometry block are cleared at once,
// so that freeing the copy can never free what the document owns; the layer
// handles are the caller's business.
HGLOBAL shallowCopy(HGLOBAL document) {
    DocLock doc(document);
    if (!doc)
        return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, sizeof(LayeredImage));
    auto* to = copy ? static_cast<LayeredImage*>(GlobalLock(copy)) : nullptr;
    if (!to) {
        freeDib(copy);
        return nullptr;
    }
    std::memcpy(to, &*doc, sizeof(LayeredImage));
    to->selectionMask = 0;
    to->selectionRect = RECT{};
    to->geomHandle = 0;
    GlobalUnlock(copy);
    return copy;
}

// A copy that owns duplicates of every bitmap, text object, selection mask
// and geometry block of the document; null when any of them cannot be made.
HGLOBAL deepCopy(HGLOBAL document) {
    HGLOBAL copy = shallowCopy(document);
    if (!copy)
        return nullptr;
    bool ok = true;
    {
        DocLock from(document);
        DocLock to(copy);
        const int count = to.count();
        // The loop visits every slot even after a failure. The slots still hold the original's
        // handles from shallowCopy, and any left in place would be freed with the copy.
        for (int i = 0; i < kOrloLayerSlots; ++i) {
            tagLAYER& s = to->layers[i];
            if (i >= count) {
                std::memset(&s, 0, sizeof s);
                continue;
            }
            const tagLAYER& o = from->layers[i];
            s.image = s.mask = s.text = 0;
            if (!ok)
                continue;
            if (o.image && !(s.image = fieldOf(OrloDibDuplicate(handleOf(o.image)))))
                ok = false;
            if (o.mask && !(s.mask = fieldOf(OrloDibDuplicate(handleOf(o.mask)))))
                ok = false;
            // Only the two text types have their text object duplicated; in a layer of another
            // type the copy's text handle stays 0.
            if (o.text && (o.type == ORLO_LAYER_TEXT || o.type == ORLO_LAYER_LIVETEXT) &&
                !(s.text = fieldOf(DuplicateTextObject(handleOf(o.text)))))
                ok = false;
        }
        if (ok && from->selectionMask) {
            // shallowCopy emptied the selection, so the rectangle is restored here together with
            // its own mask.
            to->selectionRect = from->selectionRect;
            if (!(to->selectionMask = fieldOf(OrloDibDuplicate(handleOf(from->selectionMask)))))
                ok = false;
        }
        if (ok && from->geomHandle)
            to->geomHandle = fieldOf(copyBlock(handleOf(from->geomHandle)));
    }
    if (!ok) {
        // By now each slot holds either 0 or a duplicate the copy owns, so deleting it cannot
        // touch the original. The locks ended with the block above.
        OrloImageDelete(copy);
        return nullptr;
    }
    return copy;
}

// Every slot emptied without freeing anything (the handles belong elsewhere).
void dropSlots(LayeredImage& d) {
    std::memset(d.layers, 0, sizeof d.layers);
    d.layerCount = 0;
    d.activeLayer = 0;
}

// Forgets the geometry block without freeing it, so this suits only a document whose block belongs
// to another one or is already 0.
void clearGeometry(LayeredImage& d) {
    d.geom24 = d.geom28 = d.geom32 = 0;
    d.geomRect = RECT{};
    d.geom72 = d.geom76 = 0;
    d.geomHandle = 0;
}

// The two passes of a metafile shape fitted into a box keeping the shape's
// proportions; the box's side touched first is the one the shape meets.
SIZE fitInside(SIZE shape, int boxW, int boxH) {
    // Compares proportions to find the limiting side. A 200 x 100 shape in a 100 x 100 box has
    // ratio 2 against 1, so the width limits and the result is 100 x 50. The short side is kept at
    // 1 or more. Heights of shape and box must not be zero.
    if (double(boxW) / boxH >= double(shape.cx) / shape.cy)
        return {std::max(1, int(double(shape.cx) * boxH / shape.cy)), boxH};
    return {boxW, std::max(1, int(double(shape.cy) * boxW / shape.cx))};
}

// An 8-bit grey version of `dib` when it is not one already; frees the old.
HGLOBAL toGrey(HGLOBAL dib) {
    if (!dib || OrloDibGetType(dib) == ORLO_DIB_GREY8)
        return dib;
    // The old block is freed even if the conversion fails, so the caller must replace its handle
    // with the result, which may be null.
    HGLOBAL grey = OrloDibConvertTrueColorToGrayScale(dib);
    GlobalFree(dib);
    return grey;
}

// `dib` at width x height (the same block when it has that size already);
// the old block is freed when a new one is made.
HGLOBAL resizeTo(HGLOBAL dib, int w, int h) {
    const SIZE s = sizeOf(dib);
    if (s.cx == w && s.cy == h)
        return dib;
    // A failed resample returns null with the old block already gone; callers overwrite their
    // handle and test it afterwards.
    HGLOBAL out = OrloDibResampleHQ(dib, w, h);
    GlobalFree(dib);
    return out;
}

}  // namespace

// One flag for the whole process, returned by reference so that it can be read and set. ApplyFrame
// sets it to 1 after a layered frame and to 0 after a JPEG one, and reads it when deciding whether
// a JPEG frame clears the geometry.
int& FrameFileApplied() {
    static int flag = 0;
    return flag;
}

// A single shared instance, built on the first call. AddShapeLayer loads a new metafile into it
// each time, so it does not belong to any one layer.
MetafileShape& ModuleMetafileShape() {
    static MetafileShape shape;
    return shape;
}

// The caller owns the returned 8-bit block. Null covers an empty path, a missing file, and a
// failure to open or convert it.
HGLOBAL LoadGreyMask(const char* path) {
    if (!path || !*path || !FileExists(path))
        return nullptr;
    return toGrey(OrloOpenFile(path, 0, 0));
}

// Returns a whole document rather than a bitmap, so it has to be released with OrloImageDelete.
HGLOBAL LoadLayeredFrameFile(const char* path) {
    if (!path || !*path || !FileExists(path) || !endsWithNoCase(path, "vlf"))
        return nullptr;
    return OrloLoadVlfFileAsImage(path);
}

namespace {

// Scans every pixel and widens the box around those `keep` accepts. Right and bottom are
// exclusive: matches in columns 3 to 5 give left 3 and right 6. It returns 0 only when the bitmap
// is not 8-bit or `box` is null.
template <typename Keep>
int boundingBox(HGLOBAL dib, RECT* box, Keep keep) {
    DibView v(dib);
    if (!v.depth(8) || !box)
        return 0;
    int left = v.width, right = -1, top = v.height, bottom = -1;
    for (int y = 0; y < v.height; ++y) {
        const BYTE* row = v.row(y);
        for (int x = 0; x < v.width; ++x)
            if (keep(row[x])) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    // With no match the box is the whole bitmap and the result is still 1, so callers cannot tell
    // an empty mask from a full one.
    if (right < 0)
        *box = RECT{0, 0, v.width, v.height};
    else
        *box = RECT{left, top, right + 1, bottom + 1};
    return 1;
}

}  // namespace

// The threshold itself counts as dark.
int DarkBoundingBox(HGLOBAL dib, RECT* box, int threshold) {
    return boundingBox(dib, box, [threshold](BYTE v) { return v <= threshold; });
}

int NonZeroBoundingBox(HGLOBAL dib, RECT* box) {
    return boundingBox(dib, box, [](BYTE v) { return v != 0; });
}

// Keeps the lower value of two masks at each pixel, so a point is as visible as the weaker mask
// allows: 255 and 128 give 128. Both must be 8-bit and equal in size. A failed crop passed in has
// depth 0 and gives null, which lets ApplyShapeCut chain calls without testing each crop.
HGLOBAL MinMask(HGLOBAL a, HGLOBAL b) {
    const SIZE sa = sizeOf(a), sb = sizeOf(b);
    if (bitsOf(a) != 8 || bitsOf(b) != 8 || sa.cx != sb.cx || sa.cy != sb.cy)
        return nullptr;
    HGLOBAL out = OrloDibNew(sa.cx, sa.cy, 8, 0, 0);
    DibView va(a), vb(b), vo(out);
    if (!vo.depth(8))
        return out ? (GlobalFree(out), nullptr) : nullptr;
    for (int y = 0; y < sa.cy; ++y) {
        const BYTE* ra = va.row(y);
        const BYTE* rb = vb.row(y);
        BYTE* ro = vo.row(y);
        for (int x = 0; x < sa.cx; ++x)
            ro[x] = rb[x] == 0 ? 0 : std::min(ra[x], rb[x]);
    }
    return out;
}

// Resamples a layer's picture and mask to a rectangle given from the top, and centres the layer
// there. With `cover` 0 the whole picture fits inside; otherwise it fills the rectangle and may
// stick out. Nothing in the slot changes when it returns 0.
int FitLayerToRect(int imageHeight, tagLAYER* slot, int left, int top, int right, int bottom, int cover) {
    if (!slot || !slot->image || !slot->mask)
        return 0;
    const int boxW = std::max(1, right - left), boxH = std::max(1, bottom - top);
    const SIZE s = sizeOf(handleOf(slot->image));
    if (s.cx <= 0 || s.cy <= 0)
        return 0;
    // A 200 x 100 picture in a 100 x 100 box is limited by its width and becomes 100 x 50. With
    // `cover` the choice is turned round: the height decides and it stays 200 x 100.
    bool byHeight = double(boxW) / boxH >= double(s.cx) / s.cy;
    if (cover)
        byHeight = !byHeight;
    const double factor = byHeight ? double(boxH) / s.cy : double(boxW) / s.cx;
    const int w = std::max(1, int(s.cx * factor)), h = std::max(1, int(s.cy * factor));
    if (!sizeAllowed(w, h))
        return 0;
    HGLOBAL image = OrloDibResample(handleOf(slot->image), w, h);
    HGLOBAL mask = image ? OrloDibResample(handleOf(slot->mask), w, h) : nullptr;
    if (!image || !mask) {
        freeDib(image);
        return 0;
    }
    // With `cover` the old bitmaps are left alive, and the caller must have saved their handles to
    // free them after success.
    if (!cover) {
        GlobalFree(handleOf(slot->image));
        GlobalFree(handleOf(slot->mask));
    }
    slot->image = fieldOf(image);
    slot->mask = fieldOf(mask);
    slot->x = (left + right - w) / 2;
    // Turns a distance from the top into a height above the bottom. For an image 100 high, a
    // rectangle from 10 to 50 and h = 40, the top gap is 10, so y = 100 - 10 - 40 = 50.
    slot->y = imageHeight - (top + bottom - h) / 2 - h;
    return 1;
}

// Scales the frame to the photo, not the photo to the frame. On success width and height change
// from the photo's size to the new document's, and x and y receive the photo's position centred in
// it. On failure all four stay unchanged.
int FitPhotoIntoFrame(HGLOBAL frameMask, int* width, int* height, int* x, int* y) {
    RECT window{};
    if (!width || !height || !x || !y || *width <= 0 || *height <= 0 ||
        !DarkBoundingBox(frameMask, &window, kDarkThreshold))
        return 0;
    const SIZE m = sizeOf(frameMask);
    const int bw = window.right - window.left, bh = window.bottom - window.top;
    // Picks the scale at which the window meets one side of the photo and stays within the other.
    // For a 400 x 300 mask with a 200 x 100 window and a 600 x 600 photo, the factor is 3: the
    // document becomes 1200 x 900, the window 600 x 300, and the photo sits at (300, 150).
    const double factor =
        double(bw) / bh >= double(*width) / *height ? double(*width) / bw : double(*height) / bh;
    const int w = int(m.cx * factor), h = int(m.cy * factor);
    if (!sizeAllowed(w, h))
        return 0;
    *x = (w - *width) / 2;
    *y = (h - *height) / 2;
    *width = w;
    *height = h;
    return 1;
}

// A .jpg path is read as a grey mask over a plain white picture and stretched to the document's
// size. Any other path must be a layered frame file, which brings its own picture and mask and
// resizes the document around the photo.
int ApplyFrame(UndoManager* undo, LayerTransformList* transforms, HGLOBAL* document, const char* path) {
    if (!undo || !document || !*document || !path || !*path)
        return 0;
    const bool jpeg = lstrcmpiA(extensionOf(path), ".jpg") == 0;
    HGLOBAL frameImage = nullptr, frameMask = nullptr;
    auto fail = [&] {
        freeDib(frameImage);
        freeDib(frameMask);
        return 0;
    };
    if (!jpeg) {
        HGLOBAL layered = LoadLayeredFrameFile(path);
        if (!layered)
            return 0;
        {
            // The frame's layer 0 bitmaps are taken over before the file's block goes.
            DocLock frame(layered);
            if (tagLAYER* top = frame.layer(0)) {
                frameImage = handleOf(top->image);
                frameMask = handleOf(top->mask);
                top->image = top->mask = 0;
            }
        }
        // The two handles were zeroed in the slot, so this frees the rest of the frame document
        // and leaves them usable.
        OrloImageDelete(layered);
        if (!frameImage || bitsOf(frameMask) != 8)
            return fail();
    } else {
        frameMask = LoadGreyMask(path);
        const SIZE s = sizeOf(frameMask);
        frameImage = frameMask ? OrloDibNew(s.cx, s.cy, 24, 0, kWhite) : nullptr;
        if (!frameImage)
            return fail();
    }

    int oldW = 0, oldH = 0;
    // QueryImageSize takes the height before the width.
    if (!QueryImageSize(*document, &oldH, &oldW) || oldW <= 0 || oldH <= 0)
        return fail();
    int newW = oldW, newH = oldH, photoX = 0, photoY = 0;
    if (!jpeg && !FitPhotoIntoFrame(frameMask, &newW, &newH, &photoX, &photoY))
        return fail();

    // Both handles are overwritten before the test because resizeTo frees its input even when it
    // fails; `fail` then finds either a live block or null.
    frameImage = resizeTo(frameImage, newW, newH);
    frameMask = resizeTo(frameMask, newW, newH);
    if (!frameImage || !frameMask)
        return fail();

    // A layered frame always clears the geometry. A JPEG frame keeps it, unless layer 0 is already
    // a layered frame or the flag is set.
    const bool reset = !jpeg || GetLayerType(*document, 0) == ORLO_LAYER_FRAME || FrameFileApplied();

    // The document becomes one bitmap, so its earlier layers are not carried over singly. The
    // white mask has the photo's old size, not the frame's new one.
    HGLOBAL photo = OrloImageCropToDib(*document, -1, nullptr, nullptr);
    HGLOBAL photoMask = photo ? OrloDibNew(oldW, oldH, 8, 0, kWhite) : nullptr;
    HGLOBAL copy = photoMask ? shallowCopy(*document) : nullptr;
    if (!copy) {
        freeDib(photo);
        freeDib(photoMask);
        return fail();
    }
    {
        DocLock from(*document);
        DocLock to(copy);
        if (reset) {
            clearGeometry(*to);
            to->width = newW;
            to->height = newH;
            to->headerSize = 40;
        } else if (from->geomHandle) {
            // The geometry block is the old document's: the copy gets its own.
            to->geomHandle = fieldOf(copyBlock(handleOf(from->geomHandle)));
        }
        // Must come before InsertLayer and before any OrloImageDelete of the copy, since its slots
        // still name the old document's bitmaps.
        dropSlots(*to);
    }
    // After success the copy owns the photo and its mask, so later failures delete only the copy.
    if (InsertLayer(copy, photo, photoMask, 0) != kInsertDone) {
        freeDib(photo);
        freeDib(photoMask);
        OrloImageDelete(copy);
        return fail();
    }
    {
        DocLock to(copy);
        tagLAYER& p = to->layers[0];
        p.text = 0;
        p.opacity = 100;
        p.type = ORLO_LAYER_BITMAP;
        p.imageOnly = 0;
        to->activeLayer = 0;
    }
    // InsertLayerCentred frees the frame's bitmaps when it fails.
    HGLOBAL image = frameImage, mask = frameMask;
    // Cleared before the call because the handles are given up whether it succeeds or fails;
    // freeing them again would be a double free.
    frameImage = frameMask = nullptr;
    if (!InsertLayerCentred(copy, 0, image, mask)) {
        OrloImageDelete(copy);
        return 0;
    }
    {
        DocLock to(copy);
        // Inserting the frame at 0 moved the photo to slot 1, which becomes the active layer and
        // gets the offset worked out by FitPhotoIntoFrame, or (0, 0) for a JPEG frame.
        to->activeLayer = 1;
        to->layers[1].opacity = 100;
        to->layers[1].x = photoX;
        to->layers[1].y = photoY;
        to->layers[0].type = jpeg ? ORLO_LAYER_FRAME_JPEG : ORLO_LAYER_FRAME;
    }
    // PushOperation has to see the old document, so `*document` is replaced only afterwards.
    if (!undo->PushOperation(document, transforms, jpeg ? kUndoFrameJpeg : kUndoFrameFile, 0, 1)) {
        OrloImageDelete(copy);
        return 0;
    }
    // Set only once nothing can fail any more, so an abandoned frame leaves the flag as it was.
    FrameFileApplied() = jpeg ? 0 : 1;
    if (transforms)
        transforms->Reset(copy, 0);
    *document = copy;
    return 1;
}

// Turns a shallow copy into two layers: the mask shape in slot 0 and the flattened photo in slot
// 1. It takes over `mask` in every case. After a 0 the caller must free only the copy's block;
// after a 1 the copy owns its bitmaps and needs OrloImageDelete.
int BuildMaskShapeDocument(HGLOBAL copy, HGLOBAL mask) {
    HGLOBAL flat = nullptr, flatMask = nullptr, shapeMask = nullptr;
    auto fail = [&] {
        freeDib(flat);
        freeDib(flatMask);
        freeDib(shapeMask);
        freeDib(mask);
        return 0;
    };
    int W = 0, H = 0;
    if (!copy || !mask || !QueryImageSize(copy, &H, &W) || W <= 0 || H <= 0)
        return fail();
    // Everything is made before the copy is touched: on failure its slots
    // still hold the old document's handles, which the caller leaves alone.
    flat = OrloImageFlatten(copy, kWhite);
    {
        DocLock doc(copy);
        // The flattened picture is brought back to 8 bits for an 8-bit document. If that fails,
        // `flat` is null, its size is 0 x 0, and the test below ends the work.
        if (flat && doc && doc->depth == 8) {
            HGLOBAL grey = ConvertDibToGray8(flat);
            GlobalFree(flat);
            flat = grey;
        }
    }
    const SIZE fs = sizeOf(flat);
    flatMask = flat ? OrloDibNew(fs.cx, fs.cy, 8, 0, kWhite) : nullptr;
    const SIZE ms = sizeOf(mask);
    if (!flatMask || ms.cx <= 0 || ms.cy <= 0 || bitsOf(mask) != 8)
        return fail();
    SIZE ns = fitInside(ms, W, H);
    HGLOBAL shape = resizeTo(mask, ns.cx, ns.cy);
    // resizeTo has consumed the block, whatever its result, so `fail` must not free it again.
    mask = nullptr;
    if (!shape)
        return fail();
    shapeMask = OrloDibNew(ns.cx, ns.cy, 8, 0, kWhite);
    if (!shapeMask) {
        GlobalFree(shape);
        return fail();
    }

    // From here on nothing can fail. The old handles are dropped first and the new ones then
    // written in their place.
    DocLock doc(copy);
    dropSlots(*doc);
    doc->headerSize = 40;
    tagLAYER& photo = doc->layers[1];
    photo.image = fieldOf(flat);
    photo.mask = fieldOf(flatMask);
    photo.visible = 1;
    photo.opacity = 100;
    photo.type = ORLO_LAYER_BITMAP;
    std::snprintf(photo.name, sizeof photo.name, "layer%d", 1);
    // The photo stays at (0, 0): the part kept is the one under the centred shape.
    photo.x = 0;
    photo.y = 0;
    tagLAYER& s = doc->layers[0];
    s.image = fieldOf(shape);
    s.mask = fieldOf(shapeMask);
    s.flag276 = 0;
    s.visible = 1;
    s.flag288 = 0;
    s.opacity = 100;
    s.type = ORLO_LAYER_MASKSHAPE;
    std::snprintf(s.name, sizeof s.name, "layer%d", 2);
    // A 200 x 100 shape on a 600 x 600 document was fitted to 600 x 300, so it lands at (0, 150).
    s.x = (W - ns.cx) / 2;
    s.y = (H - ns.cy) / 2;
    doc->layerCount = 2;
    doc->geom52 = 0;
    doc->activeLayer = 1;
    doc->modified = 1;
    return 1;
}

// Cuts the photo in layer 1 down to its overlap with the mask shape in layer 0. With `remove` 0
// the shape layer and the document size stay; otherwise the shape goes and the document shrinks to
// the cut. If layer 0 is no mask shape, 0 is returned with nothing changed; if the cut itself
// fails, the shape layer is removed and the photo is left alone.
int ApplyShapeCut(HGLOBAL document, int remove) {
    HGLOBAL shapeImage = nullptr, shapeMask = nullptr, photoImage = nullptr, photoMask = nullptr,
            visible = nullptr, combined = nullptr;
    int cutW = 0, cutH = 0, cutX = 0, cutY = 0;
    bool made = false;
    {
        DocLock doc(document);
        tagLAYER* shape = doc.layer(0);
        tagLAYER* photo = doc.layer(1);
        if (!shape || shape->type != ORLO_LAYER_MASKSHAPE)
            return 0;
        RECT sb{}, pb{};
        // The boxes come from the layers' masks. Black areas inside the shape's picture therefore
        // do not shrink the cut; they only become transparent.
        if (photo && NonZeroBoundingBox(handleOf(shape->mask), &sb) && NonZeroBoundingBox(handleOf(photo->mask), &pb)) {
            // The overlap in document pixels, rows counted from the bottom.
            const int left = std::max(shape->x + sb.left, photo->x + pb.left);
            const int right = std::min(shape->x + sb.right, photo->x + pb.right);
            const int bottom = std::max(shape->y + sb.top, photo->y + pb.top);
            const int top = std::min(shape->y + sb.bottom, photo->y + pb.bottom);
            // Zero or negative when the layers do not overlap. A 600 x 300 shape at (0, 150) over
            // a 600 x 600 photo at (0, 0) gives a 600 x 300 cut at (0, 150).
            cutW = right - left;
            cutH = top - bottom;
            cutX = left;
            cutY = bottom;
            if (cutW > 0 && cutH > 0) {
                // Subtracting each layer's position turns document pixels into that bitmap's own.
                // In the example above the shape is cropped from row 0 and the photo from row 150,
                // so the four crops line up pixel for pixel.
                shapeImage = OrloDibCrop(handleOf(shape->image), left - shape->x, bottom - shape->y, cutW, cutH);
                shapeMask = OrloDibCrop(handleOf(shape->mask), left - shape->x, bottom - shape->y, cutW, cutH);
                photoImage = OrloDibCrop(handleOf(photo->image), left - photo->x, bottom - photo->y, cutW, cutH);
                photoMask = OrloDibCrop(handleOf(photo->mask), left - photo->x, bottom - photo->y, cutW, cutH);
                // The shape's grey picture acts as a mask here: the result is the lowest of shape
                // mask, shape picture and photo mask at each point.
                visible = MinMask(shapeMask, shapeImage);
                combined = visible ? MinMask(visible, photoMask) : nullptr;
                made = combined && photoImage;
            }
        }
        // These crops only served to build `combined`. The photo crop and `combined` live on in
        // the layer if the cut was made and are freed otherwise.
        freeDib(shapeImage);
        freeDib(shapeMask);
        freeDib(photoMask);
        freeDib(visible);
        if (made) {
            GlobalFree(handleOf(photo->image));
            GlobalFree(handleOf(photo->mask));
            photo->image = fieldOf(photoImage);
            photo->mask = fieldOf(combined);
            photo->x = cutX;
            photo->y = cutY;
            // The geometry block may be shared with the document this one was
            // copied from: it is cleared here, never freed.
            doc->geomHandle = 0;
            doc->geom52 = 0;
        } else {
            freeDib(photoImage);
            freeDib(combined);
        }
    }
    if (!made) {
        // The shape's bitmaps belong to this document alone: they go with it.
        RemoveLayer(document, 0, 0);
        return 0;
    }
    if (!remove)
        return 1;
    {
        DocLock doc(document);
        doc->layers[1].type = ORLO_LAYER_BITMAP;
    }
    // The photo moves from slot 1 to slot 0, which is why the lines below address layer 0.
    RemoveLayer(document, 0, 0);
    DocLock doc(document);
    clearGeometry(*doc);
    doc->selectionMask = 0;
    doc->selectionRect = RECT{};
    doc->width = cutW;
    doc->height = cutH;
    // The document now has exactly the size of the cut, so the photo's offset inside the old one
    // no longer applies.
    doc->layers[0].x = 0;
    doc->layers[0].y = 0;
    doc->layers[0].imageOnly = 0;
    doc->activeLayer = 0;
    doc->headerSize = 40;
    doc->modified = 1;
    return 1;
}

int ApplyMaskShape(UndoManager* undo, LayerTransformList* transforms, HGLOBAL* document, const char* path) {
    if (!undo || !document || !*document)
        return 0;
    HGLOBAL mask = LoadGreyMask(path);
    if (!mask)
        return 0;
    HGLOBAL copy = shallowCopy(*document);
    if (!copy) {
        GlobalFree(mask);
        return 0;
    }
    if (!BuildMaskShapeDocument(copy, mask)) {
        // The copy's slots are still the old document's: only its block goes.
        GlobalFree(copy);
        return 0;
    }
    // From this point the copy owns its bitmaps, so both failures may delete it as a document. A
    // failed cut skips PushOperation.
    if (!ApplyShapeCut(copy, 1) || !undo->PushOperation(document, transforms, kUndoMaskShape, 0, 1)) {
        OrloImageDelete(copy);
        return 0;
    }
    if (transforms)
        transforms->Reset(copy, 0);
    *document = copy;
    return 1;
}

// Adds one layer on top and keeps the existing ones. A metafile is drawn to fit a centred box of
// half the document's size; other pictures need a .msk file beside them and are scaled to cover
// that box.
int AddShapeLayer(UndoManager* undo, LayerTransformList* transforms, HGLOBAL* document, const char* path) {
    if (!undo || !document || !*document || !path || !*path)
        return 0;
    WaitCursor wait;
    int W = 0, H = 0;
    if (!QueryImageSize(*document, &H, &W) || W <= 0 || H <= 0)
        return 0;
    const int boxW = std::max(1, W / 2), boxH = std::max(1, H / 2);
    // Windows metafiles render as clip art too: the albums list both kinds.
    const bool emf = endsWithNoCase(path, ".emf") || endsWithNoCase(path, ".wmf");
    HGLOBAL image = nullptr, mask = nullptr;
    bool rendered = false;
    auto fail = [&] {
        freeDib(image);
        freeDib(mask);
        return 0;
    };

    if (!emf) {
        char maskPath[MAX_PATH] = "";
        // Swaps the extension for ".msk": "a\star.jpg" has a stem of 6 characters and gives
        // "a\star.msk". The 5 counts the four characters and the closing zero.
        const size_t stem = std::strlen(path) - std::strlen(extensionOf(path));
        if (stem + 5 > sizeof maskPath)
            return 0;
        std::memcpy(maskPath, path, stem);
        std::memcpy(maskPath + stem, ".msk", 5);
        if (!FileExists(maskPath))
            return 0;
        image = OrloLoadJpgFileThumbnail(path, 0, 0);
        mask = image ? toGrey(OrloLoadJpgFileThumbnail(maskPath, 0, 0)) : nullptr;
        // A mask of another size than its picture would be read past its rows.
        const SIZE is = sizeOf(image);
        if (mask)
            mask = resizeTo(mask, is.cx, is.cy);
    } else {
        MetafileShape& shape = ModuleMetafileShape();
        shape.Load(path);
        SIZE native{};
        // The size test also protects fitInside from dividing by zero.
        if (shape.GetNativeSize(&native) && native.cx > 0 && native.cy > 0) {
            const SIZE at = fitInside(native, boxW, boxH);
            image = shape.GetImage(at.cx, at.cy);
            mask = image ? shape.GetMask() : nullptr;
            rendered = image && mask;
        }
        // If drawing fails, the metafile is opened as a document instead. A single layer's bitmaps
        // are taken over and its slot zeroed so that the delete spares them; several layers are
        // merged into new ones. `rendered` stays false, so the result is treated as an ordinary
        // shape.
        if (!rendered) {
            freeDib(image);
            freeDib(mask);
            if (HGLOBAL opened = OrloOpenFileAsImage(path, 0, nullptr)) {
                {
                    DocLock doc(opened);
                    if (doc.count() == 1) {
                        image = handleOf(doc->layers[0].image);
                        mask = handleOf(doc->layers[0].mask);
                        doc->layers[0].image = doc->layers[0].mask = 0;
                    } else if (doc.count() > 1) {
                        tagLAYER merged{};
                        if (OrloLayerMerge(opened, &merged, 1)) {
                            image = handleOf(merged.image);
                            mask = handleOf(merged.mask);
                        }
                    }
                }
                OrloImageDelete(opened);
            }
        }
    }
    if (!image || !mask)
        return fail();

    // The old layers stay in use here, so the copy needs its own bitmaps: deleting it after a
    // failure would otherwise free the original's.
    HGLOBAL copy = deepCopy(*document);
    if (!copy)
        return fail();
    HGLOBAL layerImage = image, layerMask = mask;
    image = mask = nullptr;
    if (!InsertLayerCentred(copy, 0, layerImage, layerMask)) {
        OrloImageDelete(copy);
        return 0;
    }
    bool placed = true;
    {
        DocLock doc(copy);
        tagLAYER& top = doc->layers[0];
        top.type = rendered ? ORLO_LAYER_CLIPART : ORLO_LAYER_SHAPE;
        top.imageOnly = 1;
        top.opacity = 100;
        doc->activeLayer = 0;
        if (rendered) {
            // The metafile's path lives behind the name's zero, so the layer
            // can be drawn again at another size; a path that would not fit
            // whole is refused rather than cut.
            const size_t name = std::strlen(top.name), room = sizeof top.name - name - 1;
            if (std::strlen(path) + 1 > room)
                placed = false;
            else
                std::memcpy(top.name + name + 1, path, std::strlen(path) + 1);
            const SIZE s = sizeOf(handleOf(top.image));
            top.x = (W - s.cx) / 2;
            top.y = (H - s.cy) / 2;
        } else {
            const int x = (W - boxW) / 2, y = (H - boxH) / 2;
            // Kept because FitLayerToRect in cover mode overwrites the handles without freeing
            // them. If it fails, the slot still holds them and they go with the copy.
            const uint32_t oldImage = top.image, oldMask = top.mask;
            // On an 800 x 600 document the box is 400 x 300 at (200, 150). A 100 x 100 picture
            // covers it at 400 x 400 and is placed at (200, 100).
            if (FitLayerToRect(H, &top, x, y, x + boxW, y + boxH, 1)) {
                GlobalFree(handleOf(oldImage));
                GlobalFree(handleOf(oldMask));
            } else {
                placed = false;
            }
        }
    }
    if (!placed || !undo->PushOperation(document, transforms, kUndoShapeLayer, 0, 1)) {
        OrloImageDelete(copy);
        return 0;
    }
    // The other layers remain, each one slot lower, so an entry is inserted at 0 where the frame
    // and mask operations reset the list.
    if (transforms)
        transforms->InsertAt(0, nullptr);
    *document = copy;
    return 1;
}
