/*
 * Lets the user move, scale and rotate a document's active layer by dragging an outline on the
 * canvas. Draw records in client pixels the frame, rotate icon, move grip and centre that the hit
 * tests and drags read later, so it has to run before them. A press goes through HitTest to a
 * track method, which runs a modal mouse loop and moves only an XOR outline. The document changes
 * in ApplyMove, ApplyScale or ApplyRotate, once the button is released after a real movement.
 * Layer positions are bottom-up image coordinates of the bottom-left corner, while client points
 * are top-down.
 */
#include "editing/TransformTracker.h"

#include "EngineInternal.h"
#include "editing/DocumentOps.h"
#include "editing/LayerOps.h"
#include "pixcraft/Pixcraft.h"
#include "pixwork/Pixwork.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// The two factors are reciprocals of each other, so an angle that SnapAngle converts to degrees
// and back returns practically unchanged.
constexpr double kDegreesPerRadian = 57.29577957855229;
constexpr double kRadiansPerDegree = 0.0174532925;
constexpr COLORREF kHandleColour = 0xFF99;
constexpr int kStrFrameLayer = 295;
constexpr int kStrCaption = 51;

bool isFrame(int type) { return type == ORLO_LAYER_FRAME || type == ORLO_LAYER_FRAME_JPEG; }

int width(const RECT& r) { return r.right - r.left; }
int height(const RECT& r) { return r.bottom - r.top; }

void fill(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// Paints a packed DIB at (x, y), w by h pixels of its bottom-left corner.
void drawDib(HDC dc, int x, int y, int w, int h, HGLOBAL dib) {
    auto* info = static_cast<BITMAPINFO*>(GlobalLock(dib));
    if (!info)
        return;
    // A packed DIB keeps its header, palette and pixels in one block. The header's own biSize is
    // used because headers longer than BITMAPINFOHEADER exist.
    const auto* bits = reinterpret_cast<const BYTE*>(info) + info->bmiHeader.biSize + OrloDibPaletteSize(info);
    // biHeight is negative for a top-down DIB, hence the absolute value here and in the scan count
    // below.
    const int rows = std::min<int>(h, std::abs(info->bmiHeader.biHeight));
    SetDIBitsToDevice(dc, x, y, DWORD(std::min<int>(w, info->bmiHeader.biWidth)), DWORD(rows), 0, 0, 0,
                      UINT(std::abs(info->bmiHeader.biHeight)), bits, info, DIB_RGB_COLORS);
    GlobalUnlock(dib);
}

// A by-value snapshot of the active layer, usable after the document is unlocked. The apply
// methods take one before and one after rendering to compare sizes. An index of -1 means there is
// no usable layer, and callers test that before trusting the rest.
struct ActiveLayer {
    int index = -1;
    int count = 0;
    int type = 0;
    int x = 0, y = 0;
    int maskW = 0, maskH = 0;
    int imageW = 0, imageH = 0;
    bool floating = false;
    bool hasSelectionMask = false;
};

ActiveLayer activeOf(HGLOBAL document) {
    ActiveLayer a;
    DocLock doc(document);
    if (!doc)
        return a;
    a.count = doc.count();
    a.index = doc->activeLayer;
    a.imageW = doc->width;
    a.imageH = doc->height;
    a.hasSelectionMask = doc->selectionMask != 0;
    if (tagLAYER* l = doc.layer(a.index)) {
        a.type = l->type;
        a.x = l->x;
        a.y = l->y;
        a.floating = l->type == ORLO_LAYER_FLOATING;
        // Without a mask the image supplies the size, so maskW and maskH describe the layer's
        // extent in both cases.
        GetDibSize(OrloHandleFromField(l->mask ? l->mask : l->image), &a.maskW, &a.maskH);
    } else {
        a.index = -1;
    }
    return a;
}

}  // namespace

int& DecorationMode() {
    static int mode = 0;
    return mode;
}

// One shared position, returned by reference so that callers can read and assign it. ApplyMove
// stores a text layer's top-left corner here in top-down image coordinates.
POINT& TextToolPosition() {
    static POINT position{};
    return position;
}

