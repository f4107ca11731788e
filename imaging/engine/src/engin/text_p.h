// Text blocks: the block data, the shared text record and the glyphs.
#pragma once

#include "engine_p.h"

namespace qim {

// The data of a block whose kind is QBK_TEXT.
struct QimTextBlockData {
    uint32_t kind;
    uint32_t reserved[3];
    RECT rect;
    struct QimTextRecord* record;  // null once the block has been deleted
};
static_assert(offsetof(QimTextBlockData, rect) == 16);
static_assert(offsetof(QimTextBlockData, record) == 32);
static_assert(sizeof(QimTextBlockData) <= sizeof(QimBlockInfo));

constexpr uint32_t QGK_CHAR = 0;
constexpr uint32_t QGK_LINEFEED = 0xFFFFFFFFu;
constexpr uint32_t QGK_SPACE = 0xFDFDFDFDu;
constexpr uint32_t QGK_RETURN = 0xFEFEFEFEu;

struct QimGlyph {
    int32_t cellW;
    int32_t cellH;
    uint8_t marginTop, marginBottom, marginRight, marginLeft;
    uint32_t kind;
    int32_t advance;
    int32_t shared;       // 1: the block belongs to the glyph cache
    QimBlockInfo* block;  // 8-bit cell, none for a line feed
    int32_t reserved;
};

constexpr size_t QIM_FONT_BYTES = 60 + 32;  // LOGFONTA and 32 further bytes
constexpr size_t QIM_FACE_OFFSET = 28;      // lfFaceName within LOGFONTA
constexpr size_t QIM_FACE_BYTES = 32;

struct QimTextRecord {
    int32_t refCount;
    QimBlockHeader** refs;  // grows by 10 entries, capacity from its heap size
    qimStr* text;
    QimGlyph* glyphs;  // one per character of the text, or null
    int32_t reserved1[2];
    qimStr* cachedChars;
    QimGlyph* cachedGlyphs;
    uint8_t* font;  // LOGFONTA + 32 bytes
    int32_t flags;
    int32_t wrap;
    int32_t prop34;
    int32_t spacing;
    int32_t prop33;
    int32_t reserved2[2];
    int16_t shadow[4];  // x offset, y offset, softness, self weight
    int32_t reserved3;
    COLORREF color;
    COLORREF shadowColor;
    int32_t shadowOpacity;
    int32_t reserved4[8];
    int32_t lastX, lastY;
    int32_t widestAdvance;
    int32_t renderW, renderH;
    int32_t reserved5;
    QimLayer* renderCache;  // image layer with its mask hung on it
    int32_t reserved6;
};

// Layout flags (property 36).
constexpr int32_t QTF_WRAP = 1;
constexpr int32_t QTF_VERTICAL = 2;
constexpr int32_t QTF_LEFT = 0x10;
constexpr int32_t QTF_RIGHT = 0x20;
constexpr int32_t QTF_CENTER = 0x40;
constexpr int32_t QTF_JUSTIFY = 0x1000;

QimTextRecord* recordOf(QimBlockInfo* block);  // null for other blocks
void dropGlyphCaches(QimTextRecord* r);
void dropRenderCache(QimTextRecord* r);

// Renders a text block into an image layer and its mask at a reduced level;
// x and y place the block's layer in the picture. 0 for other blocks.
int RenderTextBlock(QimBlockInfo* block, QimLayer** image, QimLayer** mask, int32_t x, int32_t y, uint32_t level);

}  // namespace qim
