// The tools' common base (the gesture's start, its rollback, the modal
// loop's events) and the rectangle, ellipse, polygon and magic-wand tools.
#include "SelectionTools.h"

#include "EnhancePhotoWnd.h"
#include "editing/DocLock.h"
#include "editing/LayerOps.h"
#include "editing/UndoManager.h"
#include "orlo/OrloDLL.h"
#include "pixcraft/Pixcraft.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"

#include <algorithm>
#include <string>

namespace enhance {

namespace {

void setCursor(const char* systemId) { SetCursor(LoadCursorA(nullptr, systemId)); }
void setModuleCursor(int id) {
    if (HCURSOR c = ResLibrary::LoadCursor(id))
        SetCursor(c);
}

// GetKeyState returns a negative value while the key is down, which covers messages whose flags
// lack the shift bit.
bool shiftOf(WPARAM flags) { return (flags & MK_SHIFT) || GetKeyState(VK_SHIFT) < 0; }

// A drag up or to the left leaves the edges reversed, and IsRectEmpty would take such a rectangle
// for an empty one.
void orderRect(RECT* r) {
    if (r->left > r->right)
        std::swap(r->left, r->right);
    if (r->top > r->bottom)
        std::swap(r->top, r->bottom);
}

// The dotted XOR pen of the gesture outlines.
struct XorPen {
    // Under XOR the black dots change nothing; with a dc's default opaque white background it is
    // the gaps that invert the screen. Drawing the same line twice restores the picture.
    explicit XorPen(HDC dc) : dc(dc), pen(CreatePen(PS_DOT, 1, RGB(0, 0, 0))) {
        old = SelectObject(dc, pen);
        oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        rop = SetROP2(dc, R2_XORPEN);
    }
    // The old pen goes back before DeleteObject, because GDI does not delete a pen properly while
    // a dc still has it selected.
    ~XorPen() {
        SetROP2(dc, rop);
        SelectObject(dc, oldBrush);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    HDC dc;
    HPEN pen;
    HGDIOBJ old, oldBrush;
    int rop;
};

}  // namespace

// The outline belongs to the state shared by the tools, so destroying one tool drops it for all of
// them. Both fields are cleared together so that neither refers to the freed block.
SelectionTool::~SelectionTool() {
    SelectionModuleState& s = SelectionShared();
    if (s.outline) {
        GlobalFree(s.outline);
        s.outline = nullptr;
        s.outlineOf = nullptr;
    }
}

HWND SelectionTool::window() const { return canvas_ ? canvas_->TrackerWindow() : nullptr; }

// The caller releases the dc with ReleaseDC. Clipping to the canvas size keeps gesture outlines
// off the rest of the window. The result is null without a canvas or window.
HDC SelectionTool::getCanvasDC() const {
    HWND w = window();
    HDC dc = w ? GetDC(w) : nullptr;
    if (dc)
        IntersectClipRect(dc, 0, 0, canvas_->CanvasWidth(), canvas_->CanvasHeight());
    return dc;
}

POINT SelectionTool::toImage(POINT p) const {
    if (canvas_)
        canvas_->ClientToImage(&p, 1);
    return p;
}

POINT SelectionTool::toWindow(POINT p) const {
    if (canvas_)
        canvas_->ImageToClient(&p, 1);
    return p;
}

// True means the view has moved, so window points worked out before the call no longer match the
// image. Callers convert the pointer position only afterwards.
bool SelectionTool::autoScroll(POINT p) {
    int x = 0, y = 0;
    if (!canvas_ || !canvas_->AutoScroll(p, &x, &y))
        return false;
    canvas_->ScrollTo(x, y);
    return true;
}

bool SelectionTool::activeLayerRect(RECT* rect) const {
    return document_ && GetLayerRectInImg(document_, GetActive(document_), rect);
}

// Returns true when an undo step now covers the gesture. A floating layer is merged first, and
// kept turns false when the selection read before the merge can no longer be used as a base for
// adding or moving.
bool RecordSelectionStep(HGLOBAL document, UndoManager* undo, LayerTransformList* transforms, bool* kept) {
    if (kept)
        *kept = true;
    if (!document)
        return false;
    HGLOBAL doc = document;
    if (const int floating = FindFloatLayer(doc); floating >= 0) {
        // The merge is recorded from the floating layer: a float beside the
        // picked layer becomes active for it and the picked layer again
        // after, the three steps undone as one.
        const int picked = GetActive(doc);
        // The index is pushed before the active layer changes, so undo returns to the picked
        // layer. If the push fails, beside is false and the merge runs without the switch.
        const bool beside = undo && picked != floating && undo->PushLayerIndex(picked, kUndoActiveChanged);
        if (beside) {
            editing::DocLock d(doc);
            d->activeLayer = floating;
        }
        // Comparing the stack size before and after tells whether the merge recorded a step of its
        // own; its return value only tells whether it merged.
        const size_t before = undo ? undo->UndoStack().size() : 0;
        if (EnhancePhotoWnd::MergeFloatingSelection(doc, undo, transforms)) {
            // The merge's own step holds the selection block read before it.
            if (undo && undo->UndoStack().size() > before) {
                if (beside) {
                    // The selection was of the float's layer, not of the
                    // picked one: nothing to add to or move.
                    if (kept)
                        *kept = false;
                    undo->ChainLast();
                    editing::DocLock d(doc);
                    if (undo->PushLayerIndex(d->activeLayer, kUndoActiveChanged)) {
                        undo->ChainLast();
                        // The merge removes the floating layer, so layers above it move down by
                        // one: with the float at 2, picked layer 4 becomes 3 while picked layer 1
                        // stays 1.
                        d->activeLayer = picked < floating ? picked : picked - 1;
                    }
                }
                return true;
            }
            if (kept)
                *kept = false;
        }
        if (beside) {
            // No step of the merge: the change of layer is not kept either.
            const bool merged = FindFloatLayer(doc) < 0;
            // Takes back the layer index pushed before the merge, so that the selection state
            // pushed below is not preceded by a leftover step. The active layer is then set by
            // hand, because a merge may have shifted its index.
            undo->Undo(&doc, transforms, 1);
            editing::DocLock d(doc);
            d->activeLayer = merged && picked > floating ? picked - 1 : picked;
        }
    }
    // Reached when there was no floating layer or its merge recorded nothing. Without an undo
    // manager the result is false, and rollBack then does nothing.
    return undo && undo->PushSelectionState(&doc, transforms, 0) != 0;
}

// Runs before a tool changes the selection. The old selection is read into previous_ and the undo
// step recorded before the block is cleared; in the other order there would be nothing left to add
// to, move or restore.
void SelectionTool::beginGesture(bool clear) {
    previous_ = ReadSelection(document_);
    bool kept = true;
    stepRecorded_ = RecordSelectionStep(document_, canvas_ ? canvas_->Undo() : nullptr,
                                        canvas_ ? canvas_->Transforms() : nullptr, &kept);
    // The merge freed the previous mask: there is nothing to add to or move.
    if (!kept)
        previous_ = ReadSelection(document_);
    if (clear) {
        ClearSelectionBlock(document_);
        SelectionShared().gesture = 1;
    }
}

// Undoes the one step beginGesture recorded. The flag is cleared first, so a second call does not
// undo an earlier, unrelated step.
void SelectionTool::rollBack() {
    if (!stepRecorded_)
        return;
    stepRecorded_ = false;
    HGLOBAL doc = document_;
    if (canvas_ && canvas_->Undo())
        canvas_->Undo()->Undo(&doc, canvas_->Transforms(), 1);
}

void SelectionTool::endGesture() {
    SelectionShared().gesture = 0;
    // After a cancel another window may already own the capture, and it must not be taken from it.
    // The second test covers a missing window, where both handles would be null and compare equal.
    if (GetCapture() == window() && window())
        ReleaseCapture();
}

void SelectionTool::changed() {
    if (canvas_)
        canvas_->SelectionChanged();
}

// Pulls messages itself instead of letting the window procedure see them, and returns at the first
// one a tool can use. The window must hold the capture before the first call, or the answer is
// Cancel at once. The point comes back in the canvas window's coordinates and is written only for
// mouse events.
SelectionTool::Event SelectionTool::nextEvent(POINT* point, WPARAM* keyOrFlags) {
    HWND w = window();
    MSG msg{};
    for (;;) {
        if (!w || GetCapture() != w)
            return Event::Cancel;
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // WM_QUIT has been consumed here, so it is posted again for the outer message loop to
            // end as well. A result of -1 is an error and only cancels the gesture.
            if (got == 0)
                PostQuitMessage(int(msg.wParam));
            return Event::Cancel;
        }
        switch (msg.message) {
        case WM_CAPTURECHANGED:
            // lParam names the window that gains the capture; only a change to another window ends
            // the gesture.
            if (reinterpret_cast<HWND>(msg.lParam) != w)
                return Event::Cancel;
            continue;
        case WM_KEYDOWN:
            *keyOrFlags = msg.wParam;
            return msg.wParam == VK_ESCAPE ? Event::Cancel : Event::Key;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN: {
            // The signed macros matter: with the mouse captured, a point left of or above the
            // window has negative coordinates.
            POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            if (msg.hwnd != w)
                MapWindowPoints(msg.hwnd, w, &p, 1);
            *point = p;
            *keyOrFlags = msg.wParam;
            switch (msg.message) {
            case WM_MOUSEMOVE: return Event::Move;
            case WM_LBUTTONDOWN: return Event::Down;
            case WM_LBUTTONDBLCLK: return Event::DoubleClick;
            case WM_LBUTTONUP: return Event::Up;
            default: return Event::RightDown;
            }
        }
        // Windows keeps producing WM_PAINT while a window has an invalid area, so a skipped paint
        // must still validate it or this loop would never rest.
        case WM_PAINT:
            // The canvas repaints after the gesture (a repaint now would wipe
            // the XOR outlines); other windows paint as usual.
            if (msg.hwnd == w)
                ValidateRect(w, nullptr);
            else
                DispatchMessageA(&msg);
            continue;
        default:
            continue;  // taken and dropped
        }
    }
}

// ---- rectangle and ellipse ----

void RectSelectTool::SetToolCursor(int x, int y) {
    const POINT p = toImage({x, y});
    setCursor(CursorForHit(SelectionHitTest(document_, p.x, p.y)));
}

// Draws by XOR, so a second call with the same working_ and scroll position erases the shape. It
// orders a copy, since working_ itself may be reversed in the middle of a drag.
void RectSelectTool::drawShape(HDC dc) const {
    RECT r = working_;
    orderRect(&r);
    POINT corners[2] = {toWindow({r.left, r.top}), toWindow({r.right, r.bottom})};
    XorPen pen(dc);
    if (ellipse()) {
        // Arc with equal start and end points draws the whole ellipse.
        Arc(dc, corners[0].x, corners[0].y, corners[1].x, corners[1].y, corners[1].x, corners[0].y, corners[1].x,
            corners[0].y);
    } else {
        const POINT pts[5] = {corners[0], {corners[1].x, corners[0].y}, corners[1], {corners[0].x, corners[1].y},
                              corners[0]};
        Polyline(dc, pts, 5);
    }
}

// Runs the whole drag from press to release. Where the press falls decides the job for good:
// outside starts a new shape, a handle resizes the old one, the inside moves it. The result is
// stored at the end, or the recorded step is undone.
void RectSelectTool::Track(int x, int y) {
    HWND w = window();
    if (!w || !document_)
        return;
    SetCapture(w);
    const POINT press = toImage({x, y});
    // Hit test and rectangle are read before beginGesture clears the selection they depend on.
    const int hit = SelectionHitTest(document_, press.x, press.y);
    if (hit == kSelectionHitOutside)
        working_ = {press.x, press.y, press.x, press.y};
    else {
        working_ = ReadSelection(document_).rect;
        setCursor(CursorForHit(hit));
    }
    beginGesture(true);
    HDC dc = getCanvasDC();
    const RECT clip{0, 0, canvas_->CanvasWidth(), canvas_->CanvasHeight()};
    POINT last = press;
    RECT moved = working_;
    bool movedAtAll = false, shift = false, cancelled = false, shown = false;
    POINT p{};
    WPARAM flags = 0;
    for (bool done = false; !done;) {
        switch (nextEvent(&p, &flags)) {
        case Event::Cancel:
            cancelled = done = true;
            break;
        case Event::Move: {
            // A move message can arrive without the pointer having moved; comparing with the press
            // point keeps a plain click a click.
            if (p.x != x || p.y != y)
                movedAtAll = true;
            const bool scrolled = autoScroll(p);
            const POINT now = toImage(p);
            if (hit != kSelectionHitMove) {
                // After a scroll the old shape would map to other window points, and XOR there
                // would draw a second outline instead of erasing the first.
                if (shown && !scrolled)
                    drawShape(dc);
                const int dx = now.x - last.x, dy = now.y - last.y;
                // A rectangle's edge jumps to the pointer, an ellipse's edge shifts by the
                // pointer's travel. With the edge at 100 and the pointer going from 104 to 110,
                // the rectangle gets 110 and the ellipse 106.
                auto edge = [&](LONG& e, LONG to, int delta) { e = ellipse() ? e + delta : to; };
                switch (hit) {
                case kSelectionHitTopLeft: edge(working_.left, now.x, dx); edge(working_.top, now.y, dy); break;
                case kSelectionHitTopRight: edge(working_.right, now.x, dx); edge(working_.top, now.y, dy); break;
                case kSelectionHitBottomRight: edge(working_.right, now.x, dx); edge(working_.bottom, now.y, dy); break;
                case kSelectionHitBottomLeft: edge(working_.left, now.x, dx); edge(working_.bottom, now.y, dy); break;
                case kSelectionHitTop: edge(working_.top, now.y, dy); break;
                case kSelectionHitRight: edge(working_.right, now.x, dx); break;
                case kSelectionHitBottom: edge(working_.bottom, now.y, dy); break;
                case kSelectionHitLeft: edge(working_.left, now.x, dx); break;
                // A new shape keeps its first corner at the press point and drags the opposite
                // one.
                default: edge(working_.right, now.x, dx); edge(working_.bottom, now.y, dy); break;
                }
                drawShape(dc);
                shown = true;
            } else {
                // While moving, only the outline travels and moved adds up the offsets; the mask
                // is not touched until the release.
                RECT next = moved;
                OffsetRect(&next, now.x - last.x, now.y - last.y);
                HGLOBAL outline = SelectionShared().outline;
                if (outline && dc) {
                    // Off-screen, so the border moves without flicker.
                    const int cw = clip.right, ch = clip.bottom;
                    HDC mem = CreateCompatibleDC(dc);
                    HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max(cw, 1), std::max(ch, 1));
                    HGDIOBJ old = SelectObject(mem, bitmap);
                    // Starting from a copy of the screen gives the inverting ants the real picture
                    // to work on, and the finished frame returns in a single copy.
                    BitBlt(mem, 0, 0, cw, ch, dc, 0, 0, SRCCOPY);
                    if (!scrolled)
                        DrawAnts(mem, outline, toWindow({moved.left, moved.top}), clip, 0);
                    DrawAnts(mem, outline, toWindow({next.left, next.top}), clip, 0);
                    BitBlt(dc, 0, 0, cw, ch, mem, 0, 0, SRCCOPY);
                    SelectObject(mem, old);
                    DeleteObject(bitmap);
                    DeleteDC(mem);
                }
                moved = next;
            }
            last = now;
            break;
        }
        case Event::Up:
            orderRect(&working_);
            orderRect(&moved);
            // Shift counts as it stands at the release, not at the press.
            shift = shiftOf(flags);
            done = true;
            break;
        default:
            break;
        }
    }
    endGesture();
    if (dc)
        ReleaseDC(w, dc);
    if (cancelled) {
        rollBack();
    } else if (!movedAtAll) {
        // No rollback here: after a plain click the clearing done by beginGesture stands.
        canvas_->SelectLayerAt(press);
    } else if (hit != kSelectionHitMove) {
        HGLOBAL shape = nullptr;
        RECT shapeRect = working_;
        RECT layer{}, clipRect{};
        // An empty drag, or one that misses the active layer, leaves shape null.
        if (!IsRectEmpty(&working_) && activeLayerRect(&layer) && IntersectRect(&clipRect, &working_, &layer)) {
            if (ellipse()) {
                // An ellipse is rendered over its full box, since fitting it to the clipped one
                // would change its curve. A rectangle stays a rectangle when cut: dragged over 0
                // to 100 on a layer from 20 to 80, it is made 60 wide.
                shape = RenderEllipseMask(working_.right - working_.left, working_.bottom - working_.top);
            } else {
                shapeRect = clipRect;
                shape = OrloDibNew(clipRect.right - clipRect.left, clipRect.bottom - clipRect.top, 1, 0, 0xFFFFFF);
            }
        }
        // Shift adds only for a new shape; a resized selection replaces the old one.
        const bool add = shift && hit == kSelectionHitOutside;
        if (!StoreShapeSelection(document_, shape, shapeRect, ellipse() ? kSelectionEllipse : kSelectionRect,
                                 add ? &previous_ : nullptr))
            rollBack();
    } else {
        // The document's own block was cleared at the start, so the move works from the copy in
        // previous_.
        ReplaceMovedSelection(document_, previous_, moved);
    }
    working_ = {};
    changed();
}

