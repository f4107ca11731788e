// Path building and drawing inside the GDI: what shape calls record into a DC's path.
#pragma once

#include "gdi_p.h"

namespace lh::win32 {

enum class PathArc { Arc, ArcTo, Chord, Pie };

// Appends shapes (logical coordinates of the DC) to a path in device coordinates. The DC
// must be locked. Calls answer false when the path would grow past its limit.
class PathBuilder {
public:
    PathBuilder(DCObject& dc, DCState::Path& path);

    void moveTo(int x, int y);
    bool lineTo(int x, int y);
    bool bezierTo(const POINT* three);
    // Ends the open figure; `backToStart` moves the current position to its first point.
    void closeFigure(bool backToStart = false);
    // Figures of their own (the current position is neither used nor moved).
    bool polyline(const POINT* pts, std::size_t n, bool close);
    bool polyBezier(const POINT* pts, std::size_t n);
    bool rectangle(int l, int t, int r, int b);
    bool ellipse(int l, int t, int r, int b);
    bool roundRect(int l, int t, int r, int b, int w, int h);
    bool arc(PathArc kind, int l, int t, int r, int b, int xs, int ys, int xe, int ye);
    bool angleArc(int x, int y, double radius, double startDeg, double sweepDeg);

private:
    // A shape's box in its own space, and that space's mapping to the device.
    struct Box {
        double l, t, r, b;
        XformD toDevice;
    };
    PointD device(double x, double y) const;
    bool room(std::size_t more) const;
    void add(PointD p, BYTE type);
    void ensureFigure();
    bool figure(const std::vector<PointD>& pts, const std::vector<BYTE>& types, bool close);
    Box box(int l, int t, int r, int b) const;
    PointD boxPoint(const Box& bx, double x, double y) const;
    void arcBeziers(const Box& bx, double a0, double sweep, std::vector<PointD>& pts, std::vector<BYTE>& types) const;

    DCObject& dc_;
    DCState::Path& path_;
    XformD map_;
};

// Fills and/or strokes a path (device coordinates) with the DC's brush and pen.
void drawPath(DrawContext& d, const DCState::Path& path, bool fill, bool stroke);
// The pixels a path covers (device coordinates), by the fill mode.
Region pathRegion(const DCState::Path& path, int fillMode);
// GetObjectA of an extended pen: EXTLOGPEN with its dash entries; 0 when `size` is smaller.
int extPenObject(const PenObject& p, int size, void* out);

}  // namespace lh::win32
