// The enhance canvas's selection tools: rectangle, ellipse, polygon, magic
// wand and magnetic lasso, always in that order. The canvas owns one
// SelectionToolSet and hands it the mouse while the selection tool is
// current; a finished selection lives in the document's selection block
// (layer, kind, rectangle, 1-bit mask), so floats, undo, crop and copy see
// it there. Every gesture records its undo step first and rolls it back when
// it yields no selected pixel, is cancelled (Esc) or loses the capture.
#pragma once

#include "win32.h"

#include <cstdint>

class LayerTransformList;
class UndoManager;

namespace enhance {

class EnhancePhotoWnd;

// Selection kinds of the document's selection block.
enum SelectionKind : int32_t {
    kSelectionFree = 0,  // wand, polygon, lasso, and anything added to a previous selection
    kSelectionRect = 1,
    kSelectionEllipse = 2,
};

// Hit codes of SelectionHitTest.
enum SelectionHit : int {
    kSelectionHitOutside = -1,
    kSelectionHitMove = 0,
    kSelectionHitTopLeft = 1,
    kSelectionHitTopRight = 2,
    kSelectionHitBottomRight = 3,
    kSelectionHitBottomLeft = 4,
    kSelectionHitTop = 5,
    kSelectionHitRight = 6,
    kSelectionHitBottom = 7,
    kSelectionHitLeft = 8,
};

// Module cursors of "EnhanceRes.dll" the tools show.
inline constexpr int kCursorWand = 906;
inline constexpr int kCursorPolygonDrawing = 907;
inline constexpr int kCursorPolygonClose = 908;

// The polygon and lasso point arrays start at this many points and grow by it.
inline constexpr int kPointArrayStep = 100;

// Module-wide selection state shared by every tool.
struct SelectionModuleState {
    HGLOBAL outline = nullptr;  // 1-bit border of the selection at display scale, or null
    HGLOBAL outlineOf = nullptr;  // the mask it was built from
    int outlineZoom = 0;          // and the zoom
    int softEdge = 0;             // set when a tool is chosen
    int gesture = 0;              // 1 while a tool's modal gesture runs
    int phase = 1;                // ants phase, 1 or 2
};
SelectionModuleState& SelectionShared();

// ---- pieces the tools are built of (no canvas needed) ----

// Whether image point (x, y) lies in the document's selection mask.
bool PointInSelection(HGLOBAL document, int x, int y);
// The hit code of an image point against the document's selection.
int SelectionHitTest(HGLOBAL document, int x, int y);
// The cursor (IDC_*) for a hit code.
const char* CursorForHit(int hit);

// The 1-bit border of `mask` at zoom z (-15..15): a pixel is set when its
// mask pixel is selected and it lies on the outline's edge or next to an
// unselected mask pixel. Null for no mask or an outline of no pixels (or one
// too large to hold).
HGLOBAL BuildSelectionOutline(HGLOBAL mask, int zoom);
// Draws the outline's ants with phase 0 (an XOR pattern that a second call
// erases), 1 or 2, its top-left pixel at `origin` of the DC, clipped to `clip`.
void DrawAnts(HDC dc, HGLOBAL outline, POINT origin, const RECT& clip, int phase);

// A 1-bit DIB (palette black, white) of w x h with a white ellipse inscribed
// or a white polygon (points relative to the DIB's top-left), read back from
// a memory bitmap; null when it cannot be made.
HGLOBAL RenderEllipseMask(int w, int h);
HGLOBAL RenderPolygonMask(int w, int h, const POINT* points, int count);

// The previous selection remembered at a gesture's start.
struct PriorSelection {
    HGLOBAL mask = nullptr;  // owned by the undo step recorded at the start
    RECT rect = {};
    int kind = 0;
};

// Turns a shape into the selection of the active layer: `shape` (taken
// over) covers `shapeRect` (image coordinates); it is cut to the layer and
// to the layer's opaque pixels, added to `addTo` when given (kind 0), and
// stored with `kind`. False (nothing stored, shape freed) when nothing is
// selected or memory runs out.
bool StoreShapeSelection(HGLOBAL document, HGLOBAL shape, RECT shapeRect, int kind, const PriorSelection* addTo);
// The previous mask placed at `moved` over the active layer's opaque pixels,
// trimmed; the selection is cleared when nothing of it remains on the layer.
void ReplaceMovedSelection(HGLOBAL document, const PriorSelection& previous, RECT moved);
// The wand's region grown from image point (x, y) of the active layer as the
// selection (kind 0), added to `addTo` when given. False when the point is
// outside the layer or the region cannot be made.
bool StoreWandSelection(HGLOBAL document, int x, int y, const PriorSelection* addTo);
// The region grown from memory point (x, y) of `pixels` (tolerances red,
// green, blue) as a 1-bit mask cut to its bounding box, with *box, which
// starts as the pixels' rectangle, moved onto that box; the same mask and box
// as CreateMagicMaskFromDib followed by TrimMonoDib. Null when the point is
// outside the pixels or nothing is selected.
HGLOBAL WandMask(HGLOBAL pixels, int x, int y, const int tolerance[3], RECT* box);
// The active layer's pixels as the wand and lasso measure them: composited
// over white in its rectangle (rows bottom-up). A fully opaque 24-bit layer
// inside the document composites to itself, so its own image is answered
// and *borrowed is set (the caller must not free it).
HGLOBAL ActiveLayerPixels(HGLOBAL document, bool* borrowed);
// The document's selection block read and written (the mask stays owned by
// whoever owned it).
PriorSelection ReadSelection(HGLOBAL document);
void ClearSelectionBlock(HGLOBAL document);

// The undo step a change of the selection starts with: a floating layer is
// merged back (its merge records the step and clears the selection), else a
// selection-state step is recorded. A merge that records no step (the float
// is not the active layer) frees the selection's mask; the selection-state
// step is then recorded after it, and *kept (when given) is set false: a
// selection read before no longer holds. True when a step was recorded.
bool RecordSelectionStep(HGLOBAL document, UndoManager* undo, LayerTransformList* transforms, bool* kept);

// Grows the process-heap point arrays of the polygon and lasso; a test
// replaces it to make growth fail. Null restores HeapReAlloc.
using PointArrayRealloc = void* (*)(void* block, SIZE_T bytes);
void SetPointArrayRealloc(PointArrayRealloc realloc);

// Points on the process heap, grown in steps of kPointArrayStep. A failed
// growth keeps the old array and reports false.
class PointArray {
public:
    PointArray();
    ~PointArray();
    PointArray(const PointArray&) = delete;
    PointArray& operator=(const PointArray&) = delete;
    bool Add(POINT p);
    void Clear() { count_ = 0; }
    int Count() const { return count_; }
    const POINT* Data() const { return points_; }
    POINT& operator[](int i) { return points_[i]; }
    const POINT& operator[](int i) const { return points_[i]; }

private:
    POINT* points_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
};

// The module's copy buffers: the image and mask of the last copied
// selection, kept for pasting.
struct SelectionClipboard {
    HGLOBAL image = nullptr;
    HGLOBAL mask = nullptr;
};
SelectionClipboard& CopyBuffers();
void FreeCopyBuffers();

// ---- the tools ----

class SelectionTool {
public:
    explicit SelectionTool(EnhancePhotoWnd* canvas) : canvas_(canvas) {}
    virtual ~SelectionTool();
    // Mouse moved with no button (window point).
    virtual void SetToolCursor(int x, int y) = 0;
    // Left button pressed (window point): runs the whole gesture.
    virtual void Track(int x, int y) = 0;
    void SetDocument(HGLOBAL document) { document_ = document; }
    HGLOBAL Document() const { return document_; }

protected:
    enum class Event { Move, Down, DoubleClick, Up, RightDown, Key, Cancel };
    // The next event of a modal gesture; every other message is dropped.
    Event nextEvent(POINT* windowPoint, WPARAM* keyOrFlags);
    // Remembers the selection, merges a floating layer or records the
    // selection step; with clear the block is emptied and the gesture flag set.
    void beginGesture(bool clear);
    // Undoes the step recorded at the start and discards it, once.
    void rollBack();
    void endGesture();
    POINT toImage(POINT windowPoint) const;
    POINT toWindow(POINT imagePoint) const;
    // Scrolls the view when the window point lies beyond the canvas; true when it did.
    bool autoScroll(POINT windowPoint);
    HWND window() const;
    HDC getCanvasDC() const;
    bool activeLayerRect(RECT* rect) const;
    void changed();

