// The red-eye brush tip: its size and the levels of its fall-off.
#include <gtest/gtest.h>

#include "RedEyeBrushTool.h"
#include "dib/PackedDib.h"

#include <utility>

namespace enhance {
namespace {

// Takes the row before the column, counted from the top. One byte is one pixel here, so this is
// valid for 8-bit tips only.
int tipAt(HGLOBAL tip, int row, int column) {
    DibView v(tip);
    return v.rowFromTop(row)[column];
}

// Low levels are the solid part and high levels the faded rim: 0 in the middle, 239 at the middle
// of each side and 254 in the corners. The side is 2s+1, so index s is the centre in both
// directions.
TEST(RedEyeTip, AGaussianTipWithFixedEdgesAtEverySize) {
    HGLOBAL one = MakeRedEyeTip(1);
    ASSERT_NE(one, nullptr);
    {
        DibView v(one);
        ASSERT_TRUE(v.depth(8));
        EXPECT_EQ(v.width, 3);
        EXPECT_EQ(v.height, 3);
    }
    EXPECT_EQ(tipAt(one, 1, 1), 0);
    for (auto [r, c] : {std::pair{0, 1}, {1, 0}, {1, 2}, {2, 1}})
        EXPECT_EQ(tipAt(one, r, c), 239) << r << "," << c;
    for (auto [r, c] : {std::pair{0, 0}, {0, 2}, {2, 0}, {2, 2}})
        EXPECT_EQ(tipAt(one, r, c), 254) << r << "," << c;
    GlobalFree(one);

    for (int s = enhance::kRedEyeSizeMin; s <= enhance::kRedEyeSizeMax; ++s) {
        HGLOBAL tip = MakeRedEyeTip(s);
        ASSERT_NE(tip, nullptr) << s;
        const int last = 2 * s;
        EXPECT_EQ(tipAt(tip, 0, s), 239) << s;
        EXPECT_EQ(tipAt(tip, last, s), 239) << s;
        EXPECT_EQ(tipAt(tip, s, 0), 239) << s;
        EXPECT_EQ(tipAt(tip, s, last), 239) << s;
        EXPECT_EQ(tipAt(tip, 0, 0), 254) << s;
        EXPECT_EQ(tipAt(tip, last, last), 254) << s;
        GlobalFree(tip);
    }

    HGLOBAL twenty = MakeRedEyeTip(20);
    {
        DibView v(twenty);
        EXPECT_EQ(v.width, 41);
        EXPECT_EQ(v.height, 41);
    }
    // The centre is column 20. The flat core reaches 13 pixels each way and the next pixel, at 34
    // and its mirror 6, has already risen to 72.
    for (int d = 0; d <= 13; ++d) {
        EXPECT_EQ(tipAt(twenty, 20, 20 + d), 0) << d;
        EXPECT_EQ(tipAt(twenty, 20, 20 - d), 0) << d;
    }
    EXPECT_EQ(tipAt(twenty, 20, 34), 72);
    EXPECT_EQ(tipAt(twenty, 20, 6), 72);
    GlobalFree(twenty);

    // Sizes just outside 1 to 20 are refused with null instead of being clamped to the nearest
    // one.
    EXPECT_EQ(MakeRedEyeTip(0), nullptr);
    EXPECT_EQ(MakeRedEyeTip(21), nullptr);
}

}  // namespace
}  // namespace enhance
