/*
 * Checks the calls that combine masks, fill by mask or seed, and derive shadows and soft edges.
 * Most expectations are pixel values and counts worked out by hand; the broader tests compare two
 * routes to one result, such as a 1-bit mask with its 8-bit twin, or the library's region with the
 * plain growth written here. A mask pixel is set when it is not 0, and rows count from the bottom.
 * Placements and seeds are given in the first picture's pixels.
 */
#include "pixwork/Pixwork.h"

#include "TestDibs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

using namespace pixtest;

namespace {

// The value of a fully set mask pixel: 1 at 1 bit, otherwise 255. The callers here pass 1 or 8.
uint32_t Set(int bits) { return bits == 1 ? 1u : 255u; }

// A fixed scramble of (x, y), for pixel patterns without a visible period.
uint32_t Mix(int x, int y, uint32_t salt) {
    // Unsigned arithmetic wraps without undefined behaviour, and the same x, y and salt give the
    // same value, so a failing pattern comes back on the next run. Different salts give the image
    // and its masks unrelated patterns.
    uint32_t v = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ salt * 83492791u;
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    return v ^ (v >> 15);
}

}  // namespace

// A 10 x 6 mask and a 4 x 4 one placed at (8, 4): they share 2 x 2 pixels.
TEST(PixworkMaskOperation, ResultRectanglesAndPixels) {
    struct Case {
        // 0 joins the masks, 1 keeps what both set, 3 takes the second away from the first.
        int op;
        // The result's size depends on the operation: the intersection keeps the second mask's 4 x
        // 4 rectangle rather than shrinking to the shared 2 x 2, the union spans both at 12 x 8,
        // and the difference keeps the first mask's 10 x 6.
        int w, h;
        // The set pixels in the result. With 60 and 16 pixels sharing 4, the union has 60 + 16 - 4
        // = 72, the difference 60 - 4 = 56 and the intersection 4.
        int set;
        int x, y;      // a pixel of the result
        bool inside;   // set there
    };
    const Case cases[] = {
        {1, 4, 4, 4, 0, 0, true},     // the shared corner, at the result's origin
        {1, 4, 4, 4, 2, 2, false},    // past the first mask
        {0, 12, 8, 72, 11, 7, true},  // the union reaches the placed mask's far corner
        {0, 12, 8, 72, 11, 0, false}, // a corner neither covers
        {3, 10, 6, 56, 8, 4, false},  // removed by the second
        {3, 10, 6, 56, 7, 4, true},
    };
    for (int bits : {1, 8})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "bits " << bits << " op " << c.op);
            Owned a = Make(10, 6, bits, [&](int, int) { return Set(bits); });
            Owned b = Make(4, 4, bits, [&](int, int) { return Set(bits); });
            Owned r = ProcessMaskOperation(a, b, 8, 4, c.op);
            ASSERT_NE(r.get(), nullptr);
            EXPECT_EQ(Bits(r), bits);
            EXPECT_EQ(Width(r), c.w);
            EXPECT_EQ(Height(r), c.h);
            EXPECT_EQ(Count(r, [](uint32_t v) { return v != 0; }), c.set);
            EXPECT_EQ(Pixel(r, c.x, c.y) != 0, c.inside);
        }
}

TEST(PixworkMaskOperation, UnionWithNegativePlacementStartsAtTheUnionsCorner) {
    Owned a = Make(4, 4, 1, [](int x, int y) { return uint32_t(x == 0 && y == 0); });
    Owned b = Make(2, 2, 1, [](int, int) { return 1u; });
    // Here b covers x -3 to -2 and y -1 to 0, and a covers 0 to 3 both ways, so the union is 7 x 5
    // and starts at (-3, -1). A pixel of a therefore moves by (3, 1) in the result.
    Owned r = ProcessMaskOperation(a, b, -3, -1, 0);
    ASSERT_EQ(Width(r), 7);
    ASSERT_EQ(Height(r), 5);
    EXPECT_EQ(Pixel(r, 0, 0), 1u);  // b's bottom-left
    EXPECT_EQ(Pixel(r, 3, 1), 1u);  // a's bottom-left
    EXPECT_EQ(Pixel(r, 1, 1), 1u);  // b's top-right
    // This is (-1, 0) in a's coordinates, in the gap between the two masks.
    EXPECT_EQ(Pixel(r, 2, 1), 0u);
    EXPECT_EQ(Pixel(r, 4, 1), 0u);
}

