// Draws the create module's decorations into the dist tree:
//   Contents\Common\ClipArts\<theme>\*.emf, *.wmf   clip art, and ClipArts.xml
//   Contents\Create\Frames\*.vlf                    layered frames
//   Contents\Create\Shapes\*.jpg                    grey mask shapes
//   Contents\Create\Borders\*.jpg                   grey-mask (JPEG) frames
// and a thumbnail BMP of each into a second folder, which the album lists
// of flsmake name.
//
//   decorgen DIST THUMBS
#include "MetafileWriter.h"

#include "editing/MetafileShape.h"
#include "gdiplus/Gdiplus.h"
#include "orlo/OrloDLL.h"
#include "../fx/SamplePhoto.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace mfwrite;

namespace {

// All thumbnails share this size. The photo, frame and mask are brought to it before blending, so
// they line up pixel for pixel.
constexpr int kThumbW = 96, kThumbH = 72;

// The Orlo and metafile loaders get Windows paths, while the C++ side keeps host paths.
// "/tmp/a.emf" becomes "Z:\tmp\a.emf"; only an absolute host path yields a path rooted at the
// drive.
std::string windowsPath(const fs::path& host) {
    std::string out = "Z:" + host.string();
    for (char& c : out)
        if (c == '/')
            c = '\\';
    return out;
}

bool writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.string().c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts because buffered bytes may fail only when they are flushed.
    return std::fclose(f) == 0 && ok;
}

// Pixel access of 24- and 8-bit packed DIBs, y from the top.
struct Dib {
    // Dib locks the handle for its own lifetime and does not own the memory. Let it go out of
    // scope before the handle is freed or passed on, and do not copy it, since each copy would
    // unlock again. With a null handle p stays null and the sizes stay 0, so loops over w and ht
    // do nothing.
    HGLOBAL h = nullptr;
    uint8_t* p = nullptr;
    int w = 0, ht = 0, bits = 0, row = 0, offset = 0;
    explicit Dib(HGLOBAL dib) : h(dib) {
        p = dib ? static_cast<uint8_t*>(GlobalLock(dib)) : nullptr;
        if (!p)
            return;
        auto* hd = reinterpret_cast<BITMAPINFOHEADER*>(p);
        w = hd->biWidth, ht = hd->biHeight, bits = hd->biBitCount;
        // Rows are padded to four bytes: 90 pixels at 8 bits are 720 bits, which round up to 23
        // words or 92 bytes.
        row = ((w * bits + 31) / 32) * 4;
        // An 8-bit picture has 256 palette entries of four bytes between the header and the
        // pixels.
        offset = int(hd->biSize) + (bits == 8 ? 1024 : 0);
    }
    ~Dib() {
        if (p)
            GlobalUnlock(h);
    }
    // Rows are stored bottom up, so y = 0 addresses the last one. There is no range check: x and y
    // must lie inside the picture, and p must be set.
    uint8_t* at(int x, int y) const { return p + offset + size_t(ht - 1 - y) * row + size_t(x) * (bits / 8); }
};

// An 8-bit picture whose value is the share of each pixel's 4 x 4 samples
// (in 0..1 picture coordinates) for which `inside` holds, times 255.
HGLOBAL coverage(int w, int h, const std::function<bool(double, double)>& inside, bool invert = false) {
    // The caller owns the returned handle. If it cannot be locked it is handed back as it came,
    // possibly null.
    HGLOBAL dib = OrloDibNew(w, h, 8, 72, 0);
    Dib d(dib);
    if (!d.p)
        return dib;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int n = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    n += inside((x + (sx + 0.5) / 4) / w, (y + (sy + 0.5) / 4) / h) ? 1 : 0;
            // Integer scaling keeps both ends exact: 16 hits give 255, 8 give 127 and none gives
            // 0. Pixels on an edge thus get a grey step instead of a jagged border.
            const int v = n * 255 / 16;
            *d.at(x, y) = uint8_t(invert ? 255 - v : v);
        }
    return dib;
}

bool inHeart(double x, double y) {
    // The classic implicit heart, scaled into the unit square.
    const double X = (x - 0.5) * 2.5, Y = (0.55 - y) * 2.5;
    const double a = X * X + Y * Y - 1;
    return a * a * a - X * X * Y * Y * Y <= 0;
}

