/*
 * Checks the image helpers (creating, pixel access, levels, blur, resampling, colour balance) and
 * the tone effects built for the same image blocks. The functions return a new block that the test
 * owns, or null when they refuse the input. Where an unchanged result is expected, some return a
 * copy and LevelsDib returns null, and the tests pin down which. The blur is also compared byte
 * for byte with a plain model, padding included.
 */
#include "EffectDibs.h"
#include "Effects_p.h"

#include "processing/DibKind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace fxt;

TEST(CreateDib, FillsByDepthAndSetsTheTable) {
    Dib mono(CreateDib(9, 2, 1, 100, 5));
    Dib grey(CreateDib(3, 2, 8, 100, RGB(10, 200, 30)));
    Dib flat(CreateDib(3, 2, 8, 100, RGB(77, 77, 77)));
    Dib colour(CreateDib(3, 2, 24, 100, RGB(1, 2, 3)));
    {
        DibAccessor m(mono.get());
        // The fill value 5 is not a colour here: being nonzero, it sets the bits of a 1-bit image.
        EXPECT_EQ(m.Row(0)[0], 0xFF);
        EXPECT_EQ(m.Header()->biClrUsed, 2u);
        EXPECT_EQ(m.Header()->biXPelsPerMeter, 100);
        DibAccessor g(grey.get()), f(flat.get());
        EXPECT_EQ(GetDibKind(grey.get()), kDibKindGray);
        // The weights 29, 150 and 76 add up to 255, so a grey fill such as 77 keeps its value.
        // This one is 31630 / 255 = 124.
        EXPECT_EQ(g.Row(1)[2], (29 * 30 + 150 * 200 + 76 * 10) / 255);
        EXPECT_EQ(f.Row(0)[0], 77);
        DibAccessor c(colour.get());
        EXPECT_EQ(c.GetPixel(2, 1), RGB(1, 2, 3));
    }
    EXPECT_EQ(CreateDib(0, 2, 8, 0, 0), nullptr);
    EXPECT_EQ(CreateDib(2, 2, 4, 0, 0), nullptr);
}

TEST(DibAccessor, ReadsAndWritesByKindAndRefusesWhatItCannotHold) {
    Dib pal = palette8(4, 2);
    DibAccessor a(pal.get());
    EXPECT_FALSE(a.IsGrey());
    EXPECT_EQ(a.ColorTableSize(), 1024);
    // Header, 256 table entries of four bytes, and two rows of four bytes that need no padding.
    EXPECT_EQ(a.TotalSize(), SIZE_T(40 + 1024 + 4 * 2));
    a.Row(0)[0] = 1;
    EXPECT_EQ(a.GetPixel(0, 0), RGB(30, 10, 200));
    // Entry 30 of the grey ramp also has red 30, but the search stops at the earlier match.
    EXPECT_TRUE(a.SetPixel(1, 0, RGB(30, 0, 0)));  // first entry with red 30 is 1
    EXPECT_EQ(a.Row(0)[1], 1);
    a.ColorTable()[31].rgbRed = 32;  // no entry has red 31 now
    EXPECT_FALSE(a.SetPixel(1, 0, RGB(31, 0, 0)));
    EXPECT_FALSE(a.SetPixel(4, 0, 0));

    DibAccessor none(nullptr);
    EXPECT_EQ(none.BitsPerPixel(), -1);
    // An 8-bit header with no colour count in a block too small for the full table.
    HGLOBAL cut = GlobalAlloc(GHND, 40 + 4 * 2);
    auto* hd = static_cast<BITMAPINFOHEADER*>(GlobalLock(cut));
    *hd = BITMAPINFOHEADER{40, 4, 2, 1, 8, 0, 0, 0, 0, 0, 0};
    GlobalUnlock(cut);
    EXPECT_EQ(DibAccessor(cut).BitsPerPixel(), -1);
    GlobalFree(cut);
}

