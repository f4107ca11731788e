// The effects engine against libvips (in process, on the same buffer, output
// written to memory) and Magick++ (on a copy), each on one thread and with its
// default threads, on one photo decoded once into a 24-bit DIB.
//
//   fxcore_bench [--mp 1|24|100] [--reps N] [--only TEXT] [--no-magick] [--callgrind]
//
// Every measurement runs in a child process of its own, so the peak resident
// size it reports (above a child that does nothing) belongs to that run.
// Speed is megapixels per second of the best of N runs. PSNR and the largest
// difference are taken over interior pixels (a margin of the filter's reach)
// for the cases whose semantics match libvips'. --callgrind adds the
// instructions per pixel of the engine's call at 1 MP (valgrind needed).
//
// The photo is drawn (tools/fx/SamplePhoto.h), written as a JPEG and read
// back, so every run decodes the same picture.
#include "harness/PeerRuns.h"

#include "fxcore/fxcore.h"
#include "orlo/OrloDLL.h"

#include "win32.h"

#include <Magick++.h>
#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// ---- the picture ----

struct Picture {
    HGLOBAL dib = nullptr;
    int w = 0, h = 0;
    BYTE* rows = nullptr;  // bottom-up, no padding (widths are multiples of 4)
    // The missing row padding is what makes this product right; compare() checks it against the
    // size of the libvips result before it indexes that buffer.
    SIZE_T bytes() const { return SIZE_T(w) * h * 3; }
};

// Filled once by makePictures() and then shared: a Case holds a pointer to one of these two, not a
// copy, so an effect run must leave its input as it found it.
Picture g_photo, g_ramp;
int g_reps = 3;
bool g_magick = true;

// Expects p.dib to be set. The engine is given the handle while libvips and Magick++ are given
// p.rows, and both lead to the same pixels; makePictures() relies on this when it draws the
// gradient through g_ramp.rows.
void lockPicture(Picture& p) {
    p.rows = lhbench::lockedRows(p.dib);
    const auto* hd = static_cast<const BITMAPINFOHEADER*>(GlobalLock(p.dib));
    p.w = hd->biWidth, p.h = hd->biHeight;
    GlobalUnlock(p.dib);
}

void makePictures(int mp) {
    // Any value other than 1 or 100 gives the 6000 x 4000 picture. A new width must stay a
    // multiple of 4, so that a row of 3 * w bytes needs no padding: 1224 * 3 = 3672 = 918 * 4.
    // callgrindIr() divides by the 1 MP size as a literal, so the two change together.
    int w = mp == 1 ? 1224 : mp == 100 ? 12240 : 6000;
    int h = mp == 1 ? 816 : mp == 100 ? 8160 : 4000;
    g_photo.dib = lhbench::decodedSamplePhoto(w, h, "fxcore_bench");
    lockPicture(g_photo);
    // Drip's slowest case: a vertical gradient, dark at the top, so that
    // every drop sinks to the bottom.
    g_ramp.dib = GlobalAlloc(GHND, 40 + SIZE_T(w) * h * 3);
    // Only the 40-byte header is copied, which gives the gradient the photo's size and depth. It
    // must be in place before lockPicture(), which reads the width and height from it.
    std::memcpy(GlobalLock(g_ramp.dib), GlobalLock(g_photo.dib), 40);
    GlobalUnlock(g_photo.dib);
    GlobalUnlock(g_ramp.dib);
    lockPicture(g_ramp);
    // Row 0 is the bottom of the picture. With h = 4000 it gets 255 - 0 = 255, and the top row, y
    // = 3999, gets 255 - 254 = 1.
    for (int y = 0; y < h; ++y)
        std::memset(g_ramp.rows + SIZE_T(y) * w * 3, 255 - 255 * y / h, SIZE_T(w) * 3);
}

// ---- the cases ----

using FxRun = std::function<HGLOBAL(HGLOBAL)>;
using VipsRun = std::function<VipsImage*(VipsImage*)>;
using MagickRun = std::function<void(Magick::Image&)>;

