/*
 * Lets the user pick, resize and rotate a rectangle in a window with the mouse. Track hit-tests a
 * press and hands it to a modal loop that holds the mouse capture until the button is released,
 * Escape is pressed or the capture is lost. Inside the loop AdjustRect corrects a proposed
 * rectangle, and SlotTracker has its own version that can keep the aspect ratio. Frames and drag
 * outlines are drawn in XOR mode, so erasing means drawing the same shape again, and the tracker
 * remembers what it last drew. With an owner set, a finished drag becomes an undo group plus an
 * edit on the owner.
 */
#include "project_engine/SlotTracker.h"

#include "project_engine/PageRaster.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/ProjectEditWnd.h"
#include "support/ModuleShell.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

int width(const RECT& r) { return r.right - r.left; }
int height(const RECT& r) { return r.bottom - r.top; }
// Also true when the edges are swapped, so a rectangle that may have been dragged inside out is
// normalised before this test.
bool isEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// The shared cursors, loaded by the first tracker and counted.
struct Cursors {
    HCURSOR sizeNwse = nullptr, sizeNesw = nullptr, rotate = nullptr, arrow = nullptr, move = nullptr;
};
Cursors g_cursors;
// Raised by the constructor and lowered by the destructor. Once it is back at 0, the next tracker
// loads the cursors again.
int g_trackers = 0;

// Edge handles and a miss have no case of their own and get the arrow.
HCURSOR cursorFor(int hit) {
    switch (hit) {
    case kTrackTopLeft:
    case kTrackBottomRight: return g_cursors.sizeNwse;
    case kTrackTopRight:
    case kTrackBottomLeft: return g_cursors.sizeNesw;
    case kTrackRotate: return g_cursors.rotate;
    case kTrackMiddle: return g_cursors.move;
    default: return g_cursors.arrow;
    }
}

// A rectangle with left <= right and top <= bottom.
RECT normalised(const RECT& r) {
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
}

}  // namespace

LayerTracker::LayerTracker(const RECT* rect, const RECT* bounds, unsigned style, int kind)
    : style_(style), kind_(kind) {
    if (rect)
        rect_ = *rect;
    if (bounds)
        bounds_ = *bounds;
    if (g_trackers++ == 0) {
        g_cursors.sizeNwse = LoadCursorA(nullptr, IDC_SIZENWSE);
        g_cursors.sizeNesw = LoadCursorA(nullptr, IDC_SIZENESW);
        g_cursors.arrow = LoadCursorA(nullptr, IDC_ARROW);
        g_cursors.move = LoadCursorA(nullptr, IDC_SIZEALL);
        g_cursors.rotate = ResLibrary::LoadCursor(5902);
        // The rotate cursor comes from the resource library, so a failed load falls back to the
        // system cross.
        if (!g_cursors.rotate)
            g_cursors.rotate = LoadCursorA(nullptr, IDC_CROSS);
    }
}

LayerTracker::~LayerTracker() { --g_trackers; }

void LayerTracker::SetTrackerRect(const RECT* rect) { rect_ = rect ? *rect : RECT{}; }

// Bit n of handleMask_ enables handle n, so 0x10 is handle 4, the rotate knob, and 0x0F covers
// corners 0 to 3.
void LayerTracker::EnableRotateHandle(bool on) { handleMask_ = on ? handleMask_ | 0x10 : handleMask_ & ~0x10u; }

void LayerTracker::EnableCornerHandles(bool on) { handleMask_ = on ? handleMask_ | 0x0F : handleMask_ & ~0x0Fu; }

// Needs one of the two placement styles, and kTrackNoHandles overrides both.
bool LayerTracker::handlesShown() const {
    return (style_ & (kTrackHandlesInside | kTrackHandlesOutside)) && !(style_ & kTrackNoHandles);
}

