// What the benchmarks share: timing a run (best, median and spread of many),
// measuring a run in a child process of its own (so the peak resident size it
// reports belongs to that run), a run's peak memory in this process, a shell
// command's time and peak, starting a program with its output in a log,
// a private folder for a run, Windows paths of host files, and folders of many
// photos made of links to one sample.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// A field of this process's /proc/self/status in kB ("VmRSS", "VmHWM"); 0
// when it cannot be read.
inline long statusKb(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    long kb = 0;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            kb = std::atol(line + n + 1);
            break;
        }
    std::fclose(f);
    return kb;
}

// Starts a new peak: the high-water mark of this process drops to its
// present resident size, which this answers (kB). What a run holds before it
// starts (its input, made by the bench) is then left out of its peak.
inline long markPeak() {
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    return statusKb("VmRSS");
}

// The peak resident size since markPeak() answered `markKb`, above that size.
inline long peakSinceKb(long markKb) { return std::max(0L, statusKb("VmHWM") - markKb); }

// f's answer and the peak resident size f reached above the size it started
// at (kB): a run's own working memory, measured in this process. Memory an
// earlier run left to the heap and f takes back is not counted: a first run,
// or one in a child (inChild), gives the whole figure.
template <typename F>
auto withPeak(F&& f) -> std::pair<decltype(f()), long> {
    const long mark = markPeak();
    auto value = f();
    return {std::move(value), peakSinceKb(mark)};
}

// "peak 120 MB, peer 40 MB: 3.00x" for a bench's memory line; no ratio
// against a peer that took under 1 MB.
inline std::string peakLine(long oursKb, long peerKb) {
    char b[96];
    const int n = std::snprintf(b, sizeof b, "peak %.1f MB, peer %.1f MB", oursKb / 1024.0, peerKb / 1024.0);
    if (peerKb >= 1024 && n > 0)
        std::snprintf(b + n, sizeof b - std::size_t(n), ": %.2fx", double(oursKb) / double(peerKb));
    return b;
}

// Starts `args` (the first the program's path) with this process's
// environment, `env` setting or replacing variables ("NAME", "value"); its
// stdout and stderr go to `log`. The child's id, or -1 when it cannot start.
inline pid_t spawnProgram(std::vector<std::string> args,
                          const std::vector<std::pair<std::string, std::string>>& env,
                          const std::filesystem::path& log) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    for (const auto& [name, value] : env)
        envText.push_back(name + "=" + value);
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const auto& [name, value] : env)
            replaced = replaced || (std::strncmp(*e, name.c_str(), name.size()) == 0 && (*e)[name.size()] == '=');
        if (!replaced)
            envText.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

struct CommandRun {
    double ms = -1;   // wall time; -1 when it failed
    long peakKb = 0;  // the peak resident size of its largest process; 0 when unknown
};

// Runs a shell command, its output and errors to /dev/null unless the
// command sends them elsewhere: its wall time and its peak resident size.
// A process's own peak counts the memory of the process it was started from
// (exec keeps the larger), so the peak is read by /usr/bin/time, a small
// process that starts the command and reads its usage.
inline CommandRun runCommand(const std::string& command) {
    char peakFile[] = "/tmp/lhbench-peak-XXXXXX";
    const int peakFd = mkstemp(peakFile);
    if (peakFd >= 0)
        close(peakFd);
    const bool timeTool = peakFd >= 0 && access("/usr/bin/time", X_OK) == 0;
    std::vector<std::string> args = timeTool ? std::vector<std::string>{"/usr/bin/time", "-f", "%M", "-o", peakFile}
                                             : std::vector<std::string>{};
    for (const char* a : {"/bin/sh", "-c"})
        args.emplace_back(a);
    args.push_back(command);
    // Spawned, not forked: a fork of a large bench would add its page
    // tables' copy to the command's time.
    const auto t = Clock::now();
    const pid_t pid = spawnProgram(std::move(args), {}, "/dev/null");
    if (pid < 0) {
        if (peakFd >= 0)
            unlink(peakFile);
        return {};
    }
    int status = 0;
    CommandRun run;
    if (waitpid(pid, &status, 0) == pid)
        run.ms = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? msSince(t) : -1;
    if (FILE* f = timeTool ? std::fopen(peakFile, "r") : nullptr) {
        if (std::fscanf(f, "%ld", &run.peakKb) != 1)
            run.peakKb = 0;
        std::fclose(f);
    }
    if (peakFd >= 0)
        unlink(peakFile);
    return run;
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
