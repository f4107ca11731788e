// Layers to packed DIBs and back, and views composed into DIBs.
#include "grid_p.h"
#include "win32/memory.h"

#include <cstring>

using namespace qim;

namespace {

// Bytes of one DIB row, rounded up to a multiple of 4 as the format requires. Five pixels of 3
// bytes take 15 bytes, so (15 + 3) & ~3 gives 16.
uint64_t strideOf(uint64_t width, uint32_t c) { return (width * c + 3) & ~uint64_t(3); }

}  // namespace

extern "C" {

// Writes a 40-byte header, the palette and the rows into one global block, which the caller gets
// unlocked and must free. Depths below 24 become 8-bit rows and the others 24-bit rows. A null
// layer, an empty size or a failed allocation gives null, while an oversized result or tiles that
// do not form a grid raise.
HGLOBAL qimLayerToDib(QimLayer* layer) {
    if (!layer)
        return nullptr;
    const int32_t W = layerInt(layer, QLP_WIDTH), H = layerInt(layer, QLP_HEIGHT), depth = layerInt(layer, QLP_DEPTH);
    QimPalette* pal = nullptr;
    qimGetLayerProperty(layer, QLP_PALETTE, &pal, sizeof pal);
    if (W <= 0 || H <= 0)
        return nullptr;
    const uint32_t c = depth < 24 ? 1 : 3;
    // The palette's own count is clamped before it sizes the table and the copy below. Layers of
    // 24 bits and more get no table.
    const int32_t colours = depth >= 24 || !pal ? 0 : std::clamp(pal->count, 0, QIM_MAX_PALETTE);
    const uint64_t stride = strideOf(uint64_t(W), c);
    // Summed in 64 bits so that large dimensions cannot wrap round before the limit is checked.
    const uint64_t bytes = 40 + 4 * uint64_t(colours) + stride * uint64_t(H);
    if (bytes > QIM_MAX_ALLOC_BYTES)
        qimThrow(QERR_NOMEMORY);
    // Zeroed memory matters here: the header fields not set below, such as the compression, and
    // the padding at the end of each row stay 0.
    HGLOBAL h = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, SIZE_T(bytes));
    if (!h)
        return nullptr;
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    if (!p) {
        GlobalFree(h);
        return nullptr;
    }
    guarded(
        [&] {
            auto* bi = reinterpret_cast<BITMAPINFOHEADER*>(p);
            bi->biSize = 40;
            bi->biWidth = W;
            bi->biHeight = H;
            bi->biPlanes = 1;
            bi->biBitCount = WORD(8 * c);
            bi->biSizeImage = DWORD(stride * uint64_t(H));
            bi->biClrUsed = bi->biClrImportant = DWORD(colours);
            if (colours)
                std::memcpy(p + 40, &pal->entries[0], size_t(colours) * 4);
            uint8_t* rows = p + 40 + 4 * colours;
            const uint32_t srcBpp = depth == 48 ? 6 : depth < 24 ? 1 : bytesPer(uint32_t(depth));
            // The grid keeps the tiles locked for as long as the body runs. It is destroyed before
            // the release step starts, so the locks are gone by then on failure too.
            TileGrid grid(layer, srcBpp);
            if (grid.empty())
                return;
            for (int32_t y = 0; y < H; ++y) {
                // DIB rows run from the bottom up. With H = 3, layer row 0 goes to output row 2
                // and layer row 2 to output row 0.
                uint8_t* out = rows + size_t(H - 1 - y) * stride;
                for (int32_t x = 0; x < W;) {
                    // Copies one tile's part of the row at a time, because neighbouring pixels are
                    // contiguous only within a tile. With W = 600 and tiles 256 wide, the runs are
                    // 256, 256 and 88.
                    const int32_t n = grid.runFrom(x);
                    const uint8_t* s = grid.at(x, y);
                    if (srcBpp == c) {
                        std::memcpy(out + size_t(x) * c, s, size_t(n) * c);
                    } else {
                        // 48 bits: the first byte of each 16-bit sample; wider
                        // pixels give their first three bytes.
                        const uint32_t step = srcBpp;
                        for (int32_t k = 0; k < n; ++k) {
                            uint8_t* o = out + size_t(x + k) * 3;
                            const uint8_t* q = s + size_t(k) * step;
                            if (step == 6)
                                o[0] = q[0], o[1] = q[2], o[2] = q[4];
                            else
                                o[0] = q[0], o[1] = q[1], o[2] = q[2];
                        }
                    }
                    x += n;
                }
            }
        },
        [&] {
            GlobalUnlock(h);
            GlobalFree(h);
        });
    GlobalUnlock(h);
    return h;
}

