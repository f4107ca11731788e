// Layers: the record, its built-in and custom properties, its place in a
// picture's list, point conversions and change notification.
#include "engine_p.h"

#include <cstring>

using namespace qim;

namespace {

// The built-in ids in the order qimGetLayerPropIDs hands them out.
constexpr int32_t kBuiltinIds[] = {QLP_AUX2,  QLP_AUX3,    QLP_VERSION, QLP_OPACITY, QLP_AUX7,   QLP_HEIGHT,
                                   QLP_WIDTH, QLP_ORIGIN_X, QLP_ORIGIN_Y, QLP_RES_X,  QLP_RES_Y,  QLP_DEPTH,
                                   QLP_AUX8,  QLP_TILE_W,  QLP_TILE_H,  QLP_INDEX,   QLP_PALETTE, QLP_MASK};
constexpr int32_t kBuiltinCount = int32_t(sizeof(kBuiltinIds) / sizeof(kBuiltinIds[0]));
static_assert(kBuiltinCount == 18);

// Ids -19 to -2 are 18 values, matching the asserted table length. Every other id goes to the
// layer's property list.
bool isBuiltin(int32_t id) { return id <= -2 && id >= -19; }

// The 32-bit built-in fields, by id.
int32_t* wordField(QimLayer* l, int32_t id) {
    switch (id) {
    case QLP_AUX2: return &l->aux2;
    case QLP_AUX3: return &l->aux3;
    case QLP_VERSION: return &l->version;
    case QLP_AUX7: return &l->aux7;
    case QLP_AUX8: return &l->aux8;
    case QLP_HEIGHT: return &l->height;
    case QLP_WIDTH: return &l->width;
    case QLP_ORIGIN_X: return &l->originX;
    case QLP_ORIGIN_Y: return &l->originY;
    case QLP_RES_X: return &l->resX;
    case QLP_RES_Y: return &l->resY;
    case QLP_INDEX: return &l->index;
    case QLP_TILE_W: return &l->tileW;
    case QLP_TILE_H: return &l->tileH;
    case QLP_DEPTH: return &l->depth;
    // Opacity, palette and mask end here: opacity is a single byte and the other two are pointers,
    // so the property functions handle them before calling this.
    default: return nullptr;
    }
}

// Keeps the indices in a list consecutive after a change. Layers before l must already be numbered
// up to place - 1; a null l does nothing.
void renumberFrom(QimLayer* l, int32_t place) {
    for (; l; l = l->next)
        l->index = place++;
}

QimPicture* requirePicture(QimPicture* p) {
    if (!p || p->tag != QIM_TAG_PICTURE)
        qimThrow(QERR_NOOBJECT);
    return p;
}

}  // namespace

