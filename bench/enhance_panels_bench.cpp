// What the enhance module's tone panels, the scratch removal panes and the
// variations dialog do for the user, timed on one thread against libvips and
// ImageMagick doing the same job:
//
//   enhance_panels_bench [--reps N]
//
// 1. A settled slider: the operation the panel previews with, run from the
//    saved copy of a 24-megapixel photo into the layer, then the repaint of
//    the canvas (the document drawn at its fitting zoom step into a 760 x 452
//    view), against the libvips counterpart of the operation written to
//    memory.
// 2. The scratch pane at 25, 50 and 100 % in a 400 x 300 pane: the rebuild
//    (the visible rectangle of the image and of its mask resampled to the
//    pane) and the filter of the view (threshold 0, radius 3), against
//    vips_reduce of the same rectangle, with the PSNR between the two views.
// 3. The variations dialog's open: the photo reduced to its 90 x 60 cell and
//    nine auto levels, against ImageMagick's auto-level of the same thumbnail
//    (once, and nine times).
//
// Times are the best of N runs in milliseconds; libvips and ImageMagick are
// held to one thread.
#include "EnhanceOps.h"
#include "SamplePhoto.h"
#include "harness/BenchHarness.h"

#include "orlo/OrloDLL.h"
#include "pixwork/Pixwork.h"
#include "win32.h"

#include <Magick++.h>
#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using lhbench::Clock;
int g_reps = 3;
HGLOBAL g_photo = nullptr;  // 24-bit, 6000 x 4000
int g_w = 6000, g_h = 4000;

// The best of the runs, in milliseconds.
double bestOf(const std::function<void()>& run) { return lhbench::bestMs(g_reps, run); }

struct DibRows {
    explicit DibRows(HGLOBAL dib) : dib_(dib) {
        auto* base = static_cast<BYTE*>(GlobalLock(dib));
        head = reinterpret_cast<BITMAPINFOHEADER*>(base);
        bits = base + head->biSize + head->biClrUsed * 4;
        stride = (head->biWidth * head->biBitCount / 8 + 3) & ~3;
    }
    ~DibRows() { GlobalUnlock(dib_); }
    DibRows(const DibRows&) = delete;
    DibRows& operator=(const DibRows&) = delete;
    // Row y counted from the top.
    const BYTE* row(int y) const { return bits + size_t(head->biHeight - 1 - y) * stride; }
    HGLOBAL dib_;
    BITMAPINFOHEADER* head;
    BYTE* bits;
    int stride;
};

// The DIB's pixels as a top-down RGB libvips image (copied).
VipsImage* toVips(HGLOBAL dib) {
    DibRows d(dib);
    const int w = d.head->biWidth, h = d.head->biHeight;
    std::vector<BYTE> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        const BYTE* s = d.row(y);
        BYTE* o = rgb.data() + size_t(y) * w * 3;
        for (int x = 0; x < w; ++x) {
            o[3 * x] = s[3 * x + 2];
            o[3 * x + 1] = s[3 * x + 1];
            o[3 * x + 2] = s[3 * x];
        }
    }
    return vips_image_new_from_memory_copy(rgb.data(), rgb.size(), w, h, 3, VIPS_FORMAT_UCHAR);
}

// Runs a libvips pipeline to memory and frees everything.
void vipsToMemory(VipsImage* out) {
    if (!out)
        return;
    size_t size = 0;
    void* data = vips_image_write_to_memory(out, &size);
    g_free(data);
    g_object_unref(out);
}

HGLOBAL activeImage(HGLOBAL doc) {
    auto* d = static_cast<LayeredImage*>(GlobalLock(doc));
    HGLOBAL h = OrloHandleFromField(d->layers[d->activeLayer].image);
    GlobalUnlock(doc);
    return h;
}

// ---- 1. tone panels ----

