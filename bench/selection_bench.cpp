// The enhance canvas's selection work, one run of each, single thread:
//
//   selection_bench [--no-magick]
//
// - the magic wand over a 24-megapixel layer whose region covers most of it
//   (a noisy colour inside a maze of walls), against vips_draw_flood and
//   Magick++'s flood fill at fuzz 12.5 % (32 of 256, the wand's tolerance);
//   the three regions are compared pixel by pixel; the wand's pieces (the
//   region grown, the composite an opaque layer skips, the trim) alone;
// - soft edge of width 20 on a 4-megapixel mask against vips_gaussblur;
// - the outline rebuilt at zoom -4, 0 and 4 (4-megapixel ellipse);
// - the lasso's cost per mouse move (path search and automatic anchors) at
//   corridor lengths 200, 500 and 1000 on a 24-megapixel photo, with the edge
//   measures computed on every visit and memoised for the gesture;
// - with selection_bench_redeye.cpp beside it, its red-eye figures.
#include "MagneticLasso.h"
#include "SamplePhoto.h"
#include "SelectionTools.h"
#include "harness/BenchHarness.h"

#include "editing/PhotoEditWnd.h"
#include "orlo/OrloDLL.h"
#include "pixwork/Pixwork.h"
#include "dib/PackedDib.h"
#include "win32.h"

#include <Magick++.h>
#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#ifdef LH_SELECTION_BENCH_REDEYE
// Red-eye detection and correction, from selection_bench_redeye.cpp when it is there.
void SelectionBenchRedEye();
#endif

namespace {

using lhbench::Clock;
using lhbench::msSince;

constexpr int kW = 6000, kH = 4000;
constexpr BYTE kWall[3] = {255, 0, 255};  // red, green, blue
constexpr BYTE kRegion[3] = {90, 140, 200};

// Top-down RGB rows of the wand's picture: the region's colour with +-6 of
// noise, walls of one pixel every 40 rows and columns with gaps, so the
// region is one piece that winds through the whole layer.
std::vector<BYTE> wandPicture() {
    std::vector<BYTE> rgb(size_t(kW) * kH * 3);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(-6, 6);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            BYTE* p = &rgb[(size_t(y) * kW + x) * 3];
            const bool wall = (x % 40 == 39 && (y / 40) % 2 == 0 && y % 40 > 5) ||
                              (y % 40 == 39 && (x / 40) % 3 == 1 && x % 40 > 5) || x == 0 || y == kH - 1;
            for (int c = 0; c < 3; ++c)
                p[c] = wall ? kWall[c] : BYTE(std::clamp(kRegion[c] + noise(rng), 0, 255));
        }
    return rgb;
}

