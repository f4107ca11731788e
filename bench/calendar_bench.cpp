// Building a twelve-month calendar at A4, 300 dpi: twelve month templates
// (a photo slot with its sample, month and year artwork over a page-sized
// background) each loaded, dated, saved to its working file and rendered to
// its preview, as New builds the set; against cairo composing the same four
// layers of the same twelve pages in the same run. Prints seconds, the best
// of several runs.
//
//   calendar_bench [runs]
#include "CalendarWorkspace.h"
#include "PageFixture.h"
#include "calendar/CalendarDates.h"
#include "calendar/CalendarDocument.h"
#include "calendar/CalendarPage.h"
#include "project_engine/ProjectEditWnd.h"
#include "harness/BenchHarness.h"
#include "orlo/OrloDLL.h"
#include "project_engine/ProjectModuleState.h"
#include "project_engine/ProjectRecords.h"
#include "win32.h"

#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace calendar;

constexpr int kPageW = 2480, kPageH = 3508;
struct Box {
    int w, h, x, y;
    COLORREF colour;
};
// The slot's sample, the month and year artwork and the background, top first.
constexpr Box kSlot{2200, 1650, 140, 200, 0x808080};
constexpr Box kMonth{2000, 1300, 240, 2000, 0x3050A0};
constexpr Box kYear{800, 160, 840, 1860, 0x203040};
constexpr Box kBackground{kPageW, kPageH, 0, 0, 0xEEEEEE};

bool writeLayered(const fs::path& path, HGLOBAL page) {
    fs::create_directories(path.parent_path());
    const std::string file = lhbench::windowsPath(path);
    const bool ok = OrloSaveFileAsImage(page, file.c_str(), ORLO_FMT_BY_EXTENSION, nullptr) != 0;
    OrloImageDelete(page);
    return ok;
}

bool writeArt(const fs::path& path, const Box& b) {
    HGLOBAL page = page_fixture::makePage(b.w, b.h);
    page_fixture::addLayer(page, "art", b.w, b.h, 0, 0, b.colour);
    return writeLayered(path, page);
}

// The design "Bench": twelve templates and their artwork for 2024 and 2025.
bool writeContent(const fs::path& content) {
    const fs::path design = content / "12Month" / "Bench";
    for (int m = 1; m <= 12; ++m) {
        HGLOBAL page = page_fixture::makePage(kPageW, kPageH);
        page_fixture::addLayer(page, "My Photo", kSlot.w, kSlot.h, kSlot.x, kSlot.y, kSlot.colour);
        page_fixture::addLayer(page, "Month//0//1", kMonth.w, kMonth.h, kMonth.x, kMonth.y);
        page_fixture::addLayer(page, "Year//0//1", kYear.w, kYear.h, kYear.x, kYear.y);
        page_fixture::addLayer(page, "background", kBackground.w, kBackground.h, 0, 0, kBackground.colour);
        if (!writeLayered(design / (std::to_string(m) + ".VLF"), page))
            return false;
        char name[8];
        std::snprintf(name, sizeof name, "%02d.vlf", m);
        if (!writeArt(design / "cal1" / "calmonth" / name, kMonth))
            return false;
    }
    for (int y : {2024, 2025})
        if (!writeArt(design / "cal1" / "calyear" / (std::to_string(y) + ".vlf"), kYear))
            return false;
    return true;
}

double buildSet() {
    return lhbench::timedSeconds([] {
        CalendarWorkspace ws;
        ws.Create(nullptr);
        ws.SetType(kTwelveMonth);
        ws.SetDesign("Bench");
        TheCalendarDate() = {2024, 11};
        ws.BuildTwelveMonthSet();
        for (int a = 1; a < kMonthPages; ++a)
            ws.BuildMonthFile(a);
    });
}

// The composition alone: each built month read back from its working file
// (not timed) and rendered to one picture (timed), as the export and the
// previews render it.
double renderSet() {
    double seconds = 0;
    for (int a = 0; a < kMonthPages; ++a) {
        ProjectEditWnd editor;
        char work[MAX_PATH];
        WorkFilePath(work, a);
        if (!OpenCalendarPage(editor, work, 1))
            return -1;
        seconds += lhbench::timedSeconds([&] {
            if (HGLOBAL dib = RenderCalendarPage(editor))
                GlobalFree(dib);
        });
    }
    return seconds;
}