TransformTracker::TransformTracker(TrackerCanvas* canvas, TrackerOptions options)
    : canvas_(canvas), options_(std::move(options)) {
    // With a default in place, ApplyScale and ApplyRotate can call render without testing it.
    if (!options_.render)
        options_.render = [](HGLOBAL d, const LayerTransform* t) { return RenderLayerFromTransform(d, t); };
}

// Decides whether a layer is scaled and turned through its text object or through options_.render.
// Live text counts as text only outside the enhance build.
int TransformTracker::isTextLayer(int type) const {
    return type == ORLO_LAYER_TEXT || (!options_.enhance && type == ORLO_LAYER_LIVETEXT);
}

int TransformTracker::CanTransformActiveLayer() const {
    if (!document_)
        return 0;
    ActiveLayer a = activeOf(document_);
    return a.index >= 0 && !isFrame(a.type) ? 1 : 0;
}

// The bottom layer is transformed only while a decoration trial is pending
// (never in the enhance build).
int TransformTracker::bottomGuard() const {
    ActiveLayer a = activeOf(document_);
    const bool decoration = !options_.enhance && DecorationMode();
    // Index 0 is the top layer, so the bottom one has index + 1 == count: with three layers, that
    // is index 2.
    return a.index >= 0 && a.index + 1 == a.count && !decoration ? 1 : 0;
}

bool TransformTracker::allowed() const {
    // The document test comes first because bottomGuard reads the document without checking it.
    return document_ && !bottomGuard() && CanTransformActiveLayer();
}

// Tests from most to least specific: outside, corners, edges, inside. With a frame of
// (100,100)-(300,200), the point (104,103) is 5 pixels from the first corner and gives
// kHitTopLeft, (200,104) is 4 from the top edge and gives kHitTop, and (200,150) gives kHitInside.
int TransformTracker::HitTest(int x, int y) const {
    if (options_.enhance) {
        ActiveLayer a = activeOf(document_);
        if ((options_.selectionBusy && options_.selectionBusy()) || a.hasSelectionMask || a.floating)
            return kHitOutside;
    }
    const RECT& f = frame_;
    if (x < f.left - 3 || x >= f.right + 3 || y < f.top - 3 || y >= f.bottom + 3)
        return kHitOutside;
    // The corners run clockwise from top left and the edges below clockwise from the top. The
    // returned code is a base plus the array index, so the hit constants must keep the same order.
    const POINT corners[4] = {{f.left, f.top}, {f.right, f.top}, {f.right, f.bottom}, {f.left, f.bottom}};
    for (int i = 0; i < 4; ++i) {
        const double dx = x - corners[i].x, dy = y - corners[i].y;
        if (static_cast<int>(std::sqrt(dx * dx + dy * dy)) < 9)
            return kHitTopLeft + i;
    }
    const int edges[4] = {std::abs(y - f.top), std::abs(x - f.right), std::abs(y - f.bottom), std::abs(x - f.left)};
    for (int i = 0; i < 4; ++i)
        if (edges[i] < 6)
            return kHitTop + i;
    return kHitInside;
}

int TransformTracker::SetCursorForPoint(int x, int y) {
    if (!allowed())
        return 0;
    const int hit = HitTest(x, y);
    if (hit == kHitOutside)
        return 0;
    // Edges keep the move cursor because OnButtonDown treats a press on an edge as a move, not a
    // resize.
    LPCSTR id = IDC_SIZEALL;
    if (hit == kHitTopLeft || hit == kHitBottomRight)
        id = IDC_SIZENWSE;
    else if (hit == kHitTopRight || hit == kHitBottomLeft)
        id = IDC_SIZENESW;
    SetCursor(LoadCursorA(nullptr, id));
    return 1;
}

int TransformTracker::HitMoveGrip(int x, int y) const {
    POINT p{x, y};
    return allowed() && PtInRect(&moveGrip_, p) ? 1 : 0;
}

