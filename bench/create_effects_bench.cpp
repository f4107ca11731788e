// The create module's effects and their shared operations against libvips (in
// process, one thread and its default threads) and Magick++ (one thread and
// default), on the effects engine benchmark's drawn photo.
//
//   create_effects_bench [--mp 1|24] [--reps N] [--no-magick]
//
// Speed is megapixels per second of the best of N runs (input pixels). PSNR is
// taken over interior pixels (a margin of the filter's reach) against libvips.
// The effects' own table is run at level 50 on the 1 MP photo whatever --mp
// says, since several of them are far slower per pixel than a blur.
#include "harness/PeerRuns.h"

#include "CreateEffects.h"
#include "DibAccessor.h"

#include "win32.h"

#include <Magick++.h>
#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

int g_reps = 3;
// When false, main passes -1 in place of a Magick time and Row prints a dash for it.
bool g_magick = true;

// The best of the runs, in seconds.
double Seconds(const std::function<void()>& f) { return lhbench::bestSeconds(g_reps, f); }

// The DIB's rows top-down without padding, as libvips and Magick++ read them.
std::vector<BYTE> Packed(HGLOBAL dib, int* w, int* h) {
    // The DIB must be 24-bit. Its row 0 is the bottom one, so output row y comes from row h - 1 -
    // y. The bytes keep the DIB's channel order, which does not matter to filters that treat the
    // three channels alike.
    DibAccessor a(dib);
    *w = a.Width(), *h = a.Height();
    std::vector<BYTE> out(SIZE_T(*w) * *h * 3);
    for (int y = 0; y < *h; ++y)
        std::memcpy(&out[SIZE_T(y) * *w * 3], a.Row(*h - 1 - y), SIZE_T(*w) * 3);
    return out;
}

// Both buffers must be packed w x h x 3. x counts bytes, hence the margin times 3: with w = 1224
// and a margin of 5 it runs from 15 to 3656. Identical pictures, and a margin that leaves no
// pixels, both return infinity.
double Psnr(const std::vector<BYTE>& a, const std::vector<BYTE>& b, int w, int h, int margin) {
    double se = 0;
    long n = 0;
    for (int y = margin; y < h - margin; ++y)
        for (int x = margin * 3; x < (w - margin) * 3; ++x) {
            double d = double(a[SIZE_T(y) * w * 3 + x]) - b[SIZE_T(y) * w * 3 + x];
            se += d * d;
            ++n;
        }
    if (n == 0 || se == 0)
        return INFINITY;
    return 10 * std::log10(255.0 * 255.0 / (se / n));
}

using lhbench::VipsOp;

// Runs a libvips operation to memory; the output's size in *w, *h.
std::vector<BYTE> RunVips(const std::vector<BYTE>& in, int w, int h, const VipsOp& op, int* ow, int* oh) {
    // vips reads the vector's memory without copying it, so the input has to outlive the image. If
    // the operation fails the result is empty and the two sizes are left as they were.
    VipsImage* im = vips_image_new_from_memory(in.data(), in.size(), w, h, 3, VIPS_FORMAT_UCHAR);
    VipsImage* out = op(im);
    std::vector<BYTE> bytes;
    if (out) {
        size_t size = 0;
        void* mem = vips_image_write_to_memory(out, &size);
        *ow = vips_image_get_width(out), *oh = vips_image_get_height(out);
        bytes.assign(static_cast<BYTE*>(mem), static_cast<BYTE*>(mem) + size);
        g_free(mem);
        g_object_unref(out);
    }
    g_object_unref(im);
    return bytes;
}

// Only the value 1 selects a single thread; the callers pass 0 for the default number. TimeMagick
// follows the same convention.
double TimeVips(const std::vector<BYTE>& in, int w, int h, const VipsOp& op, int threads) {
    return lhbench::bestVips(g_reps, threads == 1, in.data(), w, h, op, "create_effects_bench");
}

double TimeMagick(const std::vector<BYTE>& in, int w, int h, const lhbench::MagickOp& op, int threads) {
    return lhbench::bestMagick(g_reps, threads == 1, in.data(), w, h, op);
}