bool inStar(double x, double y, int points, double inner) {
    // Even-odd test against the star's outline of 2 * points corners.
    const int n = 2 * points;
    bool in = false;
    // j trails i by one corner and starts at the last, which closes the outline.
    for (int i = 0, j = n - 1; i < n; j = i++) {
        auto corner = [&](int k, double& cx, double& cy) {
            // The first corner points straight up, as y grows downwards. Even corners lie at
            // radius 0.48 and odd ones at 0.48 * inner: with inner 0.45 that is 0.216.
            const double a = -M_PI / 2 + M_PI * k / points, r = k % 2 ? 0.48 * inner : 0.48;
            cx = 0.5 + r * std::cos(a);
            cy = 0.53 + r * std::sin(a);
        };
        double xi, yi, xj, yj;
        corner(i, xi, yi);
        corner(j, xj, yj);
        // An edge counts only if its ends lie on different sides of y. That also skips level
        // edges, for which the division would be by zero. Each crossing to the right of x flips
        // the result.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            in = !in;
    }
    return in;
}

// ---- clip art ----

struct ClipArt {
    // The theme is the folder under ClipArts and the prefix of the thumbnail's name. It has to
    // match a Path entry in ClipArts.xml.
    const char* theme;
    const char* file;
    std::vector<uint8_t> bytes;
};

// Starts at the right-hand point for phase 0 and goes clockwise on screen, without repeating the
// first point, since Polygon closes itself. Rounding, not truncation, keeps the ring symmetric
// about its centre.
std::vector<Pt> circlePoints(int cx, int cy, int r, int n, double phase = 0) {
    std::vector<Pt> p;
    for (int i = 0; i < n; ++i) {
        const double a = phase + 2 * M_PI * i / n;
        p.push_back({cx + int(std::lround(r * std::cos(a))), cy + int(std::lround(r * std::sin(a)))});
    }
    return p;
}

std::vector<uint8_t> sun() {
    EmfWriter e(200, 200);
    const uint32_t rays = e.ExtPen(kPsGeometric | kPsSolid | kPsEndcapRound, 10, kBsSolid, rgb(240, 170, 20));
    e.Select(rays);
    // Twelve rays, 30 degrees apart. They start at radius 55, and the round caps of the 10-wide
    // pen reach in to 50. The disc drawn afterwards covers those ends, its outline reaching out to
    // 54, so the order matters.
    for (int i = 0; i < 12; ++i) {
        const double a = 2 * M_PI * i / 12;
        e.MoveTo(100 + int(55 * std::cos(a)), 100 + int(55 * std::sin(a)));
        e.LineTo(100 + int(92 * std::cos(a)), 100 + int(92 * std::sin(a)));
    }
    const uint32_t edge = e.Pen(kPsSolid, 4, rgb(220, 120, 10));
    const uint32_t fill = e.Brush(kBsSolid, rgb(255, 210, 40));
    e.Select(edge).Select(fill).Ellipse(48, 48, 152, 152);
    return e.Finish();
}

std::vector<uint8_t> flower() {
    EmfWriter e(200, 240);
    e.Select(e.ExtPen(kPsGeometric | kPsSolid | kPsEndcapFlat, 8, kBsSolid, rgb(40, 140, 50)));
    // The stem comes first so that the petals hide its upper end.
    e.MoveTo(100, 120).BezierTo({{90, 160}, {115, 200}, {100, 236}});
    e.Select(e.Pen(kPsSolid, 2, rgb(30, 110, 40))).Select(e.Brush(kBsSolid, rgb(70, 180, 70)));
    // The path starts and ends at (100, 190), on the stem. Only what lies between BeginPath and
    // EndPath is filled, using the pen and brush current at StrokeAndFillPath.
    e.BeginPath().MoveTo(100, 190).BezierTo({{130, 160}, {170, 170}, {178, 150}}).BezierTo(
        {{160, 190}, {130, 200}, {100, 190}});
    e.CloseFigure().EndPath().StrokeAndFillPath();
    e.Select(e.Pen(kPsSolid, 2, rgb(170, 40, 90))).Select(e.Brush(kBsSolid, rgb(240, 90, 150)));
    for (int i = 0; i < 6; ++i) {
        const double a = 2 * M_PI * i / 6;
        // Six circles of radius 30 sit on a ring of radius 38, so neighbours overlap and each
        // later petal covers part of the one before. The hatched centre goes over them all.
        const int cx = 100 + int(38 * std::cos(a)), cy = 80 + int(38 * std::sin(a));
        e.Ellipse(cx - 30, cy - 30, cx + 30, cy + 30);
    }
    e.Select(e.Pen(kPsSolid, 2, rgb(160, 100, 0))).Select(e.Brush(kBsHatched, rgb(200, 120, 0), kHsDiagCross));
    e.Ellipse(76, 56, 124, 104);
    return e.Finish();
}

