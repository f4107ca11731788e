// The handles over the page editor's current layer: a rectangle with corner
// handles and a rotation knob drawn in XOR, dragged in modal loops that pump
// the thread's messages while the mouse is captured. LayerTracker holds the
// hit testing, the size rules, the loops and the angle arithmetic;
// SlotTracker keeps the layer's proportions and hands the result to the page
// edit window.
#pragma once

#include "win32.h"

#include <vector>

class ProjectEditWnd;

// Hit codes.
enum : int {
    kTrackNone = -1,
    kTrackTopLeft = 0,
    kTrackTopRight = 1,
    kTrackBottomRight = 2,
    kTrackBottomLeft = 3,
    kTrackRotate = 4,
    kTrackRight = 5,
    kTrackBottom = 6,
    kTrackLeft = 7,
    kTrackMiddle = 8,
};

// Style bits.
enum : unsigned {
    kTrackSolid = 0x01,
    kTrackDotted = 0x02,
    kTrackHatched = 0x04,
    kTrackHandlesInside = 0x08,
    kTrackHandlesOutside = 0x10,
    kTrackNoHandles = 0x20,
    kTrackKeepInside = 0x40,
    kTrackFixedRatio = 0x80,
    kTrackDrawEdgeHandles = 0x100,
};

// Radians to degrees and back, as the rotation arithmetic has them.
inline constexpr double kTrackDegreesPerRadian = 57.29577957855229;
inline constexpr double kTrackRadiansPerDegree = 0.0174532925;

class LayerTracker {
public:
    LayerTracker(const RECT* rect, const RECT* bounds, unsigned style, int kind);
    virtual ~LayerTracker();
    LayerTracker(const LayerTracker&) = delete;
    LayerTracker& operator=(const LayerTracker&) = delete;

    virtual void SetAngle(double radians) { angle_ = radians; }
    virtual int GetLastHit() const { return lastHit_; }
    // The rules of a drag step: bounds, then the minimum size.
    virtual void AdjustRect(int handle, RECT* rect);
    virtual int HitTest(POINT point);
    // Snaps the angle to right angles within 10 degrees; sets `snapped`.
    virtual double SnapAngle(double radians);
    // Runs the drag of a corner or the middle; 1 when the rectangle changed.
    virtual int TrackHandle(int handle, HWND window, POINT point);
    // Runs the rotation drag; 1 when the angle changed.
    virtual int TrackRotate(int handle, HWND window, POINT point);
    virtual int GetHandleSize(const RECT* rect) const;
    virtual int GetHandleRect(int handle, RECT* out, const RECT* rect) const;
    // Fills the rectangle (the tracker's when null) less a 1-pixel border with white.
    virtual void FillInside(HDC dc, const RECT* rect);
    virtual void Show(HWND) {}
    virtual void Hide(HWND) {}

    void SetTrackerRect(const RECT* rect);
    const RECT& Rect() const { return rect_; }
    unsigned GetStyle() const { return style_; }
    void SetStyle(unsigned style) { style_ = style; }
    void EnableRotateHandle(bool on);
    void EnableCornerHandles(bool on);
    void SetMinimumSize(int width, int height) { minWidth_ = width, minHeight_ = height; }
    void SetOwner(ProjectEditWnd* owner) { owner_ = owner; }
    void SetDragBounds(const RECT& r) { dragBounds_ = r; }
    double Angle() const { return angle_; }
    bool Snapped() const { return snapped_; }
    bool IsShown() const { return shown_; }
    // Draws the frame and handles in XOR; drawing twice erases.
    void Draw(HDC dc);
    // As Draw, with black handles and no red knob, painted rather than XORed.
    void DrawPlain(HDC dc);
    void GetTrueRect(RECT* out) const;
    // The cursor for the point: sizing arrows on the corners, the turning
    // cursor on the knob, the move cursor in the middle, else the arrow.
    HCURSOR CursorAt(POINT point);
    int HitTestHandles(POINT point);
    // The editor's entry on a button press: the drag kind in `kind` (2 corner,
    // 1 other handle, 3 middle, 4 nothing). 1 when the tracker changed, and
    // 1 at once for the middle (the editor moves the layer itself).
    int Track(HWND window, POINT point, int* kind);
    void InvalidateHandles(HWND window);
    // The XOR outline of a drag at `rect`, clipped to the owner's page area.
    void DrawTrackerRect(HWND window, const RECT& rect);
    // The outline drawn and not yet erased during a drag (empty when none).
    bool HasOutline() const { return outlineDrawn_; }

protected:
    bool handlesShown() const;
    void drawFrame(HDC dc, const RECT& rect, int penStyle) const;
    void drawHandles(HDC dc, const RECT& rect, int last, bool plain = false) const;
    // The rotated outline of the rotation drag; drawing it again erases it.
    void drawRotated(HWND window, double radians);
    // The loop's ending conditions shared by both drags: a lost capture, the
    // window gone, WM_QUIT (posted again for the loop outside).
    bool pumpOne(HWND window, MSG* msg, bool* quit);
    RECT ownerPageArea(HWND window) const;

    unsigned style_;
    RECT rect_{};
    RECT bounds_{};
    int minWidth_ = 30;
    int minHeight_ = 30;
    int handleSize_ = 6;
    bool shown_ = true;
    bool firstRotateStep_ = false;
    RECT dragBounds_{};
    int lastHit_ = kTrackNone;
    double angle_ = 0;
    POINT lastRotatePoint_{};
    int kind_;
    bool snapped_ = false;
    RECT rotatedFrame_{};
    ProjectEditWnd* owner_ = nullptr;
    bool allowInvert_ = true;
    RECT lastDrawn_{};
    bool outlineDrawn_ = false;
    RECT outlineArea_{};
    double drawnAngle_ = 0;
    double rotateBase_ = 0;
    unsigned handleMask_ = 255;
};

class SlotTracker : public LayerTracker {
public:
    // The view's tracker: the layer rectangle, bounds that never bind, style
    // 210, corners and knob on, minimum 5 x 5.
    SlotTracker(const RECT* rect, const RECT* bounds, unsigned style);
    void SetRatio(double ratio) { ratio_ = ratio; }
    double Ratio() const { return ratio_; }
    // Keeps the ratio while a corner is dragged, pushing out to the minimum.
    void AdjustRect(int handle, RECT* rect) override;
    int TrackHandle(int handle, HWND window, POINT point) override;
    int TrackRotate(int handle, HWND window, POINT point) override;
    void Show(HWND window) override;
    void Hide(HWND window) override;

private:
    double ratio_ = 1.875;
};
