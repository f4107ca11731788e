// The layout geometry's functions. Sums of lengths are taken in 64 bits:
// template files are outside input, and a pitch times a count may leave the
// 32-bit range before the fit removes the excess.
#include "LayoutGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace print {

namespace {

int32_t clamp32(int64_t v) {
    // Values outside 32 bits stop at the nearest limit instead of wrapping round to the other
    // sign.
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Integer part of x + 0.5, for the positive values that occur.
int64_t roundHalfUp(double x) {
    // Infinity and NaN become 0, and the rest is limited before the cast, since converting a
    // double that does not fit the integer type is undefined.
    double v = x + 0.5;
    if (!std::isfinite(v))
        return 0;
    return static_cast<int64_t>(std::clamp(v, -9.0e18, 9.0e18));
}

// The pitch runs from one cell's start to the next, so the last cell adds only its own size: 3
// cells of width 100 at pitch 110 span 2 x 110 + 100 = 320.
int64_t widthExtent(const CellGroup& g) { return int64_t(g.across - 1) * g.hPitch + g.width; }
int64_t heightExtent(const CellGroup& g) { return int64_t(g.down - 1) * g.vPitch + g.height; }
int64_t rightEdge(const CellGroup& g) { return g.left + widthExtent(g); }
int64_t bottomEdge(const CellGroup& g) { return g.top + heightExtent(g); }
bool emptyGroup(const CellGroup& g) { return g.across <= 0 || g.down <= 0; }

// 1 + the number of k >= 0 with start + size + k * pitch <= limit: one more
// than fit, as the fit's trimming expects. A pitch of 0 or less repeats
// nothing, and the count never passes the page's cell limit.
int32_t countWithSpare(int64_t start, int64_t size, int64_t pitch, int64_t limit) {
    // With start 0, size 100, pitch 110 and limit 430 the room is 330. Cells at 0, 110, 220 and
    // 330 fit, and 330 / 110 + 2 gives 5, those four and the spare. Even a cell that does not fit
    // counts as 1, which the later trimming removes.
    int64_t room = limit - start - size;
    if (room < 0)
        return 1;
    if (pitch <= 0)
        return 1;
    return static_cast<int32_t>(std::min<int64_t>(room / pitch + 2, kMaxCellsPerPage));
}

void maximizeSingleGroup(PaperLayout* layout, const PrintableRect& p) {
    CellGroup& g = layout->groups[0];
    int64_t a = countWithSpare(g.left, g.width, g.hPitch, p.right);
    int64_t d = countWithSpare(g.top, g.height, g.vPitch, p.bottom);
    int64_t aTurned = countWithSpare(g.left, g.height, g.vPitch, p.right);
    int64_t dTurned = countWithSpare(g.top, g.width, g.hPitch, p.bottom);
    // The turned cell wins only with a strictly larger product. On 1000 x 600 from 0, 0, cells of
    // 300 x 200 without gaps give 4 x 4 = 16, spares included, and turned ones 6 x 3 = 18, so they
    // are turned. Pitches are swapped along with the sizes to keep the gaps with their sides.
    if (a * d < aTurned * dTurned) {
        std::swap(g.width, g.height);
        std::swap(g.hPitch, g.vPitch);
        a = aTurned;
        d = dTurned;
    }
    g.across = static_cast<int32_t>(a);
    g.down = static_cast<int32_t>(d);
    // This still counts the spare row and column; dropWhatDoesNotFit subtracts them as it trims.
    layout->photosPerPage = static_cast<int32_t>(std::min<int64_t>(a * d, std::numeric_limits<int32_t>::max()));
}

void dropWhatDoesNotFit(PaperLayout* layout, const PrintableRect& p) {
    for (int i = layout->groupCount - 1; i >= 0; --i) {
        CellGroup& g = layout->groups[i];
        // Columns go before rows. Each removed column takes `down` cells off the page count, and
        // each removed row then takes the columns that are left, so no cell is subtracted twice.
        while (g.across > 0 && rightEdge(g) > p.right) {
            --g.across;
            layout->photosPerPage -= g.down;
        }
        if (g.across > 0) {
            while (g.down > 0 && bottomEdge(g) > p.bottom) {
                --g.down;
                layout->photosPerPage -= g.across;
            }
        }
        // A group with no columns or no rows becomes 0 x 0, so the later steps recognise it as
        // empty.
        if (g.across <= 0 || g.down <= 0)
            g.across = g.down = 0;
    }
    // A page never holds more cells than the canvas keeps: the last groups
    // give up rows, then columns.
    int64_t total = 0;
    for (int i = 0; i < layout->groupCount; ++i)
        total += int64_t(layout->groups[i].across) * layout->groups[i].down;
    for (int i = layout->groupCount - 1; i >= 0 && total > kMaxCellsPerPage; --i) {
        CellGroup& g = layout->groups[i];
        // The room is what the other groups leave of the limit, possibly nothing.
        int64_t others = total - int64_t(g.across) * g.down;
        int64_t room = std::max<int64_t>(kMaxCellsPerPage - others, 0);
        // When at least one full row fits, only rows are dropped: room 25 with 10 across leaves 2
        // rows. Otherwise a single shortened row remains: room 7 with 10 across leaves 1 row of 7.
        if (g.across > 0 && room / g.across >= 1) {
            g.down = static_cast<int32_t>(std::min<int64_t>(g.down, room / g.across));
        } else {
            g.down = room > 0 ? 1 : 0;
            g.across = static_cast<int32_t>(std::min<int64_t>(g.across, room));
        }
        if (g.across <= 0 || g.down <= 0)
            g.across = g.down = 0;
        total = others + int64_t(g.across) * g.down;
    }
    // The count carried by the layout may differ from the cells really left; the smaller one is
    // kept, and never below 0.
    layout->photosPerPage = static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(layout->photosPerPage, total), 0));
}

