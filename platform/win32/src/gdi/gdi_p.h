// GDI internals: the objects behind GDI handles, the pixel targets DCs draw
// into, and the window-DC entry points the window manager uses.
#pragma once

#include "handles_p.h"
#include "region_p.h"
#include "surface_p.h"
#include "xform_p.h"
#include "win32/gdi.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace lh::win32 {

// ---- for the window manager --------------------------------------------------------

// A DC drawing into the window's part of its top-level surface. wholeWindow
// puts the DC's origin at the window's top-left corner (GetWindowDC), otherwise
// at the client area's. extraClip (surface coordinates) limits it further:
// BeginPaint passes the update region. hwnd null makes a screen DC (GetDC(NULL)),
// which draws into the screen overlay. Answers null when the window is unknown.
LHW32_API HDC createWindowDC(HWND hwnd, bool wholeWindow, const Region* extraClip);
// A DC for the whole screen (GetDC(NULL)); it draws into the screen overlay.
LHW32_API HDC createScreenDC();
// Frees a DC made by createWindowDC or createScreenDC (ReleaseDC, EndPaint). False for other DCs.
LHW32_API bool releaseWindowDC(HDC hdc);
// Hands what a window DC drew so far to the presenter, as a release would,
// keeping the DC: drawing that spans many frames inside one paint shows as it goes.
LHW32_API void presentWindowDC(HDC hdc);
// The window a DC was made for (null for memory and screen DCs or invalid handles).
LHW32_API HWND windowOfDC(HDC hdc);
// The region object behind an HRGN (for SetWindowRgn, InvalidateRgn, ...), or null.
LHW32_API std::shared_ptr<Region> regionOf(HRGN rgn);
// A new HRGN holding a copy of the region.
LHW32_API HRGN createRegionHandle(const Region& region);

// ---- objects ---------------------------------------------------------------------------

// Largest side and size of a bitmap; larger requests are refused before allocating.
constexpr int kMaxBitmapSide = 1 << 15;
// Coordinates are kept within 27 bits, as GDI keeps them, so arithmetic on them cannot overflow.
constexpr int kMaxCoordinate = 1 << 27;
constexpr uint64_t kMaxBitmapBytes = uint64_t(1) << 31;

