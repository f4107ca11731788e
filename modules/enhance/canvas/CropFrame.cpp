/*
 * Holds one rectangle in image pixels over the canvas's current document and turns it into crops,
 * clears and copies. Track runs the mouse drag as a modal message loop: HitTest picks the handle,
 * moveSides changes the rectangle and drawOutline erases and redraws it in XOR mode. A drag can
 * leave the sides reversed, so the testing, drawing and cropping code normalises the rectangle
 * first. Operations on a layer clip the frame to that layer, map it to the layer's bottom-up
 * coordinates, build new bitmaps, push an undo step and only then swap the bitmaps in. The blink
 * phase and the copy buffers are shared by all frames.
 */
#include "CropFrame.h"

#include "EnhanceOps.h"
#include "EnhancePhotoWnd.h"
#include "editing/CanvasIds.h"
#include "editing/DocumentOps.h"
#include "orlo/OrloDLL.h"
#include "pixcraft/Pixcraft.h"
#include "support/ModuleShell.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace enhance {

namespace {

constexpr int kStrCannotApply = 338;
constexpr int kGrow = 3;          // the band outside the frame that still hits
constexpr int kCornerReach = 8;   // corner handles (truncated distance)
constexpr int kEdgeReach = 6;     // edge handles (closer than)

// Alternates between 1 and 2; Blink is the only place that changes it.
int g_blinkPhase = 1;

// Dragging a side past its opposite leaves the rectangle reversed, and IsRectEmpty would then call
// it empty. Sorting the sides first avoids that.
RECT normalised(const RECT& r) {
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
}

LPCSTR cursorForHit(int hit) {
    switch (hit) {
    case kCropInside: return IDC_SIZEALL;
    case kCropTopLeft:
    case kCropBottomRight: return IDC_SIZENWSE;
    case kCropTopRight:
    case kCropBottomLeft: return IDC_SIZENESW;
    case kCropTop:
    case kCropBottom: return IDC_SIZENS;
    case kCropRight:
    case kCropLeft: return IDC_SIZEWE;
    default: return IDC_CROSS;
    }
}

// The defaults mean no layer: index and type stay -1 when the document cannot be locked or its
// active index is out of range.
struct ActiveLayerInfo {
    int index = -1;
    int type = -1;
    int imageHeight = 0;
};

ActiveLayerInfo activeLayerOf(HGLOBAL doc) {
    ActiveLayerInfo info;
    auto* d = doc ? static_cast<LayeredImage*>(GlobalLock(doc)) : nullptr;
    if (!d)
        return info;
    // Bounded by the layer count and by the fixed number of slots, so the index cannot run past
    // the layers array.
    if (d->activeLayer >= 0 && d->activeLayer < std::min(d->layerCount, kOrloLayerSlots)) {
        info.index = d->activeLayer;
        info.type = d->layers[d->activeLayer].type;
    }
    info.imageHeight = d->height;
    GlobalUnlock(doc);
    return info;
}

// The same DIB with every pixel of the part set to 0.
HGLOBAL clearedCopy(HGLOBAL dib, int x, int y, int width, int height) {
    // A null bitmap gives null, so a layer without a mask stays without one. The caller owns the
    // copy.
    HGLOBAL copy = dib ? OrloDibDuplicate(dib) : nullptr;
    if (!copy)
        return nullptr;
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(copy));
    if (!header)
        return copy;
    const int w = header->biWidth, h = std::abs(header->biHeight), bits = header->biBitCount;
    // DIB rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, which rounds up to 8
    // words or 32 bytes.
    const size_t rowBytes = static_cast<size_t>((w * bits + 31) / 32) * 4;
    BYTE* pixels = reinterpret_cast<BYTE*>(header) + header->biSize + OrloDibPaletteSize(header);
    // The part is cut to the bitmap, so one that reaches outside never writes past a row or the
    // pixel block.
    const int x0 = std::max(0, x), x1 = std::min(w, x + width);
    const int y0 = std::max(0, y), y1 = std::min(h, y + height);
    for (int row = y0; row < y1 && x0 < x1; ++row) {
        // Rows counted from the bottom, as the layer's coordinates are.
        BYTE* line = pixels + rowBytes * static_cast<size_t>(header->biHeight > 0 ? row : h - 1 - row);
        if (bits >= 8) {
            const int bytes = bits / 8;
            // Zero is the raw pixel value; with a palette it selects entry 0, whatever colour that
            // holds.
            std::fill(line + x0 * bytes, line + x1 * bytes, BYTE(0));
        } else {
            for (int col = x0; col < x1; ++col) {
                const int bit = col * bits;
                // Pixels fill a byte from its high bits down. With 4 bits, column 1 starts at bit
                // 4, so the mask is 15 shifted by 0, the low half of the byte.
                const int mask = ((1 << bits) - 1) << (8 - bits - bit % 8);
                line[bit / 8] = static_cast<BYTE>(line[bit / 8] & ~mask);
            }
        }
    }
    GlobalUnlock(copy);
    return copy;
}

}  // namespace

