// Red-eye detection and correction on small hand-drawn images: the colour
// model, where a click finds a pupil, which regions are refused, and the
// exact pixels the correction leaves.
#include "RedEyeDetector.h"

#include "orlo/OrloDLL.h"
#include "dib/PackedDib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using enhance::HsvTriple;
using enhance::RedEyeDetector;
using enhance::RgbToHsv;

// RgbToHsv gives this colour as 23/37/88: value is 224/255, and saturation is (224-140)/224 =
// 0.375, which ends at 37 rather than 38. The detection tests rely on it neither seeding nor
// joining a region, so the background never extends a pupil's box.
constexpr COLORREF kSkin = RGB(224, 172, 140);
constexpr COLORREF kPupil = RGB(200, 30, 30);

// A 24-bit photo filled with skin; rows counted from the top in every helper.
struct Photo {
    Photo(int w, int h, COLORREF fill = kSkin) : dib(OrloDibNew(w, h, 24, 72, fill)) {}
    ~Photo() { GlobalFree(dib); }
    // The destructor frees the handle, so a copy would free the same block a second time.
    Photo(const Photo&) = delete;
    Photo& operator=(const Photo&) = delete;

    // The three bytes of a pixel lie in the order blue, green, red. There is no bounds check, so
    // callers of this, rect and disc must keep the whole shape inside the image.
    void set(int x, int y, COLORREF c) {
        DibView v(dib);
        BYTE* p = v.rowFromTop(y) + 3 * x;
        p[0] = GetBValue(c);
        p[1] = GetGValue(c);
        p[2] = GetRValue(c);
    }
    COLORREF at(int x, int y) const {
        DibView v(dib);
        const BYTE* p = v.rowFromTop(y) + 3 * x;
        return RGB(p[2], p[1], p[0]);
    }
    void rect(int left, int top, int w, int h, COLORREF c) {
        for (int y = top; y < top + h; ++y)
            for (int x = left; x < left + w; ++x)
                set(x, y, c);
    }
    // Both ends of the radius are included, so a disc is 2r+1 pixels across: radius 6 round column
    // 50 covers 44 to 56.
    void disc(int cx, int cy, int r, COLORREF c) {
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    set(x, y, c);
    }
    HGLOBAL dib;
};

bool sameHsv(const HsvTriple& a, const HsvTriple& b) {
    return a.hue == b.hue && a.saturation == b.saturation && a.value == b.value;
}

TEST(RedEyeColour, HsvIsRoundedAndHueMayReach360) {
    struct Case {
        BYTE r, g, b;
        HsvTriple hsv;
    };
    // Hue runs over 0 to 360 inclusive, saturation and value over 0 to 100. For (0, 0, 200) the
    // value is 200/255 = 78.4, stored as 78. Greys have no hue of their own and report 0.
    const Case cases[] = {
        {0, 0, 0, {0, 0, 0}},
        {128, 128, 128, {0, 0, 50}},
        {255, 0, 0, {0, 100, 100}},
        {255, 0, 2, {360, 100, 100}},  // 359.53 rounds up
        {0, 255, 0, {120, 100, 100}},
        {0, 0, 200, {240, 100, 78}},
        {200, 30, 30, {0, 85, 78}},
        {224, 172, 140, {23, 37, 88}},  // 37.5 in binary floating point lies just below,
    };
    for (const Case& c : cases) {
        const HsvTriple got = RgbToHsv(c.r, c.g, c.b);
        EXPECT_TRUE(sameHsv(got, c.hsv)) << int(c.r) << "," << int(c.g) << "," << int(c.b) << " gave " << got.hue
                                         << "/" << got.saturation << "/" << got.value;
    }
    // A hue of 360 is red to every test of the detection.
    const HsvTriple top = RgbToHsv(255, 0, 2);
    // A hue of 360 lies at the far end of the scale from 0, so a test that accepted only small
    // hues would refuse this nearly pure red.
    EXPECT_TRUE(enhance::IsSeedColour(RGB(255, 0, 2), top));
    EXPECT_TRUE(enhance::JoinsRegion(top, top));
    EXPECT_FALSE(enhance::IsRedEyeColour(0, HsvTriple{0, 60, 70})) << "black is never an eye";
}

