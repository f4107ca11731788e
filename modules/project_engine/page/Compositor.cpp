/*
 * Blends the layers of a composition block into its target picture, pixel by pixel from the front
 * layer to the back, and fills what stays uncovered with a grey checkerboard. NewCompositionBlock
 * packs a header and the layer array into one global block; CompositeLayers checks that block,
 * reduces it to the usable layers and then blends them. The block carries picture handles, not
 * pictures, so those must stay alive until compositing is done.
 */
#include "project_engine/Compositor.h"

#include "dib/PackedDib.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Source {
    std::unique_ptr<DibView> image;
    std::unique_ptr<DibView> mask;
    int x = 0, y = 0;  // bottom-left, rows counted from the bottom
    int alpha = 0;     // 0..256
    bool clipping = false;
    int clipRun = 0;  // clipping layers directly before this one
};

// Mask value at target (x, r), 0 outside the picture.
inline int maskAt(const Source& s, int x, int r) {
    const int lx = x - s.x, lr = r - s.y;
    if (lx < 0 || lr < 0 || lx >= s.image->width || lr >= s.image->height)
        return 0;
    return s.mask ? s.mask->row(lr)[lx] : 255;
}

// Does no bounds check: callers come here only after maskAt returned non-zero for the same pixel.
inline const BYTE* pixelAt(const Source& s, int x, int r, int channels) {
    return s.image->row(r - s.y) + (x - s.x) * channels;
}

}  // namespace

