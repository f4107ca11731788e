// The objects behind the flat calls' pointers, and the checks every call makes on them.
#pragma once

#include "Startup_p.h"
#include "xform_p.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Gdiplus {

// Largest path drawn at once, in points; larger ones answer OutOfMemory.
constexpr std::size_t kMaxPathPoints = std::size_t(1) << 22;
// Widest pen, in device pixels: wider pens answer ValueOverflow, so no stroke keeps cairo busy.
constexpr double kMaxPenWidth = 16384;
// Longest dash array.
constexpr int kMaxDashes = 64;

class GpBrush {
public:
    enum class Kind { Solid, Hatch } kind = Kind::Solid;
    ARGB colour = 0xFF000000;  // solid colour, or the hatch's foreground
    ARGB back = 0xFF000000;    // hatch background
    HatchStyle hatch = HatchStyleHorizontal;
};

class GpPen {
public:
    REAL width = 1;
    GpBrush fill;  // a copy: the pen keeps no pointer to the caller's brush
    DashStyle dash = DashStyleSolid;
    std::vector<REAL> dashes;  // custom lengths, in pen widths
    PenAlignment alignment = PenAlignmentCenter;
    LineCap startCap = LineCapFlat, endCap = LineCapFlat;
    DashCap dashCap = DashCapFlat;
    LineJoin join = LineJoinMiter;
    REAL miterLimit = 10;
};

class GpPath {
public:
    std::vector<PointF> pts;
    std::vector<BYTE> types;
    FillMode fillMode = FillModeAlternate;
    bool newFigure = true;  // the next point added starts a figure
};

class GpGraphics {
public:
    HDC hdc = nullptr;
    SmoothingMode smoothing = SmoothingModeNone;
    TextRenderingHint textHint = TextRenderingHintSystemDefault;
    std::vector<uint32_t> scratch;  // premultiplied ARGB of the rectangle being drawn
    std::vector<uint8_t> coverage;  // or its coverage alone, for a solid colour
};

class GpMetafile {
public:
    HENHMETAFILE emf = nullptr;
    bool owns = false;
    // The enumeration under way, for GdipPlayMetafileRecord.
    HDC playingOn = nullptr;
    void* handleTable = nullptr;
    int handleCount = 0;
};

}  // namespace Gdiplus

namespace lh::win32 {
struct DrawContext;
}

namespace lh::gdiplus {

// Composes one colour through an 8-bit coverage block (rectangle `r` of the target, rows
// `stride` bytes apart) into the target inside its clip region, as solid fills are.
void composeTextCoverage(const lh::win32::DrawContext& d, const std::vector<uint8_t>& coverage, int stride,
                         const RECT& r, Gdiplus::ARGB colour);

// Device-space figures of a path: flattened polylines and whether each is closed.
struct Figures {
    std::vector<std::vector<lh::win32::PointD>> polys;
    std::vector<bool> closed;
    // The mapped points with their types, curves unflattened, while no figure was cut.
    std::vector<lh::win32::PointD> pts;
    std::vector<BYTE> types;
    bool exact = false;
};

// Figures of a path's points mapped by `toDevice`; false for NaN or infinite coordinates.
bool figuresOf(const Gdiplus::GpPath& path, const lh::win32::XformD& toDevice, Figures& out);

}  // namespace lh::gdiplus