// Adds or subtracts as 32-bit two's complement, wrapping as the GDI does, without signed overflow.
inline LONG wrapAdd(LONG a, int b) { return static_cast<LONG>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline LONG wrapSub(LONG a, int b) { return static_cast<LONG>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

class DCObject;
class PrinterCanvas;

// A bitmap: a device-dependent bitmap (32-bit or 1-bit) or a DIB section in its own format.
class BitmapObject : public HandleObject {
public:
    BitmapObject() : HandleObject(HandleKind::Bitmap) {}
    ~BitmapObject() override;

    int width = 0;
    int height = 0;       // always positive
    int bpp = 32;         // 1, 4, 8, 16, 24, 32
    bool topDown = true;  // DIB sections are bottom-up unless made with a negative height
    bool dib = false;
    int stride = 0;       // bytes per row, DWORD aligned (WORD aligned rows in GetBitmapBits)
    uint8_t* bits = nullptr;
    std::size_t bytes = 0;
    std::vector<RGBQUAD> colours;               // colour table for 1..8 bits
    std::array<uint32_t, 3> masks{0, 0, 0};     // red, green, blue masks for 16 and 32 bits
    bool bitfields = false;
    BITMAPINFOHEADER header{};                  // what the DIB section was made with
    bool stock = false;
    HDC selectedInto = nullptr;

    uint8_t* rowPtr(int y) const {
        int r = topDown ? y : height - 1 - y;
        return bits + static_cast<std::ptrdiff_t>(r) * stride;
    }
};

class PenObject : public HandleObject {
public:
    PenObject() : HandleObject(HandleKind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF colour = 0;
    bool stock = false;
    bool dcPen = false;
    // Pens made by ExtCreatePen: the whole style (type, end cap, join), the brush and dashes.
    bool extended = false;
    DWORD extStyle = 0;
    UINT brushStyle = BS_SOLID;
    ULONG_PTR hatch = 0;
    std::vector<DWORD> styleEntries;
};

class BrushObject : public HandleObject {
public:
    BrushObject() : HandleObject(HandleKind::Brush) {}
    int style = BS_SOLID;
    COLORREF colour = 0;
    int hatch = 0;
    // Pattern brushes: the pattern's pixels as 0x00RRGGBB, or bits for a mono pattern.
    int patWidth = 0;
    int patHeight = 0;
    std::vector<uint32_t> pattern;
    bool monoPattern = false;  // pattern holds 0/1: 0 draws the text colour, 1 the background colour
    HBITMAP patternBitmap = nullptr;
    bool stock = false;
    bool dcBrush = false;
};

class FontFace;
class FontObject : public HandleObject {
public:
    FontObject() : HandleObject(HandleKind::Font) {}
    LOGFONTA log{};
    bool stock = false;
    std::shared_ptr<FontFace> face;  // resolved on first use
    std::mutex faceMutex;
};

class RegionObject : public HandleObject {
public:
    RegionObject() : HandleObject(HandleKind::Region), region(std::make_shared<Region>()) {}
    std::shared_ptr<Region> region;
};

class PaletteObject : public HandleObject {
public:
    PaletteObject() : HandleObject(HandleKind::Palette) {}
    std::vector<PALETTEENTRY> entries;
    bool stock = false;
};

// ---- pixel targets -----------------------------------------------------------------------

// Pixels that drawing reads and writes: a bitmap's bits or a window surface.
// Values are in the target's own format (an index for 1..8 bits, 0x00RRGGBB
// for 24 and 32 bits, the packed value for 16 bits); ROPs work on those values.
struct LHW32_API PixelTarget {
    int width = 0;
    int height = 0;
    int bpp = 32;
    uint8_t* bits = nullptr;
    std::ptrdiff_t stride = 0;  // from one row to the next one down (negative for bottom-up)
    const RGBQUAD* colours = nullptr;
    int colourCount = 0;
    std::array<uint32_t, 3> masks{0x00FF0000, 0x0000FF00, 0x000000FF};

    uint8_t* row(int y) const { return bits + static_cast<std::ptrdiff_t>(y) * stride; }
    uint32_t get(int x, int y) const;
    void set(int x, int y, uint32_t value) const;
    // A COLORREF-style colour (0x00BBGGRR) to the nearest value of this target, and back.
    uint32_t valueOf(COLORREF colour) const;
    COLORREF colourOf(uint32_t value) const;
    // A monochrome bitmap in GDI's sense: 1 bit with a black and white table (a 1-bit
    // DIB section with other colours converts through its table instead).
    bool mono() const {
        return bpp == 1 && colourCount == 2 && colours[0].rgbRed == 0 && colours[0].rgbGreen == 0 &&
               colours[0].rgbBlue == 0 && colours[1].rgbRed == 255 && colours[1].rgbGreen == 255 &&
               colours[1].rgbBlue == 255;
    }
    uint32_t valueMask() const { return bpp >= 32 ? 0x00FFFFFFu : ((1u << (bpp == 24 ? 24 : bpp)) - 1); }
};

PixelTarget targetOf(const BitmapObject& bm);

// ---- DCs -------------------------------------------------------------------------------------

enum class DCKind { Memory, Window, Screen, Info, Printer };

struct DCState {
    HBITMAP bitmap = nullptr;
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    HFONT font = nullptr;
    HPALETTE palette = nullptr;
    COLORREF textColour = 0x00000000;
    COLORREF bkColour = 0x00FFFFFF;
    COLORREF dcBrushColour = 0x00FFFFFF;
    COLORREF dcPenColour = 0x00000000;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int polyFillMode = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    UINT textAlign = TA_LEFT | TA_TOP;
    int charExtra = 0;
    int mapMode = MM_TEXT;
    POINT viewportOrg{0, 0};
    POINT windowOrg{0, 0};
    SIZE viewportExt{1, 1};
    SIZE windowExt{1, 1};
    POINT brushOrg{0, 0};
    POINT position{0, 0};
    bool hasClip = false;
    Region clip;  // device coordinates (relative to the DC's origin)

    // ---- world transforms, paths, miter limit (gdi_xform.cpp, gdi_path.cpp) ----
    int graphicsMode = 1;  // GM_COMPATIBLE
    XformD world;          // logical to page space (GM_ADVANCED only)
    // Page space to device space after the window and viewport; set only while a metafile
    // is played record by record, so the DC maps the metafile's coordinates as it does.
    bool hasBase = false;
    XformD base;
    PointD pxPerMm{96 / 25.4, 96 / 25.4};  // for the metric mapping modes
    float miterLimit = 10.0f;
    struct Path {
        std::vector<PointD> pts;  // device coordinates
        std::vector<BYTE> types;  // PT_MOVETO, PT_LINETO, PT_BEZIERTO, | PT_CLOSEFIGURE
        bool bracket = false;     // between BeginPath and EndPath
        bool figure = false;      // a LineTo continues the last figure
        POINT figureStart{};      // where the open figure began (logical), the position after closing it
        bool done = false;        // EndPath ended a bracket: the path can be used
        unsigned generation = 0;  // bumped on every change
    } path;
};

class LHW32_API DCObject : public HandleObject {
public:
    DCObject() : HandleObject(HandleKind::DC) {}
    ~DCObject() override;

    DCKind dcKind = DCKind::Memory;
    std::recursive_mutex mutex;
    DCState state;
    std::vector<DCState> saved;

    // Window and screen DCs.
    HWND hwnd = nullptr;
    std::shared_ptr<Surface> surface;
    POINT origin{0, 0};  // where the DC's (0,0) lies on the surface
    Region visible;      // surface coordinates

    // Printer DCs: the page and document they draw on (printer_p.h).
    std::shared_ptr<PrinterCanvas> printer;

    // Logical to device (DC-relative) coordinates.
    POINT toDevice(int x, int y) const;
    // The whole logical-to-device transform, unrounded, and whether it is more than the
    // integer window-to-viewport mapping (a world transform, a playback base, a metric mode).
    XformD logicalToDevice() const;
    bool advancedMapping() const;
    PointD toDeviceD(double x, double y) const { return logicalToDevice().apply(x, y); }
    // A rotating or shearing transform: shapes are drawn as their outlines.
    bool rotated() const { return advancedMapping() && !logicalToDevice().axisAligned(); }
    POINT toLogical(int x, int y) const;
    bool scaled() const { return state.mapMode != MM_TEXT; }
    int scaleX(int v) const;
    int scaleY(int v) const;
    // The device-space size of the DC's drawing area (bitmap or window size).
    SIZE deviceSize();
};

LHW32_API std::shared_ptr<DCObject> dcOf(HDC hdc);
std::shared_ptr<BitmapObject> bitmapOf(HBITMAP h);
std::shared_ptr<PenObject> penOf(HPEN h);
std::shared_ptr<BrushObject> brushOf(HBRUSH h);
std::shared_ptr<FontObject> fontOf(HFONT h);
std::shared_ptr<PaletteObject> paletteOf(HPALETTE h);

// The brush or pen to use for the DC's DC_BRUSH/DC_PEN selections resolved.
COLORREF brushColourOf(const DCObject& dc, const BrushObject& b);
COLORREF penColourOf(const DCObject& dc, const PenObject& p);

// ---- painting helpers (gdi_paint.cpp) ----------------------------------------------------------

// Applies a ROP2 to a pen value and a destination value.
uint32_t applyRop2(int rop2, uint32_t pen, uint32_t dst, uint32_t mask);
// Applies a ROP3 index (bits 16..23 of a raster operation) to pattern, source and destination.
uint32_t applyRop3(uint8_t rop, uint32_t pat, uint32_t src, uint32_t dst);
inline bool ropUsesSource(uint8_t rop) { return ((rop >> 2) & 0x33) != (rop & 0x33); }
inline bool ropUsesPattern(uint8_t rop) { return ((rop >> 4) & 0x0F) != (rop & 0x0F); }
inline bool ropUsesDest(uint8_t rop) { return ((rop >> 1) & 0x55) != (rop & 0x55); }

// The value of a brush at target pixel (x, y): a pattern evaluated against the brush origin.
struct BrushPaint {
    bool null = true;
    bool solid = true;
    uint32_t value = 0;
    int w = 0, h = 0;
    std::vector<uint32_t> values;  // pattern as target values
    std::vector<uint8_t> background;  // hatch brushes: 1 where the pattern shows the background
    bool skipBackground = false;      // hatch background left alone (TRANSPARENT mode in shapes)
    int orgX = 0, orgY = 0;
    bool isBackground(int x, int y) const {
        if (solid || background.empty())
            return false;
        int px = ((x - orgX) % w + w) % w, py = ((y - orgY) % h + h) % h;
        return background[static_cast<std::size_t>(py) * w + px] != 0;
    }
    uint32_t at(int x, int y) const {
        if (solid)
            return value;
        int px = ((x - orgX) % w + w) % w, py = ((y - orgY) % h + h) % h;
        return values[static_cast<std::size_t>(py) * w + px];
    }
};
// forShapes: hatch backgrounds follow the DC's background mode (blits always draw them).
BrushPaint brushPaint(const DCObject& dc, const PixelTarget& t, HBRUSH brush, POINT offset, bool forShapes);
// A pen's colour as a solid paint.
BrushPaint solidPaint(const PixelTarget& t, COLORREF colour);

// Everything one drawing call needs, with the DC and its pixels locked.
struct DrawContext {
    std::shared_ptr<DCObject> dc;
    std::unique_lock<std::recursive_mutex> dcLock;
    std::shared_ptr<Surface> surface;
    std::unique_lock<std::recursive_mutex> surfaceLock;
    std::shared_ptr<BitmapObject> bitmap;
    PixelTarget target;
    Region clip;       // target coordinates
    POINT offset{0, 0};  // device (DC-relative) to target coordinates
    // Logical point to target coordinates.
    POINT map(int x, int y) const {
        POINT p = dc->toDevice(x, y);
        auto clamp = [](long long v) {
            return static_cast<LONG>(v < -kMaxCoordinate ? -kMaxCoordinate : v > kMaxCoordinate ? kMaxCoordinate : v);
        };
        return {clamp(static_cast<long long>(p.x) + offset.x), clamp(static_cast<long long>(p.y) + offset.y)};
    }
    // The clip's bounds grown by `margin`: what shapes need to produce.
    RECT limit(int margin) const {
        RECT b = clip.bounds();
        return {b.left - margin, b.top - margin, b.right + margin, b.bottom + margin};
    }
};
// Locks the DC and its pixels. False (and ERROR_INVALID_HANDLE) for an invalid DC;
// true with an empty clip when there is nothing to draw into.
LHW32_API bool beginDraw(HDC hdc, DrawContext& ctx);
// beginDraw for two DCs, taking their locks in one global order (DCs by handle value, then their
// surfaces by address), so two threads drawing between the same DCs in opposite directions
// cannot deadlock. False (and ERROR_INVALID_HANDLE) when either DC is invalid.
bool beginDrawPair(HDC first, DrawContext& a, HDC second, DrawContext& b);

// Fills every pixel of `area` (target coordinates) with the brush through the ROP2, inside clip.
void fillArea(const PixelTarget& t, const Region& area, const Region& clip, const BrushPaint& paint, int rop2);
// Same with a ROP3 (PatBlt).
void patArea(const PixelTarget& t, const Region& area, const Region& clip, const BrushPaint& paint, uint8_t rop3);

// Shapes as pixel regions (device coordinates), following GDI's coverage.
// `limit` (optional) keeps only the rows and columns inside it, so a shape far
// larger than what can be drawn costs no more than the drawable part. Without a
// limit, shapes taller than kMaxShapeRows come out empty (callers refuse them first).
constexpr int kMaxShapeRows = 1 << 16;
Region ellipseRegion(int left, int top, int right, int bottom, const RECT* limit = nullptr);
Region roundRectRegion(int left, int top, int right, int bottom, int ew, int eh, const RECT* limit = nullptr);
LHW32_API Region polygonRegion(const std::vector<std::vector<POINT>>& polys, int fillMode,
                               const RECT* limit = nullptr);

// ---- paths (gdi_path.cpp) and the shape helpers they draw with (gdi_shape.cpp) ----------------

// Strokes target-coordinate points with the DC's pen; fills a target region with its brush.
void strokeTargetPolyline(DrawContext& d, const std::vector<POINT>& pts, bool closed);
void fillTargetRegion(DrawContext& d, const Region& area);
// The figures of a path (device coordinates), Béziers flattened, as polylines; closed tells
// which figures end with a close.
void flattenPath(const DCState::Path& path, std::vector<std::vector<PointD>>& figures, std::vector<bool>& closed);
// A shape call while a path bracket is open, or under a rotating transform: records or draws
// the outline that `build` makes. Answers true when it took the call (result in `ok`).
class PathBuilder;
bool shapeThroughPath(HDC hdc, bool fill, bool stroke, BOOL& ok, const std::function<bool(PathBuilder&)>& build);

}  // namespace lh::win32
