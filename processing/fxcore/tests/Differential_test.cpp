// The fast routines against the plain formulas, over random images of both
// pixel kinds and awkward sizes: 1 x 1, 2 x N, N x 2 and widths that are not
// a multiple of 4. Results must be identical.
#include "FxDibs.h"
#include "Reference.h"

#include "crt/crt.h"

#include <gtest/gtest.h>

using namespace fxtest;

namespace {

struct Size {
    int w, h;
};
const Size kSizes[] = {{1, 1}, {2, 9}, {9, 2}, {5, 3}, {13, 11}, {33, 17}};

template <class F>
void forRandomImages(int seed, F f) {
    std::mt19937 rng(seed);
    for (int kind : {24, 8})
        for (Size s : kSizes) {
            Dib in = random(s.w, s.h, kind, rng);
            SCOPED_TRACE(testing::Message() << s.w << " x " << s.h << ", " << kind << " bits");
            f(in);
        }
}

}  // namespace

TEST(FxDifferential, SoftBlurRunningSums) {
    forRandomImages(1, [](const Dib& in) {
        for (int k : {0, 2, 3, 4, 7, 8, 40})
            for (int a : {2, 0, 5, -1})
                EXPECT_EQ(pixels(run(in, 9, {k, a})), fxref::softBlur(in, k, a)) << "k " << k << " a " << a;
    });
}

TEST(FxDifferential, UnsharpMaskRunningSums) {
    forRandomImages(2, [](const Dib& in) {
        for (int k : {2, 3, 6, 40})
            for (int amount : {80, 200, 500})
                for (int threshold : {0, 9})
                    EXPECT_EQ(pixels(run(in, 10, {k, amount, threshold})), fxref::unsharp(in, k, amount, threshold))
                        << "k " << k << " amount " << amount << " threshold " << threshold;
    });
}

TEST(FxDifferential, MedianSlidingHistogram) {
    forRandomImages(3, [](const Dib& in) {
        for (int k : {1, 2, 3, 4, 5, 17, 32, 99})
            EXPECT_EQ(pixels(run(in, 12, {k})), fxref::median(in, k)) << "k " << k;
    });
}

TEST(FxDifferential, ModeColumnHistograms) {
    forRandomImages(4, [](const Dib& in) {
        for (int r : {0, 1, 2, 5, 10, 25})
            EXPECT_EQ(pixels(run(in, 81, {r})), fxref::mode(in, r)) << "r " << r;
    });
}

TEST(FxDifferential, MotionBlurLineSums) {
    forRandomImages(5, [](const Dib& in) {
        for (int dir = 0; dir <= 9; ++dir)
            for (int len : {1, 2, 3, 7, 50})
                EXPECT_EQ(pixels(run(in, 91, {len, dir})), fxref::motionBlur(in, len, dir))
                    << "length " << len << " direction " << dir;
    });
}

TEST(FxDifferential, DripColumnRuns) {
    forRandomImages(6, [](const Dib& in) {
        for (int amount : {1, 50, 100}) {
            lh_srand(77);
            std::vector<BYTE> fast = pixels(run(in, 85, {amount}));
            lh_srand(77);
            EXPECT_EQ(fast, fxref::drip(in, amount)) << "amount " << amount;
        }
    });
    // Tall columns span many blocks of the fast path. A vertical gradient,
    // darkest at the top, is the slowest case: every drop sinks to row 1.
    std::mt19937 rng(8);
    Dib tall = random(3, 700, 24, rng);
    Dib tallGray = random(5, 333, 8, rng);
    Dib ramp = gray8(4, 500, [](int, int y) { return 255 - y / 2; });
    Dib steps = rgb24(2, 900, [](int, int y) { return rgb(y / 100 * 20, 50, 9); });
    for (const Dib* d : {&tall, &tallGray, &ramp, &steps}) {
        lh_srand(5);
        std::vector<BYTE> fast = pixels(run(*d, 85, {100}));
        lh_srand(5);
        EXPECT_EQ(fast, fxref::drip(*d, 100)) << View(*d).width() << " x " << View(*d).height();
    }
}
