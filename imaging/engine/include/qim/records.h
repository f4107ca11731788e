// Records of the imaging engine that several deliverables share: blocks,
// layers, palettes, properties, pictures and views.
//
// Handles of engine objects are the addresses of their heap records. Records
// that only live in memory are natural structs with pointer-sized handle
// fields; every user takes sizeof. QimBlockInfo and the pixel rows behind it
// are written to files (the thumbnail cache) and hold no pointers.
#pragma once

#include "qim/qimpltfm.h"

#include <cstddef>

struct QimLayer;
struct QimPicture;
struct QimView;
struct QimProperty;

// Four-character tags at the start of each record.
constexpr uint32_t QIM_TAG_BLOCK = 0x424C4F43;    // 'BLOC'
constexpr uint32_t QIM_TAG_LAYER = 0x4C415952;    // 'LAYR'
constexpr uint32_t QIM_TAG_PICTURE = 0x50494354;  // 'PICT'
constexpr uint32_t QIM_TAG_VIEW = 0x56494557;     // 'VIEW'

// Block kinds (QimBlockInfo::kind).
constexpr uint32_t QBK_PIXELS = 0;
constexpr uint32_t QBK_TEXT = 1;

// The descriptor at the start of every block's data; pixel rows follow it.
struct QimBlockInfo {
    uint32_t kind;
    uint32_t reserved1[3];
    RECT rect;  // right and bottom exclusive
    uint32_t depth;
    int32_t scaleNum;
    int32_t scaleDen;
    uint32_t reserved11;
};
static_assert(sizeof(QimBlockInfo) == 48);
static_assert(offsetof(QimBlockInfo, kind) == 0);
static_assert(offsetof(QimBlockInfo, rect) == 16);
static_assert(offsetof(QimBlockInfo, depth) == 32);
static_assert(offsetof(QimBlockInfo, scaleNum) == 36);
static_assert(offsetof(QimBlockInfo, scaleDen) == 40);

// The header in front of a block's data. A block handle is the header's
// address; a block pointer is the address of the data (header + sizeof).
struct QimBlockHeader {
    uint32_t tag;
    uint32_t reserved5;
    QimLayer* owner;
    QimBlockHeader* self;
    QimBlockHeader* next;
    QimBlockHeader* prev;
    RECT dirty;  // all zero: clean
    uint32_t dataSize;  // bytes after the header, QimBlockInfo included
    uint32_t reserved11;
};
static_assert(sizeof(QimBlockHeader) == 64);
static_assert(offsetof(QimBlockHeader, owner) == 8);
static_assert(offsetof(QimBlockHeader, self) == 16);
static_assert(offsetof(QimBlockHeader, next) == 24);
static_assert(offsetof(QimBlockHeader, prev) == 32);
static_assert(offsetof(QimBlockHeader, dirty) == 40);
static_assert(offsetof(QimBlockHeader, dataSize) == 56);

inline QimBlockHeader* qimBlockHandle(QimBlockInfo* block) {
    return reinterpret_cast<QimBlockHeader*>(block) - 1;
}
inline QimBlockInfo* qimBlockPointer(QimBlockHeader* handle) {
    return reinterpret_cast<QimBlockInfo*>(handle + 1);
}
inline uint8_t* qimBlockPixels(QimBlockInfo* block) { return reinterpret_cast<uint8_t*>(block + 1); }

// One entry of a rectangle block map.
struct QimBlockMapEntry {
    RECT rect;
    QimBlockHeader* block;
};
static_assert(offsetof(QimBlockMapEntry, block) == 16);

// A palette: count, then count entries blue, green, red, reserved. Lookups
// past the count read black.
struct QimPalette {
    int32_t count;
    RGBQUAD entries[1];
};
static_assert(offsetof(QimPalette, entries) == 4);
constexpr int32_t QIM_MAX_PALETTE = 256;