std::vector<uint8_t> leaf() {
    EmfWriter e(200, 200);
    e.Select(e.Pen(kPsSolid, 3, rgb(20, 90, 30))).Select(e.Brush(kBsSolid, rgb(90, 170, 60)));
    // Two curves run from the stalk to the tip and back, and the midrib is drawn over the filled
    // leaf with a dashed pen.
    e.BeginPath().MoveTo(20, 180).BezierTo({{20, 60}, {100, 20}, {185, 15}}).BezierTo(
        {{180, 100}, {140, 180}, {20, 180}});
    e.CloseFigure().EndPath().StrokeAndFillPath();
    e.Select(e.ExtPen(kPsGeometric | kPsDash | kPsEndcapRound, 3, kBsSolid, rgb(230, 250, 200)));
    e.MoveTo(24, 176).BezierTo({{70, 120}, {120, 70}, {170, 28}});
    return e.Finish();
}

std::vector<uint8_t> tree() {
    EmfWriter e(200, 240);
    e.Select(e.Pen(kPsSolid, 2, rgb(80, 50, 20))).Select(e.Brush(kBsHatched, rgb(120, 70, 30), kHsVertical));
    e.Rectangle(86, 160, 114, 236);
    e.Select(e.Pen(kPsSolid, 3, rgb(20, 90, 40))).Select(e.Brush(kBsSolid, rgb(50, 150, 70)));
    // The three triangles overlap. In winding mode the overlaps stay filled, while alternate mode
    // would leave them empty. This relies on all three being listed in the same direction, top,
    // right, left.
    e.FillMode(kWinding);
    e.PolyPolygon({{{100, 8}, {150, 80}, {50, 80}}, {{100, 50}, {165, 130}, {35, 130}},
                   {{100, 95}, {180, 180}, {20, 180}}});
    return e.Finish();
}

std::vector<uint8_t> cloud() {
    WmfWriter w(200, 120);
    w.Select(w.Pen(kPsSolid, 3, rgb(90, 120, 170)));
    w.Select(w.Brush(kBsSolid, rgb(235, 242, 252)));
    // All shapes share one pen and brush, and each later one paints over the outlines beneath it.
    // The order therefore decides which edges remain visible.
    w.Ellipse(10, 50, 90, 110).Ellipse(50, 20, 130, 100).Ellipse(100, 35, 170, 100).Ellipse(120, 60, 190, 112);
    w.Rectangle(45, 75, 160, 110);
    return w.Placeable();
}

std::vector<uint8_t> balloon() {
    EmfWriter e(160, 240);
    // The user style takes its pattern from the last argument: 6 units drawn, 3 left out.
    e.Select(e.ExtPen(kPsGeometric | kPsUserStyle | kPsEndcapFlat, 2, kBsSolid, rgb(90, 90, 90), 0, {6, 3}));
    e.MoveTo(80, 150).BezierTo({{60, 180}, {100, 200}, {80, 236}});
    e.Select(e.Pen(kPsSolid, 3, rgb(170, 20, 30))).Select(e.Brush(kBsSolid, rgb(230, 50, 60)));
    // The control points at x = -10 and 170 lie outside the picture, but the curves do not:
    // halfway they reach x = 20 and x = 140. The second curve ends on the start point, so the
    // outline is closed without CloseFigure.
    e.BeginPath().MoveTo(80, 150).BezierTo({{-10, 110}, {10, 8}, {80, 8}}).BezierTo({{150, 8}, {170, 110}, {80, 150}});
    e.EndPath().StrokeAndFillPath();
    // The null pen drops the outline, leaving a plain highlight. A visible pen must be selected
    // again before the knot.
    e.Select(e.Pen(kPsNull, 0, 0)).Select(e.Brush(kBsSolid, rgb(255, 170, 170)));
    e.Ellipse(44, 30, 64, 60);
    e.Select(e.Pen(kPsSolid, 1, rgb(170, 20, 30))).Select(e.Brush(kBsSolid, rgb(200, 30, 40)));
    e.Polygon({{72, 150}, {88, 150}, {92, 160}, {68, 160}});
    return e.Finish();
}

std::vector<uint8_t> star() {
    EmfWriter e(200, 200);
    std::vector<Pt> p;
    for (int i = 0; i < 10; ++i) {
        // Ten corners, 36 degrees apart, alternate between radius 95 and 40, beginning at the top
        // with (100, 10).
        const double a = -M_PI / 2 + M_PI * i / 5, r = i % 2 ? 40 : 95;
        p.push_back({100 + int(r * std::cos(a)), 105 + int(r * std::sin(a))});
    }
    e.Select(e.ExtPen(kPsGeometric | kPsSolid | kPsJoinMiter, 6, kBsSolid, rgb(200, 130, 0)));
    e.Select(e.Brush(kBsSolid, rgb(255, 220, 60)));
    e.Polygon(p);
    return e.Finish();
}

