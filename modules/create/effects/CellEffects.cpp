// Cell effects: crystallize (109) and pointillism (110) around scattered seeds.
#define LH_MSVC_RAND
#include "crt/crt.h"

#include "Effects_p.h"

#include <algorithm>
#include <vector>

using namespace createfx;

namespace {

// Both 24-bit effects scatter seeds over a grid, colour each from the source around it, then paint
// the output from the seeds nearest each pixel. The grid reads the source only while it is built;
// the pixel loops then just query it. Crystallize turns the nearest seeds' colours into flat
// cells, while pointillism keeps them within a small radius and leaves white between. Both return
// null for another bit depth, when no output bitmap is made or on cancel.
struct Seed {
    int x, y;
    int r, g, b;
};

// One seed per cell of a square grid of spacing `p`, each coloured with the
// mean of the source within `box` of it.
struct SeedGrid {
    int spacing, cols, rows;
    std::vector<Seed> seeds;

    SeedGrid(const DibAccessor& src, int p, int box, bool jitterColour, int progressTo) : spacing(p) {
        const int w = src.Width(), h = src.Height();
        // The extra column and row cover the remainder: 100 pixels at spacing 12 give 9 columns,
        // the last starting at 96, so x / spacing is a valid column for every pixel.
        cols = w / p + 1;
        rows = h / p + 1;
        seeds.reserve(SIZE_T(cols) * rows);
        for (int r = 0; r < rows; ++r) {
            if (progressTo && r % (rows / 10 + 1) == 0)
                SetEffectProgress(progressTo * r / rows);
            for (int c = 0; c < cols; ++c) {
                Seed s{};
                // The order of the rand() calls decides the picture. A seed may land past the
                // right or bottom edge; it is stored all the same, because nearest() finds a
                // cell's seed by its index.
                s.x = c * p + rand() % p;
                s.y = r * p + rand() % p;
                int64_t sum[3] = {0, 0, 0}, n = 0;
                for (int y = std::max(0, s.y - box); y <= std::min(h - 1, s.y + box); ++y) {
                    const BYTE* row = src.Row(y);
                    for (int x = std::max(0, s.x - box); x <= std::min(w - 1, s.x + box); ++x) {
                        sum[0] += row[3 * x + 2], sum[1] += row[3 * x + 1], sum[2] += row[3 * x];
                        ++n;
                    }
                }
                // Further than `box` outside the picture no pixel is averaged; the colour starts
                // from black, and nearest() skips such a seed.
                if (n)
                    s.r = int(sum[0] / n), s.g = int(sum[1] / n), s.b = int(sum[2] / n);
                if (jitterColour) {
                    // Each channel shifts by its own -50 to 49, so the hue varies as well as the
                    // brightness.
                    s.r = std::clamp(s.r + rand() % 100 - 50, 0, 255);
                    s.g = std::clamp(s.g + rand() % 100 - 50, 0, 255);
                    s.b = std::clamp(s.b + rand() % 100 - 50, 0, 255);
                }
                seeds.push_back(s);
            }
        }
    }