int TransformTracker::HitRotateIcon(int x, int y) const {
    POINT p{x, y};
    return allowed() && PtInRect(&rotateIcon_, p) ? 1 : 0;
}

// Brings frame_ up to date before a drag that starts from a command instead of a hit on the drawn
// frame. If the layer has no rectangle, the previous frame_ stays. The centre and the two icon
// rectangles are not touched.
void TransformTracker::refreshFrame() {
    ActiveLayer a = activeOf(document_);
    RECT r{};
    if (a.index < 0 || !GetLayerRectInImg(document_, a.index, &r))
        return;
    POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
    canvas_->ImageToClient(p, 2);
    frame_ = {p[0].x, p[0].y, p[1].x, p[1].y};
}

void TransformTracker::Draw(HDC dc, int hideCorners) {
    if (!document_ || !canvas_)
        return;
    ActiveLayer a = activeOf(document_);
    if (a.index < 0)
        return;
    int framed = a.index;
    // The enhance build frames a floating layer's source below it.
    if (options_.enhance && a.floating && a.index + 1 < a.count)
        framed = a.index + 1;
    RECT r{};
    if (!GetLayerRectInImg(document_, framed, &r))
        return;
    POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
    canvas_->ImageToClient(p, 2);
    frame_ = {p[0].x, p[0].y, p[1].x, p[1].y};

    HPEN dotted = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, dotted);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, frame_.left, frame_.top, frame_.right, frame_.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(dotted);

    // Tested on the framed layer, not the active one. In the enhance build a floating layer at
    // index 0 of 2 frames index 1, which is the bottom, so the frame appears without handles.
    const bool bottom = framed + 1 == a.count;
    if (!CanTransformActiveLayer() || (bottom && (options_.enhance || !DecorationMode()))) {
        // Empty rectangles contain no point, so HitMoveGrip and HitRotateIcon cannot match
        // positions left from an earlier paint.
        rotateIcon_ = moveGrip_ = {};
        return;
    }
    const RECT& f = frame_;
    if (!hideCorners) {
        fill(dc, {f.left - 3, f.top - 3, f.left + 4, f.top + 4}, kHandleColour);
        // Rectangle leaves out the right and bottom coordinates, so the last frame column is right
        // - 1. Running from right - 4 up to right + 3 centres a 7-pixel square on that column.
        fill(dc, {f.right - 4, f.top - 3, f.right + 3, f.top + 4}, kHandleColour);
        fill(dc, {f.right - 4, f.bottom - 4, f.right + 3, f.bottom + 3}, kHandleColour);
        fill(dc, {f.left - 3, f.bottom - 4, f.left + 4, f.bottom + 3}, kHandleColour);
    }
    const int cx = f.left + width(f) / 2;
    // The icon is 11 by 10 pixels, the size passed to drawDib below. Its lower end at top - 10
    // meets the stem drawn from the frame's top edge.
    rotateIcon_ = {cx - 5, f.top - 20, cx + 6, f.top - 10};
    moveGrip_ = {cx - 5, f.top, cx + 6, f.top + 10};
    centreX_ = cx;
    centreY_ = f.top + height(f) / 2;
    MoveToEx(dc, cx, f.top, nullptr);
    LineTo(dc, cx, f.top - 11);

    std::string icon = std::string(GetModuleSkinFolder()) + "RotateIco.800";
    if (HGLOBAL dib = OrloLoadBmpFileThumbnail(icon.c_str(), 0, 0)) {
        drawDib(dc, rotateIcon_.left, rotateIcon_.top, 11, 10, dib);
        GlobalFree(dib);
    } else {
        fill(dc, rotateIcon_, 0xFFFF);
    }
    fill(dc, moveGrip_, kHandleColour);
}

