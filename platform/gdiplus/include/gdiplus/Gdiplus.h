// The anti-aliased drawing library: the flat calls (Gdip*) and the thin C++
// wrappers of namespace Gdiplus over them, drawn with cairo into GDI DCs.
//
// Every call answers a Status. Before GdiplusStartup, and after the last
// GdiplusShutdown, the drawing calls answer GdiplusNotInitialized. Start-up is
// counted: each successful GdiplusStartup gives a token of its own, and the
// library stays ready until every token has been shut down (an unknown or
// repeated token is ignored).
#pragma once

#include "win32.h"

#include <cstdint>

#define GDIPLUS_API extern "C" __attribute__((visibility("default")))

namespace Gdiplus {

enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
};

enum DebugEventLevel { DebugEventLevelFatal, DebugEventLevelWarning };
typedef void(WINAPI* DebugEventProc)(DebugEventLevel level, CHAR* message);
typedef Status(WINAPI* NotificationHookProc)(ULONG_PTR* token);
typedef void(WINAPI* NotificationUnhookProc)(ULONG_PTR token);

struct GdiplusStartupInput {
    uint32_t GdiplusVersion;
    DebugEventProc DebugEventCallback;
    BOOL SuppressBackgroundThread;
    BOOL SuppressExternalCodecs;

    GdiplusStartupInput(DebugEventProc callback = nullptr, BOOL suppressBackgroundThread = FALSE,
                        BOOL suppressExternalCodecs = FALSE)
        : GdiplusVersion(1),
          DebugEventCallback(callback),
          SuppressBackgroundThread(suppressBackgroundThread),
          SuppressExternalCodecs(suppressExternalCodecs) {}
};

// Filled when the caller suppresses the background thread: the caller then runs
// the library's notification hook itself (here it does nothing and answers Ok).
struct GdiplusStartupOutput {
    NotificationHookProc NotificationHook;
    NotificationUnhookProc NotificationUnhook;
};


typedef float REAL;
typedef DWORD ARGB;

enum FillMode { FillModeAlternate = 0, FillModeWinding = 1 };
enum SmoothingMode {
    SmoothingModeInvalid = -1,
    SmoothingModeDefault = 0,
    SmoothingModeHighSpeed = 1,
    SmoothingModeHighQuality = 2,
    SmoothingModeNone = 3,
    SmoothingModeAntiAlias = 4,
};
enum FlushIntention { FlushIntentionFlush = 0, FlushIntentionSync = 1 };
enum Unit { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2, UnitPoint = 3 };
enum DashStyle {
    DashStyleSolid = 0,
    DashStyleDash = 1,
    DashStyleDot = 2,
    DashStyleDashDot = 3,
    DashStyleDashDotDot = 4,
    DashStyleCustom = 5,
};
enum LineCap { LineCapFlat = 0, LineCapSquare = 1, LineCapRound = 2, LineCapTriangle = 3 };
enum DashCap { DashCapFlat = 0, DashCapRound = 2, DashCapTriangle = 3 };
enum LineJoin { LineJoinMiter = 0, LineJoinBevel = 1, LineJoinRound = 2, LineJoinMiterClipped = 3 };
enum PenAlignment { PenAlignmentCenter = 0, PenAlignmentInset = 1 };
enum HatchStyle {
    HatchStyleHorizontal = 0,
    HatchStyleVertical = 1,
    HatchStyleForwardDiagonal = 2,
    HatchStyleBackwardDiagonal = 3,
    HatchStyleCross = 4,
    HatchStyleDiagonalCross = 5,
};
// Point types of a path: a start, a line or a Bézier point, with flags above.
enum PathPointType {
    PathPointTypeStart = 0,
    PathPointTypeLine = 1,
    PathPointTypeBezier = 3,
    PathPointTypePathTypeMask = 0x07,
    PathPointTypeDashMode = 0x10,
    PathPointTypePathMarker = 0x20,
    PathPointTypeCloseSubpath = 0x80,
};
// Records of an enhanced metafile keep their own record numbers here.
typedef int EmfPlusRecordType;

struct PointF {
    REAL X = 0, Y = 0;
    PointF() = default;
    PointF(REAL x, REAL y) : X(x), Y(y) {}
};
struct Point {
    INT X = 0, Y = 0;
    Point() = default;
    Point(INT x, INT y) : X(x), Y(y) {}
};
struct RectF {
    REAL X = 0, Y = 0, Width = 0, Height = 0;
    RectF() = default;
    RectF(REAL x, REAL y, REAL w, REAL h) : X(x), Y(y), Width(w), Height(h) {}
};

