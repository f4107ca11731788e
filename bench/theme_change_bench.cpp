// The photo book's theme change: a 12-page book of the theme "Simple" (a
// cover and pages of four slots) holding 30 camera photos, changed to
// "Travel" (pages of two slots) as the theme dialog's "Apply" does it: the
// book written as the temporary project and read back, rebuilt from the new
// theme, the photos placed again page after page until the last page is
// shown. Runs on the program's own theme pages (1600 x 1200) with photos of
// 8 and of 2 megapixels, and with "--a4" also on themes of A4 pages at
// 300 dpi. Times the whole change and the part before the first photo is
// placed. Prints milliseconds, the best and the median of several runs; it
// decides nothing.
//
//   theme_change_bench [runs = 3] [--a4]
#include "BookDialogs.h"
#include "LayoutFixture.h"
#include "SamplePhoto.h"
#include "harness/BenchHarness.h"
#include "orlo/OrloDLL.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/ProjectFolders.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/ProjectScreen.h"
#include "win32.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kPages = 12;
constexpr int kPhotos = 30;
constexpr int kPageW = 2480, kPageH = 3508;

// An A4 page of `count` photo slots in a column (one fills the page's middle).
layout_fixture::LayoutPage slotsPage(int count) {
    layout_fixture::LayoutPage page;
    page.width = kPageW;
    page.height = kPageH;
    const int m = 160, gap = 80;
    const int columns = count >= 4 ? 2 : 1, rows = (count + columns - 1) / columns;
    const int w = (kPageW - 2 * m - (columns - 1) * gap) / columns;
    const int h = (kPageH - 2 * m - (rows - 1) * gap) / rows;
    for (int i = 0; i < count; ++i) {
        const int x = m + (i % columns) * (w + gap), y = m + (i / columns) * (h + gap);
        page.slots.push_back({RECT{x, y, x + w, y + h}, false});
    }
    return page;
}

// The theme's page and its cover ("Cover\" beside it, same file name); the page's path.
std::string writeTheme(const fs::path& folder, int slots) {
    fs::create_directories(folder / "Cover");
    const std::string page = lhbench::windowsPath(folder / "Page1.vlf");
    const std::string cover = lhbench::windowsPath(folder / "Cover" / "Page1.vlf");
    if (!layout_fixture::WriteLayoutPage(page.c_str(), slotsPage(slots)) ||
        !layout_fixture::WriteLayoutPage(cover.c_str(), slotsPage(1))) {
        std::fprintf(stderr, "theme_change_bench: the theme %s could not be written\n", folder.c_str());
        std::exit(1);
    }
    return page;
}

// `kPhotos` photo files of w x h: one camera-like JPEG and links to it.
std::vector<std::string> writePhotos(const fs::path& folder, int w, int h) {
    const fs::path sample = folder.parent_path() / (folder.filename().string() + ".jpg");
    HGLOBAL dib = fxtool::MakeSamplePhoto(w, h);
    const bool ok = dib && OrloSaveFile(dib, lhbench::windowsPath(sample).c_str(), ORLO_FMT_JPEG, nullptr);
    if (dib)
        GlobalFree(dib);
    if (!ok) {
        std::fprintf(stderr, "theme_change_bench: the photo %s could not be written\n", sample.c_str());
        std::exit(1);
    }
    lhbench::makeLinkedFolder(folder, sample, kPhotos);
    std::vector<std::string> out;
    for (int i = 0; i < kPhotos; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "img%05d.jpg", i);
        out.push_back(lhbench::windowsPath(folder / name));
    }
    return out;
}

// The "Simple" book: cover and pages filled from the cover on, then empty
// pages up to `kPages`; the cover shown, as after opening the book.
bool buildBook(ProjectScreen& book, const std::string& theme, const std::vector<std::string>& photos) {
    book.View()->ClosePage(0);
    book.ResetPages();
    book.SetTemplatePath(theme.c_str());
    // A new book shows its cover.
    if (book.BuildNewBook() != 1 || book.CurrentPage() != 0) {
        std::fprintf(stderr, "theme_change_bench: no book from %s\n", theme.c_str());
        return false;
    }
    const int placed = book.AddDroppedPhotos(photos);
    if (placed != int(photos.size())) {
        std::fprintf(stderr, "theme_change_bench: %d of %zu photos placed\n", placed, photos.size());
        return false;
    }
    while (book.PageCount() < kPages)
        if (book.AddPage() != 1)
            return false;
    book.ShowPage(0);
    return book.CurrentPage() == 0;
}

struct ChangeTimes {
    std::vector<double> total, beforePlacing;
};