// Centres each group that stands alone in its rows (columns), and a pair of
// groups that share their rows (columns) only with each other.
void centre(PaperLayout* layout, int rows, int32_t low, int32_t high) {
    // Groups that share rows compete for horizontal space, so `rows` selects the left edge and the
    // width; 0 selects the top edge and the height.
    auto position = [rows](CellGroup& g) -> int32_t& { return rows ? g.left : g.top; };
    auto extent = [rows](const CellGroup& g) { return rows ? widthExtent(g) : heightExtent(g); };
    for (int i = 0; i < layout->groupCount; ++i) {
        CellGroup& g = layout->groups[i];
        int other = -1;
        // An empty group answers -1 here and stays where it is.
        int n = CountOverlappingGroups(layout, i, rows, &other);
        if (n == 0) {
            // Between 100 and 1100, a group 600 long has 400 to spare and starts at 100 + 200 =
            // 300.
            position(g) = clamp32(low + (int64_t(high) - low - extent(g)) / 2);
        } else if (n == 1 && other > i) {
            // The pair is handled once, at its lower index. The partner is asked too, because it
            // may share its rows with a third group, and then neither is moved here.
            int ignored = -1;
            if (CountOverlappingGroups(layout, other, rows, &ignored) != 1)
                continue;
            CellGroup& h = layout->groups[other];
            int32_t moved = clamp32(low + (int64_t(high) - low - extent(g) - extent(h)) / 2);
            // Both groups move by the same distance, so the space between them is kept.
            int64_t delta = int64_t(moved) - position(g);
            position(g) = moved;
            position(h) = clamp32(position(h) + delta);
        }
    }
}

}  // namespace

// One cell fills the whole printable area, and the layout is marked portrait whatever the page's
// proportions.
void MakeSingleCellLayout(PaperLayout* layout, int32_t pageWidth, int32_t pageHeight, const PrintableRect& p) {
    if (!layout)
        return;
    ResetLayout(layout);
    CellGroup g = {p.left, p.top, p.right - p.left, p.bottom - p.top, pageWidth, pageHeight, 1, 1};
    AppendGroup(layout, g);
    layout->paperWidth = pageWidth;
    layout->paperHeight = pageHeight;
    layout->portrait = 1;
    layout->photosPerPage = 1;
}