TEST(LevelsDib, MapsByModeAndRefusesNothingToDo) {
    BYTE t[256];
    BuildLevelsTable(-20, -40, t);
    EXPECT_EQ(t[0], 15);
    EXPECT_EQ(t[255], 209);
    Dib src = uniform(2, 2, RGB(0, 0, 255));
    // With nothing to change the result is null, not a copy, so a caller has to go on with its
    // source.
    EXPECT_EQ(LevelsDib(src.get(), {0, 0, 0}), nullptr);
    // Mode 1 maps red alone: red 0 becomes t[0] = 15 and blue stays at 255.
    Dib red(LevelsDib(src.get(), {1, -20, -40}));
    EXPECT_EQ(DibAccessor(red.get()).GetPixel(0, 0), RGB(15, 0, 255));
    Dib all(LevelsDib(src.get(), {0, 300, 0}));  // offset clamps to 127
    EXPECT_EQ(DibAccessor(all.get()).GetPixel(1, 1), RGB(127, 127, 255));
    Dib pal = palette8(2, 2);
    // Entry 1 has blue 200, so an offset of 10 gives 210.
    Dib mapped(LevelsDib(pal.get(), {0, 10, 0}));
    DibAccessor m(mapped.get());
    EXPECT_EQ(m.ColorTable()[1].rgbBlue, 210);
    EXPECT_EQ(m.Row(0)[1], 1);  // pixels kept, table mapped
}

TEST(GaussianBlurDib, KeepsUniformImagesAndRefusesBadSizesAndKinds) {
    Dib flat = uniform(20, 9, RGB(90, 40, 220));
    for (int n : {2, 5, 9, 32}) {
        Dib out(GaussianBlurDib(flat.get(), n, 0));
        ASSERT_TRUE(out) << n;
        EXPECT_TRUE(same(out.get(), flat.get())) << n;
    }
    // Sizes 2 to 32 are accepted; these two lie just outside.
    EXPECT_EQ(GaussianBlurDib(flat.get(), 1, 0), nullptr);
    EXPECT_EQ(GaussianBlurDib(flat.get(), 33, 0), nullptr);
    Dib pal = palette8(4, 4);
    EXPECT_EQ(GaussianBlurDib(pal.get(), 5, 0), nullptr);
    // A single bright pixel spreads symmetrically and keeps its total roughly.
    Dib dot = grey8(9, 9, [](int x, int y) { return x == 4 && y == 4 ? 255 : 0; });
    Dib out(GaussianBlurDib(dot.get(), 5, 0));
    DibAccessor a(out.get());
    EXPECT_LT(a.Row(4)[4], 255);
    EXPECT_GT(a.Row(4)[4], 0);
    EXPECT_EQ(a.Row(4)[3], a.Row(4)[5]);
    EXPECT_EQ(a.Row(3)[4], a.Row(5)[4]);
    // Five taps reach two pixels, and the corner is four away from the dot.
    EXPECT_EQ(a.Row(0)[0], 0);
}

namespace {

// The blur as a plain formula: each byte summed over its clamped row
// neighbours and rounded, then the same down the clamped column; row padding zero.
Dib PlainBlur(HGLOBAL dib, int n) {
    DibAccessor s(dib);
    const int w = s.Width(), h = s.Height(), ch = s.BitsPerPixel() / 8, half = n / 2;
    // The weights come from the module and are scaled so that they sum to about 1 << 20; the model
    // covers how they are applied.
    const std::vector<int> k = createfx::GaussianTaps(n);
    std::vector<BYTE> across(SIZE_T(w) * ch * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < ch; ++c) {
                // Half of 1 << 20 is added so that the shift rounds to the nearest value instead
                // of down.
                int64_t sum = 1 << 19;
                // The window starts half to the left, so n = 5 covers -2 to 2 and the even n = 2
                // covers -1 and 0. Clamping repeats the edge pixel.
                for (int i = 0; i < n; ++i)
                    sum += int64_t(k[i]) * s.Row(y)[std::clamp(x + i - half, 0, w - 1) * ch + c];
                // The row pass is rounded to bytes before the column pass. Keeping more precision
                // here would give other results than the blur in some pixels.
                across[(SIZE_T(y) * w + x) * ch + c] = BYTE(sum >> 20);
            }
    Dib out(createfx::CopyDib(dib));
    DibAccessor d(out.get());
    for (int y = 0; y < h; ++y) {
        // CopyDib may bring the source's padding along, and same() compares padding too, so it is
        // cleared.
        std::memset(d.Row(y), 0, d.Stride());
        for (int j = 0; j < w * ch; ++j) {
            int64_t sum = 1 << 19;
            for (int i = 0; i < n; ++i)
                sum += int64_t(k[i]) * across[SIZE_T(std::clamp(y + i - half, 0, h - 1)) * w * ch + j];
            d.Row(y)[j] = BYTE(sum >> 20);
        }
    }
    return out;
}

// Uneven pixels with the row padding filled, so a blur that reads or keeps padding shows.
Dib Awkward(int w, int h, int bits) {
    Dib d = bits == 24 ? photo(w, h) : grey8(w, h, [](int x, int y) { return (x * 53 + y * 97 + x * y) % 256; });
    DibAccessor a(d.get());
    // A 13-pixel colour row has 39 bytes and a stride of 40, which leaves one byte to fill; a row
    // that fits its stride exactly has none.
    for (int y = 0; y < h; ++y)
        std::memset(a.Row(y) + w * bits / 8, 0xA5, a.Stride() - w * bits / 8);
    return d;
}

}  // namespace

