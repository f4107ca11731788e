/*
 * Reads files through the utility library into the engine's picture, and makes thumbnails for the
 * information path. OrloImport opens the file as one DIB, turns that into a library document and
 * builds one engine layer per slot through layerFromSlot, which relies on dibToTiles for pixels
 * and masks. OrloInfo runs the same import unless the picture is over the pixel limit, then
 * samples a reduced read with ResampleDib. Library handles sit in scope owners so that an engine
 * throw frees them. The progress and abort callbacks take no view argument, so they share
 * g_currentView, which is set only while OrloOpenFile runs.
 */
#include "OrloFile.h"

#include "qim/qimhelpr.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

using lh::win32::StructuredException;

namespace orlofile {

namespace {

// The view of the running import, for the library's callbacks.
QimView* g_currentView = nullptr;

// Called from inside the library's read, so a StructuredException raised by the engine is stopped
// here instead of unwinding through the library's frames.
void progressToView(int percent) {
    try {
        qimShowPercentage(g_currentView, percent);
    } catch (const StructuredException&) {
    }
}

// Swallows the engine's exception like progressToView and then answers 0, so a failed query does
// not count as a request to abort.
int abortFromView() {
    try {
        return qimGetAbortFlag(g_currentView);
    } catch (const StructuredException&) {
        return 0;
    }
}

// Installs the callbacks for one read and puts the previous ones back.
class CallbackScope {
public:
    // The view is stored before the callbacks go in, because the library may call them as soon as
    // they are installed.
    explicit CallbackScope(QimView* view) {
        g_currentView = view;
        progress_ = SetProgressFunc(progressToView);
        abort_ = SetAbortFunc(abortFromView);
    }
    // Reverse order of the constructor: the previous callbacks are back before the view is
    // cleared, so ours cannot run with a null view.
    ~CallbackScope() {
        SetProgressFunc(progress_);
        SetAbortFunc(abort_);
        g_currentView = nullptr;
    }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;

private:
    OrloProgressFunc progress_;
    OrloAbortFunc abort_;
};

// Frees a DIB or a document when the scope ends, unless released.
struct OwnedDib {
    HGLOBAL h = nullptr;
    ~OwnedDib() {
        if (h)
            BrxMemFree(h);
    }
};
// Deletes the document only after unlocking it. The member locked stays null when BrxMemLock
// fails, and then no unlock is made.
struct OwnedDocument {
    HGLOBAL h = nullptr;
    LayeredImage* locked = nullptr;
    ~OwnedDocument() {
        if (locked)
            BrxMemUnlock(h);
        if (h)
            OrloImageDelete(h);
    }
};

void setPictureInt(QimPicture* p, int32_t id, int32_t v) { qimSetPictureProperty(p, id, &v, 4); }
void setLayerInt(QimLayer* l, int32_t id, int32_t v) { qimSetLayerProperty(l, id, &v, 4); }
int32_t getLayerInt(QimLayer* l, int32_t id) {
    int32_t v = 0;
    qimGetLayerProperty(l, id, &v, 4);
    return v;
}

std::string picturePath(QimPicture* picture) {
    // One byte longer than the size passed on and zeroed, so a path that fills all MAX_PATH bytes
    // still ends in a zero.
    char path[MAX_PATH + 1] = {};
    qimGetPictureProperty(picture, QPP_PATH, path, MAX_PATH);
    return path;
}

QimPalette* greyRamp() {
    // Room for the 4-byte count and 256 entries of 4 bytes, 1028 bytes in all.
    auto* p = static_cast<QimPalette*>(qimMemAlloc(4 + 4 * 256));
    p->count = 256;
    for (int i = 0; i < 256; ++i)
        p->entries[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    return p;
}

// A locked DIB's rows: where they start and how long each is.
struct DibView {
    HGLOBAL h = nullptr;
    const uint8_t* base = nullptr;
    OrloDibInfo info{};
    const uint8_t* bits = nullptr;
    const RGBQUAD* colors = nullptr;
    // Call once per view. It returns false for a null handle, an empty image, a header that is not
    // the 40-byte BITMAPINFOHEADER, or rows that would run past the block; callers must check this
    // before using row().
    bool open(HGLOBAL dib) {
        if (!dib || !OrloDibGetInfo(dib, &info) || info.width <= 0 || info.height <= 0)
            return false;
        base = static_cast<const uint8_t*>(BrxMemLock(dib));
        if (!base)
            return false;
        // Set before the header checks, so that the destructor also unlocks a block that is
        // rejected below.
        h = dib;
        const auto* hdr = reinterpret_cast<const BITMAPINFOHEADER*>(base);
        // Summed in 64 bits so that a huge height or row length cannot wrap round and pass the
        // size test.
        const uint64_t offset = hdr->biSize + uint64_t(info.colors) * 4;
        if (hdr->biSize != 40 || offset + uint64_t(info.rowBytes) * info.height > info.bytes)
            return false;
        colors = reinterpret_cast<const RGBQUAD*>(base + hdr->biSize);
        bits = base + offset;
        return true;
    }
    // Image row y counted from the top.
    const uint8_t* row(int32_t y) const { return bits + size_t(info.height - 1 - y) * size_t(info.rowBytes); }
    ~DibView() {
        if (h)
            BrxMemUnlock(h);
    }
};

// Fills a new layer from an 8- or 24-bit DIB; with wide, a 24-bit DIB
// becomes a 48-bit layer with each sample stored as both bytes.
void dibToTiles(HGLOBAL dib, QimLayer* layer, bool wide) {
    DibView d;
    if (!d.open(dib) || (d.info.bitCount != 8 && d.info.bitCount != 24))
        qimThrow(QERR_FORMAT);
    const int32_t w = d.info.width, h = d.info.height;
    // Only 24-bit sources widen; an 8-bit DIB stays at 8 bits even when wide is set.
    const int32_t depth = wide && d.info.bitCount == 24 ? 48 : d.info.bitCount;
    setLayerInt(layer, QLP_WIDTH, w);
    setLayerInt(layer, QLP_HEIGHT, h);
    setLayerInt(layer, QLP_DEPTH, depth);
    // An 8-bit DIB is taken as grey: its own colour table is not read here.
    if (depth == 8) {
        QimPalette* p = greyRamp();
        qimSetLayerProperty(layer, QLP_PALETTE, &p, int32_t(sizeof p));
    }
    int32_t tw = getLayerInt(layer, QLP_TILE_W), th = getLayerInt(layer, QLP_TILE_H);
    // Without a tile size from the engine the whole image becomes a single tile.
    if (tw <= 0 || th <= 0) {
        tw = w;
        th = h;
    }
    qhpCreateTiledBlocks(layer, uint32_t(depth), w, h, uint32_t(tw), uint32_t(th));
    const int src = d.info.bitCount / 8, dst = depth / 8;
    // The tile count is not computed here; the loop ends at the first index for which the engine
    // returns no block.
    for (int32_t i = 0;; ++i) {
        QimBlockInfo* b = qimLockBlockByIndex(layer, i);
        if (!b)
            break;
        const int32_t bw = b->rect.right - b->rect.left;
        for (int32_t y = b->rect.top; y < b->rect.bottom; ++y) {
            // Source rows are found through the DIB's padded row length, while tile rows are
            // packed at bw * dst bytes. A tile whose left edge is 256 starts 768 bytes into a
            // 24-bit row.
            const uint8_t* s = d.row(y) + size_t(b->rect.left) * src;
            uint8_t* o = qimBlockPixels(b) + size_t(y - b->rect.top) * bw * dst;
            if (dst == src) {
                std::memcpy(o, s, size_t(bw) * src);
            } else {
                // Reached only for 24 to 48 bits, hence three samples per pixel. Doubling the byte
                // spans the full 16-bit range: 0x80 becomes 0x8080 and 0xFF becomes 0xFFFF.
                for (int32_t k = 0; k < bw * 3; ++k) {
                    o[2 * k] = s[k];
                    o[2 * k + 1] = s[k];
                }
            }
        }
        qimUnlockBlock(b);
    }
}

// Turns any DIB the library reads into 24 bits (or keeps 8-bit grey).
HGLOBAL trueColorOf(HGLOBAL dib) {
    // The result is a separate handle, so a caller that takes it must still free the one it passed
    // in. OrloImport carries on with the original when this returns null, while OrloInfo gives up.
    switch (OrloDibGetType(dib)) {
    case ORLO_DIB_GREY8:
    case ORLO_DIB_PALETTE8: return OrloDibConvert8BitToTrueColor(dib);
    case ORLO_DIB_PALETTE4: return OrloDibConvert4BitToTrueColor(dib);
    case ORLO_DIB_MONO1: return OrloDibConvert1BitToTrueColor(dib);
    case ORLO_DIB_HIGHCOLOR16: return OrloDibConvert16BitToTrueColor(dib);
    default: return OrloDibDuplicate(dib);
    }
}

// Builds one engine layer from a document slot and deletes it again if a step throws. On success
// the caller owns the layer until it is inserted. The slot's handles are only read and stay with
// the document.
QimLayer* layerFromSlot(const tagLAYER& slot, int32_t docW, int32_t docH, bool wide) {
    QimLayer* layer = qimCreateLayer();
    try {
        int32_t imageH = 0;
        HGLOBAL image = OrloHandleFromField(slot.image);
        OrloDibGetSize(image, nullptr, &imageH);
        HGLOBAL text = OrloHandleFromField(slot.text);
        // A text slot becomes an editable text block, sized by its rendered image. In a 48-bit
        // document the text is ignored and the rendered image is used like that of other slots.
        if (slot.type == ORLO_LAYER_TEXT && text && !wide) {
            int32_t imageW = 0;
            OrloDibGetSize(image, &imageW, &imageH);
            setLayerInt(layer, QLP_WIDTH, imageW);
            setLayerInt(layer, QLP_HEIGHT, imageH);
            setLayerInt(layer, QLP_DEPTH, 24);
            QimBlockInfo* block = TextBlockFromObject(text, docW, docH);
            qimAttachBlock(block, layer);
        } else {
            dibToTiles(image, layer, wide);
            if (HGLOBAL maskDib = OrloHandleFromField(slot.mask)) {
                QimLayer* mask = qimCreateLayer();
                try {
                    dibToTiles(maskDib, mask, false);
                } catch (...) {
                    // Until the mask is set as a layer property, the outer handler does not know
                    // of it, so it has to be deleted here.
                    qimDeleteLayer(mask);
                    throw;
                }
                qimSetLayerProperty(layer, QLP_MASK, &mask, int32_t(sizeof mask));
            }
        }
        // Clamped first because the engine's range is 0..255: 50 percent gives 127, and a slot
        // value of 130 counts as 100 and gives 255.
        setLayerInt(layer, QLP_OPACITY, PercentToOpacity(std::clamp(slot.opacity, 0, 100)));
        setLayerInt(layer, QLP_AUX7, slot.imageOnly);
        setLayerInt(layer, QLP_AUX2, slot.flag288);
        setLayerInt(layer, QLP_ORIGIN_X, slot.x);
        // The library measures y from the bottom of the document, the engine from the top. With
        // docH 600, slot.y 50 and an image 100 high, the top edge lands at 600 - 50 - 100 = 450.
        setLayerInt(layer, QLP_ORIGIN_Y, docH - slot.y - imageH);
        // The extra zero byte ends a name that fills its whole field, which strlen below depends
        // on.
        char name[sizeof slot.name + 1] = {};
        std::memcpy(name, slot.name, sizeof slot.name);
        qimSetLayerProperty(layer, QLP_NAME, name, int32_t(std::strlen(name) + 1));
    } catch (...) {
        qimDeleteLayer(layer);
        throw;
    }
    return layer;
}

}  // namespace

// Searches backwards, so the last dot decides: "a.gif.bmp" is not a GIF. Five characters are
// enough for a dot and a four-letter extension.
bool IsGifPath(const char* path) {
    const size_t length = std::strlen(path);
    for (size_t back = 1; back <= 5 && back <= length; ++back)
        if (path[length - back] == '.') {
            std::string ext(path + length - back + 1);
            for (char& c : ext)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            return ext == "gif";
        }
    return false;
}

void OrloImport(QimView* view) {
    QimPicture* picture = view ? qimGetViewPicture(view) : nullptr;
    if (!picture)
        qimThrow(QERR_NOOBJECT);
    const std::string path = picturePath(picture);
    if (IsGifPath(path.c_str())) {
        // Preset to refuse: a picture without the property, or with a non-zero value, rejects GIF
        // files before the library opens them.
        int32_t refuse = 1;
        if (qimGetPictureProperty(picture, QPP_REFUSE_GIF, &refuse, 4) <= 0 || refuse != 0)
            qimThrow(QERR_LAYOUT);
    }
    OwnedDib dib;
    {
        CallbackScope callbacks(view);
        dib.h = OrloOpenFile(path.c_str(), 0, 0);
    }
    if (!dib.h)
        qimThrow(QERR_FORMAT);
    if (HGLOBAL converted = trueColorOf(dib.h)) {
        BrxMemFree(dib.h);
        dib.h = converted;
    }
    OwnedDocument doc;
    doc.h = OrloDibConvertToImage(dib.h);
    if (!doc.h)
        qimThrow(QERR_NOMEMORY);
    // Cleared only once the conversion has succeeded; after a failure OwnedDib still has to free
    // the DIB.
    dib.h = nullptr;  // the document holds it now
    doc.locked = static_cast<LayeredImage*>(BrxMemLock(doc.h));
    if (!doc.locked)
        qimThrow(QERR_NOMEMORY);
    const LayeredImage& d = *doc.locked;
    setPictureInt(picture, QPP_WIDTH, d.width);
    setPictureInt(picture, QPP_HEIGHT, d.height);
    setPictureInt(picture, QPP_RES_X, d.resX);
    setPictureInt(picture, QPP_RES_Y, d.resY);
    setPictureInt(picture, QPP_DEPTH, d.depth);
    // The slot count comes from the library's block: never trust more slots
    // than a document has room for.
    const int32_t slots = d.depth == 48 ? std::min(d.layerCount, 1) : std::clamp(d.layerCount, 0, kOrloMaxLayers);
    for (int32_t i = 0; i < slots; ++i) {
        QimLayer* layer = layerFromSlot(d.layers[i], d.width, d.height, d.depth == 48);
        try {
            // Positions are one-based, so the layers keep the order of the slots.
            qimInsertLayer(picture, layer, i + 1);
        } catch (...) {
            // Only the layer that failed to go in is deleted; those inserted earlier already
            // belong to the picture.
            qimDeleteLayer(layer);
            throw;
        }
    }
}

void FitThumbnail(int32_t& w, int32_t& h) {
    if (w <= kThumbBoxW && h <= kThumbBoxH)
        return;
    // Compares the aspect ratios by cross-multiplying in 64 bits, without division. A 320 x 100
    // image is wider than the box and becomes 160 x 50; 320 x 240 takes the other branch and
    // becomes 160 x 120.
    if (int64_t(h) * kThumbBoxW < int64_t(w) * kThumbBoxH) {
        h = int32_t((int64_t(h) * kThumbBoxW + w / 2) / w);
        w = kThumbBoxW;
    } else {
        w = int32_t(int64_t(w) * kThumbBoxH / h);
        h = kThumbBoxH;
    }
    // A very long strip would round to nothing: 1000 x 1 gives a height of 0, raised to 1 here.
    w = std::max(w, 1);
    h = std::max(h, 1);
}

namespace {

// Source positions along one axis: the first neighbour and its weight in
// eighths (8: no second neighbour).
struct Tap {
    int32_t at;
    int32_t weight;
};

// Going from 240 to 160 the step is 1.5, so output 1 lies at 1.5 and gets {1, 4}, half of sample 1
// and half of sample 2. Positions on the last sample get weight 8, which tells ResampleDib not to
// read past the edge.
std::vector<Tap> taps(int32_t source, int32_t out) {
    std::vector<Tap> t(static_cast<size_t>(out));
    const double step = double(source) / double(out);
    double pos = 0;
    for (int32_t i = 0; i < out; ++i, pos += step) {
        const int32_t at = std::min(int32_t(pos), source - 1);
        if (at >= source - 1)
            t[size_t(i)] = {source - 1, 8};
        else
            t[size_t(i)] = {at, int32_t(std::lround((double(at) + 1 - pos) * 8))};
    }
    return t;
}

}  // namespace

QimBlockInfo* ResampleDib(HGLOBAL dib, int32_t w, int32_t h, bool grey) {
    DibView d;
    if (!d.open(dib) || (d.info.bitCount != 8 && d.info.bitCount != 24) || w <= 0 || h <= 0)
        qimThrow(QERR_FORMAT);
    const int bpp = d.info.bitCount / 8;
    // Rounds up to a multiple of 4: 50 pixels of 24 bits take 150 bytes and get a stride of 152.
    const uint32_t stride = (uint32_t(w) * bpp + 3) & ~3u;
    const uint64_t size = sizeof(QimBlockInfo) + uint64_t(stride) * h;
    QimBlockInfo* b = qimCreateBlock(int32_t(size), 0);
    std::memset(b, 0, size_t(size));
    b->kind = QBK_PIXELS;
    b->rect = {0, 0, w, h};
    b->depth = uint32_t(d.info.bitCount);
    uint8_t* out = qimBlockPixels(b);
    // Palette indexes cannot be averaged, since the value between two indexes may be an unrelated
    // colour; they go to the nearest-sample branch.
    if (bpp == 3 || grey) {
        const std::vector<Tap> tx = taps(d.info.width, w), ty = taps(d.info.height, h);
        for (int32_t i = 0; i < h; ++i) {
            const Tap vy = ty[size_t(i)];
            const uint8_t* r0 = d.row(vy.at);
            const uint8_t* r1 = vy.weight < 8 ? d.row(vy.at + 1) : r0;
            for (int32_t j = 0; j < w; ++j) {
                const Tap vx = tx[size_t(j)];
                const int32_t x1 = vx.weight < 8 ? vx.at + 1 : vx.at;
                for (int c = 0; c < bpp; ++c) {
                    const int32_t sum = r0[vx.at * bpp + c] * vx.weight * vy.weight +
                                        r0[x1 * bpp + c] * (8 - vx.weight) * vy.weight +
                                        r1[vx.at * bpp + c] * vx.weight * (8 - vy.weight) +
                                        r1[x1 * bpp + c] * (8 - vx.weight) * (8 - vy.weight);
                    // The four weight products add up to 8 * 8 = 64, so adding 32 before the
                    // division rounds to nearest and the result stays within 0..255.
                    out[size_t(i) * stride + size_t(j) * bpp + size_t(c)] = uint8_t((sum + 32) / 64);
                }
            }
        }
    } else {
        for (int32_t i = 0; i < h; ++i) {
            // Rounding can reach one past the end when enlarging: a height of 1 sampled to 2 gives
            // lround(0.5) = 1 for the second row, so the index is capped.
            const int32_t y = std::min(int32_t(std::lround(double(i) * d.info.height / h)), d.info.height - 1);
            for (int32_t j = 0; j < w; ++j) {
                const int32_t x = std::min(int32_t(std::lround(double(j) * d.info.width / w)), d.info.width - 1);
                out[size_t(i) * stride + size_t(j)] = d.row(y)[x];
            }
        }
    }
    return b;
}

void OrloInfo(QimView* view) {
    QimPicture* picture = view ? qimGetViewPicture(view) : nullptr;
    if (!picture)
        qimThrow(QERR_NOOBJECT);
    const std::string path = picturePath(picture);
    // A picture above the pixel limit cannot be opened whole: its size comes
    // from the header and its thumbnail from a reduced read.
    int fullW = 0, fullH = 0;
    // The product is formed in 64 bits because two large int sides could overflow before the
    // comparison.
    if (OrloGetFileImageSize(path.c_str(), &fullW, &fullH) && int64_t(fullW) * fullH > kOrloMaxPixels) {
        setPictureInt(picture, QPP_WIDTH, fullW);
        setPictureInt(picture, QPP_HEIGHT, fullH);
        setPictureInt(picture, QPP_DEPTH, 24);
    } else {
        // A full import, layers included, so its GIF refusal and format errors also come out of
        // OrloInfo.
        OrloImport(view);
    }
    OwnedDib dib;
    dib.h = OrloOpenFileThumbnail(path.c_str(), 320, 240, 0, 0);
    if (!dib.h)
        qimThrow(QERR_FORMAT);
    // Thumbnails of 1, 4 and 16 bits are sampled as 24 bits.
    const int type = OrloDibGetType(dib.h);
    if (type == ORLO_DIB_PALETTE4 || type == ORLO_DIB_MONO1 || type == ORLO_DIB_HIGHCOLOR16 ||
        type == ORLO_DIB_TRUECOLOR32) {
        HGLOBAL converted = trueColorOf(dib.h);
        if (!converted)
            qimThrow(QERR_NOMEMORY);
        BrxMemFree(dib.h);
        dib.h = converted;
    }
    // Read after the conversion above, so that size and bit count describe the DIB that is
    // actually sampled.
    OrloDibInfo info{};
    if (!OrloDibGetInfo(dib.h, &info))
        qimThrow(QERR_FORMAT);
    int32_t w = info.width, h = info.height;
    FitThumbnail(w, h);
    const bool grey = OrloDibGetType(dib.h) == ORLO_DIB_GREY8;
    QimBlockInfo* block = ResampleDib(dib.h, w, h, grey);
    if (info.bitCount == 8) {
        QimPalette* palette = nullptr;
        if (grey) {
            palette = greyRamp();
        } else {
            DibView d;
            d.open(dib.h);
            // A colour count of 0 in the header means the full 256 entries of an 8-bit DIB.
            const int32_t count = std::clamp(info.colors ? info.colors : 256, 1, 256);
            palette = static_cast<QimPalette*>(qimMemAlloc(uint32_t(4 + 4 * count)));
            palette->count = count;
            if (d.colors)
                std::memcpy(palette->entries, d.colors, size_t(count) * 4);
        }
        QimBlockInfo* colour = nullptr;
        try {
            // The exception is held back so that the palette and the indexed block are freed
            // first; the failure is then raised as QERR_FORMAT.
            colour = qimThumbToTrueColor(block, palette);
        } catch (const StructuredException&) {
        }
        qimMemFree(palette);
        qimDeleteBlock(block);
        if (!colour)
            qimThrow(QERR_FORMAT);
        block = colour;
    }
    qimSetPictureProperty(picture, QPP_THUMB, &block, int32_t(sizeof block));
}

}  // namespace orlofile