TEST(RedEyeDetect, AClickFindsAPupilWithinFivePixels) {
    Photo photo(120, 100);
    photo.disc(50, 50, 6, kPupil);  // columns 44..56
    struct Case {
        int x, y;
        int found;
    };
    // The search reaches five pixels each way from the click. A click at x 61 looks at columns 56
    // to 66 and touches the disc's last column, while 62 starts at 57 and misses. The click at
    // (39, 45) covers columns 34 to 44 and rows 40 to 50, so it just reaches the disc's leftmost
    // pixel (44, 50).
    const Case cases[] = {{50, 50, 1}, {61, 50, 1}, {50, 39, 1}, {39, 45, 1}, {62, 50, 0}, {38, 50, 0}, {50, 62, 0},
                          {0, 0, 0}};
    for (const Case& c : cases) {
        RedEyeDetector d;
        ASSERT_EQ(d.Detect(c.x, c.y, photo.dib), c.found) << c.x << "," << c.y;
        if (c.found) {
            const RECT& b = d.Box();
            // The box is the region with two pixels added on each side, right and bottom
            // exclusive: 44 - 2 = 42 and 56 + 1 + 2 = 59. It does not depend on which click found
            // the pupil.
            EXPECT_EQ(b.left, 42);
            EXPECT_EQ(b.top, 42);
            EXPECT_EQ(b.right, 59);
            EXPECT_EQ(b.bottom, 59);
        }
    }
}

TEST(RedEyeDetect, RegionsTooLargeFlatOrThinAreRefused) {
    struct Case {
        int w, h;
        int found;
    };
    // Two rules are at work. A side of 100 or more is refused, and a region wider than 8 must have
    // width/height strictly between 0.3 and 3. So 8x40 passes at 0.2 because its width exempts it,
    // 13x40 passes at 0.325, and 29x10 passes at 2.9. A single column is refused whatever its
    // height.
    const Case cases[] = {
        {99, 40, 1},   // just under the limit
        {100, 40, 0},  // a red shirt
        {40, 100, 0},
        {250, 200, 0},  // far past the growth window
        {3, 3, 1},
        {1, 6, 0},    // one column
        {8, 40, 1},   // eight across: proportions not asked
        {12, 40, 0},  // 0.3 is not above 0.3
        {13, 40, 1},
        {30, 10, 0},  // 3 is not below 3
        {29, 10, 1},
    };
    for (const Case& c : cases) {
        Photo photo(300, 240);
        photo.rect(20, 20, c.w, c.h, kPupil);
        RedEyeDetector d;
        EXPECT_EQ(d.Detect(22, 22, photo.dib), c.found) << c.w << "x" << c.h;
    }
}

// The growth as a plain flood over the whole photo (a visited map of every
// pixel), for comparison with the detector's bounded window.
struct ReferenceResult {
    int found = 0;
    RECT box{};
};
// Picks the strongest seed near the click, floods from it through the eight neighbours, then
// applies the size and shape rules. It shares the colour tests with the detector, so a
// disagreement points to the search or the growth and not to the colour model. The given w and h
// must be the photo's own, as they bound the pixel reads.
ReferenceResult referenceDetect(const Photo& photo, int w, int h, int cx, int cy) {
    auto hsv = [&](int x, int y) {
        const COLORREF c = photo.at(x, y);
        return RgbToHsv(GetRValue(c), GetGValue(c), GetBValue(c));
    };
    int sx = -1, sy = -1, best = -1;
    // Columns are the outer loop and the comparison below is strict, so among equally strong
    // pixels the leftmost wins, then the topmost. The order matters when the window touches two
    // blobs: swapping the loops could pick a seed in the other one and give another box.
    for (int x = std::max(0, cx - 5); x <= std::min(w - 1, cx + 5); ++x)
        for (int y = std::max(0, cy - 5); y <= std::min(h - 1, cy + 5); ++y) {
            const HsvTriple c = hsv(x, y);
            if (enhance::IsSeedColour(photo.at(x, y), c) && c.saturation + c.value > best) {
                best = c.saturation + c.value;
                sx = x;
                sy = y;
            }
        }
    if (best < 0)
        return {};
    // Each pixel is compared with the seed and not with the neighbour it was reached from. The
    // growth therefore cannot drift step by step through a gradient, and the order in which pixels
    // are visited does not change the region.
    const HsvTriple seed = hsv(sx, sy);
    std::vector<char> seen(static_cast<size_t>(w) * h, 0);
    std::vector<POINT> todo{{sx, sy}};
    seen[static_cast<size_t>(sy) * w + sx] = 1;
    int left = sx, right = sx + 1, top = sy, bottom = sy + 1;
    while (!todo.empty()) {
        const POINT p = todo.back();
        todo.pop_back();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = p.x + dx, y = p.y + dy;
                if (x < 0 || y < 0 || x >= w || y >= h || seen[static_cast<size_t>(y) * w + x])
                    continue;
                // Marked before the colour test, so refused pixels are not looked at again either.
                // That loses nothing, because the answer depends on the pixel and the seed alone.
                seen[static_cast<size_t>(y) * w + x] = 1;
                if (!enhance::JoinsRegion(hsv(x, y), seed))
                    continue;
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
                // Giving up during the growth is equivalent to checking at the end, since the box
                // only ever widens. A region 99 across still passes.
                if (right - left >= 100 || bottom - top >= 100)
                    return {};
                todo.push_back(POINT{x, y});
            }
    }
    // The height alone is never refused here, only through the proportion. 12/40 rounds to the
    // same double as the literal 0.3, so the <= does catch that limit case.
    const int bw = right - left, bh = bottom - top;
    if (bw <= 1 || (bw > 8 && (double(bw) / bh <= 0.3 || double(bw) / bh >= 3)))
        return {};
    // The margin is not clipped to the photo, so a pupil at the left edge gives a left of -2.
    return {1, RECT{left - 2, top - 2, right + 2, bottom + 2}};
}

