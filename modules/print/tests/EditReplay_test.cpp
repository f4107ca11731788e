// The enhance module's edits replayed on a photo decoded afresh: step lists
// built as the enhance canvas builds them, checked at exact pixels.
#include <gtest/gtest.h>

#include "EditReplay.h"

#include "PimStepLog.h"
#include "RedEyeBrushTool.h"
#include "dib/PackedDib.h"
#include "editing/DocumentOps.h"
#include "orlo/OrloDLL.h"

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace print {
namespace {

using enhance::PimStepLog;

// A photo whose pixel (x, y), rows from the top, is RGB(10x, 10y, 0).
HGLOBAL Gradient(int w, int h) {
    HGLOBAL dib = OrloDibNew(w, h, 24, 72, 0);
    DibView v(dib);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The bytes of a pixel lie in the order blue, green, red. Values stay exact up to x or
            // y 25, as 10 x 26 no longer fits a byte; the 8 x 6 photos here reach 70 and 50.
            BYTE* p = v.rowFromTop(y) + 3 * x;
            p[0] = 0;
            p[1] = BYTE(10 * y);
            p[2] = BYTE(10 * x);
        }
    return dib;
}

COLORREF At(HGLOBAL dib, int x, int y) {
    DibView v(dib);
    const BYTE* p = v.rowFromTop(y) + 3 * x;
    return RGB(p[2], p[1], p[0]);
}

SIZE SizeOf(HGLOBAL dib) {
    int w = 0, h = 0;
    OrloDibGetSize(dib, &w, &h);
    return {w, h};
}

// The step list is shared by the whole process, so it is emptied before and after each test. The
// pointer is cleared along with it, or the next test would append to freed steps.
class Replay : public testing::Test {
protected:
    void SetUp() override {
        FreePimSteps(PimSteps());
        PimSteps() = nullptr;
        PimIntact() = 1;
    }
    void TearDown() override {
        FreePimSteps(PimSteps());
        PimSteps() = nullptr;
    }
    static void Turn(int angle) {
        HistoryRecord* step = PimStepLog::NewStep(enhance::kPimTurnStep);
        // The angle occupies the first bytes of the step's data; copying bytes avoids relying on
        // the buffer's alignment.
        std::memcpy(step->data, &angle, sizeof angle);
        PimStepLog::Append(step);
    }
    static void Mirror() { PimStepLog::Append(PimStepLog::NewStep(enhance::kPimMirrorStep)); }
    static void Crop(LONG l, LONG t, LONG r, LONG b) { PimStepLog::AppendCrop(RECT{l, t, r, b}); }
    // The tests hand the photo over here and free only the result, which is the photo itself when
    // there is nothing to replay.
    static HGLOBAL Run(HGLOBAL dib) { return EditReplay(dib, PimSteps()).Apply(); }
};

TEST_F(Replay, ACropAfterATurnIsReadInTheTurnedPicture) {
    Crop(1, 1, 7, 5);  // 6 x 4 from (1, 1)
    Turn(90);          // 4 x 6, turned right
    Crop(0, 0, 2, 3);  // the turned picture's top-left 2 x 3
    HGLOBAL out = Run(Gradient(8, 6));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(SizeOf(out).cx, 2);
    EXPECT_EQ(SizeOf(out).cy, 3);
    // The turned picture's (x, y) is the original's (y + 1, 4 - x).
    EXPECT_EQ(At(out, 0, 0), RGB(10, 40, 0));
    // One pixel right in the turned picture is one row up in the original, so green falls from 40
    // to 30. Two rows down is two columns right, so red rises from 10 to 30.
    EXPECT_EQ(At(out, 1, 0), RGB(10, 30, 0));
    EXPECT_EQ(At(out, 0, 2), RGB(30, 40, 0));
    GlobalFree(out);
}

TEST_F(Replay, TurnsEachWayAndMirrorsCompose) {
    // The corner colour tells which original pixel landed at the top left. Mirroring and turning
    // left both bring (7, 0), hence RGB(70, 0, 0). Two right turns bring the opposite corner (7,
    // 5), hence RGB(70, 50, 0), and so does a mirror followed by a right turn.
    struct Case {
        const char* what;
        void (*steps)();
        LONG w, h;
        COLORREF topLeft;
    } cases[] = {
        {"mirror, crop the left half", [] { Mirror(); Crop(0, 0, 4, 6); }, 4, 6, RGB(70, 0, 0)},
        {"turn left", [] { Turn(-90); }, 6, 8, RGB(70, 0, 0)},
        {"turn right twice", [] { Turn(90); Turn(90); }, 8, 6, RGB(70, 50, 0)},
        {"mirror then turn right", [] { Mirror(); Turn(90); }, 6, 8, RGB(70, 50, 0)},
        {"a turn of 45 is ignored", [] { Turn(45); }, 8, 6, RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        // SetUp runs once for the whole test, not for each case, so the steps of the case before
        // are dropped here.
        FreePimSteps(PimSteps());
        PimSteps() = nullptr;
        c.steps();
        HGLOBAL out = Run(Gradient(8, 6));
        ASSERT_NE(out, nullptr) << c.what;
        EXPECT_EQ(SizeOf(out).cx, c.w) << c.what;
        EXPECT_EQ(SizeOf(out).cy, c.h) << c.what;
        EXPECT_EQ(At(out, 0, 0), c.topLeft) << c.what;
        GlobalFree(out);
    }
}

TEST_F(Replay, OnlyTheStepsInForceAreReplayed) {
    HGLOBAL dib = Gradient(8, 6);
    EXPECT_EQ(EditReplay(dib, nullptr).Apply(), dib);  // nothing to do: the same bitmap
    Crop(0, 0, 4, 3);
    Mirror();
    // The mirror's record stays in the list, but the count ends the replay before it. Were it
    // replayed, the 4 pixel wide crop would start with red 30 instead of 0.
    PimSteps()->count = 1;  // the mirror was undone
    HGLOBAL out = Run(dib);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(SizeOf(out).cx, 4);
    EXPECT_EQ(SizeOf(out).cy, 3);
    EXPECT_EQ(At(out, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(At(out, 3, 0), RGB(30, 0, 0));
    GlobalFree(out);
}

// The side is 2 x 10 + 1 = 21, which puts the centre at index 10. Low values are the strong ones:
// 0 in the middle, 254 in the corners.
TEST(RedEyeTip, RadiusTenIsAFullStrengthCentreFadingToTheCorners) {
    HGLOBAL tip = enhance::MakeRedEyeTip(10);
    ASSERT_NE(tip, nullptr);
    DibView v(tip);
    EXPECT_EQ(v.width, 21);
    EXPECT_EQ(v.height, 21);
    EXPECT_EQ(v.rowFromTop(10)[10], 0);
    EXPECT_EQ(v.rowFromTop(0)[0], 254);
    EXPECT_EQ(v.rowFromTop(20)[20], 254);
    GlobalFree(tip);
}

constexpr COLORREF kSkin = RGB(224, 172, 140);
constexpr COLORREF kPupil = RGB(200, 30, 30);

HGLOBAL RedEyePhoto() {
    HGLOBAL dib = OrloDibNew(60, 60, 24, 72, kSkin);
    DibView v(dib);
    // The pupil is a disc of radius 5 (5 x 5 = 25) around (30, 30). It spans 25 to 35, so the
    // loops leave a margin of one pixel.
    for (int y = 24; y <= 36; ++y)
        for (int x = 24; x <= 36; ++x)
            if ((x - 30) * (x - 30) + (y - 30) * (y - 30) <= 25) {
                BYTE* p = v.rowFromTop(y) + 3 * x;
                p[0] = GetBValue(kPupil);
                p[1] = GetGValue(kPupil);
                p[2] = GetRValue(kPupil);
            }
    return dib;
}

std::set<std::string> TempFiles() {
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((std::string(folder) + "*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do
            names.insert(found.cFileName);
        while (FindNextFileA(h, &found));
        FindClose(h);
    }
    return names;
}

TEST_F(Replay, RedEyeStepsTakeTheRedOutOfThePupil) {
    HistoryRecord* at = PimStepLog::NewStep(enhance::kPimRedEyeAuto);
    // A single point at the centre of the pupil; the step has to find the red area around it.
    PimStepLog::AddPoint(at, 30, 30);
    PimStepLog::Append(at);
    HGLOBAL out = Run(RedEyePhoto());
    ASSERT_NE(out, nullptr);
    EXPECT_LT(GetRValue(At(out, 30, 30)), 100);
    EXPECT_EQ(At(out, 5, 5), kSkin);
    GlobalFree(out);

    FreePimSteps(PimSteps());
    PimSteps() = nullptr;
    HistoryRecord* stroke = PimStepLog::NewStep(enhance::kPimRedEyeStroke);
    // Five points, at x 26, 28, 30, 32 and 34, draw the stroke across the pupil through its
    // centre.
    for (int x = 26; x <= 34; x += 2)
        PimStepLog::AddPoint(stroke, x, 30);
    PimStepLog::CompactPoints(stroke);
    const int32_t radius = 6;
    // The radius goes into the second 32-bit value of the data; the first is left as it is.
    std::memcpy(stroke->data + sizeof(int32_t), &radius, sizeof radius);
    PimStepLog::Append(stroke);
    std::set<std::string> before = TempFiles();
    out = Run(RedEyePhoto());
    ASSERT_NE(out, nullptr);
    // A looser test than for the automatic step: the red must fall below the pupil's 200, not
    // below 100. The skin at (5, 5), far from the stroke, must stay exactly as it was.
    EXPECT_LT(GetRValue(At(out, 30, 30)), GetRValue(kPupil));
    EXPECT_EQ(At(out, 5, 5), kSkin);
    EXPECT_EQ(TempFiles(), before);  // the stroke's tip file is gone again
    GlobalFree(out);
}

}  // namespace
}  // namespace print