extern "C" {

// The zeroed record belongs to no picture and has no size, blocks or mask. Its index stays 0 until
// it is inserted or given one.
QimLayer* qimCreateLayer(void) {
    auto* l = static_cast<QimLayer*>(qimHeapAlloc(nullptr, sizeof(QimLayer)));
    std::memset(l, 0, sizeof(QimLayer));
    l->tag = QIM_TAG_LAYER;
    l->self = l;
    l->opacity = 255;
    l->tileW = 128;
    l->tileH = 128;
    return l;
}

// Null is accepted, which also ends the recursion through the mask. A layer in a picture is taken
// out of the list first, while its index and links are still valid.
void qimDeleteLayer(QimLayer* layer) {
    if (!layer)
        return;
    if (layer->picture)
        qimExtractLayer(layer->picture, layer->index);
    PropListFree(layer->props);
    layer->props = nullptr;
    // The loop relies on qimDeleteBlock unlinking the block, so that firstBlock moves on.
    while (layer->firstBlock)
        qimDeleteBlock(qimBlockPointer(layer->firstBlock));
    qimDeleteLayer(layer->mask);
    layer->mask = nullptr;
    deleteReducedChain(layer);
    qimMemFree(layer->palette);
    layer->tag = 0;
    qimHeapFree(nullptr, layer);
}

// Indices count from 1. With three layers, index 2 stops at the old second layer: the new one
// becomes 2 and the others 3 and 4. An index of 0 or less, or past the end, such as 9, appends at
// place 4. The place actually used is returned.
int32_t qimInsertLayer(QimPicture* picture, QimLayer* layer, int32_t index) {
    requirePicture(picture);
    // A layer already in a list would link the two lists into one.
    if (!layer || layer->picture)
        qimThrow(QERR_FAIL);
    DropViewCaches(picture);
    QimLayer* prev = nullptr;
    QimLayer* at = picture->firstLayer;
    int32_t place = 1;
    if (index > 0)
        while (at && place < index) {
            prev = at;
            at = at->next;
            ++place;
        }
    // If the walk above ran off the end, at is already null and place is right, so the inner loop
    // does nothing. It walks the whole list only for index <= 0.
    if (index <= 0 || !at) {
        // Append after the last layer.
        while (at) {
            prev = at;
            at = at->next;
            ++place;
        }
    }
    layer->next = at;
    if (prev)
        prev->next = layer;
    else
        picture->firstLayer = layer;
    layer->picture = picture;
    picture->layerCount += 1;
    renumberFrom(layer, place);
    return place;
}

// Hands the layer to the caller without freeing it; null means that no layer has this index. The
// layer's next pointer keeps its old value until qimInsertLayer sets it again.
QimLayer* qimExtractLayer(QimPicture* picture, int32_t index) {
    if (!picture)
        return nullptr;
    DropViewCaches(picture);
    QimLayer* prev = nullptr;
    for (QimLayer* l = picture->firstLayer; l; prev = l, l = l->next) {
        if (l->index != index)
            continue;
        if (prev)
            prev->next = l->next;
        else
            picture->firstLayer = l->next;
        picture->layerCount -= 1;
        l->picture = nullptr;
        // The follower inherits the index of the removed layer, which closes the gap.
        renumberFrom(l->next, index);
        return l;
    }
    return nullptr;
}

// For palette and mask, data points to a pointer, not to the object itself. Opacity takes the
// first byte of data, the remaining built-in ids take four bytes, and null data leaves a built-in
// property unchanged.
void qimSetLayerProperty(QimLayer* layer, int32_t id, const void* data, int32_t size) {
    if (!layer)
        return;
    if (!isBuiltin(id)) {
        layer->props = PropListSet(layer->props, id, data, &size);
        return;
    }
    if (!data)
        return;
    const uint32_t usize = uint32_t(size);
    if (id == QLP_OPACITY) {
        if (size != 0)
            layer->opacity = *static_cast<const uint8_t*>(data);
        return;
    }
    if (id == QLP_PALETTE || id == QLP_MASK) {
        if (usize < sizeof(void*))
            return;
        void* p;
        std::memcpy(&p, data, sizeof p);
        if (id == QLP_PALETTE) {
            layer->palette = static_cast<QimPalette*>(p);
        } else if (p != layer->mask) {
            // Setting the mask it already has must not free it.
            qimDeleteLayer(layer->mask);
            // The layer owns its mask from here on: replacing the mask or deleting the layer
            // deletes it.
            layer->mask = static_cast<QimLayer*>(p);
        }
        return;
    }
    if (usize < 4)
        return;
    int32_t v;
    std::memcpy(&v, data, 4);
    if (id == QLP_INDEX) {
        if (v == layer->index)
            return;
        // In a picture the index is a position, so setting it moves the layer. The new index
        // counts in the list without this layer: moving A to 3 in A, B, C leaves B and C as 1 and
        // 2, then appends A as 3. Zero or a negative value moves it to the end.
        if (QimPicture* pic = layer->picture) {
            qimExtractLayer(pic, layer->index);
            qimInsertLayer(pic, layer, v);
        } else {
            layer->index = v;
        }
        return;
    }
    int32_t* f = wordField(layer, id);
    if (!f)
        return;
    // The reduced copies were made for the old size. The test must come before the store, while
    // the old value can still be compared.
    if ((id == QLP_WIDTH || id == QLP_HEIGHT) && *f != v)
        deleteReducedChain(layer);
    *f = v;
}

// Returns the value's size even when data is null, so a caller can ask for it first. For built-in
// ids size is not consulted: data needs room for four bytes, or for a pointer with palette and
// mask.
int32_t qimGetLayerProperty(QimLayer* layer, int32_t id, void* data, int32_t size) {
    if (!layer)
        return 0;
    if (!isBuiltin(id)) {
        // PropListGet returns the list, so it is stored back even though this is a read.
        layer->props = PropListGet(layer->props, id, data, &size);
        return size;
    }
    if (id == QLP_PALETTE || id == QLP_MASK) {
        void* p = id == QLP_PALETTE ? static_cast<void*>(layer->palette) : static_cast<void*>(layer->mask);
        if (data)
            std::memcpy(data, &p, sizeof p);
        return int32_t(sizeof p);
    }
    // Opacity is widened to 32 bits here, although qimSetLayerProperty reads it from one byte. The
    // other built-in ids left at this point each have a case in wordField, so the pointer is not
    // null.
    int32_t v = id == QLP_OPACITY ? int32_t(layer->opacity) : *wordField(layer, id);
    if (data)
        std::memcpy(data, &v, 4);
    return 4;
}

// A null buffer asks for the total number of ids. Otherwise built-in ids come first and custom
// ones fill what is left: count 20 gives 18 built-in ids and at most 2 custom ones.
int32_t qimGetLayerPropIDs(QimLayer* layer, int32_t* buffer, int32_t count) {
    if (!layer)
        return 0;
    if (!buffer)
        return kBuiltinCount + PropListIds(layer->props, nullptr, 0);
    if (count <= 0)
        return 0;
    int32_t n = count < kBuiltinCount ? count : kBuiltinCount;
    std::memcpy(buffer, kBuiltinIds, size_t(n) * 4);
    return n + PropListIds(layer->props, buffer + n, count - n);
}

int32_t qimIncreaseLayerVersion(QimLayer* layer, int32_t) {
    if (!layer)
        qimThrow(QERR_FAIL);
    return ++layer->version;
}

void qimLPtoPP(QimLayer* layer, POINT* points, int32_t count) {
    if (!layer || !points)
        return;
    for (int32_t i = 0; i < count; ++i) {
        points[i].x += layer->originX;
        points[i].y += layer->originY;
    }
}

void qimPPtoLP(QimLayer* layer, POINT* points, int32_t count) {
    if (!layer || !points)
        return;
    for (int32_t i = 0; i < count; ++i) {
        points[i].x -= layer->originX;
        points[i].y -= layer->originY;
    }
}

// Goes through picture coordinates and changes the points in place. With a null layer the first
// step leaves them alone, so they are then treated as picture points.
void qimLPtoVP(QimLayer* layer, QimView* view, POINT* points, int32_t count) {
    qimLPtoPP(layer, points, count);
    qimPPtoVP(view, points, count);
}

void qimSetUpdateRect(QimLayer* layer, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!layer)
        return;
    if (layer->picture)
        for (QimView* v = layer->picture->firstView; v; v = v->nextView) {
            // The points are made anew for each view because the conversion overwrites them and
            // each view has its own zoom and origin.
            POINT pts[2] = {{left, top}, {right, bottom}};
            qimLPtoVP(layer, v, pts, 2);
            RECT r{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
            qimViewInval(v, &r);
        }
    // The dirty mark uses layer coordinates and is also set for a layer that is in no picture.
    RECT r{left, top, right, bottom};
    MarkLayerDirty(layer, &r);
}

}  // extern "C"