// makeCases() fills this by position, so the order of the fields matters. A case that stops before
// the margin keeps -1 and is timed without being compared.
struct Case {
    std::string name;
    FxRun fx;
    VipsRun vips;      // null: no libvips counterpart
    MagickRun magick;  // null: no Magick++ counterpart
    int margin = -1;   // >= 0: compare with libvips on pixels this far inside
    Picture* picture = &g_photo;
};

// The effect code sits in the low byte and its variant starts at bit 8: code 82 with sub 2 is
// passed as 82 | 512 = 594. The slider value goes in by the address of the parameter, which lives
// just as long as this call.
HGLOBAL sliders(HGLOBAL dib, int code, int sub, int value) {
    return static_cast<HGLOBAL>(DoEnhanceAndEffect(dib, code | (sub << 8), &value, 1, nullptr));
}

// The engine gets five ints whatever the case lists, with zeros behind the given ones: {1, 40, 30}
// becomes {1, 40, 30, 0, 0}. An empty list turns into five zeros rather than a null pointer.
HGLOBAL block(HGLOBAL dib, int code, std::vector<int> p) {
    p.resize(5);
    return static_cast<HGLOBAL>(DoEnhanceAndEffect(dib, code, nullptr, 0, p.data()));
}

// The variant comes last here so that it can be left out, but third in sliders(): fxSlider(82, 50,
// 2) calls sliders(d, 82, 2, 50).
FxRun fxSlider(int code, int value, int sub = 0) {
    return [=](HGLOBAL d) { return sliders(d, code, sub, value); };
}
// The list is captured by value because the case runs long after makeCases() has returned, and
// block() resizes its own copy on each run.
FxRun fxBlock(int code, std::vector<int> p) {
    return [=](HGLOBAL d) { return block(d, code, p); };
}