TEST(GaussianBlurDib, MatchesThePlainFormulaOnAwkwardShapes) {
    // Several shapes are narrower or lower than the 32-tap window, so a sum can be clamped at both
    // ends.
    const std::pair<int, int> shapes[] = {{1, 1}, {7, 1}, {1, 9}, {13, 11}, {37, 5}, {3, 40}, {64, 33}};
    for (int bits : {8, 24})
        for (auto [w, h] : shapes)
            for (int n : {2, 3, 5, 9, 32}) {
                Dib src = Awkward(w, h, bits);
                Dib out(GaussianBlurDib(src.get(), n, 0));
                ASSERT_TRUE(out) << bits << " " << w << "x" << h << " n=" << n;
                Dib want = PlainBlur(src.get(), n);
                EXPECT_TRUE(same(out.get(), want.get())) << bits << " " << w << "x" << h << " n=" << n;
            }
    // Top-down pictures are refused like every other unsound block.
    Dib flipped = Awkward(5, 4, 24);
    // The height is changed in the block itself, which otherwise stays a valid picture, so the
    // sign alone causes the refusal.
    static_cast<BITMAPINFOHEADER*>(GlobalLock(flipped.get()))->biHeight = -4;
    GlobalUnlock(flipped.get());
    EXPECT_EQ(GaussianBlurDib(flipped.get(), 5, 0), nullptr);
}

TEST(ResampleDibMitchell, KeepsUniformValuesAndSizes) {
    Dib flat = uniform(21, 14, RGB(200, 100, 3));
    // Shrinking to a seventh, enlarging seven times, and a single pixel. The corners are checked
    // because there the filter reaches past the picture and its weights must still add up to one.
    for (auto [w, h] : {std::pair{3, 2}, std::pair{147, 98}, std::pair{1, 1}}) {
        Dib out(ResampleDibMitchell(flat.get(), w, h, EndAligned::No));
        DibAccessor a(out.get());
        ASSERT_EQ(a.Width(), w);
        ASSERT_EQ(a.Height(), h);
        EXPECT_EQ(a.GetPixel(w - 1, h - 1), RGB(200, 100, 3));
        EXPECT_EQ(a.GetPixel(0, 0), RGB(200, 100, 3));
    }
    Dib mono(CreateDib(8, 8, 1, 0, 1));
    EXPECT_EQ(ResampleDibMitchell(mono.get(), 4, 4, EndAligned::No), nullptr);
}

TEST(ColorBalanceGrey, WarmsShadowsAndRefusesBadInput) {
    Dib grey = rgb(3, 1, [](int x, int) { int v = 40 + 80 * x; return RGB(v, v, v); });
    // Red is raised and blue lowered by 30 while green is left at zero, so green must stay exactly
    // 40.
    Dib out(ColorBalanceGrey(grey.get(), {0, false, 30, 0, -30}));
    DibAccessor a(out.get());
    COLORREF dark = a.GetPixel(0, 0);
    EXPECT_GT(GetRValue(dark), 40);
    EXPECT_EQ(GetGValue(dark), 40);
    EXPECT_LT(GetBValue(dark), 40);
    // An 8-bit source is refused even though it is grey. The two calls after it fail on a shift of
    // 130 and on a range number of 3.
    Dib g8 = grey8(2, 2, [](int, int) { return 5; });
    EXPECT_EQ(ColorBalanceGrey(g8.get(), {0, false, 30, 0, 0}), nullptr);
    EXPECT_EQ(ColorBalanceGrey(grey.get(), {0, false, 130, 0, 0}), nullptr);
    EXPECT_EQ(ColorBalanceGrey(grey.get(), {3, false, 0, 0, 0}), nullptr);
}