// ---- polygon ----

void PolygonSelectTool::SetToolCursor(int, int) { setCursor(IDC_CROSS); }

// Without all, only the rubber line from the last vertex to the pointer is drawn, and a second
// identical call erases it. With all, the fixed edges are drawn too, as needed once a scroll has
// displaced them.
void PolygonSelectTool::drawEdges(HDC dc, bool all) {
    if (!dc || vertices_.Count() == 0)
        return;
    {
        // The inner scope ends the pen's life, and with it the XOR mode, before the anchor bitmap
        // is drawn.
        XorPen pen(dc);
        if (all) {
            for (int i = 0; i + 1 < vertices_.Count(); ++i) {
                const POINT a = toWindow(vertices_[i]), b = toWindow(vertices_[i + 1]);
                MoveToEx(dc, a.x, a.y, nullptr);
                LineTo(dc, b.x, b.y);
            }
        }
        const POINT a = toWindow(vertices_[vertices_.Count() - 1]), b = toWindow(rubberEnd_);
        MoveToEx(dc, a.x, a.y, nullptr);
        LineTo(dc, b.x, b.y);
    }
    int w = 0, h = 0;
    if (anchor_ && OrloDibGetSize(anchor_, &w, &h)) {
        const POINT c = toWindow(vertices_[0]);
        // Centres the bitmap without losing a pixel to rounding: a width of 9 runs from 4 left of
        // the vertex to 5 right of it.
        const RECT r{c.x - w / 2, c.y - h / 2, c.x - w / 2 + w, c.y - h / 2 + h};
        OrloDibDisplay(dc, &r, anchor_, 0, 0, 0);
    }
}

