// The drawing side of metafile playback: the metafile's own DC state (objects,
// world transform, map mode, window and viewport, paths, clipping, saved states)
// kept here, with every coordinate taken to device pixels before the GDI call.
// The DC itself stays in MM_TEXT during playback and is restored afterwards.
#pragma once

#include "gdi_p.h"
#include "region_p.h"
#include "xform_p.h"
#include "win32/gdi.h"
#include "win32/metafile.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lh::win32 {

// Largest pen width drawn, in device pixels; wider pens are drawn this wide.
constexpr int kMaxMetafilePenWidth = 1024;
// Device coordinates are kept within this distance of the origin, so absurd
// transforms cannot make a shape that takes minutes to scan.
constexpr double kMaxMetafileCoordinate = 32768.0;

// One entry of the metafile's object table.
struct MetaObject {
    enum class Kind { Pen, Brush, Font, Other } kind = Kind::Other;
    // Pens: the style, the width in logical units (0 or cosmetic: one pixel).
    int penStyle = PS_SOLID;
    double penWidth = 0;
    bool penCosmetic = true;
    COLORREF colour = 0;
    // Brushes: the GDI brush, owned unless stock.
    HBRUSH brush = nullptr;
    bool stock = false;
    // Fonts: height and width in logical units.
    LOGFONTA font{};
    // Pens made by an extended-pen record keep its whole description, so a real pen
    // can answer GetObjectA as the metafile wrote it.
    bool extended = false;
    DWORD extStyle = 0;
    UINT extBrushStyle = BS_SOLID;
    ULONG_PTR extHatch = 0;
    std::vector<DWORD> extEntries;
    // Brushes of a plain description, to make again when a stranger deleted the handle.
    bool hasLogBrush = false;
    LOGBRUSH logBrush{};
    // The real GDI object a DC selects while a metafile is played record by record; made on
    // first use (or borrowed: a stock object, or one a record callback selected).
    HGDIOBJ gdiHandle();
    HGDIOBJ gdi = nullptr;
    bool ownsGdi = false;
    ~MetaObject();
};

enum class ArcKind { Arc, Chord, Pie };

class MetaCanvas {
public:
    // picture: the rectangle of the metafile's device space (reference pixels) that is mapped onto
    // `dest` (logical coordinates of hdc). pxPerMm: reference pixels per millimetre, for the
    // metric map modes.
    MetaCanvas(HDC hdc, const RECT& dest, const RectD& picture, PointD pxPerMm);
    ~MetaCanvas();
    MetaCanvas(const MetaCanvas&) = delete;
    MetaCanvas& operator=(const MetaCanvas&) = delete;

    // ---- state -----------------------------------------------------------------------
    void setMapMode(int mode);
    void setWindowOrg(int x, int y);
    void setWindowExt(int cx, int cy);
    void setViewportOrg(int x, int y);
    void setViewportExt(int cx, int cy);
    void offsetWindowOrg(int dx, int dy);
    void offsetViewportOrg(int dx, int dy);
    void scaleWindowExt(int xNum, int xDen, int yNum, int yDen);
    void scaleViewportExt(int xNum, int xDen, int yNum, int yDen);
    void setWorld(const XformD& x);
    // mode: 1 identity, 2 the given transform first, 3 the given transform after, 4 set.
    bool modifyWorld(const XformD& x, int mode);
    void setTextColour(COLORREF c);
    void setBkColour(COLORREF c);
    void setBkMode(int mode);
    void setRop2(int rop);
    void setPolyFillMode(int mode);
    void setStretchMode(int mode);
    void setTextAlign(UINT align);
    void setArcDirection(int dir);
    void save();
    // relative < 0: that many states back; > 0: the state saved at that depth.
    void restore(int relative);

    // ---- objects -------------------------------------------------------------------
    void resizeObjects(std::size_t count);
    std::size_t objectCount() const { return objects_.size(); }
    bool hasObject(std::size_t index) const;
    bool putObject(std::size_t index, std::shared_ptr<MetaObject> o);
    bool selectObject(std::size_t index);
    bool selectStock(int stockIndex);
    bool deleteObject(std::size_t index);

    // ---- drawing, logical coordinates --------------------------------------------------
    void moveTo(int x, int y);
    void lineTo(int x, int y);
    void polyline(const std::vector<POINT>& pts);
    void polylineTo(const std::vector<POINT>& pts);
    void polygon(const std::vector<POINT>& pts);
    void polyPolygon(const std::vector<POINT>& pts, const std::vector<int>& counts);
    void polyPolyline(const std::vector<POINT>& pts, const std::vector<int>& counts);
    void polyBezier(const std::vector<POINT>& pts);
    void polyBezierTo(const std::vector<POINT>& pts);
    void rectangle(RECT r);
    void roundRect(RECT r, int w, int h);
    void ellipse(RECT r);
    void arc(ArcKind kind, RECT box, POINT start, POINT end);
    void arcTo(RECT box, POINT start, POINT end);
    void angleArc(int x, int y, double radius, double startDeg, double sweepDeg);
    void setPixel(int x, int y, COLORREF c);
    void text(int x, int y, UINT options, const RECT* rect, const std::u16string& s, const std::vector<int>* dx);
    // A DIB drawn into the logical rectangle (x, y, w, h): info and bits are checked already.
    void stretchDib(int x, int y, int w, int h, int xSrc, int ySrc, int wSrc, int hSrc, const BITMAPINFO* info,
                    const void* bits, UINT usage, DWORD rop);
    void patBlt(int x, int y, int w, int h, DWORD rop);
    // Region rectangles are in reference device pixels.
    void fillRegion(const std::vector<RECT>& rects, std::size_t brushIndex);
    void paintRegion(const std::vector<RECT>& rects);

