// Driver frames of 640 x 480 through the capture layer's conversion to
// bottom-up BGR rows: YUYV (packed and with padded rows) and MJPEG, against a
// memcpy of the same output bytes in the same run. A camera at 30 frames a
// second leaves 33 ms a frame; the note prints each conversion's frames per
// second and its time as a multiple of memcpy's.
#include "dshow/FrameConvert.h"

#include <benchmark/benchmark.h>

#include <jpeglib.h>
#include <linux/videodev2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kW = 640, kH = 480;

// A picture with detail in both directions, so that JPEG has work to do.
uint8_t channel(int x, int y, int c) { return uint8_t((x * (c + 1) + y * (3 - c) + ((x ^ y) & 31)) & 0xFF); }

std::vector<uint8_t> yuyv(size_t pad) {
    std::vector<uint8_t> out;
    out.reserve((size_t(kW) * 2 + pad) * kH);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; x += 2)
            out.insert(out.end(), {channel(x, y, 0), channel(x, y, 1), channel(x + 1, y, 0), channel(x, y, 2)});
        out.insert(out.end(), pad, 0);
    }
    return out;
}

std::vector<uint8_t> mjpeg() {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = kW;
    c.image_height = kH;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(kW) * 3);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x)
            for (int ch = 0; ch < 3; ++ch)
                row[size_t(x) * 3 + size_t(ch)] = channel(x, y, ch);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> out(mem, mem + size);
    std::free(mem);
    return out;
}

void convert(benchmark::State& state, lh::dshow::FrameFormat format,
             const std::vector<uint8_t>& frame) {
    std::vector<uint8_t> out;
    for (auto _ : state) {
        if (!lh::dshow::convertFrame(format, frame.data(), frame.size(), out)) {
            state.SkipWithError("the frame did not convert");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Yuyv(benchmark::State& state) {
    static const std::vector<uint8_t> frame = yuyv(0);
    convert(state, {V4L2_PIX_FMT_YUYV, kW, kH, 0}, frame);
}
void BM_YuyvPaddedRows(benchmark::State& state) {
    static const std::vector<uint8_t> frame = yuyv(64);
    convert(state, {V4L2_PIX_FMT_YUYV, kW, kH, kW * 2 + 64}, frame);
}
void BM_Mjpeg(benchmark::State& state) {
    static const std::vector<uint8_t> frame = mjpeg();
    convert(state, {V4L2_PIX_FMT_MJPEG, kW, kH, 0}, frame);
}
void BM_MemcpyOfTheRows(benchmark::State& state) {
    std::vector<uint8_t> from(size_t(kW) * kH * 3, 7), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
}
BENCHMARK(BM_Yuyv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YuyvPaddedRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyOfTheRows)->Unit(benchmark::kMillisecond);

// Keeps each run's time per frame for the note.
class NoteReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && r.iterations > 0)
                perFrame_[r.benchmark_name()] = r.GetAdjustedRealTime() / 1e3;  // milliseconds → seconds
        ConsoleReporter::ReportRuns(runs);
    }
    void note() const {
        auto copy = perFrame_.find("BM_MemcpyOfTheRows");
        for (const auto& [name, s] : perFrame_) {
            if (name == "BM_MemcpyOfTheRows")
                continue;
            std::printf("%s: %.0f frames/s (%.2f ms a frame", name.c_str(), 1.0 / s, s * 1e3);
            if (copy != perFrame_.end() && copy->second > 0)
                std::printf(", %.1fx memcpy of the rows", s / copy->second);
            std::printf(")\n");
        }
    }

private:
    std::map<std::string, double> perFrame_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    NoteReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.note();
    benchmark::Shutdown();
    return 0;
}