struct Tone {
    const char* panel;
    std::function<int(HGLOBAL saved, HGLOBAL doc)> ours;
    std::function<VipsImage*(VipsImage*)> vips;
};

VipsImage* vipsLinear(VipsImage* in, double a, double b) {
    VipsImage* out = nullptr;
    vips_linear1(in, &out, a, b, "uchar", TRUE, nullptr);
    return out;
}

// The canvas's repaint of the whole photo at its fitting zoom step (1 : 9 of
// 6000 x 4000 in the 760 x 452 view) into a memory bitmap.
void repaint(HGLOBAL doc) {
    constexpr int kViewW = 760, kViewH = 452, kFitZoom = -8;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kViewW, kViewH);
    HGDIOBJ old = SelectObject(mem, bitmap);
    const RECT area{0, 0, kViewW, kViewH};
    const int32_t display[3] = {1, 0xFFFFFF, 0xFFFFFF};
    OrloImageDisplay(mem, &area, doc, -1, 0, 0, display, kFitZoom, 0, 0);
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

void tonePanels() {
    HGLOBAL doc = OrloDibConvertToImage(OrloDibDuplicate(g_photo));
    HGLOBAL saved = OrloDibDuplicate(activeImage(doc));
    VipsImage* in = toVips(g_photo);
    const std::vector<Tone> tones = {
        {"auto enhance (level 6)", [](HGLOBAL s, HGLOBAL d) { return enhance::ApplyAutoLevel(s, d, 6); },
         [](VipsImage* i) {
             // The stretch from the image's range: statistics, then a linear map.
             double lo = 0, hi = 0;
             vips_min(i, &lo, nullptr);
             vips_max(i, &hi, nullptr);
             return vipsLinear(i, 255.0 / std::max(1.0, hi - lo), -lo * 255.0 / std::max(1.0, hi - lo));
         }},
        {"brightness/contrast (20, 10)", [](HGLOBAL s, HGLOBAL d) { return enhance::ApplyBrightnessContrast(s, d, 20, 10); },
         [](VipsImage* i) { return vipsLinear(i, 1.1, 20 * 1.28); }},
        {"hue/saturation (30, 20)", [](HGLOBAL s, HGLOBAL d) { return enhance::ApplyHueSaturation(s, d, 30, 20); },
         [](VipsImage* i) {
             VipsImage *hsv = nullptr, *moved = nullptr, *cast = nullptr, *out = nullptr;
             vips_sRGB2HSV(i, &hsv, nullptr);
             const double a[3] = {1, 1.2, 1}, b[3] = {30 * 255.0 / 360, 0, 0};
             vips_linear(hsv, &moved, a, b, 3, nullptr);
             vips_cast(moved, &cast, VIPS_FORMAT_UCHAR, nullptr);
             vips_HSV2sRGB(cast, &out, nullptr);
             g_object_unref(hsv);
             g_object_unref(moved);
             g_object_unref(cast);
             return out;
         }},
        {"colour tone (40)", [](HGLOBAL s, HGLOBAL d) { return enhance::ApplyColorTone(s, d, 40); },
         [](VipsImage* i) {
             VipsImage* out = nullptr;
             const double a[3] = {1, 1, 1}, b[3] = {16, 0, -16};
             vips_linear(i, &out, a, b, 3, "uchar", TRUE, nullptr);
             return out;
         }},
        {"focus: sharpen 100", [](HGLOBAL s, HGLOBAL d) { return enhance::ApplySharpenOrBlur(s, d, 100); },
         [](VipsImage* i) {
             VipsImage* out = nullptr;
             vips_sharpen(i, &out, "sigma", 1.5, nullptr);
             return out;
         }},
        {"focus: blur 20", [](HGLOBAL s, HGLOBAL d) { return enhance::ApplySharpenOrBlur(s, d, -20); },
         [](VipsImage* i) {
             VipsImage* out = nullptr;
             vips_gaussblur(i, &out, 10.0, nullptr);
             return out;
         }},
    };
    std::printf("1. settled slider -> repainted 24-megapixel preview (ms, one thread)\n");
    std::printf("   %-30s %10s %10s %10s %8s   %s\n", "panel", "operation", "+repaint", "libvips", "ratio",
                "peak memory of the operation + repaint and of libvips, above the process before each");
    for (const Tone& t : tones) {
        int ok = 1;
        const double op = bestOf([&] { ok &= t.ours(saved, doc); });
        const auto [shown, oursKb] = lhbench::withPeak([&] {
            return bestOf([&] {
                t.ours(saved, doc);
                repaint(doc);
            });
        });
        const auto [vips, vipsKb] = lhbench::withPeak([&] { return bestOf([&] { vipsToMemory(t.vips(in)); }); });
        std::printf("   %-30s %10.1f %10.1f %10.1f %8.2f   %s%s\n", t.panel, op, shown, vips, shown / vips,
                    lhbench::peakLine(oursKb, vipsKb).c_str(), ok ? "" : " (failed)");
    }
    g_object_unref(in);
    GlobalFree(saved);
    OrloImageDelete(doc);
}