// The engine's curve for a tone map, read off a 256-pixel gray ramp.
std::vector<uint8_t> curveOf(int code, std::vector<int> p) {
    // 40 bytes of header, 256 palette entries of 4 bytes and one row of 256 pixels. The row length
    // is a multiple of 4, so it needs no padding.
    HGLOBAL ramp = GlobalAlloc(GHND, 40 + 1024 + 256);
    BYTE* b = static_cast<BYTE*>(GlobalLock(ramp));
    auto* hd = reinterpret_cast<BITMAPINFOHEADER*>(b);
    *hd = {40, 256, 1, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
    // Palette entry i is gray i and pixel i holds index i, so the input value i stands at column
    // i. GHND has zeroed the block, which leaves the fourth byte of each entry at 0.
    for (int i = 0; i < 256; ++i) {
        b[40 + 4 * i] = b[41 + 4 * i] = b[42 + 4 * i] = BYTE(i);
        b[40 + 1024 + i] = BYTE(i);
    }
    GlobalUnlock(ramp);
    HGLOBAL out = block(ramp, code, p);
    std::vector<uint8_t> curve(256);
    const BYTE* o = static_cast<const BYTE*>(GlobalLock(out));
    // The curve is taken from the pixel bytes, not from the palette, at the offset they had in the
    // input. This holds as long as the result keeps the 40-byte header and the 256-entry palette.
    std::memcpy(curve.data(), o + 40 + 1024, 256);
    GlobalUnlock(out);
    GlobalFree(out);
    GlobalFree(ramp);
    return curve;
}

// The curve comes from the engine itself, so a comparison with this run tests how the engine
// applies its curve to a photo, not the shape of the curve.
VipsRun vipsLut(std::vector<uint8_t> curve) {
    return [curve](VipsImage* in) -> VipsImage* {
        // The table is a one-band image of 256 x 1, which vips_maplut applies to each band of the
        // input. It is copied from the vector, and the result keeps its own reference to it, so it
        // can be released before the pixels are computed.
        VipsImage* lut = vips_image_new_from_memory_copy(curve.data(), 256, 256, 1, 1, VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        vips_maplut(in, &out, lut, nullptr);
        g_object_unref(lut);
        return out;
    };
}

// Takes over the caller's reference to im and hands back a new image. A null from a failed step
// passes straight through, so it can wrap the result of an operation unchecked.
VipsImage* castUchar(VipsImage* im) {
    if (!im)
        return nullptr;
    VipsImage* out = nullptr;
    vips_cast_uchar(im, &out, nullptr);
    g_object_unref(im);
    return out;
}

// vips_convsep runs the k x 1 mask along the rows and then, turned, along the columns. For k = 20
// that is 40 samples a pixel instead of the 400 of a full square.
VipsRun vipsBox(int k) {
    return [k](VipsImage* in) -> VipsImage* {
        VipsImage* mask = vips_image_new_matrix(k, 1);
        for (int i = 0; i < k; ++i)
            *VIPS_MATRIX(mask, i, 0) = 1;
        // The sum of k ones is divided by k in each pass, so flat areas keep their level: with k =
        // 20 a level of 100 gives 2000 / 20 = 100.
        vips_image_set_double(mask, "scale", k);
        VipsImage* out = nullptr;
        vips_convsep(in, &out, mask, "precision", VIPS_PRECISION_INTEGER, nullptr);
        g_object_unref(mask);
        return out;
    };
}

// Like vipsBox() but with vips_conv, so the mask is applied once, along the rows, and the smear
// stays horizontal.
VipsRun vipsLine(int length) {
    return [length](VipsImage* in) -> VipsImage* {
        VipsImage* mask = vips_image_new_matrix(length, 1);
        for (int i = 0; i < length; ++i)
            *VIPS_MATRIX(mask, i, 0) = 1;
        vips_image_set_double(mask, "scale", length);
        VipsImage* out = nullptr;
        vips_conv(in, &out, mask, "precision", VIPS_PRECISION_INTEGER, nullptr);
        g_object_unref(mask);
        return out;
    };
}

// A precomputed index image (two float bands: source x and y) for the
// distortions' counterpart; its shape matters little to the cost.
VipsRun vipsMapim() {
    return [](VipsImage* in) -> VipsImage* {
        // The map is built from the size of the input, so it is made anew on each call and fits
        // whichever picture the case uses.
        int w = in->Xsize, h = in->Ysize;
        std::vector<float> map(SIZE_T(w) * h * 2);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double dx = x - w / 2.0, dy = y - h / 2.0;
                // Distance from the centre in units of half the width. The turn is 2 radians at
                // the centre and falls to 0 at r = 1; beyond that the map points each pixel at
                // itself. At 6000 x 4000, a point 1500 right of the centre has r = 0.5 and a =
                // 0.5, and reads from about (4316, 2719).
                double r = std::sqrt(dx * dx + dy * dy) / (w / 2.0);
                double a = r < 1 ? 2.0 * (1 - r) * (1 - r) : 0;
                map[(SIZE_T(y) * w + x) * 2] = float(w / 2.0 + dx * std::cos(a) - dy * std::sin(a));
                map[(SIZE_T(y) * w + x) * 2 + 1] = float(h / 2.0 + dx * std::sin(a) + dy * std::cos(a));
            }
        // This wraps the vector without copying it, and libvips computes pixels on demand, so
        // nothing has been read from the map when vips_mapim returns.
        VipsImage* index = vips_image_new_from_memory(map.data(), map.size() * sizeof(float), w, h, 2, VIPS_FORMAT_FLOAT);
        VipsImage* out = nullptr;
        vips_mapim(in, &out, index, "interpolate", vips_interpolate_nearest_static(), nullptr);
        // The map buffer must outlive the evaluation: write before returning.
        VipsImage* mem = nullptr;
        if (out) {
            // The write pulls the whole picture through the pipeline, after which the result
            // depends on neither the index nor the map. When vips_mapim fails, mem stays null and
            // tells the caller so.
            mem = vips_image_new_memory();
            vips_image_write(out, mem);
            g_object_unref(out);
        }
        g_object_unref(index);
        return mem;
    };
}

// Goes through MagickCore for a k x k window. replaceImage() takes ownership of the new image, so
// it is not destroyed here; if the filter gives nothing, the image stays as it was and the error
// is dropped with the exception record.
MagickRun magickStatistic(MagickCore::StatisticType type, int k) {
    return [=](Magick::Image& im) {
        MagickCore::ExceptionInfo* e = MagickCore::AcquireExceptionInfo();
        MagickCore::Image* out = MagickCore::StatisticImage(im.constImage(), type, size_t(k), size_t(k), e);
        MagickCore::DestroyExceptionInfo(e);
        if (out)
            im.replaceImage(out);
    };
}

// The position of a case in this list is its identity for --cg-child: callgrindIr() starts a
// second process that builds the list again and picks by index. The list must therefore not depend
// on the command line. The curveOf() calls run the engine here, while the list is built and
// outside any timing.
std::vector<Case> makeCases() {
    std::vector<Case> c;
    using namespace MagickCore;
    auto add = [&](Case k) { c.push_back(std::move(k)); };
    // Tone maps.
    add({"1 auto tone (50)", fxSlider(1, 50), nullptr, nullptr});
    // Magick++ takes its levels on a 0 to 65535 scale: 30 becomes 7710 and 225 becomes 57825.
    // Margin 0 compares the whole picture, since a tone map looks at no neighbours.
    add({"2 brightness +40, contrast 30", fxBlock(2, {1, 40, 30}), vipsLut(curveOf(2, {1, 40, 30})),
         [](Magick::Image& im) { im.level(30.0 / 255 * 65535, 225.0 / 255 * 65535, 1.0); }, 0});
    // Magick++ counts hue in percent, where 100 is no change and 200 is half a turn: 33.3 % of 180
    // degrees is about 60.
    add({"3 hue +60", fxBlock(3, {60, 0}), nullptr, [](Magick::Image& im) { im.modulate(100, 100, 133.3); }});
    // The engine runs by its slider while the curve for libvips is read through the parameter
    // block, so the comparison also shows whether slider 70 and {1, 80, 0, 0} still mean the same.
    // Magick++ gets the same white point as 255 - 80 = 175.
    add({"4 levels (slider 70)", fxSlider(4, 70), vipsLut(curveOf(4, {1, 80, 0, 0})),
         [](Magick::Image& im) { im.level(0, 175.0 / 255 * 65535, 1.0); }, 0});
    add({"6 equalise", fxSlider(6, 50),
         [](VipsImage* in) -> VipsImage* {
             VipsImage* out = nullptr;
             vips_hist_equal(in, &out, nullptr);
             return out;
         },
         [](Magick::Image& im) { im.equalize(); }});
    add({"7 negative", fxSlider(7, 50),
         [](VipsImage* in) -> VipsImage* {
             VipsImage* out = nullptr;
             vips_invert(in, &out, nullptr);
             return out;
         },
         [](Magick::Image& im) { im.negate(); }, 0});
    add({"16 solarise", fxSlider(16, 50), vipsLut(curveOf(16, {})), [](Magick::Image& im) { im.solarize(50); }, 0});
    add({"17 log curve", fxSlider(17, 50), vipsLut(curveOf(17, {})), nullptr, 0});
    add({"100 heat colours", fxSlider(100, 50), nullptr, nullptr});
    // Neighbourhood filters.
    add({"9 soft blur k=20", fxBlock(9, {20, 2}), vipsBox(20), magickStatistic(MeanStatistic, 20)});
    // vips_sharpen runs with its default settings, so there is no margin and the two are set side
    // by side by time alone.
    add({"10 unsharp (slider 50)", fxSlider(10, 50),
         [](VipsImage* in) -> VipsImage* {
             VipsImage* out = nullptr;
             vips_sharpen(in, &out, nullptr);
             return out;
         },
         [](Magick::Image& im) { im.unsharpmask(1.5, 1.0, 2.0, 0.0); }});
    // A window of 17 reaches (17 - 1) / 2 = 8 pixels to each side, hence the margin of 8: pixels
    // nearer the edge depend on how each library fills the window beyond it. The 3 x 3 case needs
    // a margin of 1 for the same reason.
    add({"12 median k=17", fxBlock(12, {17}),
         [](VipsImage* in) -> VipsImage* {
             VipsImage* out = nullptr;
             vips_median(in, &out, 17, nullptr);
             return out;
         },
         magickStatistic(MedianStatistic, 17), 8});
    // libvips' rank filter agrees with a plain median only for 3 x 3 here.
    add({"12 median k=3", fxBlock(12, {3}),
         [](VipsImage* in) -> VipsImage* {
             VipsImage* out = nullptr;
             vips_median(in, &out, 3, nullptr);
             return out;
         },
         magickStatistic(MedianStatistic, 3), 1});
    add({"15 contour (50)", fxSlider(15, 50), nullptr, nullptr});
    // Magick++ takes the full width of the window, so a radius of 3 becomes 2 * 3 + 1 = 7.
    add({"81 most frequent r=3", fxSlider(81, 50), nullptr, magickStatistic(ModeStatistic, 7)});
    add({"82 edges, dark (50)", fxSlider(82, 50, 2),
         [](VipsImage* in) -> VipsImage* {
             VipsImage* out = nullptr;
             vips_sobel(in, &out, nullptr);
             return out;
         },
         [](Magick::Image& im) { im.edge(1); }});
    add({"90 relief, gray (50)", fxSlider(90, 50, 3),
         [](VipsImage* in) -> VipsImage* {
             // The coefficients are read as variadic doubles, so each must be written with a
             // decimal point; a plain int would be read wrongly. They add up to 1, which keeps
             // flat areas at their level.
             VipsImage* mask = vips_image_new_matrixv(3, 3, -2.0, -1.0, 0.0, -1.0, 1.0, 1.0, 0.0, 1.0, 2.0);
             VipsImage* out = nullptr;
             vips_conv(in, &out, mask, "precision", VIPS_PRECISION_INTEGER, nullptr);
             g_object_unref(mask);
             return castUchar(out);
         },
         [](Magick::Image& im) { im.emboss(1, 0.5); }});
    add({"91 motion blur L=20", fxBlock(91, {20, 4}), vipsLine(20),
         [](Magick::Image& im) { im.motionBlur(20, 7, 0); }});
    // Distortions.
    for (auto [code, name] : std::vector<std::pair<int, const char*>>{{84, "84 scatter"}, {86, "86 ripple"},
                                                                       {87, "87 jitter"}, {92, "92 fish-eye"},
                                                                       {93, "93 pinch"}, {94, "94 bulge"},
                                                                       {95, "95 swirl"}, {96, "96 twist"},
                                                                       {97, "97 cylinder"}, {98, "98 wave"}}) {
        // Stays empty for codes 86, 87 and 97, and main() then skips both Magick++ runs.
        MagickRun m;
        if (code == 84)
            m = [](Magick::Image& im) { im.spread(5); };
        else if (code == 98)
            m = [](Magick::Image& im) { im.wave(25, 150); };
        else if (code == 95 || code == 96)
            m = [](Magick::Image& im) { im.swirl(120); };
        else if (code >= 92 && code <= 94)
            m = [](Magick::Image& im) { im.implode(0.5); };
        // The distortions share one libvips counterpart, whose picture is not theirs, so no margin
        // is given and only the times are compared.
        add({std::string(name) + " (50)", fxSlider(code, 50), vipsMapim(), m});
    }
    // Noise and texture.
    add({"14 random pixels (50)", fxSlider(14, 50), nullptr, nullptr});
    add({"83 uniform noise (50)", fxSlider(83, 50),
         [](VipsImage* in) -> VipsImage* {
             VipsImage* noise = nullptr;
             // The noise has a single band, which vips_add applies to each band of the photo. The
             // sum is in floating point, so castUchar() brings it back to bytes and clips it to 0
             // to 255.
             vips_gaussnoise(&noise, in->Xsize, in->Ysize, "sigma", 15.0, nullptr);
             VipsImage* sum = nullptr;
             vips_add(in, noise, &sum, nullptr);
             g_object_unref(noise);
             return castUchar(sum);
         },
         [](Magick::Image& im) { im.addNoise(Magick::UniformNoise); }});
    add({"85 drip (50), photo", fxSlider(85, 50), nullptr, nullptr});
    // Built as a variable because the picture comes after the margin in Case and is set by name.
    Case ramp{"85 drip (50), vertical gradient", fxSlider(85, 50), nullptr, nullptr};
    ramp.picture = &g_ramp;
    add(ramp);
    add({"88 bevel tiles (50)", fxSlider(88, 50), nullptr, nullptr});
    add({"89 mosaic (50: 8 px)", fxSlider(89, 50),
         [](VipsImage* in) -> VipsImage* {
             // Shrinking averages each 8 x 8 block and zooming repeats that average. The sizes in
             // makePictures() all divide by 8 (6000 x 4000 gives 750 x 500), so the result has the
             // size of the input.
             VipsImage* small = nullptr;
             vips_shrink(in, &small, 8, 8, nullptr);
             VipsImage* out = nullptr;
             vips_zoom(small, &out, 8, 8, nullptr);
             g_object_unref(small);
             return out;
         },
         [](Magick::Image& im) {
             Magick::Geometry g(im.columns() / 8, im.rows() / 8);
             g.aspect(true);
             // The full size has to be noted before the first scale(), after which columns() and
             // rows() give the reduced one. aspect(true) makes Magick++ take the size exactly
             // instead of fitting the picture inside it.
             Magick::Geometry back(im.columns(), im.rows());
             back.aspect(true);
             im.scale(g);
             im.scale(back);
         }});
    // Flatness in the window size.
    for (int k : {2, 10, 20, 40}) {
        // The same three filters at four sizes: a method whose cost does not depend on the window
        // shows about the same speed in all four rows.
        add({"9 soft blur k=" + std::to_string(k) + " (flat)", fxBlock(9, {k, 2}), vipsBox(k), nullptr});
        add({"10 unsharp k=" + std::to_string(k) + " (flat)", fxBlock(10, {k, 200, 0}), nullptr, nullptr});
        add({"91 motion blur L=" + std::to_string(k) + " (flat)", fxBlock(91, {k, 4}), vipsLine(k), nullptr});
    }
    // Small windows, odd and even, where the fixed cost per pixel shows most.
    for (int k : {3, 4, 5})
        add({"9 soft blur k=" + std::to_string(k) + " (small)", fxBlock(9, {k, 2}), vipsBox(k), nullptr});
    return c;
}

// ---- measuring ----

enum class Engine { Fx, Vips1, VipsN, Magick1, MagickN };

VipsImage* vipsInput(const Picture& p) { return lhbench::vipsFromRows(p.rows, p.w, p.h); }

// The best time of the runs, or a negative value when the engine gave nothing.
double runEngine(const Case& c, Engine e) {
    // The repetitions share one process, so the peak that measure() reports covers all of them.
    const Picture& p = *c.picture;
    if (e == Engine::Fx) {
        double best = 1e30;
        for (int i = 0; i < g_reps; ++i) {
            HGLOBAL out = nullptr;
            // Only the effect call is timed. The result is freed outside the timer and before the
            // next round, so results do not pile up in the peak memory.
            best = std::min(best, lhbench::timedSeconds([&] { out = c.fx(p.dib); }));
            if (!out)
                return -1;
            GlobalFree(out);
        }
        return best;
    }
    if (e == Engine::Vips1 || e == Engine::VipsN)
        return lhbench::bestVips(g_reps, e == Engine::Vips1, p.rows, p.w, p.h, c.vips, "fxcore_bench");
    return lhbench::bestMagick(g_reps, e == Engine::Magick1, p.rows, p.w, p.h, c.magick);
}

// The defaults stand for an engine that was not run: main() tests for a time above 0 before it
// forms the ratio.
struct Result {
    double time = -1;
    long rssKb = 0;
};

// Set in main() before the first measure(), which subtracts it; until then it is 0 and peaks would
// come out whole.
long g_baselineKb = 0;

Result measure(const Case& c, Engine e) {
    // The time comes back through the list of values because variables set in the child do not
    // reach this process. If the list is empty, the time stays negative and the table goes on with
    // the next engine.
    lhbench::ChildRun run = lhbench::inChild([&] { return std::vector<double>{runEngine(c, e)}; });
    Result r;
    if (!run.values.empty())
        r.time = run.values[0];
    // A light run can peak a little below the baseline child, so the difference is held at 0.
    r.rssKb = std::max(0L, run.peakKb - g_baselineKb);
    return r;
}

// PSNR and the largest difference between the engine's and libvips' results
// (one thread) on pixels at least `margin` inside every edge.
std::pair<double, double> compare(const Case& c) {
    // Needs a case with a libvips run and a margin of at least 0, which main() checks. Each
    // failure returns an empty list, which becomes a pair of NANs below.
    std::vector<double> values = lhbench::inChild([&]() -> std::vector<double> {
        const Picture& p = *c.picture;
        HGLOBAL fx = c.fx(p.dib);
        if (!fx || VIPS_INIT("fxcore_bench"))
            return {};
        vips_concurrency_set(1);
        VipsImage* in = vipsInput(p);
        VipsImage* out = c.vips(in);
        size_t size = 0;
        BYTE* vm = out ? static_cast<BYTE*>(vips_image_write_to_memory(out, &size)) : nullptr;
        // The loop reads both buffers with the same index, so a libvips result with another size,
        // band count or sample type is turned away here.
        if (!vm || size != p.bytes())
            return {};
        const BYTE* fb = static_cast<const BYTE*>(GlobalLock(fx));
        // Steps over the header and any palette to the first pixel row; a 24-bit result with
        // biClrUsed = 0 starts 40 bytes in.
        fb += reinterpret_cast<const BITMAPINFOHEADER*>(fb)->biSize +
              reinterpret_cast<const BITMAPINFOHEADER*>(fb)->biClrUsed * 4;
        double sq = 0, worst = 0;
        double n = 0;
        int m = c.margin;
        // x counts bytes, three a pixel, so the margin is multiplied by 3: with w = 6000 and m = 8
        // it runs from 24 up to 17976.
        for (int y = m; y < p.h - m; ++y)
            for (int x = m * 3; x < (p.w - m) * 3; ++x) {
                double d = double(fb[SIZE_T(y) * p.w * 3 + x]) - vm[SIZE_T(y) * p.w * 3 + x];
                sq += d * d, worst = std::max(worst, std::fabs(d)), n += 1;
            }
        // The 1.0 avoids 0 / 0 when the margin leaves no pixels. Equal pictures give infinity,
        // printed as "inf"; if each byte were off by 1, the mean square would be 1 and the PSNR
        // about 48.1 dB.
        double mse = sq / std::max(n, 1.0);
        return {mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse), worst};
    }).values;
    if (values.size() < 2)
        return {NAN, NAN};
    return {values[0], values[1]};
}

