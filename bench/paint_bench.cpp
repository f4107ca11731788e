// The create module's paint tools on a 24-megapixel layer, one run:
//   - a size-20 brush stroke dragged across the canvas: the time of each move
//     (the brush library's dabs and the canvas repaint) and of the button-up
//     that pushes its undo step;
//   - PaintLine of a 1,000-pixel anti-aliased line of width 20, against cairo
//     stroking the same line into an A8 surface (with the PSNR of the two
//     coverages) and ImageMagick's line drawing (-draw line);
//   - a bucket fill over the whole layer, against vips_draw_flood and
//     ImageMagick's flood fill with a 12.5 % fuzz (the fill's own tolerance is
//     0x20 of 0x100 per channel).
//
//   paint_bench [--no-magick] [--line-only] [--line-reps N]
// (--line-only: the line alone, without the brush stroke and the fill;
// --line-reps: how many times each line is timed, 200 unless given)
#include "editing/BrushStrokeDriver.h"
#include "editing/LayerOps.h"
#include "editing/PhotoEditWnd.h"
#include "harness/BenchHarness.h"
#include "pixwork/Pixwork.h"
#include "support/Dib.h"
#include "win32.h"

#include <Magick++.h>
#include <cairo.h>
#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kW = 6000, kH = 4000;
constexpr int kBrushSize = 20;
constexpr int kLineWidth = 20;
constexpr int kMoves = 200;
constexpr int kReps = 5;
// The line takes well under a millisecond: more tries, so a loaded machine's
// best comes near the quiet one.
int lineReps = 200;
constexpr COLORREF kLayerColour = RGB(90, 140, 200);

using lhbench::Clock;
using lhbench::msSince;
using lhbench::Spread;
using lhbench::spread;

class BenchHost : public CanvasHost {
public:
    HWND window = nullptr;
    HWND HostWindow() const override { return window; }
    RECT ViewRect() const override { return {0, 0, 1600 + kScrollBarRoom, 1000 + kScrollBarRoom}; }
};

void pump() {
    MSG m{};
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
}

// A canvas in a headless window holding one photo of one 24-megapixel layer.
struct Canvas {
    BenchHost host;
    PhotoEditWnd canvas;
    Canvas() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "PaintBenchScreen";
        RegisterClassA(&wc);
        host.window = CreateWindowExA(0, "PaintBenchScreen", "", WS_POPUP | WS_VISIBLE, 0, 0, 1700, 1100, nullptr,
                                      nullptr, GetModuleHandleA(nullptr), nullptr);
        canvas.Create(&host, 0);
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        std::string path = std::string(temp) + "paint_bench.png";
        HGLOBAL small = OrloDibConvertToImage(OrloDibNew(16, 16, 24, 2835, RGB(1, 2, 3)));
        OrloSaveFileAsImage(small, path.c_str(), 0, nullptr);
        OrloImageDelete(small);
        canvas.OpenDocument(path.c_str(), 1);
        EditDocument* d = canvas.CurrentDocument();
        OrloImageDelete(d->image);
        d->image = OrloDibConvertToImage(OrloDibNew(kW, kH, 24, 2835, kLayerColour));
        d->transforms->Reset(d->image, 1);
        d->transforms->Rebuild(d->image, 1);
        canvas.SwitchDocument(0);
        canvas.LoadCurrentDocument(0);
        // The whole photo in view, as a person paints on it.
        canvas.FitToWindow(1);
        pump();
    }
    LPARAM window(int x, int y) {
        POINT p{x, y};
        canvas.ImageToClient(&p, 1);
        return MAKELPARAM(p.x, p.y);
    }
};

void brushStroke(Canvas& c) {
    if (HGLOBAL preview = WriteBrushTipFile(kBrushSize, 0))
        GlobalFree(preview);
    const COLORREF red = RGB(220, 30, 30);
    c.canvas.SetTool(288, &red, 255);
    HWND w = c.canvas.GetHwnd();
    const size_t stepsBefore = c.canvas.Undo()->UndoStack().size();
    SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, c.window(300, 300));
    UpdateWindow(w);
    std::vector<double> moves;
    for (int i = 1; i <= kMoves; ++i) {
        // Across the layer and a little down: every move paints new dabs.
        const int x = 300 + i * (kW - 600) / kMoves, y = 300 + i * (kH - 600) / kMoves;
        auto start = Clock::now();
        SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, c.window(x, y));
        UpdateWindow(w);
        moves.push_back(msSince(start));
    }
    auto start = Clock::now();
    SendMessageA(w, WM_LBUTTONUP, 0, c.window(kW - 300, kH - 300));
    UpdateWindow(w);
    const double up = msSince(start);
    const Spread s = spread(moves);
    std::printf("brush stroke (size %d, %d moves, zoom %d): per move median %.2f ms, p95 %.2f ms, max %.2f ms\n",
                kBrushSize, kMoves, c.canvas.Zoom(), s.median, s.p95, s.max);
    std::printf("  button-up with its undo push: %.1f ms (%zu step%s pushed)\n", up,
                c.canvas.Undo()->UndoStack().size() - stepsBefore,
                c.canvas.Undo()->UndoStack().size() - stepsBefore == 1 ? "" : "s");
    std::printf("  goal under 16 ms per move: %s\n", s.p95 < 16.0 ? "met" : "missed");
}

