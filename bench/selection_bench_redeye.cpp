// Red-eye detection and correction on photos of 1, 24 and 100 megapixels:
// one click on a pupil (Detect + Fix) and one on a red shirt (growth stops
// at the size limit). Both stay flat across sizes because growth never
// leaves the window around the seed; beside them, what storage over the
// whole photo would cost.
#include "RedEyeDetector.h"

#include "orlo/OrloDLL.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr COLORREF kSkin = RGB(224, 172, 140);

struct Photo {
    int width = 0, height = 0, stride = 0;
    HGLOBAL dib = nullptr;
    ~Photo() {
        if (dib)
            GlobalFree(dib);
    }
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
};

// One photo per size, made once: a 100-megapixel DIB takes 300 MB.
Photo& photoOf(int megapixels) {
    static std::map<int, std::unique_ptr<Photo>> photos;
    auto& slot = photos[megapixels];
    if (!slot) {
        slot = std::make_unique<Photo>();
        const struct {
            int mp, w, h;
        } sizes[] = {{1, 1000, 1000}, {24, 6000, 4000}, {100, 12500, 8000}};
        for (const auto& s : sizes)
            if (s.mp == megapixels) {
                slot->width = s.w;
                slot->height = s.h;
            }
        slot->stride = (24 * slot->width + 31) / 32 * 4;
        slot->dib = OrloDibNew(slot->width, slot->height, 24, 72, kSkin);
        // A red shirt in the top-left corner, far from the pupil.
        if (slot->dib)
            slot->paint(10, 10, 400, 300, false);
    }
    return *slot;
}

void BM_RedEyeClickOnAPupil(benchmark::State& state) {
    Photo& photo = photoOf(static_cast<int>(state.range(0)));
    if (!photo.dib) {
        state.SkipWithError("no memory for the photo");
        return;
    }
    const int cx = photo.width / 2, cy = photo.height / 2;
    for (auto _ : state) {
        // The pupil is painted again each time: Fix took its red out (441 pixels).
        photo.paint(cx - 10, cy - 10, 21, 21, true);
        enhance::RedEyeDetector d;
        const int found = d.Detect(cx + 3, cy - 2, photo.dib);
        if (!found) {
            state.SkipWithError("the pupil was not found");
            return;
        }
        d.Fix();
        benchmark::DoNotOptimize(found);
    }
    state.counters["megapixels"] = static_cast<double>(state.range(0));
}

void BM_RedEyeClickOnARedShirt(benchmark::State& state) {
    Photo& photo = photoOf(static_cast<int>(state.range(0)));
    if (!photo.dib) {
        state.SkipWithError("no memory for the photo");
        return;
    }
    for (auto _ : state) {
        enhance::RedEyeDetector d;
        const int found = d.Detect(200, 150, photo.dib);
        if (found) {
            state.SkipWithError("a shirt was taken for an eye");
            return;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["megapixels"] = static_cast<double>(state.range(0));
}

// What a visited map and a stack over the whole photo would cost before any
// pixel is looked at: the allocation and clearing alone.
void BM_WholePhotoGrowthStorage(benchmark::State& state) {
    Photo& photo = photoOf(static_cast<int>(state.range(0)));
    const size_t pixels = static_cast<size_t>(photo.width) * static_cast<size_t>(photo.height);
    for (auto _ : state) {
        std::vector<BYTE> visited(pixels, 0);
        std::vector<POINT> stack(pixels);
        benchmark::DoNotOptimize(visited.data());
        benchmark::DoNotOptimize(stack.data());
    }
    state.counters["megapixels"] = static_cast<double>(state.range(0));
}

}  // namespace

BENCHMARK(BM_WholePhotoGrowthStorage)->Arg(1)->Arg(24)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedEyeClickOnAPupil)->Arg(1)->Arg(24)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RedEyeClickOnARedShirt)->Arg(1)->Arg(24)->Arg(100)->Unit(benchmark::kMicrosecond);
