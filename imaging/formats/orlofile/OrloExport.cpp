/*
 * Builds a layered document from the picture of a view and has the library save it by path. Each
 * layer fills one slot of a zeroed LayeredImage: pixel tiles are copied into an image and a mask
 * DIB, while text becomes a text object plus its rendered image and mask. Handles stored in a slot
 * belong to the document, which frees them when it goes out of scope, also after a raised code.
 * The document must be unlocked before the library is given its handle. If the caller passes an
 * open file, the saved bytes reach it through a scratch file.
 */
#include "OrloFile.h"

#include "win32/file.h"
#include "win32/sync.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using lh::win32::StructuredException;

namespace orlofile {

namespace {

constexpr int32_t kDocumentBytes = int32_t(sizeof(LayeredImage));
constexpr COLORREF kBlack = 0x000000, kWhite = 0xFFFFFF;
// Export option formats of QPP_EXPORT.
constexpr int32_t kOptionsCompression = 1024;
constexpr int32_t kOptionsJpeg = 2048;

// The value stays zero when the property delivers nothing, so callers have to treat zero as not
// set, as they do for the depth.
int32_t layerInt(QimLayer* l, int32_t id) {
    int32_t v = 0;
    qimGetLayerProperty(l, id, &v, 4);
    return v;
}
int32_t pictureInt(QimPicture* p, int32_t id) {
    int32_t v = 0;
    qimGetPictureProperty(p, id, &v, 4);
    return v;
}

// A locked DIB to write rows into, top-down.
struct WritableDib {
    // Locked here but not owned: the destructor unlocks the DIB, and freeing it is left to the
    // caller.
    HGLOBAL h;
    uint8_t* base = nullptr;
    uint8_t* bits = nullptr;
    OrloDibInfo info{};
    explicit WritableDib(HGLOBAL dib) : h(dib) {
        if (!OrloDibGetInfo(dib, &info) || !(base = static_cast<uint8_t*>(BrxMemLock(dib))))
            qimThrow(QERR_NOMEMORY);
        // The pixels follow the header and a colour table of 4 bytes per entry: a 40-byte header
        // with 256 colours puts them at byte 1064.
        bits = base + reinterpret_cast<BITMAPINFOHEADER*>(base)->biSize + size_t(info.colors) * 4;
    }
    ~WritableDib() { BrxMemUnlock(h); }
    WritableDib(const WritableDib&) = delete;
    WritableDib& operator=(const WritableDib&) = delete;
    // Rows are stored from the bottom up: in a DIB of 100 rows, row 0 starts 99 x rowBytes into
    // the pixels.
    uint8_t* row(int32_t y) { return bits + size_t(info.height - 1 - y) * size_t(info.rowBytes); }
};

// A missing or empty palette counts as grey, because the loop ends before its first comparison.
bool greyPalette(const QimPalette* p) {
    for (int32_t i = 0; p && i < p->count; ++i)
        if (p->entries[i].rgbBlue != p->entries[i].rgbGreen || p->entries[i].rgbGreen != p->entries[i].rgbRed)
            return false;
    return true;
}

// Copies a layer's pixel tiles into a DIB of its size: 24-bit DIBs take 24-
// bit tiles, the low byte of 48-bit ones, or palette colours of 8-bit ones;
// 8-bit DIBs take 8-bit tiles. Text blocks and missing tiles leave the fill.
void tilesToDib(QimLayer* layer, HGLOBAL dib) {
    WritableDib d(dib);
    const QimPalette* palette = layer->palette;
    for (int32_t i = 0;; ++i) {
        QimBlockInfo* b = qimLockBlockByIndex(layer, i);
        if (!b)
            break;
        if (b->kind != QBK_PIXELS) {
            qimUnlockBlock(b);
            continue;
        }
        // Bytes per pixel: 1 for depths up to 8, 3 for 24 bits and 6 for 48.
        const int bpp = b->depth <= 8 ? 1 : int(b->depth) / 8;
        const int32_t bw = b->rect.right - b->rect.left;
        // Tiles may reach past the layer, so only the overlap is copied. Source offsets still
        // count from the tile's own corner: with a left edge of -10, the pixel for x = 0 is the
        // tile's pixel 10.
        const int32_t x0 = std::max<int32_t>(b->rect.left, 0), x1 = std::min<int32_t>(b->rect.right, d.info.width);
        const int32_t y0 = std::max<int32_t>(b->rect.top, 0), y1 = std::min<int32_t>(b->rect.bottom, d.info.height);
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* s = qimBlockPixels(b) + size_t(y - b->rect.top) * bw * bpp;
            uint8_t* o = d.row(y);
            for (int32_t x = x0; x < x1; ++x) {
                const uint8_t* p = s + size_t(x - b->rect.left) * bpp;
                if (d.info.bitCount == 8) {
                    o[x] = p[0];
                } else if (bpp == 1) {
                    // An index beyond the palette, or a layer without one, falls back to the value
                    // itself as grey.
                    const RGBQUAD c = palette && p[0] < palette->count ? palette->entries[p[0]]
                                                                       : RGBQUAD{p[0], p[0], p[0], 0};
                    o[3 * x] = c.rgbBlue;
                    o[3 * x + 1] = c.rgbGreen;
                    o[3 * x + 2] = c.rgbRed;
                } else if (bpp == 6) {
                    o[3 * x] = p[0];
                    o[3 * x + 1] = p[2];
                    o[3 * x + 2] = p[4];
                } else if (bpp >= 3) {
                    // Takes the first three bytes of a pixel, so the fourth byte of a 32-bit one
                    // is dropped.
                    std::memcpy(o + 3 * x, p, 3);
                }
            }
        }
        qimUnlockBlock(b);
    }
}

QimBlockInfo* firstTextBlock(QimLayer* layer) {
    QimBlockInfo* b = qimLockBlockByIndex(layer, 0);
    if (!b)
        return nullptr;
    qimUnlockBlock(b);
    return b->kind == QBK_TEXT ? b : nullptr;
}

// A box filter over the 8-bit DIB, rows then columns: each output is the
// rounded mean of the window of `window` pixels starting window / 2 before
// it, clamped at the edges.
void boxFilter(HGLOBAL dib, int32_t window) {
    WritableDib d(dib);
    const int32_t w = d.info.width, h = d.info.height;
    // Holds the result of the row pass, so the column pass can write into the DIB without reading
    // pixels it has already changed.
    std::vector<uint8_t> pass(size_t(w) * h);
    auto sample = [](const std::vector<uint8_t>& line, int32_t i) {
        return line[size_t(std::clamp<int32_t>(i, 0, int32_t(line.size()) - 1))];
    };
    std::vector<uint8_t> line;
    for (int32_t y = 0; y < h; ++y) {
        line.assign(d.row(y), d.row(y) + w);
        for (int32_t x = 0; x < w; ++x) {
            int32_t sum = 0;
            for (int32_t k = 0; k < window; ++k)
                sum += sample(line, x - window / 2 + k);
            // Adding half the window rounds the mean: with a window of 4, the values 255, 255, 0,
            // 0 give (510 + 2) / 4 = 128. An even window reaches one pixel further back than
            // forward, from x - 2 to x + 1.
            pass[size_t(y) * w + x] = uint8_t((sum + window / 2) / window);
        }
    }
    for (int32_t x = 0; x < w; ++x) {
        // The line now has to be as long as a column, because sample() clamps to its length.
        line.resize(size_t(h));
        for (int32_t y = 0; y < h; ++y)
            line[size_t(y)] = pass[size_t(y) * w + x];
        for (int32_t y = 0; y < h; ++y) {
            int32_t sum = 0;
            for (int32_t k = 0; k < window; ++k)
                sum += sample(line, y - window / 2 + k);
            d.row(y)[x] = uint8_t((sum + window / 2) / window);
        }
    }
}

// Places the source `at` pixels in from the left and the top of the target, leaving the border as
// it was and cutting what goes beyond the right and bottom edges.
void copyMaskInto(HGLOBAL source, HGLOBAL target, int32_t at) {
    WritableDib s(source), t(target);
    for (int32_t y = 0; y < s.info.height && y + at < t.info.height; ++y)
        std::memcpy(t.row(y + at) + at, s.row(y), size_t(std::min(s.info.width, t.info.width - at)));
}

// Renders the slot's text object into its image and mask, with the drop
// shadow merged under it when the object has one.
void rasteriseText(tagLAYER& slot, int32_t docH, int32_t depth, int32_t resolution) {
    HGLOBAL text = OrloHandleFromField(slot.text);
    RECT r{};
    HGLOBAL mask = OrloTextToMask(text, docH, &r);
    if (!mask)
        return;
    // Slots measure y from the bottom and the text object from the top. With a document height of
    // 100, a text height of 20 and slot.y of 20, the object moves to 100 - 20 - 20 = 60.
    OrloTextMove(text, slot.x, docH + r.top - slot.y - r.bottom);
    const int32_t tw = r.right - r.left, th = r.bottom - r.top;
    // The image is a plain area of the text colour; the letters' shape comes from the mask.
    HGLOBAL image = OrloDibNew(tw, th, depth, resolution, OrloTextGetColor(text));
    if (!image) {
        // The mask is not in the slot yet, so the document would not free it when the code is
        // raised.
        BrxMemFree(mask);
        qimThrow(QERR_NOMEMORY);
    }
    slot.image = OrloFieldFromHandle(image);
    slot.mask = OrloFieldFromHandle(mask);

    COLORREF colour = 0;
    int softness = 0, darkness = 0, dx = 0, dy = 0, opacity = 0, on = 0;
    OrloTextGetShadow(text, &colour, &softness, &darkness, &dx, &dy, &opacity, &on);
    if (!on)
        return;
    slot.opacity = 100;
    slot.visible = 1;
    // Outside 2 to 32 no shadow is rendered, and the slot keeps the plain text image.
    if (softness < 2 || softness > 32)
        return;
    const int32_t f = std::clamp(std::abs(softness), 2, 32);
    // The border on each side is as wide as the softness, so the blur does not reach the edge:
    // text of 100 x 20 with softness 8 gets a shadow of 116 x 36.
    const int32_t sw = tw + 2 * f, sh = th + 2 * f;
    HGLOBAL shadowMask = OrloDibNew(sw, sh, 8, resolution, kBlack);
    HGLOBAL shadowImage = OrloDibNew(sw, sh, depth, resolution, colour);
    // Too little memory for the shadow does not fail the export; the text is kept without it.
    if (!shadowMask || !shadowImage) {
        if (shadowMask)
            BrxMemFree(shadowMask);
        if (shadowImage)
            BrxMemFree(shadowImage);
        return;
    }
    copyMaskInto(mask, shadowMask, f);
    boxFilter(shadowMask, softness);
    tagLAYER shadow = slot;
    // The shadow starts as a copy of the slot, so the text handle is cleared to leave it with the
    // slot alone.
    shadow.text = 0;
    shadow.image = OrloFieldFromHandle(shadowImage);
    shadow.mask = OrloFieldFromHandle(shadowMask);
    shadow.opacity = slot.opacity * opacity / 100;
    // Lines up the centres and then applies the offset: with x = 10, tw = 100, sw = 116 and dx = 3
    // this gives 10 + 50 + 3 - 58 = 5.
    shadow.x = slot.x + (tw + 1) / 2 + dx - (sw + 1) / 2;
    shadow.y = slot.y + (th + 1) / 2 + dy - (sh + 1) / 2;
    tagLAYER merged{};
    // Zero means success: the merged image and mask then replace the slot's own, which are freed
    // first. Otherwise the slot keeps the text without a shadow.
    if (OrloLayerMergeDown(&merged, &slot, &shadow, 0) == 0) {
        BrxMemFree(image);
        BrxMemFree(mask);
        slot.image = merged.image;
        slot.mask = merged.mask;
        slot.x = merged.x;
        slot.y = merged.y;
    }
    // The shadow slot is a local copy that the document does not know of, so its DIBs are freed
    // here whether or not the merge worked.
    BrxMemFree(shadowImage);
    BrxMemFree(shadowMask);
}

void fillSlot(tagLAYER& slot, QimLayer* layer, QimView* view, int32_t index, int32_t docH) {
    const int32_t w = layerInt(layer, QLP_WIDTH), h = layerInt(layer, QLP_HEIGHT);
    const int32_t resolution = layerInt(layer, QLP_RES_X);
    int32_t depth = layerInt(layer, QLP_DEPTH);
    if (depth == 0 || depth == 48)
        depth = 24;
    slot.opacity = OpacityToPercent(layerInt(layer, QLP_OPACITY));
    slot.imageOnly = layerInt(layer, QLP_AUX7);
    slot.flag288 = layerInt(layer, QLP_AUX2);
    slot.x = layerInt(layer, QLP_ORIGIN_X);
    // Turns an origin measured from the top into one measured from the bottom: a height of 30 at
    // 10 from the top of a document of 100 gives 60.
    slot.y = docH - h - layerInt(layer, QLP_ORIGIN_Y);
    qimGetLayerProperty(layer, QLP_NAME, slot.name, int32_t(sizeof slot.name) - 1);
    slot.name[sizeof slot.name - 1] = 0;
    slot.visible = qimGetLayerVisibility(view, index) ? 1 : 0;

    // The first block alone decides whether a layer is text; a text layer returns below and its
    // pixel tiles are not copied.
    if (QimBlockInfo* text = firstTextBlock(layer)) {
        slot.type = ORLO_LAYER_TEXT;
        slot.text = OrloFieldFromHandle(TextObjectFromBlock(text));
        rasteriseText(slot, docH, depth, resolution);
        return;
    }
    slot.type = ORLO_LAYER_BITMAP;
    // Layers of 8 bits with colours, or of other depths, are written as 24 bits.
    const bool grey8 = depth == 8 && greyPalette(layer->palette);
    HGLOBAL image = OrloDibNew(w, h, grey8 ? 8 : 24, resolution, kBlack);
    if (!image)
        qimThrow(QERR_NOMEMORY);
    // Stored at once, so that the document frees the image if the mask below cannot be made.
    slot.image = OrloFieldFromHandle(image);
    // White means fully shown, so a layer without a mask, or an area its mask tiles do not cover,
    // stays visible.
    HGLOBAL mask = OrloDibNew(w, h, 8, resolution, kWhite);
    if (!mask)
        qimThrow(QERR_NOMEMORY);
    slot.mask = OrloFieldFromHandle(mask);
    tilesToDib(layer, image);
    if (layer->mask)
        tilesToDib(layer->mask, mask);
}

// A scratch file beside the target with the target's extension, so the
// library still picks the format from the name; deleted when done.
struct ScratchFile {
    std::string path;
    explicit ScratchFile(const std::string& target) {
        static uint32_t counter = 0;
        const size_t slash = target.rfind('\\');
        const size_t dot = target.rfind('.');
        // A dot counts as the start of an extension only after the last backslash, so C:\v1.2\pic
        // has none. C:\out\a.tif in process 1234 becomes C:\out\a.~orlo1234-1.tif on the first
        // export.
        const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        const std::string stem = hasExt ? target.substr(0, dot) : target;
        const std::string ext = hasExt ? target.substr(dot) : "";
        path = stem + ".~orlo" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter) + ext;
    }
    ~ScratchFile() { DeleteFileA(path.c_str()); }
};