std::vector<uint8_t> heart() {
    EmfWriter e(200, 180);
    e.Select(e.Pen(kPsSolid, 5, rgb(150, 0, 40))).Select(e.Brush(kBsSolid, rgb(220, 30, 70)));
    // The right half mirrors the left about x = 100, so each pair of x values adds up to 200, such
    // as 20 and 180. Change both halves together to keep the heart even.
    e.BeginPath().MoveTo(100, 170).BezierTo({{20, 110}, {0, 60}, {30, 25}}).BezierTo({{60, -5}, {95, 20}, {100, 45}});
    e.BezierTo({{105, 20}, {140, -5}, {170, 25}}).BezierTo({{200, 60}, {180, 110}, {100, 170}});
    e.CloseFigure().EndPath().StrokeAndFillPath();
    return e.Finish();
}

std::vector<uint8_t> gift() {
    EmfWriter e(200, 200);
    e.Select(e.Pen(kPsSolid, 3, rgb(20, 60, 130))).Select(e.Brush(kBsHatched, rgb(40, 90, 200), kHsBDiagonal));
    e.Rectangle(25, 70, 175, 190);
    // Only the brush changes here: the lid keeps the dark blue outline of the box.
    e.Select(e.Brush(kBsSolid, rgb(60, 120, 220))).Rectangle(15, 50, 185, 78);
    e.Select(e.Pen(kPsNull, 0, 0)).Select(e.Brush(kBsSolid, rgb(230, 40, 50)));
    e.Rectangle(90, 50, 110, 190);
    e.Select(e.ExtPen(kPsGeometric | kPsSolid | kPsEndcapRound | kPsJoinRound, 8, kBsSolid, rgb(230, 40, 50)));
    // Both loops start and end at the knot, (100, 50). The MoveTo in between begins a second
    // figure inside the same path, and StrokePath draws the outlines without filling the loops.
    e.BeginPath().MoveTo(100, 50).BezierTo({{60, 0}, {40, 40}, {100, 50}}).MoveTo(100, 50).BezierTo(
        {{140, 0}, {160, 40}, {100, 50}});
    e.EndPath().StrokePath();
    return e.Finish();
}

std::vector<uint8_t> arrow() {
    EmfWriter e(240, 120);
    e.Select(e.ExtPen(kPsGeometric | kPsSolid | kPsJoinBevel, 5, kBsSolid, rgb(20, 80, 40)));
    e.Select(e.Brush(kBsSolid, rgb(60, 180, 90)));
    // The seven corners mirror about y = 60, and Polygon joins the last to the first.
    e.Polygon({{5, 40}, {150, 40}, {150, 8}, {234, 60}, {150, 112}, {150, 80}, {5, 80}});
    return e.Finish();
}

std::vector<uint8_t> check() {
    EmfWriter e(200, 200);
    e.Select(e.Pen(kPsSolid, 2, rgb(30, 30, 30))).Select(e.Brush(kBsSolid, rgb(250, 250, 250)));
    e.RoundRect(8, 8, 192, 192, 40, 40);
    e.Select(e.ExtPen(kPsGeometric | kPsSolid | kPsEndcapRound | kPsJoinRound, 22, kBsSolid, rgb(30, 160, 60)));
    // A polyline is left open and unfilled, so just the thick stroke with its round ends shows
    // over the box.
    e.Polyline({{45, 105}, {85, 150}, {160, 55}});
    return e.Finish();
}

std::vector<uint8_t> speech() {
    EmfWriter e(220, 180);
    e.Select(e.ExtPen(kPsGeometric | kPsDashDot | kPsEndcapFlat, 4, kBsSolid, rgb(40, 40, 120)));
    e.Select(e.Brush(kBsSolid, rgb(255, 255, 230)));
    // Lines and curves share one path, so the bubble and its tail become a single outline. The
    // tail is the detour from (90, 120) over (40, 170) to (55, 120), and the last curve returns to
    // the start.
    e.BeginPath().MoveTo(40, 10).LineTo(180, 10).BezierTo({{215, 10}, {215, 120}, {180, 120}}).LineTo(90, 120);
    e.LineTo(40, 170).LineTo(55, 120).BezierTo({{5, 120}, {5, 10}, {40, 10}});
    e.CloseFigure().EndPath().StrokeAndFillPath();
    return e.Finish();
}

std::vector<uint8_t> badge() {
    EmfWriter e(200, 200);
    e.Select(e.Pen(kPsSolid, 3, rgb(120, 80, 0))).Select(e.Brush(kBsSolid, rgb(230, 180, 40)));
    // With 24 corners, one every 15 degrees, the rim looks nearly round yet keeps visible facets.
    e.Polygon(circlePoints(100, 100, 95, 24));
    e.Select(e.ExtPen(kPsGeometric | kPsDot, 3, kBsSolid, rgb(120, 80, 0)));
    e.Select(e.Brush(kBsHatched, rgb(200, 140, 0), kHsCross));
    e.Ellipse(30, 30, 170, 170);
    return e.Finish();
}