class Color {
public:
    Color() = default;
    Color(BYTE r, BYTE g, BYTE b) : argb_(MakeARGB(255, r, g, b)) {}
    Color(BYTE a, BYTE r, BYTE g, BYTE b) : argb_(MakeARGB(a, r, g, b)) {}
    Color(ARGB argb) : argb_(argb) {}
    ARGB GetValue() const { return argb_; }
    BYTE GetA() const { return static_cast<BYTE>(argb_ >> 24); }
    BYTE GetR() const { return static_cast<BYTE>(argb_ >> 16); }
    BYTE GetG() const { return static_cast<BYTE>(argb_ >> 8); }
    BYTE GetB() const { return static_cast<BYTE>(argb_); }
    static ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b) {
        return (ARGB(a) << 24) | (ARGB(r) << 16) | (ARGB(g) << 8) | ARGB(b);
    }

private:
    ARGB argb_ = 0xFF000000;
};

// Called for each record of an enumerated metafile: the record's type, flags (0 for enhanced
// metafile records), the size and bytes of its data (after its 8-byte type and size), and the
// caller's value. Answering FALSE ends the enumeration.
typedef BOOL(CALLBACK* EnumerateMetafileProc)(EmfPlusRecordType type, UINT flags, UINT dataSize, const BYTE* data,
                                              void* callbackData);

enum TextRenderingHint {
    TextRenderingHintSystemDefault = 0,
    TextRenderingHintSingleBitPerPixelGridFit = 1,
    TextRenderingHintSingleBitPerPixel = 2,
    TextRenderingHintAntiAliasGridFit = 3,
    TextRenderingHintAntiAlias = 4,
    TextRenderingHintClearTypeGridFit = 5,
};
enum FontStyle {
    FontStyleRegular = 0,
    FontStyleBold = 1,
    FontStyleItalic = 2,
    FontStyleBoldItalic = 3,
    FontStyleUnderline = 4,
    FontStyleStrikeout = 8,
};
enum StringAlignment { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };
// Opaque objects of the flat calls.
class GpGraphics;
class GpPath;
class GpPen;
class GpBrush;
class GpMetafile;
class GpImageAttributes;
class GpFontFamily;
class GpFont;
class GpStringFormat;
class GpFontCollection;
typedef GpBrush GpSolidFill;
typedef GpBrush GpHatch;

}  // namespace Gdiplus

namespace Gdiplus {
// Starts the library (version 1 only). token and input must not be null.
GDIPLUS_API Status WINAPI GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                                         GdiplusStartupOutput* output);
// Ends one start-up; the last one makes the library not ready again.
GDIPLUS_API void WINAPI GdiplusShutdown(ULONG_PTR token);
}  // namespace Gdiplus
// Callable with or without the namespace.
using Gdiplus::GdiplusShutdown;
using Gdiplus::GdiplusStartup;

// ---- flat calls ------------------------------------------------------------------------------
//
// Objects are made and deleted by their calls. Null objects and pointers, NaN coordinates and
// bad lengths answer InvalidParameter, a DC that is gone Win32Error; nothing is drawn then.
// Coordinates are the DC's logical units; widths and points keep the GDI layer's limits.

// Graphics on a DC: draws into its pixels, clipped by its clip region, mapped by its whole
// logical-to-device transform.
GDIPLUS_API Gdiplus::Status WINAPI GdipCreateFromHDC(HDC hdc, Gdiplus::GpGraphics** out);
GDIPLUS_API Gdiplus::Status WINAPI GdipDeleteGraphics(Gdiplus::GpGraphics* g);
GDIPLUS_API Gdiplus::Status WINAPI GdipFlush(Gdiplus::GpGraphics* g, Gdiplus::FlushIntention intention);
GDIPLUS_API Gdiplus::Status WINAPI GdipSetSmoothingMode(Gdiplus::GpGraphics* g, Gdiplus::SmoothingMode mode);
GDIPLUS_API Gdiplus::Status WINAPI GdipGetSmoothingMode(Gdiplus::GpGraphics* g, Gdiplus::SmoothingMode* mode);
GDIPLUS_API Gdiplus::Status WINAPI GdipFillPath(Gdiplus::GpGraphics* g, Gdiplus::GpBrush* brush, Gdiplus::GpPath* path);
GDIPLUS_API Gdiplus::Status WINAPI GdipDrawPath(Gdiplus::GpGraphics* g, Gdiplus::GpPen* pen, Gdiplus::GpPath* path);
GDIPLUS_API Gdiplus::Status WINAPI GdipFillEllipse(Gdiplus::GpGraphics* g, Gdiplus::GpBrush* brush, Gdiplus::REAL x,
                                                   Gdiplus::REAL y, Gdiplus::REAL w, Gdiplus::REAL h);
