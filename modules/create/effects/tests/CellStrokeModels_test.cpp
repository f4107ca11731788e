// The cell and stroke effects against small independent models of their
// formulas: the same random sequence, the same pixels, byte for byte.
#define LH_MSVC_RAND
#include "crt/crt.h"

#include "EffectDibs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace fxt;

namespace {

// Pixels as (blue, green, red) triples in stored row order.
struct Image {
    // n is the bytes per pixel, 3 for colour and 1 for 8-bit grey, and at() steps by it.
    int w = 0, h = 0, n = 3;
    std::vector<int> px;

    int& at(int x, int row, int c) { return px[(SIZE_T(row) * w + x) * n + c]; }
    int at(int x, int row, int c) const { return px[(SIZE_T(row) * w + x) * n + c]; }
};

Image read(HGLOBAL dib) {
    DibAccessor a(dib);
    Image img{a.Width(), a.Height(), a.BitsPerPixel() / 8, {}};
    img.px.resize(SIZE_T(img.w) * img.h * img.n);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
            for (int c = 0; c < img.n; ++c)
                img.at(x, y, c) = a.Row(y)[x * img.n + c];
    return img;
}

// The first differing byte, or an empty string.
std::string firstDifference(const Image& got, const Image& want) {
    for (int y = 0; y < want.h; ++y)
        for (int x = 0; x < want.w; ++x)
            for (int c = 0; c < want.n; ++c)
                if (got.at(x, y, c) != want.at(x, y, c))
                    return "at " + std::to_string(x) + "," + std::to_string(y) + " channel " + std::to_string(c) +
                           ": " + std::to_string(got.at(x, y, c)) + " instead of " + std::to_string(want.at(x, y, c));
    return "";
}

// rgb is red first while Image is blue first, hence the index 2 - k below. The position may lie
// past the right or bottom edge.
struct Seed {
    int x, y, rgb[3];
};

// Seeds of a square grid of spacing p, each the mean of the source within `box`.
std::vector<Seed> seeds(const Image& src, int p, int box, bool jitter, int& cols, int& rows) {
    cols = src.w / p + 1;
    rows = src.h / p + 1;
    std::vector<Seed> out;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            Seed s{};
            // x is drawn before y, and a seed outside the picture still uses its draws; any other
            // order would shift the random sequence for the seeds after it.
            s.x = c * p + rand() % p;
            s.y = r * p + rand() % p;
            long sum[3] = {}, count = 0;
            // Box pixels beyond the edges enter neither sum nor count. A seed whose whole box is
            // outside gets black instead of a division by zero.
            for (int y = s.y - box; y <= s.y + box; ++y)
                for (int x = s.x - box; x <= s.x + box; ++x)
                    if (x >= 0 && y >= 0 && x < src.w && y < src.h) {
                        for (int k = 0; k < 3; ++k)
                            sum[k] += src.at(x, y, 2 - k);
                        ++count;
                    }
            for (int k = 0; k < 3; ++k)
                s.rgb[k] = count ? int(sum[k] / count) : 0;
            // Each channel moves by -50 to 49, which takes three more draws per seed, red first.
            if (jitter)
                for (int& v : s.rgb)
                    v = std::clamp(v + rand() % 100 - 50, 0, 255);
            out.push_back(s);
        }
    return out;
}

// The nearest seeds of the 3 x 3 neighbouring grid cells, from `start`.
long nearest(const std::vector<Seed>& all, int cols, int rows, int p, int w, int h, int x, int y, long start,
             std::vector<const Seed*>& near) {
    near.clear();
    // best is a squared distance that begins at the caller's limit. A closer seed replaces the
    // list and an equal one joins it. With no seed within the limit the list is empty and the
    // limit is returned.
    long best = start;
    for (int r = y / p - 1; r <= y / p + 1; ++r)
        for (int c = x / p - 1; c <= x / p + 1; ++c) {
            if (r < 0 || c < 0 || r >= rows || c >= cols)
                continue;
            const Seed& s = all[SIZE_T(r) * cols + c];
            if (s.x >= w || s.y >= h)
                continue;
            long d = long(s.x - x) * (s.x - x) + long(s.y - y) * (s.y - y);
            if (d < best)
                best = d, near.assign(1, &s);
            else if (d == best)
                near.push_back(&s);
        }
    return best;
}

// Tied seeds are averaged and truncated, so reds of 10 and 13 give 11; an empty list gives black.
void putMean(Image& out, int x, int y, const std::vector<const Seed*>& near) {
    for (int k = 0; k < 3; ++k) {
        int sum = 0;
        for (const Seed* s : near)
            sum += s->rgb[k];
        out.at(x, y, 2 - k) = near.empty() ? 0 : sum / int(near.size());
    }
}