TEST(WashToWhite, ZeroCopiesAndHundredWhitens) {
    Dib src = photo(7, 5);
    Dib zero(WashToWhiteEffect(src.get(), 0));
    EXPECT_TRUE(same(zero.get(), src.get()));
    Dib full(WashToWhiteEffect(src.get(), 100));
    Dib white = uniform(7, 5, RGB(255, 255, 255));
    EXPECT_TRUE(same(full.get(), white.get()));
    Dib half(WashToWhiteEffect(src.get(), 50));
    // The first pixel of photo is black, so half way to white is 127.5, truncated.
    EXPECT_EQ(DibAccessor(half.get()).GetPixel(0, 0), RGB(127, 127, 127));
    Dib mono(CreateDib(8, 8, 1, 0, 1));
    EXPECT_EQ(WashToWhiteEffect(mono.get(), 50), nullptr);
}

TEST(HighLowKey, LevelMappingAndUnchangedCases) {
    // The two modes meet between 33 and 34, where the amount is 0, and each rises to 99 at its end
    // of the scale.
    struct {
        int level, mode, amount;
    } map[] = {{0, 2, 99}, {33, 2, 0}, {34, 1, 0}, {100, 1, 99}};
    for (auto m : map) {
        int mode, amount;
        createfx::HighLowKeyMode(m.level, &mode, &amount);
        EXPECT_EQ(mode, m.mode) << m.level;
        EXPECT_EQ(amount, m.amount) << m.level;
    }
    Dib flat = uniform(5, 5, RGB(30, 60, 90));
    Dib src = photo(9, 6);
    for (int level : {0, 50, 100}) {
        Dib out(HighLowKeyEffect(flat.get(), level));
        EXPECT_TRUE(same(out.get(), flat.get())) << level;
    }
    // An amount of 0 gives a copy of the source rather than null.
    for (int level : {33, 34}) {
        Dib out(HighLowKeyEffect(src.get(), level));
        EXPECT_TRUE(same(out.get(), src.get())) << level;
    }
    // High key whitens the brightest pixels; low key the darkest.
    Dib ramp = grey8(4, 1, [](int x, int) { return x * 80; });
    Dib high(HighLowKeyEffect(ramp.get(), 100));
    Dib low(HighLowKeyEffect(ramp.get(), 0));
    DibAccessor h(high.get()), l(low.get());
    EXPECT_EQ(h.Row(0)[0], 0);
    EXPECT_EQ(h.Row(0)[2], 255);
    EXPECT_EQ(l.Row(0)[0], 255);
    EXPECT_EQ(l.Row(0)[3], 240);
}

TEST(AgedPhoto, RefusesEightBitAndTonesEvenWithoutBorder) {
    Dib g8 = grey8(50, 50, [](int x, int) { return x; });
    EXPECT_EQ(AgedPhotoEffect(g8.get(), 50), nullptr);
    EXPECT_EQ(createfx::AgedPhotoBorder(0), 0);
    EXPECT_EQ(createfx::AgedPhotoBorder(3), 2);
    EXPECT_EQ(createfx::AgedPhotoBorder(100), 32);
    // 40 pixels wide: no border; level 0: no border either, but both toned.
    Dib narrow = uniform(40, 60, RGB(120, 120, 120));
    Dib wide = uniform(60, 60, RGB(120, 120, 120));
    // Pointers are used because a Dib can be moved but not copied, and an initializer list would
    // copy it.
    for (auto* src : {&narrow, &wide}) {
        for (int level : {0, 60}) {
            Dib out(AgedPhotoEffect(src->get(), level));
            ASSERT_TRUE(out) << level;
            DibAccessor a(out.get());
            // The centre is taken from the output's own size.
            COLORREF c = a.GetPixel(a.Width() / 2, a.Height() / 2);
            EXPECT_GT(GetRValue(c), GetBValue(c)) << "sepia at level " << level;
            if (src == &narrow || level == 0) {
                EXPECT_LT(GetRValue(a.GetPixel(0, 0)), 250) << "no white border";
            }
        }
    }
    Dib large = uniform(160, 160, RGB(120, 120, 120));
    // A border of up to 32 pixels does not reach the centre at 80, so the corner and the centre
    // show the two tones.
    Dib bordered(AgedPhotoEffect(large.get(), 100));
    DibAccessor b(bordered.get());
    // The whitened border is toned with the rest, so it is far lighter, not white.
    EXPECT_GT(GetRValue(b.GetPixel(0, 0)), GetRValue(b.GetPixel(80, 80)) + 50);
}
