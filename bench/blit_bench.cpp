// BitBlt SRCCOPY and StretchDIBits (1:1) of a 1920x1080 32-bit surface against
// memcpy of the same bytes, in the same run. Prints each blit's time as a
// multiple of memcpy's at the end.
#include "win32/gdi.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// The cast comes before the multiplication, so the product is formed in size_t: 1920 * 1080 * 4 =
// 8,294,400 bytes, the amount the memcpy baseline and both 1:1 blits move per iteration.
constexpr std::size_t kBytes = static_cast<std::size_t>(kWidth) * kHeight * 4;

struct Dib {
    Dib() {
        // The negative height makes the DIB top-down, so `bits` starts at the top row; 32-bit
        // BI_RGB needs no colour table or row padding.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        SelectObject(dc, bitmap);
        // Writing every pixel also touches the surface's memory before timing starts, so first-use
        // page faults stay out of the loop.
        for (std::size_t i = 0; i < kBytes / 4; ++i)
            bits[i] = static_cast<uint32_t>(i * 2654435761u);
    }
    // The DC goes first because GDI does not delete a bitmap that is still selected into one.
    ~Dib() {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    BITMAPINFO info{};
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    // Points into memory owned by `bitmap`, so it is valid only until the destructor deletes that.
    uint32_t* bits = nullptr;
};

void BM_Memcpy(benchmark::State& state) {
    std::vector<unsigned char> src(kBytes, 1), dst(kBytes, 0);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kBytes);
        // Without these two barriers the compiler could drop the copy, since nothing reads `dst`.
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}

void BM_BitBltSrcCopy(benchmark::State& state) {
    Dib src, dst;
    for (auto _ : state) {
        BitBlt(dst.dc, 0, 0, kWidth, kHeight, src.dc, 0, 0, SRCCOPY);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}

void BM_StretchDIBits1to1(benchmark::State& state) {
    Dib src, dst;
    for (auto _ : state) {
        // The source is read straight from `src.bits` as `src.info` describes it; `src.dc` takes
        // no part.
        StretchDIBits(dst.dc, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, src.bits, &src.info, DIB_RGB_COLORS,
                      SRCCOPY);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}

// The engine's common view path: a 24-bit DIB scaled into a 32-bit window surface.
void BM_StretchDIBits24Scaled(benchmark::State& state) {
    Dib dst;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, kHeight, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // DIB rows are padded to a multiple of 4 bytes; here 1920 * 3 = 5760 already is one.
    std::vector<unsigned char> pixels(static_cast<std::size_t>((kWidth * 3 + 3) & ~3) * kHeight, 0x5A);
    SetStretchBltMode(dst.dc, COLORONCOLOR);
    for (auto _ : state) {
        // Shrinks to two thirds each way (1920 to 1280, 1080 to 720).
        StretchDIBits(dst.dc, 0, 0, 1280, 720, 0, 0, kWidth, kHeight, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StretchDIBits24Scaled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BitBltSrcCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StretchDIBits1to1)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration so the ratios can be printed.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Aggregate rows are skipped, and a repeated benchmark overwrites its entry, so the last
    // repetition counts.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.iterations > 0 && r.run_type == Run::RT_Iteration)
                perIteration[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perIteration;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A command-line filter can leave the baseline or a blit out; its ratios are then not printed.
    auto base = reporter.perIteration.find("BM_Memcpy");
    if (base != reporter.perIteration.end() && base->second > 0) {
        for (const char* name : {"BM_BitBltSrcCopy", "BM_StretchDIBits1to1"}) {
            auto it = reporter.perIteration.find(name);
            if (it != reporter.perIteration.end())
                std::printf("%s / memcpy = %.2f\n", name, it->second / base->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
