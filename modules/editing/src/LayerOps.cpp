/*
 * Maintains the array of layer slots inside a locked document: inserting and removing layers, and
 * lifting the selected part of a layer into a floating one and putting it back. Layers are packed
 * from slot 0, and openSlot and closeSlot shift the array while their callers correct layerCount
 * and, where needed, activeLayer. FloatSelection places the floating layer directly before its
 * source, which is why MergeFloatLayer finds the source at the next index. Both move mask values
 * with SwapMaskedPixels, whose exchange is undone by repeating it.
 */
#include "editing/LayerOps.h"

#include "EngineInternal.h"
#include "editing/DibConvert.h"
#include "pixcraft/Pixcraft.h"
#include "dib/PackedDib.h"

#include <cstring>

using editing_detail::fieldOf;
using editing_detail::handleOf;

namespace {

int dibBits(HGLOBAL dib) {
    DibView view(dib);
    return view ? view.bitCount : 0;
}

SIZE dibSize(HGLOBAL dib) {
    DibView view(dib);
    return view ? SIZE{view.width, view.height} : SIZE{0, 0};
}

// Clears the field after freeing, so the slot cannot be left with a dead handle.
void freeBlock(uint32_t& field) {
    if (field)
        GlobalFree(handleOf(field));
    field = 0;
}

// Opens slot `index` by moving the slots index..count-1 up by one.
void openSlot(LayeredImage& doc, int index, int count) {
    // The ranges overlap, hence memmove. The array must have room for one slot more than `count`.
    // Slot `index` keeps its old contents, which InsertLayer wipes and FloatSelection uses as a
    // starting point.
    std::memmove(&doc.layers[index + 1], &doc.layers[index], sizeof(tagLAYER) * static_cast<size_t>(count - index));
}

// Closes slot `index` by moving the slots above it down by one.
void closeSlot(LayeredImage& doc, int index, int count) {
    // With four layers and index 1, slots 2 and 3 move to 1 and 2 and slot 3 is zeroed. The
    // handles of the closed slot are overwritten, so they must be freed or handed on beforehand.
    std::memmove(&doc.layers[index], &doc.layers[index + 1],
                 sizeof(tagLAYER) * static_cast<size_t>(count - index - 1));
    std::memset(&doc.layers[count - 1], 0, sizeof(tagLAYER));
}

}  // namespace

POINT editing_detail::SelectionOrigin(HGLOBAL document, const LayeredImage& doc, int index) {
    POINT corners[2] = {{doc.selectionRect.left, doc.selectionRect.top},
                        {doc.selectionRect.right, doc.selectionRect.bottom}};
    MapPointsFromImage(document, index, corners, 2);
    RECT layer = {};
    GetLayerRectInImg(document, index, &layer);
    // Turns a height counted from the layer's bottom into an offset from its top: in a layer 40
    // high, a mapped top of 30 gives 10.
    return {corners[0].x, layer.bottom - corners[0].y - layer.top};
}

