// What the benchmarks share: timing a run (best, median and spread of many),
// measuring a run in a child process of its own (so the peak resident size it
// reports belongs to that run), a private folder for a run, Windows paths of
// host files, and folders of many photos made of links to one sample.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace lhbench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }
inline double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Seconds and milliseconds of one run of f.
template <typename F>
double timedSeconds(F&& f) {
    const auto t = Clock::now();
    f();
    return secondsSince(t);
}
template <typename F>
double timedMs(F&& f) {
    return timedSeconds(f) * 1000.0;
}

// The best of `runs` runs of f, in seconds and in milliseconds.
template <typename F>
double bestSeconds(int runs, F&& f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, timedSeconds(f));
    return best;
}
template <typename F>
double bestMs(int runs, F&& f) {
    return bestSeconds(runs, f) * 1000.0;
}

struct Spread {
    double median, p95, max;
};

// Median, 95th percentile and largest of a set of timings (zeros when empty).
inline Spread spread(std::vector<double> v) {
    if (v.empty())
        return {0, 0, 0};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 95 / 100)], v.back()};
}

// The median of `runs` timings of f, in milliseconds.
template <typename F>
double medianMs(int runs, F&& f) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(timedMs(f));
    return spread(std::move(times)).median;
}

struct ChildRun {
    std::vector<double> values;  // what the child answered (empty when it died)
    long peakKb = 0;             // its peak resident size
};

// Runs f (answering a vector of doubles) in a child process.
template <typename F>
ChildRun inChild(F&& f) {
    int fds[2];
    if (pipe(fds))
        return {};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return {};
    }
    if (pid == 0) {
        close(fds[0]);
        const std::vector<double> values = f();
        const auto* p = reinterpret_cast<const char*>(values.data());
        std::size_t left = values.size() * sizeof(double);
        while (left > 0) {
            const ssize_t n = write(fds[1], p, left);
            if (n <= 0)
                break;
            p += n, left -= static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    ChildRun run;
    double v;
    while (read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v))
        run.values.push_back(v);
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.peakKb = usage.ru_maxrss;
    return run;
}

// The peak resident size of a child that does nothing: what every measured
// child carries before it starts.
inline long baselineKb() {
    return inChild([] { return std::vector<double>{0}; }).peakKb;
}

// "Z:\..." of a host path, as the system names files.
inline std::string windowsPath(const std::filesystem::path& host) {
    std::string path = "Z:" + host.string();
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// A new private folder for a run (empty when it cannot be made): the home,
// temp, registry and settings folders the system finds through the
// environment lie inside it, and the display is the headless one.
inline std::filesystem::path privateSandbox(const std::string& name) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / (name + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        return {};
    const fs::path root = pattern;
    for (const char* v : {"HOME", "LH_TEMP_DIR", "LH_REGISTRY_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        const fs::path p = root / v;
        fs::create_directories(p);
        setenv(v, p.c_str(), 1);
    }
    setenv("LH_DISPLAY", "headless", 1);
    return root;
}

// Removes a run's folder when it goes out of scope, so that a run that
// fails half-way leaves none of its files behind.
struct RemovedOnExit {
    std::filesystem::path folder;
    ~RemovedOnExit() {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
};

// A folder of `files` photos "img00000.jpg"...: hard links to copies of the
// sample, a new copy every 10000 (a file takes a limited number of links).
inline void makeLinkedFolder(const std::filesystem::path& folder, const std::filesystem::path& sample, int files) {
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    fs::path first;
    for (int i = 0; i < files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "img%05d.jpg", i);
        if (i % 10000 == 0) {
            first = folder / name;
            fs::copy_file(sample, first);
        } else {
            fs::create_hard_link(first, folder / name);
        }
    }
}

// Megapixels per second of `pixels` in `seconds`, as text; "-" for no time.
inline std::string mpixPerSecond(double pixels, double seconds) {
    if (seconds < 0)
        return "-";
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", pixels / 1e6 / seconds);
    return b;
}

}  // namespace lhbench
