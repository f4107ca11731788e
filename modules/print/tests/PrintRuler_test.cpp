// The rulers' graduation (tick plans over pages and lengths chosen to give a
// known step) and their pictures at exact pixels; the ruler window over a
// model without printers.
#include <gtest/gtest.h>

#include "PrintBitmap.h"
#include "PrintRuler.h"
#include "PrinterModel.h"

#include "support/ModuleShell.h"
#include "win32.h"

#include <cmath>
#include <vector>

namespace print {
namespace {

// A negative label marks a tick without a figure; the remaining ones keep the order of the ticks.
std::vector<int> Labels(const RulerPlan& plan) {
    std::vector<int> labels;
    for (const RulerTick& t : plan.ticks)
        if (t.label >= 0)
            labels.push_back(t.label);
    return labels;
}

// A horizontal ruler whose usable length gives exactly `step` pixels per tick.
RulerPlan HorizontalAtStep(int step, double pageTicks, int metric) {
    // The horizontal plan gives up the corner (kRulerThickness) and 8 more pixels, so both are
    // added back here. With a thickness of 15, step 5 over 80 ticks asks for 15 + 8 + 400 = 423
    // pixels, and dividing the usable 400 by 80 returns exactly 5.
    int length = kRulerThickness + 8 + int(std::lround(step * pageTicks));
    return PlanRuler(RulerDirection::Horizontal, length, kRulerThickness, pageTicks, metric);
}

TEST(RulerPlan, ALetterPageInCentimetresAtStepTwoLabelsOnlyTensOfCentimetres) {
    // 5100 dots at 600 per inch are 8.5 inches, or 21.59 cm, and a metric tick is half a
    // centimetre.
    double ticks = PageLengthInTicks(5100, 600, 1);
    EXPECT_NEAR(ticks, 21.59 * 2, 1e-9);
    // 100 usable pixels over 43.18 half centimetres.
    RulerPlan plan = PlanRuler(RulerDirection::Horizontal, 123, kRulerThickness, ticks, 1);
    EXPECT_EQ(plan.step, 2);
    // At this step a label comes every 20 ticks, which is 10 cm; the page ends at 21.59 cm, so 20
    // is the last.
    EXPECT_EQ(Labels(plan), (std::vector<int>{0, 10, 20}));
    for (const RulerTick& t : plan.ticks)
        EXPECT_TRUE(t.kind == TickKind::Long || t.kind == TickKind::None) << t.position;
}

// A metric tick is half a centimetre and an inch tick a quarter inch, so 20 means a label every 10
// cm and 16 one every 4 inches. In each row step times ticks is at least 16 pixels (8 x 2 is the
// tightest), which leaves room for the 15 pixels a label needs.
TEST(RulerPlan, LabelsThinOutAsTheStepShrinks) {
    struct Case {
        int step, metric, every;  // every: ticks between labels
    } cases[] = {
        {1, 1, 20}, {2, 1, 20}, {3, 1, 10}, {4, 1, 10}, {5, 1, 4}, {7, 1, 4}, {8, 1, 2}, {10, 1, 2}, {11, 1, 2},
        {2, 0, 16}, {3, 0, 8},  {4, 0, 8},  {5, 0, 4},  {12, 0, 4},
    };
    for (const Case& c : cases) {
        // A page of 80 ticks is long enough for two labels even at the widest spacing of 20, and
        // the distance between the first two is what gets measured.
        RulerPlan plan = HorizontalAtStep(c.step, 80, c.metric);
        ASSERT_EQ(plan.step, c.step);
        std::vector<int> labelled;
        for (size_t i = 0; i < plan.ticks.size(); ++i)
            if (plan.ticks[i].kind == TickKind::Long)
                labelled.push_back(int(i));
        ASSERT_GE(labelled.size(), 2u) << c.step;
        EXPECT_EQ(labelled[1] - labelled[0], c.every) << "step " << c.step << (c.metric ? " cm" : " in");
    }
}

TEST(RulerPlan, InchesAtALargerStepLabelEveryInchWithFinerTicksBetween) {
    RulerPlan five = HorizontalAtStep(5, PageLengthInTicks(5100, 600, 0), 0);
    ASSERT_EQ(five.step, 5);
    std::vector<int> labels = Labels(five);
    // 8.5 inches hold the figures 0 to 8; the last stands close to the end, so only eight are
    // required.
    ASSERT_GE(labels.size(), 8u);
    for (size_t i = 0; i < labels.size(); ++i)
        EXPECT_EQ(labels[i], int(i));
    for (const RulerTick& t : five.ticks)
        EXPECT_NE(t.kind, TickKind::Medium);

    // 34 quarter inches are 8.5 inches again. With 12 pixels per tick there is room to set the
    // half inch, tick 2, apart from the quarters on either side of it.
    RulerPlan twelve = HorizontalAtStep(12, 34, 0);
    ASSERT_GE(twelve.ticks.size(), 5u);
    const TickKind expected[] = {TickKind::Long, TickKind::Short, TickKind::Medium, TickKind::Short, TickKind::Long};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(twelve.ticks[size_t(i)].kind, expected[i]) << i;

    // In centimetres tick 1 is the half and tick 2 the first whole centimetre, so the label is the
    // tick's index divided by two.
    RulerPlan metric = HorizontalAtStep(11, 20, 1);
    EXPECT_EQ(metric.ticks[1].kind, TickKind::Short);
    EXPECT_EQ(metric.ticks[2].kind, TickKind::Long);
    EXPECT_EQ(metric.ticks[2].label, 1);
}

TEST(RulerPlan, RoundedStepsStayWithinAPixelOfTheTrueScale) {
    // Steps rounded up (2.316 to 2) and down (2.6 to 3) both carry their error.
    for (int usable : {100, 112, 139, 260}) {
        double ticks = 43.18;
        // d is the true distance between ticks, and tick i belongs at i * d past the corner.
        // Adding up the rounded step alone would drift: for 100 pixels d is 2.316 and the step 2,
        // so tick 40 would land more than 12 pixels short.
        double d = usable / ticks;
        RulerPlan plan = PlanRuler(RulerDirection::Horizontal, usable + 23, kRulerThickness, ticks, 1);
        ASSERT_FALSE(plan.ticks.empty());
        for (size_t i = 0; i < plan.ticks.size(); ++i)
            EXPECT_LE(std::fabs(plan.ticks[i].position - (kRulerThickness + i * d)), 1.0 + 1e-9)
                << "usable " << usable << " tick " << i;
    }
    // The vertical ruler starts at its top and has no corner.
    RulerPlan vertical = PlanRuler(RulerDirection::Vertical, 108, kRulerThickness, 25, 0);
    ASSERT_FALSE(vertical.ticks.empty());
    EXPECT_EQ(vertical.ticks[0].position, 0);
    // Without a corner only the 8 pixels are taken off: (108 - 8) / 25 = 4.
    EXPECT_EQ(vertical.step, 4);
}

TEST(RulerPlan, TicksStopBeforeTheEndAndLabelsNeedRoom) {
    for (int length : {60, 61, 77, 200}) {
        RulerPlan plan = PlanRuler(RulerDirection::Horizontal, length, kRulerThickness, 10, 1);
        ASSERT_FALSE(plan.ticks.empty()) << length;
        // The last two pixels belong to the frame, which a tick may touch but not pass.
        EXPECT_LE(plan.ticks.back().position, length - 2) << length;
        for (const RulerTick& t : plan.ticks) {
            if (t.label >= 0) {
                EXPECT_LE(t.position + 15, length) << length;
            }
        }
    }
    // Nothing to graduate: no page, no room, or ticks closer than a pixel.
    EXPECT_TRUE(PlanRuler(RulerDirection::Horizontal, 200, kRulerThickness, 0, 1).ticks.empty());
    // A length of 20 is less than the 23 pixels taken off before the first tick is placed.
    EXPECT_TRUE(PlanRuler(RulerDirection::Horizontal, 20, kRulerThickness, 10, 1).ticks.empty());
    EXPECT_TRUE(PlanRuler(RulerDirection::Vertical, 100, kRulerThickness, 1e6, 1).ticks.empty());
    // A printer that reports no resolution yields a length of 0 rather than a division by zero,
    // and a length of 0 in turn gives an empty plan.
    EXPECT_EQ(PageLengthInTicks(5100, 0, 1), 0);
}

// A pixel of a 24-bit bottom-up packed DIB, rows counted from the top.
COLORREF PixelAt(HGLOBAL dib, int x, int y) {
    // The pointer is valid only while the handle is locked, so the colour is copied out before the
    // unlock. A 24-bit packed DIB has its pixels right behind the header, with no colour table
    // between.
    auto* base = static_cast<const BYTE*>(GlobalLock(dib));
    auto* info = reinterpret_cast<const BITMAPINFOHEADER*>(base);
    // Rows are padded to a multiple of four bytes: 15 pixels take 45 bytes and fill 48.
    int stride = (info->biWidth * 3 + 3) & ~3;
    // The bottom row comes first in memory, so y = 0 is found at row biHeight - 1; within a pixel
    // the bytes run blue, green, red.
    const BYTE* p = base + info->biSize + size_t(info->biHeight - 1 - y) * size_t(stride) + size_t(x) * 3;
    COLORREF c = RGB(p[2], p[1], p[0]);
    GlobalUnlock(dib);
    return c;
}

TEST(RulerPicture, FrameFaceCornerAndTicksAtExactPixels) {
    RulerPlan plan;
    plan.step = 10;
    // The plan is written by hand so that one tick of each kind stands at a known pixel. Label -1
    // keeps figures out of the picture.
    plan.ticks = {{20, TickKind::Long, -1}, {30, TickKind::Medium, -1}, {40, TickKind::Short, -1}};
    HGLOBAL h = RenderRuler(RulerDirection::Horizontal, 100, kRulerThickness, plan, nullptr, nullptr);
    ASSERT_TRUE(h);
    // A COLORREF holds blue in the high byte and red in the low one, so the face is red 8E, green
    // 8E, blue C0.
    const COLORREF frame = 0x00878787, face = 0x00C08E8E, marks = 0x00E1E1E1, corner = 0x00C86464;
    // The probes sit in pairs on both sides of an edge. A long tick runs from row 2 to 14, a
    // medium one starts at row 8 and a short one at row 12; the frame is two pixels thick at the
    // top and the right end.
    struct Probe {
        int x, y;
        COLORREF colour;
    } probes[] = {
        {0, 7, frame},  {99, 7, frame},  {50, 1, frame},  {50, 2, face},   {50, 14, face},  {3, 3, corner},
        {14, 7, marks}, {7, 14, marks},  {20, 2, marks},  {20, 14, marks}, {21, 5, face},   {30, 7, face},
        {30, 8, marks}, {40, 11, face},  {40, 12, marks}, {97, 7, face},   {98, 7, frame},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(PixelAt(h, p.x, p.y), p.colour) << p.x << ", " << p.y;
    // RenderRuler hands its block to the caller, who has to free it.
    GlobalFree(h);

    // Turned: ticks are rows from the left edge, no corner, face to the right.
    HGLOBAL v = RenderRuler(RulerDirection::Vertical, kRulerThickness, 100, plan, nullptr, nullptr);
    ASSERT_TRUE(v);
    EXPECT_EQ(PixelAt(v, 7, 0), frame);
    EXPECT_EQ(PixelAt(v, 1, 50), frame);
    EXPECT_EQ(PixelAt(v, 14, 50), face);
    // The same spot is corner colour in the horizontal picture.
    EXPECT_EQ(PixelAt(v, 3, 3), face);
    EXPECT_EQ(PixelAt(v, 2, 20), marks);
    EXPECT_EQ(PixelAt(v, 7, 30), face);
    EXPECT_EQ(PixelAt(v, 8, 30), marks);
    EXPECT_EQ(PixelAt(v, 12, 40), marks);
    EXPECT_EQ(PixelAt(v, 7, 98), frame);
    GlobalFree(v);
}

class RulerWindow : public testing::Test {
protected:
    void SetUp() override {
        res_ = LoadLibraryA("Z:" PRINTRES_PATH);
        ASSERT_TRUE(res_);
        // The ruler's resources come through ResLibrary, so it gets the instance before a ruler is
        // made. TearDown clears it before the library is freed, so that no handle to an unloaded
        // library stays behind.
        ResLibrary::SetInstance(res_);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "RulerTestHost";
        RegisterClassA(&wc);
        host_ = CreateWindowExA(0, "RulerTestHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700, 600, nullptr,
                                nullptr, nullptr, nullptr);
        ASSERT_TRUE(host_);
    }
    void TearDown() override {
        DestroyWindow(host_);
        ResLibrary::SetInstance(nullptr);
        FreeLibrary(res_);
    }
    HINSTANCE res_ = nullptr;
    HWND host_ = nullptr;
};

TEST_F(RulerWindow, APaintGraduatesThePrintersPageAndDrawsLabels) {
    PrinterModel model(nullptr, "Printer Papers");  // letter at 600 dpi
    PrintRuler top(RulerDirection::Horizontal, &model);
    PrintRuler left(RulerDirection::Vertical, &model);
    // The top ruler is 500 long and loses 23; the left one starts below it, is 485 long and loses
    // only 8. Both come to 477 usable pixels.
    RECT topRect = {0, 0, 500, kRulerThickness};
    RECT leftRect = {0, kRulerThickness, kRulerThickness, 500};
    ASSERT_TRUE(top.CreateRuler(host_, &topRect));
    ASSERT_TRUE(left.CreateRuler(host_, &leftRect));
    // UpdateWindow sends a pending WM_PAINT straight to the window procedure, so the plans exist
    // on return without a message loop.
    UpdateWindow(host_);
    UpdateWindow(top.GetHwnd());
    UpdateWindow(left.GetHwnd());
    ASSERT_FALSE(top.Plan().ticks.empty());
    ASSERT_FALSE(left.Plan().ticks.empty());
    // 8.5 x 11 inches over 477 and 477 pixels of usable length.
    int metric = IsMetricLocale() == 1;
    // The expected step follows the machine's locale: across the page it is 477 / 43.18, rounded
    // to 11, in centimetres, or 477 / 34, rounded to 14, in inches.
    EXPECT_EQ(top.Plan().step, int(std::floor(477 / PageLengthInTicks(5100, 600, metric) + 0.5)));
    EXPECT_EQ(left.Plan().step, int(std::floor(477 / PageLengthInTicks(6600, 600, metric) + 0.5)));
    ASSERT_TRUE(top.GetImage());
    // The first label's figure is drawn in the mark colour inside its box.
    const RulerTick& first = top.Plan().ticks[0];
    ASSERT_EQ(first.label, 0);
    int marked = 0;
    // The search starts two pixels past the tick because its line has the same colour and would be
    // counted as part of the figure.
    for (int x = first.position + 2; x < first.position + 15; ++x)
        for (int y = 2; y < kRulerThickness; ++y)
            marked += PixelAt(top.GetImage(), x, y) == 0x00E1E1E1;
    EXPECT_GT(marked, 0) << "no figure drawn";
}

}  // namespace
}  // namespace print