GDIPLUS_API Gdiplus::Status WINAPI GdipDrawEllipse(Gdiplus::GpGraphics* g, Gdiplus::GpPen* pen, Gdiplus::REAL x,
                                                   Gdiplus::REAL y, Gdiplus::REAL w, Gdiplus::REAL h);
GDIPLUS_API Gdiplus::Status WINAPI GdipFillRectangle(Gdiplus::GpGraphics* g, Gdiplus::GpBrush* brush, Gdiplus::REAL x,
                                                     Gdiplus::REAL y, Gdiplus::REAL w, Gdiplus::REAL h);
GDIPLUS_API Gdiplus::Status WINAPI GdipDrawRectangle(Gdiplus::GpGraphics* g, Gdiplus::GpPen* pen, Gdiplus::REAL x,
                                                     Gdiplus::REAL y, Gdiplus::REAL w, Gdiplus::REAL h);
GDIPLUS_API Gdiplus::Status WINAPI GdipDrawLine(Gdiplus::GpGraphics* g, Gdiplus::GpPen* pen, Gdiplus::REAL x1,
                                                Gdiplus::REAL y1, Gdiplus::REAL x2, Gdiplus::REAL y2);

// Paths of points and point types (a start, lines, Béziers in threes, close flags).
GDIPLUS_API Gdiplus::Status WINAPI GdipCreatePath(Gdiplus::FillMode mode, Gdiplus::GpPath** out);
GDIPLUS_API Gdiplus::Status WINAPI GdipCreatePath2(const Gdiplus::PointF* pts, const BYTE* types, INT count,
                                                   Gdiplus::FillMode mode, Gdiplus::GpPath** out);
GDIPLUS_API Gdiplus::Status WINAPI GdipCreatePath2I(const Gdiplus::Point* pts, const BYTE* types, INT count,
                                                    Gdiplus::FillMode mode, Gdiplus::GpPath** out);
GDIPLUS_API Gdiplus::Status WINAPI GdipDeletePath(Gdiplus::GpPath* path);
GDIPLUS_API Gdiplus::Status WINAPI GdipSetPathFillMode(Gdiplus::GpPath* path, Gdiplus::FillMode mode);
GDIPLUS_API Gdiplus::Status WINAPI GdipGetPathFillMode(Gdiplus::GpPath* path, Gdiplus::FillMode* mode);
GDIPLUS_API Gdiplus::Status WINAPI GdipGetPointCount(Gdiplus::GpPath* path, INT* count);
GDIPLUS_API Gdiplus::Status WINAPI GdipAddPathLine(Gdiplus::GpPath* path, Gdiplus::REAL x1, Gdiplus::REAL y1,
                                                   Gdiplus::REAL x2, Gdiplus::REAL y2);
GDIPLUS_API Gdiplus::Status WINAPI GdipAddPathBezier(Gdiplus::GpPath* path, Gdiplus::REAL x1, Gdiplus::REAL y1,
                                                     Gdiplus::REAL x2, Gdiplus::REAL y2, Gdiplus::REAL x3,
                                                     Gdiplus::REAL y3, Gdiplus::REAL x4, Gdiplus::REAL y4);
GDIPLUS_API Gdiplus::Status WINAPI GdipAddPathRectangle(Gdiplus::GpPath* path, Gdiplus::REAL x, Gdiplus::REAL y,
                                                        Gdiplus::REAL w, Gdiplus::REAL h);
GDIPLUS_API Gdiplus::Status WINAPI GdipAddPathEllipse(Gdiplus::GpPath* path, Gdiplus::REAL x, Gdiplus::REAL y,
                                                      Gdiplus::REAL w, Gdiplus::REAL h);
GDIPLUS_API Gdiplus::Status WINAPI GdipClosePathFigure(Gdiplus::GpPath* path);
GDIPLUS_API Gdiplus::Status WINAPI GdipStartPathFigure(Gdiplus::GpPath* path);

// Pens of a colour or a brush.
GDIPLUS_API Gdiplus::Status WINAPI GdipCreatePen1(Gdiplus::ARGB colour, Gdiplus::REAL width, Gdiplus::Unit unit,
                                                  Gdiplus::GpPen** out);
