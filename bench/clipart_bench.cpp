// Clip art and decorations, in one run:
//  - MetafileShape::Render of a 500-record clip art at 512², 2048² and 4096²
//    against cairo filling and stroking the same paths straight onto ARGB
//    surfaces twice (the white and the black pass), with the mask's PSNR
//    against cairo's coverage;
//  - ApplyFrame (a JPEG border) and ApplyMaskShape on a 24-megapixel photo
//    against vips_composite2 of the same frame or mask over the photo (one
//    thread and the default);
//  - ten clip arts inserted together as one undo step.
#include "../tools/decorgen/MetafileWriter.h"
#include "editing/Decorations.h"
#include "editing/LayerOps.h"
#include "editing/MetafileShape.h"
#include "editing/UndoManager.h"
#include "harness/BenchHarness.h"
#include "gdiplus/Gdiplus.h"
#include "orlo/OrloDLL.h"

#include <cairo.h>
#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace mfwrite;

namespace {

using lhbench::Clock;
using lhbench::windowsPath;

void writeFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(p.string().c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// ---- the clip art: closed Bézier shapes, each filled and stroked ----

constexpr int kArtSide = 1000;

struct Shape {
    std::vector<Pt> pts;  // start + 3 per curve (three curves)
    // Both colours hold red in the low byte, green in bits 8 to 15 and blue in bits 16 to 23.
    // cairoDraw unpacks them in that order, so a change of packing has to be made there too.
    uint32_t fill, stroke;
    int width;
};

// The seed is fixed and one generator feeds all four distributions in turn, so an extra draw
// anywhere changes the shapes after it. main calls this once and hands the same vector to the
// metafile writer and to cairo, which is what makes their pictures comparable.
std::vector<Shape> shapes(int count) {
    std::mt19937 rng(4242);
    std::uniform_int_distribution<int> pos(100, 900), off(-90, 90), colour(0, 255), width(1, 6);
    std::vector<Shape> v(static_cast<size_t>(count));
    for (Shape& s : v) {
        const int x = pos(rng), y = pos(rng);
        s.pts.push_back({x, y});
        // Eight points between the start and its repeat give ten in all, 1 + 3 x 3, as three
        // Bézier curves need. Offsets of at most 90 around a centre in 100 to 900 keep coordinates
        // within 10 to 990, so the paths stay inside the 1000-unit art.
        for (int i = 0; i < 8; ++i)
            s.pts.push_back({x + off(rng), y + off(rng)});
        s.pts.push_back({x, y});
        s.fill = rgb(colour(rng), colour(rng), colour(rng));
        s.stroke = rgb(colour(rng), colour(rng), colour(rng));
        s.width = width(rng);
    }
    return v;
}

// Nine records a shape (pen, brush, their selections, the path bracket with
// the curves and the stroke-and-fill): 55 shapes and the header and end
// records make 497.
std::vector<uint8_t> writeArt(const std::vector<Shape>& all, int* records) {
    EmfWriter e(kArtSide, kArtSide);
    for (const Shape& s : all) {
        e.Select(e.Pen(kPsSolid, s.width, s.stroke));
        e.Select(e.Brush(kBsSolid, s.fill));
        e.BeginPath().Bezier(s.pts).CloseFigure().EndPath().StrokeAndFillPath();
    }
    std::vector<uint8_t> bytes = e.Finish();
    *records = e.Records();
    return bytes;
}

// Draws in art units under a scaled matrix, so line widths grow with the picture: at side 2048 the
// scale is 2.048 and a width of 6 strokes about 12.3 pixels. The save and restore pair keeps that
// scale from leaking into the caller's context.
void cairoDraw(cairo_t* cr, const std::vector<Shape>& all, double scale) {
    cairo_save(cr);
    cairo_scale(cr, scale, scale);
    for (const Shape& s : all) {
        cairo_move_to(cr, s.pts[0].x, s.pts[0].y);
        // Takes three points a curve, the previous end being the current point. Ten points give i
        // = 1, 4 and 7, and the test on i + 2 keeps an incomplete group from being read past the
        // end.
        for (size_t i = 1; i + 2 < s.pts.size(); i += 3)
            cairo_curve_to(cr, s.pts[i].x, s.pts[i].y, s.pts[i + 1].x, s.pts[i + 1].y, s.pts[i + 2].x, s.pts[i + 2].y);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, (s.fill & 0xFF) / 255.0, (s.fill >> 8 & 0xFF) / 255.0, (s.fill >> 16 & 0xFF) / 255.0);
        // The plain fill would consume the path; the preserving one leaves it for the stroke,
        // which then lies over the fill. cairo_stroke clears the path, so the next shape starts
        // from nothing.
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, (s.stroke & 0xFF) / 255.0, (s.stroke >> 8 & 0xFF) / 255.0,
                             (s.stroke >> 16 & 0xFF) / 255.0);
        cairo_set_line_width(cr, s.width);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

// Two passes, as the shape renderer does: on white and on black.
void cairoTwoPasses(int side, const std::vector<Shape>& all) {
    for (double background : {1.0, 0.0}) {
        // The surface is made and destroyed inside the pass, so its allocation counts in cairo's
        // time.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, side, side);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, background, background, background);
        cairo_paint(cr);
        cairoDraw(cr, all, double(side) / kArtSide);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}

// The mask's PSNR against cairo's coverage on a transparent surface.
double maskPsnr(HGLOBAL mask, int side, const std::vector<Shape>& all) {
    // An alpha-only surface starts transparent and ignores colour, so drawing the opaque shapes
    // leaves just their combined coverage, 0 to 255, on the same scale as the mask's bytes. The
    // mask has to be an 8-bit DIB of side x side.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, side, side);
    cairo_t* cr = cairo_create(surface);
    cairoDraw(cr, all, double(side) / kArtSide);
    // cairo may hold back drawing; the flush has to come before the pixels are read directly.
    cairo_surface_flush(surface);
    const uint8_t* a = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    auto* m = static_cast<uint8_t*>(GlobalLock(mask));
    // Skips the 40-byte header and the palette of 256 entries of 4 bytes.
    const uint8_t* bits = m + 40 + 1024;
    const int row = (side + 3) & ~3;
    double se = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // The mask's rows run bottom-up and cairo's top-down: at side 512, cairo's row 0 is
            // compared with the mask's row 511. The two strides are kept apart because each side
            // pads rows by its own rule.
            const double d = double(a[size_t(y) * stride + x]) - bits[size_t(side - 1 - y) * row + x];
            se += d * d;
        }
    GlobalUnlock(mask);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    const double mse = se / (double(side) * side);
    // A perfect match would divide by zero, so it is reported as 99 dB. A mean squared error of 1
    // gives about 48.1 dB.
    return mse <= 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// ---- documents ----

HGLOBAL photoDocument(int w, int h) {
    HGLOBAL dib = OrloDibNew(w, h, 24, 72, 0);
    auto* p = static_cast<uint8_t*>(GlobalLock(dib)) + 40;
    // DIB rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16. The
    // widths used here, 6000 and 3000, need no padding.
    const size_t row = (size_t(w) * 3 + 3) & ~size_t(3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* q = p + y * row + 3 * x;
            // The casts wrap at 256, which turns the three ramps into repeating patterns of
            // different pitch and direction.
            q[0] = uint8_t(x * 7), q[1] = uint8_t(y * 3), q[2] = uint8_t((x + y) / 5);
        }
    GlobalUnlock(dib);
    return OrloDibConvertToImage(dib);
}

// A grey picture: white inside an ellipse (a shape) or outside a window (a border).
HGLOBAL greyPicture(int w, int h, bool border) {
    HGLOBAL dib = OrloDibNew(w, h, 8, 72, 0);
    auto* p = static_cast<uint8_t*>(GlobalLock(dib)) + 40 + 1024;
    const int row = (w + 3) & ~3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
            // r is 1 on an ellipse whose half axes are 45% of the width and height, so the shape
            // keeps clear of the picture's edges.
            const double r = std::hypot(dx / 0.45, dy / 0.45);
            // Gives a soft edge: full at r up to 0.975, falling to zero at r = 1. Across a
            // 1000-pixel width that ramp is about 11 pixels.
            const double inside = std::clamp((1.0 - r) * 40, 0.0, 1.0);
            p[size_t(y) * row + x] = uint8_t(255 * (border ? 1 - inside : inside));
        }
    GlobalUnlock(dib);
    return dib;
}

// The vips side: the grey picture (resized to the photo) as the alpha of
// white over the photo, fully computed into memory.
double vipsComposite(HGLOBAL photo, HGLOBAL grey, int w, int h, int gw, int gh, int runs) {
    // Both DIBs stay locked over all runs because vips reads their memory in place. The caller
    // keeps ownership of both.
    auto* pp = static_cast<uint8_t*>(GlobalLock(photo));
    auto* gp = static_cast<uint8_t*>(GlobalLock(grey));
    const double ms = lhbench::bestMs(runs, [&] {
        // vips takes the rows as packed, so they must have no padding: 6000 x 3 = 18000 bytes and
        // the grey rows of 1500 or 1000 bytes are multiples of 4. Photo and alpha are both passed
        // bottom-up, so they still line up, and white is the same in BGR as in RGB.
        VipsImage* raw = vips_image_new_from_memory(pp + 40, size_t(w) * h * 3, w, h, 3, VIPS_FORMAT_UCHAR);
        VipsImage *base = nullptr, *tagged = nullptr;
        // An image made from raw memory has no colour space of its own, so the copy tags it as
        // sRGB for the composite.
        vips_copy(raw, &base, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
        VipsImage* alpha = vips_image_new_from_memory(gp + 40 + 1024, size_t(gw) * gh, gw, gh, 1, VIPS_FORMAT_UCHAR);
        VipsImage *big = nullptr, *white = nullptr, *overlay = nullptr, *out = nullptr, *zero = nullptr;
        // The two scales are separate because the grey picture need not share the photo's
        // proportions: 1000 x 1000 is stretched by 6 across and 4 down. The result must match the
        // 6000 x 4000 white image for the band join. The chain stops at its first failure.
        const bool ok = !vips_resize(alpha, &big, double(w) / gw, "vscale", double(h) / gh, nullptr) &&
                        !vips_black(&zero, w, h, "bands", 3, nullptr) && !vips_invert(zero, &white, nullptr) &&
                        !vips_bandjoin2(white, big, &tagged, nullptr) &&
                        !vips_copy(tagged, &overlay, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr) &&
                        !vips_composite2(base, overlay, &out, VIPS_BLEND_MODE_OVER, nullptr);
        if (!ok) {
            std::fprintf(stderr, "vips: %s\n", vips_error_buffer());
            std::exit(1);
        }
        size_t size = 0;
        // vips evaluates lazily, so the calls above mostly build a pipeline; writing to memory is
        // what computes the pixels. Without it the timing would mean little.
        void* mem = vips_image_write_to_memory(out, &size);
        g_free(mem);
        for (VipsImage* i : {raw, base, tagged, alpha, big, white, overlay, out, zero})
            if (i)
                g_object_unref(i);
    });
    GlobalUnlock(photo);
    GlobalUnlock(grey);
    return ms;
}

// What a rendering costs besides playing the records, timed apart at the
// same size: the two passes' background fills and read-backs into DIBs, and
// their combination into image and mask.
struct RenderShares {
    // Both are milliseconds, the best of the runs.
    double fillsAndReads = 0, combine = 0;
};

RenderShares renderShares(int side, int runs) {
    RenderShares s;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = side;
    // A positive height makes the section bottom-up.
    bi.bmiHeader.biHeight = side;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    HGLOBAL passes[2] = {nullptr, nullptr};
    s.fillsAndReads = lhbench::bestMs(runs, [&] {
        // Frees the previous run's pair at the start rather than its own at the end, so the last
        // run's two DIBs survive for the combine timing below.
        for (HGLOBAL& p : passes)
            if (p)
                GlobalFree(p), p = nullptr;
        HDC screen = GetDC(nullptr);
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC dc = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        // Rectangle outlines with the pen and fills with the brush, so both need the background
        // colour for the whole square to be covered, border included.
        const int stock[2][2] = {{WHITE_PEN, WHITE_BRUSH}, {BLACK_PEN, BLACK_BRUSH}};
        for (int i = 0; i < 2; ++i) {
            HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
            HGDIOBJ oldPen = SelectObject(dc, GetStockObject(stock[i][0]));
            HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(stock[i][1]));
            Rectangle(dc, 0, 0, side, side);
            SelectObject(dc, oldPen);
            SelectObject(dc, oldBrush);
            // The old objects go back before the bitmap is read, as GDI expects of a bitmap whose
            // bits are fetched, and so that nothing made here is still selected when it is
            // deleted.
            SelectObject(dc, oldBitmap);
            passes[i] = MetafileShape::BitmapToDib(dc, bitmap, nullptr);
        }
        DeleteDC(dc);
        DeleteObject(bitmap);
    });
    // If either pass gave no DIB, combine stays 0 and the caller's remainder then includes that
    // work.
    if (passes[0] && passes[1])
        s.combine = lhbench::bestMs(runs, [&] {
            HGLOBAL image = nullptr, mask = nullptr;
            MetafileShape::CombinePasses(passes[0], passes[1], &image, &mask);
            if (image)
                GlobalFree(image);
            if (mask)
                GlobalFree(mask);
        });
    for (HGLOBAL p : passes)
        if (p)
            GlobalFree(p);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    // Output is unbuffered so that rows appear as they are measured.
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (VIPS_INIT(argc > 0 ? argv[0] : "clipart_bench"))
        return 1;
    Gdiplus::GdiplusStartupInput in;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &in, nullptr);
    const fs::path dir = fs::temp_directory_path() / "lh_clipart_bench";
    fs::create_directories(dir);

    const std::vector<Shape> art = shapes(55);
    const fs::path emf = dir / "art500.emf";
    int records = 0;
    writeFile(emf, writeArt(art, &records));
    std::printf("Clip art render: %zu shapes, %d records\n", art.size(), records);
    std::printf("%8s %14s %16s %8s %10s\n", "side", "Render ms", "cairo 2x ms", "ratio", "mask PSNR");
    for (int side : {512, 2048, 4096}) {
        MetafileShape shape;
        const std::string path = windowsPath(emf);
        shape.Load(path.c_str());
        // Render takes no size, so this call with the side comes first. Its image is only a check
        // that the art renders at all, and is freed unused; on null the size is skipped.
        HGLOBAL first = shape.GetImage(side, side);
        if (!first) {
            std::printf("%8d  the clip art does not render\n", side);
            continue;
        }
        GlobalFree(first);
        const int runs = side > 2048 ? 3 : 5;
        const double ours = lhbench::bestMs(runs, [&] { shape.Render(); });
        const double theirs = lhbench::bestMs(runs, [&] { cairoTwoPasses(side, art); });
        HGLOBAL mask = shape.GetMask();
        // No mask prints as 0 dB, which can't be mistaken for the 99 of a perfect match.
        const double psnr = mask ? maskPsnr(mask, side, art) : 0;
        if (mask)
            GlobalFree(mask);
        // The shares are timed in separate runs, so the records figure printed below, the total
        // less the two shares, is an estimate and not a measurement.
        const RenderShares shares = renderShares(side, runs);
        std::printf("%8d %14.1f %16.1f %8.2f %9.1f dB   of which fills + read-backs %.1f, combine %.1f, records %.1f\n",
                    side, ours, theirs, ours / theirs, psnr, shares.fillsAndReads, shares.combine,
                    ours - shares.fillsAndReads - shares.combine);
    }
    // "render" stops after the clip-art render.
    if (argc > 1 && std::strcmp(argv[1], "render") == 0) {
        fs::remove_all(dir);
        Gdiplus::GdiplusShutdown(token);
        vips_shutdown();
        return 0;
    }

    // Frames and mask shapes on a 24-megapixel photo.
    const int W = 6000, H = 4000;
    HGLOBAL doc = photoDocument(W, H);
    const fs::path border = dir / "border.jpg", shapeFile = dir / "shape.jpg";
    HGLOBAL borderGrey = greyPicture(1500, 1000, true), shapeGrey = greyPicture(1000, 1000, false);
    OrloSaveOptions q{95, 0, 0};
    OrloSaveFile(borderGrey, windowsPath(border).c_str(), ORLO_FMT_JPEG_OPTIONS, &q);
    OrloSaveFile(shapeGrey, windowsPath(shapeFile).c_str(), ORLO_FMT_JPEG_OPTIONS, &q);
    HGLOBAL photo = OrloImageFlatten(doc, 0xFFFFFF);
    std::printf("\nDecorations on a %d x %d photo (ms, best of 3)\n", W, H);
    // Every run starts from the same doc with its own undo manager and transforms. When the
    // operation succeeds and replaces d, the revert undoes it so that doc can serve the next run.
    // The set-up and the revert are inside the timed part.
    auto timeOp = [&](auto op, const fs::path& file) {
        return lhbench::bestMs(3, [&] {
            UndoManager undo;
            LayerTransformList transforms;
            HGLOBAL d = doc;
            transforms.Reset(d, 0);
            if (op(&undo, &transforms, &d, windowsPath(file).c_str()) && d != doc) {
                undo.RevertPendingGroup(&d, &transforms);
            }
            transforms.Clear(0);
        });
    };
    // Each with its peak memory above what the process held before it.
    const auto [frame, frameKb] = lhbench::withPeak([&] { return timeOp(ApplyFrame, border); });
    const auto [mask, maskKb] = lhbench::withPeak([&] { return timeOp(ApplyMaskShape, shapeFile); });
    // The setting is global to the process, so the two single-thread measurements sit between this
    // call and the one with 0, which returns vips to its default for the two that follow.
    vips_concurrency_set(1);
    const auto [vipsFrame1, vipsFrameKb] =
        lhbench::withPeak([&] { return vipsComposite(photo, borderGrey, W, H, 1500, 1000, 3); });
    const auto [vipsMask1, vipsMaskKb] =
        lhbench::withPeak([&] { return vipsComposite(photo, shapeGrey, W, H, 1000, 1000, 3); });
    vips_concurrency_set(0);
    const double vipsFrameN = vipsComposite(photo, borderGrey, W, H, 1500, 1000, 3);
    const double vipsMaskN = vipsComposite(photo, shapeGrey, W, H, 1000, 1000, 3);
    std::printf("%-16s %10s %14s %14s %10s\n", "", "ours", "vips 1 thread", "vips default", "ratio 1t");
    std::printf("%-16s %10.0f %14.0f %14.0f %10.2f   %s\n", "ApplyFrame", frame, vipsFrame1, vipsFrameN,
                frame / vipsFrame1, lhbench::peakLine(frameKb, vipsFrameKb).c_str());
    std::printf("%-16s %10.0f %14.0f %14.0f %10.2f   %s\n", "ApplyMaskShape", mask, vipsMask1, vipsMaskN,
                mask / vipsMask1, lhbench::peakLine(maskKb, vipsMaskKb).c_str());

    // Ten clip arts inserted and kept as one step, on a 3000 x 2000 photo.
    HGLOBAL small = photoDocument(3000, 2000);
    // Ten commits less nine drops leave one step, which the single Undo takes back before the next
    // run starts from small again. The time covers the inserts, the merging and the undo.
    const double ten = lhbench::bestMs(3, [&] {
        UndoManager undo;
        LayerTransformList transforms;
        HGLOBAL d = small;
        transforms.Reset(d, 0);
        for (int i = 0; i < 10; ++i) {
            AddShapeLayer(&undo, &transforms, &d, windowsPath(emf).c_str());
            undo.CommitPendingGroup();
        }
        for (int i = 1; i < 10; ++i)
            undo.DropLastShapeStep();
        undo.Undo(&d, &transforms, 0);
        transforms.Clear(0);
    });
    std::printf("\nTen clip arts inserted as one step (3000 x 2000): %.0f ms\n", ten);

    // The layered images go back through the library's own delete, while the flattened photo and
    // the grey DIBs are plain global memory.
    OrloImageDelete(doc);
    OrloImageDelete(small);
    for (HGLOBAL h : {photo, borderGrey, shapeGrey})
        GlobalFree(h);
    fs::remove_all(dir);
    Gdiplus::GdiplusShutdown(token);
    vips_shutdown();
    return 0;
}