// Accepts uncompressed 8-bit and 24-bit bitmaps stored bottom-up, and returns null for others. The
// handle is unlocked on the way out but not freed, so it stays with the caller.
QimLayer* qimDibToLayer(HGLOBAL dib) {
    if (!dib)
        return nullptr;
    const SIZE_T have = GlobalSize(dib);
    auto* p = static_cast<const uint8_t*>(GlobalLock(dib));
    if (!p)
        return nullptr;
    // The header is checked against the block before anything is read past it.
    BITMAPINFOHEADER bi;
    bool ok = have >= sizeof bi;
    if (ok)
        std::memcpy(&bi, p, sizeof bi);
    // Each test relies on the ones before it, as the header copy is filled in only when the block
    // is large enough. A negative height, which marks top-down rows, is refused here.
    ok = ok && bi.biSize == 40 && bi.biWidth > 0 && bi.biHeight > 0 && bi.biWidth <= QIM_MAX_DIB_SIDE &&
         bi.biHeight <= QIM_MAX_DIB_SIDE && bi.biCompression == BI_RGB && (bi.biBitCount == 8 || bi.biBitCount == 24) &&
         bi.biClrUsed <= 256u;
    const uint32_t c = ok && bi.biBitCount < 24 ? 1 : 3;
    const uint64_t stride = ok ? strideOf(uint64_t(bi.biWidth), c) : 0;
    const uint64_t table = ok ? 4 * uint64_t(bi.biClrUsed) : 0;
    // Header, table and rows must all fit in the block, which is what lets the copies below read
    // without further checks. An 8-bit bitmap of 5 x 2 with 256 colours needs 40 + 1024 + 2 * 8 =
    // 1080 bytes.
    ok = ok && 40 + table + stride * uint64_t(bi.biHeight) <= have;
    if (!ok) {
        GlobalUnlock(dib);
        return nullptr;
    }
    QimLayer* layer = qimCreateLayer();
    guarded(
        [&] {
            const int32_t W = bi.biWidth, H = bi.biHeight;
            setLayerInt(layer, QLP_WIDTH, W);
            setLayerInt(layer, QLP_HEIGHT, H);
            setLayerInt(layer, QLP_DEPTH, bi.biBitCount);
            // The tile size comes from the new layer's own properties. The blocks must exist
            // before the grid below is built, since the grid raises when tiles are missing.
            qhpCreateTiledBlocks(layer, bi.biBitCount, W, H, uint32_t(layerInt(layer, QLP_TILE_W)),
                                 uint32_t(layerInt(layer, QLP_TILE_H)));
            // A colour table beside 24-bit rows is skipped, not taken as a palette.
            if (bi.biClrUsed && bi.biBitCount == 8) {
                // Room for the 4-byte count followed by 4 bytes for each colour.
                auto* pal = static_cast<QimPalette*>(qimMemAlloc(4 + 4 * bi.biClrUsed));
                pal->count = int32_t(bi.biClrUsed);
                std::memcpy(&pal->entries[0], p + 40, table);
                qimSetLayerProperty(layer, QLP_PALETTE, &pal, sizeof pal);
            }
            // The rows start after the whole table, even when a table beside 24-bit rows was not
            // used.
            const uint8_t* rows = p + 40 + table;
            TileGrid grid(layer, c);
            for (int32_t y = 0; y < H; ++y) {
                const uint8_t* in = rows + size_t(H - 1 - y) * stride;
                for (int32_t x = 0; x < W;) {
                    const int32_t n = grid.runFrom(x);
                    std::memcpy(grid.at(x, y), in + size_t(x) * c, size_t(n) * c);
                    x += n;
                }
            }
        },
        [&] {
            GlobalUnlock(dib);
            qimDeleteLayer(layer);
        });
    GlobalUnlock(dib);
    return layer;
}

// Merges the view into one untiled 24-bit block, then copies that into a DIB with padded,
// bottom-up rows. Failures raise and never return null, and the caller must free the handle.
HGLOBAL qimViewToDib(QimView* view) {
    QimPicture* pic = qimGetViewPicture(view);
    if (!pic)
        qimThrow(QERR_NOOBJECT);
    int32_t W = 0, H = 0;
    qimGetPictureProperty(pic, QPP_WIDTH, &W, 4);
    qimGetPictureProperty(pic, QPP_HEIGHT, &H, 4);
    if (W <= 0 || H <= 0)
        qimThrow(QERR_FAIL);
    // The 48 bytes leave room for the block header, with the pixels straight after it. Rows in the
    // block are not padded.
    const uint32_t size = checkedSize(48 + 3 * uint64_t(W) * uint64_t(H));
    QimBlockInfo* block = qimCreateBlock(int32_t(size), 0);
    // Rectangle and depth describe the block as W x H pixels of 3 bytes and must be set before the
    // merge draws into it.
    block->rect = RECT{0, 0, W, H};
    block->depth = 24;
    // These stay null until their step succeeds, so the release step knows whether there is a lock
    // to drop and memory to free.
    HGLOBAL h = nullptr;
    uint8_t* p = nullptr;
    guarded(
        [&] {
            qimMergeLayers(block, nullptr, view, &block->rect);
            const uint64_t stride = strideOf(uint64_t(W), 3);
            const uint64_t bytes = 40 + stride * uint64_t(H);
            if (bytes > QIM_MAX_ALLOC_BYTES)
                qimThrow(QERR_NOMEMORY);
            h = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, SIZE_T(bytes));
            if (!h)
                qimThrow(QERR_NOMEMORY);
            p = static_cast<uint8_t*>(GlobalLock(h));
            if (!p)
                qimThrow(QERR_NOMEMORY);
            auto* bi = reinterpret_cast<BITMAPINFOHEADER*>(p);
            bi->biSize = 40;
            bi->biWidth = W;
            bi->biHeight = H;
            bi->biPlanes = 1;
            bi->biBitCount = 24;
            bi->biSizeImage = DWORD(stride * uint64_t(H));
            const uint8_t* px = reinterpret_cast<uint8_t*>(block + 1);
            // Source rows lie W * 3 bytes apart and output rows a whole stride apart: for W = 5
            // that is 15 against 16, so the image cannot be copied in one piece.
            for (int32_t y = 0; y < H; ++y)
                std::memcpy(p + 40 + size_t(H - 1 - y) * stride, px + size_t(y) * size_t(W) * 3, size_t(W) * 3);
        },
        [&] {
            qimDeleteBlock(block);
            if (p)
                GlobalUnlock(h);
            if (h)
                GlobalFree(h);
        });
    qimDeleteBlock(block);
    GlobalUnlock(h);
    return h;
}

}  // extern "C"