std::vector<uint8_t> ribbon() {
    EmfWriter e(240, 120);
    // The pen itself is hatched: the style and hatch describe the brush that fills the stroke.
    e.Select(e.ExtPen(kPsGeometric | kPsSolid, 4, kBsHatched, rgb(90, 0, 90), kHsHorizontal));
    e.Select(e.Brush(kBsSolid, rgb(170, 60, 170)));
    e.Polygon({{5, 30}, {50, 30}, {50, 100}, {5, 100}, {25, 65}});
    e.Polygon({{235, 30}, {190, 30}, {190, 100}, {235, 100}, {215, 65}});
    e.Select(e.Brush(kBsSolid, rgb(210, 90, 210)));
    // The band is drawn after the two tails and begins at x = 40 and ends at x = 200, so it covers
    // their inner ends at 50 and 190.
    e.BeginPath().MoveTo(40, 20).BezierTo({{100, 0}, {140, 0}, {200, 20}}).LineTo(200, 90).BezierTo(
        {{140, 70}, {100, 70}, {40, 90}});
    e.CloseFigure().EndPath().StrokeAndFillPath();
    return e.Finish();
}

// ---- frames, shapes and borders ----

// A layered frame: `paint` colours the frame, `window` says which points lie
// in the photo's window (mask 0 there, 255 on the frame).
bool writeFrame(const fs::path& path, int w, int h, const std::function<uint32_t(int, int)>& paint,
                const std::function<bool(double, double)>& window) {
    HGLOBAL image = OrloDibNew(w, h, 24, 72, 0);
    {
        // The inner scope unlocks the picture before its handle goes to OrloDibConvertToImage.
        Dib d(image);
        if (!d.p)
            return false;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t c = paint(x, y);
                uint8_t* p = d.at(x, y);
                // Colours come from rgb() with red lowest, while 24-bit DIB pixels store blue
                // first, hence the reversed order.
                p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
            }
    }
    // Inverted, because window describes the opening: points inside it must become 0. The mask has
    // the same size as the frame's colours.
    HGLOBAL mask = coverage(w, h, window, true);
    HGLOBAL doc = OrloDibConvertToImage(image);
    if (!doc || !mask)
        return false;
    {
        auto* d = static_cast<LayeredImage*>(GlobalLock(doc));
        // The layer's existing mask is freed before its field is overwritten, since nothing else
        // here would hold that handle afterwards. From then on the new mask belongs to doc and is
        // not freed on its own.
        GlobalFree(OrloHandleFromField(d->layers[0].mask));
        d->layers[0].mask = OrloFieldFromHandle(mask);
        GlobalUnlock(doc);
    }
    const int ok = OrloSaveFileAsImage(doc, windowsPath(path).c_str(), ORLO_FMT_VLF, nullptr);
    OrloImageDelete(doc);
    return ok != 0;
}

bool writeGrey(const fs::path& path, HGLOBAL grey) {
    OrloSaveOptions options{92, 0, 0};
    // A null picture counts as failure. Otherwise the picture is freed whether or not saving
    // works, so the caller must not use the handle again.
    const int ok = grey && OrloSaveFile(grey, windowsPath(path).c_str(), ORLO_FMT_JPEG_OPTIONS, &options);
    if (grey)
        GlobalFree(grey);
    return ok != 0;
}

// ---- thumbnails ----

HGLOBAL whiteThumb() { return OrloDibNew(kThumbW, kThumbH, 24, 72, RGB(255, 255, 255)); }

// `over` (24-bit, mask 8-bit, both thumbnail sized) laid over `under`.
void blend(HGLOBAL under, HGLOBAL over, HGLOBAL mask, int x0, int y0, uint32_t flat = 0xFFFFFFFF) {
    // A null `over` leaves o empty, which is fine when `flat` is given, because the pixels then
    // come from that colour alone. The default value of `flat` means that no flat colour is set.
    Dib u(under), o(over), m(mask);
    if (!u.p || !m.p)
        return;
    for (int y = 0; y < m.ht; ++y)
        for (int x = 0; x < m.w; ++x) {
            const int X = x0 + x, Y = y0 + y;
            // The mask may hang over the edge of `under`; those pixels are skipped.
            if (X < 0 || Y < 0 || X >= u.w || Y >= u.ht)
                continue;
            const int a = *m.at(x, y);
            uint8_t* d = u.at(X, Y);
            for (int c = 0; c < 3; ++c) {
                // `flat` is ordered like rgb(), red lowest, so channel 0, blue, is taken from bits
                // 16 to 23.
                const int s = flat != 0xFFFFFFFF ? int((flat >> (8 * (2 - c))) & 0xFF) : o.at(x, y)[c];
                // Weighted mean, with 127 added for rounding. A mask of 255 gives s exactly and 0
                // leaves d unchanged; s = 200 over d = 100 at a = 128 gives 150.
                d[c] = uint8_t((s * a + d[c] * (255 - a) + 127) / 255);
            }
        }
}