// One size of photo: `runs` theme changes, each on a freshly built book.
bool measure(ProjectScreen& book, const std::string& simple, const std::string& travel,
             const std::vector<std::string>& photos, int runs, ChangeTimes* times, int* pagesAfter) {
    for (int r = 0; r < runs; ++r) {
        if (!buildBook(book, simple, photos))
            return false;
        lhbench::Clock::time_point start, firstStep;
        bool stepped = false;
        book.SetExportProgress([&](int) {
            if (!stepped)
                firstStep = lhbench::Clock::now();
            stepped = true;
            return true;
        });
        start = lhbench::Clock::now();
        const int changed = folivra::ChangeBookTheme(book, travel.c_str());
        const double total = lhbench::msSince(start);
        book.SetExportProgress({});
        if (changed != 1 || !stepped) {
            std::fprintf(stderr, "theme_change_bench: the theme change failed\n");
            return false;
        }
        // The change ends on the page that took the last photo.
        if (book.CurrentPage() != book.PageCount() - 1 || book.ListProjectPhotos(nullptr) != kPhotos) {
            std::fprintf(stderr, "theme_change_bench: the new book shows page %d of %d with %d photos\n",
                         book.CurrentPage(), book.PageCount(), book.ListProjectPhotos(nullptr));
            return false;
        }
        times->total.push_back(total);
        times->beforePlacing.push_back(std::chrono::duration<double, std::milli>(firstStep - start).count());
        *pagesAfter = book.PageCount();
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    bool a4 = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--a4") == 0)
            a4 = true;
        else
            runs = std::max(1, std::atoi(argv[i]));
    const fs::path root = lhbench::privateSandbox("theme_change_bench");
    const lhbench::RemovedOnExit cleanup{root};
    if (root.empty()) {
        std::fprintf(stderr, "theme_change_bench: no private folder\n");
        return 1;
    }
    // Messages (none expected) are answered without a window.
    lh::win32::headless::setAnswerHook([](const lh::win32::headless::PromptCall&) { return IDOK; });
    char ini[MAX_PATH];
    GetProjectsIniPath(ini);
    // Photos fill a page and move on to the next, as in a theme book.
    WritePrivateProfileStringA("AddPhotoMode", "Mode", "1", ini);

    struct Case {
        std::string name, simple, travel;
        std::vector<int> photoSizes;  // indexes into `sizes`
    };
    std::vector<Case> cases;
    // The program's themes: "Simple" page 3 holds four slots (its cover the same), "Travel" page 2 two.
    const fs::path shipped = fs::path(LH_BENCH_DIST) / "Contents" / "Fv" / "Land" / "Theme";
    if (fs::exists(shipped / "Simple" / "Page3.vlf") && fs::exists(shipped / "Travel" / "Page2.vlf"))
        cases.push_back({"the program's themes, pages of 1600 x 1200", lhbench::windowsPath(shipped / "Simple" / "Page3.vlf"),
                         lhbench::windowsPath(shipped / "Travel" / "Page2.vlf"), {0, 1}});
    else
        std::fprintf(stderr, "theme_change_bench: no themes under %s\n", shipped.c_str());
    if (a4) {
        const fs::path themes = root / "Contents" / "Fv" / "Land" / "Theme";
        cases.push_back({"themes of A4 pages at 300 dpi", writeTheme(themes / "Simple", 4),
                         writeTheme(themes / "Travel", 2), {0}});
    }

    ProjectScreen book;
    book.SetMaxPages(200);
    book.ResetPages();
    struct Size {
        const char* name;
        int w, h;
    };
    const Size sizes[] = {{"8 megapixels", 3264, 2448}, {"2 megapixels", 1632, 1224}};
    std::vector<std::vector<std::string>> photos(std::size(sizes));
    std::printf("theme change, %d-page book with %d photos, four slots a page to two, %d runs\n", kPages, kPhotos,
                runs);
    for (const Case& c : cases) {
        std::printf("  %s:\n", c.name.c_str());
        for (int k : c.photoSizes) {
            const Size& s = sizes[k];
            if (photos[std::size_t(k)].empty())
                photos[std::size_t(k)] = writePhotos(root / ("photos_" + std::to_string(s.w)), s.w, s.h);
            ChangeTimes t;
            int pages = 0;
            if (!measure(book, c.simple, c.travel, photos[std::size_t(k)], runs, &t, &pages))
                return 1;
            const lhbench::Spread total = lhbench::spread(t.total), before = lhbench::spread(t.beforePlacing);
            std::printf("    photos of %s (%d x %d), new book of %d pages:\n", s.name, s.w, s.h, pages);
            std::printf("      \"Apply\" to the last page shown: best %8.1f ms, median %8.1f ms (aim: within 3000 ms)\n",
                        *std::min_element(t.total.begin(), t.total.end()), total.median);
            std::printf("      of which before the first photo (written, read back, rebuilt): median %8.1f ms\n",
                        before.median);
        }
    }
    book.View()->ClosePage(0);
    book.ResetPages();
    return 0;
}