    EnhancePhotoWnd* canvas_;
    HGLOBAL document_ = nullptr;
    PriorSelection previous_;
    bool stepRecorded_ = false;
};

class RectSelectTool : public SelectionTool {
public:
    using SelectionTool::SelectionTool;
    void SetToolCursor(int x, int y) override;
    void Track(int x, int y) override;

protected:
    virtual bool ellipse() const { return false; }
    void drawShape(HDC dc) const;
    RECT working_ = {};
};

class EllipseSelectTool : public RectSelectTool {
public:
    using RectSelectTool::RectSelectTool;

protected:
    bool ellipse() const override { return true; }
};

class PolygonSelectTool : public SelectionTool {
public:
    using SelectionTool::SelectionTool;
    void SetToolCursor(int x, int y) override;
    void Track(int x, int y) override;

private:
    void drawEdges(HDC dc, bool all);
    bool finish(bool shift);
    PointArray vertices_;
    POINT rubberEnd_ = {};
    bool nothingDrawn_ = true;
    HGLOBAL anchor_ = nullptr;
};

class MagicWandTool : public SelectionTool {
public:
    using SelectionTool::SelectionTool;
    void SetToolCursor(int x, int y) override;
    void Track(int x, int y) override;
};

class MagneticLassoTool;

class SelectionToolSet {
public:
    static constexpr int kToolCount = 5;
    SelectionToolSet() = default;
    ~SelectionToolSet();
    SelectionToolSet(const SelectionToolSet&) = delete;
    SelectionToolSet& operator=(const SelectionToolSet&) = delete;

    void CreateTools(EnhancePhotoWnd* canvas);
    void SetDocument(HGLOBAL document);
    void SelectTool(int index, int softEdge);
    int CurrentToolIndex() const { return current_; }
    SelectionTool* Tool(int index) const { return index >= 0 && index < kToolCount ? tools_[index] : nullptr; }
    void MouseMove(int x, int y);
    void LButtonDown(int x, int y);
    void PaintAnts(HDC dc);
    void AntsTick(HDC dc);
    void RebuildOutline();
    void SelectAll(int select);
    int Invert();
    HGLOBAL CopySelection();
    // 1 done, 0 no selection, -1 refused (text and shape layers). A crop
    // replaces *document by the cropped one (the old one goes to the undo step).
    int ApplySoftEdge(HGLOBAL* document, int crop);
    void DropSelection();

private:
    SelectionTool* current() const { return Tool(current_); }
    HGLOBAL document() const;
    void drawAnts(HDC dc, int phase, bool force);
    // Merges a floating layer or records the selection step; false when a
    // selection read before it no longer holds.
    bool recordStep();

    EnhancePhotoWnd* canvas_ = nullptr;
    SelectionTool* tools_[kToolCount] = {};
    int current_ = -1;
    HGLOBAL document_ = nullptr;
};

}  // namespace enhance
