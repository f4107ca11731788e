// The enhance module's image operations against libvips (in process, output
// written to memory) and Magick++, each on one thread and with its default
// threads, on one 24-megapixel photo decoded once into a 24-bit DIB.
//
//   enhance_bench [--reps N] [--no-magick] [--case TEXT]    (--case: only the operations whose name holds TEXT)
//
// Every measurement runs in a child process of its own, so the peak resident
// size it reports (above a child that does nothing) belongs to that run; its
// working memory is the peak above what the run held before the operation
// started (our document, made for each run, or libvips' view of the rows).
// Speed is megapixels of the photo per second, best of N runs. Where the two
// results mean the same (the quarter turn) PSNR and the largest difference
// are taken over the whole picture.
#include "EnhanceOps.h"
#include "harness/PeerRuns.h"

#include "orlo/OrloDLL.h"
#include "pixcraft/Pixcraft.h"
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

// Source photo shared by the engines: our runs work on copies of it, while libvips and Magick++
// read its pixels through g_rows. It has to stay unchanged and allocated until the last run.
HGLOBAL g_photo = nullptr;
int g_w = 0, g_h = 0;
// A DIB row is rounded up to 4 bytes; 6000 pixels of 3 bytes make 18000, which already divides by
// 4, so the rows can be handed on as one tight block.
BYTE* g_rows = nullptr;  // bottom-up, no padding (the width is a multiple of 4)
// At least 1: main clamps the value given with --reps, so the best-of loops run at least once.
int g_reps = 3;
bool g_magick = true;
// Only the operations whose name holds this text (all when empty).
std::string g_only;

// Has to run before the first child is started or document is made: the lambdas in cases() read
// g_w and g_h when they are called, and g_rows points into g_photo.
void makePhoto() {
    g_w = 6000, g_h = 4000;
    g_photo = lhbench::decodedSamplePhoto(g_w, g_h, "enhance_bench");
    g_rows = lhbench::lockedRows(g_photo);
}

// A one-layer document over a copy of the photo, or five layers (the photo
// and four smaller ones spread over it).
HGLOBAL makeDocument(int layers) {
    // The photo is duplicated because the operations change the document they are given, and the
    // next run needs the original pixels again.
    HGLOBAL doc = OrloDibConvertToImage(OrloDibDuplicate(g_photo));
    for (int i = 1; i < layers; ++i) {
        auto* d = static_cast<LayeredImage*>(GlobalLock(doc));
        int n = d->layerCount;
        // Moves the existing layers up one place to free slot 0, so the photo ends as the last
        // layer: index 4 of a five-layer document. The ranges overlap, hence memmove.
        std::memmove(&d->layers[1], &d->layers[0], sizeof(tagLAYER) * size_t(n));
        tagLAYER& l = d->layers[0];
        // After the move slot 0 still holds the handles of the former first layer; clearing it
        // keeps two slots from naming the same image.
        l = tagLAYER{};
        l.image = OrloFieldFromHandle(OrloDibNew(g_w / 3, g_h / 3, 24, 72, RGB(40 * i, 90, 200)));
        l.mask = OrloFieldFromHandle(OrloDibNew(g_w / 3, g_h / 3, 8, 72, RGB(200, 200, 200)));
        // The small layers step across and down the photo and stay inside it. The fourth starts at
        // 3600, 2000 and measures 2000 x 1333, so it ends at 5600, 3333.
        l.x = (i - 1) * g_w / 5;
        l.y = (i - 1) * g_h / 6;
        l.visible = 1;
        l.opacity = 100;
        d->layerCount = n + 1;
        GlobalUnlock(doc);
    }
    return doc;
}

// The handle is not a copy: it still belongs to the document, so callers don't free it, and it is
// of no use once the document is deleted.
HGLOBAL activeImage(HGLOBAL doc) {
    auto* d = static_cast<LayeredImage*>(GlobalLock(doc));
    HGLOBAL h = OrloHandleFromField(d->layers[d->activeLayer].image);
    GlobalUnlock(doc);
    return h;
}

using OurRun = std::function<bool(HGLOBAL doc)>;  // on the document made for it
using VipsRun = std::function<VipsImage*(VipsImage*)>;
using MagickRun = std::function<void(Magick::Image&)>;

