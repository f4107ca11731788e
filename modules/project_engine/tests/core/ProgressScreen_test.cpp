// The waiting window's bar: each step paints only what it adds.
#include "project_engine/ProgressScreen.h"
#include "project_engine/ProjectScreen.h"

#include <gtest/gtest.h>

namespace {

// Checks three parts of the progress display: the arithmetic of the strip to paint, the percentage
// a window keeps, and the screen set that holds it. The bar is 200 pixels wide, 2 per percent, so
// 20 to 50 gives left 16 + 40 = 56 and right 16 + 100 = 116, and a step backwards gives an empty
// span.
TEST(ProgressScreen, EachStepPaintsOnlyThePartItAdds) {
    const RECT bar{16, 40, 216, 56};
    struct Case {
        int from, to, left, right;
    };
    for (const Case& c : {Case{0, 20, 16, 56}, Case{20, 50, 56, 116}, Case{50, 100, 116, 216}, Case{50, 50, 116, 116},
                          Case{70, 30, 156, 156}}) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        const RECT span = ProgressSpan(bar, c.from, c.to);
        EXPECT_EQ(span.left, c.left);
        EXPECT_EQ(span.right, c.right);
        EXPECT_EQ(span.top, bar.top);
        EXPECT_EQ(span.bottom, bar.bottom);
    }
}

TEST(ProgressScreen, PercentagesOutsideTheRangeChangeNothing) {
    SkinProgressWnd progress;
    progress.SetPercent(20);
    for (int wrong : {101, -1, 1000}) {
        progress.SetPercent(wrong);
        EXPECT_EQ(progress.Percent(), 20) << wrong;
    }
    progress.SetPercent(50);
    EXPECT_EQ(progress.Percent(), 50);
    EXPECT_FALSE(progress.Cancelled());
    progress.Cancel();
    EXPECT_TRUE(progress.Cancelled());
}

TEST(ProgressScreen, TakingTheActiveProgressScreenAwayMakesTheWorkspaceActive) {
    ProjectScreenSet& set = ProjectScreenSet::Instance();
    set.Set(1, new SkinProgressWnd);
    set.SwitchTo(1, nullptr);
    // Screen 1 is active when its place is emptied, so the set must fall back to index 0 rather
    // than keep pointing at it.
    set.Set(1, nullptr);
    EXPECT_EQ(set.ActiveIndex(), 0);
    EXPECT_EQ(set.GetScreen(1), nullptr);
    set.Clear();
}

}  // namespace
