/*
 * Converts layered pictures between a LayeredImage block, whose slots hold handles to separate
 * image, mask and text blocks, and DocData, which holds the same content as plain objects, and
 * paints such blocks into flat images. Building and reading mirror each other: what dataOf returns
 * can go back into documentOf, which gives each layer new blocks. Rows run bottom-up, and a higher
 * slot index lies lower in the stack. composite paints from the highest index to 0, trying
 * drawInPlace on the locked rows before its general loop. resampledComposite goes around composite
 * when one opaque layer fills the document.
 */
#include "Document.h"

#include "Memory.h"

#include <algorithm>
#include <cstring>

namespace orlo {

int usedSlots(const LayeredImage& doc) { return std::clamp(doc.layerCount, 0, kOrloLayerSlots); }

void freeSlot(tagLAYER& s) {
    freeField(s.image);
    freeField(s.mask);
    // A text object refers to string blocks of its own (see textBlockOf), so it is deleted through
    // the text call and not as a plain field. Zeroing the field keeps a second call from deleting
    // it again.
    if (s.text) {
        OrloTextDelete(OrloHandleFromField(s.text));
        s.text = 0;
    }
}

// Makes up to three blocks: the object, its string and, when hasUndo is set, the undo string. All
// are requested before the one check below, so a failure of any of them releases the whole set and
// returns null.
HGLOBAL textBlockOf(const TextData& t) {
    HGLOBAL h = newBlock(sizeof(OrloTextObject));
    std::string text = t.text;
    HGLOBAL str = blockOf(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.c_str()), text.size() + 1));
    HGLOBAL undo = t.hasUndo ? blockOf(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(t.undo.c_str()),
                                                                t.undo.size() + 1))
                             : nullptr;
    Locked l(h);
    if (!l || !str || (t.hasUndo && !undo)) {
        freeBlock(str);
        freeBlock(undo);
        freeBlock(h);
        return nullptr;
    }
    // The copied object may still carry the handles of the block it was read from, as textDataOf
    // copies it whole. Both handle fields must therefore be replaced, or two objects would refer
    // to the same strings.
    OrloTextObject o = t.object;
    o.size = kOrloTextObjectSize;
    o.string = OrloFieldFromHandle(str);
    o.undoString = OrloFieldFromHandle(undo);
    // The capacity counts the closing zero: "abc" gives 4.
    o.stringCapacity = int32_t(text.size() + 1);
    std::memcpy(l.data, &o, sizeof o);
    return h;
}

namespace {

// Reads up to the first zero byte or the end of the block, so an unterminated string cannot run
// past its memory. A zero field or a failed lock gives nullopt, which differs from an empty
// string.
std::optional<std::string> stringOf(uint32_t field) {
    if (!field) return std::nullopt;
    Locked l(OrloHandleFromField(field));
    if (!l) return std::nullopt;
    auto end = std::find(l.data, l.data + l.size, uint8_t(0));
    return std::string(reinterpret_cast<const char*>(l.data), size_t(end - l.data));
}

}  // namespace

std::optional<TextData> textDataOf(HGLOBAL h) {
    Locked l(h);
    auto* o = as<OrloTextObject>(l);
    // The object's own size field must match too, not just the block's.
    if (!o || o->size != kOrloTextObjectSize) return std::nullopt;
    TextData t;
    t.object = *o;
    t.text = stringOf(o->string).value_or(std::string());
    // hasUndo records whether an undo string could be read at all, so an empty one is kept apart
    // from none. A main string that cannot be read just becomes empty.
    if (auto u = stringOf(o->undoString)) {
        t.undo = *u;
        t.hasUndo = true;
    }
    return t;
}