HGLOBAL dibFromRgb(const std::vector<BYTE>& rgb, int w, int h) {
    HGLOBAL dib = OrloDibNew(w, h, 24, 72, 0);
    DibView v(dib);
    for (int y = 0; y < h; ++y) {
        BYTE* row = v.rowFromTop(y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = rgb[(size_t(y) * w + x) * 3 + (2 - c)];
    }
    return dib;
}

bool bit(const DibView& v, int x, int y) { return v.rowFromTop(y)[x >> 3] & (0x80 >> (x & 7)); }

void wand(bool magick) {
    std::printf("== magic wand, %d x %d, region seeded at (20, 20)\n", kW, kH);
    const std::vector<BYTE> rgb = wandPicture();
    HGLOBAL doc = OrloDibConvertToImage(dibFromRgb(rgb, kW, kH));
    // Each side's peak memory above what it held before its run (the picture).
    const auto [ours, oursKb] =
        lhbench::withPeak([&] { return lhbench::timedMs([&] { enhance::StoreWandSelection(doc, 20, 20, nullptr); }); });
    const enhance::PriorSelection sel = enhance::ReadSelection(doc);
    DibView mask(sel.mask);
    std::printf("wand (crop to DIB, grow, trim)    %8.1f ms  box %d,%d-%d,%d\n", ours, int(sel.rect.left),
                int(sel.rect.top), int(sel.rect.right), int(sel.rect.bottom));
    auto oursAt = [&](int x, int y) {
        const POINT p{x, y};
        return PtInRect(&sel.rect, p) && bit(mask, x - sel.rect.left, y - sel.rect.top);
    };
    HGLOBAL pixels = nullptr;
    {
        auto* d = static_cast<LayeredImage*>(GlobalLock(doc));
        pixels = OrloHandleFromField(d->layers[0].image);
        GlobalUnlock(doc);
    }
    HGLOBAL grown = nullptr;
    const double growOnly = lhbench::timedMs([&] { grown = CreateMagicMaskFromDib(pixels, 20, kH - 21, 1, 32, 32, 32); });
    std::printf("  CreateMagicMaskFromDib alone     %8.1f ms\n", growOnly);
    const RECT all{0, 0, kW, kH};
    HGLOBAL composite = nullptr;
    std::printf("  composite skipped (opaque layer) %8.1f ms\n",
                lhbench::timedMs([&] { composite = OrloImageCropToDib(doc, 0, &all, nullptr); }));
    if (composite)
        GlobalFree(composite);
    RECT box = all;
    std::printf("  then TrimMonoDib                 %8.1f ms\n", lhbench::timedMs([&] { grown = TrimMonoDib(grown, &box); }));
    if (grown)
        GlobalFree(grown);
    // What the wand runs in their place: growth and cut in one.
    const int tolerance[3] = {32, 32, 32};
    box = all;
    std::printf("  of which WandMask (both in one)  %8.1f ms\n",
                lhbench::timedMs([&] { grown = enhance::WandMask(pixels, 20, kH - 21, tolerance, &box); }));
    if (grown)
        GlobalFree(grown);

    // libvips: the region is bounded by pixels of the ink's colour, the walls.
    VipsImage* image = vips_image_new_from_memory_copy(rgb.data(), rgb.size(), kW, kH, 3, VIPS_FORMAT_UCHAR);
    VipsImage* memory = vips_image_copy_memory(image);
    double ink[3] = {kWall[0], kWall[1], kWall[2]};
    const auto [vipsMs, vipsKb] =
        lhbench::withPeak([&] { return lhbench::timedMs([&] { vips_draw_flood(memory, ink, 3, 20, 20, nullptr); }); });
    const auto* filled = static_cast<const BYTE*>(vips_image_get_data(memory));
    long vipsDiff = 0, set = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const size_t i = (size_t(y) * kW + x) * 3;
            const bool wall = std::memcmp(&rgb[i], kWall, 3) == 0;
            const bool theirs = !wall && std::memcmp(&filled[i], kWall, 3) == 0;
            const bool mine = oursAt(x, y);
            set += mine;
            vipsDiff += theirs != mine;
        }
    std::printf("vips_draw_flood                    %8.1f ms  (%.2fx)  differing pixels %ld of %ld selected\n", vipsMs,
                ours / vipsMs, vipsDiff, set);
    std::printf("  wand against vips_draw_flood: %s\n", lhbench::peakLine(oursKb, vipsKb).c_str());
    g_object_unref(memory);
    g_object_unref(image);

    if (magick) {
        Magick::Image im(kW, kH, "RGB", Magick::CharPixel, rgb.data());
        using MagickCore::Quantum;
        im.colorFuzz(0.125 * QuantumRange);
        const Magick::Color fill("#00FF00");
        const double imMs = lhbench::timedMs([&] { im.floodFillColor(20, 20, fill); });
        std::vector<BYTE> out(rgb.size());
        im.write(0, 0, kW, kH, "RGB", Magick::CharPixel, out.data());
        long imDiff = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const size_t i = (size_t(y) * kW + x) * 3;
                const bool theirs = out[i] == 0 && out[i + 1] == 255 && out[i + 2] == 0;
                imDiff += theirs != oursAt(x, y);
            }
        std::printf("Magick++ floodFill, fuzz 12.5%%     %8.1f ms  (%.2fx)  differing pixels %ld\n", imMs, ours / imMs,
                    imDiff);
    }
    OrloImageDelete(doc);
}

HGLOBAL ellipseMask(int w, int h, int bits) {
    HGLOBAL mono = enhance::RenderEllipseMask(w, h);
    if (bits == 1)
        return mono;
    HGLOBAL grey = OrloDibNew(w, h, 8, 72, 0);
    DibView m(mono), g(grey);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            g.rowFromTop(y)[x] = bit(m, x, y) ? 255 : 0;
    GlobalFree(mono);
    return grey;
}

