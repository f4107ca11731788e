// Composing a screen-sized view (1920 x 1080) of a 24-megapixel picture of
// three layers at zoom 1/4, 1 and 2, from cold caches and warm, against two
// references on the same work in the same run:
//  - memcpy of as many bytes as the compose must read and write, between
//    buffers larger than the last-level cache, so that it streams from and to
//    main memory as the compose does;
//  - libvips compositing the same three layers (same opacity, same mask, same
//    rectangle, same zoom) on one thread, when the benchmark is built with it.
// Layers, bottom to top: an opaque photograph-like layer, an opaque layer
// under a soft mask (255 over the left half), and a half-transparent layer.
#include "qim/qimengin.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#if defined(LH_BENCH_VIPS)
#include <vips/vips.h>
#endif

namespace {

constexpr int kW = 6000, kH = 4000, kViewW = 1920, kViewH = 1080, kOrgX = 200, kOrgY = 100;

uint8_t topPixel(int x, int y, int c) { return uint8_t(x * 3 + y + c * 40); }
uint8_t middlePixel(int x, int y, int c) { return uint8_t((x ^ y) + c); }
uint8_t maskPixel(int x, int, int) { return uint8_t(x < kW / 2 ? 255 : (x / 8) & 255); }
uint8_t bottomPixel(int x, int y, int c) { return uint8_t(x / 16 + y / 16 + c); }
constexpr uint8_t kTopOpacity = 128;

void setInt(QimLayer* l, int32_t id, int32_t v) { qimSetLayerProperty(l, id, &v, 4); }

QimLayer* makeLayer(int w, int h, int depth, uint8_t (*f)(int, int, int)) {
    QimLayer* l = qimCreateLayer();
    setInt(l, QLP_WIDTH, w);
    setInt(l, QLP_HEIGHT, h);
    setInt(l, QLP_DEPTH, depth);
    qimCreateTiledBlocks(l, uint32_t(depth));
    const int bpp = depth / 8;
    for (int i = 0;; ++i) {
        QimBlockInfo* b = qimLockBlockByIndex(l, i);
        if (!b)
            break;
        const int bw = b->rect.right - b->rect.left;
        uint8_t* p = reinterpret_cast<uint8_t*>(b + 1);
        for (int y = b->rect.top; y < b->rect.bottom; ++y)
            for (int x = b->rect.left; x < b->rect.right; ++x)
                for (int c = 0; c < bpp; ++c)
                    p[((y - b->rect.top) * bw + (x - b->rect.left)) * bpp + c] = f(x, y, c);
        qimUnlockBlock(b);
    }
    return l;
}

struct Scene {
    QimPicture* pic = qimCreatePicture();
    QimView* view = qimCreateView(nullptr, nullptr);
    Scene() {
        int32_t w = kW, h = kH;
        qimSetPictureProperty(pic, QPP_WIDTH, &w, 4);
        qimSetPictureProperty(pic, QPP_HEIGHT, &h, 4);
        QimLayer* top = makeLayer(kW, kH, 24, topPixel);
        setInt(top, QLP_OPACITY, kTopOpacity);
        QimLayer* middle = makeLayer(kW, kH, 24, middlePixel);
        QimLayer* mask = makeLayer(kW, kH, 8, maskPixel);
        qimSetLayerProperty(middle, QLP_MASK, &mask, sizeof mask);
        QimLayer* bottom = makeLayer(kW, kH, 24, bottomPixel);
        for (QimLayer* l : {top, middle, bottom})
            qimInsertLayer(pic, l, 0);
        qimSetViewPicture(view, pic);
        qimSetViewSize(view, kViewW, kViewH);
    }
    ~Scene() {
        qimDestroyView(view);
        qimDeletePicture(pic);
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

// What one compose of the view at num : den touches. The composed part is
// the picture under the view, in pixels of the reduced copy it is read from
// (level 2 at 1/4, level 0 at 1 and 2). Each of its pixels reads the top
// layer (3 bytes) and the middle layer with its mask (4 bytes); the bottom
// layer (3 bytes) only where the mask is not 255 over the whole part, since
// the middle layer hides it otherwise. Every pixel of the view is written.
struct Work {
    int srcLeft, srcTop, srcW, srcH;  // the composed part, level coordinates
    int level;
    bool bottomShows;
    int64_t bytes() const {
        return int64_t(srcW) * srcH * (bottomShows ? 10 : 7) + int64_t(kViewW) * kViewH * 3;
    }
};

Work workAt(int num, int den) {
    Work w{};
    if (num > den) {
        w.level = 0;
        w.srcLeft = kOrgX * den / num;
        w.srcTop = kOrgY * den / num;
        w.srcW = kViewW * den / num;
        w.srcH = kViewH * den / num;
    } else {
        w.level = 0;
        while ((num << (w.level + 1)) <= den)
            ++w.level;
        const int pw = kW >> w.level, ph = kH >> w.level;
        w.srcLeft = kOrgX;
        w.srcTop = kOrgY;
        w.srcW = std::min(kViewW, pw - kOrgX);
        w.srcH = std::min(kViewH, ph - kOrgY);
    }
    // Level-0 column of the part's right edge: the mask is 255 left of kW / 2.
    w.bottomShows = int64_t(w.srcLeft + w.srcW) << w.level > kW / 2;
    return w;
}

size_t lastLevelCache();

// Writes over a buffer four times the last-level cache, so that nothing the
// compose reads or writes is left in any cache.
void evictCaches() {
    static std::vector<uint8_t> junk(4 * lastLevelCache());
    static uint8_t round = 0;
    ++round;
    for (size_t i = 0; i < junk.size(); i += 64)
        junk[i] = round;
    benchmark::DoNotOptimize(junk.data());
    benchmark::ClobberMemory();
}

// Cold: the caches are emptied (outside the timing) before every round, as
// for the memcpy; warm: the rounds follow each other, and the 15-20 MB the
// view touches may stay in the last-level cache between them.
void composeAt(benchmark::State& state, int num, int den, bool cold) {
    Scene& s = scene();
    qimSetZoomFact(s.view, num, den, nullptr);
    qimSetViewOrg(s.view, kOrgX, kOrgY);
    qimFlushOffScreen(s.view, nullptr);  // reduced copies made and filled once
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            evictCaches();
            state.ResumeTiming();
        }
        qimViewInval(s.view, nullptr);
        qimFlushOffScreen(s.view, nullptr);
        benchmark::DoNotOptimize(s.view->offScreen);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * workAt(num, den).bytes());
}

void BM_ComposeQuarter(benchmark::State& state) { composeAt(state, 1, 4, state.range(0) != 0); }
void BM_ComposeOne(benchmark::State& state) { composeAt(state, 1, 1, state.range(0) != 0); }
void BM_ComposeTwo(benchmark::State& state) { composeAt(state, 2, 1, state.range(0) != 0); }

// The size of the largest cache, as the system lists it (32 MiB if unknown).
size_t lastLevelCache() {
    size_t best = 0;
    for (int i = 0; i < 8; ++i) {
        std::ifstream f("/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(i) + "/size");
        std::string text;
        if (!(f >> text))
            continue;
        size_t v = std::strtoull(text.c_str(), nullptr, 10);
        if (!text.empty() && (text.back() == 'K' || text.back() == 'k'))
            v <<= 10;
        else if (!text.empty() && text.back() == 'M')
            v <<= 20;
        best = std::max(best, v);
    }
    return best ? best : size_t(32) << 20;
}

// memcpy of n bytes; each iteration copies the next n bytes of a source and
// a destination arena four times the last-level cache, so neither side is
// in the cache when it is copied.
void memcpyOutOfCache(benchmark::State& state, size_t n) {
    const size_t arena = std::max(4 * lastLevelCache(), 2 * n);
    static std::vector<uint8_t> src, dst;
    if (src.size() < arena) {
        src.assign(arena, 1);
        dst.assign(arena, 2);
    }
    size_t at = 0;
    for (auto _ : state) {
        if (at + n > arena)
            at = 0;
        std::memcpy(dst.data() + at, src.data() + at, n);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
        at += n;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}

// The compose's bytes (read plus written) copied by memcpy, and half of them
// (a memcpy that reads and writes as many bytes in all as the compose does).
void memcpyFor(benchmark::State& state, int num, int den) {
    const size_t bytes = size_t(workAt(num, den).bytes());
    memcpyOutOfCache(state, state.range(0) ? bytes / 2 : bytes);
}

void BM_MemcpyQuarter(benchmark::State& state) { memcpyFor(state, 1, 4); }
void BM_MemcpyOne(benchmark::State& state) { memcpyFor(state, 1, 1); }
void BM_MemcpyTwo(benchmark::State& state) { memcpyFor(state, 2, 1); }

// With repetitions, the fastest one is reported next to the mean and median.
double fastest(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_ComposeQuarter)->ArgName("cold")->Arg(1)->Iterations(60)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_ComposeQuarter)->ArgName("cold")->Arg(0)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_MemcpyQuarter)->ArgName("half")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_ComposeOne)->ArgName("cold")->Arg(1)->Iterations(60)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_ComposeOne)->ArgName("cold")->Arg(0)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_MemcpyOne)->ArgName("half")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_ComposeTwo)->ArgName("cold")->Arg(1)->Iterations(60)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_ComposeTwo)->ArgName("cold")->Arg(0)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_MemcpyTwo)->ArgName("half")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

