// The photo view against the JPEG tools, in one run: 20 JPEGs of 24
// megapixels (cjpeg -quality 85), the view filling a 1920 x 1080 headless
// screen, the browser's skin and resource library from the build.
//
//   photo_view_bench [photos=20] [width=6000] [height=4000] [--page-only]
//
// --page-only times Page Down to read-ahead photos alone (for profiling).
//
// Prints, with medians and worst cases in milliseconds:
// - select (a photo not read ahead) -> the first band of it on the screen (its preview);
// - select -> the whole photo painted at full quality;
// - Page Down to a photo the read-ahead has decoded -> the complete paint;
// - paging through all photos: right after each paint, and after the
//   read-ahead went idle;
// - djpeg -scale 1/8, djpeg and vipsthumbnail -s <view width> on the same files;
// and the peak memory of the process beside each tool's.
#include "BrowserSkinTables.h"
#include "harness/BenchHarness.h"
#include "model/PhotoList.h"
#include "shell/BrowserIds.h"
#include "support/DibUtils.h"
#include "support/ModuleShell.h"
#include "trellui/Trellui.h"
#include "views/PhotoViewWnd.h"
#include "views/PictureWnd.h"
#include "views/ReadAhead.h"
#include "views/ViewManager.h"
#include "win32/headless.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace browser;
using lhbench::Clock;
using lhbench::msSince;
using lhbench::windowsPath;

// Handles window messages on this thread for about the given time. The body runs before the clock
// is checked, so pump(0) still makes one full pass over the queue.
void pump(int milliseconds) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    do {
        // The wait ends on new input or after 1 ms, so the loop neither spins at full load nor
        // sleeps long past a change made by a worker thread.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    } while (GetTickCount64() < end);
}

// Tests the condition between passes of pump(0), so a wait can overshoot by about a millisecond or
// by the length of one message handler. A condition that stays false ends the wait after limitMs,
// and the caller is not told.
void pumpUntil(const std::function<bool()>& done, int limitMs = 60000) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(limitMs);
    while (!done() && GetTickCount64() < end)
        pump(0);
}

void print(const char* what, const std::vector<double>& v) {
    const lhbench::Spread s = lhbench::spread(v);
    std::printf("%-52s median %8.1f ms   worst %8.1f ms   (n=%zu)\n", what, s.median, s.max, v.size());
}

// A photo with detail everywhere (gradients and noise), so that the JPEG is as large as a real one.
void makePhotos(const fs::path& folder, int count, int width, int height) {
    fs::create_directories(folder);
    const fs::path ppm = folder / "source.ppm";
    bool all = true;
    for (int i = 0; i < count; ++i)
        all = all && fs::exists(folder / ("photo" + std::to_string(100 + i) + ".jpg"));
    // One missing photo is enough to have the whole set made again; with all names present the
    // slow encoding is skipped.
    if (all)
        return;
    {
        // The stream lives in its own block so that it is flushed and closed before cjpeg opens
        // the file below.
        std::ofstream out(ppm, std::ios::binary);
        // Header of a binary PPM: size, then 255 as the largest sample, which means one byte per
        // channel in the rows that follow.
        out << "P6\n" << width << " " << height << "\n255\n";
        // The fixed seed gives the same noise in each run, so files made again from the same size
        // have the same source pixels.
        std::mt19937 noise(7);
        std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int n = static_cast<int>(noise() % 24);
                // The gradient reaches 254 and the noise 23, so the sum can pass a byte: 254 + 23
                // = 277 wraps to 21, which adds hard edges near the right side.
                row[3 * x] = static_cast<unsigned char>((x * 255 / width + n) & 0xFF);
                row[3 * x + 1] = static_cast<unsigned char>((y * 255 / height + n) & 0xFF);
                // No mask is needed here: 127 + 23 = 150 still fits in a byte.
                row[3 * x + 2] = static_cast<unsigned char>(((x ^ y) & 0x7F) + n);
            }
            out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
        }
    }
    // All photos are encoded from the one source picture, so differences between their times don't
    // come from the content. Numbering from 100 keeps the names at three digits, and name order
    // equal to number order, for up to 900 photos.
    for (int i = 0; i < count; ++i) {
        const fs::path jpeg = folder / ("photo" + std::to_string(100 + i) + ".jpg");
        const std::string command = "cjpeg -quality 85 -outfile '" + jpeg.string() + "' '" + ppm.string() + "'";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "photo_view_bench: %s failed\n", command.c_str());
    }
    fs::remove(ppm);
}