void RotateLayout(PaperLayout* layout) {
    if (!layout)
        return;
    int32_t oldPaperWidth = layout->paperWidth;
    layout->portrait = layout->portrait ? 0 : 1;
    std::swap(layout->paperWidth, layout->paperHeight);
    for (int i = 0; i < layout->groupCount; ++i) {
        CellGroup& g = layout->groups[i];
        // This is a quarter turn anticlockwise: the old right edge becomes the top. On paper 4800
        // wide, a right edge at 1100 gives a top of 3700. It must be computed before the swaps
        // below, which change the values rightEdge reads. Two calls restore the paper size but
        // leave the groups turned by 180 degrees.
        int32_t newTop = clamp32(int64_t(oldPaperWidth) - rightEdge(g));
        g.left = g.top;
        g.top = newTop;
        std::swap(g.hPitch, g.vPitch);
        std::swap(g.width, g.height);
        std::swap(g.across, g.down);
    }
}

void FitLayoutToPrintable(PaperLayout* layout, int32_t, int32_t, const PrintableRect& p, int single) {
    if (!layout || layout->groupCount <= 0 || !layout->groups)
        return;
    // The smallest left and top, which may come from different groups, are moved to the printable
    // corner. All groups shift alike, so their arrangement is kept.
    int32_t minLeft = layout->groups[0].left, minTop = layout->groups[0].top;
    for (int i = 1; i < layout->groupCount; ++i) {
        minLeft = std::min(minLeft, layout->groups[i].left);
        minTop = std::min(minTop, layout->groups[i].top);
    }
    for (int i = 0; i < layout->groupCount; ++i) {
        layout->groups[i].left = clamp32(int64_t(layout->groups[i].left) + p.left - minLeft);
        layout->groups[i].top = clamp32(int64_t(layout->groups[i].top) + p.top - minTop);
    }
    // The counts are measured from the group's position to the printable edges, so the shift has
    // to come first.
    if (layout->groupCount == 1)
        maximizeSingleGroup(layout, p);
    if (single && layout->groupCount == 1) {
        CellGroup& g = layout->groups[0];
        // A cell too large for the printable area would be trimmed away and leave the page empty,
        // so it is resized to that area. Both sides change even if only one was too long.
        if (int64_t(g.left) + g.width > p.right || int64_t(g.top) + g.height > p.bottom) {
            g.left = p.left;
            g.width = p.right - p.left;
            g.top = p.top;
            g.height = p.bottom - p.top;
        }
    }
    // Trimming comes before centring because the extents depend on the final rows and columns.
    dropWhatDoesNotFit(layout, p);
    centre(layout, 1, p.left, p.right);
    centre(layout, 0, p.top, p.bottom);
}

// The answer is -1 for an invalid or empty group, else the number of other non-empty groups
// sharing its rows (or columns). `first` gets the lowest index among them, or -1.
int CountOverlappingGroups(const PaperLayout* layout, int group, int rows, int* first) {
    if (first)
        *first = -1;
    if (!layout || group < 0 || group >= layout->groupCount || emptyGroup(layout->groups[group]))
        return -1;
    const CellGroup& g = layout->groups[group];
    int count = 0;
    for (int i = 0; i < layout->groupCount; ++i) {
        const CellGroup& h = layout->groups[i];
        if (i == group || emptyGroup(h))
            continue;
        // Edges that merely touch do not overlap: a group ending at 500 and one starting at 500
        // share no row.
        bool overlap = rows ? g.top < bottomEdge(h) && h.top < bottomEdge(g)
                            : g.left < rightEdge(h) && h.left < rightEdge(g);
        if (!overlap)
            continue;
        if (count++ == 0 && first)
            *first = i;
    }
    return count;
}