// Unless the handles sit outside, a rectangle whose shorter side is under 12 gets handles of half
// that side, so two of them fit along it: a side of 10 gives 5, a side of 7 gives 3.
int LayerTracker::GetHandleSize(const RECT* rect) const {
    const RECT& r = rect ? *rect : rect_;
    int size = handleSize_;
    if (!(style_ & kTrackHandlesOutside)) {
        const int smaller = std::min(std::abs(width(r)), std::abs(height(r)));
        if (smaller < 12)
            size = smaller / 2;
    }
    return size;
}

// Returns 0 for a bad handle number or a null out. A return of 1 does not promise a visible
// handle, because clipping to the bounds can leave the result empty.
int LayerTracker::GetHandleRect(int handle, RECT* out, const RECT* rect) const {
    if (handle < 0 || handle > 7 || !out)
        return 0;
    RECT r = normalised(rect ? *rect : rect_);
    const int s = GetHandleSize(&r);
    // Centres outside handles on the corners. With size 7 the rectangle grows by 3, so a left edge
    // at 100 gives a handle covering pixels 97 to 103.
    if (style_ & kTrackHandlesOutside)
        InflateRect(&r, (s - 1) / 2, (s - 1) / 2);
    struct Geometry {
        bool right, bottom, centreX, centreY;
        int shiftX, shiftY;
    };
    // Indexed by handle number: the four corners clockwise from top left, then top, right, bottom
    // and left centre. A shift of -1 pulls the handle back by its own size from the right or
    // bottom edge.
    static const Geometry g[8] = {
        {false, false, false, false, 0, 0}, {true, false, false, false, -1, 0},
        {true, true, false, false, -1, -1}, {false, true, false, false, 0, -1},
        {false, false, true, false, 0, 0},  {true, false, false, true, -1, 0},
        {false, true, true, false, 0, -1},  {false, false, false, true, 0, 0},
    };
    const Geometry& h = g[handle];
    // For an inside handle of size 7 on a rectangle from 100 to 200, the right corners start at
    // 200 - 7 = 193 and the centred ones at 100 + 93 / 2 = 146.
    const int x = (h.right ? r.right : r.left) + h.shiftX * s + (h.centreX ? (width(r) - s) / 2 : 0);
    int y = (h.bottom ? r.bottom : r.top) + h.shiftY * s + (h.centreY ? (height(r) - s) / 2 : 0);
    // The rotate knob floats 20 pixels above the top centre position, and drawHandles joins it to
    // the frame with a line.
    if (handle == kTrackRotate)
        y -= 20;
    *out = {x, y, x + s, y + s};
    // A handle wholly outside the bounds becomes empty here, and PtInRect then fails for it, so it
    // cannot be hit.
    if (!isEmpty(bounds_))
        IntersectRect(out, out, &bounds_);
    return 1;
}

// The rectangle plus the margin that hatching or outside handles take up, cut to the bounds.
// HitTestHandles uses it to turn down a tracker with nothing left inside its bounds.
void LayerTracker::GetTrueRect(RECT* out) const {
    RECT r = normalised(rect_);
    if (style_ & (kTrackHatched | kTrackHandlesOutside)) {
        const int s = GetHandleSize(&r) - 1;
        InflateRect(&r, s, s);
    }
    if (!isEmpty(bounds_))
        IntersectRect(&r, &r, &bounds_);
    *out = r;
}

// The result is also kept in lastHit_, so even a query made for the cursor changes that field.
int LayerTracker::HitTestHandles(POINT point) {
    RECT r{};
    GetTrueRect(&r);
    lastHit_ = kTrackNone;
    if (isEmpty(r))
        return lastHit_;
    // Handles are tested before the body because they can overlap it. Where two handles overlap,
    // the lower number wins.
    if (!(style_ & kTrackNoHandles))
        for (int h = 0; h < 8; ++h) {
            RECT hr{};
            if ((handleMask_ & (1u << h)) && GetHandleRect(h, &hr, nullptr) && PtInRect(&hr, point))
                return lastHit_ = h;
        }
    if (style_ & kTrackHatched)
        return lastHit_ = kTrackMiddle;
    // One pixel of tolerance: a rectangle from 10 to 20 accepts 9 to 20, since PtInRect leaves out
    // the right and bottom edges.
    RECT grown = normalised(rect_);
    InflateRect(&grown, 1, 1);
    return lastHit_ = PtInRect(&grown, point) ? kTrackMiddle : kTrackNone;
}