bool saveThumb(const fs::path& path, HGLOBAL dib) {
    // Takes over the picture as writeGrey does: it is freed on success and on failure.
    const int ok = dib && OrloSaveFile(dib, windowsPath(path).c_str(), ORLO_FMT_BMP, nullptr);
    if (dib)
        GlobalFree(dib);
    return ok != 0;
}

bool clipArtThumb(const fs::path& file, const fs::path& thumb) {
    MetafileShape shape;
    const std::string p = windowsPath(file);
    // Load's result is not looked at: a missing or non-positive native size is what tells that the
    // file could not be read.
    shape.Load(p.c_str());
    SIZE native{};
    if (!shape.GetNativeSize(&native) || native.cx <= 0 || native.cy <= 0) {
        std::fprintf(stderr, "decorgen: %s does not load as a metafile\n", p.c_str());
        return false;
    }
    // Fits the drawing into 88 x 64, keeping its proportions. A native size of 176 x 88 gives f =
    // 0.5 and a picture of 88 x 44, placed at (4, 14).
    const double f = std::min(double(kThumbW - 8) / native.cx, double(kThumbH - 8) / native.cy);
    // A very long, thin drawing could round down to nothing, so each side is at least one pixel.
    const int w = std::max(1, int(native.cx * f)), h = std::max(1, int(native.cy * f));
    HGLOBAL image = shape.GetImage(w, h);
    // GetMask is given no size, so it follows the GetImage call. The blend reads both at the same
    // coordinates, so they have to match in size.
    HGLOBAL mask = shape.GetMask();
    HGLOBAL out = whiteThumb();
    if (!image || !mask) {
        std::fprintf(stderr, "decorgen: %s does not render at %d x %d\n", p.c_str(), w, h);
        for (HGLOBAL b : {out, image, mask})
            if (b)
                GlobalFree(b);
        return false;
    }
    blend(out, image, mask, (kThumbW - w) / 2, (kThumbH - h) / 2);
    GlobalFree(image);
    GlobalFree(mask);
    // saveThumb frees `out`, so only the image and the mask are released here.
    return saveThumb(thumb, out);
}

// The sample photo under a frame, or cut to a shape, or under a white border.
bool decorationThumb(const fs::path& file, const fs::path& thumb, int kind) {
    HGLOBAL photo = fxtool::MakeSamplePhoto(kThumbW, kThumbH);
    const std::string p = windowsPath(file);
    bool ok = false;
    // Kind 0 is a layered frame, 1 a mask shape, and any other value a border. All are read back
    // from the finished file, so the thumbnail also shows that the file can be opened.
    if (kind == 0) {
        HGLOBAL doc = OrloLoadVlfFileAsImage(p.c_str());
        if (doc) {
            auto* d = static_cast<LayeredImage*>(GlobalLock(doc));
            // The resampled pictures are made while the document is locked and alive, because it
            // is deleted before the blend.
            HGLOBAL image = OrloDibResampleHQ(OrloHandleFromField(d->layers[0].image), kThumbW, kThumbH);
            HGLOBAL mask = OrloDibResampleHQ(OrloHandleFromField(d->layers[0].mask), kThumbW, kThumbH);
            GlobalUnlock(doc);
            OrloImageDelete(doc);
            blend(photo, image, mask, 0, 0);
            ok = image && mask;
            if (image)
                GlobalFree(image);
            if (mask)
                GlobalFree(mask);
        }
    } else {
        HGLOBAL grey = OrloOpenFile(p.c_str(), 0, 0);
        // The grey conversion gives one byte per pixel, as the mask in blend needs. Each step is
        // skipped when the one before returned null, so a single test of the mask covers all
        // three.
        HGLOBAL g8 = grey ? OrloDibConvertTrueColorToGrayScale(grey) : nullptr;
        HGLOBAL mask = g8 ? OrloDibResampleHQ(g8, kThumbW, kThumbH) : nullptr;
        if (mask && kind == 1) {
            // The shape keeps the photo where it is light: white elsewhere.
            Dib m(mask);
            for (int y = 0; y < m.ht; ++y)
                for (int x = 0; x < m.w; ++x)
                    *m.at(x, y) = uint8_t(255 - *m.at(x, y));
        }
        if (mask)
            blend(photo, nullptr, mask, 0, 0, 0xFFFFFF);
        ok = mask != nullptr;
        for (HGLOBAL h : {grey, g8, mask})
            if (h)
                GlobalFree(h);
    }
    return ok && saveThumb(thumb, photo);
}

}  // namespace

