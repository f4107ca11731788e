// Scrolling the thumbnail grid: the album view at 1280 x 800 with small cells
// over a folder of photos whose thumbnails are in the album cache already,
// scrolled one row per frame from the top to the end of the list (the cells
// re-bound to their new items, rendered and painted into the headless
// display's surface). Against it, in the same run, a memcpy of the window's
// 1280 x 800 x 4 bytes per frame.
//
//   thumb_scroll_bench [photos=10000] [passes=2] [rows=all]
//
// With `rows`, each pass scrolls only that many rows from its end of the list
// (a large folder's whole length takes minutes at a low rate).
//
// Prints frames per second of both and their ratio.
#include "harness/BenchHarness.h"
#include "model/PhotoList.h"
#include "shell/BrowserIds.h"
#include "support/DibUtils.h"
#include "views/AlbumView.h"
#include "views/PictureWnd.h"
#include "views/ViewManager.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lhbench::Clock;
using lhbench::secondsSince;
using lhbench::windowsPath;

constexpr int kWidth = 1280, kHeight = 800;

// The photo area's owner: answers the background request from a white
// picture and lays the grid out again on 2040, as the main screen does.
struct Area {
    browser::ViewManager* views = nullptr;
    HGLOBAL background = nullptr;
    RECT rect = {0, 0, kWidth, kHeight};
    int relayouts = 0;
};
Area g_area;

LRESULT CALLBACK areaProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == browser::kMsgBackgroundRequest) {
        auto* request = reinterpret_cast<browser::BackgroundRequest*>(lParam);
        if (!request || request->size != sizeof(browser::BackgroundRequest))
            return 0;
        MapWindowPoints(reinterpret_cast<HWND>(wParam), hwnd, reinterpret_cast<POINT*>(&request->rect), 2);
        request->result = (request->flags & browser::kBackgroundPart) ? CropDibClipped(g_area.background, &request->rect)
                                                                       : g_area.background;
        return request->result ? 1 : 0;
    }
    if (msg == browser::kMsgViewsChanged && g_area.views) {
        g_area.views->MoveTo(&g_area.rect);
        g_area.views->RebindView();
        ++g_area.relayouts;
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

struct Host : browser::PhotoListHost {
    HWND window = nullptr;
    HWND ModuleWindow() override { return window; }
    HWND ActiveScreen() override { return window; }
    void ShowStatus(const char*) override {}
    void Busy(int) override {}
};

void pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

double scan(browser::ViewManager& views, const fs::path& folder) {
    auto t = Clock::now();
    views.SetFolder(windowsPath(folder).c_str());
    while (views.List()->IsScanning()) {
        pump();
        Sleep(1);
    }
    pump();
    return secondsSince(t);
}

}  // namespace

int main(int argc, char** argv) {
    const int photos = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int passes = argc > 2 ? std::atoi(argv[2]) : 2;
    const int rowLimit = argc > 3 ? std::atoi(argv[3]) : 0;

    const fs::path root = lhbench::privateSandbox("thumb-scroll-bench");
    if (root.empty())
        return 2;
    fs::path ppm = root / "sample.ppm", sample = root / "sample.jpg";
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n160 120\n255\n";
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                out << char(x) << char(y) << char(0x80);
    }
    if (std::system(("cjpeg -outfile '" + sample.string() + "' '" + ppm.string() + "'").c_str()) != 0)
        return 2;
    lhbench::makeLinkedFolder(root / "photos", sample, photos);

    WNDCLASSA wc = {};
    wc.lpfnWndProc = areaProc;
    wc.lpszClassName = "ThumbScrollBenchArea";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                                  nullptr, nullptr, nullptr);
    g_area.background = CreateFilledDib(kWidth, kHeight, RGB(255, 255, 255), 0);
    Host host;
    host.window = window;
    int frames = 0;
    double scrollSeconds = 0, copySeconds = 0;
    int rows = 0, columns = 0;
    {
        browser::ViewManager views;
        views.List()->SetHost(&host);
        g_area.views = &views;
        views.SetViewMode(3);
        views.SetThumbSize(80, 80);
        views.Create(window, &g_area.rect, browser::kViewStyle, browser::kViewControlId, browser::kVerticalBarName);
        views.Show(1);
        const double cold = scan(views, root / "photos");
        const double warm = scan(views, root / "photos");  // every thumbnail now comes from the cache
        std::printf("photos %d: scanned and loaded in %.2f s (cold cache), %.2f s (warm)\n",
                    views.List()->GetCount(), cold, warm);
        views.MoveTo(&g_area.rect);
        views.RebindView();
        // The screen has painted its picture: the views' backgrounds are up to date.
        views.SetBackgroundsDirty(0);
        browser::CAlbumView* album = views.AlbumView();
        columns = album->Layout().columns;
        rows = album->Layout().rows;
        const int totalRows = (views.List()->GetCount() + columns - 1) / columns;
        const int lastTop = std::max(0, totalRows - rows);
        const int scrolled = rowLimit > 0 ? std::min(lastTop, rowLimit - 1) : lastTop;

        auto t = Clock::now();
        double binding = 0;
        for (int pass = 0; pass < passes; ++pass)
            for (int row = 0; row <= scrolled; ++row) {
                auto b = Clock::now();
                views.ScrollToRow(pass % 2 ? lastTop - row : row);
                binding += secondsSince(b);
                RedrawWindow(album->GetHwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
                ++frames;
            }
        scrollSeconds = secondsSince(t);
        std::printf("  of which re-binding and rendering the cells %.1f %%, painting %.1f %%\n",
                    100 * binding / scrollSeconds, 100 * (scrollSeconds - binding) / scrollSeconds);
        g_area.views = nullptr;
        views.List()->KillThreads();
    }

    // The same number of frames as plain copies of the window's pixels.
    std::vector<unsigned char> from(size_t(kWidth) * kHeight * 4, 0x5A), to(from.size());
    auto t = Clock::now();
    unsigned sum = 0;
    for (int f = 0; f < frames; ++f) {
        from[size_t(f) % from.size()] = static_cast<unsigned char>(f);
        std::memcpy(to.data(), from.data(), from.size());
        sum += to[size_t(f * 7919) % to.size()];
    }
    copySeconds = secondsSince(t);

    const double scrollFps = frames / scrollSeconds, copyFps = frames / copySeconds;
    std::printf("grid %d x %d cells of 80 x 80, %d frames (one row each)\n", columns, rows, frames);
    std::printf("  scroll and paint   %10.1f frames/s\n", scrollFps);
    std::printf("  memcpy of 1280x800x4 %8.1f frames/s (checksum %u)\n", copyFps, sum);
    std::printf("  ratio (scroll / memcpy)  %.4f\n", scrollFps / copyFps);
    DestroyWindow(window);
    GlobalFree(g_area.background);
    qimAlbumShutdown();
    fs::remove_all(root);
    return 0;
}