// Folds the angle into less than one turn, then pulls it to a quarter turn within 10 degrees,
// keeping the sign. For example, 85 becomes 90, -95 becomes -90 and 355 becomes 0, each returning
// 1, while 45 stays and returns 0. An angle of exactly 0 also returns 0, as nothing was pulled.
int TransformTracker::SnapAngle(double* angle) {
    const double degrees = *angle * kDegreesPerRadian;
    double d = std::fabs(degrees);
    while (d >= 360)
        d -= 360;
    int snapped = 1;
    if (d >= 80 && d <= 100)
        d = 90;
    else if (d >= 170 && d <= 190)
        d = 180;
    else if (d >= 260 && d <= 280)
        d = 270;
    else if (d >= 350 || (d > 0 && d <= 10))
        d = 0;
    else
        snapped = 0;
    *angle = d * kRadiansPerDegree * (degrees < 0 ? -1 : 1);
    return snapped;
}

// XOR with a white pen inverts the pixels, so drawing the same rectangle a second time restores
// the canvas. Callers must therefore erase with the old outline before changing it.
void TransformTracker::xorRect(const RECT& r) const {
    HWND w = canvas_->TrackerWindow();
    HDC dc = GetDC(w);
    RECT client{};
    GetClientRect(w, &client);
    IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(dc, pen);
    int rop = SetROP2(dc, R2_XORPEN);
    const POINT pts[5] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
    Polyline(dc, pts, 5);
    SetROP2(dc, rop);
    SelectObject(dc, old);
    DeleteObject(pen);
    ReleaseDC(w, dc);
}

// Turns the four corners about the centre stored by Draw. Client y grows downwards, so a positive
// angle turns clockwise on screen. Erasing needs the same rectangle and the same angle, since both
// decide which pixels are inverted.
void TransformTracker::xorRotated(const RECT& r, double a) const {
    HWND w = canvas_->TrackerWindow();
    HDC dc = GetDC(w);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(dc, pen);
    int rop = SetROP2(dc, R2_XORPEN);
    const double cx = centreX_, cy = centreY_, c = std::cos(a), s = std::sin(a);
    const POINT corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    POINT pts[5];
    for (int i = 0; i < 4; ++i) {
        const double x = corners[i].x - cx, y = corners[i].y - cy;
        pts[i] = {static_cast<LONG>(cx + c * x - s * y), static_cast<LONG>(cy + s * x + c * y)};
    }
    pts[4] = pts[0];
    Polyline(dc, pts, 5);
    SetROP2(dc, rop);
    SelectObject(dc, old);
    DeleteObject(pen);
    ReleaseDC(w, dc);
}

// Runs a private message loop while the canvas window holds the mouse capture. Messages are
// examined but not dispatched, so the window's own mouse handlers stay out of the drag. Only
// LoopEnd::Applied tells the caller to change the document; the final InvalidateRect repaints over
// any outline that is left.
TransformTracker::LoopEnd TransformTracker::runLoop(const std::function<void(POINT, bool)>& onMove,
                                                    const std::function<void()>& onCancel) {
    HWND w = canvas_->TrackerWindow();
    ::SetCapture(w);
    LoopEnd end = LoopEnd::Lost;
    bool first = true;
    MSG msg{};
    while (GetCapture() == w) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // A result of 0 means WM_QUIT was taken from the queue. It is posted again so that the
            // application's outer loop also ends.
            if (got == 0)
                PostQuitMessage(int(msg.wParam));
            break;
        }
        // Messages sent from elsewhere are handled inside GetMessage and can take the capture
        // away, so it is checked again before this message is used.
        if (GetCapture() != w)
            break;
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
            SetCursor(LoadCursorA(nullptr, IDC_ARROW));
            onCancel();
            end = LoopEnd::Cancelled;
            break;
        }
        if (msg.message == WM_MOUSEMOVE) {
            POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            // The loop reads messages for any window of the thread, and lParam is relative to the
            // window that got the message.
            if (msg.hwnd != w)
                MapWindowPoints(msg.hwnd, w, &p, 1);
            onMove(p, first);
            first = false;
        } else if (msg.message == WM_LBUTTONUP) {
            // Without a movement the press was a plain click. The release is posted back to the
            // window, which can then handle it normally once the loop has ended.
            if (changed_) {
                end = LoopEnd::Applied;
            } else {
                PostMessageA(w, WM_LBUTTONUP, msg.wParam, msg.lParam);
                end = LoopEnd::NoMove;
            }
            break;
        }
    }
    if (GetCapture() == w)
        ::ReleaseCapture();
    InvalidateRect(w, nullptr, TRUE);
    return end;
}

