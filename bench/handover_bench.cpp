// Exec to first paint of the host program with 0, 1,000 and 5,000 files
// handed over on the command line (headless display, a fresh per-user folder
// for every run). Each count runs five times; the median is printed.
//
//   handover_bench [PROGRAM]            (default: the lumenharbor of this build)
//   handover_bench --click [--eager] [--photo WxH] [PROGRAM]    on the X display in $DISPLAY
//
// With --click: the enhance module holds two JPEG photos (6000 x 4000 unless
// --photo says otherwise: a small size shows the switch's fixed share); once
// it is idle (with --eager: as soon as its screen is still) the command bar's
// Create button is clicked, and the time runs from the click to the first
// frame of the create screen showing the current photo (its button pressed,
// its title, the photo in its view), read back from the X server pixel by
// pixel. Five runs, each in a fresh process; the median is printed.
#include "harness/BenchHarness.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifdef LH_HANDOVER_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <functional>
#include <thread>
#endif

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A new settings folder in `work` in which the browser's start wizard is off:
// it would wait for a user at the first paint.
fs::path freshConfig(const fs::path& work) {
    const fs::path config = work / "config";
    fs::remove_all(config);
    fs::create_directories(config / "Brelvix" / "Lumenharbor" / "5.0.0");
    std::ofstream(config / "Brelvix" / "Lumenharbor" / "5.0.0" / "Lumenharbor.ini") << "[BrwoseWizard]\nCHECKWIZARD1=0\n";
    return config;
}

// Runs the program; the "first paint" seconds it prints with --timing, or a negative number.
double firstPaint(const std::string& program, const std::vector<std::string>& files, const fs::path& work) {
    const fs::path config = freshConfig(work);
    const fs::path log = work / "run.log";
    std::vector<std::string> args{program, "--headless", "--timing", "--screenshot", (work / "shot.png").string()};
    args.insert(args.end(), files.begin(), files.end());
    const pid_t pid =
        lhbench::spawnProgram(args, {{"XDG_CONFIG_HOME", config.string()}, {"LH_DISPLAY", "headless"}}, log);
    if (pid < 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t at = line.find("first paint ");
        if (at != std::string::npos)
            return std::atof(line.c_str() + at + 12);
    }
    return -1;
}

#ifdef LH_HANDOVER_X11

using Clock = std::chrono::steady_clock;

// The main window's geometry, as the program lays it out: centred on the
// screen, the command bar's band, the work area below the bars, the create
// screen's module window behind the docked mini browser, and its control
// panel's title (anchored to the window's right edge).
constexpr int kMainW = 1000, kMainH = 700;
constexpr int kWorkLeft = 6, kWorkTop = 70, kBarTop = 26, kBarBottom = 68;
constexpr int kCreateModuleLeft = 116, kCreateTitleX = 844;
// The switch buttons' marks (lighter when pressed) and the create screen's title colour.
constexpr uint32_t kEnhanceMark = 0x3CA08C, kCreateMark = 0xE08A3C, kCreateTitle = 0xE49956;
// The photos: one colour each with a little noise, so they decode as photos do.
constexpr uint32_t kColourA = 0xC82828, kColourB = 0x2828C8;

uint32_t mix(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        int u = int(a >> shift & 0xFF), v = int(b >> shift & 0xFF);
        out |= uint32_t(uint8_t(u + (v - u) * t + 0.5)) << shift;
    }
    return out;
}
uint32_t pressed(uint32_t mark) { return mix(mark, 0xFFFFFF, 0.2); }

bool near(uint32_t p, uint32_t q, int tolerance) {
    for (int s = 0; s <= 16; s += 8)
        if (std::abs(int(p >> s & 0xFF) - int(q >> s & 0xFF)) > tolerance)
            return false;
    return true;
}

// A rectangle of the root window read back from the server.
struct Grab {
    Grab(Display* dpy, int x, int y, int w, int h)
        : x0(x), y0(y), img(XGetImage(dpy, DefaultRootWindow(dpy), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap)) {}
    ~Grab() {
        if (img)
            XDestroyImage(img);
    }
    Grab(const Grab&) = delete;
    Grab& operator=(const Grab&) = delete;
    uint32_t at(int x, int y) const { return img ? uint32_t(XGetPixel(img, x - x0, y - y0)) & 0xFFFFFF : 0; }
    int x0, y0;
    XImage* img;
};

int runQuietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

bool makePhoto(const fs::path& file, uint32_t colour, const std::string& size) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%06X", unsigned(colour));
    return runQuietly("convert -size " + size + " 'xc:" + std::string(hex) +
                      "' '(' +clone -seed 3 +noise Random ')' -define compose:args=6 -compose blend -composite"
                      " -quality 92 '" + file.string() + "'") == 0;
}

struct ClickRun {
    double settleS = -1;  // start to click
    double buttonMs = -1, titleMs = -1, frameMs = -1;
    long peakKb = 0;
};

