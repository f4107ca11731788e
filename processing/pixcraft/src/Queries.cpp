/*
 * Answers questions about a layered document held in a global memory block: its size, layer
 * counts, layer rectangles, point mapping and layer names. Most calls lock the block through a
 * scoped guard, so the lock ends with the call. The exception is the pair that hands out a raw
 * layer pointer, where the lock stays held until the caller releases it. Layers sit in bottom-up
 * document coordinates while image coordinates run top-down, so conversions subtract y from the
 * document height.
 */
#include "pixcraft/Pixcraft.h"

#include "pixwork/Pixwork.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The document locked for one call.
class Locked {
public:
    explicit Locked(HGLOBAL handle)
        : handle_(handle), doc_(handle ? static_cast<LayeredImage*>(GlobalLock(handle)) : nullptr) {}
    ~Locked() {
        if (doc_)
            GlobalUnlock(handle_);
    }
    // A copy would unlock the same block a second time when it is destroyed.
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    LayeredImage* operator->() const { return doc_; }
    explicit operator bool() const { return doc_ != nullptr; }
    // The layer at `index`, or null when it is none.
    tagLAYER* layer(int index) const {
        // The stored count is capped at the slots in the array, so loops that run until this
        // returns null end there at the latest.
        if (!doc_ || index < 0 || index >= std::min(doc_->layerCount, kOrloLayerSlots))
            return nullptr;
        return &doc_->layers[index];
    }

private:
    HGLOBAL handle_;
    LayeredImage* doc_;
};

// The number written after the first "layer-" of a lower-cased name, as
// strtol reads it (blanks and a sign allowed, no digits read as 0); false when
// the name holds no "layer-".
bool layerNumber(const char* name, long* number) {
    char copy[256];
    size_t n = strnlen(name, sizeof copy - 1);
    for (size_t i = 0; i < n; ++i)
        copy[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    copy[n] = '\0';
    const char* at = std::strstr(copy, "layer-");
    if (!at)
        return false;
    // The 6 skips the length of "layer-", so "Layer-12 copy" gives 12. The clamp leaves room for
    // the caller to add 1 without overflowing a 32-bit long.
    long value = std::strtol(at + 6, nullptr, 10);
    *number = std::clamp(value, static_cast<long>(INT_MIN) + 1, static_cast<long>(INT_MAX) - 1);
    return true;
}

}  // namespace

