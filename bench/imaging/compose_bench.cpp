// Composing a screen-sized view (1920 x 1080) of a 24-megapixel picture of
// three layers at zoom 1/4, 1 and 2, against memcpy of the view's bytes in
// the same run. Layers, bottom to top: an opaque photograph-like layer, an
// opaque layer under a soft mask, and a half-transparent layer.
#include "qim/qimengin.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kW = 6000, kH = 4000, kViewW = 1920, kViewH = 1080;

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
        QimLayer* top = makeLayer(kW, kH, 24, [](int x, int y, int c) { return uint8_t(x * 3 + y + c * 40); });
        setInt(top, QLP_OPACITY, 128);
        QimLayer* middle = makeLayer(kW, kH, 24, [](int x, int y, int c) { return uint8_t((x ^ y) + c); });
        QimLayer* mask = makeLayer(kW, kH, 8, [](int x, int, int) { return uint8_t(x < kW / 2 ? 255 : (x / 8) & 255); });
        qimSetLayerProperty(middle, QLP_MASK, &mask, sizeof mask);
        QimLayer* bottom = makeLayer(kW, kH, 24, [](int x, int y, int c) { return uint8_t(x / 16 + y / 16 + c); });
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

void composeAt(benchmark::State& state, int num, int den) {
    Scene& s = scene();
    qimSetZoomFact(s.view, num, den, nullptr);
    qimSetViewOrg(s.view, 200, 100);
    qimFlushOffScreen(s.view, nullptr);  // reduced copies made and filled once
    for (auto _ : state) {
        qimViewInval(s.view, nullptr);
        qimFlushOffScreen(s.view, nullptr);
        benchmark::DoNotOptimize(s.view->offScreen);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kViewW * kViewH * 3);
}

void BM_ComposeQuarter(benchmark::State& state) { composeAt(state, 1, 4); }
void BM_ComposeOne(benchmark::State& state) { composeAt(state, 1, 1); }
void BM_ComposeTwo(benchmark::State& state) { composeAt(state, 2, 1); }

void BM_MemcpyViewBytes(benchmark::State& state) {
    std::vector<uint8_t> a(size_t(kViewW) * kViewH * 3, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.size()));
}

BENCHMARK(BM_MemcpyViewBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeQuarter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeOne)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeTwo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