    // The seeds nearest (x, y) among the 3 x 3 neighbouring cells, starting
    // from squared distance `limit`; returns that distance and fills `nearest`.
    int64_t nearest(int x, int y, int w, int h, int64_t limit, std::vector<const Seed*>& out) const {
        out.clear();
        int64_t best = limit;
        int gx = x / spacing, gy = y / spacing;
        for (int r = gy - 1; r <= gy + 1; ++r) {
            if (r < 0 || r >= rows)
                continue;
            for (int c = gx - 1; c <= gx + 1; ++c) {
                if (c < 0 || c >= cols)
                    continue;
                const Seed& s = seeds[SIZE_T(r) * cols + c];
                if (s.x >= w || s.y >= h)
                    continue;
                int64_t dx = s.x - x, dy = s.y - y, d = dx * dx + dy * dy;
                // A nearer seed restarts the list and an equal one joins it, so a pixel midway
                // between two seeds gets both. The pointers refer into `seeds` and last only as
                // long as the grid.
                if (d < best) {
                    best = d;
                    out.clear();
                    out.push_back(&s);
                } else if (d == best) {
                    out.push_back(&s);
                }
            }
        }
        return best;
    }
};

void PutMean(BYTE* p, const std::vector<const Seed*>& seeds) {
    if (seeds.empty()) {
        p[0] = p[1] = p[2] = 0;
        return;
    }
    int r = 0, g = 0, b = 0, n = int(seeds.size());
    for (const Seed* s : seeds)
        r += s->r, g += s->g, b += s->b;
    p[0] = BYTE(b / n), p[1] = BYTE(g / n), p[2] = BYTE(r / n);
}

// Dot size grows slowly, then steeply: level 0 gives 3, 50 gives 15, 51 gives 18 and 100 gives
// 300.
int PointillismDot(int level) {
    if (level <= 50)
        return 3 + int(0.24271844660194175 * level);
    return 18 + int(5.76 * (level - 51));
}

}  // namespace

HGLOBAL CrystallizeEffect(HGLOBAL dib, int level) {
    DibAccessor src(dib);
    if (src.BitsPerPixel() != 24)
        return nullptr;
    WaitCursor wait;
    // Level 50 gives cell 16, spacing 12 and box 2. The minimum of 3 keeps the spacing at 2 or
    // more, as it is a divisor.
    const int cell = std::max(3, std::clamp(level, 0, 100) / 3);
    const int spacing = cell * 3 / 4, box = std::max(1, cell / 6);
    SeedGrid grid(src, spacing, box, false, 0);
    OwnedDib out(NewDibLike(src, Pixels::Zero));
    if (!out)
        return nullptr;
    DibAccessor dst(out.get());
    const int w = src.Width(), h = src.Height();
    std::vector<const Seed*> near;
    for (int y = 0; y < h; ++y) {
        if (IsEffectCancelled())
            return nullptr;
        if (y % 16 == 0)
            SetEffectProgress(100 * y / h);
        BYTE* p = dst.Row(y);
        for (int x = 0; x < w; ++x, p += 3) {
            grid.nearest(x, y, w, h, 4LL * cell * cell, near);
            PutMean(p, near);
        }
    }
    SetEffectProgress(100);
    return out.release();
}

HGLOBAL PointillismEffect(HGLOBAL dib, int level) {
    DibAccessor src(dib);
    if (src.BitsPerPixel() != 24)
        return nullptr;
    WaitCursor wait;
    const int dot = PointillismDot(std::clamp(level, 0, 100));
    // Rounding down would crowd small dots: dot 3 gives 2, raised to 3, while dot 15 gives 12.
    int spacing = 8 * dot / 10;
    if (spacing < 4)
        ++spacing;
    const int64_t radius2 = int64_t(dot / 2) * (dot / 2);
    SeedGrid grid(src, spacing, dot, true, 10);
    OwnedDib out(NewDibLike(src, Pixels::Zero));
    if (!out)
        return nullptr;
    DibAccessor dst(out.get());
    const int w = src.Width(), h = src.Height();
    std::vector<const Seed*> near;
    for (int y = 0; y < h; ++y) {
        if (IsEffectCancelled())
            return nullptr;
        if (y % 16 == 0)
            SetEffectProgress(10 + 90 * y / h);
        BYTE* p = dst.Row(y);
        for (int x = 0; x < w; ++x, p += 3) {
            int64_t d = grid.nearest(x, y, w, h, 4LL * dot * dot, near);
            if (near.empty() || d > radius2) {
                p[0] = p[1] = p[2] = 255;
            } else if (near.size() == 1 && d == radius2) {
                const Seed* s = near[0];
                p[0] = BYTE((s->b + 255) / 2), p[1] = BYTE((s->g + 255) / 2), p[2] = BYTE((s->r + 255) / 2);
            } else {
                PutMean(p, near);
            }
        }
    }
    SetEffectProgress(100);
    return out.release();
}