// On success the document takes over `image` and `mask`. On any failure both remain the caller's,
// and only blocks made here are freed.
int InsertLayer(HGLOBAL document, HGLOBAL image, HGLOBAL mask, int index) {
    if (!document || !image || index < 0)
        return kInsertBadArgument;
    DocLock doc(document);
    if (!doc)
        return kInsertBadArgument;
    const int count = doc.count();
    if (doc->layerCount >= kOrloMaxLayers)
        return kInsertFull;
    // An index past the end appends the layer.
    index = std::min(index, count);
    const int bits = dibBits(image);
    if (bits != 24 && bits != 8)
        return kInsertBadDepth;
    HGLOBAL converted = nullptr;
    // A layer must have the document's depth, so 24-bit images become grey in an 8-bit document
    // and 8-bit ones become 24-bit in a 24-bit document.
    if (doc->depth == 8 && bits == 24)
        converted = ConvertDibToGray8(image);
    else if (doc->depth == 24 && bits == 8)
        converted = ConvertDibTo24(image);
    if ((doc->depth == 8 && bits == 24) || (doc->depth == 24 && bits == 8)) {
        if (!converted)
            return kInsertBadDepth;
    }
    HGLOBAL layerImage = converted ? converted : image;
    auto dropCopy = [&] {
        if (converted)
            GlobalFree(converted);
    };
    if (mask && dibBits(mask) != 8) {
        dropCopy();
        return kInsertBadDepth;
    }
    const SIZE size = dibSize(layerImage);
    HGLOBAL layerMask = mask;
    // Without a mask the layer gets an all-white one of the image's size.
    if (!layerMask) {
        DibView view(layerImage);
        layerMask = OrloDibNew(size.cx, size.cy, 8, view ? view.header->biXPelsPerMeter : 0, RGB(255, 255, 255));
        if (!layerMask) {
            dropCopy();
            return kInsertNoMaskMemory;
        }
    }
    // Nothing after this point returns a failure, so the array is not shifted for an insert that
    // is then given up.
    openSlot(*doc, index, count);
    {
        DibView view(layerImage);
        view.header->biXPelsPerMeter = doc->resX;
    }
    tagLAYER& slot = doc->layers[index];
    // After the shift this slot still holds the handles of the layer that moved up; left in place,
    // two slots would refer to the same blocks.
    std::memset(&slot, 0, sizeof slot);
    slot.image = fieldOf(layerImage);
    slot.mask = fieldOf(layerMask);
    // y counts from the document's bottom, so this puts the layer at the top: an image 30 high in
    // a document 80 high gets y = 50.
    slot.y = doc->height - size.cy;
    slot.visible = 1;
    slot.opacity = 100;
    slot.type = ORLO_LAYER_BITMAP;
    doc->layerCount = count + 1;
    NextLayerName(document, slot.name);
    // Keeps the same layer active when it moved up. The first layer of an empty document leaves
    // the index alone.
    if (doc->activeLayer >= index && doc->layerCount > 1)
        ++doc->activeLayer;
    doc->modified = 1;
    // The converted copy went into the slot, so the original, now also the document's to dispose
    // of, is freed last.
    if (converted)
        GlobalFree(image);
    return kInsertDone;
}

int InsertLayerCentred(HGLOBAL document, int index, HGLOBAL image, HGLOBAL mask) {
    if (GetLayerCount(document) < index)
        return 0;
    SetImageModified(document, 1);
    // A failed insert leaves both blocks with this function, which frees them. An index beyond the
    // layer count has returned earlier, with both untouched.
    if (InsertLayer(document, image, mask, index) != kInsertDone) {
        if (image)
            GlobalFree(image);
        if (mask)
            GlobalFree(mask);
        return 0;
    }
    DocLock doc(document);
    tagLAYER* layer = doc.layer(index);
    if (!layer)
        return 0;
    doc->activeLayer = index;
    // Measured through the slot, because InsertLayer may have converted the image and freed the
    // handle passed in.
    const SIZE size = dibSize(handleOf(layer->image));
    // A layer larger than the document gets a negative offset and overhangs evenly: (100 - 140) /
    // 2 = -20.
    layer->x = (doc->width - size.cx) / 2;
    layer->y = (doc->height - size.cy) / 2;
    return 1;
}

int NextLayerName(HGLOBAL document, char* buffer) { return GenerateLayerName(document, buffer); }

void SetImageModified(HGLOBAL document, int value) {
    DocLock doc(document);
    if (doc)
        doc->modified = value;
}

int RemoveLayer(HGLOBAL document, int index, int keepBitmaps) {
    DocLock doc(document);
    tagLAYER* layer = doc.layer(index);
    if (!layer)
        return 0;
    doc->modified = 1;
    if (keepBitmaps) {
        doc->geom52 = 0;
        doc->geom72 = 0;
        doc->geom76 = 0;
        doc->geomHandle = 0;
        // Forgets the handles without freeing them, so a caller that keeps the bitmaps must have
        // fetched them before this call.
        layer->image = layer->mask = 0;
    } else {
        freeBlock(layer->image);
        freeBlock(layer->mask);
    }
    const int count = doc.count();
    closeSlot(*doc, index, count);
    doc->layerCount = count - 1;
    doc->activeLayer = std::max(doc->activeLayer - 1, 0);
    return 1;
}