TEST(PixworkMaskOperation, SoftValuesCombineAndBadInputsGiveNull) {
    Owned a = Grey(2, 1, 200);
    Owned b = Grey(2, 1, 100);
    Owned both = ProcessMaskOperation(a, b, 0, 0, 1);
    Owned either = ProcessMaskOperation(a, b, 0, 0, 0);
    Owned less = ProcessMaskOperation(a, b, 0, 0, 3);
    // Soft values are not multiplied: the intersection takes the smaller value, 100, and the union
    // the larger, 200.
    EXPECT_EQ(Pixel(both, 0, 0), 100u);
    EXPECT_EQ(Pixel(either, 1, 0), 200u);
    // The second mask counts inverted: 255 - 100 = 155, which is smaller than 200.
    EXPECT_EQ(Pixel(less, 0, 0), 155u);
    // Operation 2 is refused, although it lies between accepted codes.
    EXPECT_EQ(ProcessMaskOperation(a, b, 0, 0, 2), nullptr);
    Owned colour = Solid(2, 1, 0xFFFFFF);
    EXPECT_EQ(ProcessMaskOperation(colour, b, 0, 0, 1), nullptr);
    EXPECT_EQ(ProcessMaskOperation(a, nullptr, 0, 0, 1), nullptr);
}

TEST(PixworkFillColor, PaintsInsideOrOutsideThePlacedMask) {
    Owned img = Grey(6, 4, 10);
    Owned m = Make(2, 2, 1, [](int, int) { return 1u; });
    Owned inside = ProcessFillColor(img, m, POINT{3, 1}, 0x808080, 1);
    // Flag 0 paints whatever the placed mask does not set, including the image beyond the mask's
    // rectangle.
    Owned outside = ProcessFillColor(img, m, POINT{3, 1}, 0x808080, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool in = x >= 3 && x < 5 && y >= 1 && y < 3;
            EXPECT_EQ(Pixel(inside, x, y), in ? 128u : 10u) << x << "," << y;
            EXPECT_EQ(Pixel(outside, x, y), in ? 10u : 128u) << x << "," << y;
        }
    EXPECT_EQ(Pixel(img, 3, 1), 10u);
    Owned colour = Solid(2, 2, 0);
    // RGB keeps red in the lowest byte, while Pixel reads red from the highest, so 0x0000FF goes
    // in and 0xFF0000 comes out.
    Owned red = ProcessFillColor(colour, m, POINT{0, 0}, RGB(255, 0, 0), 1);
    EXPECT_EQ(Pixel(red, 1, 1), 0xFF0000u);
}

// A 1-bit mask paints as the same mask at 8 bits (0 and 255) does, at every
// image depth, inside and outside, placed across any edge.
TEST(PixworkFillColor, OneBitMaskPaintsAsItsEightBitTwin) {
    // None of these widths is a multiple of 8, so 1-bit mask rows end inside a byte.
    const int sizes[][2] = {{1, 1}, {7, 3}, {13, 9}};
    // Covers an exact corner, overhang at the left and at the bottom, and no overlap: x = 20 is
    // past the widest image, and at y = -9 the tallest mask ends just below row 0.
    const POINT places[] = {{0, 0}, {-3, 2}, {5, -4}, {20, 0}, {0, -9}};
    for (const auto& is : sizes)
        for (int bits : {24, 8})
            for (const auto& ms : sizes) {
                Owned img = Random(is[0], is[1], bits, 7);
                // Sets about two thirds of the pixels, so set and clear ones mix within single
                // mask bytes.
                auto on = [](int x, int y) { return Mix(x, y, 9) % 3 != 0; };
                Owned m1 = Make(ms[0], ms[1], 1, [&](int x, int y) { return on(x, y) ? 1u : 0u; });
                Owned m8 = Make(ms[0], ms[1], 8, [&](int x, int y) { return on(x, y) ? 255u : 0u; });
                for (const POINT& at : places)
                    for (int flag : {1, 0}) {
                        SCOPED_TRACE(testing::Message() << is[0] << "x" << is[1] << " bits " << bits << " mask "
                                                        << ms[0] << "x" << ms[1] << " at " << at.x << "," << at.y
                                                        << " flag " << flag);
                        Owned fast = ProcessFillColor(img, m1, at, RGB(200, 40, 90), flag);
                        Owned plain = ProcessFillColor(img, m8, at, RGB(200, 40, 90), flag);
                        ASSERT_NE(fast.get(), nullptr);
                        EXPECT_TRUE(SamePixels(fast, plain));
                        // Stricter than the pixel comparison: the whole blocks must agree, header
                        // and row padding included.
                        EXPECT_EQ(Bytes(fast), Bytes(plain));
                    }
            }
}