HGLOBAL documentOf(const DocData& d) {
    if (d.layers.size() > size_t(kOrloLayerSlots)) return nullptr;
    HGLOBAL h = newBlock(sizeof(LayeredImage));
    bool ok = false;
    {
        Locked l(h);
        auto* doc = as<LayeredImage>(l);
        if (doc) {
            ok = true;
            doc->headerSize = 40;
            doc->width = d.width;
            doc->height = d.height;
            doc->depth = d.depth;
            doc->resX = d.resX;
            doc->resY = d.resY;
            doc->activeLayer = d.active;
            doc->selectionLayer = -1;
            // Stops at the first layer that could not be fully allocated.
            for (size_t i = 0; i < d.layers.size() && ok; ++i) {
                const LayerData& src = d.layers[i];
                tagLAYER& s = doc->layers[i];
                // Copies position, name, opacity and the like; the three handle fields are then
                // overwritten with blocks this document owns.
                s = src.slot;
                s.image = OrloFieldFromHandle(dibOf(src.image));
                if (src.mask) {
                    s.mask = OrloFieldFromHandle(dibOf(*src.mask));
                } else {
                    // No mask: opaque everywhere.
                    Image white = *makeImage(src.image.width, src.image.height, 8);
                    std::fill(white.pixels.begin(), white.pixels.end(), uint8_t(255));
                    white.resX = src.image.resX;
                    white.resY = src.image.resY;
                    s.mask = OrloFieldFromHandle(dibOf(white));
                }
                s.text = src.text ? OrloFieldFromHandle(textBlockOf(*src.text)) : 0;
                // A text block that could not be made fails the layer only if the source had text.
                ok = s.image && s.mask && (!src.text || s.text);
                // Raised even when this slot just failed, so that the cleanup loop below also
                // frees whichever of its blocks were made. If slot 2 gets an image but no mask,
                // the count is 3 and slots 0 to 2 are freed.
                doc->layerCount = int32_t(i + 1);
            }
            if (!ok)
                for (int i = 0; i < doc->layerCount; ++i) freeSlot(doc->layers[i]);
        }
    }
    // The lock ended with the scope above, before the block itself is freed. A block that could
    // not be allocated or locked also ends here.
    if (!ok) {
        freeBlock(h);
        return nullptr;
    }
    return h;
}

std::optional<DocData> dataOf(HGLOBAL h) {
    Locked l(h);
    auto* doc = as<LayeredImage>(l);
    if (!doc) return std::nullopt;
    DocData d;
    d.width = doc->width;
    d.height = doc->height;
    d.depth = doc->depth;
    d.resX = doc->resX;
    d.resY = doc->resY;
    d.active = doc->activeLayer;
    for (int i = 0; i < usedSlots(*doc); ++i) {
        const tagLAYER& s = doc->layers[i];
        LayerData ld;
        ld.slot = s;
        // The handles still belong to the document block, so the copy must not carry them.
        ld.slot.image = ld.slot.mask = ld.slot.text = 0;
        // The name comes from the block as it is; this guarantees a terminator within the array.
        ld.slot.name[sizeof ld.slot.name - 1] = 0;
        auto im = imageOf(OrloHandleFromField(s.image));
        if (!im) return std::nullopt;
        ld.image = std::move(*im);
        // A mask of another depth or size is dropped without failing the read. documentOf later
        // writes an opaque one in its place.
        if (auto m = imageOf(OrloHandleFromField(s.mask)); m && m->bits == 8 && m->width == ld.image.width &&
                                                           m->height == ld.image.height)
            ld.mask = std::move(*m);
        if (s.text) ld.text = textDataOf(OrloHandleFromField(s.text));
        d.layers.push_back(std::move(ld));
    }
    return d;
}

