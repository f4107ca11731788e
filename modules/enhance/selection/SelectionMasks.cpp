// The selection block, hit testing, shape masks and the point arrays.
#include "SelectionTools.h"

#include "editing/DocLock.h"
#include "editing/PhotoEditWnd.h"
#include "orlo/OrloDLL.h"
#include "pixcraft/Pixcraft.h"
#include "pixwork/Pixwork.h"
#include "dib/PackedDib.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace enhance {

namespace {

using Locked = editing::DocLock;

// The lock lasts only for this call; -1 stands for a document that cannot be locked.
int activeOf(HGLOBAL document) {
    Locked doc(document);
    return doc ? doc->activeLayer : -1;
}

// The leftmost pixel is the highest bit: x = 10 is byte 1, bit 0x20. There is no range check, so
// the caller must test x and y first.
bool maskBit(const DibView& v, int x, int y) {
    return (v.rowFromTop(y)[x >> 3] & (0x80 >> (x & 7))) != 0;
}

// The active layer's mask as 1 bit (set where not transparent); an opaque
// one of the layer's size when it has none.
HGLOBAL layerMask1(HGLOBAL document, int active) {
    // The handles are copied out under the lock, and the conversion runs after it is released. The
    // result is a new block that the caller frees.
    HGLOBAL mask = nullptr, image = nullptr;
    {
        Locked doc(document);
        if (tagLAYER* l = doc.layer(active)) {
            mask = OrloHandleFromField(l->mask);
            image = OrloHandleFromField(l->image);
        }
    }
    if (mask)
        return OrloDibConvertGrayScaleTo1Bit(mask, 0);
    int w = 0, h = 0;
    if (!image || !OrloDibGetSize(image, &w, &h))
        return nullptr;
    return OrloDibNew(w, h, 1, 0, 0xFFFFFF);
}

// The result counts y from the bottom of the layer, so callers pass a rectangle's left and bottom
// to get a mask's origin.
POINT mapToLayer(HGLOBAL document, int active, POINT imagePoint) {
    MapPointsFromImage(document, active, &imagePoint, 1);
    return imagePoint;
}

bool anySet(HGLOBAL mask, RECT box) {
    // Trimming replaces the block it is given, so it works on a copy and the caller's mask and
    // rectangle stay as they are. A failed copy counts as empty.
    HGLOBAL copy = OrloDibDuplicate(mask);
    if (!copy)
        return false;
    copy = TrimMonoDib(copy, &box);
    if (!copy)
        return false;
    GlobalFree(copy);
    return true;
}

// Draws a white shape on a black 1-bit memory bitmap and reads it back.
template <typename Paint>
HGLOBAL renderMono(int w, int h, Paint paint) {
    // The product is taken in 64 bits: 70000 x 70000 would overflow an int and could slip under
    // the limit.
    if (w <= 0 || h <= 0 || int64_t(w) * h > kDibMaxPixels)
        return nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HBITMAP bitmap = dc ? CreateBitmap(w, h, 1, 1, nullptr) : nullptr;
    HGLOBAL dib = nullptr;
    if (bitmap) {
        HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, w, h, BLACKNESS);
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
        paint(dc);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        // GDI requires a bitmap to be out of any DC before DeleteObject, and before its bits are
        // read with GetDIBits.
        SelectObject(dc, oldBitmap);
        dib = BitmapToPackedDib(dc, bitmap, 1);
        DeleteObject(bitmap);
    }
    if (dc)
        DeleteDC(dc);
    return dib;
}

// Cuts a 1-bit mask covering `from` (image coordinates) to `to`, which lies
// inside it.
HGLOBAL cutTo(HGLOBAL mask, RECT from, RECT to) {
    // Takes over the mask: it comes back unchanged when the rectangles match, otherwise it is
    // freed and a new block, or null on failure, is returned. The crop origin counts from the
    // bottom, so cutting {0, 0, 100, 80} to {10, 20, 60, 70} starts at (10, 10).
    if (EqualRect(&from, &to))
        return mask;
    HGLOBAL cut = OrloDibCrop(mask, to.left - from.left, from.bottom - to.bottom, to.right - to.left,
                              to.bottom - to.top);
    GlobalFree(mask);
    return cut;
}