// When to click: once the screen has been still for a second (what a user
// sees as ready), or once the program has also stopped using the processor
// (its work behind the screen done).
enum class Settle { Screen, Idle };

// The process's processor time so far, in clock ticks (fields 14 and 15 of /proc/PID/stat).
long cpuTicks(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::size_t paren = stat.rfind(')');
    if (paren == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(paren + 1));
    std::string field;
    long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14)
            user = std::atol(field.c_str());
        else if (i == 15)
            system = std::atol(field.c_str());
    return user + system;
}

// One run: the program started in the enhance module with both photos; once
// it has settled, Create is clicked.
ClickRun clickOnCreate(const std::string& program, const fs::path& a, const fs::path& b, const fs::path& work,
                       Display* dpy, Settle settle, const fs::path& shot) {
    ClickRun r;
    const fs::path config = freshConfig(work);
    const fs::path log = work / "run.log";
    const auto started = Clock::now();
    const pid_t pid = lhbench::spawnProgram({program, "--module", "2", a.string(), b.string()},
                                            {{"XDG_CONFIG_HOME", config.string()}, {"LH_DISPLAY", ""}}, log);
    if (pid < 0)
        return r;

    const int sw = DisplayWidth(dpy, DefaultScreen(dpy)), sh = DisplayHeight(dpy, DefaultScreen(dpy));
    const int ox = (sw - std::min(kMainW, sw)) / 2, oy = (sh - std::min(kMainH, sh)) / 2;
    auto findInBar = [&](uint32_t colour) {
        Grab g(dpy, ox, oy + kBarTop, kMainW, kBarBottom - kBarTop);
        for (int y = oy + kBarTop; y < oy + kBarBottom; ++y)
            for (int x = ox; x < ox + kMainW; ++x)
                if (g.at(x, y) == colour)
                    return std::make_pair(x, y);
        return std::make_pair(-1, -1);
    };
    // Polls `done` every `step` until it holds or `patience` runs out.
    auto waitFor = [](const std::function<bool()>& done, std::chrono::seconds patience,
                      std::chrono::milliseconds step = std::chrono::milliseconds(20)) {
        for (auto end = Clock::now() + patience; Clock::now() < end; std::this_thread::sleep_for(step))
            if (done())
                return true;
        return false;
    };
    auto finish = [&] {
        runQuietly("xdotool key alt+F4");
        int status = 0;
        rusage usage{};
        for (int i = 0; i < 300; ++i) {
            if (wait4(pid, &status, WNOHANG, &usage) == pid) {
                r.peakKb = usage.ru_maxrss;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
        r.peakKb = usage.ru_maxrss;
    };

    // The enhance screen up, then quiet: the window unchanged for a second
    // and, when asked, no processor time used in that second either.
    if (!waitFor([&] { return findInBar(pressed(kEnhanceMark)).first >= 0; }, std::chrono::seconds(60))) {
        finish();
        return r;
    }
    std::vector<uint32_t> last;
    long lastTicks = cpuTicks(pid);
    auto quietSince = Clock::now();
    waitFor(
        [&] {
            Grab g(dpy, ox, oy, kMainW, kMainH);
            std::vector<uint32_t> now;
            for (int y = oy; y < oy + kMainH; y += 7)
                for (int x = ox; x < ox + kMainW; x += 7)
                    now.push_back(g.at(x, y));
            const long ticks = settle == Settle::Idle ? cpuTicks(pid) : lastTicks;
            if (now != last || ticks != lastTicks) {
                last = now;
                lastTicks = ticks;
                quietSince = Clock::now();
            }
            return Clock::now() - quietSince > std::chrono::seconds(1);
        },
        std::chrono::seconds(60));
    const auto create = findInBar(kCreateMark);
    if (create.first < 0) {
        finish();
        return r;
    }
    runQuietly("xdotool mousemove " + std::to_string(create.first) + " " + std::to_string(create.second));
    r.settleS = std::chrono::duration<double>(Clock::now() - started).count();

    // From the click to the frame: the button and the title each timed when
    // first seen, the frame when both show with the photo in the create view
    // (the enhance view may show the same photo at that point before the
    // switch). The click's own process start is in the figures.
    // Only a few pixels are read back each time: Xvfb serves the program and
    // these reads in turn, so large reads would slow what is measured.
    auto pressedNear = [&](std::pair<int, int> at) {
        constexpr int kAround = 12;
        Grab g(dpy, at.first - kAround, at.second - kAround, 2 * kAround, 2 * kAround);
        for (int y = at.second - kAround; y < at.second + kAround; ++y)
            for (int x = at.first - kAround; x < at.first + kAround; ++x)
                if (g.at(x, y) == pressed(kCreateMark))
                    return true;
        return false;
    };
    const int left = ox + kWorkLeft, top = oy + kWorkTop;
    const auto t0 = Clock::now();
    runQuietly("xdotool click 1");
    auto since = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); };
    waitFor(
        [&] {
            if (r.buttonMs < 0 && pressedNear(create))
                r.buttonMs = since();
            if (r.titleMs < 0 && near(Grab(dpy, ox + kCreateTitleX, top + 15, 1, 1).at(ox + kCreateTitleX, top + 15),
                                      kCreateTitle, 12))
                r.titleMs = since();
            const int px = left + kCreateModuleLeft + 20, py = top + 52 + 150;
            if (r.buttonMs >= 0 && r.titleMs >= 0 && pressedNear(create) &&
                near(Grab(dpy, px, py, 1, 1).at(px, py), kColourB, 20))
                r.frameMs = since();
            return r.frameMs >= 0;
        },
        std::chrono::seconds(30), std::chrono::milliseconds(2));
    if (!shot.empty())
        runQuietly("import -window root '" + shot.string() + "'");
    finish();
    return r;
}