DocData singleLayer(Image image, const Bytes& alpha, bool keepGrey) {
    DocData d;
    // Must be worked out before the next line, which may move the image and its palette away.
    const bool grey = keepGrey && image.bits == 8 && isGreyRamp(image.palette);
    Image im = image.bits == 24 || grey ? std::move(image) : toTrueColor(image);
    d.width = im.width;
    d.height = im.height;
    d.depth = grey ? 8 : 24;
    d.resX = im.resX;
    d.resY = im.resY;
    LayerData l;
    l.slot.visible = 1;
    l.slot.opacity = 100;
    l.slot.type = ORLO_LAYER_BITMAP;
    std::strcpy(l.slot.name, "layer-1");
    // Alpha of any other length, empty included, leaves the layer without a mask: a 4 x 3 picture
    // needs exactly 12 bytes. Row y of alpha goes to row y of the mask, so both must share one row
    // order.
    if (alpha.size() == size_t(im.width) * size_t(im.height)) {
        Image mask = *makeImage(im.width, im.height, 8);
        for (int y = 0; y < im.height; ++y)
            std::memcpy(mask.row(y), alpha.data() + size_t(y) * size_t(im.width), size_t(im.width));
        mask.resX = im.resX;
        mask.resY = im.resY;
        l.mask = std::move(mask);
    }
    // Moved last, since the mask above takes its size and resolution from it.
    l.image = std::move(im);
    d.layers.push_back(std::move(l));
    return d;
}

namespace {

bool allOpaque(const uint8_t* mask, int64_t from, int64_t to) {
    return std::all_of(mask + from, mask + to, [](uint8_t m) { return m == 255; });
}

// The usable mask of a layer whose image is `im` (an 8-bit mask of its size),
// none when the layer has no usable one, or false when a block is of a kind
// read only through imageOf.
bool maskInPlace(const tagLAYER& s, const DibRows& im, const Locked& lock, std::optional<DibRows>& mask) {
    mask.reset();
    // True with no mask set means the layer is opaque; false means the caller has to take the
    // general route.
    if (!s.mask) return true;
    mask = rowsInPlace(lock);
    if (!mask) return false;
    // A mask that does not fit the image is ignored, just as composite's general loop does.
    if (mask->bits != 8 || mask->width != im.width || mask->height != im.height) mask.reset();
    return true;
}

// Draws a 24-bit layer that no clipping layer limits straight from its
// block's rows (and its 8-bit mask's): the general loop's sums, with opaque
// runs copied. False, drawing nothing, when a block is of another kind.
bool drawInPlace(Image& out, const tagLAYER& s) {
    Locked imageLock(OrloHandleFromField(s.image));
    auto im = rowsInPlace(imageLock);
    if (!im || im->bits != 24) return false;
    Locked maskLock(OrloHandleFromField(s.mask));
    std::optional<DibRows> mask;
    if (!maskInPlace(s, *im, maskLock, mask)) return false;
    const int opacity = std::clamp(s.opacity, 0, 100);
    constexpr int kOpaque = 255 * 100;
    // Columns c0 up to but not including c1 are those of the layer that fall inside the document.
    // A layer 20 wide at x = -5 over a document 10 wide gives c0 = 5 and c1 = 15, and drawing
    // starts at document column 0.
    const int64_t c0 = std::max<int64_t>(0, -int64_t(s.x));
    const int64_t c1 = std::min<int64_t>(im->width, int64_t(out.width) - s.x);
    // Nothing to paint still counts as drawn, so composite does not repeat the work in its general
    // loop.
    if (c1 <= c0 || opacity == 0) return true;
    for (int r = 0; r < im->height; ++r) {
        const int64_t y = int64_t(s.y) + r;  // bottom-up document row
        if (y < 0 || y >= out.height) continue;
        uint8_t* d = out.row(int(y)) + 3 * (s.x + c0);
        const uint8_t* p = im->fromBottom(r) + 3 * c0;
        const uint8_t* m = mask ? mask->fromBottom(r) : nullptr;
        if (opacity == 100 && (!m || allOpaque(m, c0, c1))) {
            std::memcpy(d, p, size_t(c1 - c0) * 3);
            continue;
        }
        for (int64_t c = c0; c < c1; ++c, d += 3, p += 3) {
            // Weight out of 25500: mask 128 at opacity 50 gives 6400. White over black then
            // becomes (255 * 6400 + 12750) / 25500 = 64.
            const int a = (m ? m[c] : 255) * opacity;
            if (a == kOpaque) {
                d[0] = p[0], d[1] = p[1], d[2] = p[2];
            } else if (a) {
                for (int k = 0; k < 3; ++k) d[k] = uint8_t((p[k] * a + d[k] * (kOpaque - a) + kOpaque / 2) / kOpaque);
            }
        }
    }
    return true;
}

}  // namespace