// One row of the table: the same job for each engine. `layers` applies to our document only, as
// the other two always get the plain photo. A null `vips` or `magick` leaves that function empty,
// for operations with no counterpart here. `compare` asks for compareTurn, which has the quarter
// turn built in, so it fits no other case.
struct Case {
    std::string name;
    int layers;
    OurRun ours;
    VipsRun vips;
    MagickRun magick;
    bool compare = false;
};

// Applies gain * v + offset through a table: the line is worked out once for the 256 values of an
// identity image, clipped to 0..255 by the uchar output, and the photo is then mapped through it.
// Each unref drops only this function's reference; libvips keeps the inputs of a pending image
// alive. The caller owns the result.
VipsImage* vipsLut(VipsImage* in, double gain, double offset) {
    VipsImage* id = nullptr;
    vips_identity(&id, nullptr);
    VipsImage* lin = nullptr;
    vips_linear1(id, &lin, gain, offset, "uchar", TRUE, nullptr);
    g_object_unref(id);
    VipsImage* out = nullptr;
    vips_maplut(in, &out, lin, nullptr);
    g_object_unref(lin);
    return out;
}

std::vector<Case> cases() {
    using namespace enhance;
    std::vector<Case> c;
    // Turns an operation taking (source, document) into an OurRun. The source is the document's
    // own active image, and only a return of 1 counts as success. `f` is captured by value because
    // the lambda runs after cases() has returned.
    auto adjust = [](std::function<int(HGLOBAL, HGLOBAL)> f) {
        return [f](HGLOBAL doc) { return f(activeImage(doc), doc) == 1; };
    };
    // The libvips line is a gain of 1.2 about 128 plus a shift of 25.5, which comes to 1.2 * v -
    // 0.1. So 128 becomes 153.5, 0 is clipped to 0 and 255 (305.9) to 255.
    c.push_back({"brightness/contrast preview (20, 20)", 1,
                 adjust([](HGLOBAL s, HGLOBAL d) { return ApplyBrightnessContrast(s, d, 20, 20); }),
                 [](VipsImage* in) { return vipsLut(in, 1.2, 25.5 - 0.2 * 128); },
                 [](Magick::Image& im) { im.brightnessContrast(20, 20); }});
    // ImageMagick gives hue as a percentage where 100 is no change and 200 is half a turn, so 30
    // degrees is 100 + 30 / 180 * 100 = 116.7. Saturation 120 is 20 % more.
    c.push_back({"hue/saturation preview (30, 20)", 1,
                 adjust([](HGLOBAL s, HGLOBAL d) { return ApplyHueSaturation(s, d, 30, 20); }), nullptr,
                 [](Magick::Image& im) { im.modulate(100, 120, 116.7); }});
    c.push_back({"colour tone preview (60)", 1,
                 adjust([](HGLOBAL s, HGLOBAL d) { return ApplyColorTone(s, d, 60); }), nullptr, nullptr});
    // Both peers sharpen with a sigma of 1.5.
    c.push_back({"sharpen preview (100)", 1,
                 adjust([](HGLOBAL s, HGLOBAL d) { return ApplySharpenOrBlur(s, d, 100); }),
                 [](VipsImage* in) -> VipsImage* {
                     VipsImage* out = nullptr;
                     vips_sharpen(in, &out, "sigma", 1.5, nullptr);
                     return out;
                 },
                 [](Magick::Image& im) { im.unsharpmask(3, 1.5, 1.0, 0); }});
    // A negative amount selects the blur. Both peers use a sigma of 5, and Magick++ gets a radius
    // of three sigmas, 15.
    c.push_back({"blur preview (-10)", 1,
                 adjust([](HGLOBAL s, HGLOBAL d) { return ApplySharpenOrBlur(s, d, -10); }),
                 [](VipsImage* in) -> VipsImage* {
                     VipsImage* out = nullptr;
                     vips_gaussblur(in, &out, 5.0, nullptr);
                     return out;
                 },
                 [](Magick::Image& im) { im.blur(15, 5); }});
    c.push_back({"auto level preview (5)", 1,
                 adjust([](HGLOBAL s, HGLOBAL d) { return ApplyAutoLevel(s, d, 5); }), nullptr,
                 [](Magick::Image& im) { im.normalize(); }});
    // The median window of 5 reaches 2 pixels to each side of its centre.
    c.push_back({"scratch removal preview (30, 2)", 1,
                 adjust([](HGLOBAL s, HGLOBAL d) { return ApplyScratchRemoval(s, d, 30, 2); }),
                 [](VipsImage* in) -> VipsImage* {
                     VipsImage* out = nullptr;
                     vips_median(in, &out, 5, nullptr);
                     return out;
                 },
                 nullptr});
    // Only our side has five layers to deal with. The result is deleted inside the run, so its
    // release is part of the time; the check afterwards compares the handle value and doesn't
    // touch the freed image.
    c.push_back({"CropResampleImage, 5 layers, 50 %", 5,
                 [](HGLOBAL doc) {
                     HGLOBAL out = CropResampleImage(doc, RECT{0, 0, g_w, g_h}, 50);
                     OrloImageDelete(out);
                     return out != nullptr;
                 },
                 [](VipsImage* in) -> VipsImage* {
                     VipsImage* cut = nullptr;
                     vips_crop(in, &cut, 0, 0, in->Xsize, in->Ysize, nullptr);
                     VipsImage* out = nullptr;
                     vips_resize(cut, &out, 0.5, nullptr);
                     g_object_unref(cut);
                     return out;
                 },
                 [](Magick::Image& im) { im.resize(Magick::Geometry(size_t(g_w / 2), size_t(g_h / 2))); }});
    c.push_back({"RotateImageQuarter 1", 1, [](HGLOBAL doc) { return RotateImageQuarter(doc, 1) == 1; },
                 [](VipsImage* in) -> VipsImage* {
                     VipsImage* out = nullptr;
                     vips_rot(in, &out, VIPS_ANGLE_D90, nullptr);
                     return out;
                 },
                 [](Magick::Image& im) { im.rotate(90); }, true});
    // The targets are 3000 x 2000 and 12000 x 8000. `f` is captured by value since the lambdas
    // outlive the loop. Lanczos is requested by name from both peers so that their filters match.
    for (double f : {0.5, 2.0}) {
        c.push_back({std::string("ResizeImage x") + (f < 1 ? "0.5" : "2"), 1,
                     [f](HGLOBAL doc) {
                         return ResizeImage(nullptr, nullptr, &doc, int(g_w * f), int(g_h * f)) == 1;
                     },
                     [f](VipsImage* in) -> VipsImage* {
                         VipsImage* out = nullptr;
                         vips_resize(in, &out, f, "kernel", VIPS_KERNEL_LANCZOS3, nullptr);
                         return out;
                     },
                     [f](Magick::Image& im) {
                         im.filterType(Magick::LanczosFilter);
                         im.resize(Magick::Geometry(size_t(g_w * f), size_t(g_h * f)));
                     }});
    }
    c.push_back({"gradient fill merge", 1,
                 [](HGLOBAL doc) {
                     tagLAYER* source = RefLayer(doc, 0);
                     // Starts zeroed so that after a failed fill the two handle checks below see
                     // null and skip the free.
                     tagLAYER result{};
                     int ok = ProcessGradientFill(&result, source, POINT{0, 0}, POINT{g_w, g_h}, 1, 1, 50, 1, 5,
                                                  RGB(255, 0, 0), RGB(0, 0, 255), nullptr, 0, 0);
                     // `source` points into the document and is valid only up to this call, so the
                     // fill has to be finished first.
                     ReleaseRefImage(doc);
                     if (result.image)
                         GlobalFree(OrloHandleFromField(result.image));
                     if (result.mask)
                         GlobalFree(OrloHandleFromField(result.mask));
                     return ok == 1;
                 },
                 [](VipsImage* in) -> VipsImage* {
                     VipsImage* grad = nullptr;
                     // Band 0 of the coordinate image is x. Scaled by 255 / width it becomes a
                     // left-to-right ramp, 127.5 at x = 3000 of 6000 before it is stored as 8
                     // bits.
                     vips_xyz(&grad, in->Xsize, in->Ysize, nullptr);
                     VipsImage* band = nullptr;
                     vips_extract_band(grad, &band, 0, nullptr);
                     VipsImage* scaled = nullptr;
                     vips_linear1(band, &scaled, 255.0 / in->Xsize, 0, "uchar", TRUE, nullptr);
                     VipsImage* planes[4] = {scaled, scaled, scaled, nullptr};
                     VipsImage* alpha = nullptr;
                     // A black image plus 128 gives a constant alpha plane, about half opacity
                     // (128 of 255).
                     vips_black(&alpha, in->Xsize, in->Ysize, nullptr);
                     VipsImage* a128 = nullptr;
                     vips_linear1(alpha, &a128, 1, 128, "uchar", TRUE, nullptr);
                     planes[3] = a128;
                     VipsImage* joined = nullptr;
                     vips_bandjoin(planes, &joined, 4, nullptr);
                     // The joined bands come out as "multiband", which has no
                     // route to the photo's sRGB for the composite.
                     VipsImage* over = nullptr;
                     vips_copy(joined, &over, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
                     VipsImage* out = nullptr;
                     vips_composite2(in, over, &out, VIPS_BLEND_MODE_OVER, nullptr);
                     // `scaled` fills three planes but is released once, because this function
                     // holds a single reference to it.
                     for (VipsImage* i : {grad, band, scaled, alpha, a128, joined, over})
                         g_object_unref(i);
                     return out;
                 },
                 nullptr});
    return c;
}

// The order is fixed: main casts 0..4 to this type, prints the columns in the same order, and
// takes 3 and above for Magick++.
enum class Engine { Ours, Vips1, VipsN, Magick1, MagickN };

VipsImage* vipsInput() { return lhbench::vipsFromRows(g_rows, g_w, g_h); }

// Seconds of the best run; `workKb` the largest peak of a run above what
// it held before the operation.
double runEngine(const Case& c, Engine e, long& workKb) {
    workKb = 0;
    if (e == Engine::Ours) {
        double best = 1e30;
        for (int i = 0; i < g_reps; ++i) {
            // Made before the mark and deleted after the peak is read, so neither the document's
            // memory nor its making and deletion enter the figures.
            HGLOBAL doc = makeDocument(c.layers);
            bool ok = false;
            const long mark = lhbench::markPeak();
            best = std::min(best, lhbench::timedSeconds([&] { ok = c.ours(doc); }));
            workKb = std::max(workKb, lhbench::peakSinceKb(mark));
            OrloImageDelete(doc);
            // One failed run voids the whole measurement; -1 is the mark for "no time" that main
            // tests for.
            if (!ok)
                return -1;
        }
        return best;
    }
    const long mark = lhbench::markPeak();
    // Reads the peak in a destructor, so it is taken after the return expression has run, on both
    // return paths. `kb` refers to the caller's variable, so the late write still reaches it. One
    // mark spans all repetitions here, unlike our own loop, which marks each run.
    struct Work {
        long& kb;
        long mark;
        ~Work() { kb = lhbench::peakSinceKb(mark); }
    } work{workKb, mark};
    if (e == Engine::Vips1 || e == Engine::VipsN)
        return lhbench::bestVips(g_reps, e == Engine::Vips1, g_rows, g_w, g_h, c.vips, "enhance_bench");
    return lhbench::bestMagick(g_reps, e == Engine::Magick1, g_rows, g_w, g_h, c.magick);
}

// PSNR and largest difference of the turned document's flattened pixels
// against libvips' turn (bottom-up rows against top-down ones).
std::pair<double, double> compareTurn() {
    // An empty list from the child stands for failure (libvips did not start or gave no picture)
    // and ends as a pair of NANs.
    std::vector<double> values = lhbench::inChild([]() -> std::vector<double> {
        HGLOBAL doc = makeDocument(1);
        enhance::RotateImageQuarter(doc, 1);
        HGLOBAL ours = activeImage(doc);
        if (VIPS_INIT("enhance_bench"))
            return {};
        VipsImage* in = vipsInput();
        VipsImage* out = nullptr;
        vips_rot(in, &out, VIPS_ANGLE_D90, nullptr);
        size_t size = 0;
        BYTE* vm = out ? static_cast<BYTE*>(vips_image_write_to_memory(out, &size)) : nullptr;
        if (!vm)
            return {};
        // libvips reads the bottom-up rows as top-down: its picture is the
        // photo upside down, so its clockwise turn is ours turned a half turn.
        const BYTE* fb = static_cast<const BYTE*>(GlobalLock(ours));
        const auto* hd = reinterpret_cast<const BITMAPINFOHEADER*>(fb);
        int w = hd->biWidth, h = hd->biHeight;
        // Our rows are padded to 4 bytes: 3 pixels take 9 bytes but a stride of 12. The libvips
        // buffer is tight, so it is indexed by w alone.
        int stride = ((w * 24 + 31) / 32) * 4;
        fb += hd->biSize + hd->biClrUsed * 4;
        double sq = 0, worst = 0, n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k) {
                    // Pixel (x, y) is set against (w - 1 - x, h - 1 - y), the half turn: for the
                    // 4000 x 6000 result, (0, 0) meets (3999, 5999). This relies on both pictures
                    // having the same size and three bands in the same order.
                    double d = double(fb[size_t(y) * stride + x * 3 + k]) -
                               vm[(size_t(h - 1 - y) * w + (w - 1 - x)) * 3 + k];
                    sq += d * d, worst = std::max(worst, std::fabs(d)), n += 1;
                }
        double mse = sq / std::max(n, 1.0);
        // Identical pictures would divide by zero, so they report infinity. A mean squared error
        // of 1 gives 48.1 dB.
        return {mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse), worst};
    }).values;
    if (values.size() < 2)
        return {NAN, NAN};
    return {values[0], values[1]};
}