// Puts the scratch file's bytes into the caller's open file, which stays open.
void copyInto(const std::string& scratch, HANDLE file) {
    HANDLE in = CreateFileA(scratch.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        qimThrow(QERR_WRITE);
    qimFileSetPos(file, 0, 0);
    std::vector<uint8_t> buf(1 << 16);
    // Failures are noted here and raised after the loop, so that the input handle is closed on
    // every path.
    bool ok = true;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in, buf.data(), DWORD(buf.size()), &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        try {
            if (qimFileWrite(file, buf.data(), got) != got)
                ok = false;
        } catch (const StructuredException&) {
            // A raised code is turned into the same flag, so the caller sees QERR_WRITE whatever
            // the write raised.
            ok = false;
        }
        if (!ok)
            break;
    }
    CloseHandle(in);
    if (!ok)
        qimThrow(QERR_WRITE);
    // The position now stands behind the last byte written, so ending the file there drops the
    // tail of a longer earlier content.
    qimFileSetEOF(file);
}

struct Document {
    HGLOBAL h = nullptr;
    LayeredImage* locked = nullptr;
    // May be called more than once: the pointer is cleared, so the destructor does not unlock a
    // second time.
    void unlock() {
        if (locked)
            BrxMemUnlock(h);
        locked = nullptr;
    }
    ~Document() {
        unlock();
        if (h)
            OrloImageDelete(h);
    }
};

}  // namespace