int CompositeLayers(HGLOBAL block, const RECT* region, int shadowOnly) {
    if (!block)
        return 0;
    const SIZE_T blockSize = GlobalSize(block);
    auto* head = static_cast<CompositionBlockHeader*>(GlobalLock(block));
    if (!head)
        return 0;
    // Declared straight after the lock so that each return below also unlocks the block.
    struct Unlock {
        HGLOBAL h;
        ~Unlock() { GlobalUnlock(h); }
    } unlock{block};
    // The order matters: the header must fit before layerCount is read, and the count must be in
    // range before it is multiplied into a size.
    if (blockSize < sizeof(CompositionBlockHeader) || head->layerCount < 0 ||
        head->layerCount > kCompositionMaxLayers ||
        blockSize < sizeof(CompositionBlockHeader) + SIZE_T(head->layerCount) * sizeof(tagLAYER))
        return 0;
    DibView target(OrloHandleFromField(head->target));
    const int channels = target.bitCount / 8;
    if (!target || (channels != 1 && channels != 3) || target.width != head->width || target.height != head->height)
        return 0;

    // The region counts rows from the top while the pictures count from the bottom. With height
    // 100, top 10 and bottom 30, the loop below visits rows 70 to 89.
    RECT area = {0, 0, target.width, target.height};
    if (region) {
        area.left = std::max<LONG>(area.left, region->left);
        area.top = std::max<LONG>(area.top, region->top);
        area.right = std::min<LONG>(area.right, region->right);
        area.bottom = std::min<LONG>(area.bottom, region->bottom);
    }
    if (area.left >= area.right || area.top >= area.bottom)
        return 0;

    tagLAYER slots[kCompositionMaxLayers];
    std::memcpy(slots, reinterpret_cast<BYTE*>(head) + sizeof(CompositionBlockHeader),
                SIZE_T(head->layerCount) * sizeof(tagLAYER));
    std::vector<Source> layers;
    int run = 0;
    for (int i = 0; i < head->layerCount; ++i) {
        const tagLAYER& l = slots[i];
        if (!l.visible || l.opacity <= 0 || (shadowOnly && !ShadowOnlyWord(l)))
            continue;
        Source s;
        s.image = std::make_unique<DibView>(OrloHandleFromField(l.image));
        if (!*s.image || s.image->bitCount != target.bitCount)
            continue;
        if (l.mask) {
            s.mask = std::make_unique<DibView>(OrloHandleFromField(l.mask));
            if (!s.mask->depth(8) || s.mask->width != s.image->width || s.mask->height != s.image->height)
                continue;
        }
        s.x = l.x;
        s.y = l.y;
        // Turns percent into 0..256 with rounding: 100 gives 256, 50 gives 128 and 1 gives 3.
        s.alpha = (std::min(l.opacity, 100) * 256 + 50) / 100;
        s.clipping = l.type == ORLO_LAYER_MASKSHAPE;
        // Clipping layers act on the next ordinary layer, which remembers how many precede it. Two
        // clips followed by a picture give that picture clipRun 2; layers skipped above neither
        // extend nor end the run.
        s.clipRun = s.clipping ? 0 : run;
        run = s.clipping ? run + 1 : 0;
        layers.push_back(std::move(s));
    }

    for (int r = target.height - area.bottom; r < target.height - area.top; ++r) {
        BYTE* row = target.row(r);
        for (int x = area.left; x < area.right; ++x) {
            int sum[3] = {0, 0, 0};
            int coverage = 0;
            bool first = true;
            // A coverage of 256 is fully opaque, so layers further back can no longer show.
            for (size_t i = 0; i < layers.size() && coverage <= 255; ++i) {
                const Source& s = layers[i];
                if (s.clipping)
                    continue;
                const int m = maskAt(s, x, r);
                if (!m)
                    continue;
                int weight;
                if (s.clipRun) {
                    int f = 255;
                    for (size_t k = i - size_t(s.clipRun); k < i && f; ++k) {
                        const Source& c = layers[k];
                        const int v = maskAt(c, x, r) ? pixelAt(c, x, r, channels)[0] : 0;
                        // The clip's first channel scales the factor. Full white at alpha 256
                        // keeps 255, while black or a pixel outside the clip gives 0 and hides the
                        // layer here.
                        f = (c.alpha * (f + 1) * v) >> 16;
                    }
                    if (!f)
                        continue;
                    weight = ((m + 1) * (f + 1) * s.alpha) >> 16;
                } else {
                    weight = ((m + 1) * s.alpha) >> 8;
                }
                const BYTE* p = pixelAt(s, x, r, channels);
                if (first) {
                    for (int ch = 0; ch < channels; ++ch)
                        sum[ch] = weight * p[ch];
                    coverage = weight;
                    first = false;
                } else {
                    // A layer further back gets only the share still open: with coverage 128 and
                    // weight 256 it adds 128, which brings the coverage to 256.
                    const int rest = weight * (256 - coverage);
                    for (int ch = 0; ch < channels; ++ch)
                        sum[ch] += (p[ch] * rest + 128) >> 8;
                    coverage += (rest + 128) >> 8;
                }
            }
            // Squares of 8 x 8 pixels counted from the picture's bottom-left corner, so redrawing
            // a region continues the same pattern.
            const int k = (((x >> 3) + (r >> 3)) & 1) ? 255 : 192;
            const int behind = std::max(0, 256 - coverage);
            BYTE* out = row + x * channels;
            for (int ch = 0; ch < channels; ++ch)
                out[ch] = BYTE(std::min(255, (sum[ch] + k * behind + 128) >> 8));
        }
    }
    return 1;
}

HGLOBAL NewCompositionBlock(HGLOBAL target, const tagLAYER* layers, int count) {
    if (count < 0 || count > kCompositionMaxLayers || (count && !layers))
        return nullptr;
    int w = 0, h = 0;
    DibView view(target);
    if (!view)
        return nullptr;
    w = view.width;
    h = view.height;
    // The header keeps the size in 16 bits; a larger one would be cut off and no longer match the
    // target in CompositeLayers.
    if (w > 0xFFFF || h > 0xFFFF)
        return nullptr;
    HGLOBAL block = GlobalAlloc(GHND, sizeof(CompositionBlockHeader) + SIZE_T(count) * sizeof(tagLAYER));
    if (!block)
        return nullptr;
    auto* head = static_cast<CompositionBlockHeader*>(GlobalLock(block));
    head->target = OrloFieldFromHandle(target);
    head->width = uint16_t(w);
    head->height = uint16_t(h);
    head->layerCount = count;
    if (count)
        std::memcpy(head + 1, layers, SIZE_T(count) * sizeof(tagLAYER));
    GlobalUnlock(block);
    return block;
}
