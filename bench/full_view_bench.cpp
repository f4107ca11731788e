// The photo book's full view on a 1920 x 1080 screen, over a book of twelve
// A4 pages at 300 dpi (four 8-megapixel photos a page, each page a one-page
// working file as the workspace keeps it):
//  - opening on page 3: the working file rendered, the binder strip attached,
//    the preview JPEG written, then the window made and the preview read back
//    and fitted, as the tool bar's "Full Screen" does it;
//  - a page change to a page whose preview exists ("Next" / "Previous"),
//    with and without its first paint;
//  - a repaint at steps 0 and 4 (and in fit mode), and an arrow-key pan
//    with its repaint at those steps;
// against `djpeg` decoding the same preview in the same run. Prints
// milliseconds, the best of several runs; it decides nothing.
//
//   full_view_bench [runs = 5]
#include "BookFullView.h"
#include "FullViewWnd.h"
#include "LayoutFixture.h"
#include "SamplePhoto.h"
#include "harness/BenchHarness.h"
#include "orlo/OrloDLL.h"
#include "project_engine/LayerInfoList.h"
#include "project_engine/PageModel.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/ProjectEditWnd.h"
#include "win32.h"
#include "win32/headless.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kPages = 12;
constexpr int kOpenPage = 3;
constexpr int kPageW = 2480, kPageH = 3508;
constexpr int kPhotoW = 3264, kPhotoH = 2448;
constexpr int kScreenW = 1920, kScreenH = 1080;
constexpr int kPreviewJpeg = 4;

struct Book {
    fs::path root;
    std::string binder;
    std::vector<std::string> work;  // the pages' working files
    std::string preview(int index) const {
        char path[MAX_PATH] = "";
        GetWorkPreviewPath(path, index);
        return path;
    }
};

bool fail(const char* what, const std::string& path) {
    std::fprintf(stderr, "full_view_bench: %s %s could not be written\n", what, path.c_str());
    return false;
}

// Four photo files, a portrait layout of four slots, and each page's working
// file with the photos placed in its slots; the binder picture.
bool writeBook(Book& book) {
    std::vector<std::string> photos;
    for (int k = 0; k < 4; ++k) {
        photos.push_back(lhbench::windowsPath(book.root / ("photo" + std::to_string(k) + ".jpg")));
        HGLOBAL dib = fxtool::MakeSamplePhoto(kPhotoW, kPhotoH);
        const bool ok = OrloSaveFile(dib, photos.back().c_str(), ORLO_FMT_JPEG, nullptr) != 0;
        GlobalFree(dib);
        if (!ok)
            return fail("the photo", photos.back());
    }
    layout_fixture::LayoutPage layout;
    layout.width = kPageW;
    layout.height = kPageH;
    const int m = 160, gap = 80, w = (kPageW - 2 * m - gap) / 2, h = (kPageH - 2 * m - gap) / 2;
    for (int i = 0; i < 4; ++i) {
        const int x = m + (i % 2) * (w + gap), y = m + (i / 2) * (h + gap);
        layout.slots.push_back({RECT{x, y, x + w, y + h}, true});
    }
    const std::string layoutFile = lhbench::windowsPath(book.root / "four.vlf");
    if (!layout_fixture::WriteLayoutPage(layoutFile.c_str(), layout))
        return fail("the layout", layoutFile);
    fs::create_directories(book.root / "work");
    for (int p = 0; p < kPages; ++p) {
        HGLOBAL page = layout_fixture::MakeLayoutImage(layout);
        auto list = std::make_unique<LayerInfoList>();
        auto* doc = static_cast<LayeredImage*>(GlobalLock(page));
        for (int i = 0; i < doc->layerCount; ++i)
            list->Append(layoutFile.c_str(), i, false);
        GlobalUnlock(page);
        ProjectEditWnd editor;
        editor.SetPage(page, std::move(list));
        for (int n = 1; n <= 4; ++n) {
            const int slot = FindPhotoSlot(editor.Page(), n);
            if (slot < 0 || !editor.PlacePhoto(photos[(p + n) % 4].c_str(), slot, 1, 0, -1))
                return fail("a photo placed from", photos[(p + n) % 4]);
        }
        book.work.push_back(lhbench::windowsPath(book.root / "work" / ("Page" + std::to_string(p) + ".prj")));
        if (!editor.SaveProject(book.work.back().c_str(), 13, 1))
            return fail("the working file", book.work.back());
        editor.ClosePage(0);
    }
    HGLOBAL binder = OrloDibNew(96, 160, 24, 300, RGB(90, 90, 96));
    book.binder = lhbench::windowsPath(book.root / "binder.bmp");
    const bool ok = OrloSaveFile(binder, book.binder.c_str(), ORLO_FMT_BY_EXTENSION, nullptr) != 0;
    GlobalFree(binder);
    return ok || fail("the binder", book.binder);
}