void OrloExport(QimView* view, HANDLE file) {
    QimPicture* picture = view ? qimGetViewPicture(view) : nullptr;
    if (!picture)
        qimThrow(QERR_NOOBJECT);
    const int32_t layers = pictureInt(picture, QPP_LAYERS);
    // A document has room for no more layers than this.
    if (layers > kOrloMaxLayers)
        qimThrow(QERR_LAYOUT);
    Document doc;
    // The zero fill matters: unused slots and handles not yet set must read as empty when the
    // document is deleted.
    doc.h = BrxMemAlloc(kOrloMemMoveable | kOrloMemZeroInit, kDocumentBytes);
    if (!doc.h || !(doc.locked = static_cast<LayeredImage*>(BrxMemLock(doc.h))))
        qimThrow(QERR_NOMEMORY);
    LayeredImage& d = *doc.locked;
    d.headerSize = 40;
    d.width = pictureInt(picture, QPP_WIDTH);
    d.height = pictureInt(picture, QPP_HEIGHT);
    d.resX = pictureInt(picture, QPP_RES_X);
    d.resY = pictureInt(picture, QPP_RES_Y);
    d.depth = pictureInt(picture, QPP_DEPTH);
    if (d.depth == 0 || d.depth == 48)
        d.depth = 24;
    // Layers count from 1 and slots from 0. A missing layer ends the loop, and layerCount then
    // covers just the slots filled so far.
    for (int32_t i = 1; i <= layers; ++i) {
        QimLayer* layer = qimGetLayer(picture, i);
        if (!layer)
            break;
        // The slot counts once it holds anything, so the document frees it.
        ++d.layerCount;
        fillSlot(d.layers[i - 1], layer, view, i, d.height);
    }
    // The memory is movable, so d must not be used from here on.
    doc.unlock();

    struct {
        int32_t format, value, more[3];
    } requested{};
    OrloSaveOptions options{};
    // Stays null unless the picture asks for one of the two known option formats.
    const OrloSaveOptions* passed = nullptr;
    if (qimGetPictureProperty(picture, QPP_EXPORT, &requested, int32_t(sizeof requested)) > 0) {
        if (requested.format == kOptionsCompression) {
            options.compression = requested.value;
            passed = &options;
        } else if (requested.format == kOptionsJpeg) {
            options.quality = requested.value;
            passed = &options;
        }
    }
    char target[MAX_PATH + 1] = {};
    qimGetPictureProperty(picture, QPP_PATH, target, MAX_PATH);
    // The library writes whole files by path and replaces the target, which
    // an open file forbids: with a file from the caller, the library writes
    // a scratch file whose bytes then go through the caller's handle.
    std::optional<ScratchFile> scratch;
    if (file)
        scratch.emplace(target);
    const char* path = scratch ? scratch->path.c_str() : target;
    // For JPEG options the layers are first turned into one DIB, and that is saved instead of the
    // document.
    if (requested.format == kOptionsJpeg && passed) {
        HGLOBAL merged = OrloImageCropToDib(doc.h, -1, nullptr, nullptr);
        if (!merged)
            qimThrow(QERR_EXPORT);
        const int saved = OrloSaveFile(merged, path, kOptionsJpeg, passed);
        // Freed before the result is checked, so a failed save does not leak it.
        BrxMemFree(merged);
        if (!saved)
            qimThrow(QERR_WRITE);
    } else if (!OrloSaveFileAsImage(doc.h, path, ORLO_FMT_BY_EXTENSION, passed)) {
        qimThrow(QERR_WRITE);
    }
    // Reached only after a successful save, so a failed one leaves the caller's file as it was.
    if (scratch)
        copyInto(scratch->path, file);
}

}  // namespace orlofile
