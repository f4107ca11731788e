// The benchmarks' peers on one photo: libvips (in process, on the photo's
// rows, output written to memory) and Magick++ (on a copy), each on one thread
// or with its default threads, and the photo they all work on.
#pragma once

#include "BenchHarness.h"
#include "SamplePhoto.h"
#include "orlo/OrloDLL.h"
#include "win32.h"

#include <Magick++.h>
#include <vips/vips.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace lhbench {

using VipsOp = std::function<VipsImage*(VipsImage*)>;
using MagickOp = std::function<void(Magick::Image&)>;

// The sample photo drawn, written as a JPEG and read back, so every run
// decodes the same picture. The program ends when that fails.
inline HGLOBAL decodedSamplePhoto(int w, int h, const char* bench) {
    HGLOBAL drawn = fxtool::MakeSamplePhoto(w, h);
    std::string path = "/tmp/" + std::string(bench) + "_XXXXXX.jpg";
    const int fd = mkstemps(path.data(), 4);
    if (fd >= 0)
        close(fd);
    OrloSaveOptions options{92, 0, 0};
    if (fd < 0 || !drawn || !OrloSaveFile(drawn, windowsPath(path).c_str(), ORLO_FMT_JPEG, &options)) {
        std::fprintf(stderr, "%s: cannot write %s\n", bench, path.c_str());
        std::exit(1);
    }
    GlobalFree(drawn);
    HGLOBAL photo = OrloOpenFile(windowsPath(path).c_str(), 0, 0);
    unlink(path.c_str());
    if (!photo) {
        std::fprintf(stderr, "%s: cannot read the photo back\n", bench);
        std::exit(1);
    }
    return photo;
}

// The pixel rows of a packed DIB, which stays locked.
inline BYTE* lockedRows(HGLOBAL dib) {
    BYTE* base = static_cast<BYTE*>(GlobalLock(dib));
    const auto* hd = reinterpret_cast<const BITMAPINFOHEADER*>(base);
    return base + hd->biSize + hd->biClrUsed * 4;
}

// Unpadded 24-bit rows (a width that is a multiple of 4) as a libvips image.
inline VipsImage* vipsFromRows(const BYTE* rows, int w, int h) {
    return vips_image_new_from_memory(rows, std::size_t(w) * h * 3, w, h, 3, VIPS_FORMAT_UCHAR);
}

// The best seconds of `op` in libvips on the rows, the result written to
// memory; -1 when libvips cannot start or the operation gives nothing.
inline double bestVips(int reps, bool oneThread, const BYTE* rows, int w, int h, const VipsOp& op,
                       const char* bench) {
    if (!op || VIPS_INIT(bench))
        return -1;
    vips_concurrency_set(oneThread ? 1 : 0);
    vips_cache_set_max(0);
    double best = 1e30;
    for (int i = 0; i < reps; ++i) {
        bool ok = false;
        best = std::min(best, timedSeconds([&] {
            VipsImage* in = vipsFromRows(rows, w, h);
            VipsImage* out = op(in);
            std::size_t size = 0;
            void* mem = out ? vips_image_write_to_memory(out, &size) : nullptr;
            ok = mem != nullptr;
            g_free(mem);
            if (out)
                g_object_unref(out);
            g_object_unref(in);
        }));
        if (!ok)
            return -1;
    }
    return best;
}

// The best seconds of `op` in Magick++ on a copy of the rows read each run
// (the reading is not timed); -1 without an operation. Without one thread
// it runs with the threads the library chose at its start.
inline double bestMagick(int reps, bool oneThread, const BYTE* rows, int w, int h, const MagickOp& op) {
    if (!op)
        return -1;
    Magick::InitializeMagick(nullptr);
    static const MagickCore::MagickSizeType ownThreads =
        MagickCore::GetMagickResourceLimit(MagickCore::ThreadResource);
    MagickCore::SetMagickResourceLimit(MagickCore::ThreadResource, oneThread ? 1 : ownThreads);
    double best = 1e30;
    for (int i = 0; i < reps; ++i) {
        Magick::Image im;
        im.read(std::size_t(w), std::size_t(h), "BGR", Magick::CharPixel, rows);
        best = std::min(best, timedSeconds([&] { op(im); }));
    }
    return best;
}

}  // namespace lhbench
