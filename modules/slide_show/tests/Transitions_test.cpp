// The transition effects: every effect and variant leaves the photo exactly on
// the screen, the random table, the block-size rule, Escape and the dither.
#define LH_MSVC_RAND
#include "SlideShowTesting.h"

#include "slide_show/Transitions.h"

#include "crt/crt.h"
#include "win32/headless_input.h"
#include "win32/sync.h"

#include <string>
#include <vector>

using namespace slideshow_test;

namespace {

class TransitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        lh::win32::useVirtualClock(true);  // effects run unpaced
        lh::win32::headless::resetInputState();
        GetAsyncKeyState(VK_ESCAPE);
    }
    void TearDown() override {
        lh::win32::useVirtualClock(false);
        SlideShowSession::Destroy();
        ResLibrary::Unload();
    }
};

struct Scene {
    int screenW, screenH, w, h;
    int x() const { return (screenW - w) / 2; }
    int y() const { return (screenH - h) / 2; }
};

// Where the screen differs from the photo inside the photo's rectangle; the
// first few places, for the failure message.
std::string mismatches(const Canvas& screen, const Scene& s, int* count) {
    std::string where;
    *count = 0;
    for (int py = 0; py < s.h; ++py)
        for (int px = 0; px < s.w; ++px)
            if (screen.At(s.x() + px, s.y() + py) != photoColour(px, py)) {
                if (++*count <= 4)
                    where += " (" + std::to_string(px) + "," + std::to_string(py) + ")";
            }
    return where;
}

void runEffect(TransitionEffect effect, const Scene& s, int variant, Canvas& screen) {
    Canvas photo(s.w, s.h, photoColour);
    screen.Fill([](int, int) { return kOldColour; });
    srand(1234);
    effect(screen.Dc(), photo.Dc(), s.x(), s.y(), s.w, s.h, variant);
}

// The variants an effect reads: its count by name, or every value of the
// random table's runs (the fan wipe takes its variant modulo 3).
int variantsOf(int entry) {
    const int counts[kTransitionLastEffect + 2] = {0, 3, 2, 6, 2, 9, 4, 4, 1, 4, 6, 2, 1, 2, 1, 4, 4,
                                                  4, 3, 6, 6, 3, 4, 8, 1, 5, 3, 4, 1, 5, 1, 3, 6, 3, 4};
    return counts[entry];
}

// Entry 1 to 33, and 34 for the centre spread, which has no name.
class EveryEffect : public TransitionTest, public ::testing::WithParamInterface<int> {};