#if defined(LH_BENCH_VIPS)
// The same three layers as libvips images in memory, made once (at level 0
// and, for zoom 1/4, shrunk by 4 as the engine's reduced copies are).
struct VipsScene {
    std::vector<uint8_t> top, middle, mask, bottom;
    VipsImage* level[3][4] = {};  // [level 0 or 2][top, middle, mask, bottom]
    static VipsImage* wrap(std::vector<uint8_t>& px, int bands) {
        VipsImage* raw = vips_image_new_from_memory(px.data(), px.size(), kW, kH, bands, VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        vips_copy(raw, &out, "interpretation", bands == 1 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB,
                  nullptr);
        g_object_unref(raw);
        return out;
    }
    static std::vector<uint8_t> fill(int bands, uint8_t (*f)(int, int, int)) {
        std::vector<uint8_t> px(size_t(kW) * kH * size_t(bands));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                for (int c = 0; c < bands; ++c)
                    px[(size_t(y) * kW + size_t(x)) * size_t(bands) + size_t(c)] = f(x, y, c);
        return px;
    }
    VipsScene()
        : top(fill(3, topPixel)), middle(fill(3, middlePixel)), mask(fill(1, maskPixel)),
          bottom(fill(3, bottomPixel)) {
        level[0][0] = wrap(top, 3);
        level[0][1] = wrap(middle, 3);
        level[0][2] = wrap(mask, 1);
        level[0][3] = wrap(bottom, 3);
        for (int i = 0; i < 4; ++i) {
            VipsImage* small = nullptr;
            vips_shrink(level[0][i], &small, 4, 4, nullptr);
            level[1][i] = vips_image_copy_memory(small);
            g_object_unref(small);
        }
    }
};

VipsScene& vipsScene() {
    static VipsScene s;
    return s;
}

// One composite of the view: the layers cut to the composed part, the mask
// and the opacity as the alpha of the middle and the top layer, blended
// "over" from the bottom up, back to three bands, then scaled (zoom 2) or
// placed on a white view (zoom 1/4) and written to memory.
void vipsAt(benchmark::State& state, int num, int den) {
    VipsScene& vs = vipsScene();
    const Work w = workAt(num, den);
    VipsImage** L = vs.level[w.level == 0 ? 0 : 1];
    for (auto _ : state) {
        VipsObject* ctx = VIPS_OBJECT(vips_image_new());  // owns the temporaries of this round
        VipsImage** t = reinterpret_cast<VipsImage**>(vips_object_local_array(ctx, 12));
        bool ok = true;
        for (int i = 0; i < 4 && ok; ++i)
            ok = vips_extract_area(L[i], &t[i], w.srcLeft, w.srcTop, w.srcW, w.srcH, nullptr) == 0;
        ok = ok && vips_bandjoin_const1(t[0], &t[4], kTopOpacity, nullptr) == 0;
        ok = ok && vips_bandjoin2(t[1], t[2], &t[5], nullptr) == 0;
        VipsImage* stack[3] = {t[3], t[5], t[4]};
        int modes[2] = {VIPS_BLEND_MODE_OVER, VIPS_BLEND_MODE_OVER};
        ok = ok && vips_composite(stack, &t[6], 3, modes, "compositing_space", VIPS_INTERPRETATION_sRGB,
                                  nullptr) == 0;
        ok = ok && vips_extract_band(t[6], &t[7], 0, "n", 3, nullptr) == 0;
        VipsImage* last = t[7];
        if (ok && num > den) {
            ok = vips_zoom(t[7], &t[8], num / den, num / den, nullptr) == 0;
            last = t[8];
        } else if (ok && (w.srcW < kViewW || w.srcH < kViewH)) {
            ok = vips_embed(t[7], &t[8], 0, 0, kViewW, kViewH, "extend", VIPS_EXTEND_WHITE, nullptr) == 0;
            last = t[8];
        }
        size_t size = 0;
        void* out = ok ? vips_image_write_to_memory(last, &size) : nullptr;
        if (!out || size != size_t(kViewW) * kViewH * 3) {
            state.SkipWithError(vips_error_buffer());
            g_free(out);
            g_object_unref(ctx);
            break;
        }
        benchmark::DoNotOptimize(out);
        g_free(out);
        g_object_unref(ctx);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * w.bytes());
}

void BM_VipsQuarter(benchmark::State& state) { vipsAt(state, 1, 4); }
void BM_VipsOne(benchmark::State& state) { vipsAt(state, 1, 1); }
void BM_VipsTwo(benchmark::State& state) { vipsAt(state, 2, 1); }

// libvips works in a thread of its own: wall time is the measure.
BENCHMARK(BM_VipsQuarter)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", fastest);
BENCHMARK(BM_VipsOne)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", fastest);
BENCHMARK(BM_VipsTwo)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", fastest);
#endif

}  // namespace

int main(int argc, char** argv) {
#if defined(LH_BENCH_VIPS)
    if (VIPS_INIT(argv[0]))
        vips_error_exit(nullptr);
    vips_concurrency_set(1);
    vips_cache_set_max(0);  // every round computes its pixels
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