// Left half red, right half blue, one reddish pixel within tolerance and a
// wall of green splitting the bottom row.
TEST(PixworkSeedFill, WandAndSeedFillFollowTheTwoColourRegion) {
    auto picture = [](int x, int y) -> uint32_t {
        if (x == 2 && y == 3)
            return 0xE01010;  // within 32 of red in every channel
        return x < 5 ? 0xFF0000u : 0x0000FFu;
    };
    Owned img = Make(10, 4, 24, picture);
    // The reddish pixel differs from the seed by 255 - 224 = 31 in red and 16 in green and blue,
    // so a tolerance of 32 takes it in.
    Owned wand = CreateMagicMaskFromDib(img, 1, 1, 1, 32, 32, 32);
    ASSERT_NE(wand.get(), nullptr);
    EXPECT_EQ(Bits(wand), 1);
    EXPECT_EQ(Width(wand), 10);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(Pixel(wand, x, y), x < 5 ? 1u : 0u) << x << "," << y;

    HGLOBAL fillImage = nullptr, fillMask = nullptr;
    // The seed lies in the blue half, so the region is 5 x 4 = 20 pixels and the red half keeps
    // its colour.
    ASSERT_NE(ProcessSeedFill(img, nullptr, 7, 0, 1, 32, 32, 32, RGB(0, 255, 0), &fillImage, &fillMask), 0);
    Owned fi(fillImage), fm(fillMask);
    EXPECT_EQ(Width(fi), 10);
    EXPECT_EQ(Pixel(fi, 7, 0), 0x00FF00u);
    EXPECT_EQ(Pixel(fi, 2, 0), 0xFF0000u);
    EXPECT_EQ(Count(fm, [](uint32_t v) { return v != 0; }), 20);

    // Tight tolerances leave the reddish pixel out.
    Owned tight = CreateMagicMaskFromDib(img, 0, 0, 1, 0, 0, 0);
    EXPECT_EQ(Pixel(tight, 2, 3), 0u);
    // 20 red pixels less the reddish one. It sits in the top row, so leaving it out cuts off no
    // other pixel.
    EXPECT_EQ(Count(tight, [](uint32_t v) { return v != 0; }), 19);
}

TEST(PixworkSeedFill, LayerMaskBoundsTheRegionAndBadCallsFail) {
    Owned img = Solid(8, 2, 0x202020);
    // A transparent column at x 4 stops the growth.
    Owned mask = Make(8, 2, 8, [](int x, int) { return x == 4 ? 0u : 255u; });
    HGLOBAL fi = nullptr, fm = nullptr;
    ASSERT_NE(ProcessSeedFill(img, mask, 0, 0, 1, 32, 32, 32, 0xFFFFFF, &fi, &fm), 0);
    Owned a(fi), b(fm);
    // Four columns of two rows lie left of the transparent one. The three columns to its right
    // have the seed's colour but cannot be reached.
    EXPECT_EQ(Count(b, [](uint32_t v) { return v != 0; }), 8);

    Owned small = Grey(3, 3, 255);
    EXPECT_EQ(ProcessSeedFill(img, small, 0, 0, 1, 32, 32, 32, 0, &fi, &fm), 0);
    // fi still held the handle of the successful call, so null here shows that a refused call
    // clears it.
    EXPECT_EQ(fi, nullptr);
    // Column 8 is one past the last of an 8-wide image; the next call puts the seed one row below
    // the picture.
    EXPECT_EQ(ProcessSeedFill(img, nullptr, 8, 0, 1, 32, 32, 32, 0, &fi, &fm), 0);
    EXPECT_EQ(ProcessSeedFill(img, nullptr, 0, -1, 1, 32, 32, 32, 0, &fi, &fm), 0);
    // This argument is 1 in the successful calls; 7 is refused.
    EXPECT_EQ(CreateMagicMaskFromDib(img, 0, 0, 7, 32, 32, 32), nullptr);
}