// One pair for the whole module, so a copy or cut through one frame replaces what another left
// here.
CropCopyBuffers& FramedCopyBuffers() {
    static CropCopyBuffers buffers;
    return buffers;
}

// Both handles are reset to null afterwards, so calling this twice frees nothing twice.
void FreeFramedCopyBuffers() {
    CropCopyBuffers& b = FramedCopyBuffers();
    if (b.mask)
        GlobalFree(b.mask);
    if (b.image)
        GlobalFree(b.image);
    b = {};
}

CropFrame::CropFrame() = default;
CropFrame::~CropFrame() = default;

int CropFrame::BlinkPhase() { return g_blinkPhase; }

HGLOBAL CropFrame::document() const { return canvas_ ? canvas_->CurrentImage() : nullptr; }

// Compares handles only: the rectangle is in the pixels of one document and means nothing in
// another.
void CropFrame::SetDocument(HGLOBAL document) {
    if (document != document_)
        frame_ = {};
    document_ = document;
}

void CropFrame::Clear() { frame_ = {}; }

// Needs a non-empty rectangle and the canvas still showing the document it was drawn on. After a
// switch of photo the answer is 0 even before SetDocument empties the rectangle. A result of 1
// also implies that canvas_ is set.
int CropFrame::HasFrame() const {
    const RECT r = normalised(frame_);
    return document_ && document_ == document() && !IsRectEmpty(&r) ? 1 : 0;
}

