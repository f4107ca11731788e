// Red-eye detection and correction on photos of 1, 24 and 100 megapixels:
// one click on a pupil (Detect + Fix) and one on a red shirt (growth stops
// at the size limit). Both stay flat across sizes because growth never
// leaves the window around the seed; beside them, what a visited map and a
// stack over the whole photo would cost before any pixel is looked at.
//
// SelectionBenchRedEye prints the figures; the selection benchmark calls it,
// and built alone the file has its own main.
#include "RedEyeDetector.h"
#include "harness/BenchHarness.h"

#include "orlo/OrloDLL.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr COLORREF kSkin = RGB(224, 172, 140);

struct Photo {
    Photo(int w, int h) : width(w), height(h), stride((24 * w + 31) / 32 * 4), dib(OrloDibNew(w, h, 24, 72, kSkin)) {}
    ~Photo() {
        if (dib)
            GlobalFree(dib);
    }
    Photo(const Photo&) = delete;
    Photo& operator=(const Photo&) = delete;

    // A red rectangle, or the disc inside it.
    void paint(int left, int top, int w, int h, bool disc) {
        auto* header = static_cast<BYTE*>(GlobalLock(dib));
        BYTE* bits = header + sizeof(BITMAPINFOHEADER);
        const int cx = left + w / 2, cy = top + h / 2, r = w / 2;
        for (int y = top; y < top + h; ++y)
            for (int x = left; x < left + w; ++x) {
                if (disc && (x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r)
                    continue;
                BYTE* p = bits + static_cast<size_t>(height - 1 - y) * stride + 3 * static_cast<size_t>(x);
                p[0] = 30;
                p[1] = 25;
                p[2] = 210;
            }
        GlobalUnlock(dib);
    }

    int width, height, stride;
    HGLOBAL dib;
};


}  // namespace

void SelectionBenchRedEye() {
    struct Size {
        int megapixels, w, h;
    };
    const Size sizes[] = {{1, 1000, 1000}, {24, 6000, 4000}, {100, 12500, 8000}};
    std::printf("\nRed-eye removal (median of the runs):\n");
    std::printf("  MP   pupil: Detect + Fix   red shirt: Detect   whole-photo growth storage\n");
    for (const Size& s : sizes) {
        Photo photo(s.w, s.h);
        if (!photo.dib) {
            std::printf("%4d   no memory for the photo\n", s.megapixels);
            continue;
        }
        photo.paint(10, 10, 400, 300, false);  // the shirt, far from the pupil
        const int cx = s.w / 2, cy = s.h / 2;
        int missed = 0;
        const double pupil = lhbench::medianMs(201, [&] {
            // Fix took the pupil's red out: it is painted again (441 pixels) each run.
            photo.paint(cx - 10, cy - 10, 21, 21, true);
            enhance::RedEyeDetector d;
            if (d.Detect(cx + 3, cy - 2, photo.dib))
                d.Fix();
            else
                ++missed;
        });
        int taken = 0;
        const double shirt = lhbench::medianMs(201, [&] {
            enhance::RedEyeDetector d;
            taken += d.Detect(200, 150, photo.dib);
        });
        const size_t pixels = static_cast<size_t>(s.w) * static_cast<size_t>(s.h);
        const double storage = lhbench::medianMs(3, [&] {
            std::vector<BYTE> visited(pixels, 0);
            std::vector<POINT> stack(pixels);
            volatile BYTE sink = visited[pixels / 2];
            (void)sink;
            (void)stack;
        });
        std::printf("%4d   %9.3f ms %s   %9.3f ms %s   %9.1f ms\n", s.megapixels, pupil,
                    missed ? "(missed!)" : "         ", shirt, taken ? "(taken!)" : "        ", storage);
    }
}

#ifndef LH_SELECTION_BENCH_REDEYE
int main() {
    SelectionBenchRedEye();
    return 0;
}
#endif
