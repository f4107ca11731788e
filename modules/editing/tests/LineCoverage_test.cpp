// The line's one-go coverage (trim, widen, average down) against the same
// steps taken one after another, byte for byte, on awkward 1-bit drawings.
#include "CanvasFixture.h"
#include "TestDocument.h"
#include "editing/DibConvert.h"
#include "editing/PhotoEditWnd.h"
#include "../src/PenRuns.h"

#include "orlo/OrloDLL.h"
#include "pixcraft/Pixcraft.h"
#include "dib/PackedDib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// A 1-bit DIB of w x h whose pixel (x, y from the top) is set where `on` says;
// `padding` also sets the unused bits at the end of every row.
HGLOBAL MakeMono(int w, int h, const std::function<bool(int, int)>& on, bool padding = false) {
    // DIB rows are padded to 4 bytes: 33 pixels need (33 + 31) / 32 = 2 groups of 32 bits, so 8
    // bytes.
    const int rowBytes = ((w + 31) / 32) * 4;
    const SIZE_T headerBytes = sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD);
    // Zeroed memory matters here: the pixel loop only sets bits, and colour table entry 0 stays
    // black without being written.
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, headerBytes + SIZE_T(rowBytes) * h);
    auto* bytes = static_cast<BYTE*>(GlobalLock(dib));
    auto* hdr = reinterpret_cast<BITMAPINFOHEADER*>(bytes);
    hdr->biSize = sizeof(BITMAPINFOHEADER);
    hdr->biWidth = w;
    hdr->biHeight = h;
    hdr->biPlanes = 1;
    hdr->biBitCount = 1;
    hdr->biSizeImage = DWORD(rowBytes) * h;
    hdr->biClrUsed = 2;
    auto* table = reinterpret_cast<RGBQUAD*>(bytes + sizeof(BITMAPINFOHEADER));
    table[1] = {255, 255, 255, 0};
    for (int y = 0; y < h; ++y) {
        // A positive biHeight means the rows are stored bottom-up, so y = 0 from the top is the
        // last row in memory.
        BYTE* row = bytes + headerBytes + SIZE_T(h - 1 - y) * rowBytes;
        // Runs over all the bits of the row, not just w, to reach the padding. `on` is asked only
        // about real pixels, so a pattern never sees x >= w.
        for (int x = 0; x < rowBytes * 8; ++x)
            if (x < w ? on(x, y) : padding)
                row[x / 8] |= BYTE(0x80 >> (x % 8));
    }
    GlobalUnlock(dib);
    return dib;
}

// Trim, 8-bit widening and the high-quality resample, one after another.
HGLOBAL StepByStep(HGLOBAL mono, RECT* box, int w, int h) {
    // TrimMonoDib takes over the handle it is given, so it gets a duplicate and the drawing stays
    // with the caller. It also shrinks *box to what it kept, and gives null when no pixel is set.
    HGLOBAL trimmed = TrimMonoDib(OrloDibDuplicate(mono), box);
    if (!trimmed)
        return nullptr;
    // Unlike the trim, the widening and the resample each leave their input to be freed here.
    HGLOBAL grey = ConvertDibToGray8(trimmed);
    GlobalFree(trimmed);
    HGLOBAL out = grey ? OrloDibResampleHQ(grey, w, h) : nullptr;
    if (grey)
        GlobalFree(grey);
    return out;
}

// Header, colour table and rows of the two DIBs are the same.
std::string Differs(HGLOBAL a, HGLOBAL b) {
    DibView va(a), vb(b);
    if (!va || !vb)
        return "unreadable";
    // headerBytes spans the colour table as well. Once the headers match, so do width and height,
    // which keeps the loops below inside both DIBs.
    if (va.headerBytes != vb.headerBytes || std::memcmp(va.header, vb.header, size_t(va.headerBytes)) != 0)
        return "header or colour table";
    // Reads one byte per pixel, so this suits 8-bit DIBs only. Padding is left out; BytesDiffer is
    // the one that includes it.
    for (int y = 0; y < va.height; ++y)
        for (int x = 0; x < va.width; ++x)
            if (va.row(y)[x] != vb.row(y)[x])
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(va.row(y)[x]) +
                       " vs " + std::to_string(vb.row(y)[x]);
    // Empty means equal. Comparing against "" in the tests makes a failure print the place and
    // both values.
    return "";
}

// Every stored byte of the two DIBs' rows is the same.
std::string BytesDiffer(HGLOBAL a, HGLOBAL b) {
    DibView va(a), vb(b);
    if (!va || !vb || va.rowBytes != vb.rowBytes || va.height != vb.height)
        return "unreadable or of other sizes";
    // x counts bytes rather than pixels, so this works at any depth and also notices a write into
    // the padding.
    for (int y = 0; y < va.height; ++y)
        for (int x = 0; x < va.rowBytes; ++x)
            if (va.row(y)[x] != vb.row(y)[x])
                return "row " + std::to_string(y) + " byte " + std::to_string(x) + ": " +
                       std::to_string(va.row(y)[x]) + " vs " + std::to_string(vb.row(y)[x]);
    return "";
}

