// The template grid's first page of eight theme pages: built from their
// "Thumb" JPEGs into a fresh per-user album, then served from that album by a
// new grid, against `vipsthumbnail -s 120` of the same JPEGs in the same run.
// Goals: the first page within 150 ms, the cached page within 15 ms.
//
//   template_grid_bench [runs]
#include "harness/BenchHarness.h"

#include "ContentAlbum.h"
#include "ContentState.h"
#include "LayoutFixture.h"
#include "TemplateGrid.h"
#include "orlo/OrloDLL.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace lhbench;

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path root = privateSandbox("template_grid_bench");
    const fs::path theme = root / "Contents/Fv/Land/Theme/Bench";
    fs::create_directories(theme / "Thumb");
    const layout_fixture::LayoutPage layout = layout_fixture::TwoSlotLayout(1600, 1200);
    std::string thumbs;
    for (int i = 1; i <= 8; ++i) {
        const std::string name = "Page" + std::to_string(i);
        if (!layout_fixture::WriteLayoutPage(windowsPath(theme / (name + ".vlf")).c_str(), layout)) {
            std::fprintf(stderr, "template_grid_bench: cannot write the theme pages\n");
            return 1;
        }
        HGLOBAL thumb = OrloDibNew(120, 90, 24, 72, RGB(20 * i, 120, 200 - 10 * i));
        OrloSaveOptions options{90, 0, 0};
        OrloSaveFile(thumb, windowsPath(theme / "Thumb" / (name + ".jpg")).c_str(), ORLO_FMT_JPEG, &options);
        GlobalFree(thumb);
        thumbs += " '" + (theme / "Thumb" / (name + ".jpg")).string() + "'";
    }
    folivra_testing::SetProgramFolder((windowsPath(root) + "\\").c_str());
    folivra::SetContentKind(folivra::kKindThemes);

    // The per-user album the grid keeps, as a host path.
    std::string album;
    {
        folivra::TemplateGrid probe;
        probe.Load(2, 4, 1, "Land_Theme_Bench.fls", "Land\\Theme\\Bench");
        album = std::string(probe.AlbumPath()).substr(2);
        for (char& c : album)
            if (c == '\\')
                c = '/';
    }
    const double first = bestMs(runs, [&] {
        std::remove(album.c_str());
        folivra::TemplateGrid grid;
        grid.Load(2, 4, 1, "Land_Theme_Bench.fls", "Land\\Theme\\Bench");
        grid.LoadVisible();
    });
    {
        folivra::TemplateGrid grid;
        grid.Load(2, 4, 1, "Land_Theme_Bench.fls", "Land\\Theme\\Bench");
        grid.LoadVisible();
        grid.SavePosition(0);
    }
    const double cached = bestMs(runs, [&] {
        folivra::TemplateGrid grid;
        grid.Load(2, 4, 1, "Land_Theme_Bench.fls", "Land\\Theme\\Bench");
        grid.LoadVisible();
    });
    const fs::path out = root / "vips";
    fs::create_directories(out);
    const std::string vips = "vipsthumbnail" + thumbs + " -s 120 -o '" + out.string() + "/%s.jpg'";
    const double peer = bestMs(runs, [&] {
        if (std::system(vips.c_str()) != 0)
            std::fprintf(stderr, "template_grid_bench: vipsthumbnail failed\n");
    });
    std::printf("first page from the Thumb JPEGs: %.2f ms (goal 150)\n", first);
    std::printf("first page from the album:       %.2f ms (goal 15)\n", cached);
    std::printf("vipsthumbnail -s 120, 8 files:   %.2f ms\n", peer);
    folivra_testing::SetProgramFolder(nullptr);
    return 0;
}