// ---- 2. the scratch pane ----

double psnr(HGLOBAL ours, VipsImage* theirs) {
    DibRows d(ours);
    const int w = d.head->biWidth, h = d.head->biHeight;
    if (vips_image_get_width(theirs) != w || vips_image_get_height(theirs) != h)
        return 0;
    size_t size = 0;
    auto* rgb = static_cast<BYTE*>(vips_image_write_to_memory(theirs, &size));
    double sum = 0;
    for (int y = 0; y < h; ++y) {
        const BYTE* s = d.row(y);
        const BYTE* t = rgb + size_t(y) * w * 3;
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const double e = double(s[3 * x + 2 - c]) - t[3 * x + c];
                sum += e * e;
            }
    }
    g_free(rgb);
    const double mse = sum / (3.0 * w * h);
    return mse <= 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

void scratchPane() {
    constexpr int kPaneW = 400, kPaneH = 300;
    HGLOBAL mask = OrloDibNew(g_w, g_h, 8, 72, RGB(255, 255, 255));
    VipsImage* in = toVips(g_photo);
    std::printf("\n2. scratch pane %d x %d on the %d x %d photo (ms, one thread)\n", kPaneW, kPaneH, g_w, g_h);
    std::printf("   %-6s %10s %10s %12s %12s %8s %10s\n", "zoom", "rebuild", "filter", "vips_reduce", "rebuild/vips",
                "update", "PSNR dB");
    for (int zoom : {25, 50, 100}) {
        const int vw = kPaneW * 100 / zoom, vh = kPaneH * 100 / zoom;
        const int x = (g_w - vw) / 2, y = (g_h - vh) / 2;  // y from the bottom row
        const int w = (vw * zoom + 50) / 100, h = (vh * zoom + 50) / 100;
        HGLOBAL view = nullptr;
        EnableAbort(0);
        EnableProgressMeter(0);
        const double rebuild = bestOf([&] {
            if (view)
                GlobalFree(view);
            view = ProcessPartialResample(g_photo, x, y, vw, vh, w, h);
            if (HGLOBAL m = ProcessPartialResample(mask, x, y, vw, vh, w, h))
                GlobalFree(m);
        });
        const tagParamScratch params{0, 3};
        const double filter = bestOf([&] {
            if (HGLOBAL f = ProcessScratch(view, &params))
                GlobalFree(f);
        });
        EnableAbort(1);
        EnableProgressMeter(1);
        VipsImage* reduced = nullptr;
        const double vips = bestOf([&] {
            VipsImage *area = nullptr, *out = nullptr;
            // libvips counts rows from the top.
            vips_extract_area(in, &area, x, g_h - y - vh, vw, vh, nullptr);
            vips_reduce(area, &out, double(vw) / w, double(vh) / h, nullptr);
            g_object_unref(area);
            if (reduced)
                g_object_unref(reduced);
            reduced = out;
            size_t size = 0;
            g_free(vips_image_write_to_memory(out, &size));
        });
        std::printf("   %4d %% %10.2f %10.2f %12.2f %12.2f %8.2f %10.1f\n", zoom, rebuild, filter, vips, rebuild / vips,
                    rebuild + filter, psnr(view, reduced));
        g_object_unref(reduced);
        GlobalFree(view);
    }
    g_object_unref(in);
    GlobalFree(mask);
}