RECT CropFrame::windowFrame() const {
    const RECT f = normalised(frame_);
    POINT corners[2] = {{f.left, f.top}, {f.right, f.bottom}};
    if (canvas_)
        canvas_->ImageToClient(corners, 2);
    return {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

int CropFrame::HitTest(int x, int y) const {
    if (!HasFrame())
        return kCropOutside;
    const RECT f = windowFrame();
    // For a frame spanning 100 to 200 this lets x from 97 to 202 through.
    if (x < f.left - kGrow || x >= f.right + kGrow || y < f.top - kGrow || y >= f.bottom + kGrow)
        return kCropOutside;
    const POINT corners[4] = {{f.left, f.top}, {f.right, f.top}, {f.right, f.bottom}, {f.left, f.bottom}};
    // Corners come before edges, so near a corner the diagonal handle wins. The array order
    // follows the enum, from kCropTopLeft clockwise. Truncation lets a distance of 8.9 still count
    // as 8.
    for (int i = 0; i < 4; ++i) {
        const double dx = x - corners[i].x, dy = y - corners[i].y;
        if (static_cast<int>(std::sqrt(dx * dx + dy * dy)) <= kCornerReach)
            return kCropTopLeft + i;
    }
    // Same order as kCropTop to kCropLeft. Only the distance to each edge's line is measured; the
    // band test above already limits the point to the frame's span.
    const int edges[4] = {std::abs(y - f.top), std::abs(x - f.right), std::abs(y - f.bottom), std::abs(x - f.left)};
    for (int i = 0; i < 4; ++i)
        if (edges[i] < kEdgeReach)
            return kCropTop + i;
    const POINT p{x, y};
    return PtInRect(&f, p) ? kCropInside : kCropOutside;
}

void CropFrame::SetCursorForPoint(int x, int y) const {
    SetCursor(LoadCursorA(nullptr, cursorForHit(HitTest(x, y))));
}

// Works on lengths and puts the signs back at the end, so a frame dragged inside out keeps its
// direction. Codes outside 1 to kCropRatioLast leave the rectangle untouched.
void CropFrame::EnforceRatio(RECT* frame, int code, int handle, int fromHeight) {
    if (!frame || code < 1 || code > kCropRatioLast)
        return;
    const int signW = frame->right - frame->left < 0 ? -1 : 1;
    const int signH = frame->bottom - frame->top < 0 ? -1 : 1;
    int w = std::abs(frame->right - frame->left), h = std::abs(frame->bottom - frame->top);
    if (fromHeight) {
        // Indexed by ratio code, with entry 0 as filler. Code 3 and a height of 200 give a width
        // of 6 * 200 / 4 = 300.
        static constexpr int kNum[9] = {0, 5, 3, 6, 4, 7, 5, 10, 8};
        static constexpr int kDen[9] = {0, 3, 5, 4, 6, 5, 7, 8, 10};
        w = kNum[code] * h / kDen[code];
    } else {
        // Cross-multiplying compares the ratios without fractions. Code 1 with 400 x 300: 1200 <
        // 1500, so the height drops to 240. With 600 x 300: 1800 is not below 1500, so the width
        // drops to 500.
        switch (code) {
        case 1: if (3 * w < 5 * h) h = 3 * w / 5; else w = 5 * h / 3; break;
        case 2: if (5 * w < 3 * h) h = 5 * w / 3; else w = 3 * h / 5; break;
        case 3: if (4 * w >= 6 * h) w = 6 * h / 4; else h = 4 * w / 6; break;
        case 4: if (6 * w < 4 * h) h = 6 * w / 4; else w = 4 * h / 6; break;
        case 5: if (5 * w < 7 * h) h = 5 * w / 7; else w = 7 * h / 5; break;
        case 6: if (7 * w < 5 * h) h = 7 * w / 5; else w = 5 * h / 7; break;
        case 7: if (8 * w >= 10 * h) w = 10 * h / 8; else h = 8 * w / 10; break;
        case 8: if (10 * w >= 8 * h) w = 8 * h / 10; else h = 10 * w / 8; break;
        default: break;
        }
    }
    w *= signW;
    h *= signH;
    // Each handle keeps the opposite corner fixed. An edge handle is paired with a corner, since
    // the ratio may change both sides: the left edge acts like the top left corner.
    switch (handle) {
    case kCropTopLeft:
    case kCropLeft:
        frame->left = frame->right - w;
        frame->top = frame->bottom - h;
        break;
    case kCropTopRight:
    case kCropTop:
        frame->right = frame->left + w;
        frame->top = frame->bottom - h;
        break;
    case kCropBottomLeft:
    case kCropBottom:
        frame->left = frame->right - w;
        frame->bottom = frame->top + h;
        break;
    default:
        frame->right = frame->left + w;
        frame->bottom = frame->top + h;
        break;
    }
}

void CropFrame::SetRatio(int code) {
    ratio_ = code;
    if (code != kCropRatioFree && HasFrame()) {
        // kCropOutside takes the default branch, so the top left corner and the height stay and
        // the width follows.
        EnforceRatio(&frame_, code, kCropOutside, 1);
        canvas_->Invalidate(nullptr, 0);
    }
}

// Empty when there is no active layer, its rectangle cannot be had, or the two do not overlap;
// callers test for that.
RECT CropFrame::clippedToActiveLayer() const {
    HGLOBAL doc = document();
    const ActiveLayerInfo active = activeLayerOf(doc);
    RECT layer{}, out{};
    const RECT f = normalised(frame_);
    if (active.index < 0 || !GetLayerRectInImg(doc, active.index, &layer))
        return out;
    IntersectRect(&out, &f, &layer);
    return out;
}

void CropFrame::SetFree(int flag) {
    free_ = flag;
    if (!flag && HasFrame()) {
        // Turning the flag off clips at once, which may leave no frame.
        frame_ = clippedToActiveLayer();
        canvas_->Invalidate(nullptr, 0);
    }
}

void CropFrame::drawOutline(HDC dc, const RECT& frame, int rop) const {
    const RECT f = normalised(frame);
    if (!dc || !canvas_ || IsRectEmpty(&f))
        return;
    // The first corner is repeated to close the line.
    POINT pts[5] = {{f.left, f.top}, {f.right, f.top}, {f.right, f.bottom}, {f.left, f.bottom}, {f.left, f.top}};
    canvas_->ImageToClient(pts, 5);
    HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    const int oldRop = SetROP2(dc, rop);
    Polyline(dc, pts, 5);
    SetROP2(dc, oldRop);
    // The pen has to be out of the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
}

void CropFrame::Draw(HDC dc, int phase) const {
    if (!canvas_ || !dc || !HasFrame())
        return;
    // During a drag a repaint must use XOR as well, or Track's next erase would leave marks.
    // Otherwise the two copy modes overwrite each other, so blinking needs no erase.
    drawOutline(dc, frame_, dragging_ ? R2_XORPEN : phase == 2 ? R2_NOTCOPYPEN : R2_COPYPEN);
}

void CropFrame::Blink(HDC dc) {
    if (!document() || !HasFrame())
        return;
    Draw(dc, g_blinkPhase);
    g_blinkPhase = g_blinkPhase == 1 ? 2 : 1;
}

// Sides are set to the pointer without checking for crossing; only a move uses the difference
// between the two points.
void CropFrame::moveSides(int hit, POINT from, POINT to) {
    RECT& f = frame_;
    switch (hit) {
    case kCropInside: OffsetRect(&f, to.x - from.x, to.y - from.y); break;
    case kCropTopLeft: f.left = to.x; f.top = to.y; break;
    case kCropTopRight: f.right = to.x; f.top = to.y; break;
    case kCropBottomRight: f.right = to.x; f.bottom = to.y; break;
    case kCropBottomLeft: f.left = to.x; f.bottom = to.y; break;
    case kCropTop: f.top = to.y; break;
    case kCropRight: f.right = to.x; break;
    case kCropBottom: f.bottom = to.y; break;
    case kCropLeft: f.left = to.x; break;
    default: f.right = to.x; f.bottom = to.y; break;  // a new frame
    }
    // A move keeps the size: reshaping it would only shave a pixel off now
    // and then where the ratio does not divide evenly.
    if (ratio_ != kCropRatioFree && hit != kCropInside)
        EnforceRatio(&f, ratio_, hit, 0);
}

void CropFrame::Track(POINT point) {
    if (!canvas_ || !canvas_->IsAlive())
        return;
    HWND w = canvas_->GetHwnd();
    // Comes before HitTest, which reports nothing while the frame belongs to another document.
    SetDocument(document());
    // The loop draws the outline itself; the timer is started again at the end, however the drag
    // finishes.
    KillTimer(w, kCropBlinkTimer);
    ::SetCapture(w);
    // Put back when the drag ends in any way other than releasing the button.
    const RECT saved = frame_;
    const int hit = HitTest(point.x, point.y);
    POINT last = point;
    canvas_->ClientToImage(&last, 1);
    const POINT pressed = last;
    SetCursor(LoadCursorA(nullptr, cursorForHit(hit)));
    if (hit == kCropOutside)
        frame_ = {last.x, last.y, last.x, last.y};

    HDC dc = GetDC(w);
    // A region excludes its right and bottom limits, so the extra pixel keeps an outline lying
    // exactly on the canvas's far edge visible.
    HRGN clip = CreateRectRgn(0, 0, canvas_->CanvasWidth() + 1, canvas_->CanvasHeight() + 1);
    SelectClipRgn(dc, clip);
    dragging_ = 1;
    bool moved = false, restore = true;
    MSG msg{};
    while (GetCapture() == w) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // WM_QUIT is posted again so that the outer message loop sees it too.
            if (got == 0)
                PostQuitMessage(int(msg.wParam));
            break;
        }
        // Capture may be lost while GetMessageA waits, so it is tested again before the message is
        // used.
        if (GetCapture() != w)
            break;
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)
            break;
        if (msg.message == WM_PAINT) {
            // Paints must be dispatched: an update region left unpainted would keep producing
            // WM_PAINT. Other messages apart from moves, the release and Escape are dropped.
            DispatchMessageA(&msg);
            continue;
        }
        if (msg.message == WM_MOUSEMOVE) {
            POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            if (msg.hwnd != w)
                MapWindowPoints(msg.hwnd, w, &p, 1);
            int sx = 0, sy = 0;
            const bool scroll = canvas_->AutoScroll(p, &sx, &sy) != 0;
            POINT now = p;
            canvas_->ClientToImage(&now, 1);
            // While scrolling, the step goes on even if the image point has not changed.
            if (!scroll && now.x == last.x && now.y == last.y)
                continue;
            // Drawing the same points twice in XOR restores the pixels, so the old outline has to
            // go before moveSides changes the rectangle.
            drawOutline(dc, frame_, R2_XORPEN);
            moveSides(hit, last, now);
            last = now;
            moved = true;
            // A scroll repaints the canvas with the new outline on it.
            if (scroll)
                canvas_->ScrollTo(sx, sy);
            else
                drawOutline(dc, frame_, R2_XORPEN);
        } else if (msg.message == WM_LBUTTONUP) {
            frame_ = normalised(frame_);
            restore = false;
            break;
        }
    }
    if (restore)
        frame_ = saved;
    // Cleared before the final repaint, which then draws in the normal blink modes.
    dragging_ = 0;
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
    ReleaseDC(w, dc);
    if (GetCapture() == w)
        ::ReleaseCapture();
    // A click without movement drops the frame, even one that was clicked inside, and picks the
    // layer under the pointer instead.
    if (!restore && !moved) {
        frame_ = {};
        canvas_->SelectLayerAt(pressed);
    } else if (!restore && !free_) {
        // The layer limit is applied only on release; during the drag the outline may stick out.
        frame_ = clippedToActiveLayer();
    }
    SetTimer(w, kCropBlinkTimer, kCropBlinkPeriod, nullptr);
    canvas_->Invalidate(nullptr, 0);
}

