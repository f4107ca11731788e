// Layout geometry: turning a paper layout upright, fitting it into a
// printer's printable area, and turning it into cell rectangles scaled to a
// target (preview pixels or print units of the page). Lengths are print
// units (1/600 inch) unless said; all functions are plain functions.
#pragma once

#include "PaperLayout.h"

#include <cstdint>
#include <vector>

namespace print {

struct CellRect {
    int32_t x, y, width, height;
};

// In print units of the page.
struct PrintableRect {
    int32_t left, top, right, bottom;
};

// One photo over the whole printable area (the generic paper).
void MakeSingleCellLayout(PaperLayout* layout, int32_t pageWidth, int32_t pageHeight, const PrintableRect& printable);
// A quarter turn of the paper: a landscape layout becomes upright.
void RotateLayout(PaperLayout* layout);
// Moves the groups into the printable area, grows a single group to as many
// cells as fit (turned when that holds more), drops the columns and rows
// that do not fit, and centres the groups. With `single`, a lone group whose
// first cell does not fit becomes the whole printable area.
void FitLayoutToPrintable(PaperLayout* layout, int32_t pageWidth, int32_t pageHeight, const PrintableRect& printable,
                          int single);

// The cells of the layout scaled from the upright page (pageWidth x
// pageHeight) to a target of width x height, no two sharing a pixel, each
// inside the target. 1, or 0 (cells cleared) when the layout, the output,
// a page side or a target side is missing or 0.
int PlaceCellsOnPage(const PaperLayout* layout, std::vector<CellRect>* cells, int32_t width, int32_t height,
                     int32_t pageWidth, int32_t pageHeight);
// The same with the layout's own paper size as the page.
int PlaceCells(const PaperLayout* layout, std::vector<CellRect>* cells, int32_t width, int32_t height);
// Portrait: PlaceCells; landscape: placed on the exchanged target, then transposed.
int ComputeCellRects(const PaperLayout* layout, std::vector<CellRect>* cells, int portrait, int32_t width,
                     int32_t height);
void TransposeCells(CellRect* cells, int count);
// Shrinks (percent below 100) or grows every cell about its centre by the
// photo size percentage, keeping even changes and at least 1 unit.
void ScaleCells(CellRect* cells, int count, int percent);

// The number of other non-empty groups whose rows (rows = 1: vertical
// extents) or columns (rows = 0) overlap the group's, with the index of the
// first of them in `first` (-1 when none); -1 for a group out of range or empty.
int CountOverlappingGroups(const PaperLayout* layout, int group, int rows, int* first);

// Spreads `count` cells of `size` at `pitch` from `offset` over the target
// at 1 / scale: the first cell's start, the cell size and the pitch.
// 0, or -1 when scale is 1e-6 or less.
int DistributeCells(int32_t offset, int32_t size, int32_t pitch, int32_t count, double scale, int32_t* start,
                    int32_t* cellSize, int32_t* cellPitch);

}  // namespace print