void softEdge() {
    std::printf("== soft edge, width 20, 2000 x 2000 mask\n");
    HGLOBAL mask = ellipseMask(2000, 2000, 8);
    const tagParamSoftEdge params{20, 0};
    HGLOBAL soft = nullptr;
    const double ours = lhbench::timedMs([&] { soft = ProcessSoftEdge(mask, &params); });
    std::printf("ProcessSoftEdge                    %8.1f ms\n", ours);
    DibView m(mask);
    std::vector<BYTE> plain(size_t(2000) * 2000);
    for (int y = 0; y < 2000; ++y)
        std::memcpy(&plain[size_t(y) * 2000], m.rowFromTop(y), 2000);
    VipsImage* in = vips_image_new_from_memory_copy(plain.data(), plain.size(), 2000, 2000, 1, VIPS_FORMAT_UCHAR);
    VipsImage* out = nullptr;
    void* written = nullptr;
    size_t length = 0;
    const double vipsMs = lhbench::timedMs([&] {
        vips_gaussblur(in, &out, 20 / 2.0, nullptr);
        written = vips_image_write_to_memory(out, &length);
    });
    std::printf("vips_gaussblur sigma 10            %8.1f ms  (%.2fx)\n", vipsMs, ours / vipsMs);
    g_free(written);
    g_object_unref(out);
    g_object_unref(in);
    if (soft)
        GlobalFree(soft);
    GlobalFree(mask);
}

void outline() {
    std::printf("== outline rebuild, 2000 x 2000 ellipse\n");
    HGLOBAL mask = ellipseMask(2000, 2000, 1);
    for (int zoom : {-4, 0, 4}) {
        HGLOBAL o = nullptr;
        const double ms = lhbench::timedMs([&] { o = enhance::BuildSelectionOutline(mask, zoom); });
        int w = 0, h = 0;
        OrloDibGetSize(o, &w, &h);
        std::printf("zoom %+d  outline %5d x %5d     %8.1f ms\n", zoom, w, h, ms);
        if (o)
            GlobalFree(o);
    }
    GlobalFree(mask);
}

void lasso() {
    std::printf("== magnetic lasso, cost per mouse move, %d x %d photo\n", kW, kH);
    HGLOBAL photo = fxtool::MakeSamplePhoto(kW, kH);
    DibView v(photo);
    std::vector<const BYTE*> rows(size_t(v.height));
    for (int y = 0; y < v.height; ++y)
        rows[size_t(y)] = v.rowFromTop(y);
    const enhance::LassoPixels pixels{rows.data(), v.width, v.height, 24};
    constexpr int kMoves = 10;
    for (int L : {200, 500, 1000}) {
        const POINT a{1500, 1800};
        auto move = [&](enhance::LassoSearch& search, int i) {
            std::vector<POINT> path;
            int count = 0;
            search.FindPath(a.x, a.y, a.x + L - 1 + i, a.y + 40 + i / 2, pixels, &path, &count, 8);
            std::reverse(path.begin(), path.end());
            enhance::AutomaticAnchor(pixels, path);
        };
        enhance::LassoSearch plain;
        double direct = 0;
        for (int i = 0; i < kMoves; ++i)
            direct += lhbench::timedMs([&] { move(plain, i); });
        enhance::EdgeCache cache(pixels);
        enhance::LassoSearch cached;
        cached.SetEdgeCache(&cache);
        const double first = lhbench::timedMs([&] { move(cached, 0); });
        double later = 0;
        for (int i = 1; i <= kMoves; ++i)
            later += lhbench::timedMs([&] { move(cached, i); });
        std::printf("L = %4d  measured each visit %7.2f ms   memoised: first move %7.2f ms, then %7.2f ms\n", L,
                    direct / kMoves, first, later / kMoves);
    }
    GlobalFree(photo);
}

}  // namespace

int main(int argc, char** argv) {
    bool magick = true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--no-magick") == 0)
            magick = false;
    if (VIPS_INIT(argv[0]))
        return 1;
    vips_concurrency_set(1);
    Magick::InitializeMagick(argv[0]);
    MagickCore::SetMagickResourceLimit(MagickCore::ThreadResource, 1);
    wand(magick);
    softEdge();
    outline();
    lasso();
#ifdef LH_SELECTION_BENCH_REDEYE
    SelectionBenchRedEye();
#endif
    vips_shutdown();
    return 0;
}
