// The project file against the plain tools doing the same work, in one run:
//  - saving a project of P pages (four photos of M megapixels a page) from its
//    one-page working files, against `cp -a` of those working files;
//  - loading every page of it, against `djpeg` of the page's photos.
// Prints the times and their ratios; it decides nothing.
//
//   project_file_bench <work folder> [pages = 200] [megapixels = 12]
#include "LayoutFixture.h"
#include "harness/BenchHarness.h"
#include "orlo/OrloDLL.h"
#include "project_engine/LayerInfoList.h"
#include "project_engine/ProjectFile.h"
#include "win32.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using lhbench::windowsPath;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// A photo-like picture: smooth gradients with some detail, so the JPEG is of a usual size.
HGLOBAL photo(int w, int h, int seed) {
    HGLOBAL dib = OrloDibNew(w, h, 24, 72, 0);
    auto* bits = static_cast<BYTE*>(GlobalLock(dib)) + 40;
    const int stride = ((w * 24 + 31) / 32) * 4;
    for (int y = 0; y < h; ++y) {
        BYTE* row = bits + std::size_t(y) * stride;
        for (int x = 0; x < w; ++x) {
            row[3 * x] = BYTE((x * 255 / w + seed * 40) ^ ((x * y) >> 9));
            row[3 * x + 1] = BYTE(y * 255 / h + int(20 * std::sin(x * 0.01 + seed)));
            row[3 * x + 2] = BYTE((x + y + seed * 70) >> 4);
        }
    }
    GlobalUnlock(dib);
    return dib;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: project_file_bench <work folder> [pages] [megapixels]\n");
        return 2;
    }
    const fs::path root = fs::absolute(argv[1]);
    const int pages = argc > 2 ? std::atoi(argv[2]) : 200;
    const double megapixels = argc > 3 ? std::atof(argv[3]) : 12.0;
    const int photoW = int(std::sqrt(megapixels * 1e6 * 4 / 3)), photoH = photoW * 3 / 4;
    fs::remove_all(root);
    fs::create_directories(root / "photos");
    fs::create_directories(root / "work");

    // Four photos, linked under a name of their own for every slot of every page.
    std::printf("setup: %d pages, four %d x %d JPEGs a page\n", pages, photoW, photoH);
    for (int k = 0; k < 4; ++k) {
        HGLOBAL dib = photo(photoW, photoH, k);
        OrloSaveFile(dib, windowsPath(root / "photos" / ("base" + std::to_string(k) + ".jpg")).c_str(), ORLO_FMT_JPEG,
                     nullptr);
        GlobalFree(dib);
    }
    std::vector<std::string> photos;
    for (int p = 0; p < pages; ++p)
        for (int k = 0; k < 4; ++k) {
            const fs::path link = root / "photos" / ("p" + std::to_string(p) + "_" + std::to_string(k) + ".jpg");
            fs::create_hard_link(root / "photos" / ("base" + std::to_string(k) + ".jpg"), link);
            photos.push_back(link.string());
        }

    // The working files: one one-page project per page, its photos placed in four slots.
    layout_fixture::LayoutPage layout;
    layout.width = 2400;
    layout.height = 1800;
    for (int k = 0; k < 4; ++k) {
        const int x = 100 + (k % 2) * 1150, y = 100 + (k / 2) * 850;
        layout.slots.push_back({RECT{x, y, x + 1000, y + 750}, false});
    }
    const std::string layoutFile = windowsPath(root / "four.vlf");
    layout_fixture::WriteLayoutPage(layoutFile.c_str(), layout);
    for (int p = 0; p < pages; ++p) {
        HGLOBAL page = layout_fixture::MakeLayoutImage(layout);
        LayerInfoList list;
        auto* image = static_cast<LayeredImage*>(GlobalLock(page));
        for (int i = 0, slot = 0; i < image->layerCount; ++i) {
            const bool photoSlot = std::string(image->layers[i].name).rfind("My Photo-", 0) == 0;
            if (photoSlot)
                list.Append(windowsPath(photos[p * 4 + slot++]).c_str(), -1, false);
            else
                list.Append(layoutFile.c_str(), i, false);
        }
        GlobalUnlock(page);
        ProjectFileWriter w(windowsPath(root / "work" / ("Project" + std::to_string(p) + ".prj")).c_str(), 13, true,
                            false);
        w.WritePage(page, &list, 1, 1, 0);
        w.Close();
        OrloImageDelete(page);
    }
    sync();

    // Saving the project from its working files, against copying those files.
    const std::string project = windowsPath(root / "Book.prj");
    auto start = Clock::now();
    {
        ProjectFileWriter w(project.c_str(), 13, true, false);
        for (int p = 0; p < pages; ++p)
            w.CopyPage(windowsPath(root / "work" / ("Project" + std::to_string(p) + ".prj")).c_str(), 1, p + 1, p == 0);
        if (!w.Close()) {
            std::fprintf(stderr, "project_file_bench: the save failed\n");
            return 1;
        }
    }
    const double save = seconds(start);
    start = Clock::now();
    if (std::system(("cp -a '" + (root / "work").string() + "' '" + (root / "work-copy").string() + "'").c_str()) != 0)
        return 1;
    const double copy = seconds(start);

    // Loading every page, against decoding its photos; the loads' peak memory
    // above the process before them.
    const long loadMark = lhbench::markPeak();
    start = Clock::now();
    int layers = 0;
    for (int p = 1; p <= pages; ++p) {
        LayerInfoList list;
        HGLOBAL page = LoadProjectPage(project.c_str(), &list, p);
        if (!page) {
            std::fprintf(stderr, "project_file_bench: page %d does not load\n", p);
            return 1;
        }
        layers += list.Count();
        OrloImageDelete(page);
    }
    const double load = seconds(start);
    const long loadKb = lhbench::peakSinceKb(loadMark);
    start = Clock::now();
    for (const std::string& file : photos)
        if (std::system(("djpeg -outfile /dev/null '" + file + "'").c_str()) != 0)
            return 1;
    const double decode = seconds(start);
    const long djpegKb = lhbench::runCommand("djpeg -outfile /dev/null '" + photos.front() + "'").peakKb;

    std::printf("save %.3f s, cp -a %.3f s: %.2fx (goal: within 2x)\n", save, copy, save / copy);
    std::printf("load %.3f s (%d layers), djpeg %.3f s: %.2fx (goal: within 1.3x)\n", load, layers, decode,
                load / decode);
    std::printf("page loads against one djpeg: %s\n", lhbench::peakLine(loadKb, djpegKb).c_str());
    fs::remove_all(root);
    return 0;
}