// A non-null result leaves the document locked, since the pointer is into its memory, and needs
// one ReleaseLayerSlot. After null there is nothing to release.
tagLAYER* GetLayerSlot(HGLOBAL document, int index) {
    auto* doc = document ? static_cast<LayeredImage*>(GlobalLock(document)) : nullptr;
    if (!doc)
        return nullptr;
    if (index < 0 || index >= std::min(doc->layerCount, kOrloLayerSlots)) {
        GlobalUnlock(document);
        return nullptr;
    }
    return &doc->layers[index];
}

void ReleaseLayerSlot(HGLOBAL document) {
    if (document)
        GlobalUnlock(document);
}

int GetLayerType(HGLOBAL document, int index) {
    DocLock doc(document);
    const tagLAYER* layer = doc.layer(index);
    return layer ? layer->type : index;
}

// Either pointer may be null when that side is not wanted. When the document cannot be locked,
// neither value is written.
int QueryImageSize(HGLOBAL document, int* height, int* width) {
    DocLock doc(document);
    if (!doc)
        return 0;
    if (height)
        *height = doc->height;
    if (width)
        *width = doc->width;
    return 1;
}

int FindFloatLayer(HGLOBAL document) {
    DocLock doc(document);
    // Without a selection mask no layer counts as floating, as MergeFloatLayer needs that mask to
    // put the pixels back.
    if (!doc || !doc->selectionMask)
        return -1;
    for (int i = 0; doc.layer(i); ++i)
        if (doc.layer(i)->type == ORLO_LAYER_FLOATING)
            return i;
    return -1;
}

void FloatSelection(HGLOBAL document) {
    DocLock doc(document);
    tagLAYER* source = doc.layer(doc ? doc->activeLayer : -1);
    if (!source || source->type == ORLO_LAYER_FLOATING || !doc->selectionMask)
        return;
    // Every slot in use (100 layers and a floating one, or a damaged count): no room.
    const int count = doc.count();
    if (count >= kOrloLayerSlots || doc->layerCount != count)
        return;
    HGLOBAL selection = handleOf(doc->selectionMask);
    const SIZE size = dibSize(selection);
    if (size.cx <= 0 || size.cy <= 0)
        return;
    // Starts black, so the exchange below leaves zeros in the source's mask wherever the selection
    // was and cuts that area out of the layer.
    HGLOBAL mask = OrloDibNew(size.cx, size.cy, 8, 0, RGB(0, 0, 0));
    if (!mask)
        return;
    const int active = doc->activeLayer;
    const POINT at = editing_detail::SelectionOrigin(document, *doc, active);
    SwapMaskedPixels(handleOf(source->mask), selection, mask, at.x, at.y);
    const SIZE layerSize = dibSize(handleOf(source->image));
    // The crop counts from the bottom: in a layer 100 high, a selection 30 high and 10 below the
    // top starts at 100 - 10 - 30 = 60. The source image itself is not changed.
    HGLOBAL image = OrloDibCrop(handleOf(source->image), at.x, layerSize.cy - at.y - size.cy, size.cx, size.cy);
    if (!image) {
        // Nothing floats: the mask's part goes back where it was.
        SwapMaskedPixels(handleOf(source->mask), selection, mask, at.x, at.y);
        GlobalFree(mask);
        return;
    }
    // Shifts the source to active + 1, so the `source` pointer now points at the floating layer's
    // slot and must not be used for the source any more.
    openSlot(*doc, active, count);
    tagLAYER& floating = doc->layers[active];  // a copy of the source slot, flags and opacity with it
    floating.image = fieldOf(image);
    floating.mask = fieldOf(mask);
    // The text object stays with the source layer; two slots must not hold the same handle.
    floating.text = 0;
    std::memset(floating.name, 0, sizeof floating.name);
    std::strcpy(floating.name, "TEMP");
    floating.x = doc->selectionRect.left;
    floating.y = doc->height - doc->selectionRect.bottom;
    floating.type = ORLO_LAYER_FLOATING;
    // activeLayer is left as it is, which makes the floating layer the active one.
    doc->layerCount = count + 1;
}