GDIPLUS_API Gdiplus::Status WINAPI GdipCreatePen2(Gdiplus::GpBrush* brush, Gdiplus::REAL width, Gdiplus::Unit unit,
                                                  Gdiplus::GpPen** out);
GDIPLUS_API Gdiplus::Status WINAPI GdipDeletePen(Gdiplus::GpPen* pen);
GDIPLUS_API Gdiplus::Status WINAPI GdipSetPenWidth(Gdiplus::GpPen* pen, Gdiplus::REAL width);
GDIPLUS_API Gdiplus::Status WINAPI GdipGetPenWidth(Gdiplus::GpPen* pen, Gdiplus::REAL* width);
GDIPLUS_API Gdiplus::Status WINAPI GdipSetPenColor(Gdiplus::GpPen* pen, Gdiplus::ARGB colour);
GDIPLUS_API Gdiplus::Status WINAPI GdipSetPenBrushFill(Gdiplus::GpPen* pen, Gdiplus::GpBrush* brush);
GDIPLUS_API Gdiplus::Status WINAPI GdipSetPenDashStyle(Gdiplus::GpPen* pen, Gdiplus::DashStyle style);
GDIPLUS_API Gdiplus::Status WINAPI GdipGetPenDashStyle(Gdiplus::GpPen* pen, Gdiplus::DashStyle* style);
// Dash and gap lengths in pen widths; every length must be positive.
GDIPLUS_API Gdiplus::Status WINAPI GdipSetPenDashArray(Gdiplus::GpPen* pen, const Gdiplus::REAL* dashes, INT count);
GDIPLUS_API Gdiplus::Status WINAPI GdipSetPenMode(Gdiplus::GpPen* pen, Gdiplus::PenAlignment alignment);
GDIPLUS_API Gdiplus::Status WINAPI GdipSetPenStartCap(Gdiplus::GpPen* pen, Gdiplus::LineCap cap);
GDIPLUS_API Gdiplus::Status WINAPI GdipSetPenEndCap(Gdiplus::GpPen* pen, Gdiplus::LineCap cap);
GDIPLUS_API Gdiplus::Status WINAPI GdipSetPenDashCap197819(Gdiplus::GpPen* pen, Gdiplus::DashCap cap);
GDIPLUS_API Gdiplus::Status WINAPI GdipSetPenLineJoin(Gdiplus::GpPen* pen, Gdiplus::LineJoin join);
GDIPLUS_API Gdiplus::Status WINAPI GdipSetPenMiterLimit(Gdiplus::GpPen* pen, Gdiplus::REAL limit);
GDIPLUS_API Gdiplus::Status WINAPI GdipGetPenMiterLimit(Gdiplus::GpPen* pen, Gdiplus::REAL* limit);

// Brushes.
GDIPLUS_API Gdiplus::Status WINAPI GdipCreateSolidFill(Gdiplus::ARGB colour, Gdiplus::GpSolidFill** out);
GDIPLUS_API Gdiplus::Status WINAPI GdipCreateHatchBrush(Gdiplus::HatchStyle style, Gdiplus::ARGB fore,
                                                        Gdiplus::ARGB back, Gdiplus::GpHatch** out);
GDIPLUS_API Gdiplus::Status WINAPI GdipDeleteBrush(Gdiplus::GpBrush* brush);

// Metafiles: an enhanced metafile handle the caller keeps (unless deleteEmf), enumerated record
// by record onto a destination parallelogram of three points (top-left, top-right, bottom-left).
GDIPLUS_API Gdiplus::Status WINAPI GdipCreateMetafileFromEmf(HENHMETAFILE emf, BOOL deleteEmf,
                                                             Gdiplus::GpMetafile** out);
GDIPLUS_API Gdiplus::Status WINAPI GdipDisposeImage(Gdiplus::GpMetafile* image);
GDIPLUS_API Gdiplus::Status WINAPI GdipGetImageWidth(Gdiplus::GpMetafile* image, UINT* width);
GDIPLUS_API Gdiplus::Status WINAPI GdipGetImageHeight(Gdiplus::GpMetafile* image, UINT* height);
GDIPLUS_API Gdiplus::Status WINAPI GdipEnumerateMetafileDestPoints(Gdiplus::GpGraphics* g,
                                                                   const Gdiplus::GpMetafile* metafile,
                                                                   const Gdiplus::PointF* dest, INT count,
                                                                   Gdiplus::EnumerateMetafileProc callback,
                                                                   void* callbackData,
                                                                   const Gdiplus::GpImageAttributes* attributes);
