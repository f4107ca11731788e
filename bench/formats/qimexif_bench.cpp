// Decoding a 24-megapixel JPEG (made here with cjpeg -quality 85) into a
// full picture and into a fitted thumbnail, and the same file decoded by
// djpeg at full size and at 1/8, in the same run; each with its peak memory
// (ours in a process of its own above one that does nothing, djpeg's whole
// process).
#include "QimExif.h"
#include "harness/BenchHarness.h"
#include "qim/qimengin.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

struct Sample {
    std::string dir, host, windows;
    Sample() {
        dir = (std::filesystem::temp_directory_path() / ("qimexif-bench-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(dir);
        host = dir + "/large.jpg";
        windows = "Z:" + host;
        for (char& c : windows)
            if (c == '/')
                c = '\\';
        const std::string ppm = dir + "/large.ppm";
        {
            std::ofstream out(ppm, std::ios::binary);
            out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
            std::string row(size_t(kWidth) * 3, '\0');
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    // Smooth shapes with some texture, like a photograph.
                    row[size_t(3 * x)] = char((x / 24 + y / 16) & 0xFF);
                    row[size_t(3 * x + 1)] = char(((x * y) >> 12) & 0xFF);
                    row[size_t(3 * x + 2)] = char((x ^ y) & 0x3F);
                }
                out.write(row.data(), std::streamsize(row.size()));
            }
        }
        if (std::system(("cjpeg -quality 85 -outfile " + host + " " + ppm).c_str()) != 0)
            std::fprintf(stderr, "cjpeg failed\n");
        std::filesystem::remove(ppm);
    }
    ~Sample() { std::filesystem::remove_all(dir); }
};

Sample& sample() {
    static Sample s;
    return s;
}

// One decode through the plug-in's entry.
void decodeOnce(int32_t (*entry)(QimView*, HANDLE)) {
    Sample& s = sample();
    QimPicture* picture = qimCreatePicture();
    QimView* view = qimCreateView(nullptr, nullptr);
    qimSetViewPicture(view, picture);
    qimSetPictureProperty(picture, QPP_PATH, s.windows.c_str(), int32_t(s.windows.size() + 1));
    HANDLE f = qimFileOpen(s.windows.c_str(), 5);
    entry(view, f);
    qimFileClose(f);
    QimBlockInfo* thumb = nullptr;
    if (qimGetPictureProperty(picture, QPP_THUMB, &thumb, int32_t(sizeof thumb)) == int32_t(sizeof thumb))
        qimDeleteBlock(thumb);
    qimDestroyView(view);
    qimDeletePicture(picture);
}

// The peak of one decode through an entry in a process of its own, above one
// that does nothing; both taken before this process decodes anything, so no
// memory its own decodes left to the heap hides in theirs.
long entryPeakKb(int32_t (*entry)(QimView*, HANDLE)) {
    static const auto peaks = [] {
        sample();
        auto one = [](int32_t (*e)(QimView*, HANDLE)) {
            return std::max(0L, lhbench::inChild([&] {
                                    decodeOnce(e);
                                    return std::vector<double>{0};
                                }).peakKb -
                                    lhbench::baselineKb());
        };
        return std::pair<long, long>{one(qimImportProc), one(qimInfoProc)};
    }();
    return entry == qimImportProc ? peaks.first : peaks.second;
}

void runEntry(int32_t (*entry)(QimView*, HANDLE), benchmark::State& state) {
    const long peakKb = entryPeakKb(entry);
    for (auto _ : state)
        decodeOnce(entry);
    state.counters["peak_MB"] = double(peakKb) / 1024.0;
}

void BM_PluginFullPicture(benchmark::State& state) { runEntry(qimImportProc, state); }
void BM_PluginFittedThumbnail(benchmark::State& state) { runEntry(qimInfoProc, state); }

void runDjpeg(const std::string& options, benchmark::State& state) {
    const std::string command = "djpeg " + options + " -outfile /dev/null " + sample().host;
    long peakKb = 0;
    for (auto _ : state) {
        const lhbench::CommandRun run = lhbench::runCommand(command);
        if (run.ms < 0)
            state.SkipWithError("djpeg failed");
        peakKb = std::max(peakKb, run.peakKb);
    }
    state.counters["peak_MB"] = double(peakKb) / 1024.0;
}
void BM_DjpegFull(benchmark::State& state) { runDjpeg("", state); }
void BM_DjpegScale8(benchmark::State& state) { runDjpeg("-scale 1/8", state); }

}  // namespace

BENCHMARK(BM_PluginFullPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DjpegFull)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PluginFittedThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DjpegScale8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_MAIN();