// Always counts the source photo's 24 megapixels, whatever the size of the result, so a resize to
// 12000 x 8000 in 0.5 s still rates as 48.
std::string mpix(double t) { return lhbench::mpixPerSecond(g_w * double(g_h), t); }

}  // namespace

int main(int argc, char** argv) {
    std::string only;
    // Unknown arguments, and options whose value is missing, are passed over silently. Text that
    // is not a number makes --reps 1.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--reps") && i + 1 < argc)
            g_reps = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--no-magick"))
            g_magick = false;
        else if (!std::strcmp(argv[i], "--case") && i + 1 < argc)
            only = argv[++i];
    }
    // Comes before the baseline and the measuring children, which all work from this one decoded
    // photo.
    makePhoto();
    const long baseline = lhbench::baselineKb();
    std::printf("%d x %d photo, best of %d\n", g_w, g_h, g_reps);
    std::printf("%-38s %9s %9s %9s %9s %9s %7s %9s %9s %9s %9s\n", "operation", "ours", "vips1", "vipsN", "magick1",
                "magickN", "x vips1", "RSS ours", "RSS vips1", "work ours", "work vips1");
    // The filter is a case-sensitive substring match: "ResizeImage" selects both resize cases.
    for (const Case& c : cases()) {
        if (!only.empty() && c.name.find(only) == std::string::npos)
            continue;
        double t[5];
        long rss[5], work[5];
        for (int e = 0; e < 5; ++e) {
            if (!g_magick && e >= 3) {
                t[e] = -1, rss[e] = 0, work[e] = 0;
                continue;
            }
            // The child passes back only numbers, so the peak in kB travels as a double beside the
            // seconds.
            lhbench::ChildRun run = lhbench::inChild([&] {
                long kb = 0;
                const double seconds = runEngine(c, Engine(e), kb);
                return std::vector<double>{seconds, double(kb)};
            });
            // Fewer than two values means the child did not finish its measurement; it is then
            // shown like a failed run.
            t[e] = run.values.size() < 2 ? -1 : run.values[0];
            work[e] = run.values.size() < 2 ? 0 : long(run.values[1]);
            // Small differences between processes can put a light run below the idle child, so the
            // result is held at 0.
            rss[e] = std::max(0L, run.peakKb - baseline);
        }
        char ratio[16] = "-";
        // Above 1 means ours is slower: 0.30 s against 0.20 s prints 1.50. The dash stays when
        // either time is missing.
        if (t[0] > 0 && t[1] > 0)
            std::snprintf(ratio, sizeof ratio, "%.2f", t[0] / t[1]);
        std::printf("%-38s %9s %9s %9s %9s %9s %7s %7ld M %7ld M %7ld M %7ld M\n", c.name.c_str(),
                    mpix(t[0]).c_str(), mpix(t[1]).c_str(), mpix(t[2]).c_str(), mpix(t[3]).c_str(),
                    mpix(t[4]).c_str(), ratio, rss[0] / 1024, t[1] > 0 ? rss[1] / 1024 : 0L, work[0] / 1024,
                    t[1] > 0 ? work[1] / 1024 : 0L);
        if (c.compare) {
            auto [psnr, worst] = compareTurn();
            std::printf("    against libvips: PSNR %.1f dB, largest difference %.0f\n", psnr, worst);
        }
        // Shows each row as soon as it is done, even when the output goes to a pipe or a file.
        std::fflush(stdout);
    }
    return 0;
}