int DistributeCells(int32_t a, int32_t b, int32_t c, int32_t n, double scale, int32_t* start, int32_t* cellSize,
                    int32_t* cellPitch) {
    // Written as a negated comparison so that NaN is refused as well.
    if (!(scale > 1e-6))
        return -1;
    double g = 1.0 / scale;
    // `scale` is layout units per target pixel. The cell size, margin and gap are rounded
    // separately; a gap that comes out negative becomes 0.
    int64_t h = roundHalfUp(g * b);
    int64_t l = roundHalfUp(g * a);
    int64_t m = roundHalfUp(g * c) - h;
    if (m < 1)
        m = 0;
    int64_t o = int64_t(n - 1) * m;
    int64_t r = n * h + 2 * l + o;
    // The full length, with a margin at both ends, is rounded only once and serves as the measure
    // for r, the sum of the rounded parts, whose errors grow with the number of cells.
    int64_t t = roundHalfUp(g * (double(b) + double(c) * (n - 1) + 2.0 * a));
    if (std::llabs(r - t) > 1) {
        // The cell changes by one pixel only if that brings the sum closer. At scale 10 with
        // margin 4, cell and pitch 104 and 3 cells, the parts give 30 but the total is 32; cells
        // of 11 give 33, which is nearer, so 11 is used.
        int64_t h2 = t < r ? h - 1 : h + 1;
        if (std::llabs(n * h2 + 2 * l + o - t) < std::llabs(r - t))
            h = h2;
    }
    // What remains at the far end after the cells, the gaps and the near margin. The start is the
    // mean of both margins, which centres the run: 5 and 8 give 6.
    int64_t v = t - n * h - o - l;
    if (v < 0)
        v = 0;
    if (start)
        *start = clamp32((l + v) >> 1);
    if (cellSize)
        *cellSize = clamp32(h);
    // Built from the gap and the adjusted cell, so a corrected cell size does not eat into the
    // gap.
    if (cellPitch)
        *cellPitch = clamp32(m + h);
    return 0;
}

namespace {

struct Edges {
    int64_t left, top, right, bottom;
};

// Adjacent cells that overlap after rounding are split between them, then
// each cell is kept inside the target.
void separate(std::vector<Edges>& e, int64_t width, int64_t height) {
    for (std::size_t i = 0; i < e.size(); ++i) {
        for (std::size_t j = i + 1; j < e.size(); ++j) {
            Edges& a = e[i];
            Edges& b = e[j];
            // The cells must share more than a sliver of height, so diagonal neighbours are not
            // cut. With a right edge of 105 and a left edge of 100, c is 2 and both edges come to
            // 102. Cells that only touch also qualify, and the first gives up one pixel.
            if (a.left < b.left && a.right >= b.left && b.top < a.bottom - 2 && a.top < b.bottom - 2) {
                int64_t c = (a.right - b.left) / 2;
                a.right -= c + 1;
                b.left += c;
            }
            // After a horizontal split the first cell's right edge no longer passes the second's
            // left, so this test fails and a pair is cut in one direction at most.
            if (a.top < b.top && a.bottom >= b.top && b.left < a.right && a.left < b.right) {
                int64_t c = (a.bottom - b.top) / 2;
                a.bottom -= c + 1;
                b.top += c;
            }
        }
        // Cell i has met all later cells by now and is not compared again, so limiting it here
        // cannot disturb another split.
        Edges& a = e[i];
        a.left = std::max<int64_t>(a.left, 0);
        a.top = std::max<int64_t>(a.top, 0);
        a.right = std::min<int64_t>(a.right, width - 1);
        a.bottom = std::min<int64_t>(a.bottom, height - 1);
    }
}

}  // namespace