// Stands in for the application around the photo list: both window queries give the bench's one
// screen, and status and busy calls are dropped. The window must be set before the list gets this
// host.
class Host : public PhotoListHost {
public:
    HWND ModuleWindow() override { return window; }
    HWND ActiveScreen() override { return window; }
    void ShowStatus(const char*) override {}
    void Busy(int) override {}
    HWND window = nullptr;
};

HGLOBAL g_background = nullptr;

// Answers a child window's request for the background behind it; other messages, and requests
// whose size field doesn't match the structure, return 0 untouched.
int screenHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void*) {
    if (msg != kMsgBackgroundRequest)
        return 0;
    auto* request = reinterpret_cast<BackgroundRequest*>(lParam);
    if (!request || request->size != sizeof(BackgroundRequest))
        return 0;
    // The rectangle arrives in the coordinates of the window in wParam and is converted in place
    // to the screen's, treating the RECT as its two corner points. The crop below depends on this.
    MapWindowPoints(reinterpret_cast<HWND>(wParam), hwnd, reinterpret_cast<POINT*>(&request->rect), 2);
    request->result =
        (request->flags & kBackgroundPart) ? CropDibClipped(g_background, &request->rect) : g_background;
    return request->result ? 1 : 0;
}

struct ToolRuns {
    std::vector<double> times;
    long peakKb = 0;  // the largest peak of one run
};