// ---- 3. the variations dialog ----

void variations() {
    // The 3 : 2 photo in a 90 x 60 cell.
    constexpr int kCellW = 90;
    const int tw = kCellW, th = std::max(1, kCellW * g_h / g_w);
    HGLOBAL thumb = OrloDibResample(g_photo, tw, th);
    std::printf("\n3. variations dialog, %d x %d thumbnail (ms, one thread)\n", tw, th);
    const double open = bestOf([&] {
        HGLOBAL reduced = OrloDibResample(g_photo, tw, th);
        for (int level = 1; level <= 9; ++level) {
            const tagParamAutoLevel p{0, level, 0};
            if (HGLOBAL r = ProcessAutoLevel(reduced, &p))
                GlobalFree(r);
        }
        GlobalFree(reduced);
    });
    const double reduce = bestOf([&] { GlobalFree(OrloDibResample(g_photo, tw, th)); });
    const double ours = bestOf([&] {
        const tagParamAutoLevel p{0, 5, 0};
        GlobalFree(ProcessAutoLevel(thumb, &p));
    });
    const double ours9 = bestOf([&] {
        for (int level = 1; level <= 9; ++level) {
            const tagParamAutoLevel p{0, level, 0};
            GlobalFree(ProcessAutoLevel(thumb, &p));
        }
    });
    // The same thumbnail handed to ImageMagick.
    std::vector<BYTE> rgb(size_t(tw) * th * 3);
    {
        DibRows d(thumb);
        for (int y = 0; y < th; ++y)
            for (int x = 0; x < tw; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb[(size_t(y) * tw + x) * 3 + c] = d.row(y)[3 * x + 2 - c];
    }
    Magick::Image image(tw, th, "RGB", Magick::CharPixel, rgb.data());
    const double magick = bestOf([&] {
        Magick::Image copy = image;
        copy.autoLevel();
    });
    const double magick9 = bestOf([&] {
        for (int i = 0; i < 9; ++i) {
            Magick::Image copy = image;
            copy.autoLevel();
        }
    });
    std::printf("   open (reduce + nine levels) %8.3f   of which the reduction %8.3f\n", open, reduce);
    std::printf("   one auto level: ours %8.3f   ImageMagick -auto-level %8.3f   ratio %.2f\n", ours, magick,
                ours / magick);
    std::printf("   nine levels:    ours %8.3f   ImageMagick nine times  %8.3f\n", ours9, magick9);
    GlobalFree(thumb);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--reps") == 0 && i + 1 < argc)
            g_reps = std::max(1, std::atoi(argv[++i]));
    if (VIPS_INIT(argv[0]))
        return 1;
    vips_concurrency_set(1);
    // No operation cache: every run is a fresh pipeline.
    vips_cache_set_max(0);
    Magick::InitializeMagick(argv[0]);
    MagickCore::SetMagickResourceLimit(MagickCore::ThreadResource, 1);
    g_photo = fxtool::MakeSamplePhoto(g_w, g_h);
    if (!g_photo) {
        std::fprintf(stderr, "enhance_panels_bench: cannot draw the photo\n");
        return 1;
    }
    tonePanels();
    scratchPane();
    variations();
    GlobalFree(g_photo);
    vips_shutdown();
    return 0;
}
