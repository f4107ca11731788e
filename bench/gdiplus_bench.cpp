// 10,000 random closed Bézier paths filled and stroked anti-aliased into a 2000 x 2000
// 24-bit DIB section through Graphics, against cairo drawing the same paths straight on
// an ARGB surface, in the same run. Prints the ratio of the two times at the end.
#include "gdiplus/Gdiplus.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 2000;
constexpr int kPaths = 10000;
// Each path stays within this distance of its start: clip-art-sized shapes.
constexpr double kReach = 150;

// One start point plus three Bézier segments of three points each (two controls and an end) makes
// ten; the last point repeats the first, so the outline is closed.
struct RandomPath {
    Gdiplus::PointF pts[10];
    Gdiplus::ARGB fill, stroke;
};

// Built on the first call and kept for the whole process. The fixed seed makes both benchmarks
// draw identical shapes.
const std::vector<RandomPath>& paths() {
    static const std::vector<RandomPath> all = [] {
        std::mt19937 rng(12345);
        // Starts lie on the bitmap, but other points can fall up to kReach outside it (-150 to
        // 2150), so clipping is part of the work.
        std::uniform_real_distribution<float> pos(0, kSide), off(-kReach, kReach);
        std::uniform_int_distribution<uint32_t> colour(0, 0xFFFFFF);
        std::vector<RandomPath> v(kPaths);
        for (RandomPath& p : v) {
            float x = pos(rng), y = pos(rng);
            p.pts[0] = {x, y};
            // Offsets are taken from the start, not from the previous point, so the shape cannot
            // drift. The braces also fix the order of the two random draws, x before y.
            for (int i = 1; i < 9; ++i)
                p.pts[i] = {x + off(rng), y + off(rng)};
            p.pts[9] = p.pts[0];
            // Alpha 0xC8 (200 of 255) makes the fill blend with what lies below, while the stroke
            // is opaque. The random colour stops at 0xFFFFFF, so the OR leaves alpha intact.
            p.fill = 0xC8000000u | colour(rng);
            p.stroke = 0xFF000000u | colour(rng);
        }
        return v;
    }();
    return all;
}

void BM_GraphicsOn24BitDib(benchmark::State& state) {
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput in;
    Gdiplus::GdiplusStartup(&token, &in, nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), kSide, kSide, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bm);
    BYTE types[10] = {Gdiplus::PathPointTypeStart};
    for (int i = 1; i < 10; ++i)
        types[i] = Gdiplus::PathPointTypeBezier;
    // The close flag is added to the last point's type, which must stay a Bézier point.
    types[9] |= Gdiplus::PathPointTypeCloseSubpath;
    for (auto _ : state) {
        // Scoped to the iteration, so its set-up and destruction are timed and it is gone before
        // the DC and GDI+ are shut down.
        Gdiplus::Graphics g(dc);
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        for (const RandomPath& p : paths()) {
            Gdiplus::GraphicsPath path(p.pts, types, 10);
            Gdiplus::SolidBrush brush{Gdiplus::Color(p.fill)};
            Gdiplus::Pen pen(Gdiplus::Color(p.stroke), 2);
            g.FillPath(&brush, &path);
            g.DrawPath(&pen, &path);
        }
    }
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
    Gdiplus::GdiplusShutdown(token);
}

void BM_CairoOnArgb(benchmark::State& state) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
    for (auto _ : state) {
        cairo_t* cr = cairo_create(s);
        // The tolerance Graphics flattens curves to, so both draw the same curves.
        cairo_set_tolerance(cr, 0.05);
        for (const RandomPath& p : paths()) {
            cairo_move_to(cr, p.pts[0].X, p.pts[0].Y);
            // Segments start at 1, 4 and 7; the last ends at pts[9].
            for (int i = 1; i < 10; i += 3)
                cairo_curve_to(cr, p.pts[i].X, p.pts[i].Y, p.pts[i + 1].X, p.pts[i + 1].Y, p.pts[i + 2].X,
                               p.pts[i + 2].Y);
            cairo_close_path(cr);
            // Cairo wants channels from 0 to 1: a fill alpha of 0xC8 becomes 200 / 255, about
            // 0.78.
            auto channel = [](Gdiplus::ARGB c, int shift) { return ((c >> shift) & 0xFF) / 255.0; };
            cairo_set_source_rgba(cr, channel(p.fill, 16), channel(p.fill, 8), channel(p.fill, 0),
                                  channel(p.fill, 24));
            // Keeps the path for the stroke below, which then clears it for the next shape.
            cairo_fill_preserve(cr);
            cairo_set_source_rgba(cr, channel(p.stroke, 16), channel(p.stroke, 8), channel(p.stroke, 0), 1);
            cairo_set_line_width(cr, 2);
            cairo_stroke(cr);
        }
        cairo_destroy(cr);
        cairo_surface_flush(s);
    }
    cairo_surface_destroy(s);
}

BENCHMARK(BM_GraphicsOn24BitDib)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CairoOnArgb)->Unit(benchmark::kMillisecond)->Iterations(3);

// Keeps each benchmark's mean real time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Both benchmarks report in milliseconds, so the stored times divide directly.
        for (const Run& r : runs)
            times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ours = 0, cairo = 0;
    // Matched by substring because the library appends the iteration setting to the name.
    for (const auto& [name, t] : reporter.times) {
        if (name.find("Graphics") != std::string::npos)
            ours = t;
        if (name.find("Cairo") != std::string::npos)
            cairo = t;
    }
    // A benchmark filtered out on the command line leaves its time at 0, and no ratio is printed.
    // 900 ms against 600 ms prints 1.50x.
    if (ours > 0 && cairo > 0)
        std::printf("Graphics on a 24-bit DIB / cairo on ARGB: %.2fx\n", ours / cairo);
    return 0;
}
