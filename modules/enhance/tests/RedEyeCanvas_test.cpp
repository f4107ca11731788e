// Red-eye removal on the enhance canvas: a click that finds an eye fixes it
// as one undo step, a click that finds none offers the brush, and a brush
// stroke on a print-matching photo records its points.
#include "ShellHost.h"

#include "EnhanceControlPanel.h"
#include "EnhancePhotoWnd.h"
#include "EnhanceScreen.h"
#include "EnhanceValues.h"
#include "PimStepLog.h"
#include "RedEyeBrushTool.h"
#include "TestDocument.h"
#include "editing/DocumentOps.h"
#include "dib/PackedDib.h"
#include "support/DibUtils.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <filesystem>
#include <string>

namespace shell_test {

namespace {

namespace headless = lh::win32::headless;
using enhance::PimStepLog;

// The two colours have nearly the same red, 224 and 210. What sets the pupil apart is its low
// green and blue, 25 and 30 against 172 and 140.
constexpr COLORREF kSkin = RGB(224, 172, 140);
constexpr COLORREF kPupil = RGB(210, 25, 30);

// Runs each test on a live canvas in an activated module. Edits go in as mouse messages in image
// coordinates, and results are read back from the layer's pixels, the undo stack and the
// print-matching log.
class RedEyeCanvas : public ShellHost {
protected:
    void SetUp() override {
        ShellHost::SetUp();
        // The frame is installed before the host starts so that activation creates an
        // EnhanceScreen; with another screen type the cast below would give null.
        enhance::InstallEnhanceFrame();
        StartHost(enhance::kValues);
        ASSERT_EQ(Activate(), 1);
        auto* screen = dynamic_cast<enhance::EnhanceScreen*>(ModuleFrame::Screen(0));
        ASSERT_NE(screen, nullptr);
        canvas = screen->EnhanceCanvas();
        ASSERT_NE(canvas, nullptr);
        // Message boxes are recorded and get the test's chosen answer. Other prompts are confirmed
        // without a record, so an empty list means that no message box appeared.
        headless::setAnswerHook([this](const headless::PromptCall& call) {
            if (call.kind != headless::PromptKind::MessageBox)
                return IDOK;
            boxes.push_back(call);
            return answer;
        });
    }
    void TearDown() override {
        // The hook captures this fixture, so it is removed before the base class tears down.
        headless::setAnswerHook({});
        ShellHost::TearDown();
        // The screen maker and the frame's module id outlive a single test, so both are put back
        // for the tests that follow.
        ModuleFrame::SetScreenMaker(nullptr);
        create::FrameModuleId() = 10;
    }
    // A one-layer face-coloured photo with a red pupil at (40, 30), radius 5.
    HGLOBAL Face() {
        HGLOBAL doc = testdoc::NewDocument(120, 90);
        testdoc::AddLayer(doc, 120, 90, 0, 0, "base", ORLO_LAYER_BITMAP, kSkin);
        testdoc::Doc d(doc);
        DibView v(testdoc::Image(d.layer(0)));
        // The loops cover the 11 by 11 box around the centre, and the distance test rounds it off.
        // Pixel (44, 33) is in, as 16 + 9 = 25, while (44, 34) is out with 16 + 16 = 32.
        for (int y = 25; y <= 35; ++y)
            for (int x = 35; x <= 45; ++x)
                if ((x - 40) * (x - 40) + (y - 30) * (y - 30) <= 25) {
                    BYTE* p = v.rowFromTop(y) + 3 * x;
                    p[0] = GetBValue(kPupil);
                    p[1] = GetGValue(kPupil);
                    p[2] = GetRValue(kPupil);
                }
        return doc;
    }
    // Hands a document to the canvas and makes it current. The last check demands the same handle
    // back, so the canvas edits this very document and not a copy. The pim argument sets both
    // print-matching fields together.
    void Give(HGLOBAL doc, int pim) {
        EditDocument record;
        lstrcpynA(record.path, WindowsPath(testing::TempDir() + "redeye_face.bmp").c_str(), MAX_PATH);
        record.image = doc;
        record.hasPim = record.pimIntact = pim;
        ASSERT_EQ(canvas->AdoptDocuments(&record, 1), 1);
        canvas->SwitchDocument(0);
        ASSERT_EQ(canvas->CurrentImage(), doc);
    }
    // Coordinates are those of the active layer, not of the image. With a layer placed at image
    // (20, 20), image pixel (81, 61) is read as (61, 41). The bytes lie in blue, green, red order
    // and are turned round for the COLORREF.
    COLORREF Pixel(int x, int y) {
        testdoc::Doc d(canvas->CurrentImage());
        DibView v(testdoc::Image(d.layer(d->activeLayer)));
        const BYTE* p = v.rowFromTop(y) + 3 * x;
        return RGB(p[2], p[1], p[0]);
    }
    // The result depends on the zoom and scroll position at the moment of the call, so positions
    // have to be computed after the view has been set up.
    LPARAM At(int x, int y) {
        POINT p{x, y};
        canvas->ImageToClient(&p, 1);
        return MAKELPARAM(p.x, p.y);
    }
    void Send(UINT message, WPARAM keys, LPARAM at) { SendMessageA(canvas->GetHwnd(), message, keys, at); }
    // Press and release fall on the same spot with no move between them. The release carries no
    // button flag, as Windows reports the state after the button went up.
    void Click(int x, int y) {
        Send(WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
        Send(WM_LBUTTONUP, 0, At(x, y));
    }

    enhance::EnhancePhotoWnd* canvas = nullptr;
    std::vector<headless::PromptCall> boxes;
    // No is the default, so a question a test did not expect does not switch the canvas to the
    // brush.
    int answer = IDNO;
};

TEST_F(RedEyeCanvas, AClickOnAnEyeFixesItAsOneUndoStepWithItsPrintMatchingStep) {
    Give(Face(), 1);
    // The last argument chooses how the tool works: 1 waits for a click on an eye, and 0, used by
    // the stroke tests, starts the brush.
    canvas->PreviewOperation(enhance::kToolRedEye, 0, 1);
    ASSERT_EQ(canvas->RedEyeMode(), 1);
    // The click is off centre but inside the pupil, as 2 * 2 + 1 * 1 = 5 is below 25. The centre
    // is checked afterwards, which shows that the fix reaches beyond the clicked pixel.
    Click(42, 31);
    EXPECT_TRUE(boxes.empty());
    EXPECT_LT(GetRValue(Pixel(40, 30)), 40) << "the pupil lost its red";
    EXPECT_EQ(Pixel(10, 10), kSkin);
    EXPECT_EQ(canvas->HasPreEditCopy(), 0);
    ASSERT_EQ(canvas->Undo()->UndoStack().size(), 1u);
    EXPECT_EQ(canvas->Undo()->UndoStack()[0]->type, enhance::kToolRedEye);
    ASSERT_NE(PimSteps(), nullptr);
    EXPECT_EQ(PimSteps()->kind, enhance::kPimRedEyeAuto);
    EXPECT_EQ(PimSteps()->count, 1);
    EXPECT_EQ(PimStepLog::PointCount(PimSteps()), 1);
    EXPECT_EQ(PimIntact(), 1) << "red-eye removal keeps the print-matching data";
    canvas->OnCommand(enhance::kCmdUndo);
    EXPECT_EQ(Pixel(40, 30), kPupil);
    // Undo takes back the recorded step along with the pixels. The log itself stays in place with
    // a count of 0.
    EXPECT_EQ(PimSteps()->count, 0);
}

// The seed is searched five pixels around the clicked pixel itself: a click
// five rows or columns from a small pupil finds it, six do not. The layer
// lies away from the photo's corner so its placement takes part in the mapping.
TEST_F(RedEyeCanvas, AClickReachesAPupilFivePixelsAwayEachWayAndNoFarther) {
    // The layer's vertical offset of 10 counts from the bottom edge: 120 - 90 - 10 = 20 gives its
    // top row in the image.
    HGLOBAL doc = testdoc::NewDocument(160, 120);
    // 120 x 90 at image (20, 20)-(140, 110).
    testdoc::AddLayer(doc, 120, 90, 20, 10, "base", ORLO_LAYER_BITMAP, kSkin);
    {
        testdoc::Doc d(doc);
        DibView v(testdoc::Image(d.layer(0)));
        for (int y = 40; y <= 42; ++y)
            for (int x = 60; x <= 62; ++x) {
                BYTE* p = v.rowFromTop(y) + 3 * x;
                p[0] = GetBValue(kPupil);
                p[1] = GetGValue(kPupil);
                p[2] = GetRValue(kPupil);
            }
    }
    Give(doc, 0);
    // At actual size one image pixel is one client pixel. In a reduced view several image pixels
    // would share a client pixel, and the one-pixel difference between a hit and a miss could not
    // be tested.
    canvas->ShowActualSize(1);
    canvas->PreviewOperation(enhance::kToolRedEye, 0, 1);
    // The pupil covers image (80, 60)-(82, 62).
    struct Case {
        int x, y;
        bool found;
    };
    // Each pair straddles one edge of the pupil. Row 67 is 67 - 62 = 5 below it and hits, row 68
    // is 6 away and misses; the same holds for rows 55 and 54 above, columns 87 and 88 to the
    // right, and columns 75 and 74 to the left.
    for (const Case& c : {Case{81, 67, true}, Case{81, 68, false}, Case{81, 55, true}, Case{81, 54, false},
                          Case{87, 61, true}, Case{88, 61, false}, Case{75, 61, true}, Case{74, 61, false}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        POINT back = {GET_X_LPARAM(At(c.x, c.y)), GET_Y_LPARAM(At(c.x, c.y))};
        canvas->ClientToImage(&back, 1);
        ASSERT_TRUE(back.x == c.x && back.y == c.y) << "the click lands on its own pixel";
        boxes.clear();
        Click(c.x, c.y);
        // A miss raises the question about the brush, so the absence of a box is the sign that a
        // pupil was found.
        EXPECT_EQ(boxes.empty(), c.found);
        if (c.found) {
            EXPECT_LT(GetRValue(Pixel(61, 41)), GetRValue(kPupil));
            canvas->OnCommand(enhance::kCmdUndo);
        }
        // This holds for both outcomes: after a hit it proves the undo, after a miss that nothing
        // was touched. It also gives the next case an intact pupil.
        EXPECT_EQ(Pixel(61, 41), kPupil);
    }
}

TEST_F(RedEyeCanvas, AClickThatFindsNoEyeOffersTheBrush) {
    Give(Face(), 0);
    for (int yes : {0, 1}) {
        answer = yes ? IDYES : IDNO;
        boxes.clear();
        // Each round enters the click mode afresh, so the mode checked below comes from this
        // round's answer: No keeps 1, Yes changes it to 0.
        canvas->PreviewOperation(enhance::kToolRedEye, 0, 1);
        // The point lies 60 columns and 40 rows from the pupil's centre, far outside the search.
        Click(100, 70);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "The redeye area could not be detected, switch to Manual Mode?");
        EXPECT_EQ(boxes[0].flags & (MB_YESNO | MB_ICONQUESTION), UINT(MB_YESNO | MB_ICONQUESTION));
        EXPECT_EQ(canvas->RedEyeMode(), yes ? 0 : 1);
        // A miss must leave no trace with either answer: nothing to undo and no saved copy of the
        // image.
        EXPECT_EQ(canvas->Undo()->CanUndo(), 0);
        EXPECT_EQ(canvas->HasPreEditCopy(), 0);
    }
}

TEST_F(RedEyeCanvas, AStrokeOnAPrintMatchingPhotoRecordsEveryPointAndUndoesAsOneStep) {
    Give(Face(), 1);
    canvas->PreviewOperation(enhance::kToolRedEye, 0, 0);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, At(36, 30));
    EXPECT_EQ(canvas->RedEyeDragging(), 1);
    // The moves run from near the pupil's left rim to its right one through the centre at 40,
    // whose pixel is checked after the release.
    for (int x : {38, 40, 42, 44})
        Send(WM_MOUSEMOVE, MK_LBUTTON, At(x, 30));
    Send(WM_LBUTTONUP, 0, At(44, 30));
    EXPECT_EQ(canvas->RedEyeDragging(), 0);
    // The step is pending while the stroke is being drawn. Once the button is up it has moved into
    // the log, and nothing may be left behind.
    EXPECT_EQ(canvas->PendingPimStep(), nullptr);
    EXPECT_LT(GetRValue(Pixel(40, 30)), GetRValue(kPupil)) << "the brush took red out";
    EXPECT_EQ(Pixel(100, 80), kSkin);
    ASSERT_EQ(canvas->Undo()->UndoStack().size(), 1u);
    EXPECT_EQ(canvas->Undo()->UndoStack()[0]->type, enhance::kToolRedEye);