HCURSOR LayerTracker::CursorAt(POINT point) {
    return shown_ ? cursorFor(HitTestHandles(point)) : g_cursors.arrow;
}

// With no handles showing, a point counts as the middle wherever it lies, and lastHit_ is left
// alone.
int LayerTracker::HitTest(POINT point) { return handlesShown() ? HitTestHandles(point) : kTrackMiddle; }

// Pulls an angle within 10 degrees of a quarter turn onto it and reports that through snapped_.
// The size is snapped apart from the sign, so -95 gives -90, and full turns are removed first, so
// 365 becomes 5 and then 0. An angle of exactly 0 does not count as snapped.
double LayerTracker::SnapAngle(double radians) {
    double degrees = radians * kTrackDegreesPerRadian;
    const double sign = degrees < 0 ? -1 : 1;
    double a = std::fabs(degrees);
    while (a >= 360)
        a -= 360;
    snapped_ = true;
    if (a >= 80 && a <= 100)
        a = 90;
    else if (a >= 170 && a <= 190)
        a = 180;
    else if (a >= 260 && a <= 280)
        a = 270;
    else if ((a >= 350 && a < 360) || (a > 0 && a <= 10))
        a = 0;
    else
        snapped_ = false;
    return sign * a * kTrackRadiansPerDegree;
}

// Corrects a proposed rectangle in place. A move shifts the whole rectangle back into the bounds
// and keeps its size; a resize touches just the edges that the handle drags.
void LayerTracker::AdjustRect(int handle, RECT* r) {
    const bool keep = (style_ & kTrackKeepInside) && !isEmpty(bounds_);
    if (handle == kTrackMiddle) {
        if (keep) {
            const int dx = r->left < bounds_.left    ? bounds_.left - r->left
                           : r->right > bounds_.right ? bounds_.right - r->right
                                                      : 0;
            const int dy = r->top < bounds_.top        ? bounds_.top - r->top
                           : r->bottom > bounds_.bottom ? bounds_.bottom - r->bottom
                                                        : 0;
            OffsetRect(r, dx, dy);
        }
        return;
    }
    const bool movesLeft = handle == kTrackTopLeft || handle == kTrackBottomLeft || handle == kTrackLeft;
    const bool movesTop = handle == kTrackTopLeft || handle == kTrackTopRight || handle == kTrackRotate;
    const bool movesX = handle != kTrackRotate && handle != kTrackBottom;
    const bool movesY = handle != kTrackRight && handle != kTrackLeft;
    // fx and fy refer to the dragged edges inside r, while ox and oy are copies of the opposite
    // edges, which stay put.
    LONG& fx = movesLeft ? r->left : r->right;
    const LONG ox = movesLeft ? r->right : r->left;
    LONG& fy = movesTop ? r->top : r->bottom;
    const LONG oy = movesTop ? r->bottom : r->top;
    if (keep) {
        if (movesX)
            fx = std::clamp(fx, bounds_.left, bounds_.right);
        if (movesY)
            fy = std::clamp(fy, bounds_.top, bounds_.bottom);
    }
    // The minimum is applied after the clamp and on the side the pointer is on. With a fixed edge
    // at 100 and a minimum of 5, 103 becomes 105 and 98 becomes 95.
    if (movesX && std::abs(fx - ox) < minWidth_)
        fx = ox + (fx - ox < 0 ? -minWidth_ : minWidth_);
    if (movesY && std::abs(fy - oy) < minHeight_)
        fy = oy + (fy - oy < 0 ? -minHeight_ : minHeight_);
}