int MergeFloatLayer(HGLOBAL document) {
    const int f = FindFloatLayer(document);
    if (f < 0)
        return 0;
    DocLock doc(document);
    tagLAYER* floating = doc.layer(f);
    tagLAYER* below = doc.layer(f + 1);
    if (!floating)
        return 0;
    if (below) {
        const POINT at = editing_detail::SelectionOrigin(document, *doc, f + 1);
        // Only mask values go back. The floating image was a cropped copy and the layer below
        // still has those pixels, so restoring its mask shows them again.
        SwapMaskedPixels(handleOf(below->mask), handleOf(doc->selectionMask), handleOf(floating->mask), at.x, at.y);
    }
    freeBlock(floating->image);
    freeBlock(floating->mask);
    const int count = doc.count();
    closeSlot(*doc, f, count);
    doc->layerCount = count - 1;
    // Layers behind the closed slot moved down by one. If the floating layer was active, its index
    // now names the layer it came from.
    if (f < doc->activeLayer)
        --doc->activeLayer;
    return 1;
}

int SwapMaskedPixels(HGLOBAL source, HGLOBAL selectionMask, HGLOBAL destination, int x, int y) {
    if (!source || !selectionMask || !destination)
        return 0;
    DibView from(source), to(destination), selection(selectionMask);
    // The selection must have one bit per pixel and the destination its exact size, while the
    // source may be larger or smaller but must share the destination's depth.
    if (!from || !to || !selection || selection.bitCount != 1 || from.bitCount != to.bitCount ||
        to.width != selection.width || to.height != selection.height)
        return 0;
    const int bits = to.bitCount;
    if (bits != 24 && bits != 8 && bits != 4 && bits != 1)
        return 0;
    WaitCursor wait;
    auto get = [bits](const BYTE* row, int i) -> uint32_t {
        switch (bits) {
        case 24:
            return row[i * 3] | (row[i * 3 + 1] << 8) | (row[i * 3 + 2] << 16);
        case 8:
            return row[i];
        case 4:
            return (i & 1) ? row[i >> 1] & 0x0F : row[i >> 1] >> 4;
        default:
            return (row[i >> 3] >> (7 - (i & 7))) & 1;
        }
    };
    auto put = [bits](BYTE* row, int i, uint32_t v) {
        switch (bits) {
        case 24:
            row[i * 3] = static_cast<BYTE>(v);
            row[i * 3 + 1] = static_cast<BYTE>(v >> 8);
            row[i * 3 + 2] = static_cast<BYTE>(v >> 16);
            break;
        case 8:
            row[i] = static_cast<BYTE>(v);
            break;
        case 4:
            // Keeps the neighbouring pixel in the same byte: writing 5 to the odd pixel of 0xAB
            // gives 0xA5.
            row[i >> 1] = static_cast<BYTE>((i & 1) ? (row[i >> 1] & 0xF0) | v : (row[i >> 1] & 0x0F) | (v << 4));
            break;
        default: {
            BYTE bit = static_cast<BYTE>(0x80 >> (i & 7));
            row[i >> 3] = static_cast<BYTE>(v ? row[i >> 3] | bit : row[i >> 3] & ~bit);
        }
        }
    };
    for (int r = 0; r < to.height; ++r) {
        // Rows are stored bottom first while y counts from the source's top. With heights 100 and
        // 30 and y = 10, rows 0 to 29 meet source rows 60 to 89. Rows outside the source are
        // skipped, so a selection may overhang it.
        const int sourceRow = from.height - to.height - y + r;
        if (sourceRow < 0 || sourceRow >= from.height)
            continue;
        const BYTE* chosen = selection.row(r);
        BYTE* fromRow = from.row(sourceRow);
        BYTE* toRow = to.row(r);
        for (int i = 0; i < to.width; ++i) {
            if (!((chosen[i >> 3] >> (7 - (i & 7))) & 1))
                continue;
            const int column = x + i;
            if (column < 0 || column >= from.width)
                continue;
            // Both values are read before either is written, so nothing is lost and a second
            // identical call restores both bitmaps.
            uint32_t a = get(fromRow, column), b = get(toRow, i);
            put(fromRow, column, b);
            put(toRow, i, a);
        }
    }
    return 1;
}
