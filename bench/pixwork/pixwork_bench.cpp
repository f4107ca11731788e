// Times each DIB call on one picture beside its libvips and convert
// counterparts, single-threaded and at the tools' default thread counts.
// convert's figure is its run with the operation less its run without one
// (reading and writing the same file), so both time the operation alone.
#include "brush/Brush.h"
#include "harness/BenchHarness.h"
#include "pixwork/Pixwork.h"
#include "win32.h"

#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Returns the smallest of `runs` timings in milliseconds, since other load on the machine can only
// add time. `f` runs once per pass, so whatever it allocates must be released inside it. With
// `runs` at 0 the result would be the 1e30 start value.
double bestOf(int runs, const std::function<void()>& f) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return best;
}

// A photo-like picture: smooth colour fields, edges and grain.
HGLOBAL makePicture(int w, int h, std::vector<unsigned char>* rgb) {
    // DIB rows are padded to whole 4-byte units: a width of 5 needs 15 bytes and gets 16. The
    // `rgb` copy has no padding, so the two buffers need different row arithmetic.
    const int stride = ((w * 24 + 31) / 32) * 4;
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + size_t(stride) * h);
    auto* base = static_cast<unsigned char*>(GlobalLock(dib));
    auto* hdr = reinterpret_cast<BITMAPINFOHEADER*>(base);
    hdr->biSize = sizeof(BITMAPINFOHEADER);
    hdr->biWidth = w;
    hdr->biHeight = h;
    hdr->biPlanes = 1;
    hdr->biBitCount = 24;
    rgb->resize(size_t(w) * h * 3);
    // The fixed seed and the 32-bit wraparound give the same grain on every run, so figures from
    // separate runs at one size time the same pixels.
    uint32_t s = 12345;
    for (int y = 0; y < h; ++y) {
        unsigned char* row = base + sizeof(BITMAPINFOHEADER) + size_t(y) * stride;
        for (int x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            // The top four bits give 0 to 15, so the grain lies between -8 and 7.
            const int grain = int(s >> 28) - 8;
            // The disc has radius h / 4 and is centred at (w / 3, h / 2). Its rim is the hard edge
            // in an otherwise smooth picture.
            const bool disc = (x - w / 3) * (x - w / 3) + (y - h / 2) * (y - h / 2) < (h / 4) * (h / 4);
            int r = 40 + 150 * x / w + grain, g = 60 + 120 * y / h + grain, b = disc ? 200 + grain : 90 + grain;
            // With the constants above the sums stay between 32 and 207, so the clamps start to
            // matter when a base colour or the grain is changed.
            r = std::clamp(r, 0, 255);
            g = std::clamp(g, 0, 255);
            b = std::clamp(b, 0, 255);
            row[x * 3] = (unsigned char)b;
            row[x * 3 + 1] = (unsigned char)g;
            row[x * 3 + 2] = (unsigned char)r;
            // libvips and convert read the picture top row first.
            unsigned char* t = &(*rgb)[(size_t(h - 1 - y) * w + x) * 3];
            t[0] = (unsigned char)r;
            t[1] = (unsigned char)g;
            t[2] = (unsigned char)b;
        }
    }
    GlobalUnlock(dib);
    return dib;
}

// Times a whole convert process, start-up and file reading included; the output is thrown away. An
// empty `op` gives the base time that main subtracts. A failed command is reported on stderr, but
// its time still counts in the result.
double runConvert(const std::string& ppm, const std::string& op, bool oneThread) {
    const std::string cmd = std::string("convert ") + (oneThread ? "-limit thread 1 " : "") + ppm + " " + op +
                            " -depth 8 ppm:/dev/null";
    return bestOf(2, [&] {
        if (std::system(cmd.c_str()) != 0)
            std::fprintf(stderr, "convert failed: %s\n", cmd.c_str());
    });
}