// The host path of a "Z:\..." path.
std::string hostPath(const std::string& windows) {
    std::string p = windows.substr(2);
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

// The steps of a page's first showing, through the full view's own
// rendering, each timed when `times` is given: the working file read and
// flattened with the binder strip attached (the binder file read as the
// content's would be), then the preview JPEG written. The bound page, or null.
struct RenderTimes {
    double render = 0, write = 0;
};
HGLOBAL renderPage(const Book& book, int index, bool writePreview, RenderTimes* times) {
    RenderTimes t;
    auto start = lhbench::Clock::now();
    HGLOBAL binder = OrloOpenFile(book.binder.c_str(), 0, 0);
    if (!binder) {
        std::fprintf(stderr, "full_view_bench: no binder strip from %s\n", book.binder.c_str());
        return nullptr;
    }
    HGLOBAL bound = folivra::RenderFullViewPage(book.work[index].c_str(), 1, binder);
    GlobalFree(binder);
    t.render = lhbench::msSince(start);
    if (!bound) {
        std::fprintf(stderr, "full_view_bench: page %d does not render\n", index);
        return nullptr;
    }
    if (writePreview) {
        start = lhbench::Clock::now();
        const std::string path = book.preview(index);
        if (!folivra::WritePagePreview(path.c_str(), bound)) {
            std::fprintf(stderr, "full_view_bench: %s could not be written\n", path.c_str());
            GlobalFree(bound);
            return nullptr;
        }
        t.write = lhbench::msSince(start);
    }
    if (times)
        *times = t;
    return bound;
}

// The book as the full view asks for it: a page's preview when there is
// one, else the page rendered and its preview written.
class BenchHost : public FullViewHost {
public:
    explicit BenchHost(const Book& book) : book_(book) {}
    int PageCount() override { return kPages; }
    HGLOBAL LoadPagePicture(int index) override {
        if (index < 0 || index >= kPages)
            return nullptr;
        const std::string preview = book_.preview(index);
        if (GetFileAttributesA(preview.c_str()) != INVALID_FILE_ATTRIBUTES)
            if (HGLOBAL picture = OrloOpenFile(preview.c_str(), 0, 0))
                return picture;
        return renderPage(book_, index, true, nullptr);
    }
    bool NumberPages() override { return true; }
    void Exit() override {}
    HWND ControlScreen() override { return nullptr; }

private:
    const Book& book_;
};

void deletePreviews(const Book& book) {
    for (int i = 0; i < kPages; ++i)
        DeleteFileA(book.preview(i).c_str());
}

// One `djpeg` of the file to /dev/null, process start included; false when it failed.
bool djpeg(const std::string& file) {
    const char* argv[] = {"djpeg", "-outfile", "/dev/null", file.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The window's whole client repainted through WM_PAINT.
void repaint(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
}

// The view zoomed from wherever it is to `step`.
void zoomTo(FullViewWnd& view, int step) {
    while (view.Step() < step || view.ZoomState().fit)
        view.Zoom(+1);
    while (view.Step() > step)
        view.Zoom(-1);
}

// Where the repaint of a moved overflowing view goes: the visible part cut
// from the page, resampled to its screen size (not at step 0, where it has
// it) and shown, each timed (best of `runs`) as the window's paint does them,
// into the window's own DC. An unmoved view only shows the part it kept.
struct PaintSteps {
    double crop = 1e300, resample = 1e300, display = 1e300;
};
PaintSteps overflowPaintSteps(const FullViewWnd& view, int runs) {
    PaintSteps t;
    fullview::VisiblePart v;
    const fullview::ZoomState& z = view.ZoomState();
    if (!fullview::ComputeVisiblePart(z, &v))
        return t;
    HDC dc = GetDC(view.GetHwnd());
    const RECT at{v.dstX, v.dstY, v.dstX + v.dstWidth, v.dstY + v.dstHeight};
    for (int i = 0; i < runs; ++i) {
        auto start = lhbench::Clock::now();
        HGLOBAL crop = OrloDibCrop(view.Picture(), v.srcX, z.pictureHeight - v.srcY - v.srcHeight, v.srcWidth,
                                   v.srcHeight);
        t.crop = std::min(t.crop, lhbench::msSince(start));
        start = lhbench::Clock::now();
        const bool sized = v.dstWidth == v.srcWidth && v.dstHeight == v.srcHeight;
        HGLOBAL part = crop && !sized ? OrloDibResample(crop, v.dstWidth, v.dstHeight, 1) : nullptr;
        t.resample = std::min(t.resample, lhbench::msSince(start));
        start = lhbench::Clock::now();
        if (part || crop)
            OrloDibDisplay(dc, &at, part ? part : crop, 0, 0, 0);
        t.display = std::min(t.display, lhbench::msSince(start));
        if (part)
            GlobalFree(part);
        if (crop)
            GlobalFree(crop);
    }
    ReleaseDC(view.GetHwnd(), dc);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    Book book;
    book.root = lhbench::privateSandbox("full_view_bench");
    // The folder goes on every way out: a failed run must not leave its photos behind.
    struct Cleanup {
        const fs::path& root;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(root, ec);
        }
    } cleanup{book.root};
    if (book.root.empty()) {
        std::fprintf(stderr, "full_view_bench: no private folder\n");
        return 1;
    }
    lh::win32::headless::setScreenSize(kScreenW, kScreenH);
    if (!writeBook(book))
        return 1;

    // Opening on page 3: best of several, each from no previews at all.
    double open = 1e300, openWindow = 1e300;
    RenderTimes steps{1e300, 1e300};
    BenchHost host(book);
    for (int i = 0; i < runs; ++i) {
        deletePreviews(book);
        RenderTimes t;
        FullViewWnd view(&host);
        const auto start = lhbench::Clock::now();
        HGLOBAL first = renderPage(book, kOpenPage, true, &t);
        if (!first) {
            std::fprintf(stderr, "full_view_bench: page %d does not render\n", kOpenPage);
            return 1;
        }
        GlobalFree(first);
        const auto made = lhbench::Clock::now();
        view.SetInitialPage(kOpenPage);
        view.SetCurrentPage(kOpenPage);
        if (!view.Create(nullptr) || !view.Picture()) {
            std::fprintf(stderr, "full_view_bench: no full view\n");
            return 1;
        }
        repaint(view.GetHwnd());
        open = std::min(open, lhbench::msSince(start));
        openWindow = std::min(openWindow, lhbench::msSince(made));
        steps.render = std::min(steps.render, t.render);
        steps.write = std::min(steps.write, t.write);
        view.Close();
    }

    // Pages 3 and 4 with their previews; paging between them both ways.
    deletePreviews(book);
    for (int index : {kOpenPage, kOpenPage + 1})
        if (HGLOBAL page = renderPage(book, index, true, nullptr))
            GlobalFree(page);
        else
            return 1;
    FullViewWnd view(&host);
    view.SetInitialPage(kOpenPage);
    view.SetCurrentPage(kOpenPage);
    if (!view.Create(nullptr)) {
        std::fprintf(stderr, "full_view_bench: no full view\n");
        return 1;
    }
    const HWND hwnd = view.GetHwnd();
    repaint(hwnd);
    double change = 1e300, changePainted = 1e300, changePaint = 1e300;
    // The page changes' peak memory above the view before them.
    const long changeMark = lhbench::markPeak();
    for (int i = 0; i < 2 * runs; ++i) {
        const auto start = lhbench::Clock::now();
        if (view.CurrentPage() == kOpenPage)
            view.ShowNext();
        else
            view.ShowPrevious();
        const double loaded = lhbench::msSince(start);
        const auto painting = lhbench::Clock::now();
        repaint(hwnd);
        changePaint = std::min(changePaint, lhbench::msSince(painting));
        change = std::min(change, loaded);
        changePainted = std::min(changePainted, lhbench::msSince(start));
    }
    const long changeKb = lhbench::peakSinceKb(changeMark);
    int pw = 0, ph = 0;
    OrloDibGetSize(view.Picture(), &pw, &ph);
    const std::string preview = hostPath(book.preview(kOpenPage + 1));
    // The preview's read alone (JPEG decoded, rows made a DIB), the picture
    // before it freed only after it as the view does.
    const std::string previewFile = book.preview(kOpenPage + 1);
    HGLOBAL held = nullptr;
    const double read = lhbench::bestMs(2 * runs, [&] {
        HGLOBAL picture = OrloOpenFile(previewFile.c_str(), 0, 0);
        if (held)
            GlobalFree(held);
        held = picture;
    });
    if (held)
        GlobalFree(held);
    double decode = 1e300;
    for (int i = 0; i < 2 * runs; ++i) {
        bool ok = true;
        decode = std::min(decode, lhbench::timedMs([&] { ok = djpeg(preview); }));
        if (!ok) {
            std::fprintf(stderr, "full_view_bench: djpeg failed on %s\n", preview.c_str());
            return 1;
        }
    }
    const long djpegKb = lhbench::runCommand("djpeg -outfile /dev/null '" + preview + "'").peakKb;

    // Repaints: fitted (the resampled picture kept), at step 0 and at step 4
    // (the visible part cut from the page and enlarged at every paint).
    view.BestFit();
    const int fitStep = view.Step();
    repaint(hwnd);
    const double fitRepaint = lhbench::bestMs(4 * runs, [&] { repaint(hwnd); });
    double stepRepaint[2] = {0, 0}, stepPan[2] = {0, 0};
    PaintSteps stepParts[2];
    const int steps04[2] = {0, 4};
    for (int k = 0; k < 2; ++k) {
        zoomTo(view, steps04[k]);
        if (view.Step() != steps04[k] || view.ZoomState().fit) {
            std::fprintf(stderr, "full_view_bench: step %d not reached\n", steps04[k]);
            return 1;
        }
        repaint(hwnd);
        stepRepaint[k] = lhbench::bestMs(4 * runs, [&] { repaint(hwnd); });
        // An arrow key moves the view, so the part on screen is cut and sized again.
        bool right = true;
        stepPan[k] = lhbench::bestMs(4 * runs, [&] {
            view.OnKeyDown(right ? VK_RIGHT : VK_LEFT);
            right = !right;
            repaint(hwnd);
        });
        stepParts[k] = overflowPaintSteps(view, 4 * runs);
    }
    view.Close();

    std::printf("full view, %d-page book at A4 300 dpi (preview %d x %d, %lld KB), screen %d x %d, best of %d\n",
                kPages, pw, ph, static_cast<long long>(fs::file_size(preview) / 1024), kScreenW, kScreenH, runs);
    std::printf("  open on page %d:                     %8.1f ms\n", kOpenPage, open);
    std::printf("    rendered with its binder strip:   %8.1f ms\n", steps.render);
    std::printf("    preview JPEG written:             %8.1f ms\n", steps.write);
    std::printf("    window, preview read, fit, paint: %8.1f ms\n", openWindow);
    std::printf("  page change (preview read, fit):    %8.1f ms\n", change);
    std::printf("    of which the preview read:        %8.1f ms\n", read);
    std::printf("    its first paint (resample to fit):%8.1f ms\n", changePaint);
    std::printf("    page change with its first paint: %8.1f ms\n", changePainted);
    std::printf("  djpeg of the same preview:          %8.1f ms\n", decode);
    std::printf("  page changes against djpeg: %s\n", lhbench::peakLine(changeKb, djpegKb).c_str());
    std::printf("    ratio, page change / djpeg: %.2f x; with its paint: %.2f x (goal: within 1.5 x)\n",
                change / decode, changePainted / decode);
    std::printf("  repaint, fit mode (step %d):        %8.2f ms\n", fitStep, fitRepaint);
    for (int k = 0; k < 2; ++k) {
        std::printf("  repaint, step %d:                    %8.2f ms (goal: within 16 ms)\n", steps04[k],
                    stepRepaint[k]);
        std::printf("    arrow key and repaint (a pan):    %8.2f ms\n", stepPan[k]);
        std::printf("    visible part cut from the page:   %8.2f ms\n", stepParts[k].crop);
        std::printf("    resampled to the screen:          %8.2f ms\n", stepParts[k].resample);
        std::printf("    shown:                            %8.2f ms\n", stepParts[k].display);
    }
    return 0;
}