// The enhance build gives a selection mask to the undo history before a
// layer moves or turns.
void TransformTracker::prepareEnhance() {
    if (!options_.enhance)
        return;
    ActiveLayer a = activeOf(document_);
    if (!a.hasSelectionMask)
        return;
    // Merging comes before the selection fields are cleared, so the callback still finds them set.
    // A press through OnButtonDown does not get here with a mask, because HitTest reports outside
    // in that case; StartMove and StartRotate can.
    if (FindFloatLayer(document_) >= 0 && options_.mergeFloating)
        options_.mergeFloating(document_);
    DocLock doc(document_);
    if (doc) {
        doc->selectionLayer = 0;
        doc->selectionKind = 0;
        doc->selectionRect = {};
        doc->selectionMask = 0;
    }
}

int TransformTracker::StartMove(UndoManager* undo) {
    if (!allowed())
        return 0;
    SetCursor(LoadCursorA(nullptr, IDC_SIZEALL));
    changed_ = 0;
    refreshFrame();
    trackMove(undo);
    return changed_;
}

int TransformTracker::StartRotate(UndoManager* undo, LayerTransform* transform) {
    if (!allowed())
        return 0;
    if (HCURSOR c = ResLibrary::LoadCursor(options_.rotateCursorId))
        SetCursor(c);
    changed_ = 0;
    refreshFrame();
    trackRotate(undo, transform);
    return changed_;
}

int TransformTracker::OnButtonDown(UndoManager* undo, LayerTransform* transform, int x, int y) {
    changed_ = 0;
    if (!allowed())
        return 0;
    const int hit = HitTest(x, y);
    if (hit == kHitOutside)
        return 0;
    // Relies on the corner codes lying below kHitTop. What is neither inside nor an edge is then a
    // corner, and its code tells trackResize which one.
    if (hit == kHitInside || hit >= kHitTop) {
        SetCursor(LoadCursorA(nullptr, IDC_SIZEALL));
        trackMove(undo);
    } else {
        trackResize(undo, transform, hit);
    }
    return changed_;
}

// The first mouse move only draws the outline and sets the reference point, leaving changed_ at 0,
// so a press with no further movement still counts as a click. Later moves erase, shift by the
// pointer's step and draw again.
void TransformTracker::trackMove(UndoManager* undo) {
    prepareEnhance();
    RECT outline = frame_;
    POINT last{};
    auto move = [&](POINT p, bool first) {
        if (first) {
            xorRect(outline);
        } else {
            xorRect(outline);
            OffsetRect(&outline, p.x - last.x, p.y - last.y);
            xorRect(outline);
            changed_ = 1;
        }
        last = p;
    };
    bool drawn = false;
    auto wrapped = [&](POINT p, bool first) {
        move(p, first);
        drawn = true;
    };
    // Escape may arrive before any mouse move. XORing then would draw an outline instead of
    // removing one, hence the drawn flag.
    auto cancel = [&] {
        if (drawn)
            xorRect(outline);
    };
    if (runLoop(wrapped, cancel) == LoopEnd::Applied)
        ApplyMove(undo, outline.left, outline.bottom);
}