// Runs a libvips pipeline to memory.
double runVips(VipsImage* in, const std::function<VipsImage*(VipsImage*)>& op) {
    return bestOf(3, [&] {
        VipsImage* out = op(in);
        if (!out) {
            std::fprintf(stderr, "vips: %s\n", vips_error_buffer());
            // libvips appends to its error buffer, so without clearing it the next failure would
            // print this message again.
            vips_error_clear();
            return;
        }
        size_t len = 0;
        // libvips evaluates lazily: `op` mostly just builds the pipeline, and the pixels are
        // computed when they are written to memory. Without this call the timing would cover
        // little more than the set-up.
        void* mem = vips_image_write_to_memory(out, &len);
        g_free(mem);
        g_object_unref(out);
    });
}

// One operation in three forms, with settings chosen to correspond. `ours` must free its own
// result; `vips` returns a new reference that runVips releases, or null on failure; `convertOp` is
// pasted into a shell command. `name` is also what the command-line filter searches.
struct Row {
    const char* name;
    std::function<void()> ours;
    std::function<VipsImage*(VipsImage*)> vips;
    std::string convertOp;
};

// Gives the caller a reference to release, or null on failure with the reason left in the libvips
// error buffer for runVips to print.
VipsImage* gauss(VipsImage* in, double sigma) {
    VipsImage* out = nullptr;
    if (vips_gaussblur(in, &out, sigma, nullptr))
        return nullptr;
    return out;
}

}  // namespace