    // ---- paths ----------------------------------------------------------------------------
    void beginPath();
    void endPath();
    void closeFigure();
    void abortPath();
    void fillPath();
    void strokePath();
    void strokeAndFillPath();
    void selectClipPath(int mode);

    // ---- clipping ----------------------------------------------------------------------------
    void intersectClip(RECT r);
    void excludeClip(RECT r);
    void offsetClip(int dx, int dy);
    // Region rectangles in reference device pixels; an empty list with RGN_COPY resets the clip.
    void selectClipRegion(const std::vector<RECT>& rects, int mode);

    bool inPath() const { return pathOpen_; }

    // ---- playing record by record (metafile_enum.cpp) ------------------------------------------
    // The DC carries the metafile's state between records: its objects, mapping (the playback's
    // base transform included), position, attributes, miter limit and the open path.
    void carryToDC();
    // What a record callback changed on the DC since carryToDC is taken over.
    void adoptFromDC();
    // The DC as the canvas draws on it: device pixels, no path.
    void enterDrawing();
    void setMiterLimit(float limit);
    // The real handle of table entry `index` (null when empty).
    HGDIOBJ objectHandle(std::size_t index);

private:
    struct Figure {
        std::vector<PointD> pts;  // device coordinates
        bool closed = false;
        // Béziers behind runs of pts (first .. last), kept so a DC reading the path gets curves.
        struct Curve {
            std::size_t first, last;
            PointD c1, c2, end;
        };
        std::vector<Curve> curves;
    };
    static void appendFigure(DCState::Path& path, const Figure& f, std::size_t from);
    struct State {
        int mapMode = MM_TEXT;
        POINT windowOrg{0, 0}, viewportOrg{0, 0};
        SIZE windowExt{1, 1}, viewportExt{1, 1};
        XformD world;
        COLORREF textColour = 0, bkColour = 0x00FFFFFF;
        int bkMode = OPAQUE, rop2 = R2_COPYPEN, fillMode = ALTERNATE, stretchMode = BLACKONWHITE;
        UINT textAlign = 0;
        int arcDirection = 1;
        POINT position{0, 0};
        std::shared_ptr<MetaObject> pen, brush, font;
        std::optional<Region> clip;  // the metafile's clip, device coordinates; none: everything
        float miterLimit = 10.0f;
    };
    // What carryToDC last wrote, to tell a callback's changes from the canvas's own.
    struct Carried {
        bool valid = false;
        HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr;
        int mapMode = MM_TEXT;
        POINT windowOrg{0, 0}, viewportOrg{0, 0}, position{0, 0};
        SIZE windowExt{1, 1}, viewportExt{1, 1};
        XformD world;
        int fillMode = ALTERNATE, rop2 = R2_COPYPEN, bkMode = OPAQUE, stretchMode = BLACKONWHITE;
        COLORREF bkColour = 0, textColour = 0;
        UINT textAlign = 0;
        float miterLimit = 10.0f;
        std::size_t figures = 0, lastFigureSize = 0;
        bool lastClosed = false;
        unsigned pathGeneration = 0;
    };
    std::shared_ptr<MetaObject> adopt(HGDIOBJ h, MetaObject::Kind kind);
    void writePath(DCState::Path& path, bool incremental);

    void updateTransform();
    PointD toDevice(double x, double y) const;
    POINT devicePoint(double x, double y) const;
    static POINT rounded(PointD p);
    std::vector<POINT> toDevice(const std::vector<POINT>& pts) const;
    void applyAttributes();
    void applyClip();
    int devicePenWidth() const;
    bool penIsNull() const;
    HPEN makePen() const;
    HBRUSH currentBrush() const;
    // Draws with the metafile's pen and brush selected into the DC.
    template <class Fn>
    void withObjects(bool usePen, bool useBrush, Fn&& fn);
    void combineClip(const Region& r, int mode);
    Region deviceRectRegion(RECT r) const;
    std::vector<PointD> arcPoints(RECT box, POINT start, POINT end, bool full) const;
    std::vector<PointD> ellipsePoints(RECT box) const;
    void addFigurePoints(const std::vector<PointD>& pts, bool closed);
    void pathLineTo(PointD p);
    void drawDevicePolygon(const std::vector<std::vector<POINT>>& polys, bool usePen, bool useBrush);
    void drawDevicePolyline(const std::vector<POINT>& pts);
    void drawDeviceBezier(const std::vector<POINT>& pts);
    bool insideGuard(const RECT& r) const;
    std::vector<POINT> clipRing(const std::vector<POINT>& ring) const;
    std::vector<std::vector<POINT>> clipPolyline(const std::vector<POINT>& pts) const;
    static std::vector<PointD> flattenBezier(PointD p0, PointD p1, PointD p2, PointD p3);
    double deviceScale() const;

    HDC hdc_;
    int savedDC_ = 0;
    XformD base_;    // reference pixels to device pixels of hdc
    XformD full_;    // logical to device: world, then page, then base
    PointD pxPerMm_;
    State state_;
    std::vector<State> saved_;
    std::vector<std::shared_ptr<MetaObject>> objects_;
    std::optional<Region> initialClip_;
    bool pathOpen_ = false;
    std::vector<Figure> path_;
    bool pathFigureOpen_ = false;
    RECT guard_{};    // device coordinates that shapes are cut to
    int maxPen_ = kMaxMetafilePenWidth;
    HGDIOBJ originalPen_ = nullptr, originalBrush_ = nullptr, originalFont_ = nullptr;
    // Objects a delete record removed from the table, kept alive a while so a callback that
    // selects one of them again (as around a delete it draws itself) still finds it.
    std::vector<std::shared_ptr<MetaObject>> retired_;
    Carried carried_;
};

}  // namespace lh::win32