// The client area in which outlines are drawn and a drop is accepted. With an owner, a strip of 15
// pixels on the right and bottom is left out.
RECT LayerTracker::ownerPageArea(HWND window) const {
    RECT area{};
    ::GetClientRect(window, &area);
    if (owner_) {
        area.right -= 15;
        area.bottom -= 15;
    }
    return area;
}

// XOR with a white pen inverts the pixels, so a second identical call restores them. The null
// brush leaves the interior untouched.
void LayerTracker::drawFrame(HDC dc, const RECT& r, int penStyle) const {
    HPEN pen = CreatePen(penStyle, 1, RGB(255, 255, 255));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    const int oldRop = SetROP2(dc, R2_XORPEN);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SetROP2(dc, oldRop);
    // The old objects go back into the DC before the pen is deleted, because GDI objects must not
    // be deleted while selected.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// last is inclusive. In XOR mode a repeated call with the same arguments removes the handles;
// plain handles overwrite the pixels and cannot be undone that way.
void LayerTracker::drawHandles(HDC dc, const RECT& r, int last, bool plain) const {
    if (!handlesShown())
        return;
    // Plain handles are painted in black (XOR with black would not show),
    // the knob hollow like the others.
    HPEN pen = CreatePen(PS_SOLID, 1, plain ? RGB(0, 0, 0) : RGB(255, 255, 255));
    HBRUSH red = plain ? nullptr : CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    const int oldRop = SetROP2(dc, plain ? R2_COPYPEN : R2_XORPEN);
    for (int h = 0; h <= last; ++h) {
        if (!(handleMask_ & (1u << h)))
            continue;
        // Edge handles would change one side alone, so a fixed ratio hides them unless the style
        // asks for them.
        if (h >= kTrackRight && (style_ & kTrackFixedRatio) && !(style_ & kTrackDrawEdgeHandles))
            continue;
        RECT hr{};
        GetHandleRect(h, &hr, &r);
        if (h == kTrackRotate) {
            if (red)
                SelectObject(dc, red);
            Rectangle(dc, hr.left, hr.top, hr.right, hr.bottom);
            // Puts the hollow brush back so that the edge handles that follow are not filled red.
            SelectObject(dc, GetStockObject(NULL_BRUSH));
            const int mid = (hr.left + hr.right) / 2;
            MoveToEx(dc, mid, hr.bottom, nullptr);
            LineTo(dc, mid, normalised(r).top);
        } else {
            Rectangle(dc, hr.left, hr.top, hr.right, hr.bottom);
        }
    }
    SetROP2(dc, oldRop);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    if (red)
        DeleteObject(red);
    DeleteObject(pen);
}

// The frame still inverts what lies under it; just the handles are painted in plain black.
void LayerTracker::DrawPlain(HDC dc) {
    if (!shown_ || isEmpty(normalised(rect_)))
        return;
    drawFrame(dc, normalised(rect_), (style_ & kTrackDotted) ? PS_DOT : PS_SOLID);
    drawHandles(dc, rect_, kTrackLeft, true);
}

void LayerTracker::FillInside(HDC dc, const RECT* rect) {
    const RECT r = normalised(rect ? *rect : rect_);
    // The fill leaves a border of one pixel for the frame, so a side of 2 or less has no interior,
    // while a side of 3 fills one pixel.
    if (!dc || r.right - r.left <= 2 || r.bottom - r.top <= 2)
        return;
    const RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    FillRect(dc, &inner, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

void LayerTracker::Draw(HDC dc) {
    if (!shown_ || isEmpty(normalised(rect_)))
        return;
    drawFrame(dc, normalised(rect_), (style_ & kTrackDotted) ? PS_DOT : PS_SOLID);
    drawHandles(dc, rect_, kTrackLeft);
    // A drag outline drawn before this paint stays on screen, so the next
    // XOR at the same place still erases it.
    if (outlineDrawn_) {
        // Clips to the area in force when the outline was drawn, so the same pixels are inverted.
        // RestoreDC then gives the caller its own clipping back.
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, outlineArea_.left, outlineArea_.top, outlineArea_.right, outlineArea_.bottom);
        drawFrame(dc, normalised(lastDrawn_), PS_DOT);
        RestoreDC(dc, saved);
    }
}

// A toggle: drawing the remembered rectangle again erases it and clears outlineDrawn_, while
// another rectangle becomes the remembered one. A caller must therefore erase lastDrawn_ before
// drawing a new position, or the old outline stays on screen.
void LayerTracker::DrawTrackerRect(HWND window, const RECT& rect) {
    HDC dc = GetDC(window);
    if (!dc)
        return;
    const RECT area = ownerPageArea(window);
    outlineArea_ = area;
    HRGN clip = CreateRectRgnIndirect(&area);
    SelectClipRgn(dc, clip);
    drawFrame(dc, normalised(rect), PS_DOT);
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
    ReleaseDC(window, dc);
    if (outlineDrawn_ && EqualRect(&lastDrawn_, &rect)) {
        outlineDrawn_ = false;
    } else {
        lastDrawn_ = rect;
        outlineDrawn_ = true;
    }
}

// Repaints the whole window without erasing its background. A window destroyed during a drag is
// skipped.
void LayerTracker::InvalidateHandles(HWND window) {
    if (window && IsWindow(window))
        InvalidateRect(window, nullptr, FALSE);
}

// Fetches one message for the drag loops; false ends the drag. The window and the capture are
// checked before the blocking call, so a drag whose capture was taken away does not wait for
// another message. The null filter also lets messages for the thread's other windows through.
bool LayerTracker::pumpOne(HWND window, MSG* msg, bool* quit) {
    if (!IsWindow(window) || GetCapture() != window)
        return false;
    const BOOL got = GetMessageA(msg, nullptr, 0, 0);
    if (got == 0) {
        *quit = true;
        return false;
    }
    if (got == -1)
        return false;
    return true;
}

// Reports through kind 4 for a miss, 2 for a corner, 3 for the middle and 1 for the rotate knob or
// an edge. The middle and the edges return 1 without starting a drag here; corners and the knob
// return the result of their loop.
int LayerTracker::Track(HWND window, POINT point, int* kind) {
    const int hit = HitTestHandles(point);
    if (kind)
        *kind = hit < 0 ? 4 : hit <= kTrackBottomLeft ? 2 : hit == kTrackMiddle ? 3 : 1;
    if (hit == kTrackMiddle)
        return 1;
    if (hit < 0)
        return 0;
    if (hit == kTrackRotate)
        return TrackRotate(hit, window, point);
    if (hit >= kTrackRight)
        return 1;
    return TrackHandle(hit, window, point);
}

// Runs the drag to its end and returns 1 when the rectangle changed and the change was accepted.
// If some window of the thread already holds the capture, it does nothing.
int LayerTracker::TrackHandle(int handle, HWND window, POINT point) {
    if (GetCapture())
        return 0;
    const RECT start = rect_;
    const int w = width(rect_), h = height(rect_);
    ::SetCapture(window);
    // Finishes pending painting before the first XOR outline goes on screen.
    UpdateWindow(window);
    const bool movesLeft = handle == kTrackTopLeft || handle == kTrackBottomLeft || handle == kTrackMiddle;
    const bool movesTop = handle == kTrackTopLeft || handle == kTrackTopRight || handle == kTrackMiddle;
    // The distance from the pointer to the dragged edge is kept, so the edge does not jump at the
    // start. A press at 197 on an edge at 200 gives -3, and moving to 220 puts the edge at 223.
    const int offX = point.x - (movesLeft ? rect_.left : rect_.right);
    const int offY = point.y - (movesTop ? rect_.top : rect_.bottom);
    bool moved = false, quit = false, applied = false;
    int quitCode = 0;
    MSG msg{};
    while (pumpOne(window, &msg, &quit)) {
        // Escape leaves applied false, so the starting rectangle is restored below.
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)
            break;
        if (msg.message != WM_MOUSEMOVE && msg.message != WM_LBUTTONUP) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            continue;
        }
        POINT pt{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        // Mouse coordinates are relative to the window that got the message, so those from another
        // window are converted through the screen.
        if (msg.hwnd != window) {
            ClientToScreen(msg.hwnd, &pt);
            ScreenToClient(window, &pt);
        }
        // Limits where the pointer is followed: dragBounds_ or, with an owner, the main window
        // mapped to client coordinates. An empty area means no limit.
        RECT area = dragBounds_;
        if (HWND main = owner_ ? GetModuleMainWindow() : nullptr; main && IsWindow(main)) {
            GetWindowRect(main, &area);
            MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&area), 2);
        }
        const bool inside = isEmpty(area) || PtInRect(&area, pt);
        if (inside) {
            RECT next = rect_;
            if (handle == kTrackMiddle) {
                next = {pt.x - offX, pt.y - offY, pt.x - offX + w, pt.y - offY + h};
            } else {
                (movesLeft ? next.left : next.right) = pt.x - offX;
                (movesTop ? next.top : next.bottom) = pt.y - offY;
            }
            AdjustRect(handle, &next);
            // An unchanged rectangle is not redrawn. A release goes through anyway, so that the
            // old outline is erased and the final position is stored.
            if (!EqualRect(&next, &rect_) || msg.message == WM_LBUTTONUP) {
                if (outlineDrawn_)
                    DrawTrackerRect(window, lastDrawn_);
                if (style_ & kTrackSolid)
                    InvalidateRect(window, nullptr, FALSE);
                rect_ = next;
                if (msg.message == WM_MOUSEMOVE) {
                    DrawTrackerRect(window, rect_);
                    moved = true;
                }
            }
        } else if (msg.message == WM_MOUSEMOVE) {
            // Moves outside the area are ignored, but a release there still falls through and ends
            // the drag with the last accepted rectangle.
            continue;
        }
        if (msg.message == WM_LBUTTONUP) {
            if (outlineDrawn_)
                DrawTrackerRect(window, lastDrawn_);
            RECT page = ownerPageArea(window), meet{};
            const RECT now = normalised(rect_);
            // A drag that changed nothing, or that ended wholly outside the page area, is not
            // applied.
            if (!EqualRect(&rect_, &start) && IntersectRect(&meet, &page, &now)) {
                if (owner_) {
                    // The undo group is opened before the photo is changed, so the edit falls
                    // inside it.
                    owner_->BeginUndoGroup();
                    applied = owner_->ZoomSlotPhoto(now, 1) != 0;
                } else {
                    applied = true;
                }
            }
            break;
        }
    }
    if (quit)
        quitCode = int(msg.wParam);
    // Covers the exits without a release, such as Escape or lost capture, which leave an outline
    // on screen.
    if (outlineDrawn_ && IsWindow(window))
        DrawTrackerRect(window, lastDrawn_);
    outlineDrawn_ = false;
    // Compared before the rectangle is put back, since the return value depends on it.
    const bool changed = !EqualRect(&rect_, &start);
    // With an owner the tracker goes back to its start even on success, since the edit went to the
    // owner. Without one, the new rectangle stays if the pointer moved and the drop was accepted.
    if (!moved || !applied || owner_)
        rect_ = start;
    if (owner_)
        owner_->UpdateSelection(0);
    InvalidateHandles(window);
    if (GetCapture() == window)
        ReleaseCapture();
    // The loop took WM_QUIT out of the queue, so it is posted again with its exit code for the
    // outer message loop.
    if (quit)
        PostQuitMessage(quitCode);
    return changed && applied ? 1 : 0;
}

