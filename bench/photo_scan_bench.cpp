// Folder scan of the photo list against the shell's listing tools, in one run:
// a folder of small JPEGs and a tree of folders, made by the benchmark in a
// private folder (its own temp, home and album cache).
//
//   photo_scan_bench [files-in-folder=10000] [folders-in-tree=1000] [files-per-folder=100]
//
// Prints, per case: time from StartScan until the list holds every item in
// name order, the thumbnail loading apart (cold album cache, then warm), Sort
// by each key, and `find DIR -type f | sort` and `ls -f | sort` timed alike;
// for the tree, the whole scan and load (cold, then warm) and its ratio to find.
// The scan runs at idle priority, so on a busy machine its wall time is mostly
// waiting: the listing's processor time (the scan thread's) is given beside it,
// and the shell tools' (their processes') beside theirs.
#include "harness/BenchHarness.h"
#include "model/PhotoList.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using lhbench::Clock;
using lhbench::secondsSince;
using lhbench::windowsPath;

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; }

// Processor time of the calling thread since it started.
double threadProcessorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct CommandTimes {
    double wall = 0;
    double processor = 0;  // user and system time of the command's processes
};

CommandTimes timeCommand(const std::string& command) {
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    auto t = Clock::now();
    if (std::system((command + " >/dev/null").c_str()) != 0)
        std::fprintf(stderr, "photo_scan_bench: %s failed\n", command.c_str());
    CommandTimes times{secondsSince(t), 0};
    getrusage(RUSAGE_CHILDREN, &after);
    times.processor = seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) -
                      seconds(before.ru_stime);
    return times;
}

struct ScanTimes {
    double listed = 0;           // every item in the list, in name order
    double listedProcessor = 0;  // the scan thread's processor time until then
    double loaded = 0;  // every thumbnail loaded
    double loadedProcessor = 0;  // the scan thread's processor time until the last thumbnail
    int count = 0;
};

// One scan with a new list: `listed` is when the loading of the first item
// began (the list is complete and sorted by then for a flat folder).
ScanTimes scan(const fs::path& folder, bool subfolders) {
    browser::PhotoList list;
    list.viewMode = 3;
    list.includeSubfolders = subfolders ? 1 : 0;
    ScanTimes times;
    Clock::time_point start;
    bool first = true;
    list.loadObserver = [&](int position) {
        // Called on the scan thread, which began with this scan.
        if (first) {
            times.listed = secondsSince(start);
            times.listedProcessor = threadProcessorSeconds();
        }
        first = false;
        // A tree loads folder by folder: the last item of the list so far ends a folder
        // (the clock is read there only, not for every item).
        if (subfolders && position + 1 == list.GetCount())
            times.loadedProcessor = threadProcessorSeconds();
    };
    list.SetFolder(windowsPath(folder).c_str());
    start = Clock::now();
    list.StartScan(1);
    while (list.IsScanning()) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(1);
    }
    times.loaded = secondsSince(start);
    times.count = list.GetCount();
    if (subfolders) {
        // A tree is appended folder by folder: its name order is one sort more.
        auto t = Clock::now();
        list.Sort(browser::PhotoList::kSortName, 0);
        times.listed = secondsSince(t);
    }
    const char* keys[] = {"name", "type", "size", "date"};
    for (int key = 0; key < 4; ++key) {
        auto t = Clock::now();
        list.Sort(key, 0);
        std::printf("    Sort by %-4s  %8.3f s\n", keys[key], secondsSince(t));
    }
    return times;
}

void runCase(const char* what, const fs::path& folder, bool subfolders) {
    std::printf("%s (%s)\n", what, folder.c_str());
    ScanTimes cold = scan(folder, subfolders);
    ScanTimes warm = scan(folder, subfolders);
    std::printf("  items %d\n", cold.count);
    if (subfolders)
        std::printf("  scan and load, cold cache   %8.3f s (processor %.3f s; name sort after it %.3f s)\n",
                    cold.loaded, cold.loadedProcessor, cold.listed);
    else
        std::printf("  listed in name order        %8.3f s (processor %.3f s)\n  thumbnails loaded, cold     %8.3f s\n",
                    cold.listed, cold.listedProcessor, cold.loaded - cold.listed);
    if (subfolders)
        std::printf("  scan and load, warm cache   %8.3f s (processor %.3f s)\n", warm.loaded, warm.loadedProcessor);
    else
        std::printf("  listed again (warm)         %8.3f s (processor %.3f s)\n  thumbnails loaded, warm     %8.3f s\n",
                    warm.listed, warm.listedProcessor, warm.loaded - warm.listed);
    CommandTimes find = timeCommand("find '" + folder.string() + "' -type f | sort");
    CommandTimes ls = subfolders
                          ? timeCommand("cd '" + folder.string() + "' && for d in *; do ls -f \"$d\"; done | sort")
                          : timeCommand("ls -f '" + folder.string() + "' | sort");
    std::printf("  find -type f | sort         %8.3f s (processor %.3f s)\n  ls -f | sort                %8.3f s\n",
                find.wall, find.processor, ls.wall);
    if (subfolders && find.wall > 0 && find.processor > 0)
        std::printf("  scan and load / find ratio  %8.2f cold (processor %.2f), %.2f warm (processor %.2f)\n",
                    cold.loaded / find.wall, cold.loadedProcessor / find.processor, warm.loaded / find.wall,
                    warm.loadedProcessor / find.processor);
    if (!subfolders && find.wall > 0 && find.processor > 0)
        std::printf("  listing / find ratio        %8.2f (processor %.2f; again %.2f, processor %.2f)\n",
                    cold.listed / find.wall, cold.listedProcessor / find.processor, warm.listed / find.wall,
                    warm.listedProcessor / find.processor);
    double load[1] = {0};
    if (getloadavg(load, 1) == 1)
        std::printf("  load average                %8.2f\n", load[0]);
}

}  // namespace

int main(int argc, char** argv) {
    int flatFiles = argc > 1 ? std::atoi(argv[1]) : 10000;
    int folders = argc > 2 ? std::atoi(argv[2]) : 1000;
    int perFolder = argc > 3 ? std::atoi(argv[3]) : 100;

    const fs::path root = lhbench::privateSandbox("photo-scan-bench");
    if (root.empty())
        return 2;

    fs::path ppm = root / "sample.ppm", sample = root / "sample.jpg";
    std::ofstream(ppm, std::ios::binary) << "P6\n64 48\n255\n" << std::string(64 * 48 * 3, '\x60');
    if (std::system(("cjpeg -outfile '" + sample.string() + "' '" + ppm.string() + "'").c_str()) != 0)
        return 2;

    auto t = Clock::now();
    lhbench::makeLinkedFolder(root / "flat", sample, flatFiles);
    for (int f = 0; f < folders; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "dir%04d", f);
        lhbench::makeLinkedFolder(root / "tree" / name, sample, perFolder);
    }
    std::printf("fixtures made in %.1f s\n", secondsSince(t));
    runCase("folder", root / "flat", false);
    runCase("tree", root / "tree", true);
    qimAlbumShutdown();
    fs::remove_all(root);
    return 0;
}