int PlaceCellsOnPage(const PaperLayout* layout, std::vector<CellRect>* cells, int32_t width, int32_t height,
                     int32_t pageWidth, int32_t pageHeight) {
    // Cleared before the checks, so a failed call leaves an empty list rather than old cells.
    if (cells)
        cells->clear();
    if (!layout || !cells || layout->paperWidth == 0 || layout->paperHeight == 0 || width <= 0 || height <= 0 ||
        pageWidth <= 0 || pageHeight <= 0)
        return 0;
    // One scale for both directions, from the ratio of the areas: a page of 4800 x 6000 units on
    // 480 x 600 pixels gives 10. If the proportions differ, it is the geometric mean of the two
    // axis scales.
    double scale = std::sqrt((double(pageWidth) * pageHeight) / (double(width) * height));
    std::vector<Edges> edges;
    for (int gi = 0; gi < layout->groupCount && layout->groups; ++gi) {
        const CellGroup& g = layout->groups[gi];
        // A group without size ends the list, while one with a size but no cells is only skipped.
        if (g.width == 0 || g.height == 0)
            break;
        if (g.across <= 0 || g.down <= 0)
            continue;
        int32_t x0 = 0, cw = 0, cp = 0, y0 = 0, ch = 0, rp = 0;
        if (DistributeCells(g.left, g.width, g.hPitch, g.across, scale, &x0, &cw, &cp) != 0 ||
            DistributeCells(g.top, g.height, g.vPitch, g.down, scale, &y0, &ch, &rp) != 0)
            return 0;
        for (int k = 0; k < g.down; ++k) {
            for (int i = 0; i < g.across; ++i) {
                if (edges.size() >= std::size_t(kMaxCellsPerPage))
                    break;
                // Cells are stored row by row from the left, group after group; a cell's index in
                // the result follows this order.
                int64_t left = x0 + int64_t(i) * cp, top = y0 + int64_t(k) * rp;
                edges.push_back(Edges{left, top, left + cw, top + ch});
            }
        }
    }
    separate(edges, width, height);
    for (const Edges& e : edges)
        cells->push_back(CellRect{clamp32(e.left), clamp32(e.top), clamp32(e.right - e.left), clamp32(e.bottom - e.top)});
    return 1;
}

int PlaceCells(const PaperLayout* layout, std::vector<CellRect>* cells, int32_t width, int32_t height) {
    // Passing the null on lets the common function clear the list and answer 0.
    if (!layout)
        return PlaceCellsOnPage(layout, cells, width, height, 0, 0);
    return PlaceCellsOnPage(layout, cells, width, height, layout->paperWidth, layout->paperHeight);
}

int ComputeCellRects(const PaperLayout* layout, std::vector<CellRect>* cells, int portrait, int32_t width,
                     int32_t height) {
    if (portrait)
        return PlaceCells(layout, cells, width, height);
    // For landscape the cells are placed on the upright page, with width and height exchanged, and
    // then mirrored across the diagonal. A cell at (10, 200) comes to (200, 10), so the cell order
    // is kept but runs down the columns.
    int placed = PlaceCells(layout, cells, height, width);
    if (placed)
        TransposeCells(cells->data(), static_cast<int>(cells->size()));
    return placed;
}

void TransposeCells(CellRect* cells, int count) {
    for (int i = 0; cells && i < count; ++i) {
        std::swap(cells[i].x, cells[i].y);
        std::swap(cells[i].width, cells[i].height);
    }
}

namespace {

// The change of one side: even, rounded towards a smaller cell when
// shrinking and a larger one when growing.
int64_t sideChange(int percent, int32_t size) {
    double s = (100 - percent) * double(size) * 0.01;
    int64_t n = 0;
    if (percent <= 100) {
        // At 90 percent a side of 107 should lose 10.7, which rounds to 11 and is made 12, leaving
        // 95.
        n = roundHalfUp(s);
        if (n % 2 != 0)
            n += 1;
    } else {
        // The change is negative here and the cast cuts towards zero, so subtracting 0.5 rounds it
        // away from zero. At 110 percent a side of 107 gives -10.7, then -11, made -12, and grows
        // to 119.
        n = static_cast<int64_t>(s - 0.5);
        if (n % 2 != 0)
            n -= 1;
    }
    return n;
}

}  // namespace

void ScaleCells(CellRect* cells, int count, int percent) {
    for (int i = 0; cells && i < count; ++i) {
        CellRect& c = cells[i];
        int64_t nx = sideChange(percent, c.width);
        // The change is even, so half of it is exact and the cell keeps its centre. A side never
        // shrinks below 1.
        c.x = clamp32(c.x + nx / 2);
        c.width = clamp32(std::max<int64_t>(int64_t(c.width) - nx, 1));
        int64_t ny = sideChange(percent, c.height);
        c.y = clamp32(c.y + ny / 2);
        c.height = clamp32(std::max<int64_t>(int64_t(c.height) - ny, 1));
    }
}

}  // namespace print