// The line: 1,000 pixels long, corner to corner of a 800 x 600 box.
constexpr int kX0 = 500, kY0 = 500, kX1 = 1300, kY1 = 1100;

double best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void line(Canvas& c, bool magick) {
    HWND w = c.canvas.GetHwnd();
    HGLOBAL image = c.canvas.CurrentImage();
    std::vector<double> ours;
    for (int r = 0; r < lineReps; ++r) {
        auto start = Clock::now();
        c.canvas.PaintLine(w, image, kX0, kY0, kX1, kY1, RGB(20, 20, 20), kLineWidth, 1);
        ours.push_back(msSince(start));
    }
    // The coverage alone: what PaintLine spends before its blend.
    std::vector<double> maskTimes;
    for (int r = 0; r < lineReps; ++r) {
        RECT unused{};
        auto start = Clock::now();
        HGLOBAL m = c.canvas.RenderLineMask(w, kX0, kY0, kX1, kY1, kLineWidth, 1, &unused);
        maskTimes.push_back(msSince(start));
        if (m)
            GlobalFree(m);
    }
    RECT box{};
    HGLOBAL coverage = c.canvas.RenderLineMask(w, kX0, kY0, kX1, kY1, kLineWidth, 1, &box);
    const int bw = box.right - box.left, bh = box.bottom - box.top;

    // cairo: the same line into an A8 surface of the coverage's size, round caps.
    std::vector<double> cairoTimes;
    cairo_surface_t* surface = nullptr;
    for (int r = 0; r < lineReps; ++r) {
        if (surface)
            cairo_surface_destroy(surface);
        auto start = Clock::now();
        surface = cairo_image_surface_create(CAIRO_FORMAT_A8, bw, bh);
        cairo_t* cr = cairo_create(surface);
        cairo_set_line_width(cr, kLineWidth);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, kX0 - box.left + 0.5, kY0 - box.top + 0.5);
        cairo_line_to(cr, kX1 - box.left + 0.5, kY1 - box.top + 0.5);
        cairo_stroke(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        cairoTimes.push_back(msSince(start));
    }
    double mse = 0;
    int maxDiff = 0;
    POINT maxAt{-1, -1};  // in layer pixels
    if (coverage) {
        DibView v(coverage);
        const unsigned char* a8 = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < bh && y < v.height; ++y)
            for (int x = 0; x < bw && x < v.width; ++x) {
                const int d = int(v.rowFromTop(y)[x]) - int(a8[y * stride + x]);
                mse += double(d) * d;
                if (std::abs(d) > maxDiff) {
                    maxDiff = std::abs(d);
                    maxAt = POINT{box.left + x, box.top + y};
                }
            }
        mse /= double(bw) * bh;
        GlobalFree(coverage);
    }
    cairo_surface_destroy(surface);
    const double psnr = mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0;
    std::printf("line (1,000 px, width %d, anti-aliased): PaintLine %.3f ms; cairo A8 stroke %.3f ms (ratio %.2f, goal "
                "within 2x: %s)\n",
                kLineWidth, best(ours), best(cairoTimes), best(ours) / best(cairoTimes),
                best(ours) <= 2 * best(cairoTimes) ? "met" : "missed");
    // Timed apart, so under load it may come out above the whole line's best.
    std::printf("  the coverage alone (RenderLineMask) %.3f ms\n", best(maskTimes));
    std::printf("  coverage against cairo's over the %d x %d box: PSNR %.1f dB, largest difference %d at (%d, %d)"
                " (the line runs (%d, %d)-(%d, %d))\n",
                bw, bh, psnr, maxDiff, int(maxAt.x), int(maxAt.y), kX0, kY0, kX1, kY1);
    if (!magick)
        return;
    Magick::Image canvas(Magick::Geometry(kW, kH), Magick::Color("white"));
    canvas.strokeColor(Magick::Color("black"));
    canvas.strokeWidth(kLineWidth);
    canvas.strokeAntiAlias(true);
    canvas.strokeLineCap(MagickCore::RoundCap);
    std::vector<double> im;
    for (int r = 0; r < kReps; ++r) {
        auto start = Clock::now();
        canvas.draw(Magick::DrawableLine(kX0, kY0, kX1, kY1));
        im.push_back(msSince(start));
    }
    std::printf("  ImageMagick -draw line into a %d x %d picture: %.2f ms (ours / IM %.2f)\n", kW, kH, best(im),
                best(ours) / best(im));
}