// Draws the turned frame in XOR mode. TrackRotate erases it by calling again with the same angle,
// so rect_ must not change between the two calls.
void LayerTracker::drawRotated(HWND window, double radians) {
    HDC dc = GetDC(window);
    if (!dc)
        return;
    const RECT area = ownerPageArea(window);
    HRGN clip = CreateRectRgnIndirect(&area);
    SelectClipRgn(dc, clip);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    const int oldRop = SetROP2(dc, R2_XORPEN);
    RECT r = normalised(rect_);
    DrawRotatedFrame(dc, &r, radians, &rotatedFrame_);
    SetROP2(dc, oldRop);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
    ReleaseDC(window, dc);
}

int LayerTracker::TrackRotate(int, HWND window, POINT point) {
    // While this is true no rotated frame is on screen, so the first move has nothing to erase.
    firstRotateStep_ = true;
    snapped_ = false;
    if (GetCapture())
        return 0;
    const double startAngle = angle_;
    rotateBase_ = angle_;
    lastRotatePoint_ = point;
    ::SetCapture(window);
    bool quit = false, escaped = false, released = false;
    MSG msg{};
    while (pumpOne(window, &msg, &quit)) {
        if (msg.message == WM_KEYDOWN) {
            escaped = msg.wParam == VK_ESCAPE;
            if (escaped)
                break;
            // Keys other than Escape are swallowed here, whereas TrackHandle dispatches them.
            continue;
        }
        if (msg.message != WM_MOUSEMOVE && msg.message != WM_LBUTTONUP) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            continue;
        }
        POINT pt{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        const bool final = msg.message == WM_LBUTTONUP;
        const POINT c = GetRectCenter(&rect_);
        if (!firstRotateStep_)
            drawRotated(window, drawnAngle_);
        // The angle follows the pointer from the last point that did not
        // snap, so a snapped step is measured again from there.
        const double raw = rotateBase_ + std::atan2(double(c.y - pt.y), double(c.x - pt.x)) -
                           std::atan2(double(c.y - lastRotatePoint_.y), double(c.x - lastRotatePoint_.x));
        // The turn is measured around the centre. With the centre at (100,100), going from
        // (100,50) to (150,100) changes the direction from 90 to 180 degrees, so a clockwise turn
        // on screen is positive.
        angle_ = SnapAngle(raw);
        if (!snapped_) {
            rotateBase_ = raw;
            lastRotatePoint_ = pt;
        }
        // On a release the last frame has just been erased, and true here keeps the cleanup after
        // the loop from drawing it again.
        firstRotateStep_ = final;
        if (final) {
            released = true;
            break;
        }
        // Kept apart from angle_, which already holds a new value when the fallback cleanup or the
        // next step has to erase this frame.
        drawnAngle_ = angle_;
        drawRotated(window, drawnAngle_);
    }
    // A step drawn and not followed by a release is still on screen.
    if (!firstRotateStep_ && IsWindow(window))
        drawRotated(window, drawnAngle_);
    firstRotateStep_ = false;
    // Every exit other than a button release puts the old angle back.
    if (!released)
        angle_ = startAngle;
    InvalidateHandles(window);
    if (GetCapture() == window)
        ReleaseCapture();
    if (quit)
        PostQuitMessage(int(msg.wParam));
    (void)escaped;
    return angle_ != startAngle ? 1 : 0;
}