// `padding` comes last with a default, so that a table row may leave it out.
struct Case {
    const char* name;
    int w, h;          // the drawing
    RECT box;          // where it sits; may be narrower than the drawing
    int outW, outH;    // the coverage's size
    std::function<bool(int, int)> on;
    bool padding = false;
};

TEST(LineCoverage, OneGoMatchesTheStepsByteForByte) {
    // std::mt19937 gives the same sequence for a seed everywhere, so a failing noise case can be
    // repeated. About a third of the pixels are set.
    std::mt19937 random(46);
    std::vector<bool> noise(size_t(97) * 61);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = random() % 3 == 0;
    // Gives back a test for pixels within r of the segment. The inner lambda copies the end
    // points, because it outlives this call inside a std::function.
    auto thickLine = [](double x0, double y0, double x1, double y1, double r) {
        return [=](int x, int y) {
            const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
            // t is how far along the segment the nearest point lies, and clamping it rounds the
            // ends. With ends (2, 3) and (2998, 3) and r = 3, pixel (0, 3) has t below 0, is
            // measured from (2, 3) at distance 2, and is set. A segment of no length skips the
            // division and becomes a dot.
            double t = len2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            const double ex = x - (x0 + t * dx), ey = y - (y0 + t * dy);
            return ex * ex + ey * ey <= r * r;
        };
    };
    // Each row aims at one awkward spot: a single pixel, borders, two runs in a row, set padding,
    // a box smaller than the drawing. The last one isn't a shrink: its line covers 28 x 28 pixels
    // and goes to 25 x 40, so the height grows.
    const Case cases[] = {
        {"diagonal line, as the tool draws it", 420, 330, {0, 0, 420, 330}, 121, 91, thickLine(60, 60, 360, 270, 30)},
        {"steep line", 120, 700, {0, 0, 120, 700}, 31, 211, thickLine(40, 30, 80, 660, 9)},
        {"one set pixel", 9, 9, {0, 0, 9, 9}, 1, 1, [](int x, int y) { return x == 4 && y == 6; }},
        {"a 3 x 3 dot to 2 x 2", 12, 12, {0, 0, 12, 12}, 2, 2,
         [](int x, int y) { return x >= 3 && x < 6 && y >= 7 && y < 10; }},
        {"everything set", 64, 40, {0, 0, 64, 40}, 21, 13, [](int, int) { return true; }},
        {"set pixels on all four borders", 50, 31, {0, 0, 50, 31}, 16, 10,
         [](int x, int y) { return x == 0 || y == 0 || x == 49 || y == 30; }},
        {"corners only, rows with two runs", 33, 29, {0, 0, 33, 29}, 11, 9,
         [](int x, int y) { return (x < 2 || x > 30) && (y < 2 || y > 26); }},
        {"noise", 97, 61, {0, 0, 97, 61}, 32, 20, [&](int x, int y) { return noise[size_t(y) * 97 + size_t(x)]; }},
        {"noise, odd ratio", 97, 61, {0, 0, 97, 61}, 45, 7,
         [&](int x, int y) { return noise[size_t(y) * 97 + size_t(x)]; }},
        {"padding bits set past the width", 37, 20, {0, 0, 37, 20}, 12, 6, [](int x, int y) { return x > 30 && y > 4; },
         true},
        {"box narrower than the drawing", 80, 40, {10, 5, 60, 30}, 15, 8,
         [](int x, int y) { return (x + y) % 7 < 3 || x > 55; }},
        {"wide and flat", 3001, 7, {0, 0, 3001, 7}, 1000, 2, thickLine(2, 3, 2998, 3, 3)},
        {"not a shrink: the general route", 30, 30, {0, 0, 30, 30}, 25, 40, thickLine(3, 3, 26, 26, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HGLOBAL mono = MakeMono(c.w, c.h, c.on, c.padding);
        // Both routes rewrite the box they are given, so each gets its own copy. The two results
        // are compared below.
        RECT fast = c.box, steps = c.box;
        HGLOBAL quick = SmoothMonoCoverage(mono, &fast, c.outW, c.outH);
        HGLOBAL slow = StepByStep(mono, &steps, c.outW, c.outH);
        // Both must exist before they are compared, and a null pair can't pass as a match.
        ASSERT_TRUE(quick);
        ASSERT_TRUE(slow);
        EXPECT_EQ(Differs(quick, slow), "");
        EXPECT_TRUE(EqualRect(&fast, &steps)) << fast.left << "," << fast.top << "," << fast.right << ","
                                              << fast.bottom;
        // The handle must still open after the call: SmoothMonoCoverage only reads the drawing,
        // and the loop frees it itself.
        EXPECT_TRUE(DibView(mono)) << "the drawing stays the caller's";
        GlobalFree(quick);
        GlobalFree(slow);
        GlobalFree(mono);
    }
}

TEST(LineCoverage, NothingSetGivesNothingAndAnEmptyBox) {
    // 40 pixels take 8 bytes a row, so 24 bits are padding. Those are set while the 40 real pixels
    // stay clear, and a trim that counted padding would find something here.
    HGLOBAL mono = MakeMono(40, 20, [](int x, int) { return x >= 40; }, true);
    RECT box{0, 0, 40, 20};
    EXPECT_EQ(SmoothMonoCoverage(mono, &box, 10, 5), nullptr);
    EXPECT_TRUE(IsRectEmpty(&box));
    // A null drawing must give null too, rather than be read.
    RECT none{};
    EXPECT_EQ(SmoothMonoCoverage(nullptr, &none, 10, 5), nullptr);
    GlobalFree(mono);
}

// The line mask drawn the long way: a device bitmap of the memory DC cleared
// with PatBlt, the pen, the read-back with GetDIBits, then trim, widening and
// (anti-aliased) the resample as separate steps.
HGLOBAL LineTheLongWay(HWND window, int x0, int y0, int x1, int y1, int width, int antialias, RECT* box) {
    // Anti-aliasing draws at three times the size and averages down afterwards. Without it the
    // scale is 1 and the mask is used as drawn.
    const int s = antialias ? 3 : 1;
    // The bitmap starts two pen widths before the line's top-left corner, but not before 0, so a
    // line far out doesn't need a bitmap reaching back to the origin. From (500, 500) with width
    // 20 it starts at (460, 460).
    const int ox = std::max(0, std::min(x0, x1) - 2 * width), oy = std::max(0, std::min(y0, y1) - 2 * width);
    const int X0 = s * (x0 - ox), Y0 = s * (y0 - oy), X1 = s * (x1 - ox), Y1 = s * (y1 - oy), W = s * width;
    // Two pen widths of room past the far end as well. For (500, 500) to (1300, 1100), width 20,
    // tripled: 3 * 840 + 120 = 2640 wide and 3 * 640 + 120 = 2040 high.
    RECT area{0, 0, std::max(X0, X1) + 2 * W, std::max(Y0, Y1) + 2 * W};
    HDC windowDc = GetDC(window);
    HDC dc = CreateCompatibleDC(windowDc);
    ReleaseDC(window, windowDc);
    // Made from the memory DC, not the window's. A fresh memory DC holds a monochrome bitmap, so
    // this one is monochrome too.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, area.right, area.bottom);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    // A new compatible bitmap has undefined contents, and the trim would take leftovers for parts
    // of the line.
    PatBlt(dc, 0, 0, area.right, area.bottom, BLACKNESS);
    HPEN pen = CreatePen(PS_SOLID, W, RGB(255, 255, 255));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    MoveToEx(dc, X0, Y0, nullptr);
    LineTo(dc, X1, Y1);
    // Everything is selected out again before it is deleted. The bitmap must be out of the DC
    // before the read-back too, since GetDIBits requires that.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    SelectObject(dc, oldBitmap);
    HGLOBAL mono = BitmapToPackedDib(dc, bitmap, 1);
    DeleteObject(bitmap);
    DeleteDC(dc);
    *box = area;
    mono = TrimMonoDib(mono, box);
    if (!mono)
        return nullptr;
    // The trimmed box is relative to the bitmap. This moves it to the image's origin, still at
    // scale s.
    OffsetRect(box, s * ox, s * oy);
    HGLOBAL grey = ConvertDibToGray8(mono);
    GlobalFree(mono);
    // Without anti-aliasing s is 1, so the box is already in image pixels and needs no further
    // step.
    if (!grey || !antialias)
        return grey;
    // The final size comes from the line, not from the trimmed bitmap: 800 across with a width of
    // 20 gives 821. Whatever the trim left is stretched or shrunk to exactly that.
    const int nw = std::abs(x1 - x0) + width + 1, nh = std::abs(y1 - y0) + width + 1;
    HGLOBAL smooth = OrloDibResampleHQ(grey, nw, nh);
    GlobalFree(grey);
    // Adding 1 before dividing by 3 rounds to the nearest pixel: 10 gives 3, 11 gives 4. The
    // origin is never below 0, so the division has no negative case. Right and bottom follow from
    // the size, so that the box and the bitmap agree.
    box->left = (box->left + 1) / 3;
    box->top = (box->top + 1) / 3;
    box->right = box->left + nw;
    box->bottom = box->top + nh;
    return smooth;
}

struct LineMask : canvastest::CanvasTest {};

TEST_F(LineMask, TheCanvasLineMatchesTheLongWay) {
    Open(canvastest::TempPath("line.vlf"), 60, 40);
    struct Line {
        int x0, y0, x1, y1, width;
    };
    const Line lines[] = {
        {5, 10, 25, 10, 3},     {20, 20, 30, 20, 5},   {0, 0, 0, 0, 1},      {0, 0, 0, 0, 20},
        {3, 2, 1, 40, 1},       {40, 7, 2, 33, 2},     {500, 500, 1300, 1100, 20},
        {10, 900, 700, 20, 7},  {1, 1, 2, 300, 4},     {-30, 12, 90, -8, 6}, {17, 3, 17, 260, 11},
        // Even and odd pens, every octant, exact diagonals, ends off the
        // layer's corner and a pen wider than its line is long.
        {90, 40, 10, 40, 2},    {40, 90, 40, 10, 8},   {10, 10, 110, 110, 9}, {110, 10, 10, 110, 10},
        {60, 5, 5, 60, 13},     {5, 60, 61, 3, 1},     {-50, -40, 30, 20, 5},  {30, -20, -10, 70, 3},
        {7, 7, 8, 9, 40},       {0, 50, 400, 51, 16},  {50, 0, 51, 400, 15},   {-200, -200, -100, -150, 4},
        // Anti-aliased, a pen wider than the device draws.
        {5, 5, 6, 9, 350},
    };
    // And a spread of others, from a fixed seed.
    std::vector<Line> all(std::begin(lines), std::end(lines));
    std::mt19937 random(88);
    // Coordinates run from -40 to 199, so some lines start or end outside the image. The braces
    // evaluate the calls from left to right, which keeps the sequence the same on each run.
    for (int i = 0; i < 24; ++i) {
        auto at = [&] { return int(random() % 240) - 40; };
        all.push_back({at(), at(), at(), at(), 1 + int(random() % 25)});
    }
    for (const Line& l : all)
        for (int antialias : {0, 1}) {
            SCOPED_TRACE(std::to_string(l.x0) + "," + std::to_string(l.y0) + " to " + std::to_string(l.x1) + "," +
                         std::to_string(l.y1) + " width " + std::to_string(l.width) + " aa " +
                         std::to_string(antialias));
            RECT got{}, want{};
            HGLOBAL mask = canvas->RenderLineMask(canvas->GetHwnd(), l.x0, l.y0, l.x1, l.y1, l.width, antialias, &got);
            HGLOBAL reference = LineTheLongWay(canvas->GetHwnd(), l.x0, l.y0, l.x1, l.y1, l.width, antialias, &want);
            // A line that leaves no pixel in the bitmap gives null. That is fine as long as both
            // routes say so, and then there is nothing to compare or free.
            ASSERT_EQ(mask != nullptr, reference != nullptr);
            if (!mask)
                continue;
            EXPECT_EQ(Differs(mask, reference), "");
            // The position counts as much as the pixels: a right mask with a shifted box would
            // paint in the wrong place.
            EXPECT_TRUE(EqualRect(&got, &want));
            GlobalFree(mask);
            GlobalFree(reference);
        }
}

// A line painted the plain way: the whole coverage rendered, cut to the
// active layer and blended through its mask.
int PaintThePlainWay(PhotoEditWnd* canvas, HGLOBAL image, int x0, int y0, int x1, int y1, COLORREF colour,
                     int width) {
    RECT box{};
    HGLOBAL coverage = canvas->RenderLineMask(canvas->GetHwnd(), x0, y0, x1, y1, width, 1, &box);
    if (!coverage)
        return 0;
    int active = 0;
    {
        testdoc::Doc doc(image);
        active = doc->activeLayer;
    }
    RECT layerRect{}, area{};
    // A line that misses the layer paints nothing and returns 0, the result that PaintLine is
    // compared with.
    if (!GetLayerRectInImg(image, active, &layerRect) || !IntersectRect(&area, &layerRect, &box)) {
        GlobalFree(coverage);
        return 0;
    }
    // Without a crop, part is the coverage itself. With one, the coverage is freed straight after,
    // so a single free of part at the end serves both.
    HGLOBAL part = coverage;
    if (!EqualRect(&area, &box)) {
        // The crop counts rows from the bottom.
        part = OrloDibCrop(coverage, area.left - box.left, box.bottom - area.bottom, area.right - area.left,
                           area.bottom - area.top);
        GlobalFree(coverage);
    }
    // The bottom-left corner, because row 0 of a DIB is the bottom row and the blend places the
    // coverage by its first row. It is then mapped from the image to the layer's own coordinates.
    POINT corner{area.left, area.bottom};
    MapPointsFromImage(image, active, &corner, 1);
    testdoc::Doc doc(image);
    const tagLAYER& layer = doc.layer(active);
    // No opacity is passed here. The caller sets LineSettings().opacity before it runs both
    // routes.
    BlendColorThroughMask(testdoc::Image(layer), testdoc::Mask(layer), part, colour, corner.x, corner.y,
                          layer.imageOnly);
    GlobalFree(part);
    return 1;
}

// Straight onto the layer, each row as it is made, against the whole
// coverage cut and blended: the same pixels of image and mask, on awkward
// layers (1 pixel, offset, 8-bit, no mask, a kept mask, faint) and lines
// along, across and off their edges.
TEST_F(LineMask, PaintingStraightOntoTheLayerMatchesBlendingTheWholeCoverage) {
    Open(canvastest::TempPath("line.vlf"), 60, 40);
    struct Layer {
        const char* name;
        int docW, docH, depth, w, h, x, y;
        bool mask, keepMask;
        int opacity;
    };
    const Layer layers[] = {
        {"24-bit layer filling the photo", 160, 120, 24, 160, 120, 0, 0, true, false, 255},
        {"8-bit layer, offset, mask kept", 150, 110, 8, 97, 61, 23, 17, true, true, 255},
        {"one pixel", 40, 40, 24, 1, 1, 12, 20, true, false, 255},
        {"no mask, faint", 120, 90, 24, 73, 45, 30, 9, false, false, 77},
        {"one row, half opacity", 140, 80, 8, 131, 1, 4, 33, true, false, 128},
    };
    struct Line {
        int x0, y0, x1, y1, width;
    };
    const Line fixed[] = {
        {10, 10, 110, 80, 20}, {0, 0, 0, 0, 1},     {12, 19, 12, 19, 9},  {0, 0, 159, 0, 3},
        {0, 119, 159, 119, 4}, {0, 0, 0, 119, 5},   {-40, -30, -5, -8, 6}, {300, 10, 400, 90, 7},
        {-20, 60, 200, 61, 2}, {60, -20, 61, 200, 25}, {50, 40, 20, 100, 11}, {100, 5, 5, 100, 16},
    };
    // One generator for all the layers, so each layer gets 16 further lines of its own on top of
    // the fixed ones.
    std::mt19937 random(91);
    for (const Layer& l : layers) {
        std::vector<Line> lines(std::begin(fixed), std::end(fixed));
        for (int i = 0; i < 16; ++i) {
            // Reaches 30 pixels past the document on either side: for a size of 160 the values run
            // from -30 to 189.
            auto at = [&](int size) { return int(random() % unsigned(size + 60)) - 30; };
            lines.push_back({at(l.docW), at(l.docH), at(l.docW), at(l.docH), 1 + int(random() % 25)});
        }
        // Two documents alike, their layer's pixels and mask from one seed.
        auto make = [&] {
            HGLOBAL doc = testdoc::NewDocument(l.docW, l.docH, l.depth);
            testdoc::AddLayer(doc, l.w, l.h, l.x, l.y, "layer");
            testdoc::Doc d(doc);
            tagLAYER& layer = d.layer(0);
            layer.imageOnly = l.keepMask;
            // Seeded inside the lambda, so each call fills its document with the same bytes. The
            // fill covers the padding, which lets BytesDiffer notice a stray write there.
            std::mt19937 pixels(7);
            for (HGLOBAL dib : {testdoc::Image(layer), testdoc::Mask(layer)}) {
                DibView v(dib);
                for (int y = 0; y < v.height; ++y)
                    for (int x = 0; x < v.rowBytes; ++x)
                        v.row(y)[x] = BYTE(pixels());
            }
            // The mask is freed and its field cleared together; otherwise the document would keep
            // a handle to freed memory and free it again when deleted.
            if (!l.mask) {
                GlobalFree(testdoc::Mask(layer));
                layer.mask = 0;
            }
            return doc;
        };
        // The third document is never painted on. It shows at the end that the lines changed
        // anything at all.
        HGLOBAL fast = make(), plain = make(), untouched = make();
        LineSettings().opacity = l.opacity;
        const COLORREF colour = RGB(201, 37, 90);
        // The lines pile up on the same two documents, so later ones blend over earlier strokes.
        // After a mismatch the following lines can fail too; look at the first one.
        for (const Line& line : lines) {
            SCOPED_TRACE(std::string(l.name) + ": " + std::to_string(line.x0) + "," + std::to_string(line.y0) +
                         " to " + std::to_string(line.x1) + "," + std::to_string(line.y1) + " width " +
                         std::to_string(line.width));
            // The return values must agree as well, including 0 for a line that misses the layer.
            EXPECT_EQ(canvas->PaintLine(canvas->GetHwnd(), fast, line.x0, line.y0, line.x1, line.y1, colour,
                                        line.width, 1),
                      PaintThePlainWay(canvas, plain, line.x0, line.y0, line.x1, line.y1, colour, line.width));
            testdoc::Doc a(fast), b(plain);
            EXPECT_EQ(BytesDiffer(testdoc::Image(a.layer(0)), testdoc::Image(b.layer(0))), "");
            if (l.mask) {
                EXPECT_EQ(BytesDiffer(testdoc::Mask(a.layer(0)), testdoc::Mask(b.layer(0))), "");
            }
        }
        {
            testdoc::Doc a(fast), before(untouched);
            // Without this, two routes that both painted nothing would pass each comparison above.
            EXPECT_NE(BytesDiffer(testdoc::Image(a.layer(0)), testdoc::Image(before.layer(0))), "")
                << "the lines painted";
        }
        // The opacity is a shared setting that outlives the test, so it goes back to 255 for
        // whatever runs next.
        LineSettings().opacity = 255;
        for (HGLOBAL doc : {fast, plain, untouched})
            OrloImageDelete(doc);
    }
}

// A selection holding every pixel limits nothing: lines cut by the layer's
// top, bottom and sides land where they land without one.
TEST_F(LineMask, ASelectionOfEveryPixelPaintsWhatNoSelectionPaints) {
    Open(canvastest::TempPath("line.vlf"), 60, 40);
    constexpr int kW = 80, kH = 60;
    auto make = [&](bool selected) {
        HGLOBAL doc = testdoc::NewDocument(kW, kH, 24);
        testdoc::AddLayer(doc, kW, kH, 0, 0, "layer");
        if (selected) {
            testdoc::Doc d(doc);
            HGLOBAL all = OrloDibNew(kW, kH, 1, 0, RGB(0, 0, 0));
            DibView v(all);
            // Sets the padding as well: 80 pixels take 12 bytes, which leaves 16 bits past the
            // width in each row. They must not change what is painted.
            std::memset(v.bits, 0xFF, size_t(v.rowBytes) * size_t(v.height));
            v.colours[1] = {255, 255, 255, 0};
            d->selectionRect = {0, 0, kW, kH};
            // The mask now belongs to the document and goes with it, so it isn't freed here.
            d->selectionMask = OrloFieldFromHandle(all);
        }
        return doc;
    };
    struct Line {
        int x0, y0, x1, y1, width;
    };
    const Line lines[] = {
        {5, 57, 70, 59, 9},   // off the bottom
        {10, 2, 60, 0, 12},   // off the top
        {-6, 20, 30, 50, 7},  // off the left and the bottom
        {40, -9, 75, 70, 5},  // through top and bottom
        {30, 30, 50, 35, 4},  // inside
    };
    for (const Line& l : lines) {
        SCOPED_TRACE(std::to_string(l.x0) + "," + std::to_string(l.y0) + " to " + std::to_string(l.x1) + "," +
                     std::to_string(l.y1));
        // Fresh documents for each line, so a difference belongs to that line alone.
        HGLOBAL plain = make(false), selected = make(true);
        const COLORREF colour = RGB(10, 200, 30);
        // Both calls must return 1, so that equal results can't come from neither of them
        // painting.
        EXPECT_EQ(canvas->PaintLine(canvas->GetHwnd(), plain, l.x0, l.y0, l.x1, l.y1, colour, l.width, 1), 1);
        EXPECT_EQ(canvas->PaintLine(canvas->GetHwnd(), selected, l.x0, l.y0, l.x1, l.y1, colour, l.width, 1), 1);
        {
            testdoc::Doc a(plain), b(selected);
            EXPECT_EQ(BytesDiffer(testdoc::Image(a.layer(0)), testdoc::Image(b.layer(0))), "");
            EXPECT_EQ(BytesDiffer(testdoc::Mask(a.layer(0)), testdoc::Mask(b.layer(0))), "");
        }
        OrloImageDelete(plain);
        OrloImageDelete(selected);
    }
}

// The blend through a coverage against its formula worked out plainly, with
// a division per channel, on odd sizes, both depths, with and without a
// layer mask, placed partly off the image.
TEST(LineBlend, MatchesThePlainFormula) {
    std::mt19937 random(17);
    // `solid` 1: mostly 255, as a line's inside and an opaque mask are; 2:
    // long stretches of 255 with a few other values between; 3: an opaque
    // mask under a coverage taking every value.
    auto fill = [&](HGLOBAL dib, bool sparseEnds, int solid) {
        DibView v(dib);
        for (int y = 0; y < v.height; ++y)
            for (int x = 0; x < v.rowBytes; ++x) {
                if (solid == 3) {
                    // Steps of 37 between rows are smaller than the 64-pixel width, so
                    // neighbouring rows overlap in value. Eight rows reach 7 * 37 + 63 = 322,
                    // which wraps past 255 and so takes in every byte value.
                    v.row(y)[x] = sparseEnds ? BYTE(x + 37 * y) : 255;
                    continue;
                }
                // In a coverage, about three in four bytes of the left third and of the right end
                // are 0, which gives rows with gaps at both ends.
                const bool end = sparseEnds && (x < v.width / 3 || x > v.width - 5);
                // One byte in `odds` is random and the others are 255: 28 of 29 in the long
                // stretches, 3 of 4 in the mostly full ones. 0 makes each byte random.
                const unsigned odds = solid == 2 ? 29 : solid == 1 ? 4 : 0;
                v.row(y)[x] = end && random() % 4 ? 0 : odds && random() % odds ? 255 : BYTE(random());
            }
    };
    auto grey8 = [](int w, int h) { return OrloDibNew(w, h, 8, 2835, RGB(0, 0, 0)); };
    struct Case {
        const char* name;
        int bits, w, h, covW, covH, x, y;
        bool mask, keepMask;
        int opacity;
        int solid;
    };
    // The early rows write `solid` as false or true, which become 0 and 1. Negative x or y puts
    // the coverage's first column or row off the image, and larger coverages run past the far
    // edges.
    const Case cases[] = {
        {"24-bit, no mask", 24, 37, 21, 29, 13, 3, 4, false, false, 255, false},
        {"24-bit, mask written", 24, 37, 21, 29, 13, -5, 12, true, false, 255, false},
        {"24-bit, mask kept, half opacity", 24, 31, 17, 40, 30, -3, -6, true, true, 128, false},
        {"8-bit, mask written", 8, 33, 19, 17, 19, 20, 2, true, false, 200, false},
        {"8-bit, no mask, faint", 8, 1, 1, 9, 3, -4, -1, false, false, 1, false},
        {"nothing at opacity 0", 24, 12, 12, 12, 12, 0, 0, true, false, 0, false},
        {"24-bit, mostly full over opaque", 24, 41, 23, 35, 20, 2, 1, true, false, 255, true},
        {"8-bit, mostly full over opaque, mask kept", 8, 29, 15, 30, 15, -1, 0, true, true, 255, true},
        {"24-bit, mostly full, opacity 90", 24, 19, 19, 19, 19, 0, 0, true, false, 90, true},
        {"24-bit, long full stretches", 24, 203, 9, 190, 9, 5, 0, true, false, 255, 2},
        {"24-bit, long full stretches, no mask, opacity 200", 24, 150, 7, 160, 7, -4, 0, false, false, 200, 2},
        {"24-bit, long full stretches, mask kept, opacity 1", 24, 97, 5, 97, 5, 0, 0, true, true, 1, 2},
        {"24-bit, long full stretches at opacity 0", 24, 64, 4, 64, 4, 0, 0, true, false, 0, 2},
        {"8-bit, long full stretches", 8, 181, 6, 170, 6, 3, 0, true, false, 255, 2},
        {"8-bit, long full stretches, no mask, opacity 77", 8, 120, 5, 130, 5, -2, 0, false, false, 77, 2},
        {"24-bit, every coverage over an opaque mask", 24, 64, 8, 64, 8, 0, 0, true, false, 255, 3},
        {"8-bit, every coverage over an opaque mask, opacity 150", 8, 64, 8, 64, 8, 0, 0, true, false, 150, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HGLOBAL image = OrloDibNew(c.w, c.h, c.bits, 2835, RGB(0, 0, 0));
        HGLOBAL mask = c.mask ? grey8(c.w, c.h) : nullptr;
        HGLOBAL coverage = grey8(c.covW, c.covH);
        ASSERT_TRUE(image && coverage);
        fill(image, false, false);
        if (mask)
            fill(mask, false, c.solid);
        fill(coverage, true, c.solid);
        // The copies are taken after the fill and before the blend, so both calculations start
        // from the same bytes.
        HGLOBAL wantImage = OrloDibDuplicate(image), wantMask = mask ? OrloDibDuplicate(mask) : nullptr;
        const COLORREF colour = RGB(201, 37, 90);
        {
            DibView img(wantImage), cov(coverage), msk(wantMask);
            const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
            // The weights add up to 255, and 127 rounds to the nearest. For (201, 37, 90) the sum
            // is 23436, and 23563 / 255 gives 92.
            const int grey = (76 * r + 150 * g + 29 * b + 127) / 255;
            for (int cy = 0; cy < cov.height; ++cy)
                for (int cx = 0; cx < cov.width; ++cx) {
                    const int lx = c.x + cx, ly = c.y + cy, t = cov.row(cy)[cx];
                    if (t <= 0 || lx < 0 || ly < 0 || lx >= img.width || ly >= img.height)
                        continue;
                    // The fraction is dropped, not rounded: coverage 128 at opacity 128 is 64.25
                    // and becomes 64.
                    const int v = int(t * (1.0 / 255.0) * c.opacity);
                    const int m = wantMask ? msk.row(ly)[lx] : 255;
                    // What is left of the old pixel, with a shift by 8 standing in for a division
                    // by 255. Full stroke over a full mask gives (65025 + 127) >> 8 = 254, so u is
                    // 1 and not 0. An implementation that treats full coverage as a plain
                    // overwrite would differ from this.
                    const int u = m - ((m * v + 127) >> 8);
                    // The cap is needed for that same case: 255 + 1 is 256, which would wrap to 0
                    // when stored in the mask.
                    const int a = std::min(255, v + u);
                    if (wantMask && !c.keepMask)
                        msk.row(ly)[lx] = BYTE(a);
                    // Guards the division below. a is 0 only if the mask was 0 and the stroke adds
                    // nothing, so the mask write above changed nothing.
                    if (a <= 0)
                        continue;
                    // a / 2 rounds to the nearest. The clamp is needed: white over white at full
                    // strength is (65025 + 255 + 127) / 255 = 256.
                    auto mix = [&](BYTE& old, int stroke) {
                        old = BYTE(std::clamp((v * stroke + old * u + a / 2) / a, 0, 255));
                    };
                    BYTE* p = img.row(ly) + (c.bits == 24 ? 3 * lx : lx);
                    // 24-bit DIB pixels are stored blue, green, red. An 8-bit image takes the grey
                    // worked out above.
                    if (c.bits == 24) {
                        mix(p[0], b);
                        mix(p[1], g);
                        mix(p[2], r);
                    } else {
                        mix(p[0], grey);
                    }
                }
        }
        BlendColorThroughMaskAt(image, mask, coverage, colour, c.x, c.y, c.keepMask, c.opacity);
        // Every byte of every row, padding included.
        auto same = [](HGLOBAL a, HGLOBAL b) {
            DibView va(a), vb(b);
            return va && vb && va.rowBytes == vb.rowBytes && va.height == vb.height &&
                   std::memcmp(va.bits, vb.bits, size_t(va.rowBytes) * size_t(va.height)) == 0;
        };
        // Compared only after the expected copies are complete. The padding was filled with random
        // bytes too, so a fast path that writes past the width shows up here.
        EXPECT_TRUE(same(image, wantImage));
        if (mask) {
            EXPECT_TRUE(same(mask, wantMask));
        }
        for (HGLOBAL h : {image, mask, coverage, wantImage, wantMask})
            if (h)
                GlobalFree(h);
    }
}

}  // namespace

// The pen's pixels worked out as runs against the pen drawing the same line
// on a black-and-white DIB section: every octant, odd and even widths up to
// the widest the tool offers tripled, ends off the bitmap on every side.
TEST(PenRuns, MatchThePensOwnDrawing) {
    struct Line {
        int x0, y0, x1, y1, width;
    };
    std::vector<Line> lines = {
        {10, 10, 200, 10, 30},  {10, 10, 10, 200, 31},  {10, 10, 200, 200, 60},  {200, 10, 10, 200, 61},
        {30, 40, 230, 190, 60}, {230, 190, 30, 40, 60}, {40, 30, 190, 230, 75}, {190, 30, 40, 230, 2},
        {-40, 90, 300, 120, 45}, {120, -50, 100, 300, 44}, {5, 5, 6, 9, 90},   {100, 100, 100, 100, 33},
    };
    std::mt19937 random(5);
    for (int i = 0; i < 60; ++i) {
        // Ends fall between -40 and 279 on a bitmap of 240 x 230, so lines leave it on every side.
        auto at = [&] { return int(random() % 320) - 40; };
        lines.push_back({at(), at(), at(), at(), 1 + int(random() % 90)});
    }
    constexpr int kW = 240, kH = 230;
    HDC dc = CreateCompatibleDC(nullptr);
    for (const Line& l : lines) {
        SCOPED_TRACE(std::to_string(l.x0) + "," + std::to_string(l.y0) + " to " + std::to_string(l.x1) + "," +
                     std::to_string(l.y1) + " width " + std::to_string(l.width));
        PenRuns runs;
        // PenLineRuns may decline a line. Such a line is skipped, so this test checks only the
        // lines for which it gives runs.
        if (!PenLineRuns({l.x0, l.y0}, {l.x1, l.y1}, l.width, kW, kH, &runs))
            continue;
        MonoDibInfo info = MonoDibHeader(kW, kH);
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_TRUE(bitmap && bits);
        HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        HPEN pen = CreatePen(PS_SOLID, l.width, RGB(255, 255, 255));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        MoveToEx(dc, l.x0, l.y0, nullptr);
        LineTo(dc, l.x1, l.y1);
        // The pen and the bitmap leave the DC before they are deleted; GDI doesn't delete an
        // object that is still selected.
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        SelectObject(dc, oldBitmap);
        // GDI may hold drawing calls back in a batch. The section's memory is read directly below,
        // so they have to be carried out first.
        GdiFlush();
        const int rowBytes = ((kW + 31) / 32) * 4;
        int wrong = 0;
        std::string first;
        for (int y = 0; y < kH; ++y) {
            // Row 0 in memory is the bottom one, while the runs are indexed from the top.
            const BYTE* row = static_cast<const BYTE*>(bits) + size_t(kH - 1 - y) * size_t(rowBytes);
            for (int x = 0; x < kW; ++x) {
                const bool drawn = (row[x / 8] & (0x80 >> (x % 8))) != 0;
                // One run per row, with both ends included. It is indexed by y up to kH - 1, so lo
                // and hi need an entry for each row, and a row without pen pixels must hold a run
                // that no x falls into.
                const bool inRun = x >= runs.lo[size_t(y)] && x <= runs.hi[size_t(y)];
                // The increment sits behind the &&, so it counts each wrong pixel, while only the
                // first one is noted for the message.
                if (drawn != inRun && wrong++ == 0)
                    first = std::to_string(x) + "," + std::to_string(y);
            }
        }
        EXPECT_EQ(wrong, 0) << "first at " << first;
        DeleteObject(bitmap);
    }
    DeleteDC(dc);
}