// cairo: the same four layers of each page, each through its mask, composed
// into an A4 surface.
double cairoSet() {
    auto solid = [](const Box& b) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, b.w, b.h);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgb(cr, (b.colour & 0xFF) / 255.0, (b.colour >> 8 & 0xFF) / 255.0,
                             (b.colour >> 16 & 0xFF) / 255.0);
        cairo_paint(cr);
        cairo_destroy(cr);
        return s;
    };
    // Every layer of a page carries an 8-bit mask: cairo paints through one too.
    auto mask = [](const Box& b) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, b.w, b.h);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
        return s;
    };
    std::vector<cairo_surface_t*> layers{solid(kBackground), solid(kYear), solid(kMonth), solid(kSlot)};
    std::vector<cairo_surface_t*> masks{mask(kBackground), mask(kYear), mask(kMonth), mask(kSlot)};
    const Box boxes[] = {kBackground, kYear, kMonth, kSlot};
    const double seconds = lhbench::timedSeconds([&] {
        for (int page = 0; page < kMonthPages; ++page) {
            cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPageW, kPageH);
            cairo_t* cr = cairo_create(out);
            for (std::size_t i = 0; i < layers.size(); ++i) {
                cairo_set_source_surface(cr, layers[i], boxes[i].x, boxes[i].y);
                cairo_mask_surface(cr, masks[i], boxes[i].x, boxes[i].y);
            }
            cairo_destroy(cr);
            cairo_surface_flush(out);
            cairo_surface_destroy(out);
        }
    });
    for (cairo_surface_t* s : layers)
        cairo_surface_destroy(s);
    for (cairo_surface_t* s : masks)
        cairo_surface_destroy(s);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const fs::path dir = fs::temp_directory_path() / "calendar_bench";
    fs::remove_all(dir);
    fs::create_directories(dir / "home");
    setenv("HOME", (dir / "home").c_str(), 1);
    ProjectModuleNames names;
    names.setFile = "Calendar.set";
    names.resLibrary = "CalendarRes.dll";
    names.workFolder = "Calendar";
    SetProjectModuleNames(names);
    const fs::path content = dir / "Contents" / "Calendar";
    SetCalendarContentFolder((lhbench::windowsPath(content) + "\\").c_str());
    SetYearBounds({2023, 2034});
    if (!writeContent(content)) {
        std::fprintf(stderr, "calendar_bench: the content could not be written\n");
        return 1;
    }
    double ours = 1e300, render = 1e300, cairo = 1e300;
    // Each part's largest peak memory above the process before it.
    long oursKb = 0, renderKb = 0, cairoKb = 0;
    auto keep = [](double& best, long& peakKb, std::pair<double, long> run) {
        best = std::min(best, run.first);
        peakKb = std::max(peakKb, run.second);
    };
    for (int i = 0; i < runs; ++i) {
        DeleteWorkFiles();
        keep(ours, oursKb, lhbench::withPeak(buildSet));
        keep(render, renderKb, lhbench::withPeak(renderSet));
        keep(cairo, cairoKb, lhbench::withPeak(cairoSet));
    }
    DeleteWorkFiles();
    std::printf("twelve-month set, A4 300 dpi, best of %d\n", runs);
    std::printf("  calendar build (load, date, working file, preview): %.2f s (%.2f s/page)\n", ours,
                ours / kMonthPages);
    std::printf("  calendar composition alone (render of each page):   %.2f s (%.2f s/page)\n", render,
                render / kMonthPages);
    std::printf("  cairo composition of the same pages:                %.2f s (%.2f s/page)\n", cairo,
                cairo / kMonthPages);
    std::printf("  ratio, build / cairo: %.2f x; composition / cairo: %.2f x\n", ours / cairo, render / cairo);
    std::printf("  build against cairo: %s\n", lhbench::peakLine(oursKb, cairoKb).c_str());
    std::printf("  composition against cairo: %s\n", lhbench::peakLine(renderKb, cairoKb).c_str());
    fs::remove_all(dir);
    return 0;
}