Image crystallize(const Image& src, int level) {
    // Level 100 gives cell 33, p = 99 / 4 = 24 and box 5. Levels below 12 share the minimum cell
    // of 3, with p = 2 and box 1.
    const int cell = std::max(3, level / 3), p = cell * 3 / 4, box = std::max(1, cell / 6);
    int cols = 0, rows = 0;
    const auto all = seeds(src, p, box, false, cols, rows);
    Image out = src;
    std::vector<const Seed*> near;
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
            nearest(all, cols, rows, p, src.w, src.h, x, y, 4L * cell * cell, near);
            putMean(out, x, y, near);
        }
    return out;
}

Image pointillism(const Image& src, int level) {
    // Dots grow slowly up to level 50 and fast above it: level 50 gives 3 + 12 = 15, level 51
    // gives 18 and level 100 gives 18 + 282 = 300.
    const int dot = level <= 50 ? 3 + int(0.24271844660194175 * level) : 18 + int(5.76 * (level - 51));
    int p = 8 * dot / 10;
    if (p < 4)
        p += 1;
    const long radius = long(dot / 2) * (dot / 2);
    int cols = 0, rows = 0;
    const auto all = seeds(src, p, dot, true, cols, rows);
    Image out = src;
    std::vector<const Seed*> near;
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
            long d = nearest(all, cols, rows, p, src.w, src.h, x, y, 4L * dot * dot, near);
            // Outside the dot is white; with no seed found d is 4 * dot * dot, which is above
            // radius too. A pixel exactly on the rim of a single dot is blended half with white,
            // so a red of 100 becomes 177. Inside, or on a tie, the mean is used.
            if (d > radius || near.empty())
                for (int k = 0; k < 3; ++k)
                    out.at(x, y, k) = 255;
            else if (near.size() == 1 && d == radius)
                for (int k = 0; k < 3; ++k)
                    out.at(x, y, 2 - k) = (near[0]->rgb[k] + 255) / 2;
            else
                putMean(out, x, y, near);
        }
    return out;
}

Image wind(const Image& src, int level) {
    const bool reversed = level < 50;
    // The division truncates towards zero, so the bands mirror each other about 50: levels 34 to
    // 66 give force 1, 17 to 33 and 67 to 83 give 2, and those further out give 3.
    const int force = std::abs(int((level - 50) / 17)) + 1;
    Image out = src;
    const int w = src.w;
    for (int y = 0; y < src.h; ++y) {
        // The row is mirrored for the reversed direction, so the loop below runs one way. It
        // writes c[j] and reads from j onwards, so the values it reads are still the original
        // ones.
        std::vector<std::vector<int>> ch(src.n, std::vector<int>(w));
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < src.n; ++c)
                ch[c][reversed ? w - 1 - x : x] = src.at(x, y, c);
        for (int j = 0; j <= w - 2; ++j) {
            if (force == 3) {
                // f is limited so that j + f + 1 stays within the row; the draw is made even where
                // the limit is zero.
                int f = std::min(rand() % 20, w - 2 - j);
                for (auto& c : ch)
                    c[j] = (c[j + f + 1] + c[j + f]) / 2;
                continue;
            }
            int g = std::min(rand() % (force == 1 ? 10 : 40), w - 1 - j), h = g;
            if (g >= 2) {
                // A step above 100 in channel 0 (blue, or the grey byte) ends the streak for all
                // channels. With g = 5 and the first such step between j + 2 and j + 3, steps
                // stops at 2 and h is 2; without one steps reaches 4 and h is 5.
                int steps = 0;
                while (steps < g - 1 && std::abs(ch[0][j + steps + 1] - ch[0][j + steps]) <= 100)
                    ++steps;
                h = steps == g - 1 ? g : steps;
            }
            if (h < 1)
                continue;
            for (auto& c : ch) {
                int sum = 0;
                for (int i = j; i < j + h; ++i)
                    sum += c[i];
                // The maximum lets a streak lighten a pixel but not darken it, unlike the plain
                // mean of force 3.
                c[j] = std::max(c[j], sum / h);
            }
        }
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < src.n; ++c)
                out.at(x, y, c) = ch[c][reversed ? w - 1 - x : x];
    }
    return out;
}

