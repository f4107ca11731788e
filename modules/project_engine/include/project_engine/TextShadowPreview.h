// The text-shadow preview's pieces: the composition block it composes its
// sample from, and the tracker of its draggable shadow box. The preview
// window itself is TextShadowWnd (TextLayer.h).
#pragma once

#include "orlo/OrloDLL.h"
#include "win32.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// One layer of a composition block: a page layer slot, then the picture's
// aspect (width / height, height counted as 1 below 1).
struct CompositionRecord {
    tagLAYER layer;
    BYTE reserved300[84];
    double aspect;
};
static_assert(sizeof(CompositionRecord) == 392);
static_assert(offsetof(CompositionRecord, aspect) == 384);

inline constexpr int kCompositionRecords = 100;
inline constexpr int kCompositionInsertLimit = 99;

// A movable block of 39,312 bytes, little-endian. The picture handle is the
// 32-bit handle value, as in the page's layer slots.
struct CompositionBlock {
    uint32_t picture;  // composed 24-bit picture
    uint16_t reserved4;
    uint16_t width;
    uint16_t height;
    uint16_t depth;  // what inserted pictures become: 8, 24, or 0 for unchanged
    BYTE reserved12[64];
    int32_t count;
    CompositionRecord records[kCompositionRecords];  // 0 is the topmost
    int32_t active;
    BYTE reserved39284[28];
};
static_assert(sizeof(CompositionBlock) == 39312);
static_assert(offsetof(CompositionBlock, picture) == 0);
static_assert(offsetof(CompositionBlock, width) == 6);
static_assert(offsetof(CompositionBlock, height) == 8);
static_assert(offsetof(CompositionBlock, depth) == 10);
static_assert(offsetof(CompositionBlock, count) == 76);
static_assert(offsetof(CompositionBlock, records) == 80);
static_assert(offsetof(CompositionBlock, active) == 39280);

// A new block that takes `picture` (24-bit) as its composed picture; null
// (picture kept by the caller) when it is no DIB or memory is short.
HGLOBAL NewTextCompositionBlock(HGLOBAL picture, int depth);
// Inserts a layer record at `index` (past the count: appended). The block
// takes the picture and mask on success (a converted picture replaces the
// one given, which is freed). 0; -1 no block, no picture or a negative
// index; -2 the block holds 99 records; -3 a picture of other than 8 or 24
// bits or a mask that is not 8-bit; -4 no mask could be made. On failure the
// caller keeps both.
int InsertCompositionLayer(HGLOBAL block, HGLOBAL picture, HGLOBAL mask, int index, int to8Bit, HGLOBAL text);
// Replaces record `index`'s picture and mask (the old ones freed); 1 or 0.
int ReplaceCompositionLayer(HGLOBAL block, int index, HGLOBAL picture, HGLOBAL mask);
// Composes the shown records over the block's picture (CompositeLayers). 1 or 0.
int ComposeTextBlock(HGLOBAL block);
// Frees the records' pictures and masks, the composed picture and the block.
void FreeTextCompositionBlock(HGLOBAL block);

// A rectangle tracker without resize handles: the shadow box is moved as a
// whole, its left and top edges held to ranges the owner sets.
class ShadowBoxTracker {
public:
    ShadowBoxTracker();
    ~ShadowBoxTracker();
    ShadowBoxTracker(const ShadowBoxTracker&) = delete;
    ShadowBoxTracker& operator=(const ShadowBoxTracker&) = delete;

    // 8 (move) inside the rectangle, -1 outside.
    int HitTest(POINT pt) const;
    // The rectangle at `topLeft`, same size, left edge held to
    // leftRange.left..leftRange.right and top edge to topRange.left..topRange.right.
    RECT Place(POINT topLeft) const;
    // Follows the mouse while the left button is down on `window` (only when
    // no window holds the capture): each move places the box at the mouse less
    // the grab offset and calls `moved`; a release without movement restores
    // the rectangle. Whether the rectangle changed.
    int Track(HWND window, POINT start, const std::function<void()>& moved);
    // IDC_SIZEALL over the box; 1 when it set the cursor.
    int SetCursor(POINT pt) const;
    static HBRUSH HatchBrush();
    // A box's one-pixel hatched outline, drawn inverted so that it shows
    // over any picture; nothing for an empty box or before any tracker.
    static void DrawOutline(HDC dc, const RECT& box);

    RECT rect{};
    RECT bounds{};
    int style = 0;
    int handleSize = 4;
    SIZE minimum{8, 8};
    RECT last{};
    SIZE lastSize{};
    POINT leftRange{};  // x: lowest, y: highest left edge
    POINT topRange{};   // x: lowest, y: highest top edge
};