// Returns 2 for wrong arguments, 1 if the drawing library does not start or anything could not be
// written, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: decorgen DIST THUMBS\n");
        return 2;
    }
    const fs::path dist = argv[1], thumbs = argv[2];
    const fs::path clipArts = dist / "Contents" / "Common" / "ClipArts";
    const fs::path create = dist / "Contents" / "Create";
    std::error_code ec;
    for (const fs::path& d : {clipArts / "Nature", clipArts / "Party", clipArts / "Signs", create / "Frames",
                              create / "Shapes", create / "Borders", thumbs})
        fs::create_directories(d, ec);

    Gdiplus::GdiplusStartupInput in;
    ULONG_PTR token = 0;
    // Started before the first thumbnail is drawn and shut down after the last. Both earlier
    // returns come before a successful start, so they need no shutdown.
    if (Gdiplus::GdiplusStartup(&token, &in, nullptr) != Gdiplus::Ok) {
        std::fprintf(stderr, "decorgen: the drawing library does not start\n");
        return 1;
    }
    int failures = 0;
    // Counts the failure and carries on, so one run names every file that went wrong.
    auto fail = [&](const fs::path& p) {
        std::fprintf(stderr, "decorgen: cannot write %s\n", p.string().c_str());
        ++failures;
    };

    const ClipArt art[] = {
        {"Nature", "Sun.emf", sun()},       {"Nature", "Flower.emf", flower()}, {"Nature", "Leaf.emf", leaf()},
        {"Nature", "Tree.emf", tree()},     {"Nature", "Cloud.wmf", cloud()},   {"Party", "Balloon.emf", balloon()},
        {"Party", "Star.emf", star()},      {"Party", "Heart.emf", heart()},    {"Party", "Gift.emf", gift()},
        {"Signs", "Arrow.emf", arrow()},    {"Signs", "Check.emf", check()},    {"Signs", "Speech.emf", speech()},
        {"Signs", "Badge.emf", badge()},    {"Signs", "Ribbon.emf", ribbon()},
    };
    for (const ClipArt& a : art) {
        const fs::path file = clipArts / a.theme / a.file;
        if (!writeBytes(file, a.bytes))
            fail(file);
        // Theme and file stem form the name, as in Nature_Sun.bmp, which keeps the thumbnails
        // apart in their single folder.
        const fs::path thumb = thumbs / (std::string(a.theme) + "_" + fs::path(a.file).stem().string() + ".bmp");
        if (!clipArtThumb(file, thumb))
            fail(thumb);
    }
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- The clip-art themes: each album file's title and the name the panel shows for it. -->\n"
        "<ClipArts>\n"
        "  <Theme><Path>Nature</Path><Name>Nature and Garden</Name></Theme>\n"
        "  <Theme><Path>Party</Path><Name>Party Time</Name></Theme>\n"
        "  <Theme><Path>Signs</Path><Name>Signs and Symbols</Name></Theme>\n"
        "</ClipArts>\n";
    if (!writeBytes(clipArts / "ClipArts.xml", std::vector<uint8_t>(xml.begin(), xml.end())))
        fail(clipArts / "ClipArts.xml");

    // Layered frames: 800 x 600 with a window the photo fills.
    struct Frame {
        // `paint` works in pixels of the 800 x 600 frame and `window` in 0..1 coordinates, so
        // changing the frame's size alters the pattern but not the window's proportions.
        const char* file;
        std::function<uint32_t(int, int)> paint;
        std::function<bool(double, double)> window;
    };
    const Frame frames[] = {
        {"Wood.vlf",
         [](int x, int y) {
             // Grain runs from -20 to 20 and repeats about every 126 pixels across. The inner sine
             // shifts it by up to 3 radians as y changes, which bends the stripes. Red stays
             // within 110..150, clear of the byte's limits.
             const int grain = int(20 * std::sin(x * 0.05 + std::sin(y * 0.02) * 3));
             return rgb(130 + grain, 80 + grain / 2, 40);
         },
         [](double x, double y) { return x > 0.1 && x < 0.9 && y > 0.12 && y < 0.88; }},
        {"Gold.vlf",
         [](int x, int y) {
             // Depends on x + y, so the bands run diagonally, about 157 pixels apart along x.
             // Shine is at most 60, which keeps red at or below 210.
             const int shine = int(60 * std::abs(std::sin((x + y) * 0.02)));
             return rgb(180 + shine / 2, 140 + shine / 2, 40 + shine / 3);
         },
         [](double x, double y) {
             const double dx = (x - 0.5) / 0.38, dy = (y - 0.5) / 0.36;
             return dx * dx + dy * dy < 1;
         }},
        {"Film.vlf",
         [](int x, int y) {
             // Holes repeat every 50 pixels, 16 to a row. The remainder by 560 lets one test serve
             // both strips: rows 13..29 at the top and 573..589 at the bottom. Both lie outside
             // the window, which starts below row 60.
             const bool hole = (y < 40 || y > 560) && (x % 50) > 15 && (x % 50) < 35 && (y % 560) > 12 &&
                               (y % 560) < 30;
             return hole ? rgb(235, 235, 235) : rgb(25, 25, 28);
         },
         [](double x, double y) { return x > 0.04 && x < 0.96 && y > 0.1 && y < 0.9; }},
    };
    for (const Frame& f : frames) {
        const fs::path file = create / "Frames" / f.file;
        if (!writeFrame(file, 800, 600, f.paint, f.window))
            fail(file);
        const fs::path thumb = thumbs / ("Frames_" + fs::path(f.file).stem().string() + ".bmp");
        if (!decorationThumb(file, thumb, 0))
            fail(thumb);
    }

    // Mask shapes: white keeps the photo.
    struct Grey {
        const char* folder;
        const char* file;
        int w, h;
        std::function<bool(double, double)> inside;
        // Set when `inside` describes the opening and not the white part, as for the borders.
        bool invert;
    };
    const Grey greys[] = {
        {"Shapes", "Oval.jpg", 400, 300,
         [](double x, double y) { return std::pow((x - 0.5) / 0.48, 2) + std::pow((y - 0.5) / 0.48, 2) < 1; }, false},
        {"Shapes", "Heart.jpg", 400, 400, inHeart, false},
        {"Shapes", "Star.jpg", 400, 400, [](double x, double y) { return inStar(x, y, 5, 0.45); }, false},
        {"Shapes", "Rounded.jpg", 400, 300,
         [](double x, double y) {
             // Measures how far a point lies outside an inner box, 0 when within it. The factor
             // 0.75 is 300 / 400 and makes the corners circular in pixels, with a radius of 40
             // both ways.
             const double dx = std::max(0.0, std::abs(x - 0.5) - 0.36), dy = std::max(0.0, std::abs(y - 0.5) - 0.34);
             return std::hypot(dx, dy * 0.75) < 0.1;
         },
         false},
        // Borders: white frames the photo, black shows it.
        {"Borders", "Plain.jpg", 800, 600,
         [](double x, double y) { return x > 0.05 && x < 0.95 && y > 0.066 && y < 0.933; }, true},
        {"Borders", "Scallop.jpg", 800, 600,
         [](double x, double y) {
             // Twelve waves across 800 pixels and nine down 600 are both about 67 pixels long, so
             // the scallops match on all sides. Whole numbers of waves also make the corners meet
             // alike.
             const double wave = 0.02 * std::cos(x * 2 * M_PI * 12), side = 0.02 * std::cos(y * 2 * M_PI * 9);
             return x > 0.07 + side && x < 0.93 - side && y > 0.09 + wave && y < 0.91 - wave;
         },
         true},
        {"Borders", "Vignette.jpg", 800, 600,
         [](double x, double y) { return std::pow((x - 0.5) / 0.47, 2) + std::pow((y - 0.5) / 0.45, 2) < 1; }, true},
    };
    for (const Grey& g : greys) {
        const fs::path file = create / g.folder / g.file;
        HGLOBAL grey = coverage(g.w, g.h, g.inside, g.invert);
        // This replaces every value coverage computed and keeps just the picture. The block ends
        // the lock before writeGrey frees the handle, and a null picture has no rows to visit.
        if (std::string(g.file) == "Vignette.jpg") {
            // Soften the vignette's edge: a wide ramp instead of a line.
            Dib d(grey);
            for (int y = 0; y < d.ht; ++y)
                for (int x = 0; x < d.w; ++x) {
                    // r is 1 on the ellipse. The value is 0 up to r = 0.75 and reaches 255 at
                    // 1.05, so the photo fades out on both sides of the old edge.
                    const double r = std::hypot((x / double(d.w) - 0.5) / 0.47, (y / double(d.ht) - 0.5) / 0.45);
                    *d.at(x, y) = uint8_t(std::clamp((r - 0.75) / 0.3, 0.0, 1.0) * 255);
                }
        }
        // The handle is gone after this call, so the thumbnail below is made from the saved file.
        if (!writeGrey(file, grey))
            fail(file);
        const fs::path thumb = thumbs / (std::string(g.folder) + "_" + fs::path(g.file).stem().string() + ".bmp");
        if (!decorationThumb(file, thumb, std::string(g.folder) == "Shapes" ? 1 : 2))
            fail(thumb);
    }
    Gdiplus::GdiplusShutdown(token);
    return failures ? 1 : 0;
}