std::optional<Image> resampledComposite(HGLOBAL h, int layer, int width, int height) {
    {
        // A document that is one opaque layer filling it is that layer's
        // pixels: filtered straight from its block's rows.
        Locked l(h);
        auto* doc = as<LayeredImage>(l);
        if (!doc) return std::nullopt;
        const int n = usedSlots(*doc);
        if (layer >= n) return std::nullopt;
        int drawn = -1, count = 0;
        for (int i = 0; i < n; ++i) {
            const tagLAYER& s = doc->layers[i];
            // A layer asked for by number counts even when hidden, as in composite.
            if (layer >= 0 ? i == layer : (s.visible && s.type != ORLO_LAYER_MASKSHAPE)) drawn = i, ++count;
            // Setting 2 rules out the shortcut for good, since the count only grows or returns to
            // 2 afterwards.
            if (layer < 0 && s.visible && s.type == ORLO_LAYER_MASKSHAPE) count = 2;  // clips: the general route
        }
        if (count == 1) {
            const tagLAYER& s = doc->layers[drawn];
            Locked imageLock(OrloHandleFromField(s.image)), maskLock(OrloHandleFromField(s.mask));
            auto rows = rowsInPlace(imageLock);
            std::optional<DibRows> mask;
            // The three pointers are tested in order before use. Opacity above 100 passes because
            // composite clamps it to 100.
            bool opaque = rows && rows->bits == 24 && maskInPlace(s, *rows, maskLock, mask) && s.opacity >= 100;
            for (int y = 0; opaque && mask && y < mask->height; ++y) opaque = allOpaque(mask->fromBottom(y), 0, mask->width);
            // Any offset or difference in size would let the background show or cut the layer, so
            // only an exact fit qualifies.
            if (opaque && s.x == 0 && s.y == 0 && rows->width == doc->width && rows->height == doc->height &&
                sizeAllowed(doc->width, doc->height)) {
                // The view points into the locked block, so imageLock must live until the
                // resampling has returned.
                RowsView source{rows->width, rows->height, false, doc->resX, doc->resY, rows->top, rows->step};
                return resampleFiltered(source, width, height);
            }
        }
    }
    auto all = composite(h, layer, RGB(255, 255, 255));
    if (!all) return std::nullopt;
    return resampleFiltered(*all, width, height);
}

