// Thin C++ wrappers of namespace Gdiplus over the flat calls: each object owns its flat
// object and remembers the status of its last call (GetLastStatus).
#pragma once

namespace Gdiplus {

class Brush {
public:
    virtual ~Brush() { GdipDeleteBrush(native_); }
    Brush(const Brush&) = delete;
    Brush& operator=(const Brush&) = delete;
    Status GetLastStatus() const { return last_; }
    GpBrush* native() const { return native_; }

protected:
    Brush() = default;
    GpBrush* native_ = nullptr;
    mutable Status last_ = Ok;
};

class SolidBrush : public Brush {
public:
    explicit SolidBrush(const Color& c) { last_ = GdipCreateSolidFill(c.GetValue(), &native_); }
};

class HatchBrush : public Brush {
public:
    HatchBrush(HatchStyle style, const Color& fore, const Color& back = Color()) {
        last_ = GdipCreateHatchBrush(style, fore.GetValue(), back.GetValue(), &native_);
    }
};

class Pen {
public:
    Pen(const Color& c, REAL width = 1) { last_ = GdipCreatePen1(c.GetValue(), width, UnitWorld, &native_); }
    Pen(const Brush* brush, REAL width = 1) {
        last_ = GdipCreatePen2(brush ? brush->native() : nullptr, width, UnitWorld, &native_);
    }
    ~Pen() { GdipDeletePen(native_); }
    Pen(const Pen&) = delete;
    Pen& operator=(const Pen&) = delete;
    Status SetWidth(REAL w) { return last_ = GdipSetPenWidth(native_, w); }
    Status SetColor(const Color& c) { return last_ = GdipSetPenColor(native_, c.GetValue()); }
    Status SetBrush(const Brush* b) { return last_ = GdipSetPenBrushFill(native_, b ? b->native() : nullptr); }
    Status SetDashStyle(DashStyle s) { return last_ = GdipSetPenDashStyle(native_, s); }
    Status SetDashPattern(const REAL* dashes, INT count) { return last_ = GdipSetPenDashArray(native_, dashes, count); }
    Status SetAlignment(PenAlignment a) { return last_ = GdipSetPenMode(native_, a); }
    Status SetStartCap(LineCap c) { return last_ = GdipSetPenStartCap(native_, c); }
    Status SetEndCap(LineCap c) { return last_ = GdipSetPenEndCap(native_, c); }
    Status SetDashCap(DashCap c) { return last_ = GdipSetPenDashCap197819(native_, c); }
    Status SetLineCap(LineCap start, LineCap end, DashCap dash) {
        SetStartCap(start);
        SetEndCap(end);
        return SetDashCap(dash);
    }
    Status SetLineJoin(LineJoin j) { return last_ = GdipSetPenLineJoin(native_, j); }
    Status SetMiterLimit(REAL m) { return last_ = GdipSetPenMiterLimit(native_, m); }
    REAL GetMiterLimit() const {
        REAL m = 0;
        last_ = GdipGetPenMiterLimit(native_, &m);
        return m;
    }
    REAL GetWidth() const {
        REAL w = 0;
        last_ = GdipGetPenWidth(native_, &w);
        return w;
    }
    Status GetLastStatus() const { return last_; }
    GpPen* native() const { return native_; }

private:
    GpPen* native_ = nullptr;
    mutable Status last_ = Ok;
};

class GraphicsPath {
public:
    explicit GraphicsPath(FillMode mode = FillModeAlternate) { last_ = GdipCreatePath(mode, &native_); }
    GraphicsPath(const PointF* pts, const BYTE* types, INT count, FillMode mode = FillModeAlternate) {
        last_ = GdipCreatePath2(pts, types, count, mode, &native_);
    }
    GraphicsPath(const Point* pts, const BYTE* types, INT count, FillMode mode = FillModeAlternate) {
        last_ = GdipCreatePath2I(pts, types, count, mode, &native_);
    }
    ~GraphicsPath() { GdipDeletePath(native_); }
    GraphicsPath(const GraphicsPath&) = delete;
    GraphicsPath& operator=(const GraphicsPath&) = delete;
    Status SetFillMode(FillMode m) { return last_ = GdipSetPathFillMode(native_, m); }
    FillMode GetFillMode() const {
        FillMode m = FillModeAlternate;
        last_ = GdipGetPathFillMode(native_, &m);
        return m;
    }
    INT GetPointCount() const {
        INT n = 0;
        last_ = GdipGetPointCount(native_, &n);
        return n;
    }
    Status AddLine(REAL x1, REAL y1, REAL x2, REAL y2) { return last_ = GdipAddPathLine(native_, x1, y1, x2, y2); }
    Status AddBezier(const PointF& a, const PointF& b, const PointF& c, const PointF& d) {
        return last_ = GdipAddPathBezier(native_, a.X, a.Y, b.X, b.Y, c.X, c.Y, d.X, d.Y);
    }
    Status AddRectangle(const RectF& r) { return last_ = GdipAddPathRectangle(native_, r.X, r.Y, r.Width, r.Height); }
    Status AddEllipse(REAL x, REAL y, REAL w, REAL h) { return last_ = GdipAddPathEllipse(native_, x, y, w, h); }
    Status CloseFigure() { return last_ = GdipClosePathFigure(native_); }
    Status StartFigure() { return last_ = GdipStartPathFigure(native_); }
    Status GetLastStatus() const { return last_; }
    GpPath* native() const { return native_; }

private:
    GpPath* native_ = nullptr;
    mutable Status last_ = Ok;
};

class Metafile {
public:
    // The handle stays the caller's unless deleteEmf.
    explicit Metafile(HENHMETAFILE emf, BOOL deleteEmf = FALSE) {
        last_ = GdipCreateMetafileFromEmf(emf, deleteEmf, &native_);
    }
    ~Metafile() { GdipDisposeImage(native_); }
    Metafile(const Metafile&) = delete;
    Metafile& operator=(const Metafile&) = delete;
    UINT GetWidth() const {
        UINT w = 0;
        last_ = GdipGetImageWidth(native_, &w);
        return w;
    }
    UINT GetHeight() const {
        UINT h = 0;
        last_ = GdipGetImageHeight(native_, &h);
        return h;
    }
    Status PlayRecord(EmfPlusRecordType type, UINT flags, UINT dataSize, const BYTE* data) const {
        return last_ = GdipPlayMetafileRecord(native_, type, flags, dataSize, data);
    }
    Status GetLastStatus() const { return last_; }
    GpMetafile* native() const { return native_; }

private:
    GpMetafile* native_ = nullptr;
    mutable Status last_ = Ok;
};

class ImageAttributes;

class Graphics {
public:
    explicit Graphics(HDC hdc) { last_ = GdipCreateFromHDC(hdc, &native_); }
    ~Graphics() { GdipDeleteGraphics(native_); }
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;
    static Graphics* FromHDC(HDC hdc) { return new Graphics(hdc); }
    void Flush(FlushIntention intention = FlushIntentionFlush) { last_ = GdipFlush(native_, intention); }
    Status SetSmoothingMode(SmoothingMode m) { return last_ = GdipSetSmoothingMode(native_, m); }
    SmoothingMode GetSmoothingMode() const {
        SmoothingMode m = SmoothingModeInvalid;
        last_ = GdipGetSmoothingMode(native_, &m);
        return m;
    }
    Status FillPath(const Brush* b, const GraphicsPath* p) {
        return last_ = GdipFillPath(native_, b ? b->native() : nullptr, p ? p->native() : nullptr);
    }
    Status DrawPath(const Pen* pen, const GraphicsPath* p) {
        return last_ = GdipDrawPath(native_, pen ? pen->native() : nullptr, p ? p->native() : nullptr);
    }
    Status FillEllipse(const Brush* b, REAL x, REAL y, REAL w, REAL h) {
        return last_ = GdipFillEllipse(native_, b ? b->native() : nullptr, x, y, w, h);
    }
    Status DrawEllipse(const Pen* pen, REAL x, REAL y, REAL w, REAL h) {
        return last_ = GdipDrawEllipse(native_, pen ? pen->native() : nullptr, x, y, w, h);
    }
    Status FillRectangle(const Brush* b, REAL x, REAL y, REAL w, REAL h) {
        return last_ = GdipFillRectangle(native_, b ? b->native() : nullptr, x, y, w, h);
    }
    Status DrawRectangle(const Pen* pen, REAL x, REAL y, REAL w, REAL h) {
        return last_ = GdipDrawRectangle(native_, pen ? pen->native() : nullptr, x, y, w, h);
    }
    Status DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2) {
        return last_ = GdipDrawLine(native_, pen ? pen->native() : nullptr, x1, y1, x2, y2);
    }
    Status EnumerateMetafile(const Metafile* m, const PointF* dest, INT count, EnumerateMetafileProc callback,
                             void* callbackData = nullptr, const ImageAttributes* = nullptr) {
        return last_ = GdipEnumerateMetafileDestPoints(native_, m ? m->native() : nullptr, dest, count, callback,
                                                       callbackData, nullptr);
    }
    Status EnumerateMetafile(const Metafile* m, const Point* dest, INT count, EnumerateMetafileProc callback,
                             void* callbackData = nullptr, const ImageAttributes* = nullptr) {
        return last_ = GdipEnumerateMetafileDestPointsI(native_, m ? m->native() : nullptr, dest, count, callback,
                                                        callbackData, nullptr);
    }
    Status GetLastStatus() const { return last_; }
    GpGraphics* native() const { return native_; }

private:
    GpGraphics* native_ = nullptr;
    mutable Status last_ = Ok;
};

}  // namespace Gdiplus