TEST_P(EveryEffect, EndsWithThePhotoOnTheScreen) {
    const int entry = GetParam();
    TransitionEffect effect = entry <= kTransitionLastEffect ? TransitionEffectOf(entry) : CentreSpreadEffect;
    ASSERT_NE(effect, nullptr);
    // The effects that copy pixel by pixel are slow under the sanitizers: a
    // smaller photo shows the same.
    const bool perPixel = entry == 2 || entry == 13 || entry == 22 || entry == 26;
    std::vector<Scene> scenes = {{5, 5, 1, 1}};
    if (perPixel) {
        scenes.push_back({31, 25, 23, 17});
    } else {
        scenes.push_back({81, 53, 61, 37});
        scenes.push_back({40, 60, 23, 47});
    }
    for (const Scene& s : scenes) {
        Canvas screen(s.screenW, s.screenH, [](int, int) { return kOldColour; });
        for (int v = 0; v < variantsOf(entry); ++v) {
            if (entry == 1 && v == 1 && s.w != s.h)
                continue;  // the growing outline: checked below
            SCOPED_TRACE("photo " + std::to_string(s.w) + "x" + std::to_string(s.h) + " variant " +
                         std::to_string(v));
            runEffect(effect, s, v, screen);
            int wrong = 0;
            std::string where = mismatches(screen, s, &wrong);
            EXPECT_EQ(wrong, 0) << where;
            // Outside the photo nothing was touched.
            EXPECT_EQ(screen.At(0, 0), kOldColour);
            EXPECT_EQ(screen.At(s.screenW - 1, s.screenH - 1), kOldColour);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, EveryEffect, ::testing::Range(1, kTransitionLastEffect + 2));

TEST_F(TransitionTest, TheGrowingOutlineOnAWidePhotoCoversItsCentredSquareOnly) {
    const Scene s{81, 53, 61, 21};
    Canvas screen(s.screenW, s.screenH, [](int, int) { return kOldColour; });
    runEffect(TransitionEffectOf(1), s, 1, screen);
    const int n = s.h / 2, cx = s.w / 2;
    for (int py = 0; py < s.h; ++py)
        for (int px = 0; px < s.w; ++px) {
            bool inSquare = px >= cx - n && px <= cx + n;
            COLORREF want = inSquare ? photoColour(px, py) : kOldColour;
            ASSERT_EQ(screen.At(s.x() + px, s.y() + py), want) << px << "," << py;
        }
}

TEST_F(TransitionTest, RandomValuesPickEffectsAndVariants) {
    struct Case {
        int r, entry, variant;
    };
    const Case cases[] = {
        {1, 5, 1},     {8, 5, 8},     {9, 10, 0},    {14, 10, 5},   {15, 33, 15},  {18, 33, 18},
        {19, 18, 0},   {24, 1, 2},    {43, 30, 0},   {46, 24, 0},   {53, 33, 53},  {55, 33, 55},
        {92, 0, 0},    {95, 0, 3},    {121, 9, 0},   {124, 9, 3},   {131, 2, 0},   {132, 2, 1},
    };
    for (const Case& c : cases) {
        TransitionChoice choice = RandomTransitionChoice(c.r);
        EXPECT_EQ(choice.entry, c.entry) << c.r;
        EXPECT_EQ(choice.variant, c.variant) << c.r;
    }
    // Neither the plain cut nor the album show comes out of the random choice.
    for (int r = 1; r <= 132; ++r) {
        int entry = RandomTransitionChoice(r).entry;
        EXPECT_NE(entry, kTransitionPlainCut) << r;
        EXPECT_NE(entry, kTransitionAlbumShow) << r;
        EXPECT_TRUE(entry == 0 || TransitionEffectOf(entry)) << r;
    }
}

TEST_F(TransitionTest, FanWipeVariantFifteenDrawsAsVariantZero) {
    const Scene s{81, 53, 61, 37};
    Canvas first(s.screenW, s.screenH, [](int, int) { return kOldColour; });
    Canvas second(s.screenW, s.screenH, [](int, int) { return kOldColour; });
    // Stop both after the same number of frames: Escape pressed before each.
    auto partial = [&](int variant, Canvas& screen) {
        Canvas photo(s.w, s.h, photoColour);
        screen.Fill([](int, int) { return kOldColour; });
        lh::win32::headless::keyPress(VK_ESCAPE);
        TransitionEffectOf(33)(screen.Dc(), photo.Dc(), s.x(), s.y(), s.w, s.h, variant);
    };
    partial(0, first);
    partial(15, second);
    int differ = 0, drawn = 0;
    for (int y = 0; y < s.screenH; ++y)
        for (int x = 0; x < s.screenW; ++x) {
            differ += first.At(x, y) != second.At(x, y);
            drawn += first.At(x, y) != kOldColour;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(drawn, 0);
}

TEST_F(TransitionTest, BlockSizeRule) {
    struct Case {
        int shift, w, h, want;
    };
    const Case cases[] = {
        {1, 2000, 1000, 5},  // 2000 halves four times to 125: blocks of 32, not 2
        {1, 160, 100, 1},    {3, 160, 100, 3},   {1, 161, 10, 2},
        {4, 1920, 1080, 5},  {6, 100, 100, 6},   {1, 100000, 10, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TransitionBlockShift(c.shift, c.w, c.h), c.want) << c.w << "x" << c.h;
}

TEST_F(TransitionTest, BlockFloodCopiesWholeBlocksOfTheRuleSize) {
    // Stopped after its first step: one 32-pixel block of a 2000 x 1000 photo.
    const Scene s{2000, 1000, 2000, 1000};
    Canvas screen(s.screenW, s.screenH, [](int, int) { return kOldColour; });
    Canvas photo(s.w, s.h, photoColour);
    lh::win32::headless::keyPress(VK_ESCAPE);
    srand(7);
    TransitionEffectOf(9)(screen.Dc(), photo.Dc(), 0, 0, s.w, s.h, 0);
    int left = s.w, top = s.h, right = -1, bottom = -1;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            if (screen.At(x, y) != kOldColour) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0);
    EXPECT_EQ(left % 32, 0);
    EXPECT_EQ(top % 32, 0);
    EXPECT_EQ(right - left + 1, std::min(32, s.w - left));
    EXPECT_EQ(bottom - top + 1, std::min(32, s.h - top));
}

TEST_F(TransitionTest, EscapeEndsAnEffectWithoutItsFullCopy) {
    // Escape is read after every dot: pressed before, the effect stops after
    // its first dot (outside the photo here) and skips its closing full copy.
    // The block flood and the grid lines, stopped after their first step,
    // leave that step drawn in place.
    const Scene s{81, 53, 61, 37};
    struct Case {
        int entry, drawnAtMost;
    };
    for (Case c : {Case{2, 1}, Case{9, 16 * 16}, Case{29, 3 * 61 + 4 * 37}}) {
        Canvas screen(s.screenW, s.screenH, [](int, int) { return kOldColour; });
        Canvas photo(s.w, s.h, photoColour);
        lh::win32::headless::keyPress(VK_ESCAPE);
        TransitionEffectOf(c.entry)(screen.Dc(), photo.Dc(), s.x(), s.y(), s.w, s.h, 0);
        int drawn = 0;
        for (int py = 0; py < s.h; ++py)
            for (int px = 0; px < s.w; ++px)
                if (screen.At(s.x() + px, s.y() + py) != kOldColour) {
                    ++drawn;
                    EXPECT_EQ(screen.At(s.x() + px, s.y() + py), photoColour(px, py));
                }
        EXPECT_LE(drawn, c.drawnAtMost) << c.entry;
        EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);  // the press was taken by the effect
    }
}

// The standard ordered-dither matrix, built by its recursion.
int bayer(int x, int y) {
    int v = 0;
    for (int bit = 0; bit < 3; ++bit) {
        int xb = (x >> bit) & 1, yb = (y >> bit) & 1;
        v = v * 4 + ((xb ^ yb) << 1 | yb);
    }
    return v;
}

TEST_F(TransitionTest, DitherPatternTakesThePhotoWhereTheMatrixIsBelowTheThreshold) {
    ASSERT_EQ(bayer(0, 0), 0);
    ASSERT_EQ(bayer(1, 0), 32);
    ASSERT_EQ(bayer(2, 0), 8);
    ASSERT_EQ(bayer(7, 0), 42);
    const int w = 24, h = 16;
    for (int level : {1, 6, 30, 63, 64}) {
        Canvas screen(w, h, [](int, int) { return kOldColour; });
        Canvas photo(w, h, photoColour);
        HBRUSH brush = TransitionDitherBrush(level);
        ASSERT_NE(brush, nullptr);
        HGDIOBJ old = SelectObject(screen.Dc(), brush);
        BitBlt(screen.Dc(), 0, 0, w, h, photo.Dc(), 0, 0, 0xCA0749);
        SelectObject(screen.Dc(), old);
        DeleteObject(brush);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                COLORREF want = bayer(x % 8, y % 8) < level ? photoColour(x, y) : kOldColour;
                ASSERT_EQ(screen.At(x, y), want) << "level " << level << " at " << x << "," << y;
            }
    }
}

TEST_F(TransitionTest, RunTransitionPaintsTheMarginsAndPlaysTheChosenName) {
    bindResources();
    SlideShowSession* session = SlideShowSession::Instance();
    ASSERT_STREQ(session->TransitionName(kTransitionPlainCut), "None (cut)");
    const Scene s{90, 70, 50, 30};
    Canvas photo(s.w, s.h, photoColour);
    Canvas screen(s.screenW, s.screenH, [](int, int) { return kOldColour; });
    // A named effect, the random choice (empty name) and a name of another
    // resource library all end with the photo inside black margins.
    for (std::string name : {std::string(session->TransitionName(9)), std::string(), std::string("Wobble")}) {
        SCOPED_TRACE("name '" + name + "'");
        SlideShowOptions options{};
        lstrcpynA(options.effectName, name.c_str(), sizeof options.effectName);
        session->SetOptions(options, nullptr);
        screen.Fill([](int, int) { return kOldColour; });
        srand(99);
        RunTransition(screen.Dc(), photo.Dc(), s.screenW, s.screenH, s.w, s.h);
        int wrong = 0;
        std::string where = mismatches(screen, s, &wrong);
        EXPECT_EQ(wrong, 0) << where;
        for (int y = 0; y < s.screenH; ++y)
            for (int x = 0; x < s.screenW; ++x) {
                bool inside = x >= s.x() && x < s.x() + s.w && y >= s.y() && y < s.y() + s.h;
                if (!inside) {
                    ASSERT_EQ(screen.At(x, y), RGB(0, 0, 0)) << x << "," << y;
                }
            }
    }
}

TEST_F(TransitionTest, FrameDelaySpreadsTheBudgetAndReturnsAtOnceOnAStandingClock) {
    // On the standing clock a paced effect must not wait (it would never end).
    DWORD before = GetTickCount();
    TransitionFrameDelay(0, 1);
    TransitionFrameDelay(5, 10);
    TransitionFrameDelay(0, 0);
    EXPECT_EQ(GetTickCount(), before);
    // On the real clock the frames of one effect wait about the budget in all.
    lh::win32::useVirtualClock(false);
    DWORD start = GetTickCount();
    for (int k = 0; k < 4; ++k)
        TransitionFrameDelay(k, 4);
    EXPECT_GE(GetTickCount() - start, static_cast<DWORD>(TRANSITION_BUDGET_MS));
}

}  // namespace