// Null means that PointArray grows on the process heap.
PointArrayRealloc g_realloc = nullptr;

}  // namespace

// One state for the whole module, created on first use.
SelectionModuleState& SelectionShared() {
    static SelectionModuleState state;
    return state;
}

// The mask is the document's own handle, not a copy. An empty result means no selection or a
// document that could not be locked.
PriorSelection ReadSelection(HGLOBAL document) {
    PriorSelection s;
    Locked doc(document);
    if (doc) {
        s.mask = OrloHandleFromField(doc->selectionMask);
        s.rect = doc->selectionRect;
        s.kind = doc->selectionKind;
    }
    return s;
}

// Resets the fields only. The mask itself is not freed here, so a PriorSelection read earlier
// still refers to it.
void ClearSelectionBlock(HGLOBAL document) {
    Locked doc(document);
    if (!doc)
        return;
    doc->selectionLayer = 0;
    doc->selectionKind = 0;
    doc->selectionRect = {};
    doc->selectionMask = 0;
}

// Hands the mask over to the document and ties it to the layer active at that moment. The block it
// replaces is not freed here.
static void storeBlock(HGLOBAL document, HGLOBAL mask, RECT rect, int kind) {
    Locked doc(document);
    if (!doc)
        return;
    doc->selectionMask = OrloFieldFromHandle(mask);
    doc->selectionRect = rect;
    doc->selectionKind = kind;
    doc->selectionLayer = doc->activeLayer;
}

// The stored rectangle places the mask in the image: with left = 100, x = 103 reads column 3.
// PtInRect leaves out the right and bottom edges and guarantees that the offsets are not negative.
bool PointInSelection(HGLOBAL document, int x, int y) {
    const PriorSelection s = ReadSelection(document);
    if (!s.mask)
        return false;
    const POINT p{x, y};
    if (!PtInRect(&s.rect, p))
        return false;
    DibView v(s.mask);
    const int mx = x - s.rect.left, my = y - s.rect.top;
    // Checked again against the mask's real size, since maskBit would otherwise read past a row.
    if (!v.depth(1) || mx >= v.width || my >= v.height)
        return false;
    return maskBit(v, mx, my);
}