namespace {

// The region grown pixel by pixel, breadth first: each pixel joins when a
// four-neighbour has and its channels lie within the tolerances of the seed's.
std::vector<bool> PlainRegion(HGLOBAL img, HGLOBAL mask, int sx, int sy, const int tol[3]) {
    // The seed must lie inside the image, and a mask must have the image's size, because both are
    // read at the same coordinates without a check. A null mask bounds nothing.
    const int w = Width(img), h = Height(img), bits = Bits(img);
    std::vector<bool> in(size_t(w) * h, false);
    const uint32_t ref = Pixel(img, sx, sy);
    auto fits = [&](int x, int y) {
        // A mask value other than 0 lets the pixel through, however faint it is.
        if (mask && Pixel(mask, x, y) == 0)
            return false;
        const uint32_t p = Pixel(img, x, y);
        // An 8-bit image has a single channel and uses the first tolerance alone.
        if (bits == 8)
            return std::abs(int(p) - int(ref)) <= tol[0];
        for (int ch = 0; ch < 3; ++ch) {
            const int shift = 16 - 8 * ch;  // red, green, blue
            // The comparison is with the seed, not with the neighbour the growth came from, so
            // small steps cannot add up: from a seed of 100 with tolerance 32, 130 joins, but a
            // 160 beside it does not.
            if (std::abs(int((p >> shift) & 0xFF) - int((ref >> shift) & 0xFF)) > tol[ch])
                return false;
        }
        return true;
    };
    // The seed has to pass as well. If the mask clears it or the first tolerance is negative, the
    // region is empty.
    if (!fits(sx, sy))
        return in;
    std::vector<std::pair<int, int>> queue{{sx, sy}};
    // Pixels are marked when queued, not when visited. Otherwise two neighbours could queue the
    // same pixel twice.
    in[size_t(sy) * w + sx] = true;
    // The queue grows inside the loop, so its size must be read again on each pass.
    for (size_t q = 0; q < queue.size(); ++q) {
        // Copies the pair: a reference into the vector could dangle once emplace_back reallocates
        // it.
        const auto [x, y] = queue[q];
        const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto& n : next) {
            // The bounds come first because the index into in and the pixel reads in fits are
            // valid only inside the picture.
            if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h || in[size_t(n[1]) * w + n[0]] || !fits(n[0], n[1]))
                continue;
            in[size_t(n[1]) * w + n[0]] = true;
            queue.emplace_back(n[0], n[1]);
        }
    }
    return in;
}

}  // namespace