// ---- the slot tracker ----

SlotTracker::SlotTracker(const RECT* rect, const RECT* bounds, unsigned style)
    : LayerTracker(nullptr, bounds, style, 0) {
    // The height test avoids a division by zero. A null or flat rectangle is replaced by a 1875 to
    // 1000 shape fitted into the bounds, if there are any.
    if (rect && height(*rect) != 0) {
        ratio_ = double(width(*rect)) / height(*rect);
        rect_ = *rect;
    } else if (bounds && !isEmpty(*bounds)) {
        FitAspectInRect(bounds, 1875, 1000, &rect_);
    }
    style_ &= ~unsigned(kTrackNoHandles);
    EnableCornerHandles(true);
    EnableRotateHandle(true);
    SetMinimumSize(5, 5);
}

// Handles the corners itself and passes moves, the knob and edges to the base version. The corner
// opposite the dragged one stays fixed.
void SlotTracker::AdjustRect(int handle, RECT* r) {
    if (handle == kTrackMiddle || handle > kTrackBottomLeft) {
        LayerTracker::AdjustRect(handle, r);
        return;
    }
    const bool movesLeft = handle == kTrackTopLeft || handle == kTrackBottomLeft;
    const bool movesTop = handle == kTrackTopLeft || handle == kTrackTopRight;
    LONG& fx = movesLeft ? r->left : r->right;
    const LONG ox = movesLeft ? r->right : r->left;
    LONG& fy = movesTop ? r->top : r->bottom;
    const LONG oy = movesTop ? r->bottom : r->top;
    if ((style_ & kTrackKeepInside) && !isEmpty(bounds_)) {
        fx = std::clamp(fx, bounds_.left, bounds_.right);
        fy = std::clamp(fy, bounds_.top, bounds_.bottom);
    }
    const double sx = fx - ox < 0 ? -1 : 1, sy = fy - oy < 0 ? -1 : 1;
    double w = std::fabs(double(fx - ox)), h = std::fabs(double(fy - oy));
    if ((style_ & kTrackFixedRatio) && ratio_ > 0) {
        // Shrinks the side that is too long, so the result stays within the dragged box. With a
        // ratio of 2, a drag of 300 by 100 gives 200 by 100, and 100 by 100 gives 100 by 50.
        if (h > 0 && w / h > ratio_)
            w = h * ratio_;
        else
            h = w / ratio_;
        double minW = minWidth_, minH = minHeight_;
        // Widens the minimum to the same ratio. With a minimum of 5 by 5, a ratio of 2 gives 10 by
        // 5 and a ratio of 0.5 gives 5 by 10.
        if (ratio_ > 1)
            minW = ratio_ * minH;
        else
            minH = minW / ratio_;
        if (w < minW || h < minH) {
            w = minW;
            h = minH;
        }
    } else {
        w = std::max(w, double(minWidth_));
        h = std::max(h, double(minHeight_));
    }
    // The signs recorded earlier put the size back on the side the pointer is on, so a corner
    // dragged past the fixed one flips the rectangle.
    fx = ox + LONG(std::lround(sx * w));
    fy = oy + LONG(std::lround(sy * h));
}