extern "C" {

PIXCRAFT_API int GetImageSize(HGLOBAL hImage, int* height, int* width) {
    Locked doc(hImage);
    if (!doc)
        return 0;
    if (height)
        *height = doc->height;
    if (width)
        *width = doc->width;
    return 1;
}

PIXCRAFT_API int GetLayerCount(HGLOBAL hImage) {
    Locked doc(hImage);
    return doc ? doc->layerCount : 0;
}

PIXCRAFT_API int GetActive(HGLOBAL hImage) {
    Locked doc(hImage);
    return doc ? doc->activeLayer : 0;
}

PIXCRAFT_API int GetShowableLayerCount(HGLOBAL hImage) {
    Locked doc(hImage);
    int shown = 0;
    for (int i = 0; doc.layer(i); ++i)
        if (doc.layer(i)->type == ORLO_LAYER_BITMAP || doc.layer(i)->type == ORLO_LAYER_TEXT)
            ++shown;
    return shown;
}

PIXCRAFT_API int IsImageGray(HGLOBAL hImage) {
    Locked doc(hImage);
    return doc && doc->depth == 8 ? 1 : 0;
}

// The rectangle is in document coordinates, so top holds the lower edge, y, and bottom holds y +
// h. It is written even when an empty size makes the result 0.
PIXCRAFT_API int GetLayerRect(HGLOBAL hImage, int index, RECT* pLrRect) {
    if (!pLrRect)
        return 0;
    Locked doc(hImage);
    const tagLAYER* layer = doc.layer(index);
    if (!layer)
        return 0;
    int w = 0, h = 0;
    GetDibSize(OrloHandleFromField(layer->image), &w, &h);
    *pLrRect = {layer->x, layer->y, layer->x + w, layer->y + h};
    return w > 0 && h > 0 ? 1 : 0;
}

// Flipping swaps the edges: in a document 80 high, a layer with y 40 and height 10 gets top 80 -
// 50 = 30 and bottom 40. On failure the caller's rectangle is left alone.
PIXCRAFT_API int GetLayerRectInImg(HGLOBAL hImage, int index, RECT* rect) {
    if (!rect)
        return 0;
    RECT inDocument = {};
    int height = 0;
    if (!GetLayerRect(hImage, index, &inDocument) || !GetImageSize(hImage, &height, nullptr))
        return 0;
    *rect = {inDocument.left, height - inDocument.bottom, inDocument.right, height - inDocument.top};
    return 1;
}

// With height 80 and a layer at (30, 40), image point (35, 35) becomes (5, 5) in the layer. An
// index without a layer leaves the points unchanged and still returns 1.
PIXCRAFT_API int MapPointsFromImage(HGLOBAL hImage, int index, POINT* points, int count) {
    if (!hImage || !points)
        return 0;
    Locked doc(hImage);
    if (const tagLAYER* layer = doc.layer(index))
        for (int i = 0; i < count; ++i)
            points[i] = {points[i].x - layer->x, (doc->height - points[i].y) - layer->y};
    return 1;
}

PIXCRAFT_API int MapPointsToImage(HGLOBAL hImage, int index, POINT* points, int count) {
    if (!hImage || !points)
        return 0;
    Locked doc(hImage);
    if (const tagLAYER* layer = doc.layer(index))
        for (int i = 0; i < count; ++i)
            points[i] = {points[i].x + layer->x, doc->height - (points[i].y + layer->y)};
    return 1;
}

// A non-null result leaves the block locked, and the pointer holds only until the matching
// ReleaseRefImage. On failure the lock is already undone, so nothing must be released.
PIXCRAFT_API tagLAYER* RefLayer(HGLOBAL hImage, int index) {
    auto* doc = hImage ? static_cast<LayeredImage*>(GlobalLock(hImage)) : nullptr;
    if (!doc)
        return nullptr;
    if (index < 0 || index >= std::min(doc->layerCount, kOrloLayerSlots)) {
        GlobalUnlock(hImage);
        return nullptr;
    }
    return &doc->layers[index];
}

PIXCRAFT_API void ReleaseRefImage(HGLOBAL hImage) {
    if (hImage)
        GlobalUnlock(hImage);
}

// Takes one more than the largest number in use: "layer-3" and "Layer-7" give "layer-8", and no
// numbered layer gives "layer-1". The buffer must hold 256 bytes.
PIXCRAFT_API int GenerateLayerName(HGLOBAL hImage, char* name) {
    if (!name)
        return 0;
    Locked doc(hImage);
    if (!doc)
        return 0;
    long largest = -9999999;
    bool found = false;
    for (int i = 0; doc.layer(i); ++i) {
        long number = 0;
        if (layerNumber(doc.layer(i)->name, &number)) {
            largest = std::max(largest, number);
            found = true;
        }
    }
    if (!found)
        largest = 0;
    std::snprintf(name, 256, "%s%ld", "layer-", largest + 1);
    return 1;
}

// Names are compared without regard to case. The layer at `except` is skipped so it can keep its
// own name; -1 checks them all.
PIXCRAFT_API int IsLayerNameValid(const char* name, HGLOBAL hImage, int except) {
    if (!name || !hImage)
        return 0;
    int count = GetLayerCount(hImage);
    for (int i = 0; i < count; ++i) {
        if (i == except)
            continue;
        tagLAYER* layer = RefLayer(hImage, i);
        if (!layer)
            continue;
        // The comparison is finished before the release, since the name lies in the locked block.
        bool same = lstrcmpiA(layer->name, name) == 0;
        ReleaseRefImage(hImage);
        if (same)
            return 0;
    }
    return 1;
}
}