// Runs the command once per file, one after another. The tool text must contain {}, which is
// replaced by the quoted path; standard output goes to the same out file each time, overwriting
// the last result.
ToolRuns timeTool(const std::string& tool, const std::vector<fs::path>& files, const fs::path& out) {
    ToolRuns runs;
    for (const fs::path& f : files) {
        std::string command = tool;
        const std::size_t at = command.find("{}");
        command.replace(at, 2, "'" + f.string() + "'");
        command += " > '" + out.string() + "'";
        const lhbench::CommandRun run = lhbench::runCommand(command);
        if (run.ms < 0)
            std::fprintf(stderr, "photo_view_bench: %s failed\n", command.c_str());
        runs.times.push_back(run.ms);
        runs.peakKb = std::max(runs.peakKb, run.peakKb);
    }
    return runs;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> numbers;
    bool pageOnly = false;
    for (int i = 1; i < argc; ++i) {
        // The switch may stand anywhere: the other arguments keep their order, so in "30
        // --page-only 3000" the 3000 is still the width.
        if (std::string(argv[i]) == "--page-only")
            pageOnly = true;
        else
            numbers.push_back(argv[i]);
    }
    const int count = numbers.size() > 0 ? std::atoi(numbers[0].c_str()) : 20;
    const int width = numbers.size() > 1 ? std::atoi(numbers[1].c_str()) : 6000;
    const int height = numbers.size() > 2 ? std::atoi(numbers[2].c_str()) : 4000;
    const fs::path work = fs::temp_directory_path() / "lh_photo_view_bench";
    const fs::path folder = work / "photos";
    std::printf("making %d photos of %dx%d ...\n", count, width, height);
    makePhotos(folder, count, width, height);
    std::vector<fs::path> files;
    for (int i = 0; i < count; ++i)
        files.push_back(folder / ("photo" + std::to_string(100 + i) + ".jpg"));

    // Set before the screen window is created, so that the window and the view are laid out for
    // this size.
    lh::win32::headless::setScreenSize(1920, 1080);
    const std::string dist = LH_DIST;
    if (ResLibrary::Load(windowsPath(fs::path(dist) / "LhRes.dll").c_str()) != 1 || LoadBrowserSkinTables() != 1) {
        std::fprintf(stderr, "photo_view_bench: the browser's resources are missing in %s\n", dist.c_str());
        return 1;
    }
    const std::string layout = dist + "/UI/udf_Lumenharbor5.ui", images = dist + "/UI/img_Lumenharbor5.ui";
    if (TrlLoadSkin(nullptr, 0, layout.c_str(), images.c_str(), "") != 1) {
        std::fprintf(stderr, "photo_view_bench: no skin in %s\n", dist.c_str());
        return 1;
    }
    HWND screen = TrlCreateScreen(layout.c_str(), nullptr, WS_POPUP, kScreenMain, 0, 0, 0);
    TrlSetScreenHook(kScreenMain, &screenHook, nullptr);
    MoveWindow(screen, 0, 0, 1920, 1080, FALSE);
    ShowWindow(screen, SW_SHOW);
    g_background = CreateFilledDib(1920, 1080, RGB(255, 255, 255), 0);

    Host host;
    host.window = screen;
    auto views = std::make_unique<ViewManager>();
    views->List()->SetHost(&host);
    // The top 40 rows stay outside the view, which leaves it an area of 1920 x 1040.
    RECT area = {0, 40, 1920, 1080};
    views->SetViewMode(kViewPhoto);
    views->Create(screen, &area, kViewStyle, kViewControlId, kVerticalBarName);
    views->Show(1);
    views->SetFolder(windowsPath(folder).c_str());
    // The scan has to end before the view is bound again below, because the rounds address photos
    // by their index in the finished list.
    pumpUntil([&] { return !views->List()->IsScanning(); });
    views->MoveTo(&area);
    views->RebindView();
    PhotoViewWnd* view = views->PhotoView();
    if (!view) {
        std::fprintf(stderr, "photo_view_bench: no photo view\n");
        return 1;
    }
    PhotoList* list = views->List();
    // Brings the read-ahead to rest before a measurement. The extra 30 ms handle messages still
    // queued when it reports idle, so they don't fall into the next timing.
    auto idle = [&] {
        pumpUntil([&] { return IsReadAheadIdle() != 0; });
        pump(30);
    };
    idle();

    // Worker-thread events: the first band of the current photo and the end of its decode.
    std::atomic<bool> bandSeen{false};
    // Index of the last photo decoded with success, or -1 after a reset. Keeping the index rather
    // than a flag lets a wait ignore the decode of a neighbouring photo.
    std::atomic<int> decoded{-1};
    // Either a band or a preview counts as the first sight of the photo, whichever comes first.
    // These callbacks hold references to locals of main, so they are cleared before it returns.
    TheReadAheadObservers().bandPainted = [&](int, int) { bandSeen.store(true); };
    TheReadAheadObservers().previewPainted = [&](int, int) { bandSeen.store(true); };
    TheReadAheadObservers().decodeEnded = [&](int index, int ok) {
        if (ok)
            decoded.store(index);
    };

    // Select a photo nobody read ahead: jumps of several photos, each from an idle read-ahead.
    std::vector<double> firstBand, fullPaint;
    for (int round = 0; round < (pageOnly ? 0 : count / 4); ++round) {
        // Steps of 3 and 4 in turn, wrapping at the end of the list. With 20 photos there are five
        // rounds, and from index 0 they go to 3, 7, 10, 14 and 17.
        const int target = (list->photoViewIndex + 3 + round % 2) % count;
        idle();
        // Both marks are reset after the read-ahead is idle and before the selection, so an event
        // from the round before can't end this one's wait.
        bandSeen.store(false);
        decoded.store(-1);
        const auto t = Clock::now();
        list->SetCurrent(target, 1);
        pumpUntil([&] { return bandSeen.load(); });
        firstBand.push_back(msSince(t));
        pumpUntil([&] { return decoded.load() == target; });
        pump(0);
        // UpdateWindow paints a pending update region before it returns, so the time includes the
        // paint itself. Both figures of a round count from the same start.
        UpdateWindow(view->GetHwnd());
        fullPaint.push_back(msSince(t));
    }

    // Page Down to a photo the read-ahead has decoded: the paint is all there is to wait for.
    std::vector<double> readAheadPage;
    list->SetCurrent(0, 1);
    // Moving through count photos takes count - 1 steps: 19 samples for 20 photos.
    for (int i = 0; i + 1 < count; ++i) {
        idle();
        const auto t = Clock::now();
        // The key handler is called directly, so no time in the message queue is measured.
        view->OnKey(VK_NEXT, 1);
        UpdateWindow(view->GetHwnd());
        readAheadPage.push_back(msSince(t));
    }
    if (pageOnly) {
        print("Page Down to a read-ahead photo -> complete paint", readAheadPage);
        // The callbacks go first, then the threads, the views, the window they live in and last
        // the bitmap that the screen hook hands out.
        TheReadAheadObservers() = {};
        views->List()->KillThreads();
        views.reset();
        DestroyWindow(screen);
        GlobalFree(g_background);
        return 0;
    }

    // Paging through all: the next Page Down right after each paint (the read-ahead has no time),
    // then after it went idle each time.
    std::vector<double> pagingBusy, pagingIdle;
    list->SetCurrent(0, 1);
    // The only idle wait of this pass: the first step may find its photo ready, while each later
    // one starts right after the paint before it.
    idle();
    for (int i = 0; i + 1 < count; ++i) {
        decoded.store(-1);
        // Taken before the key press, which moves the current index.
        const int target = list->photoViewIndex + 1;
        const auto t = Clock::now();
        view->OnKey(VK_NEXT, 1);
        // A photo decoded before the reset of the mark gives no new event, so an existing display
        // image ends the wait as well.
        pumpUntil([&] { return decoded.load() == target || (list->Item(target) && list->Item(target)->displayImage); });
        pump(0);
        UpdateWindow(view->GetHwnd());
        pagingBusy.push_back(msSince(t));
    }
    list->SetCurrent(0, 1);
    for (int i = 0; i + 1 < count; ++i) {
        // Waiting for the read-ahead comes before the clock starts and is not part of the sample.
        idle();
        const int target = list->photoViewIndex + 1;
        const auto t = Clock::now();
        view->OnKey(VK_NEXT, 1);
        pumpUntil([&] { return list->Item(target) && list->Item(target)->displayImage; });
        UpdateWindow(view->GetHwnd());
        pagingIdle.push_back(msSince(t));
    }
    TheReadAheadObservers() = {};

    const RECT display = view->DisplayRect();
    // The width is kept at 1 or more because it becomes the size passed to vipsthumbnail.
    const int viewWidth = std::max<LONG>(1, display.right - display.left);
    const fs::path out = work / "out.tmp";
    // The tools run after the view's measurements and one at a time, so they don't compete with
    // the view's timed steps.
    const ToolRuns djpeg8 = timeTool("djpeg -scale 1/8 {}", files, out);
    const ToolRuns djpegFull = timeTool("djpeg {}", files, out);
    const ToolRuns vips =
        timeTool("vipsthumbnail -s " + std::to_string(viewWidth) + " -o '" + (work / "thumb.jpg").string() + "' {}",
                 files, out);

    std::printf("\n%d photos of %dx%d, view %dx%d on a 1920x1080 screen\n", count, width, height, viewWidth,
                static_cast<int>(display.bottom - display.top));
    print("select -> first band on screen", firstBand);
    print("select -> full-quality paint", fullPaint);
    print("Page Down to a read-ahead photo -> complete paint", readAheadPage);
    print("paging all, right after each paint", pagingBusy);
    print("paging all, after the read-ahead went idle", pagingIdle);
    print("djpeg -scale 1/8", djpeg8.times);
    print("djpeg (full decode)", djpegFull.times);
    print(("vipsthumbnail -s " + std::to_string(viewWidth)).c_str(), vips.times);
    // The floor of 0.001 ms keeps the division defined when the tool's median is zero. Below 1 the
    // view is faster: 30 ms against 60 ms prints 0.50.
    const double bandRatio =
        lhbench::spread(firstBand).median / std::max(0.001, lhbench::spread(djpeg8.times).median);
    const double fullRatio =
        lhbench::spread(fullPaint).median / std::max(0.001, lhbench::spread(djpegFull.times).median);
    std::printf("ratio first band / djpeg -scale 1/8 (medians): %.2f\n", bandRatio);
    std::printf("ratio full-quality paint / djpeg full decode (medians): %.2f\n", fullRatio);
    rusage usage = {};
    // RUSAGE_SELF leaves out child processes, so the tools don't raise this figure. It is the
    // highest value since the process started, given in kilobytes on Linux, hence the division by
    // 1024.
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: the process %.0f MB; djpeg %.0f MB, djpeg -scale 1/8 %.0f MB, vipsthumbnail %.0f MB\n",
                usage.ru_maxrss / 1024.0, djpegFull.peakKb / 1024.0, djpeg8.peakKb / 1024.0, vips.peakKb / 1024.0);

    views->List()->KillThreads();
    views.reset();
    DestroyWindow(screen);
    GlobalFree(g_background);
    return 0;
}