// Shows the message itself, so call it once per command. Without an active layer it returns 0 and
// the later empty-rectangle test stops the work.
int CropFrame::refusedLayer() const {
    const int type = activeLayerOf(document()).type;
    if (type != ORLO_LAYER_TEXT && type != ORLO_LAYER_CLIPART)
        return 0;
    ResLibrary::MessageBox(kStrCannotApply, canvas_ ? canvas_->GetHwnd() : nullptr, canvas_ids::kStrCaption,
                           MB_ICONHAND);
    return 1;
}

// If the frame's corners map to (10, 80) and (60, 30), the part starts at (10, 30) and measures 50
// x 50.
CropFrame::LayerPart CropFrame::toLayer(HGLOBAL doc, int active, const RECT& r) const {
    // Layer coordinates run up from the layer's bottom: the frame's top maps
    // above its bottom.
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    MapPointsFromImage(doc, active, corners, 2);
    return {corners[0].x, corners[1].y, corners[1].x - corners[0].x, corners[0].y - corners[1].y};
}

int CropFrame::Apply(HGLOBAL* result, int whole) {
    HGLOBAL doc = document();
    if (!HasFrame() || !doc)
        return 0;
    if (whole) {
        HGLOBAL cropped = doc;
        // The crop replaces the handle in cropped, so the caller must take over *result as the
        // document.
        if (!CropImageToRect(canvas_->Undo(), canvas_->Transforms(), &cropped, normalised(frame_), 100))
            return 0;
        if (result)
            *result = cropped;
        Clear();
        return 1;
    }
    if (refusedLayer())
        return 0;
    // The frame may reach past the layer (free flag): only the part over the
    // layer can be kept.
    const RECT r = clippedToActiveLayer();
    if (IsRectEmpty(&r))
        return 0;
    const ActiveLayerInfo active = activeLayerOf(doc);
    const LayerPart part = toLayer(doc, active.index, r);
    HGLOBAL newImage = nullptr, newMask = nullptr;
    {
        tagLAYER* layer = RefLayer(doc, active.index);
        if (!layer)
            return 0;
        if (HGLOBAL image = OrloHandleFromField(layer->image))
            newImage = OrloDibCrop(image, part.x, part.y, part.width, part.height);
        if (HGLOBAL mask = OrloHandleFromField(layer->mask))
            newMask = OrloDibCrop(mask, part.x, part.y, part.width, part.height);
        // A missing result is a failure only if the layer had that bitmap. Everything is built
        // before the layer or the history is touched.
        const bool failed = (layer->image && !newImage) || (layer->mask && !newMask);
        ReleaseRefImage(doc);
        if (failed) {
            if (newImage)
                GlobalFree(newImage);
            if (newMask)
                GlobalFree(newMask);
            return 0;
        }
    }
    HGLOBAL target = doc;
    if (UndoManager* undo = canvas_->Undo(); undo && !undo->PushOperation(&target, canvas_->Transforms(),
                                                                         kUndoSlotReplaced, 0, 0)) {
        if (newImage)
            GlobalFree(newImage);
        if (newMask)
            GlobalFree(newMask);
        return 0;
    }
    // The old bitmaps belong to the undo record now (or, without a history, go).
    const bool history = canvas_->Undo() != nullptr;
    // The layer is looked up again because the earlier reference was released before the push.
    if (tagLAYER* layer = RefLayer(doc, active.index)) {
        if (!history) {
            if (layer->image)
                GlobalFree(OrloHandleFromField(layer->image));
            if (layer->mask)
                GlobalFree(OrloHandleFromField(layer->mask));
        }
        layer->image = OrloFieldFromHandle(newImage);
        layer->mask = OrloFieldFromHandle(newMask);
        layer->x = r.left;
        // Layer positions count from the image's bottom: in an image 600 high, a part ending at
        // row 450 gets y = 150.
        layer->y = active.imageHeight - r.bottom;
        ReleaseRefImage(doc);
    }
    if (result)
        *result = doc;
    Clear();
    return 1;
}