// Mazes of three levels per channel, so that every channel's tolerance and the
// layer mask decide which ways the region may take; every image depth, mask
// depth, odd and one-pixel sizes, seeds on corners and inside.
TEST(PixworkSeedFill, RegionMatchesThePlainPixelByPixelGrowth) {
    // The widths fall short of, meet and pass multiples of 8, 32 and 64, and the one-pixel sizes
    // leave no neighbour on some sides.
    const int sizes[][2] = {{1, 1}, {1, 9}, {9, 1}, {13, 7}, {33, 17}, {64, 5}, {71, 40}};
    // Chosen against the levels below, which lie 30, 80 and 110 apart: 0 joins equal values, 32
    // and 40 also join 100 with 130, 100 excludes just the pair 100 and 210, and 255 joins them
    // all. The -1 lets nothing fit, not even the seed.
    const int tolerances[][3] = {{0, 0, 0}, {32, 32, 32}, {255, 0, 40}, {0, 40, 255}, {100, 100, 100}, {-1, 0, 0}};
    const int levels[3] = {100, 130, 210};
    int nonTrivial = 0;
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        for (int bits : {24, 8}) {
            Owned img = Make(w, h, bits, [&](int x, int y) {
                const uint32_t m = Mix(x, y, 1);
                if (bits == 8)
                    return uint32_t(levels[m % 3]);
                // The three lowest base-3 digits of m choose the channels independently: m = 5 has
                // the digits 2, 1, 0 and gives 210, 130, 100.
                return uint32_t(levels[m % 3]) << 16 | uint32_t(levels[(m / 3) % 3]) << 8 | levels[(m / 9) % 3];
            });
            // Open pixels get 1 to 255, so faint mask values are tested as well; about a fifth of
            // the pixels are closed.
            Owned mask8 = Make(w, h, 8, [](int x, int y) { return Mix(x, y, 2) % 5 == 0 ? 0u : 1 + Mix(x, y, 3) % 255; });
            Owned mask1 = Make(w, h, 1, [](int x, int y) { return Mix(x, y, 4) % 6 == 0 ? 0u : 1u; });
            // Closed or not, these pixels are used as seeds, so empty regions are compared too. In
            // the 1 x 1 picture the four coincide.
            const int seeds[][2] = {{0, 0}, {w - 1, h - 1}, {w / 2, h / 2}, {w - 1, 0}};
            for (HGLOBAL mask : {HGLOBAL(nullptr), mask8.get(), mask1.get()})
                for (const auto& tol : tolerances)
                    for (const auto& seed : seeds) {
                        SCOPED_TRACE(testing::Message() << w << "x" << h << " bits " << bits << " mask "
                                                        << (mask ? Bits(mask) : 0) << " tol " << tol[0] << ","
                                                        << tol[1] << "," << tol[2] << " seed " << seed[0] << ","
                                                        << seed[1]);
                        // Both entry points must give the same region; which one runs depends on
                        // whether there is a layer mask.
                        Owned got = mask ? ProcessSeedRegion(img, mask, seed[0], seed[1], 1, tol[0], tol[1], tol[2])
                                         : CreateMagicMaskFromDib(img, seed[0], seed[1], 1, tol[0], tol[1], tol[2]);
                        ASSERT_NE(got.get(), nullptr);
                        const std::vector<bool> want = PlainRegion(img, mask, seed[0], seed[1], tol);
                        // Differences are summed and checked once, so a wrong region gives one
                        // failure instead of one per pixel.
                        int differing = 0, taken = 0;
                        for (int y = 0; y < h; ++y)
                            for (int x = 0; x < w; ++x) {
                                differing += (Pixel(got, x, y) != 0) != want[size_t(y) * w + x];
                                taken += want[size_t(y) * w + x];
                            }
                        EXPECT_EQ(differing, 0);
                        // Counts the comparisons, out of 7 * 2 * 3 * 6 * 4 = 1008, whose region is
                        // more than the seed and less than the whole picture.
                        nonTrivial += taken > 1 && taken < w * h;
                    }
        }
    }
    // The mazes must branch, or the comparison shows little.
    EXPECT_GT(nonTrivial, 100);
}