// Instructions of the engine's call per pixel at 1 MP, under callgrind.
double callgrindIr(int index, const char* self) {
    // Must be a writable array, as mkstemp() puts the real name in place of the X's. The
    // descriptor is closed at once because callgrind writes to the file by name.
    char out[] = "/tmp/fxcore_bench_cg_XXXXXX";
    int fd = mkstemp(out);
    close(fd);
    // Starts this same program again for one case. Collection is switched on only inside
    // DoEnhanceAndEffect, which leaves drawing and decoding the photo out of the count.
    std::string cmd = std::string("valgrind --tool=callgrind --toggle-collect=DoEnhanceAndEffect --callgrind-out-file=") +
                      out + " " + self + " --mp 1 --reps 1 --cg-child " + std::to_string(index) + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) {
        unlink(out);
        return NAN;
    }
    std::ifstream f(out);
    std::string line;
    // Stays NAN if the file has neither line; if it has both, the later one counts.
    double ir = NAN;
    while (std::getline(f, line))
        if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0)
            ir = std::atof(line.c_str() + line.find(':') + 1);
    unlink(out);
    // The pixel count of the --mp 1 picture: 9,987,840 instructions over its 998,784 pixels would
    // give 10.
    return ir / (1224.0 * 816.0);
}

std::string mpix(double t, const Picture& p) { return lhbench::mpixPerSecond(p.w * double(p.h), t); }

}  // namespace