// Takes the client position of the outline's bottom-left corner, the corner by which a layer is
// stored.
void TransformTracker::ApplyMove(UndoManager* undo, int left, int bottom) {
    ActiveLayer a = activeOf(document_);
    if (a.index < 0)
        return;
    HWND w = canvas_->TrackerWindow();
    if (!options_.enhance && isFrame(a.type)) {
        InvalidateRect(w, nullptr, TRUE);
        ResLibrary::MessageBox(kStrFrameLayer, w, kStrCaption, MB_ICONHAND);
        return;
    }
    POINT p{left, bottom};
    canvas_->ClientToImage(&p, 1);
    int layerW = 0, layerH = 0;
    {
        DocLock doc(document_);
        tagLAYER* l = doc.layer(a.index);
        if (!l)
            return;
        GetDibSize(OrloHandleFromField(l->image), &layerW, &layerH);
    }
    // Flips y to bottom-up: with an image 600 high and the outline's bottom at 500, ny is 100.
    const int nx = p.x, ny = a.imageH - p.y;
    // A drop that would leave the layer practically outside the image is ignored. A layer 100 wide
    // may go to x = -98, where 2 columns remain, but not to -99.
    if (!(nx + layerW > 1 && nx < a.imageW - 1 && ny + layerH > 1 && ny < a.imageH - 1))
        return;
    // Keeps the grip hit area with the moved layer until the next Draw. The shift is in client
    // pixels, like the grip itself.
    OffsetRect(&moveGrip_, left - frame_.left, bottom - frame_.bottom);
    tagLAYER* slot = GetLayerSlot(document_, a.index);
    if (!slot)
        return;
    // Recorded while the slot still holds the old position, which is what undo has to bring back.
    if (undo)
        undo->PushTransform(kUndoLayerMoved, slot->x, slot->y, nullptr, slot);
    // A text layer is placed from its text object's anchor (top-down) when it
    // is rendered again: the anchor moves with the slot.
    if (slot->text && (slot->type == ORLO_LAYER_TEXT || slot->type == ORLO_LAYER_LIVETEXT)) {
        HGLOBAL text = OrloHandleFromField(slot->text);
        if (const auto* object = static_cast<const OrloTextObject*>(GlobalLock(text))) {
            // The anchor's y runs the other way from the slot's, so a layer raised by 10 gets an
            // anchor y smaller by 10. This has to be worked out before slot->x and slot->y are
            // overwritten below.
            const POINT anchor{object->x + (nx - slot->x), object->y - (ny - slot->y)};
            GlobalUnlock(text);
            OrloTextMove(text, anchor.x, anchor.y);
        }
    }
    slot->x = nx;
    slot->y = ny;
    ReleaseLayerSlot(document_);
    if (!options_.enhance && isTextLayer(a.type))
        TextToolPosition() = {nx, a.imageH - ny - a.maskH};
    canvas_->EndEffectPreview(0);
}

// Resizes with the opposite corner fixed and the proportions kept. The pointer's x alone sets the
// width and the height follows from the ratio. Dragging the bottom-right corner of
// (100,100)-(300,200) to x = 400 gives a width of 300, a height of 150 and the outline
// (100,100)-(400,250).
void TransformTracker::trackResize(UndoManager* undo, LayerTransform* transform, int corner) {
    SetCursor(LoadCursorA(nullptr, corner == kHitTopRight || corner == kHitBottomLeft ? IDC_SIZENESW : IDC_SIZENWSE));
    const LayerTransform saved = transform ? *transform : LayerTransform{};
    RECT outline = frame_;
    const double ratio = height(frame_) > 0 ? double(width(frame_)) / height(frame_) : 1.0;
    bool drawn = false;
    auto move = [&](POINT p, bool first) {
        if (first) {
            xorRect(outline);
            drawn = true;
            return;
        }
        xorRect(outline);
        const RECT& f = frame_;
        int w = (corner == kHitTopLeft || corner == kHitBottomLeft) ? f.right - p.x : p.x - f.left;
        // A minimum size stops the outline from collapsing or flipping when the pointer passes the
        // fixed corner.
        w = std::max(w, handleW_);
        int h = std::max(static_cast<int>(w / ratio), handleH_);
        outline = f;
        if (corner == kHitTopLeft || corner == kHitBottomLeft)
            outline.left = f.right - w;
        else
            outline.right = f.left + w;
        if (corner == kHitTopLeft || corner == kHitTopRight)
            outline.top = f.bottom - h;
        else
            outline.bottom = f.top + h;
        xorRect(outline);
        changed_ = 1;
    };
    auto cancel = [&] {
        if (drawn)
            xorRect(outline);
        if (transform)
            *transform = saved;
    };
    if (runLoop(move, cancel) == LoopEnd::Applied)
        ApplyScale(undo, transform, outline);
}