// Turns the vertices into a mask and stores it; on false the caller rolls back. The vertices are
// rewritten relative to their box, so this can run only once for a polygon.
bool PolygonSelectTool::finish(bool shift) {
    const int n = vertices_.Count();
    if (n <= 2)
        return false;
    RECT box{vertices_[0].x, vertices_[0].y, vertices_[0].x, vertices_[0].y};
    for (int i = 1; i < n; ++i) {
        box.left = std::min(box.left, vertices_[i].x);
        box.top = std::min(box.top, vertices_[i].y);
        box.right = std::max(box.right, vertices_[i].x);
        box.bottom = std::max(box.bottom, vertices_[i].y);
    }
    RECT layer{}, clip{};
    // Vertices on one horizontal or vertical line give an empty box. The clip result serves only
    // as a test for overlap with the layer; the mask covers the whole box.
    if (IsRectEmpty(&box) || !activeLayerRect(&layer) || !IntersectRect(&clip, &box, &layer))
        return false;
    for (int i = 0; i < n; ++i)
        vertices_[i] = {vertices_[i].x - box.left, vertices_[i].y - box.top};
    HGLOBAL shape = RenderPolygonMask(box.right - box.left, box.bottom - box.top, vertices_.Data(), n);
    return StoreShapeSelection(document_, shape, box, kSelectionFree, shift ? &previous_ : nullptr);
}

