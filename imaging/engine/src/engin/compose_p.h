// Internal interface of the compositor, the off-screen buffer and the
// three-layer cache.
#pragma once

#include "engine_p.h"

#include <vector>

namespace qim {

// The blend tables: mul[a][b] = a x b / 255, screen[a][b] = a + b - mul[a][b].
const uint8_t (*mulTable())[256];
const uint8_t (*screenTable())[256];

// Row operations of the 24-bit blends. Each instruction set has its own
// version; all give the bytes of the mul table.
struct BlendRowOps {
    // d = mul[s][u] + mul[d][255 - u] over n bytes.
    void (*mixConst)(uint8_t* d, const uint8_t* s, size_t n, uint8_t u);
    // d = mul[s][u] + mul[b][255 - u] over n bytes; b may be d.
    void (*mixOver)(uint8_t* d, const uint8_t* s, const uint8_t* b, size_t n, uint8_t u);
    // t = mul[t][v] over n bytes.
    void (*scaleBytes)(uint8_t* t, size_t n, uint8_t v);
    // n pixels of 3 bytes: weight w = m at a = 255, else mul[m][a]; every
    // byte becomes mul[s][w] + mul[d][255 - w]. The weights are left in w.
    void (*mixMasked)(uint8_t* d, const uint8_t* s, const uint8_t* m, int32_t n, uint8_t a, uint8_t* w);
    // Number of leading bytes of m[0..n) equal to value.
    int32_t (*runOf)(const uint8_t* m, int32_t n, uint8_t value);
    // Each of n 3-byte pixels of s written twice, side by side, into d.
    void (*doublePixels)(uint8_t* d, const uint8_t* s, size_t n);
    // memcpy of n bytes whose destination is not read again soon: written
    // past the caches where the set can, so its old bytes are never fetched.
    void (*streamBytes)(uint8_t* d, const uint8_t* s, size_t n);
    // Orders the streamed writes before any later store (after a batch).
    void (*streamFence)();
};
enum class BlendIsa { Plain, Sse2, Avx2 };
bool blendIsaAvailable(BlendIsa isa);
// The set in use: the widest the processor runs, unless another was set.
BlendIsa blendIsa();
// Puts another set in use; false (and no change) when the processor lacks it.
bool setBlendIsa(BlendIsa isa);
const BlendRowOps& blendRowOps();

// Arguments of the four blend kernels.
struct BlendArgs {
    QimBlockInfo* dst = nullptr;    // 24 bits, rows from its top-left pixel
    int32_t dstW = 0, dstH = 0;     // dst's size when dst is null (the caller places the rows)
    RECT dstRect{};                 // relative to dst's top-left pixel
    QimBlockInfo* trans = nullptr;  // 8 bits, same width (Alpha kernels)
    QimLayer* layer = nullptr;      // locked source layer
    RECT srcRect{};                 // in the layer's coordinates
    const QimPalette* palette = nullptr;
    QimLayer* mask = nullptr;       // same tile grid as the layer (Masked kernels)
    uint8_t opacity = 255;
};
void BlendLayer(const BlendArgs& a);
void BlendLayerAlpha(const BlendArgs& a);
void BlendLayerMasked(const BlendArgs& a);
void BlendLayerMaskedAlpha(const BlendArgs& a);

// Fills S of a 24-bit block with co, its part P with cg (both relative to the
// block's top-left pixel; colours 0x00RRGGBB with blue lowest).
void FillBackground(QimBlockInfo* block, RECT S, uint32_t co, RECT P, uint32_t cg);
// Nearest-neighbour copy of src into dst at (x0, y0) with the ratio num : den.
void ScaleCopy24(QimBlockInfo* dst, int32_t x0, int32_t y0, QimBlockInfo* src, int32_t num, int32_t den);
void ScaleCopy8(QimBlockInfo* dst, int32_t x0, int32_t y0, QimBlockInfo* src, int32_t num, int32_t den);
// A detached zero-filled pixel block with rect (0, 0, w, h).
QimBlockInfo* makePixelBlock(int32_t w, int32_t h, uint32_t depth);

// Rows of a band of the composition; 0 (the default) chooses them from the
// width so that a band stays in the cache. The tests use small bands.
void setComposeBandRows(int32_t rows);

// Composes the invalid part of R (view coordinates, updated in place).
void ComposeRect(QimBlockInfo* D, QimBlockInfo* T, uint32_t co, uint32_t cg, QimView* V, RECT* R);
void composeLayer(QimBlockInfo* target, QimBlockInfo* ttarget, QimView* V, QimPicture* pic, int32_t i, uint32_t L,
                  const RECT& P, int32_t baseX, int32_t baseY, bool blend = true);
// Blends the text of layer X (when its last block is a text block) over P.
void composeText(QimBlockInfo* target, QimBlockInfo* ttarget, QimLayer* X, uint32_t L, const RECT& P, int32_t baseX,
                 int32_t baseY, uint8_t opacity);

// The fill colours a view's 1 x 1 blocks give (white and black otherwise).
uint32_t blockColour(const QimBlockInfo* b, uint32_t fallback);

// Three-layer cache
QimLayer* ShareLayerRecord(QimLayer* layer);
void freeRecord(QimLayer* shared);
QimLayer* CreateMergeLayer(QimPicture* picture, bool withMask);
int32_t CreateZeroTiles(QimLayer* layer, uint32_t depth, int32_t w, int32_t h, int32_t tw, int32_t th);
void BuildThreeLayerCache(QimPicture* picture, QimView* view);
void RefreshActiveCopy(QimView* view);
void FreeThreeLayerCache(QimView* view);

}  // namespace qim