std::optional<Image> composite(HGLOBAL h, int layer, COLORREF bg) {
    Locked l(h);
    auto* doc = as<LayeredImage>(l);
    if (!doc) return std::nullopt;
    auto out = makeImage(doc->width, doc->height, 24);
    if (!out) return std::nullopt;
    out->resX = doc->resX;
    out->resY = doc->resY;
    // The background: one row filled, copied to the others.
    for (int x = 0; x < out->width; ++x) {
        uint8_t* d = out->row(0) + 3 * x;
        d[0] = GetBValue(bg);
        d[1] = GetGValue(bg);
        d[2] = GetRValue(bg);
    }
    for (int y = 1; y < out->height; ++y) std::memcpy(out->row(y), out->row(0), size_t(out->width) * 3);
    int n = usedSlots(*doc);
    if (layer >= n) return std::nullopt;
    // A clipping layer (kind 1) is not drawn: with the clipping layers right
    // above it, it limits the first other layer below the run to where they
    // cover (their grey level inside their mask, nothing outside them).
    struct Clip {
        const tagLAYER* slot;
        std::optional<Image> image;
        std::optional<Image> mask;
        // Takes document coordinates and returns 0 to 255. The weights add up to 100, so white
        // gives 255 and pure red 255 * 30 / 100 = 76. Here the mask is only a yes or no, and one
        // that does not fit the image makes the coverage 0, whereas a drawn layer's unfit mask is
        // ignored. An unreadable image also covers nothing.
        int coverage(int64_t x, int64_t y) const {
            const int64_t cx = x - slot->x, cy = y - slot->y;
            if (!image || cx < 0 || cy < 0 || cx >= image->width || cy >= image->height) return 0;
            if (mask && (mask->bits != 8 || mask->width != image->width || mask->height != image->height ||
                         mask->row(int(cy))[cx] == 0))
                return 0;
            const Rgb p = image->at(int(cx), int(cy));
            return (p.r * 30 + p.g * 59 + p.b * 11) / 100;
        }
    };
    // Bottom layer (highest index) first.
    for (int i = n - 1; i >= 0; --i) {
        const tagLAYER& s = doc->layers[i];
        if (layer < 0 && s.type == ORLO_LAYER_MASKSHAPE) continue;
        // A single requested layer is drawn even when hidden, and without clipping.
        if (layer >= 0 ? i != layer : !s.visible) continue;
        std::vector<Clip> clips;
        // Lower indexes lie above, so this walks up through the adjoining run; a hidden clipping
        // layer adds no limit but does not end the run. With clipping layers at 1 and 2, layer 3
        // gets both and layer 4 none, as its neighbour 3 is of another kind.
        for (int k = i - 1; layer < 0 && k >= 0 && doc->layers[k].type == ORLO_LAYER_MASKSHAPE; --k)
            if (doc->layers[k].visible)
                clips.push_back(Clip{&doc->layers[k], imageOf(OrloHandleFromField(doc->layers[k].image)),
                                     imageOf(OrloHandleFromField(doc->layers[k].mask))});
        if (clips.empty() && drawInPlace(*out, s)) continue;
        auto im = imageOf(OrloHandleFromField(s.image));
        // An unreadable image leaves its layer out and the rest still composites, whereas dataOf
        // gives up.
        if (!im) continue;
        auto mask = imageOf(OrloHandleFromField(s.mask));
        bool useMask = mask && mask->bits == 8 && mask->width == im->width && mask->height == im->height;
        int opacity = std::clamp(s.opacity, 0, 100);
        for (int r = 0; r < im->height; ++r) {
            int64_t y = int64_t(s.y) + r;  // bottom-up document row
            if (y < 0 || y >= out->height) continue;
            uint8_t* d = out->row(int(y));
            for (int c = 0; c < im->width; ++c) {
                int64_t x = int64_t(s.x) + c;
                if (x < 0 || x >= out->width) continue;
                int a = (useMask ? mask->row(r)[c] : 255) * opacity;  // out of 255 * 100
                // Each clip scales the weight further, so several clips multiply: full weight
                // 25500 under coverage 76 becomes 7600.
                for (const Clip& clip : clips)
                    a = a * clip.coverage(x, y) / 255;
                if (!a) continue;
                Rgb p = im->at(c, r);
                uint8_t* q = d + 3 * x;
                // Adding 12750, half the divisor, rounds to nearest. These sums must stay equal to
                // those in drawInPlace, or a layer would change slightly with the route taken.
                q[0] = uint8_t((p.b * a + q[0] * (25500 - a) + 12750) / 25500);
                q[1] = uint8_t((p.g * a + q[1] * (25500 - a) + 12750) / 25500);
                q[2] = uint8_t((p.r * a + q[2] * (25500 - a) + 12750) / 25500);
            }
        }
    }
    return out;
}

}  // namespace orlo
