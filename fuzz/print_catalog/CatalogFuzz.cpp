/*
 * Writes the input as a template file, opens a catalog on its folder and walks each brand and
 * paper listed there. A paper's layouts are loaded in two calls, the first for the count and the
 * second for the contents. Each layout is then copied, rotated if needed, fitted, placed and
 * scaled, and a broken limit aborts the process so that libFuzzer records the input.
 */
#include "CatalogFuzz.h"

#include "../FuzzInputFile.h"
#include "LayoutGeometry.h"
#include "PaperCatalog.h"
#include "win32.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace print_fuzz {

namespace {

constexpr int32_t kPageWidth = 5100, kPageHeight = 6600;
// One twentieth of the page each way: 5100 / 20 = 255 and 6600 / 20 = 330.
constexpr int32_t kTargetWidth = 255, kTargetHeight = 330;

// A folder of its own in the temp folder holding only the input, as "Fuzz.xml".
std::string writeInput(const uint8_t* data, std::size_t size) {
    std::string folder = lh_fuzz::TempFolder() + "print_catalog_fuzz\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    if (lh_fuzz::WriteInputFile(folder + "Fuzz.xml", data, size).empty())
        return {};
    return folder;
}

void check(bool ok) {
    if (!ok)
        std::abort();
}

void exercise(const print::PaperLayout& read) {
    check(read.photosPerPage >= 0 && read.photosPerPage <= print::kMaxCellsPerPage);
    print::PaperLayout layout;
    print::CopyLayout(&layout, &read);
    // The page is taller than wide, so a layout that is not portrait is turned before fitting.
    if (!layout.portrait)
        print::RotateLayout(&layout);
    print::FitLayoutToPrintable(&layout, kPageWidth, kPageHeight, {150, 150, kPageWidth - 150, kPageHeight - 150}, 0);
    check(layout.photosPerPage <= print::kMaxCellsPerPage);
    std::vector<print::CellRect> cells;
    if (!print::PlaceCellsOnPage(&layout, &cells, kTargetWidth, kTargetHeight, kPageWidth, kPageHeight))
        return;
    check(cells.size() <= std::size_t(print::kMaxCellsPerPage));
    // A cell may touch the target's edge but not cross it: at x = 200 it can be at most 55 wide.
    for (const print::CellRect& c : cells)
        check(c.x >= 0 && c.y >= 0 && c.x + c.width <= kTargetWidth && c.y + c.height <= kTargetHeight);
    print::ScaleCells(cells.data(), int(cells.size()), 90);
}

}  // namespace

int fuzzCatalog(const uint8_t* data, std::size_t size) {
    const std::string folder = writeInput(data, size);
    if (folder.empty())
        return 0;
    print::PaperCatalog catalog(folder.c_str(), "Generic");
    for (const std::string& brand : catalog.ListBrands()) {
        for (const std::string& paper : catalog.ListPaperNames(brand.c_str())) {
            int32_t type = 0, width = 0, height = 0;
            std::string media, unit;
            catalog.GetPaperInfo(brand.c_str(), paper.c_str(), &type, &media, &unit, &width, &height);
            int32_t count = 0;
            catalog.LoadPaper(brand.c_str(), paper.c_str(), nullptr, &count);
            check(count >= 0);
            // Bounds the work per paper; the vector and the second call both use the clipped
            // count.
            if (count > 64)
                count = 64;
            std::vector<print::PaperLayout> layouts(static_cast<std::size_t>(count));
            catalog.LoadPaper(brand.c_str(), paper.c_str(), layouts.data(), &count);
            for (const print::PaperLayout& l : layouts)
                exercise(l);
        }
    }
    return 0;
}

}  // namespace print_fuzz