int SlotTracker::TrackHandle(int handle, HWND window, POINT point) {
    return LayerTracker::TrackHandle(handle, window, point);
}

int SlotTracker::TrackRotate(int handle, HWND window, POINT point) {
    const double before = angle_;
    LayerTracker::TrackRotate(handle, window, point);
    if (height(rect_) != 0)
        ratio_ = double(width(rect_)) / height(rect_);
    // Without an owner there is nothing to rotate, so 0 is returned even though angle_ may have
    // changed.
    if (angle_ == before || !owner_)
        return 0;
    owner_->BeginUndoGroup();
    // Rounded: the degree factors are not exact inverses, so a snapped
    // quarter turn would truncate to 89.
    int degrees = int(std::lround(angle_ * -kTrackDegreesPerRadian));
    // The sign is reversed for the owner, so +90 on screen arrives as 270. SnapAngle keeps the
    // size below 360, so one added turn is enough.
    if (degrees < 0)
        degrees += 360;
    owner_->RotateSlotPhoto(degrees % 360);
    return 1;
}

void SlotTracker::Show(HWND window) {
    if (shown_)
        return;
    // Set before the repaint is requested, since the drawing methods and CursorAt test it.
    shown_ = true;
    InvalidateHandles(window);
}

void SlotTracker::Hide(HWND window) {
    if (!shown_)
        return;
    shown_ = false;
    InvalidateHandles(window);
}
