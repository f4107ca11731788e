/*
 * Checks the distortions and the effects by relations between pictures, not against stored
 * results: a moved image against its moved mask, a double inversion against its source. The
 * distortions answer 1 or 0 and hand back two blocks through pointers, while EnhanceAndEffects
 * returns its picture or null.
 */
#include "pixwork/Pixwork.h"

#include "TestDibs.h"

#include <gtest/gtest.h>

using namespace pixtest;

// A grey image equal to its mask must stay equal to it: image and mask move alike.
TEST(PixworkDistortions, MoveImageAndMaskAlike) {
    Owned img = Random(40, 30, 8, 21);
    // Built with the same arguments as img, so the two start out equal and can be compared after
    // the move.
    Owned mask = Random(40, 30, 8, 21);
    int amount = 6;
    tagParamWrinkle wrinkle{3, 12};
    using Call = std::function<int(HGLOBAL*, HGLOBAL*)>;
    const Call calls[] = {
        [&](HGLOBAL* a, HGLOBAL* b) { return ProcessMelting(img, mask, amount, a, b); },
        [&](HGLOBAL* a, HGLOBAL* b) { return ProcessSplash(img, mask, amount, a, b); },
        [&](HGLOBAL* a, HGLOBAL* b) { return ProcessWrinkle(img, mask, &wrinkle, a, b); },
    };
    for (size_t i = 0; i < std::size(calls); ++i) {
        SCOPED_TRACE(i);
        HGLOBAL a = nullptr, b = nullptr;
        ASSERT_EQ(calls[i](&a, &b), 1);
        Owned na(a), nb(b);
        EXPECT_TRUE(SamePixels(na, nb));
        // Without this, a call that merely copied its inputs would pass.
        EXPECT_FALSE(SamePixels(na, img));
    }
    // A 10 x 10 mask does not fit the 40 x 30 image, so the call answers 0 and both handles stay
    // null.
    Owned small = Grey(10, 10, 255);
    HGLOBAL a = nullptr, b = nullptr;
    EXPECT_EQ(ProcessMelting(img, small, 3, &a, &b), 0);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
}

TEST(PixworkEffects, CodesRunAndUnknownCodesGiveNull) {
    Owned src = Random(16, 16, 24, 2);
    Owned inv = EnhanceAndEffects(src, kPixworkInvert, 0);
    Owned back = EnhanceAndEffects(inv, kPixworkInvert, 0);
    EXPECT_TRUE(SamePixels(back, src));
    for (unsigned code : {kPixworkGrey, kPixworkBrightness, kPixworkContrast, kPixworkBlur, kPixworkSharpen,
                          kPixworkNoise, kPixworkMedian, kPixworkSplash}) {
        Owned o = EnhanceAndEffects(src, code, 20);
        EXPECT_NE(o.get(), nullptr) << code;
        EXPECT_EQ(Width(o), 16);
    }
    EXPECT_EQ(EnhanceAndEffects(src, 999, 0), nullptr);
    EXPECT_EQ(EnhanceAndEffects(src, kPixworkMelting, 0), nullptr);
}