// Unlike Apply, leaves the frame in place, and the layer keeps its size and position because the
// cleared bitmaps are full copies.
void CropFrame::CutOrClear(int cut) {
    HGLOBAL doc = document();
    if (!HasFrame() || !doc || refusedLayer())
        return;
    const RECT r = clippedToActiveLayer();
    if (IsRectEmpty(&r))
        return;
    const ActiveLayerInfo active = activeLayerOf(doc);
    const LayerPart part = toLayer(doc, active.index, r);
    HGLOBAL clearedImage = nullptr, clearedMask = nullptr;
    {
        tagLAYER* layer = RefLayer(doc, active.index);
        if (!layer)
            return;
        HGLOBAL image = OrloHandleFromField(layer->image), mask = OrloHandleFromField(layer->mask);
        if (cut) {
            // The part is saved before anything is cleared. The buffers keep their own bitmaps
            // after the clipboard call.
            FreeFramedCopyBuffers();
            CropCopyBuffers& b = FramedCopyBuffers();
            b.image = image ? OrloDibCrop(image, part.x, part.y, part.width, part.height) : nullptr;
            b.mask = mask ? OrloDibCrop(mask, part.x, part.y, part.width, part.height) : nullptr;
            if (b.image)
                CopyDibToClipboard(canvas_->GetHwnd(), b.image);
        }
        clearedImage = clearedCopy(image, part.x, part.y, part.width, part.height);
        clearedMask = clearedCopy(mask, part.x, part.y, part.width, part.height);
        const bool failed = (image && !clearedImage) || (mask && !clearedMask);
        ReleaseRefImage(doc);
        if (failed) {
            if (clearedImage)
                GlobalFree(clearedImage);
            if (clearedMask)
                GlobalFree(clearedMask);
            return;
        }
    }
    HGLOBAL target = doc;
    UndoManager* undo = canvas_->Undo();
    // Same order as in Apply: a refused push frees the new bitmaps and leaves the layer as it was.
    if (undo && !undo->PushOperation(&target, canvas_->Transforms(), kUndoSlotReplaced, 0, 0)) {
        if (clearedImage)
            GlobalFree(clearedImage);
        if (clearedMask)
            GlobalFree(clearedMask);
        return;
    }
    if (tagLAYER* layer = RefLayer(doc, active.index)) {
        if (!undo) {
            if (layer->image)
                GlobalFree(OrloHandleFromField(layer->image));
            if (layer->mask)
                GlobalFree(OrloHandleFromField(layer->mask));
        }
        layer->image = OrloFieldFromHandle(clearedImage);
        layer->mask = OrloFieldFromHandle(clearedMask);
        ReleaseRefImage(doc);
    }
}

// The caller must free the returned bitmap. The buffers get a separate duplicate, so neither owner
// can free the other's.
HGLOBAL CropFrame::CopyFramed() {
    HGLOBAL doc = document();
    if (!HasFrame() || !doc)
        return nullptr;
    FreeFramedCopyBuffers();
    const RECT r = clippedToActiveLayer();
    if (IsRectEmpty(&r))
        return nullptr;
    const ActiveLayerInfo active = activeLayerOf(doc);
    const LayerPart part = toLayer(doc, active.index, r);
    tagLAYER* layer = RefLayer(doc, active.index);
    if (!layer)
        return nullptr;
    HGLOBAL image = OrloHandleFromField(layer->image), mask = OrloHandleFromField(layer->mask);
    HGLOBAL copy = image ? OrloDibCrop(image, part.x, part.y, part.width, part.height) : nullptr;
    CropCopyBuffers& b = FramedCopyBuffers();
    if (copy) {
        b.image = OrloDibDuplicate(copy);
        b.mask = mask ? OrloDibCrop(mask, part.x, part.y, part.width, part.height) : nullptr;
    }
    ReleaseRefImage(doc);
    return copy;
}

}  // namespace enhance