int clickBench(const std::string& program, const std::string& size, Settle settle) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "handover_bench: no X display (run it under xvfb-run)\n");
        return 1;
    }
    fs::path work = fs::temp_directory_path() / ("handover_bench." + std::to_string(getpid()));
    fs::create_directories(work);
    const fs::path a = work / "a.jpg", b = work / "b.jpg";
    if (!makePhoto(a, kColourA, size) || !makePhoto(b, kColourB, size)) {
        std::fprintf(stderr, "handover_bench: cannot write the photos (ImageMagick's convert)\n");
        return 1;
    }
    std::printf("click on Create -> first create frame, two %s JPEGs (%.1f and %.1f MB) held by the enhance module;\n"
                "clicked once %s\n",
                size.c_str(), double(fs::file_size(a)) / 1e6, double(fs::file_size(b)) / 1e6,
                settle == Settle::Idle ? "the screen is still and the program idle for 1 s"
                                       : "the screen is still for 1 s");
    std::printf("%-4s %10s %12s %12s %12s %12s\n", "run", "settle s", "button ms", "title ms", "frame ms", "peak RSS MB");
    std::vector<double> photo;
    for (int i = 0; i < 5; ++i) {
        fs::path shot = i == 4 ? fs::path("handover_create.png") : fs::path();
        ClickRun r = clickOnCreate(program, a, b, work, dpy, settle, shot);
        std::printf("%-4d %10.1f %12.1f %12.1f %12.1f %12.1f\n", i + 1, r.settleS, r.buttonMs, r.titleMs, r.frameMs,
                    double(r.peakKb) / 1024);
        std::fflush(stdout);
        if (r.frameMs >= 0)
            photo.push_back(r.frameMs);
    }
    if (photo.empty()) {
        std::printf("failed (see %s)\n", (work / "run.log").c_str());
        XCloseDisplay(dpy);
        return 1;
    }
    std::printf("median click -> create frame with the photo: %.3f s (%zu runs)\n",
                lhbench::spread(photo).median / 1000, photo.size());
    XCloseDisplay(dpy);
    fs::remove_all(work);
    return 0;
}

#endif

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--click") == 0) {
#ifdef LH_HANDOVER_X11
        std::string size = "6000x4000", program = LH_LUMENHARBOR;
        Settle settle = Settle::Idle;
        for (int i = 2; i < argc; ++i) {
            if (std::strcmp(argv[i], "--eager") == 0) {
                settle = Settle::Screen;
            } else if (std::strcmp(argv[i], "--photo") == 0 && i + 1 < argc) {
                int w = 0, h = 0;
                if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
                    std::fprintf(stderr, "handover_bench: --photo wants WxH, not %s\n", argv[i]);
                    return 2;
                }
                size = std::to_string(w) + "x" + std::to_string(h);
            } else {
                program = argv[i];
            }
        }
        return clickBench(program, size, settle);
#else
        std::fprintf(stderr, "handover_bench: built without X11\n");
        return 1;
#endif
    }
    std::string program = argc > 1 ? argv[1] : LH_LUMENHARBOR;
    fs::path work = fs::temp_directory_path() / ("handover_bench." + std::to_string(getpid()));
    fs::create_directories(work / "photos");
    std::vector<std::string> all;
    for (int i = 0; i < 5000; ++i) {
        fs::path f = work / "photos" / ("photo" + std::to_string(i) + ".jpg");
        std::ofstream(f) << "x";
        all.push_back(f.string());
    }
    std::printf("%-8s %s\n", "files", "exec to first paint (median of 5)");
    for (int count : {0, 1000, 5000}) {
        std::vector<std::string> files(all.begin(), all.begin() + count);
        std::vector<double> runs;
        for (int i = 0; i < 5; ++i)
            runs.push_back(firstPaint(program, files, work));
        if (*std::min_element(runs.begin(), runs.end()) < 0)
            std::printf("%-8d failed (see %s)\n", count, (work / "run.log").c_str());
        else
            std::printf("%-8d %.3f s\n", count, lhbench::spread(runs).median);
    }
    fs::remove_all(work);
    return 0;
}