// Cross strokes in top-down coordinates (row = h - 1 - y).
Image crossStrokes(const Image& src, int level) {
    // v is the stroke length: 5 at level 0, 9 at 49, 10 at 50 and 60 at 100. It must stay above 2,
    // because the loops below advance by v - 2.
    const int v = level < 50 ? level / 10 + 5 : level - 40, w = src.w, h = src.h;
    Image out = src;
    std::fill(out.px.begin(), out.px.end(), 0);
    // A stroke can paint black, so a zero in out does not show that a pixel is bare; this mark
    // does.
    std::vector<char> covered(SIZE_T(w) * h, 0);
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h; };
    auto stroke = [&](int x0, int y0, int dir) {
        // The side weights swap with the direction, against 256 for the centre line. A stroke of
        // length 5 wholly inside has the divisor 5 * 256 + 4 * (235 + 51) = 2424.
        const int right = dir > 0 ? 235 : 51, left = dir > 0 ? 51 : 235;
        // A weighted mean over the band's pixels inside the picture.
        long sum[3] = {}, divisor = 0;
        auto take = [&](int x, int y, int weight) {
            if (!inside(x, y))
                return;
            divisor += weight;
            for (int c = 0; c < 3; ++c)
                sum[c] += long(weight) * src.at(x, h - 1 - y, c);
        };
        for (int i = 0; i < v; ++i) {
            take(x0 + dir * i, y0 + i, 256);
            if (i < v - 1) {
                take(x0 + dir * i + 1, y0 + i, right);
                take(x0 + dir * i - 1, y0 + i, left);
            }
        }
        // A band with no pixel inside the picture leaves before the three jitter draws and so does
        // not advance the random sequence.
        if (divisor <= 0)
            return;
        int colour[3], jitter[3];
        for (int c = 0; c < 3; ++c)
            colour[c] = int(sum[c] / divisor);
        for (int c = 0; c < 3; ++c)
            jitter[c] = std::clamp(colour[c] + rand() % 50 - 25, 0, 255);
        auto put = [&](int x, int y, const int* col, double factor) {
            if (!inside(x, y))
                return;
            // Overlapping strokes keep the lighter value of each channel, so a later stroke cannot
            // darken an earlier one.
            for (int c = 0; c < 3; ++c) {
                int& p = out.at(x, h - 1 - y, c);
                p = std::max(p, std::min(255, int(col[c] * factor)));
            }
            covered[SIZE_T(y) * w + x] = 1;
        };
        for (int i = 0; i < v; ++i) {
            const int x = x0 + dir * i, y = y0 + i;
            // The centre and right pixels take the mean colour and the left one the jittered
            // colour. The factors are about 1.1 and 1.014; truncation turns 100 into 109 and 101.
            put(x, y, colour, 72089 / 65536.0);
            put(x + 1, y, colour, 66453 / 65536.0);
            put(x - 1, y, jitter, 72089 / 65536.0);
        }
    };
    for (int e = -(h + v) / 3; e <= (w + v) / 3; ++e) {
        const int q = rand() % v;
        for (int k = 1;; ++k) {
            // q shifts a whole line of strokes along its diagonal and b nudges a single stroke. b
            // is drawn before the position is tested, so skipped strokes and the one that ends the
            // loop use a draw as well.
            const int b = rand() % 2, x = 3 * e + q + k * (v - 2) + b, y = -2 * v + q + k * (v - 2) + b;
            if (x >= w || y >= h)
                break;
            if (x >= -v)
                stroke(x, y, 1);
        }
    }
    const int total = (w + v) / 3 + (h + v) / 3;
    for (int i = 0; i <= total; ++i) {
        const int q = rand() % v;
        for (int k = 1;; ++k) {
            const int b = rand() % 2, x = 3 * i - q - k * (v - 2) + b, y = -2 * v + q + k * (v - 2) + b;
            // These lines run down to the left: passing the left edge ends the line, while a start
            // beyond the right edge is skipped because later strokes may come into view.
            if (x < -v || y >= h)
                break;
            if (x <= w + v)
                stroke(x, y, -1);
        }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!covered[SIZE_T(y) * w + x])
                for (int c = 0; c < 3; ++c)
                    out.at(x, h - 1 - y, c) = src.at(x, h - 1 - y, c);
    return out;
}

using Effect = HGLOBAL (*)(HGLOBAL, int);
using Model = Image (*)(const Image&, int);

// Effect and model start from the same seed; without the second lh_srand the model would continue
// where the effect's draws ended. The source stays with the caller.
void expectSameAsModel(Effect effect, Model model, HGLOBAL source, int level, unsigned seed) {
    lh_srand(seed);
    Dib got(effect(source, level));
    ASSERT_TRUE(got);
    lh_srand(seed);
    const Image want = model(read(source), level);
    EXPECT_EQ(firstDifference(read(got.get()), want), "") << "level " << level;
}

}  // namespace

TEST(CellAndStrokeModels, CrystallizeAndPointillismFollowTheirSeedGrids) {
    // Small images, sizes that do not divide by the grid spacing, every band of levels.
    for (auto [w, h] : {std::pair{37, 23}, std::pair{5, 4}, std::pair{64, 9}}) {
        Dib src = photo(w, h);
        // 50 and 51 straddle the switch in the dot formula. At level 100 the dot grid is 240 wide,
        // so each of these pictures has a single seed, which may fall outside it.
        for (int level : {0, 9, 10, 33, 50, 51, 60, 100}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h);
            expectSameAsModel(CrystallizeEffect, crystallize, src.get(), level, 11);
            expectSameAsModel(PointillismEffect, pointillism, src.get(), level, 5);
        }
    }
}