    ASSERT_NE(PimSteps(), nullptr);
    EXPECT_EQ(PimSteps()->kind, enhance::kPimRedEyeStroke);
    EXPECT_EQ(PimSteps()->count, 1);
    ASSERT_EQ(PimStepLog::PointCount(PimSteps()), 6) << "press, four moves, release";
    EXPECT_EQ(PimStepLog::PointCapacity(PimSteps()), 6) << "compacted at the end";
    const enhance::PimPoint* points = PimStepLog::Points(PimSteps());
    // The stored points keep the order of the stroke: point 0 is the press at 36, point 4 the last
    // move at 44. The release at 44 is recorded too, although the mouse did not move, so points 4
    // and 5 agree.
    EXPECT_LT(points[0].x, points[4].x);
    EXPECT_EQ(points[4].x, points[5].x);

    canvas->OnCommand(enhance::kCmdUndo);
    EXPECT_EQ(PimSteps()->count, 0);
    EXPECT_EQ(Pixel(40, 30), kPupil);
}

TEST_F(RedEyeCanvas, AStrokeOnAnOrdinaryPhotoRecordsNoPrintMatchingStep) {
    Give(Face(), 0);
    canvas->PreviewOperation(enhance::kToolRedEye, 0, 0);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, At(38, 30));
    Send(WM_MOUSEMOVE, MK_LBUTTON, At(42, 30));
    Send(WM_LBUTTONUP, 0, At(42, 30));
    EXPECT_EQ(PimSteps(), nullptr);
    // The undo step does not depend on print-matching data: it is made here even though no log
    // exists.
    EXPECT_EQ(canvas->Undo()->UndoStack().size(), 1u);
}


// A face with two red pupils; one click clears the left one. The module's
// window before and after goes to the screenshots folder.
TEST_F(RedEyeCanvas, OneClickOnAFaceClearsOneEye) {
    constexpr int kW = 320, kH = 240;
    HGLOBAL doc = testdoc::NewDocument(kW, kH);
    testdoc::AddLayer(doc, kW, kH, 0, 0, "base", ORLO_LAYER_BITMAP, RGB(170, 200, 225));
    // The eyes lie 35 columns either side of the face's middle at 160, so the search around one
    // cannot touch the other.
    const POINT eyes[2] = {{125, 100}, {195, 100}};
    {
        testdoc::Doc d(doc);
        DibView v(testdoc::Image(d.layer(0)));
        auto put = [&](int x, int y, COLORREF c) {
            BYTE* p = v.rowFromTop(y) + 3 * x;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        };
        // Offsets are scaled by the radii, so the edge is at 1 and belongs to the shape. For the
        // pupil of radius 6, an offset of 6 gives exactly 1 and is inside.
        auto inEllipse = [](int x, int y, int cx, int cy, int rx, int ry) {
            const double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
            return dx * dx + dy * dy <= 1.0;
        };
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                if (!inEllipse(x, y, 160, 125, 95, 112))
                    continue;
                // The colour is settled from back to front and the last match wins. The centre of
                // an eye passes through white and iris and ends as pupil, while a pixel 9 rows
                // above it is outside the pupil and stays iris.
                COLORREF c = kSkin;
                if (y < 40 && inEllipse(x, y, 160, 30, 100, 40))
                    c = RGB(90, 60, 40);  // hair
                for (const POINT& e : eyes) {
                    if (inEllipse(x, y, e.x, e.y, 22, 12))
                        c = RGB(245, 245, 240);
                    if (inEllipse(x, y, e.x, e.y, 11, 11))
                        c = RGB(95, 70, 45);
                    if (inEllipse(x, y, e.x, e.y, 6, 6))
                        c = kPupil;
                }
                // The row condition keeps the lower half of the ellipse, rows 180 to 190.
                if (inEllipse(x, y, 160, 180, 35, 10) && y >= 180)
                    c = RGB(180, 60, 70);  // mouth
                put(x, y, c);
            }
    }
    Give(doc, 0);
    auto* screen = dynamic_cast<enhance::EnhanceScreen*>(ModuleFrame::Screen(0));
    // The red-eye entry of the open "Fix" group.
    screen->OnNotify(nullptr, 3114, "PANELBUTTON002_1", 0);
    // Choosing the entry has to do two things: bring up the red-eye panel and put the canvas into
    // click mode. The click further down relies on the second.
    ASSERT_EQ(screen->EnhancePanel()->CurrentIndex(), enhance::kPanelRedEye);
    ASSERT_EQ(canvas->RedEyeMode(), 1);
    // The test host draws no screen backgrounds: the control panel gets a plain one.
    RECT column{};
    GetClientRect(screen->EnhancePanel()->GetHwnd(), &column);
    // SetBackground hands back the handle it replaced, and the caller has to free it.
    if (HGLOBAL old = screen->EnhancePanel()->SetBackground(CreateFilledDib(column.right, column.bottom, RGB(246, 244, 240), 0)))
        GlobalFree(old);
    const std::filesystem::path folder = LH_SCREENSHOT_DIR;
    std::filesystem::create_directories(folder);
    // Pending painting is carried out at once, because no message loop runs between here and the
    // picture. The same is needed again after the click.
    UpdateWindow(ModuleWindow());
    EXPECT_TRUE(headless::writeWindowPng(ModuleWindow(), (folder / "enhance_redeye_before.png").c_str()));
    // The click at (127, 99) is off centre but within the pupil, since 4 + 1 = 5 is below 36.
    Click(eyes[0].x + 2, eyes[0].y - 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_LT(GetRValue(Pixel(eyes[0].x, eyes[0].y)), 60);
    EXPECT_EQ(Pixel(eyes[1].x, eyes[1].y), kPupil) << "the other eye waits for its own click";
    EXPECT_EQ(Pixel(eyes[0].x, eyes[0].y - 9), RGB(95, 70, 45)) << "the iris keeps its colour";
    UpdateWindow(ModuleWindow());
    EXPECT_TRUE(headless::writeWindowPng(ModuleWindow(), (folder / "enhance_redeye_host.png").c_str()));
}

}  // namespace

}  // namespace shell_test