TEST(RedEyeDetect, TheBoundedGrowthFindsWhatAFloodOverThePhotoFinds) {
    // A fixed seed, with plain remainders in place of library distributions, makes the sequence
    // the same on each run, so the round and click in a failure message are enough to repeat it.
    std::mt19937 random(47);
    const COLORREF reds[] = {kPupil, RGB(255, 0, 2), RGB(180, 60, 70), RGB(240, 90, 80), RGB(150, 20, 60)};
    int found = 0;
    for (int round = 0; round < 40; ++round) {
        Photo photo(260, 240);
        const int blobs = 1 + static_cast<int>(random() % 4);
        for (int b = 0; b < blobs; ++b) {
            const COLORREF colour = reds[random() % 5];
            const int x = static_cast<int>(random() % 220), y = static_cast<int>(random() % 200);
            const int size = 1 + static_cast<int>(random() % 130);
            // Both shapes are held inside the 260x240 photo because the drawing helpers do not
            // clip. The rectangle is cut at the right and bottom; the disc keeps its radius and
            // has its centre moved, for example to at most 259 - 65 = 194 for the largest size.
            if (random() % 2)
                photo.rect(x, y, std::min(size, 260 - x), std::min(1 + static_cast<int>(random() % 130), 240 - y), colour);
            else
                photo.disc(std::min(x + size / 2, 259 - size / 2), std::min(y + size / 2, 239 - size / 2),
                           std::min({size / 2, x + size / 2, y + size / 2}), colour);
        }
        for (int click = 0; click < 6; ++click) {
            const int cx = static_cast<int>(random() % 260), cy = static_cast<int>(random() % 240);
            const ReferenceResult want = referenceDetect(photo, 260, 240, cx, cy);
            RedEyeDetector d;
            ASSERT_EQ(d.Detect(cx, cy, photo.dib), want.found) << "round " << round << " click " << cx << "," << cy;
            if (want.found) {
                ++found;
                EXPECT_TRUE(EqualRect(&d.Box(), &want.box)) << "round " << round;
            }
        }
    }
    // Most clicks may land on plain skin, where both sides agree on finding nothing. This keeps
    // the comparison from passing on such rounds alone.
    EXPECT_GT(found, 10) << "the rounds should find some eyes";
}

TEST(RedEyeDetect, UnusableImagesFindNothing) {
    RedEyeDetector d;
    EXPECT_EQ(d.Detect(5, 5, nullptr), 0);
    // All bits set cannot be a colour made by RGB, whose top byte is 0, so the value is distinct
    // from any real pixel, white included.
    EXPECT_EQ(d.GetPixel(0, 0), static_cast<COLORREF>(-1));
    d.SetPixel(0, 0, RGB(1, 2, 3));  // no image: nothing happens

    HGLOBAL grey = OrloDibNew(20, 20, 8, 72, RGB(200, 30, 30));
    EXPECT_EQ(d.Detect(10, 10, grey), 0) << "only 24-bit images are read";
    GlobalFree(grey);

    // A header that promises more rows than its block holds.
    HGLOBAL shortBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + 64);
    // The header asks for 400 rows of 1200 bytes, 480000 in all, with only 64 bytes behind it.
    // Rows are stored bottom-up, so the top row that a click at (0, 0) needs would begin 478800
    // bytes in, far past the block.
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(shortBlock));
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = 400;
    h->biHeight = 400;
    h->biPlanes = 1;
    h->biBitCount = 24;
    std::memset(h + 1, 0xC8, 64);
    GlobalUnlock(shortBlock);
    EXPECT_EQ(d.Detect(0, 0, shortBlock), 0);
    // The refused block must not be kept as the current image, or this call would read beyond it.
    EXPECT_EQ(d.GetPixel(0, 0), static_cast<COLORREF>(-1));
    GlobalFree(shortBlock);
}