// A row of rates; with the peak memory of ours and of libvips on one thread
// (each above what it held before its runs) when given.
void Row(const char* name, double mpix, double ours, double vips1, double vipsN, double mag1, double magN, double psnr,
         long oursKb = -1, long vipsKb = -1) {
    // A time of zero or less marks a peer that was not run and prints a dash. Otherwise 24
    // megapixels in 0.5 s print as 48.0.
    auto rate = [&](double t) {
        char b[16];
        if (t <= 0)
            return std::string("-");
        std::snprintf(b, sizeof b, "%.1f", mpix / t);
        return std::string(b);
    };
    // The dash stays for NaN, which stands for no comparison; infinity means no difference was
    // found.
    char q[16] = "-";
    if (!std::isnan(psnr))
        std::snprintf(q, sizeof q, std::isinf(psnr) ? "inf" : "%.1f", psnr);
    std::printf("%-30s %9s %9s %9s %9s %9s %8s %6.2f", name, rate(ours).c_str(), rate(vips1).c_str(),
                rate(vipsN).c_str(), rate(mag1).c_str(), rate(magN).c_str(), q, vips1 > 0 ? ours / vips1 : 0.0);
    if (oursKb >= 0)
        std::printf("   %s", lhbench::peakLine(oursKb, vipsKb).c_str());
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    int mp = 24;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--mp" && i + 1 < argc)
            mp = std::atoi(argv[++i]);
        else if (a == "--reps" && i + 1 < argc)
            g_reps = std::max(1, std::atoi(argv[++i]));
        else if (a == "--no-magick")
            g_magick = false;
    }
    if (VIPS_INIT(argv[0]))
        return 1;
    // With the operation cache on, a repeated run could be answered from an earlier result, and
    // the best time would then measure a lookup.
    vips_cache_set_max(0);
    Magick::InitializeMagick(nullptr);
    // Only 1 selects the small photo; any other number gives the 6000 x 4000 one.
    const int pw = mp == 1 ? 1224 : 6000, ph = mp == 1 ? 816 : 4000;
    HGLOBAL photo = fxtool::MakeSamplePhoto(pw, ph);
    int w, h;
    std::vector<BYTE> packed = Packed(photo, &w, &h);
    const double mpix = w * double(h) / 1e6;
    std::printf("%d x %d, best of %d; Mpix/s: ours, vips 1 thread, vips default, magick 1, magick default; "
                "PSNR against vips; time ratio ours / vips 1 thread\n",
                w, h, g_reps);

    for (int n : {5, 9, 32}) {
        HGLOBAL out = nullptr;
        const auto [ours, oursKb] = lhbench::withPeak([&] {
            return Seconds([&] {
                // Each run frees its predecessor's result, so one output at a time is held and the
                // last is left for the PSNR.
                if (out)
                    GlobalFree(out);
                out = GaussianBlurDib(photo, n, 0);
            });
        });
        // The peers are given a sigma of a quarter of N: 1.25, 2.25 and 8 for the three sizes.
        double sigma = n / 4.0;
        VipsOp op = [&](VipsImage* in) {
            VipsImage* o = nullptr;
            vips_gaussblur(in, &o, sigma, "precision", VIPS_PRECISION_INTEGER, nullptr);
            return o;
        };
        int ow, oh;
        std::vector<BYTE> ref = RunVips(packed, w, h, op, &ow, &oh);
        int qw, qh;
        // A margin of N pixels keeps out the borders, where the two libraries may extend the
        // picture differently.
        double q = Psnr(Packed(out, &qw, &qh), ref, w, h, n);
        GlobalFree(out);
        auto mag = [&](Magick::Image& im) { im.gaussianBlur(0, sigma); };
        char name[40];
        std::snprintf(name, sizeof name, "GaussianBlurDib N=%d", n);
        const auto [vips1, vipsKb] = lhbench::withPeak([&] { return TimeVips(packed, w, h, op, 1); });
        Row(name, mpix, ours, vips1, TimeVips(packed, w, h, op, 0), g_magick ? TimeMagick(packed, w, h, mag, 1) : -1,
            g_magick ? TimeMagick(packed, w, h, mag, 0) : -1, q, oursKb, vipsKb);
    }

    struct Scale {
        const char* name;
        int nw, nh;
    };
    // The reduced photo is also the source of the enlargement. Integer division makes it 857 x 571
    // from 6000 x 4000, so the x7 row yields 5999 x 3997 and not the original size.
    HGLOBAL small = ResampleDibMitchell(photo, w / 7, h / 7, EndAligned::No);
    int sw, sh;
    std::vector<BYTE> smallPacked = Packed(small, &sw, &sh);
    for (auto [src, srcPacked, sW, sH, nw, nh, name] :
         {std::tuple{photo, &packed, w, h, w / 7, h / 7, "ResampleDibMitchell x1/7"},
          std::tuple{small, &smallPacked, sw, sh, sw * 7, sh * 7, "ResampleDibMitchell x7"}}) {
        HGLOBAL out = nullptr;
        const auto [ours, oursKb] = lhbench::withPeak([&] {
            return Seconds([&] {
                if (out)
                    GlobalFree(out);
                out = ResampleDibMitchell(src, nw, nh, EndAligned::No);
            });
        });
        // vips gets one factor, taken from the widths, and works out the height by its own
        // rounding. The sizes are therefore compared before the PSNR, and a mismatch leaves it as
        // NaN.
        double scale = double(nw) / sW;
        VipsOp op = [&](VipsImage* in) {
            VipsImage* o = nullptr;
            vips_resize(in, &o, scale, "kernel", VIPS_KERNEL_MITCHELL, nullptr);
            return o;
        };
        int ow = 0, oh = 0;
        std::vector<BYTE> ref = RunVips(*srcPacked, sW, sH, op, &ow, &oh);
        int qw, qh;
        std::vector<BYTE> mine = Packed(out, &qw, &qh);
        // The margin is in output pixels. Mitchell's kernel reaches two source pixels to a side,
        // 14 output pixels at x7, so 28 covers it.
        double q = (ow == qw && oh == qh) ? Psnr(mine, ref, qw, qh, 4 * 7) : NAN;
        GlobalFree(out);
        char geometry[32];
        // The exclamation mark makes Magick use exactly this size instead of fitting the picture
        // within it.
        std::snprintf(geometry, sizeof geometry, "%dx%d!", nw, nh);
        auto mag = [&](Magick::Image& im) {
            im.filterType(Magick::MitchellFilter);
            im.resize(Magick::Geometry(geometry));
        };
        // The rate counts this row's own input: the x7 row has about 0.49 megapixels, not 24, so
        // its figures can't be set beside the x1/7 row's.
        double m = sW * double(sH) / 1e6;
        const auto [vips1, vipsKb] = lhbench::withPeak([&] { return TimeVips(*srcPacked, sW, sH, op, 1); });
        Row(name, m, ours, vips1, TimeVips(*srcPacked, sW, sH, op, 0),
            g_magick ? TimeMagick(*srcPacked, sW, sH, mag, 1) : -1,
            g_magick ? TimeMagick(*srcPacked, sW, sH, mag, 0) : -1, q, oursKb, vipsKb);
    }
    GlobalFree(small);

    // Oil paint's mode filter at level 50 (radius 3, a 7 x 7 window) against Magick's mode.
    {
        // The result is freed inside the timed call and not kept, so this row has no PSNR; the -1
        // values mark the absent vips runs.
        double ours = Seconds([&] { GlobalFree(OilPaintEffect(photo, 50)); });
        auto mag = [](Magick::Image& im) {
            MagickCore::ExceptionInfo* e = MagickCore::AcquireExceptionInfo();
            // StatisticImage returns a new image and leaves its input alone. replaceImage hands
            // that new image to im, which then owns it, so it is not destroyed here.
            MagickCore::Image* o = MagickCore::StatisticImage(im.constImage(), MagickCore::ModeStatistic, 7, 7, e);
            MagickCore::DestroyExceptionInfo(e);
            if (o)
                im.replaceImage(o);
        };
        Row("107 oil paint (mode 7x7)", mpix, ours, -1, -1, g_magick ? TimeMagick(packed, w, h, mag, 1) : -1,
            g_magick ? TimeMagick(packed, w, h, mag, 0) : -1, NAN);
    }

    // With --mp 1 this is the same handle as photo, which is why the end of main frees it only
    // when the two differ.
    HGLOBAL one = mp == 1 ? photo : fxtool::MakeSamplePhoto(1224, 816);
    std::printf("\nEffects at level 50 on 1224 x 816, Mpix/s\n");
    for (int code = kFirstBuiltInEffect; code <= kLastBuiltInEffect; ++code) {
        double t = Seconds([&] { GlobalFree(RunEffect(one, code, 50, 0)); });
        std::printf("  %d  %8.2f\n", code, 1224 * 816 / 1e6 / t);
    }
    // The two timings share the effect and level and differ only in the last argument, so their
    // difference is the cost of the worker.
    double direct = Seconds([&] { GlobalFree(RunEffect(one, 105, 50, 0)); });
    double threaded = Seconds([&] { GlobalFree(RunEffect(one, 105, 50, 1)); });
    std::printf("\n105 threaded (worker, no screen) %.2f ms, direct %.2f ms\n", threaded * 1e3, direct * 1e3);
    if (one != photo)
        GlobalFree(one);
    GlobalFree(photo);
    return 0;
}