// Decides what a press would grab, by probing the mask and then measuring distances to the
// rectangle. For the rectangle (100, 100)-(200, 200), a pointer at (103, 102) is 3 from the corner
// and gives the top-left handle; (150, 103) is 3 from the top and gives the top edge.
int SelectionHitTest(HGLOBAL document, int x, int y) {
    if (!document)
        return kSelectionHitOutside;
    auto in = [&](int px, int py) { return PointInSelection(document, px, py); };
    // The four diagonal probes extend the reach to 5 pixels outside the selection, so its border
    // can be grabbed from either side.
    if (!in(x, y) && !in(x - 5, y - 5) && !in(x + 5, y - 5) && !in(x + 5, y + 5) && !in(x - 5, y + 5))
        return kSelectionHitOutside;
    const PriorSelection s = ReadSelection(document);
    // Other kinds have no handles and can only be moved.
    if (s.kind != kSelectionRect && s.kind != kSelectionEllipse)
        return kSelectionHitMove;
    const RECT& r = s.rect;
    auto dist = [&](int cx, int cy) { return int(std::sqrt(double(x - cx) * (x - cx) + double(y - cy) * (y - cy))); };
    // Clockwise from the top left, and the edges from the top: the index is added to the first
    // corner or edge code below, so the order must match those codes.
    const int corners[4] = {dist(r.left, r.top), dist(r.right, r.top), dist(r.right, r.bottom), dist(r.left, r.bottom)};
    const int edges[4] = {std::abs(int(r.top - y)), std::abs(int(r.right - x)), std::abs(int(r.bottom - y)),
                          std::abs(int(r.left - x))};
    const int mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
    // The quadrants overlap by a pixel at the middle, where the first match wins, and reach 5
    // pixels beyond the rectangle.
    const RECT quadrants[4] = {{r.left - 5, r.top - 5, mx + 1, my + 1},
                               {mx, r.top - 5, r.right + 6, my + 1},
                               {mx, my, r.right + 6, r.bottom + 6},
                               {r.left - 5, my, mx + 1, r.bottom + 6}};
    static constexpr POINT outwards[4] = {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
    int q = -1;
    for (int i = 0; i < 4 && q < 0; ++i)
        if (PtInRect(&quadrants[i], POINT{x, y}))
            q = i;
    if (q < 0)
        return kSelectionHitMove;
    // If a point 5 pixels further outwards is still selected, the pointer is well inside and the
    // press moves the selection.
    if (in(x + outwards[q].x, y + outwards[q].y))
        return kSelectionHitMove;
    // Corners come before edges, because a point near a corner is near two edges as well.
    for (int i = 0; i < 4; ++i)
        if (corners[i] < 9)
            return kSelectionHitTopLeft + i;
    for (int i = 0; i < 4; ++i)
        if (edges[i] < 6)
            return kSelectionHitTop + i;
    // On the outline but near no corner or edge, as on an ellipse's curve: the quadrant, 1 to 4,
    // decides.
    return q + 1;
}

// Opposite handles share an arrow, and codes not listed get the cross. The result is a resource
// identifier for LoadCursor, not readable text.
const char* CursorForHit(int hit) {
    switch (hit) {
    case kSelectionHitMove: return IDC_SIZEALL;
    case kSelectionHitTopLeft:
    case kSelectionHitBottomRight: return IDC_SIZENWSE;
    case kSelectionHitTopRight:
    case kSelectionHitBottomLeft: return IDC_SIZENESW;
    case kSelectionHitTop:
    case kSelectionHitBottom: return IDC_SIZENS;
    case kSelectionHitRight:
    case kSelectionHitLeft: return IDC_SIZEWE;
    default: return IDC_CROSS;
    }
}

HGLOBAL RenderEllipseMask(int w, int h) {
    return renderMono(w, h, [&](HDC dc) { Ellipse(dc, 0, 0, w, h); });
}

// Points are relative to the mask's top left corner. Polygon joins the last point to the first,
// and a new DC fills in alternate mode, so doubly enclosed parts of a self-crossing outline stay
// clear.
HGLOBAL RenderPolygonMask(int w, int h, const POINT* points, int count) {
    if (!points || count < 3)
        return nullptr;
    return renderMono(w, h, [&](HDC dc) { Polygon(dc, points, count); });
}

// Limits the shape to the active layer and stores it, joined to addTo if given. The shape is freed
// on every path, while addTo's mask is left alone. The document is written only at the very end,
// so a false result leaves its selection as it was.
bool StoreShapeSelection(HGLOBAL document, HGLOBAL shape, RECT shapeRect, int kind, const PriorSelection* addTo) {
    const int active = activeOf(document);
    RECT layer{}, clip{};
    if (!shape || !document || IsRectEmpty(&shapeRect) || !GetLayerRectInImg(document, active, &layer) ||
        !IntersectRect(&clip, &shapeRect, &layer)) {
        if (shape)
            GlobalFree(shape);
        return false;
    }
    HGLOBAL layerMask = layerMask1(document, active);
    const POINT at = mapToLayer(document, active, {shapeRect.left, shapeRect.bottom});
    HGLOBAL mask = layerMask ? ProcessMaskOperation(layerMask, shape, at.x, at.y, 1) : nullptr;
    GlobalFree(shape);
    if (layerMask)
        GlobalFree(layerMask);
    // The result covers the whole shape; only its part on the layer is kept,
    // so that the mask is exactly the stored rectangle's size.
    mask = mask ? cutTo(mask, shapeRect, clip) : nullptr;
    // A shape lying wholly on transparent pixels has nothing set and is refused.
    if (!mask || !anySet(mask, clip)) {
        if (mask)
            GlobalFree(mask);
        return false;
    }
    RECT rect = clip;
    if (addTo && addTo->mask) {
        // The new mask is placed relative to the old one by their lower left corners in layer
        // coordinates: (40, 10) against (25, 30) gives an offset of (15, -20).
        const POINT here = mapToLayer(document, active, {clip.left, clip.bottom});
        const POINT there = mapToLayer(document, active, {addTo->rect.left, addTo->rect.bottom});
        HGLOBAL joined = ProcessMaskOperation(addTo->mask, mask, here.x - there.x, here.y - there.y, 0);
        GlobalFree(mask);
        if (!joined)
            return false;
        mask = joined;
        UnionRect(&rect, &clip, &addTo->rect);
        // A union is no longer a plain rectangle or ellipse, so it must lose the resize handles
        // SelectionHitTest gives those kinds.
        kind = kSelectionFree;
    }
    storeBlock(document, mask, rect, kind);
    return true;
}

// Stores the previous mask again at its new place, less whatever now lies off the layer or on its
// transparent parts. If nothing is left or a step fails, the document ends up with no selection.
// The previous mask is not freed here.
void ReplaceMovedSelection(HGLOBAL document, const PriorSelection& previous, RECT moved) {
    const int active = activeOf(document);
    RECT layer{}, clip{};
    if (!previous.mask || !GetLayerRectInImg(document, active, &layer) || !IntersectRect(&clip, &moved, &layer)) {
        ClearSelectionBlock(document);
        return;
    }
    HGLOBAL layerMask = layerMask1(document, active);
    const POINT at = mapToLayer(document, active, {moved.left, moved.bottom});
    HGLOBAL mask = layerMask ? ProcessMaskOperation(layerMask, previous.mask, at.x, at.y, 1) : nullptr;
    if (layerMask)
        GlobalFree(layerMask);
    RECT box = moved;
    // Trimming moves box in to the pixels still set, so the stored rectangle fits what survived
    // the move.
    mask = mask ? TrimMonoDib(mask, &box) : nullptr;
    RECT rect{};
    if (!mask || !IntersectRect(&rect, &clip, &box)) {
        if (mask)
            GlobalFree(mask);
        ClearSelectionBlock(document);
        return;
    }
    // Set pixels only lie on the layer, so the trimmed box is inside clip.
    mask = cutTo(mask, box, rect);
    if (!mask) {
        ClearSelectionBlock(document);
        return;
    }
    // The kind is kept, so a moved rectangle or ellipse still has its handles.
    storeBlock(document, mask, rect, previous.kind);
}

// With borrowed set, the result is the layer's own image and must not be freed or altered;
// otherwise it is a new block for the caller to free. Null means failure.
HGLOBAL ActiveLayerPixels(HGLOBAL document, bool* borrowed) {
    *borrowed = false;
    const int active = activeOf(document);
    RECT layer{};
    int docW = 0, docH = 0;
    // The height comes first in this call.
    if (!GetLayerRectInImg(document, active, &layer) || !GetImageSize(document, &docH, &docW))
        return nullptr;
    {
        Locked doc(document);
        tagLAYER* l = doc.layer(active);
        HGLOBAL image = l ? OrloHandleFromField(l->image) : nullptr;
        // The layer's image can stand in for a rendered crop only when the layer lies within the
        // document and nothing thins it out: full opacity and a mask of the same size that is 255
        // throughout.
        const bool inside = layer.left >= 0 && layer.top >= 0 && layer.right <= docW && layer.bottom <= docH;
        if (image && inside && l->opacity >= 100) {
            DibView pixels(image), mask(OrloHandleFromField(l->mask));
            bool opaque = pixels.depth(24) && mask.depth(8) && mask.width == pixels.width && mask.height == pixels.height;
            // Rows compared whole against a fully opaque one (memcmp runs wide).
            const std::vector<BYTE> solid(opaque ? size_t(mask.width) : 0, 255);
            for (int y = 0; opaque && y < mask.height; ++y)
                opaque = std::memcmp(mask.row(y), solid.data(), solid.size()) == 0;
            if (opaque) {
                *borrowed = true;
                return image;
            }
        }
    }
    // The crop counts rows from the bottom: in a document 100 high, a layer from 20 to 70 becomes
    // 30 to 80.
    const RECT bottomUp{layer.left, docH - layer.bottom, layer.right, docH - layer.top};
    return OrloImageCropToDib(document, active, &bottomUp, nullptr);
}

// Selects around the clicked pixel, with the mask made in layer coordinates and then moved to
// image ones. As in StoreShapeSelection, a failure leaves the document's selection untouched.
bool StoreWandSelection(HGLOBAL document, int x, int y, const PriorSelection* addTo) {
    const int active = activeOf(document);
    RECT layer{};
    if (!GetLayerRectInImg(document, active, &layer) || !PtInRect(&layer, POINT{x, y}))
        return false;
    bool borrowed = false;
    HGLOBAL pixels = ActiveLayerPixels(document, &borrowed);
    if (!pixels)
        return false;
    // The pixel's lower edge maps onto its own layer row (rows count from the bottom).
    const POINT seed = mapToLayer(document, active, {x, y + 1});
    RECT box = {0, 0, layer.right - layer.left, layer.bottom - layer.top};
    const int tolerance[3] = {32, 32, 32};
    HGLOBAL mask = WandMask(pixels, seed.x, seed.y, tolerance, &box);
    // Freeing a borrowed block would destroy the layer's image.
    if (!borrowed)
        GlobalFree(pixels);
    if (!mask)
        return false;
    // The box is relative to the layer up to here; the stored rectangle and mapToLayer need image
    // coordinates.
    OffsetRect(&box, layer.left, layer.top);
    int kind = kSelectionFree;
    RECT rect = box;
    if (addTo && addTo->mask) {
        const POINT here = mapToLayer(document, active, {box.left, box.bottom});
        const POINT there = mapToLayer(document, active, {addTo->rect.left, addTo->rect.bottom});
        HGLOBAL joined = ProcessMaskOperation(addTo->mask, mask, here.x - there.x, here.y - there.y, 0);
        GlobalFree(mask);
        if (!joined)
            return false;
        mask = joined;
        UnionRect(&rect, &box, &addTo->rect);
    }
    storeBlock(document, mask, rect, kind);
    return true;
}

// Null returns to the process heap. A replacement must hand out process-heap memory, because the
// destructor releases it with HeapFree, and must leave the old block intact when it returns null.
void SetPointArrayRealloc(PointArrayRealloc realloc) { g_realloc = realloc; }

PointArray::PointArray() {
    points_ = static_cast<POINT*>(HeapAlloc(GetProcessHeap(), 0, sizeof(POINT) * kPointArrayStep));
    // After a failed allocation the capacity is 0, so the first Add tries again.
    capacity_ = points_ ? kPointArrayStep : 0;
}

PointArray::~PointArray() {
    if (points_)
        HeapFree(GetProcessHeap(), 0, points_);
}

// Grows by a fixed step when full. Growth can move the array, so a pointer to its points is good
// only until the next Add.
bool PointArray::Add(POINT p) {
    if (count_ >= capacity_) {
        const SIZE_T bytes = sizeof(POINT) * SIZE_T(capacity_ + kPointArrayStep);
        void* grown = nullptr;
        // HeapReAlloc cannot start from null, so an array without a block gets a fresh allocation
        // instead.
        if (g_realloc)
            grown = g_realloc(points_, bytes);
        else
            grown = points_ ? HeapReAlloc(GetProcessHeap(), 0, points_, bytes) : HeapAlloc(GetProcessHeap(), 0, bytes);
        // A failed growth keeps the old array as it was.
        if (!grown)
            return false;
        points_ = static_cast<POINT*>(grown);
        capacity_ += kPointArrayStep;
    }
    points_[count_++] = p;
    return true;
}

}  // namespace enhance