// Collects a vertex for each click until a click near the first vertex or a double click closes
// the polygon, or a cancel ends it. The mask is built only after the capture and dc have been
// released.
void PolygonSelectTool::Track(int x, int y) {
    HWND w = window();
    if (!w || !document_)
        return;
    SetCapture(w);
    beginGesture(true);
    vertices_.Clear();
    const POINT first = toImage({x, y});
    vertices_.Add(first);
    rubberEnd_ = first;
    nothingDrawn_ = true;
    anchor_ = OrloLoadBmpFileThumbnail((std::string(GetModuleSkinFolder()) + "anchor.800").c_str(), 0, 0);
    HDC dc = getCanvasDC();
    const RECT image{0, 0, canvas_->CanvasWidth(), canvas_->CanvasHeight()};
    auto nearFirst = [&](POINT windowPoint) {
        const POINT v0 = toWindow(vertices_[0]);
        // Measured in window pixels, so the closing zone is 5 by 5 pixels at every zoom.
        return std::abs(windowPoint.x - v0.x) <= 2 && std::abs(windowPoint.y - v0.y) <= 2;
    };
    enum class End { Open, Finished, Discarded, Cancelled } end = End::Open;
    bool shift = false;
    POINT p{};
    WPARAM flags = 0;
    while (end == End::Open || end == End::Finished || end == End::Discarded) {
        const Event e = nextEvent(&p, &flags);
        if (e == Event::Cancel) {
            end = End::Cancelled;
            break;
        }
        // Once the polygon is closed or discarded, events are swallowed until the button comes up,
        // so that this release does not reach the window as a stray message. A cancel during the
        // wait still discards everything.
        if (end != End::Open) {
            if (e == Event::Up)
                break;
            continue;
        }
        switch (e) {
        case Event::Move: {
            // The old line is erased before autoScroll, while its window points still hold.
            if (!nothingDrawn_)
                drawEdges(dc, false);
            if (HCURSOR c = ResLibrary::LoadCursor(nearFirst(p) ? kCursorPolygonClose : kCursorPolygonDrawing))
                SetCursor(c);
            const bool scrolled = autoScroll(p);
            rubberEnd_ = toImage(p);
            drawEdges(dc, scrolled);
            nothingDrawn_ = false;
            break;
        }
        case Event::Down:
            if (!PtInRect(&image, p))
                break;
            // The rubber line already on screen stays as the new edge; the next move starts a
            // fresh one from this vertex.
            if (!vertices_.Add(toImage(p))) {
                end = End::Cancelled;  // no memory for another vertex
                break;
            }
            if (nearFirst(p)) {
                // The closing click has been added by now, so a count of 2 means the first vertex
                // and this click alone, which encloses nothing.
                end = vertices_.Count() <= 2 ? End::Discarded : End::Finished;
                shift = shiftOf(flags);
            }
            break;
        case Event::DoubleClick:
            if (!PtInRect(&image, p))
                break;
            // The first click of the pair has already added its point as a normal press, so the
            // double click only repeats the first vertex to close the shape.
            if (vertices_.Count() <= 2) {
                end = End::Discarded;
            } else if (!vertices_.Add(vertices_[0])) {
                end = End::Cancelled;
            } else {
                end = End::Finished;
                shift = shiftOf(flags);
            }
            break;
        default:
            break;
        }
        // The breaks above leave only the switch; this one leaves the loop.
        if (end == End::Cancelled)
            break;
    }
    endGesture();
    if (dc)
        ReleaseDC(w, dc);
    if (anchor_) {
        GlobalFree(anchor_);
        anchor_ = nullptr;
    }
    // The order of the tests keeps finish from running on a cancelled or discarded polygon.
    if (end == End::Cancelled || end == End::Discarded || !finish(shift))
        rollBack();
    vertices_.Clear();
    changed();
}

// ---- magic wand ----

void MagicWandTool::SetToolCursor(int, int) { setModuleCursor(kCursorWand); }

// One press does all the work, without capture or event loop. The old selection is not cleared
// beforehand, so a click outside the active layer does not replace it.
void MagicWandTool::Track(int x, int y) {
    if (!document_)
        return;
    beginGesture(false);
    const POINT p = toImage({x, y});
    RECT layer{};
    if (activeLayerRect(&layer) && PtInRect(&layer, p)) {
        // No mouse message flags reach this method, so shift is read from the keyboard state.
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        StoreWandSelection(document_, p.x, p.y, shift ? &previous_ : nullptr);
    }
    changed();
    setModuleCursor(kCursorWand);
}

}  // namespace enhance