// Turns the outline into a factor on the accumulated scale, so it needs a transform and does
// nothing without one. The mask size check also protects the divisions below.
void TransformTracker::ApplyScale(UndoManager* undo, LayerTransform* transform, const RECT& outline) {
    ActiveLayer a = activeOf(document_);
    if (a.index < 0 || !transform || a.maskW <= 0 || a.maskH <= 0)
        return;
    HWND w = canvas_->TrackerWindow();
    if (!options_.enhance && isFrame(a.type)) {
        InvalidateRect(w, nullptr, TRUE);
        ResLibrary::MessageBox(kStrFrameLayer, w, kStrCaption, MB_ICONHAND);
        return;
    }
    POINT p[2] = {{outline.left, outline.top}, {outline.right, outline.bottom}};
    canvas_->ClientToImage(p, 2);
    // The larger of the two ratios wins: a 200 by 100 layer with a 300 by 150 outline gives 1.5.
    // Changes within half a percent are dropped, which avoids an undo step for them.
    const double factor = std::max(double(p[1].x - p[0].x) / a.maskW, double(p[1].y - p[0].y) / a.maskH);
    if (factor >= 0.995 && factor <= 1.005)
        return;
    tagLAYER* slot = GetLayerSlot(document_, a.index);
    if (!slot)
        return;
    if (undo)
        undo->PushTransform(kUndoLayerScaled, slot->x, slot->y, transform, slot);
    ReleaseLayerSlot(document_);
    // ScaleTextLayer needs both the old and the new scale, so the transform is updated after it.
    // Other layers are rendered from the transform, which must hold the new scale first.
    if (isTextLayer(a.type)) {
        ScaleTextLayer(document_, transform->scale, transform->scale * factor);
        transform->scale *= factor;
    } else {
        transform->scale *= factor;
        options_.render(document_, transform);
    }
    ActiveLayer after = activeOf(document_);
    if ((slot = GetLayerSlot(document_, a.index))) {
        // Puts the layer's top-left corner on the outline's. The stored y is that of the bottom
        // edge, so the newly rendered height is subtracted: image height 600, top 100 and new
        // height 200 give 300.
        slot->x = p[0].x;
        slot->y = a.imageH - p[0].y - after.maskH;
        ReleaseLayerSlot(document_);
    }
    canvas_->EndEffectPreview(1);
}