TEST(RedEyeDetect, PixelsAreReadFromTheTopAndClampToTheEdges) {
    Photo photo(30, 20);
    photo.set(0, 0, RGB(1, 2, 3));
    photo.set(29, 19, RGB(4, 5, 6));
    RedEyeDetector d;
    ASSERT_EQ(d.Detect(10, 10, photo.dib), 0);  // no eye, but the image is kept for the pixel calls
    EXPECT_EQ(d.GetPixel(0, 0), RGB(1, 2, 3));
    EXPECT_EQ(d.GetPixel(-5, -5), RGB(1, 2, 3));
    EXPECT_EQ(d.GetPixel(40, 25), RGB(4, 5, 6));
    // Column 100 clamps to 29 and row -1 to 0. The change shows in the photo itself, so the
    // detector works on the caller's block and the photo has to outlive it.
    d.SetPixel(100, -1, RGB(7, 8, 9));
    EXPECT_EQ(photo.at(29, 0), RGB(7, 8, 9));
}

TEST(RedEyeFix, ASmallBoxCorrectsItsCornersAndAWideOneLeavesThem) {
    // A 3x3 pupil gives a 7-pixel box whose top corners lie outside the
    // ellipse: they are corrected at weight 51 three times (224 -> 215 -> 207 -> 200).
    Photo small(40, 40);
    small.rect(10, 10, 3, 3, kPupil);
    RedEyeDetector d;
    ASSERT_EQ(d.Detect(11, 11, small.dib), 1);
    // The pupil covers 10 to 12, so the box runs from 8 up to 15 exclusive and its top corners are
    // (8, 8) and (14, 8). Green and blue stay at 172 and 140 there; only red is lowered.
    ASSERT_EQ(d.Box().right - d.Box().left, 7);
    d.Fix();
    EXPECT_EQ(small.at(8, 8), RGB(200, 172, 140));
    EXPECT_EQ(small.at(14, 8), RGB(200, 172, 140));
    EXPECT_EQ(small.at(7, 7), kSkin) << "outside the box";

    Photo wide(60, 60);
    wide.rect(20, 20, 9, 9, kPupil);  // a 13-pixel box
    RedEyeDetector w;
    ASSERT_EQ(w.Detect(24, 24, wide.dib), 1);
    w.Fix();
    // The box runs from 18 to 30 inclusive. At this size its corners get no correction, while (18,
    // 24), halfway down the left side, does.
    EXPECT_EQ(wide.at(18, 18), kSkin);
    EXPECT_EQ(wide.at(30, 30), kSkin);
    EXPECT_NE(GetRValue(wide.at(18, 24)), GetRValue(kSkin)) << "the edge's middle is inside the ellipse";
}

TEST(RedEyeFix, ThreePassesBringAVeryRedCentreNearGreyAndSpareTheRest) {
    Photo photo(60, 60);
    photo.disc(30, 30, 5, RGB(255, 0, 0));
    // Inside the box, not red enough to be touched: red at or below the mean of green and blue.
    const COLORREF spared[] = {RGB(100, 120, 80), RGB(90, 200, 0), RGB(128, 128, 128)};
    // The disc covers 25 to 35 and the box 23 to 37, so these three dots sit on the box's sides,
    // one skin pixel away from the disc and not joined to it. The first is the limit case: its
    // red, 100, equals the mean of 120 and 80.
    photo.set(23, 30, spared[0]);
    photo.set(30, 23, spared[1]);
    photo.set(37, 30, spared[2]);
    RedEyeDetector d;
    ASSERT_EQ(d.Detect(30, 30, photo.dib), 1);
    d.Fix();
    EXPECT_EQ(photo.at(30, 30), RGB(3, 0, 0)) << "255 -> 63 -> 15 -> 3";
    EXPECT_EQ(photo.at(23, 30), spared[0]);
    EXPECT_EQ(photo.at(30, 23), spared[1]);
    EXPECT_EQ(photo.at(37, 30), spared[2]);
    EXPECT_LT(GetRValue(photo.at(33, 33)), 60);
}

TEST(RedEyeFix, ABoxAtTheImageEdgeClampsToIt) {
    Photo photo(20, 20);
    photo.rect(0, 0, 4, 4, kPupil);
    RedEyeDetector d;
    ASSERT_EQ(d.Detect(1, 1, photo.dib), 1);
    // The region starts at column 0, so the box begins two pixels outside the image. Fix has to
    // cope with those coordinates without touching pixels elsewhere, which the far corner below
    // checks.
    EXPECT_EQ(d.Box().left, -2);
    d.Fix();
    EXPECT_LT(GetRValue(photo.at(0, 0)), GetRValue(kPupil));
    EXPECT_EQ(photo.at(19, 19), kSkin);
}

}  // namespace