TEST(PixworkSeedFill, AMaskThatSetsEveryPixelBoundsNothingAndOneHoleStillCounts) {
    // Grey with red specks and a red wall with one gap: the region winds around them.
    Owned img = Make(37, 11, 24, [](int x, int y) {
        // Red is 0xC0 - 0x20 = 160 away from the grey, far beyond the tolerance of 32. The wall at
        // x = 20 is open at y = 6 alone, so the right side is reached through that one pixel.
        return (x % 6 == 3 && y % 4 == 1) || (x == 20 && y != 6) ? 0xC00000u : 0x202020u;
    });
    auto region = [&](HGLOBAL mask) {
        return Owned(ProcessSeedRegion(img, mask, 1, 1, 1, 32, 32, 32));
    };
    auto same = [](HGLOBAL a, HGLOBAL b) {
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 37; ++x)
                if (Pixel(a, x, y) != Pixel(b, x, y))
                    return false;
        return true;
    };
    Owned bare = region(nullptr);
    ASSERT_NE(bare.get(), nullptr);
    const int grown = Count(bare, [](uint32_t v) { return v != 0; });
    ASSERT_GT(grown, 30);
    // The 8-bit mask holds 1 throughout, the faintest value that still counts as set.
    Owned opaque8 = Grey(37, 11, 1), opaque1 = Make(37, 11, 1, [](int, int) { return 1u; });
    for (HGLOBAL mask : {opaque8.get(), opaque1.get()}) {
        Owned r = region(mask);
        ASSERT_NE(r.get(), nullptr);
        EXPECT_TRUE(same(r, bare));
    }
    // One hole at the last pixel of a row, in either depth, is left out.
    const int hx = 36, hy = 10;
    // The pixel must belong to the unmasked region, or the hole would change nothing and the
    // checks below would prove little.
    ASSERT_NE(Pixel(bare, hx, hy), 0u);
    Owned holed8 = Make(37, 11, 8, [&](int x, int y) { return x == hx && y == hy ? 0u : 255u; });
    Owned holed1 = Make(37, 11, 1, [&](int x, int y) { return x == hx && y == hy ? 0u : 1u; });
    for (HGLOBAL mask : {holed8.get(), holed1.get()}) {
        Owned r = region(mask);
        ASSERT_NE(r.get(), nullptr);
        EXPECT_EQ(Pixel(r, hx, hy), 0u);
        // Exactly one fewer: the hole is in the corner, and its two neighbours stay joined through
        // (35, 9), so nothing else is cut off.
        EXPECT_EQ(Count(r, [](uint32_t v) { return v != 0; }), grown - 1);
    }
    // A mask of another size still fails, opaque or not.
    Owned small = Grey(3, 3, 255);
    EXPECT_EQ(ProcessSeedRegion(img, small, 1, 1, 1, 32, 32, 32), nullptr);
}

// The text fill's directions: "down" puts the first colour on the bottom
// row, "top right" in the top-right corner.
TEST(PixworkGradientFill, DirectionsPlaceTheFirstColourAtTheStart) {
    Owned white = Solid(100, 40, 0xFFFFFF);
    // Colour follows the position between the two points, here y / 40, so row 0 is pure red and x
    // has no influence.
    Owned down = ProcessGradientFill(white, POINT{50, 0}, POINT{50, 40}, 1, 1, 0, 1, 5, RGB(255, 0, 0), RGB(0, 0, 255));
    ASSERT_NE(down.get(), nullptr);
    EXPECT_EQ(Pixel(down, 0, 0), 0xFF0000u);
    EXPECT_EQ(Pixel(down, 99, 0), 0xFF0000u);
    EXPECT_EQ(Pixel(down, 30, 20), 0x800080u);  // half way: 127.5 each, rounded up
    // At 39 / 40 of the way, red is 255 * 0.025 = 6.4, giving 0x06, and blue is 255 * 0.975 =
    // 248.6, giving 0xF9.
    EXPECT_EQ(Pixel(down, 30, 39), 0x0600F9u);
    EXPECT_EQ(Pixel(white, 0, 0), 0xFFFFFFu);

    Owned square = Solid(10, 10, 0);
    // The start point lies just past the last pixel, (9, 9), so no pixel shows the pure first
    // colour, while (0, 0) is exactly the end.
    Owned tr = ProcessGradientFill(square, POINT{10, 10}, POINT{0, 0}, 1, 1, 0, 1, 5, RGB(0, 255, 0), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(tr, 0, 0), 0x000000u);
    EXPECT_EQ(Pixel(tr, 9, 9) >> 8 & 255, 230u);  // 0.9 of the way back to the start
    EXPECT_GT(Pixel(tr, 9, 9), Pixel(tr, 5, 5));

    // Full transparency keeps the image; an 8-bit image gets grey levels.
    Owned clear = ProcessGradientFill(white, POINT{0, 0}, POINT{0, 40}, 1, 1, 100, 1, 5, 0, 0);
    EXPECT_TRUE(SamePixels(clear, white));
    Owned grey = Grey(4, 4, 0);
    Owned g = ProcessGradientFill(grey, POINT{0, 0}, POINT{4, 0}, 1, 1, 0, 1, 5, RGB(255, 255, 255), 0);
    EXPECT_EQ(Pixel(g, 0, 0), 255u);
}