void fill(Canvas& c, bool magick) {
    HGLOBAL image = c.canvas.CurrentImage();
    std::vector<double> ours;
    // Two colours in turn, so every fill covers the whole layer again. The
    // seed lies off the brush stroke's diagonal (the centre is on the stroke,
    // whose few pixels alone would be filled).
    const COLORREF colours[2] = {RGB(250, 200, 40), kLayerColour};
    for (int r = 0; r < kReps; ++r) {
        auto start = Clock::now();
        BucketFillActiveLayer(image, colours[r % 2], kW / 2, kH / 4, 0);
        ours.push_back(msSince(start));
    }

    // The region grown alone, with its full-size painted copy and mask: the
    // first step of the fill; the alpha, the paint through the mask and the
    // merge into a new layer follow.
    std::vector<double> seedTimes;
    {
        auto* d = static_cast<LayeredImage*>(GlobalLock(image));
        const tagLAYER& layer = d->layers[d->activeLayer];
        HGLOBAL pixels = OrloHandleFromField(layer.image), mask = OrloHandleFromField(layer.mask);
        GlobalUnlock(image);
        for (int r = 0; r < kReps; ++r) {
            HGLOBAL fillImage = nullptr, fillMask = nullptr;
            auto start = Clock::now();
            ProcessSeedFill(pixels, mask, kW / 2, kH / 2, 1, 0x20, 0x20, 0x20, colours[r % 2], &fillImage, &fillMask);
            seedTimes.push_back(msSince(start));
            if (fillImage)
                GlobalFree(fillImage);
            if (fillMask)
                GlobalFree(fillMask);
        }
    }

    VipsImage* plain = vips_image_new_from_memory_copy(std::vector<unsigned char>(size_t(kW) * kH * 3, 140).data(),
                                                       size_t(kW) * kH * 3, kW, kH, 3, VIPS_FORMAT_UCHAR);
    VipsImage* memory = vips_image_copy_memory(plain);
    g_object_unref(plain);
    std::vector<double> vipsTimes;
    for (int r = 0; r < kReps; ++r) {
        double ink[3] = {r % 2 ? 140.0 : 250.0, r % 2 ? 140.0 : 200.0, r % 2 ? 140.0 : 40.0};
        auto start = Clock::now();
        vips_draw_flood(memory, ink, 3, kW / 2, kH / 2, nullptr);
        vipsTimes.push_back(msSince(start));
    }
    g_object_unref(memory);
    std::printf("bucket fill of the whole %d x %d layer: ours %.1f ms; vips_draw_flood %.1f ms (ratio %.2f, goal within "
                "2x: %s)\n",
                kW, kH, best(ours), best(vipsTimes), best(ours) / best(vipsTimes),
                best(ours) <= 2 * best(vipsTimes) ? "met" : "missed");
    std::printf("  of which the region grown with its painted copy and mask (ProcessSeedFill) %.1f ms\n",
                best(seedTimes));
    if (!magick)
        return;
    Magick::Image picture(Magick::Geometry(kW, kH), Magick::Color("rgb(90,140,200)"));
    using MagickCore::Quantum;
    picture.colorFuzz(0.125 * QuantumRange);
    std::vector<double> im;
    for (int r = 0; r < kReps; ++r) {
        auto start = Clock::now();
        picture.floodFillColor(kW / 2, kH / 2, Magick::Color(r % 2 ? "rgb(90,140,200)" : "rgb(250,200,40)"));
        im.push_back(msSince(start));
    }
    std::printf("  ImageMagick -fuzz 12.5%% -floodfill: %.1f ms (ours / IM %.2f)\n", best(im), best(ours) / best(im));
}

}  // namespace

int main(int argc, char** argv) {
    bool magick = true, lineOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-magick") == 0)
            magick = false;
        if (std::strcmp(argv[i], "--line-reps") == 0 && i + 1 < argc)
            lineReps = std::max(1, std::atoi(argv[++i]));
        if (std::strcmp(argv[i], "--line-only") == 0)
            lineOnly = true;
    }
    if (VIPS_INIT(argv[0]))
        return 1;
    Magick::InitializeMagick(argv[0]);
    Canvas c;
    if (!lineOnly)
        brushStroke(c);
    line(c, magick);
    if (!lineOnly)
        fill(c, magick);
    vips_shutdown();
    return 0;
}