TEST(CellAndStrokeModels, WindStreaksAndSmearsEachRowInItsDirection) {
    // Steps over 100 stop a streak; both depths; every force and direction.
    Dib colour = rgb(45, 7, [](int x, int y) { return RGB((x * 47 + y * 90) % 256, x * 5, (x % 9) * 30); });
    Dib grey = grey8(33, 5, [](int x, int y) { return (x * 71 + y * 13) % 256; });
    // The levels sit in pairs on both sides of each change of force or direction.
    for (int level : {0, 16, 17, 33, 34, 49, 50, 66, 67, 83, 84, 100}) {
        expectSameAsModel(WindEffect, wind, colour.get(), level, 3);
        expectSameAsModel(WindEffect, wind, grey.get(), level, 4);
    }
}

TEST(CellAndStrokeModels, CrossStrokesWeighTheirBandAndOnlyEverLighten) {
    // The 3 x 3 picture is smaller than the shortest stroke, which is 5 long, so its strokes are
    // clipped.
    for (auto [w, h] : {std::pair{41, 29}, std::pair{12, 70}, std::pair{3, 3}}) {
        Dib src = photo(w, h);
        for (int level : {0, 30, 49, 50, 75, 100}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h);
            expectSameAsModel(CrossStrokesEffect, crossStrokes, src.get(), level, 9);
        }
    }
}

// On pictures too small for cells the picture is two triangles split by the
// diagonal; away from the seam each pixel is the triangle's colour plus the
// octagonal light from the centre.
TEST(CellAndStrokeModels, HoneycombLightsFromTheCentre) {
    const int w = 40, h = 30;
    Dib src = uniform(w, h, RGB(90, 60, 30));
    for (int level : {90, 100}) {
        Dib out(HoneycombEffect(src.get(), level));
        ASSERT_TRUE(out);
        DibAccessor a(out.get());
        const int g = 127, f = std::min(w, h) / 2, cx = w / 2, cy = h / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The seam from (0, 0) to (w - 1, h - 1) (width 5 or 6) reaches three pixels either side.
                if (std::abs(y - (h - 1) * x / double(w - 1)) < 4.5)
                    continue;
                int add = 0;
                if (x >= cx - f && x < cx + f && y >= cy - f && y < cy + f) {
                    // dist is the longer offset plus about 0.414 of the shorter, truncated on the
                    // way. At x = 30, y = 15: k = 10, d = 0, int(24.14) * 0.414 gives 9, and the
                    // light is 127 - 127 * 9 / 15 = 51.
                    const int k = std::abs(x - cx), d = std::abs(y - cy);
                    const int dist = k < d ? std::abs(int(0.41421356237 * k + d))
                                           : int(std::abs(int(2.414213562373 * k + d)) * 0.41421356237);
                    if (dist <= f)
                        add = g - g * dist / f;
                }
                // y counts from the top here, while GetPixel takes the stored row, which counts
                // from the bottom.
                EXPECT_EQ(a.GetPixel(x, h - 1 - y), RGB(std::min(255, 90 + add), std::min(255, 60 + add),
                                                        std::min(255, 30 + add)))
                    << level << ": " << x << "," << y;
            }
    }
}

// A seam covers the pixels within (width + 1) / 2 of its line and no more.
// On a tall white picture split by its steep diagonal each row crosses the
// seam once: a seam without a width of its own (at least 2 on a small
// picture) darkens up to three pixels of it, the widest (6) seven, with a
// black core.
TEST(CellAndStrokeModels, HoneycombSeamsReachOnlyTheirWidth) {
    const int w = 40, h = 190;
    Dib white = uniform(w, h, RGB(255, 255, 255));
    struct Case {
        int level, across;
        bool black;
    };
    for (const Case c : {Case{68, 3, false}, Case{100, 7, true}}) {
        Dib out(HoneycombEffect(white.get(), c.level));
        ASSERT_TRUE(out);
        DibAccessor a(out.get());
        int widest = 0, black = 0;
        for (int y = 0; y < h; ++y) {
            int darkened = 0;
            for (int x = 0; x < w; ++x) {
                // Added light cannot lift white above 255, so a red below 255 marks a seam pixel.
                const int r = GetRValue(a.GetPixel(x, y));
                darkened += r < 255;
                black += r == 0;
            }
            EXPECT_GE(darkened, 1) << c.level << ": row " << y;
            widest = std::max(widest, darkened);
        }
        EXPECT_EQ(widest, c.across) << c.level;
        EXPECT_TRUE(!c.black || black > 0) << c.level << ": the wide seam's core is black";
    }
}