// A custom property: id, size, links, then size bytes of data.
struct QimProperty {
    int32_t id;
    int32_t size;
    QimProperty* prev;
    QimProperty* next;
};
static_assert(sizeof(QimProperty) == 24);
inline uint8_t* qimPropertyData(QimProperty* p) { return reinterpret_cast<uint8_t*>(p + 1); }

// Layer property ids built into the layer record.
constexpr int32_t QLP_NAME = -1;  // custom: NUL-terminated name
constexpr int32_t QLP_AUX2 = -2;
constexpr int32_t QLP_AUX3 = -3;
constexpr int32_t QLP_VERSION = -4;
constexpr int32_t QLP_OPACITY = -5;
constexpr int32_t QLP_PALETTE = -6;  // QimPalette*, pointer-sized
constexpr int32_t QLP_AUX7 = -7;
constexpr int32_t QLP_AUX8 = -8;
constexpr int32_t QLP_HEIGHT = -9;
constexpr int32_t QLP_WIDTH = -10;
constexpr int32_t QLP_ORIGIN_X = -11;
constexpr int32_t QLP_ORIGIN_Y = -12;
constexpr int32_t QLP_RES_X = -13;
constexpr int32_t QLP_RES_Y = -14;
constexpr int32_t QLP_INDEX = -15;
constexpr int32_t QLP_TILE_W = -16;
constexpr int32_t QLP_TILE_H = -17;
constexpr int32_t QLP_MASK = -18;  // QimLayer*, pointer-sized
constexpr int32_t QLP_DEPTH = -19;

struct QimLayer {
    uint32_t tag;
    QimLayer* self;
    int32_t aux8;
    int32_t reserved;
    int32_t tileColumns;  // 0 until the compositor stores ceil(width / tile width)
    int32_t aux2;
    int32_t aux3;
    int32_t version;
    uint8_t opacity;
    uint8_t reservedOpacity[3];
    int32_t aux7;
    QimPalette* palette;
    int32_t index;
    int32_t originX;
    int32_t originY;
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t resX;
    int32_t resY;
    int32_t tileW;
    int32_t tileH;
    QimLayer* next;
    QimLayer* mask;
    QimLayer* reduced;
    QimLayer* parent;
    QimProperty* props;
    QimPicture* picture;
    QimBlockHeader* firstBlock;
    QimBlockHeader* lastBlock;
};
static_assert(offsetof(QimLayer, self) == 8);
static_assert(offsetof(QimLayer, aux8) == 16);
static_assert(offsetof(QimLayer, tileColumns) == 24);
static_assert(offsetof(QimLayer, opacity) == 40);
static_assert(offsetof(QimLayer, palette) == 48);
static_assert(offsetof(QimLayer, index) == 56);
static_assert(offsetof(QimLayer, width) == 68);
static_assert(offsetof(QimLayer, tileH) == 92);
static_assert(offsetof(QimLayer, next) == 96);
static_assert(offsetof(QimLayer, lastBlock) == 152);
static_assert(sizeof(QimLayer) == 160);

// Picture property ids.
constexpr int32_t QPP_PATH = -2;
constexpr int32_t QPP_AUX4 = -4;
constexpr int32_t QPP_AUX5 = -5;
constexpr int32_t QPP_LAYERS = -6;
constexpr int32_t QPP_HEIGHT = -7;
constexpr int32_t QPP_WIDTH = -8;
constexpr int32_t QPP_RES_X = -9;
constexpr int32_t QPP_RES_Y = -10;
constexpr int32_t QPP_THUMB = -11;  // QimBlockInfo*, pointer-sized
constexpr int32_t QPP_DEPTH = -12;
constexpr int32_t QPP_HISTORY = -13;
constexpr int32_t QPP_THUMB_BOX_W = -14;
constexpr int32_t QPP_THUMB_BOX_H = -15;
constexpr int32_t QPP_EXPORT = -16;
constexpr int32_t QPP_THUMB_FIT_W = -17;
constexpr int32_t QPP_THUMB_FIT_H = -18;
constexpr int32_t QPP_REFUSE_GIF = -21;
constexpr int32_t QPP_SOURCE_PATH = -22;
constexpr int32_t QPP_FILE_SIZE = 234;

