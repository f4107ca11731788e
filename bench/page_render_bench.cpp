// The page engine's rotation and box blur on a 12-megapixel photo, against
// libvips on one thread in the same run (bilinear vips_rotate, a box
// vips_convsep). Prints milliseconds, the best of several runs.
//
//   page_render_bench [runs]
#include "harness/BenchHarness.h"
#include "orlo/OrloDLL.h"
#include "project_engine/PageRaster.h"
#include "win32.h"

#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Both engines work on one generated picture in memory: the page engine gets the DIB's handle,
// libvips an image laid over the same locked bytes. bestOf times each operation, and withPeak
// wraps it to record memory. Results are made and freed inside the timed work on both sides. The
// DIB has to stay locked for as long as the libvips image exists.
constexpr int kWidth = 4000, kHeight = 3000;

double bestOf(int runs, const std::function<void()>& work) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// A photo-like picture: smooth gradients with some texture, so neither side meets flat runs.
HGLOBAL makePhoto() {
    HGLOBAL dib = OrloDibNew(kWidth, kHeight, 24, 72, 0);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    auto* bits = reinterpret_cast<BYTE*>(header + 1);
    // DIB rows are padded to 4 bytes: 4000 pixels of 24 bits are 96,000 bits, or 12,000 bytes,
    // with no padding at this width.
    const int stride = ((kWidth * 24 + 31) / 32) * 4;
    unsigned seed = 7;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1103515245u + 12345u;
            BYTE* p = bits + size_t(y) * stride + 3 * size_t(x);
            // The XOR comes last: at x = 2000 the gradient is 127, and the noise then flips only
            // its low four bits.
            p[0] = BYTE(x * 255 / kWidth ^ ((seed >> 16) & 15));
            p[1] = BYTE(y * 255 / kHeight);
            p[2] = BYTE((x + y) & 255);
        }
    GlobalUnlock(dib);
    return dib;
}

void vipsRun(VipsImage* in, const std::function<VipsImage*(VipsImage*)>& op) {
    VipsImage* out = op(in);
    if (!out) {
        std::fprintf(stderr, "page_render_bench: libvips failed: %s\n", vips_error_buffer());
        std::exit(1);
    }
    size_t size = 0;
    // libvips builds its pipeline lazily, so the pixels are computed by this write; without it
    // little more than the setup would be timed.
    g_free(vips_image_write_to_memory(out, &size));
    g_object_unref(out);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (VIPS_INIT(argv[0]))
        return 1;
    vips_concurrency_set(1);
    // With the operation cache on, a repeated call with the same input could hand back the first
    // run's result.
    vips_cache_set_max(0);
    HGLOBAL photo = makePhoto();
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(photo));
    const int stride = ((kWidth * 24 + 31) / 32) * 4;
    // No copy is made, so the DIB must outlive this image. libvips expects packed rows, which
    // holds because the stride equals 4000 * 3.
    VipsImage* in = vips_image_new_from_memory(header + 1, size_t(stride) * kHeight, kWidth, kHeight, 3, VIPS_FORMAT_UCHAR);

    // Each figure with the peak memory it took above what the run started with.
    const auto [rotate, rotateKb] = lhbench::withPeak(
        [&] { return bestOf(runs, [&] { GlobalFree(RotateDibAny(photo, 13, RGB(255, 255, 255), nullptr)); }); });
    const auto [vipsRotate, vipsRotateKb] = lhbench::withPeak([&] { return bestOf(runs, [&] {
        vipsRun(in, [](VipsImage* i) {
            VipsImage* out = nullptr;
            // vips_rotate returns 0 on success; nullptr makes vipsRun print the error and exit.
            return vips_rotate(i, &out, 13.0, "interpolate", vips_interpolate_bilinear_static(), nullptr) ? nullptr
                                                                                                         : out;
        });
    }); });
    const auto [blur, blurKb] = lhbench::withPeak([&] { return bestOf(runs, [&] { GlobalFree(BlurDib(photo, 8)); }); });
    const auto [vipsBlur, vipsBlurKb] = lhbench::withPeak([&] { return bestOf(runs, [&] {
        vipsRun(in, [](VipsImage* i) {
            VipsImage* mask = vips_image_new_matrix(8, 1);
            for (int k = 0; k < 8; ++k)
                *VIPS_MATRIX(mask, k, 0) = 1;
            // The sum over eight ones is divided by 8, so a flat area of 100 stays 100.
            // vips_convsep applies the row across and then down, giving an 8 x 8 box.
            vips_image_set_double(mask, "scale", 8);
            VipsImage* out = nullptr;
            const int failed = vips_convsep(i, &out, mask, "precision", VIPS_PRECISION_INTEGER, nullptr);
            g_object_unref(mask);
            return failed ? nullptr : out;
        });
    }); });
    std::printf("%-24s %10s %14s %8s\n", "12 MP, best of runs", "ours ms", "vips 1t ms", "ratio");
    std::printf("%-24s %10.1f %14.1f %8.2f   %s\n", "RotateDibAny 13 deg", rotate, vipsRotate, rotate / vipsRotate,
                lhbench::peakLine(rotateKb, vipsRotateKb).c_str());
    std::printf("%-24s %10.1f %14.1f %8.2f   %s\n", "BlurDib n = 8", blur, vipsBlur, blur / vipsBlur,
                lhbench::peakLine(blurKb, vipsBlurKb).c_str());
    // Released before the bytes under it are unlocked and freed.
    g_object_unref(in);
    GlobalUnlock(photo);
    GlobalFree(photo);
    vips_shutdown();
    return 0;
}