// The first argument is the picture size in megapixels, 24 by default, and the second a part of an
// operation's name that limits the table. The picture, its PPM file and the libvips image are made
// once and shared by the rows; the brush timing comes last and runs whatever the filter is.
int main(int argc, char** argv) {
    const double mp = argc > 1 ? std::atof(argv[1]) : 24.0;
    // Gives a 3:2 picture of about `mp` megapixels: for 24, the square root of 36,000,000 is 6000,
    // and 6000 / 1.5 is 4000.
    const int w = int(std::sqrt(mp * 1e6 * 1.5)), h = int(w / 1.5);
    if (VIPS_INIT(argv[0]))
        return 1;
    // Turns off the libvips operation cache. Otherwise the second and third runs of the same call
    // could be answered from the first one's result and the best time would mean nothing.
    vips_cache_set_max(0);
    std::vector<unsigned char> rgb;
    HGLOBAL pic = makePicture(w, h, &rgb);
    // The process id in the name keeps two benchmarks running at once from overwriting each
    // other's picture.
    const std::string ppm = "/tmp/pixwork_bench_" + std::to_string(getpid()) + ".ppm";
    {
        FILE* f = std::fopen(ppm.c_str(), "wb");
        std::fprintf(f, "P6\n%d %d\n255\n", w, h);
        std::fwrite(rgb.data(), 1, rgb.size(), f);
        std::fclose(f);
    }
    // libvips does not copy this memory, so `rgb` must be neither resized nor destroyed while
    // `vin` is in use.
    VipsImage* vin = vips_image_new_from_memory(rgb.data(), rgb.size(), w, h, 3, VIPS_FORMAT_UCHAR);
    // Taken from the real dimensions, as rounding them to whole pixels can leave the picture a
    // little smaller than asked for.
    const double mpix = double(w) * h / 1e6;
    std::printf("picture %d x %d (%.1f Mpix); times in ms, best of runs\n", w, h, mpix);

    auto free = [](HGLOBAL h) {
        if (h)
            GlobalFree(h);
    };
    std::vector<Row> rows;
    // The blur rows pair a radius with a sigma of half its size for the other tools: radius 10
    // becomes sigma 5 in libvips and `-blur 0x5.000000` in convert.
    for (int r : {2, 10, 50}) {
        rows.push_back({r == 2 ? "blur 2" : (r == 10 ? "blur 10" : "blur 50"),
                        [=] {
                            tagParamBlur p{r, 0};
                            // Releasing the result is part of the timed work, as it is in the
                            // libvips runs. It also keeps results from piling up and inflating the
                            // peak memory figure.
                            free(ProcessBlur(pic, &p));
                        },
                        [=](VipsImage* in) { return gauss(in, r / 2.0); }, "-blur 0x" + std::to_string(r / 2.0)});
    }
    rows.push_back({"unsharp",
                    [=] {
                        // The 3 here goes with sigma 1.5 in the other two tools, the same halving
                        // as in the blur rows.
                        tagParamUnsharpMask p{3, 100, 0};
                        free(ProcessUnsharpMask(pic, &p));
                    },
                    [](VipsImage* in) -> VipsImage* {
                        // The same sum as ours: 2 x picture - blurred.
                        VipsImage *b = gauss(in, 1.5), *out = nullptr, *t = nullptr;
                        if (!b)
                            return nullptr;
                        double a[] = {2.0}, c[] = {0.0};
                        VipsImage* two = nullptr;
                        vips_linear(in, &two, a, c, 1, nullptr);
                        vips_subtract(two, b, &t, nullptr);
                        // The difference is in floating point and can leave the byte range: a
                        // pixel of 200 over a blurred 100 gives 300, which the cast clips to 255.
                        vips_cast_uchar(t, &out, nullptr);
                        // The output holds its own references to the images it is computed from,
                        // so ours can be dropped here, before any pixel has been calculated.
                        g_object_unref(b);
                        g_object_unref(two);
                        g_object_unref(t);
                        return out;
                    },
                    "-unsharp 0x1.5+1+0"});
    rows.push_back({"brightness/contrast",
                    [=] {
                        tagParamBrightnessContrast p{0, 20, 20};
                        free(ProcessBrightnessAndContrast(pic, &p));
                    },
                    [](VipsImage* in) -> VipsImage* {
                        VipsImage *t = nullptr, *out = nullptr;
                        // Maps a value v to 1.23 v - 3, so 100 becomes 120, while 255 becomes
                        // about 311 and is clipped to 255 by the cast.
                        double a[] = {1.23}, b[] = {-3.0};
                        if (vips_linear(in, &t, a, b, 1, nullptr))
                            return nullptr;
                        vips_cast_uchar(t, &out, nullptr);
                        g_object_unref(t);
                        return out;
                    },
                    "-brightness-contrast 20x20"});
    // convert's hue argument is a percentage in which 100 means no change and 100 more means half
    // a turn, so 117 is about 30.6 degrees, close to the 30 used for the others.
    rows.push_back({"hue/saturation",
                    [=] {
                        tagParamHueSaturation p{30, -20};
                        free(ProcessHueAndSaturation(pic, &p));
                    },
                    [](VipsImage* in) -> VipsImage* {
                        // Through LCh: chroma x 1.2, hue + 30.
                        VipsImage *lch = nullptr, *t = nullptr, *back = nullptr;
                        // The image was wrapped from plain bytes, so its colour space is stated
                        // here and not left to be inferred.
                        if (vips_colourspace(in, &lch, VIPS_INTERPRETATION_LCH, "source_space",
                                             VIPS_INTERPRETATION_sRGB, nullptr))
                            return nullptr;
                        double a[] = {1, 1.2, 1}, b[] = {0, 0, 30};
                        vips_linear(lch, &t, a, b, 3, nullptr);
                        vips_colourspace(t, &back, VIPS_INTERPRETATION_sRGB, nullptr);
                        g_object_unref(lch);
                        g_object_unref(t);
                        return back;
                    },
                    "-modulate 100,120,117"});
    rows.push_back({"auto level",
                    [=] {
                        tagParamAutoLevel p{0, 5, 0};
                        free(ProcessAutoLevel(pic, &p));
                    },
                    [](VipsImage* in) -> VipsImage* {
                        double lo = 0, hi = 0;
                        // Unlike the pipeline steps, vips_min and vips_max scan the picture at
                        // once. Their passes fall inside the timed call, as finding the range is
                        // part of the operation.
                        vips_min(in, &lo, nullptr);
                        vips_max(in, &hi, nullptr);
                        VipsImage *t = nullptr, *out = nullptr;
                        // Stretches lo to 0 and hi to 255: for 50 and 200 the factor is 1.7 and
                        // the offset -85. The lower bound of 1 avoids a division by zero on a
                        // picture of one flat value.
                        double a[] = {255.0 / std::max(1.0, hi - lo)}, b[] = {-lo * 255.0 / std::max(1.0, hi - lo)};
                        vips_linear(in, &t, a, b, 1, nullptr);
                        vips_cast_uchar(t, &out, nullptr);
                        g_object_unref(t);
                        return out;
                    },
                    "-auto-level"});
    rows.push_back({"rotate 13",
                    [=] { free(ProcessRotate(pic, 13, 0xFFFFFF)); },
                    [](VipsImage* in) -> VipsImage* {
                        VipsImage* out = nullptr;
                        if (vips_rotate(in, &out, 13.0, nullptr))
                            return nullptr;
                        return out;
                    },
                    "-background white -rotate -13"});
    rows.push_back({"rotate 90",
                    [=] { free(ProcessExactRotate(pic, 90)); },
                    [](VipsImage* in) -> VipsImage* {
                        VipsImage* out = nullptr;
                        // D270 turns clockwise, which is the same quarter turn as convert's -90.
                        if (vips_rot(in, &out, VIPS_ANGLE_D270, nullptr))
                            return nullptr;
                        return out;
                    },
                    "-rotate -90"});
    // Whole-number division sets our size: 6000 x 4000 becomes 2000 x 1333. The other tools get
    // the scale and work out the size themselves.
    rows.push_back({"resample to a third",
                    [=] { free(ProcessResample(pic, w / 3, h / 3)); },
                    [](VipsImage* in) -> VipsImage* {
                        VipsImage* out = nullptr;
                        if (vips_resize(in, &out, 1.0 / 3, nullptr))
                            return nullptr;
                        return out;
                    },
                    "-resize 33.3333%"});
    rows.push_back({"flood fill",
                    [=] {
                        // The call hands back two handles through these pointers. Both start as
                        // null, so `free` can skip one that was not set.
                        HGLOBAL a = nullptr, b = nullptr;
                        ProcessSeedFill(pic, nullptr, 0, 0, 1, 32, 32, 32, RGB(255, 0, 0), &a, &b);
                        free(a);
                        free(b);
                    },
                    [](VipsImage* in) -> VipsImage* {
                        // vips floods pixels equal to the seed; its copy is part of the work.
                        VipsImage* copy = vips_image_copy_memory(in);
                        double ink[] = {255, 0, 0};
                        if (!copy || vips_draw_flood(copy, ink, 3, 0, 0, nullptr))
                            return copy;
                        return copy;
                    },
                    "-fuzz 12.5% -fill red -floodfill +0+0 red"});

    // One base time per thread setting, because reading and writing the file may itself differ
    // with the thread limit.
    const double baseOne = runConvert(ppm, "", true), baseAll = runConvert(ppm, "", false);
    std::printf("%-20s %9s %9s %9s %9s %9s %8s %8s   %s\n", "operation", "ours", "Mpix/s", "vips 1t", "vips",
                "convert1t", "convert", "ratio1t", "peak memory, ours and vips 1t's, each above the process before it");
    const char* only = argc > 2 ? argv[2] : nullptr;
    for (const Row& row : rows) {
        // Matches any part of the name: `blur` keeps the three blur rows and `rotate` both
        // rotations.
        if (only && !std::strstr(row.name, only))
            continue;
        const auto [ours, oursKb] = lhbench::withPeak([&] { return bestOf(3, row.ours); });
        vips_concurrency_set(1);
        const auto [v1, vipsKb] = lhbench::withPeak([&] { return runVips(vin, row.vips); });
        // Zero restores the libvips default thread count, undoing the limit of 1 set for the run
        // before. Peak memory is taken in that one-thread run, not in this one.
        vips_concurrency_set(0);
        const double vd = runVips(vin, row.vips);
        // The operation's time is a difference of two measurements, so for a quick operation noise
        // can push it below zero; it is then shown as 0.
        const double c1 = std::max(0.0, runConvert(ppm, row.convertOp, true) - baseOne);
        const double cd = std::max(0.0, runConvert(ppm, row.convertOp, false) - baseAll);
        // Ours over the faster tool on one thread.
        const double faster = std::min(v1, c1 > 0 ? c1 : 1e30);
        std::printf("%-20s %9.1f %9.1f %9.1f %9.1f %9.1f %8.1f %8.2f   %s\n", row.name, ours, mpix / ours * 1000, v1,
                    vd, c1, cd, ours / faster, lhbench::peakLine(oursKb, vipsKb).c_str());
    }

    // One mouse move of a soft 100-pixel tip: the dabs along 40 pixels.
    InitializeBrushModule();
    const std::string tip = "/tmp/pixwork_bench_tip_" + std::to_string(getpid()) + ".bmp";
    {
        const int n = 101, stride = (n + 3) & ~3;
        // File header, info header, 256 palette entries of 4 bytes, then the rows: 14 + 40 + 1024
        // + 104 x 101 = 11582 bytes. The vector starts zeroed, which also fills the reserved
        // fields and the row padding.
        std::vector<unsigned char> file(14 + 40 + 1024 + size_t(stride) * n);
        auto* fh = file.data();
        fh[0] = 'B';
        fh[1] = 'M';
        const uint32_t size = uint32_t(file.size()), off = 14 + 40 + 1024;
        // Copied bytewise because offsets 2 and 10 in the file header are not aligned for a 32-bit
        // store.
        std::memcpy(fh + 2, &size, 4);
        std::memcpy(fh + 10, &off, 4);
        BITMAPINFOHEADER ih{};
        ih.biSize = 40;
        ih.biWidth = n;
        ih.biHeight = n;
        ih.biPlanes = 1;
        ih.biBitCount = 8;
        ih.biClrUsed = 256;
        std::memcpy(fh + 14, &ih, 40);
        // A grey ramp, so that a pixel's index is also its grey level.
        for (int i = 0; i < 256; ++i)
            for (int k = 0; k < 3; ++k)
                fh[54 + i * 4 + k] = (unsigned char)i;
        const double sigma = 0.3 * 50;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const double d2 = (x - 50.0) * (x - 50.0) + (y - 50.0) * (y - 50.0);
                // The tip is dark in the middle and light outside: 0 at the centre, 100 at 15
                // pixels from it and 254 at 50 pixels.
                const double v = 255 - 255 * std::exp(-d2 / (2 * sigma * sigma));
                fh[off + size_t(y) * stride + x] = (unsigned char)std::clamp(v, 0.0, 255.0);
            }
        FILE* f = std::fopen(tip.c_str(), "wb");
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    LoadBrush(kBrushPaint, tip.c_str());
    tagStrokeInfo info{};
    info.image = pic;
    BindBrush(kBrushPaint, &info);
    SetOpacity(kBrushPaint, 128);
    // The last argument is 1 for the call that opens the stroke, 0 for the moves and -1 for the
    // one that ends it. Opening and ending stay outside the timing.
    ProcessBrushTool(POINT{w / 2, h / 2}, 1);
    int x = w / 2;
    const double move = bestOf(20, [&] {
        // Moves on before each run so that it covers a new stretch. Twenty runs span 800 pixels
        // from the middle, 3000 to 3800 at the default size; the picture must be wider than 1600
        // to hold them.
        x += 40;
        ProcessBrushTool(POINT{x, h / 2}, 0);
    });
    ProcessBrushTool(POINT{x, h / 2}, -1);
    DeInitializeBrushModule();
    std::printf("brush: one 40-pixel mouse move of a soft 101-pixel tip: %.2f ms\n", move);
    std::remove(tip.c_str());
    std::remove(ppm.c_str());
    // The libvips image goes before vips_shutdown, and before `rgb`, whose memory it reads, is
    // destroyed at the end of main.
    g_object_unref(vin);
    GlobalFree(pic);
    vips_shutdown();
    return 0;
}