TEST(PixworkFillPattern, TilesFromTheBottomLeftAtTheStrength) {
    Owned img = Solid(5, 3, 0);
    // The four pixels are 0x10, 0x20, 0x30 and 0x40 in each channel, so a shifted or flipped tile
    // shows.
    Owned pattern = Make(2, 2, 24, [](int x, int y) { return uint32_t((x + 2 * y + 1) * 0x101010); });
    Owned full = ProcessFillPattern(img, pattern, 0, 100, 0);
    // The 5 x 3 image is no multiple of the tile, which is therefore cut at the right and at the
    // top.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(Pixel(full, x, y), Pixel(pattern, x % 2, y % 2));
    Owned none = ProcessFillPattern(img, pattern, 0, 0, 0);
    EXPECT_TRUE(SamePixels(none, img));
    Owned half = ProcessFillPattern(img, pattern, 0, 50, 0);
    // Half of the pattern's 0x10 over black is 0x08.
    EXPECT_EQ(Pixel(half, 0, 0), 0x080808u);
}

// A 101 x 51 mask with a blur of 10 gives a 121 x 71 shadow.
TEST(PixworkShadow, GrowsByTheBlurOnEverySide) {
    Owned mask = Grey(101, 51, 255);
    tagParamShadow p{5, -5, int32_t(RGB(10, 20, 30)), 10, 50, 80};
    HGLOBAL image = nullptr, sm = nullptr;
    ASSERT_NE(GetShadowDib(mask, &image, &sm, &p), 0);
    Owned i(image), m(sm);
    EXPECT_EQ(Width(i), 121);
    EXPECT_EQ(Height(i), 71);
    EXPECT_EQ(Width(m), 121);
    EXPECT_EQ(Height(m), 71);
    EXPECT_EQ(Bits(m), 8);
    EXPECT_EQ(Pixel(i, 60, 35), 0x0A141Eu);
    // The middle is farther than the blur of 10 from any edge of the mask, so it stays fully set.
    EXPECT_EQ(Pixel(m, 60, 35), 255u);
    EXPECT_EQ(Pixel(m, 0, 0), 0u);
    EXPECT_GT(Pixel(m, 10, 35), 64u);  // the mask's old edge, half softened
    EXPECT_LT(Pixel(m, 10, 35), 192u);
    // image still held the earlier handle, so the null below shows that the failing call clears
    // it.
    EXPECT_EQ(GetShadowDib(nullptr, &image, &sm, &p), 0);
    EXPECT_EQ(image, nullptr);
}

TEST(PixworkSoftEdge, AnswersANewFeatheredMask) {
    Owned mask = Make(20, 20, 1, [](int x, int y) { return uint32_t(x >= 5 && x < 15 && y >= 5 && y < 15); });
    // With no width to feather, the call still converts: a new 8-bit mask, where 1 becomes 255.
    tagParamSoftEdge none{0, 0};
    Owned copy = ProcessSoftEdge(mask, &none);
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_NE(copy.get(), mask.get());
    EXPECT_EQ(Bits(copy), 8);
    EXPECT_EQ(Pixel(copy, 5, 5), 255u);
    EXPECT_EQ(Pixel(copy, 4, 5), 0u);
    tagParamSoftEdge soft{4, 1};
    Owned feathered = ProcessSoftEdge(mask, &soft);
    // The centre is farther from the edge than the feather of 4 reaches. Softening works both
    // ways: (3, 10) outside gains some value, and (5, 10) just inside loses some.
    EXPECT_EQ(Pixel(feathered, 10, 10), 255u);
    EXPECT_GT(Pixel(feathered, 3, 10), 0u);
    EXPECT_LT(Pixel(feathered, 5, 10), 255u);
}