// An action value: the scheduler keeps handles there, so it is pointer-sized.
typedef intptr_t QimAction;

struct QimPicture {
    uint32_t tag;
    uint32_t reserved;
    QimPicture* newer;
    QimPicture* older;
    int32_t aux4;
    int32_t aux5;
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t resX;
    int32_t resY;
    int32_t layerCount;
    QimLayer* firstLayer;
    QimProperty* props;
    QimAction* actions;
    int32_t actionCount;
    int32_t actionCapacity;
    int32_t actionPosition;
    int32_t historyLimit;
    QimView* firstView;
};
static_assert(offsetof(QimPicture, newer) == 8);
static_assert(offsetof(QimPicture, aux4) == 24);
static_assert(offsetof(QimPicture, layerCount) == 52);
static_assert(offsetof(QimPicture, firstLayer) == 56);
static_assert(offsetof(QimPicture, actionCount) == 80);
static_assert(offsetof(QimPicture, historyLimit) == 92);
static_assert(offsetof(QimPicture, firstView) == 96);
static_assert(sizeof(QimPicture) == 104);

// View-procedure messages and their records.
constexpr uint32_t QVM_ORIGIN = 1;
constexpr uint32_t QVM_ZOOM = 2;
constexpr uint32_t QVM_ACTIVELAYER = 4;
constexpr uint32_t QVM_VISIBILITY = 5;
constexpr uint32_t QVM_PICTURE = 7;
constexpr uint32_t QVM_DESTROY = 8;
constexpr uint32_t QVM_SELECTION = 9;
constexpr uint32_t QVM_ABORT = 10;
constexpr uint32_t QVM_IO = 11;

constexpr int32_t QIO_PERCENT = 0;
constexpr int32_t QIO_PREPARE = 1;
constexpr int32_t QIO_ROWS = 2;

struct QimOriginMsg {
    int32_t newX, newY, oldX, oldY;
};
struct QimZoomMsg {
    int32_t newNum, newDen, newX, newY, oldNum, oldDen, oldX, oldY;
};
struct QimActiveLayerMsg {
    int32_t newIndex, oldIndex;
};
struct QimVisibilityMsg {
    int32_t index, value;
};
struct QimPictureMsg {
    QimPicture* newPicture;
    QimPicture* oldPicture;
};
struct QimIORecord {
    int32_t percent;
    int32_t kind;
    QimLayer* layer;
    int32_t left, top, right, bottom;
};

typedef int32_t (*QimViewProc)(QimView* view, uint32_t msg, void* record, uintptr_t user);
typedef int (*QimViewEnumProc)(QimView* view, uintptr_t user);

// Highest layer index a view keeps a visibility flag for.
constexpr int32_t QIM_MAX_LAYER_INDEX = 65535;

struct QimThreeLayerState;

struct QimView {
    uint32_t tag;
    QimView* nextView;
    HWND window;
    HDC dc;
    int32_t zoomNum;
    int32_t zoomDen;
    int32_t originX;
    int32_t originY;
    int32_t width;
    int32_t height;
    QimPicture* picture;
    QimBlockInfo* background;   // block pointer; fills outside the picture
    QimBlockInfo* pictGround;   // block pointer; fills under the layers
    QimLayer* selection;
    int32_t threeLayer;
    QimThreeLayerState* threeState;
    QimLayer* cacheChain;
    int32_t cacheCount;
    uint8_t* cacheVisibility;
    QimBlockInfo* offScreen;
    QRGN invalid;
    int32_t activeLayer;
    uint8_t* visibility;
    int32_t visibilityLength;
    QimViewProc proc;
    uintptr_t user;
};
static_assert(offsetof(QimView, nextView) == 8);
static_assert(offsetof(QimView, zoomNum) == 32);
static_assert(offsetof(QimView, picture) == 56);