void TransformTracker::trackRotate(UndoManager* undo, LayerTransform* transform) {
    prepareEnhance();
    if (!transform)
        return;
    const LayerTransform saved = *transform;
    ActiveLayer a = activeOf(document_);
    // The outline is the layer unturned at its current scale, centred on the frame.
    int sw = 0, sh = 0;
    {
        DocLock doc(document_);
        tagLAYER* l = doc.layer(a.index);
        if (!l)
            return;
        if (isTextLayer(l->type) && l->text) {
            // The matrix is reset to identity on a copy, which is rendered only to measure the
            // unturned text. The document's own text object keeps its transform.
            if (HGLOBAL copy = DuplicateTextObject(OrloHandleFromField(l->text))) {
                if (auto* t = static_cast<OrloTextObject*>(GlobalLock(copy))) {
                    t->transform[0] = t->transform[3] = 1;
                    t->transform[1] = t->transform[2] = 0;
                    GlobalUnlock(copy);
                }
                RECT r{};
                if (HGLOBAL m = OrloTextToMask(copy, doc->height, &r)) {
                    GetDibSize(m, &sw, &sh);
                    GlobalFree(m);
                }
                OrloTextDelete(copy);
            }
        } else {
            // The layer's image may already be turned, so the source image is preferred for the
            // unturned size when the transform has one.
            HGLOBAL src = transform->sourceImage ? transform->sourceImage : OrloHandleFromField(l->image);
            GetDibSize(src, &sw, &sh);
            const double s = transform->scale;
            if (sw > 0 && sh > 0 && s != 1.0) {
                // The shorter side is scaled first and the longer one derived from it: 300 by 200
                // at 1.5 gives a height of 300, then a width of 300 * 300 / 200 = 450. The 64-bit
                // product avoids overflow.
                if (sw < sh) {
                    const int nw = std::max(1, static_cast<int>(sw * s));
                    sh = std::max(1, static_cast<int>(int64_t(nw) * sh / sw));
                    sw = nw;
                } else {
                    const int nh = std::max(1, static_cast<int>(sh * s));
                    sw = std::max(1, static_cast<int>(int64_t(nh) * sw / sh));
                    sh = nh;
                }
            }
        }
    }
    POINT size[2] = {{0, 0}, {sw, sh}};
    canvas_->ImageToClient(size, 2);
    // Subtracting the two converted points cancels the canvas offset and leaves only the zoomed
    // size.
    const int ow = size[1].x - size[0].x, oh = size[1].y - size[0].y;
    // Adding the full ow after subtracting half keeps odd sizes exact: a width of 101 runs from
    // centre - 50 to centre + 51.
    const RECT outline{centreX_ - ow / 2, centreY_ - oh / 2, centreX_ - ow / 2 + ow, centreY_ - oh / 2 + oh};
    // The angle at the reference point and the one shown. While the shown
    // angle is snapped the reference stays, so the turn since the reference
    // counts once, however often the pointer reports the same place.
    double base = transform->angle, angle = base;
    POINT ref{};
    bool drawn = false;
    auto move = [&](POINT p, bool first) {
        if (first) {
            ref = p;
            xorRotated(outline, angle);
            drawn = true;
            return;
        }
        xorRotated(outline, angle);
        // The turn is the difference of two pointer directions seen from the centre. Where atan2
        // wraps, the difference jumps by a full turn, which shows the same orientation.
        angle = base + std::atan2(double(centreY_ - p.y), double(centreX_ - p.x)) -
                std::atan2(double(centreY_ - ref.y), double(centreX_ - ref.x));
        // From 0, a pointer 5 degrees past ref snaps to 0 and leaves base and ref alone. At 12
        // degrees past the same ref the angle is 12, so slow turning can leave a snap zone.
        if (!SnapAngle(&angle)) {
            base = angle;
            ref = p;
        }
        xorRotated(outline, angle);
        changed_ = 1;
    };
    auto cancel = [&] {
        if (drawn)
            xorRotated(outline, angle);
        *transform = saved;
    };
    if (runLoop(move, cancel) == LoopEnd::Applied)
        ApplyRotate(undo, transform, angle);
}

// Commits an absolute angle in radians, not a step. A difference under 0.001 is ignored, so no
// undo entry is made for it.
void TransformTracker::ApplyRotate(UndoManager* undo, LayerTransform* transform, double angle) {
    ActiveLayer a = activeOf(document_);
    if (a.index < 0 || !transform || std::fabs(angle - transform->angle) < 0.001)
        return;
    tagLAYER* slot = GetLayerSlot(document_, a.index);
    if (!slot)
        return;
    if (undo)
        undo->PushTransform(kUndoLayerRotated, slot->x, slot->y, transform, slot);
    ReleaseLayerSlot(document_);
    if (isTextLayer(a.type)) {
        RotateTextLayer(document_, transform->angle, angle);
        transform->angle = angle;
    } else {
        transform->angle = angle;
        options_.render(document_, transform);
    }
    ActiveLayer after = activeOf(document_);
    if ((slot = GetLayerSlot(document_, a.index))) {
        // Turning changes the size of the bounding mask. Moving back by half the growth keeps the
        // centre in place: from 100 to 140 wide, x drops by 20. The same holds for the bottom-up
        // y.
        slot->x -= (after.maskW - a.maskW) / 2;
        slot->y -= (after.maskH - a.maskH) / 2;
        ReleaseLayerSlot(document_);
    }
    canvas_->EndEffectPreview(1);
}