GDIPLUS_API Gdiplus::Status WINAPI GdipEnumerateMetafileDestPointsI(Gdiplus::GpGraphics* g,
                                                                    const Gdiplus::GpMetafile* metafile,
                                                                    const Gdiplus::Point* dest, INT count,
                                                                    Gdiplus::EnumerateMetafileProc callback,
                                                                    void* callbackData,
                                                                    const Gdiplus::GpImageAttributes* attributes);
// Plays one record (inside an enumeration of that metafile) through the enumerating DC.
GDIPLUS_API Gdiplus::Status WINAPI GdipPlayMetafileRecord(const Gdiplus::GpMetafile* metafile,
                                                          Gdiplus::EmfPlusRecordType type, UINT flags, UINT dataSize,
                                                          const BYTE* data);

#include "gdiplus/GdiplusWrappers.h"

// ---- text --------------------------------------------------------------------------------
//
// Families are the platform layer's faces: a Windows face name maps as GDI maps it ("Arial"
// to a metric-compatible free face); a name that maps to no installed face answers
// FontFamilyNotFound, so the caller can fall back to the generic sans-serif family. Text is
// laid out in lines at line feeds (carriage returns are dropped) with the advances GDI gives
// the same face, so widths agree with GetTextExtentPoint32A; it is drawn anti-aliased under
// hints 3 and 4 and aliased otherwise.
GDIPLUS_API Gdiplus::Status WINAPI GdipSetTextRenderingHint(Gdiplus::GpGraphics* g, Gdiplus::TextRenderingHint hint);
GDIPLUS_API Gdiplus::Status WINAPI GdipGetTextRenderingHint(Gdiplus::GpGraphics* g, Gdiplus::TextRenderingHint* hint);
GDIPLUS_API Gdiplus::Status WINAPI GdipCreateFontFamilyFromName(const WCHAR* name, Gdiplus::GpFontCollection* collection,
                                                                Gdiplus::GpFontFamily** out);
GDIPLUS_API Gdiplus::Status WINAPI GdipGetGenericFontFamilySansSerif(Gdiplus::GpFontFamily** out);
GDIPLUS_API Gdiplus::Status WINAPI GdipDeleteFontFamily(Gdiplus::GpFontFamily* family);
// emSize in the unit (UnitPoint: points at the drawing DC's vertical resolution; UnitPixel or
// UnitWorld: logical units).
GDIPLUS_API Gdiplus::Status WINAPI GdipCreateFont(const Gdiplus::GpFontFamily* family, Gdiplus::REAL emSize, INT style,
                                                  Gdiplus::Unit unit, Gdiplus::GpFont** out);
GDIPLUS_API Gdiplus::Status WINAPI GdipDeleteFont(Gdiplus::GpFont* font);
GDIPLUS_API Gdiplus::Status WINAPI GdipCreateStringFormat(INT flags, WORD language, Gdiplus::GpStringFormat** out);
GDIPLUS_API Gdiplus::Status WINAPI GdipSetStringFormatAlign(Gdiplus::GpStringFormat* format, Gdiplus::StringAlignment align);
GDIPLUS_API Gdiplus::Status WINAPI GdipSetStringFormatLineAlign(Gdiplus::GpStringFormat* format,
                                                                Gdiplus::StringAlignment align);
GDIPLUS_API Gdiplus::Status WINAPI GdipDeleteStringFormat(Gdiplus::GpStringFormat* format);
// length -1: up to the terminating zero. The layout rectangle's width and height place the
// lines by the format's alignments; a zero width or height leaves that axis at the origin.
GDIPLUS_API Gdiplus::Status WINAPI GdipDrawString(Gdiplus::GpGraphics* g, const WCHAR* text, INT length,
                                                  const Gdiplus::GpFont* font, const Gdiplus::RectF* layout,
                                                  const Gdiplus::GpStringFormat* format, const Gdiplus::GpBrush* brush);
GDIPLUS_API Gdiplus::Status WINAPI GdipMeasureString(Gdiplus::GpGraphics* g, const WCHAR* text, INT length,
                                                     const Gdiplus::GpFont* font, const Gdiplus::RectF* layout,
                                                     const Gdiplus::GpStringFormat* format, Gdiplus::RectF* bounds,
                                                     INT* codepointsFitted, INT* linesFilled);