int main(int argc, char** argv) {
    int mp = 24;
    std::string only;
    bool cg = false;
    int cgChild = -1;
    // An option that needs a value is matched only when an argument follows it; otherwise it is
    // passed over in silence, as unknown options are. --reps with text that is not a number
    // becomes 1.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--mp" && i + 1 < argc)
            mp = std::atoi(argv[++i]);
        else if (a == "--reps" && i + 1 < argc)
            g_reps = std::max(1, std::atoi(argv[++i]));
        else if (a == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (a == "--no-magick")
            g_magick = false;
        else if (a == "--callgrind")
            cg = true;
        else if (a == "--cg-child" && i + 1 < argc)
            cgChild = std::atoi(argv[++i]);
    }
    makePictures(mp);
    std::vector<Case> cases = makeCases();
    // The branch for the process started by callgrindIr(): one effect call and out, before any
    // baseline, child process or table.
    if (cgChild >= 0) {
        HGLOBAL out = cases[size_t(cgChild)].fx(cases[size_t(cgChild)].picture->dib);
        if (out)
            GlobalFree(out);
        return 0;
    }
    // The resolved path lets the shell started by callgrindIr() find the program however it was
    // called, even by a bare name.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // Taken once the pictures and the case list exist, the same state from which measure() starts
    // its children, so that the difference is left to the engine.
    g_baselineKb = lhbench::baselineKb();
    std::printf("fxcore_bench: %d x %d (%.1f MP), best of %d, %ld MB baseline\n", g_photo.w, g_photo.h,
                g_photo.w * double(g_photo.h) / 1e6, g_reps, g_baselineKb / 1024);
    std::printf("%-36s %8s %8s %8s %8s %8s %7s %8s %8s %7s %7s %6s\n", "case (Mpix/s)", "fxcore", "vips1", "vipsN",
                "magick1", "magickN", "fx/v1", "RSS fx", "RSS v1", "Ir/px", "PSNR", "maxd");
    for (size_t i = 0; i < cases.size(); ++i) {
        // --only matches any part of the name: "median" picks both median cases.
        const Case& c = cases[i];
        if (!only.empty() && c.name.find(only) == std::string::npos)
            continue;
        Result fx = measure(c, Engine::Fx);
        Result v1, vn, m1, mn;
        if (c.vips) {
            v1 = measure(c, Engine::Vips1);
            vn = measure(c, Engine::VipsN);
        }
        if (c.magick && g_magick) {
            m1 = measure(c, Engine::Magick1);
            mn = measure(c, Engine::MagickN);
        }
        // A ratio of times, unlike the speeds beside it, so less than 1 means the engine is
        // faster: 0.5 s against 1 s prints 0.50.
        char ratio[16] = "-";
        if (fx.time > 0 && v1.time > 0)
            std::snprintf(ratio, sizeof ratio, "%.2f", fx.time / v1.time);
        // i is the position in the full list even when --only skips rows, which is what the second
        // process needs to find the same case.
        char ir[16] = "-";
        if (cg)
            std::snprintf(ir, sizeof ir, "%.0f", callgrindIr(int(i), self.c_str()));
        char psnr[16] = "-", maxd[16] = "-";
        // Both pictures are computed once more for this, in a child of their own, so the
        // comparison touches neither the times nor the peaks above.
        if (c.margin >= 0 && c.vips) {
            auto [q, d] = compare(c);
            std::snprintf(psnr, sizeof psnr, std::isinf(q) ? "inf" : "%.1f", q);
            std::snprintf(maxd, sizeof maxd, "%.0f", d);
        }
        std::printf("%-36s %8s %8s %8s %8s %8s %7s %7ldM %7ldM %7s %7s %6s\n", c.name.c_str(),
                    mpix(fx.time, *c.picture).c_str(), mpix(v1.time, *c.picture).c_str(),
                    mpix(vn.time, *c.picture).c_str(), mpix(m1.time, *c.picture).c_str(),
                    mpix(mn.time, *c.picture).c_str(), ratio, fx.rssKb / 1024, v1.rssKb / 1024, ir, psnr, maxd);
        // A row can take long to measure, and without the flush it would sit in the buffer when
        // the output goes to a file or a pipe.
        std::fflush(stdout);
    }
    return 0;
}
