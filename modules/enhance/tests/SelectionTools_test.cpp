// The enhance canvas's selection tools driven by injected mouse and keys on
// the headless display: gestures, their undo steps and rollbacks, the hit
// test, the outline and its ants, and the operations on a selection.
#include "EnhancePhotoWnd.h"
#include "MagneticLasso.h"
#include "SelectionTools.h"
#include "TestDocument.h"
#include "editing/CanvasHost.h"
#include "editing/DocumentOps.h"
#include "editing/LayerOps.h"
#include "editing/PhotoEditWnd.h"
#include "pixcraft/Pixcraft.h"
#include "pixwork/Pixwork.h"
#include "dib/PackedDib.h"
#include "support/ModuleShell.h"
#include "win32.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

namespace headless = lh::win32::headless;
using namespace enhance;

// The least a canvas needs from its surroundings: a parent window and the area it may fill. The
// window must be set before Create. The view is larger than the 200x150 test photos, so they fit
// at 1:1 without scrolling.
struct Host : CanvasHost {
    HWND window = nullptr;
    RECT view{0, 0, 420, 340};
    HWND HostWindow() const override { return window; }
    RECT ViewRect() const override { return view; }
};

LRESULT CALLBACK hostProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) { return DefWindowProcA(hwnd, msg, w, l); }

// Injected input waits in the queue until this runs. Tests can therefore queue a complete gesture,
// release included, and let the tool read it in one go.
void pump() {
    MSG m{};
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// Expects an absolute host path and puts it on drive Z, so /tmp/a.vlf becomes Z:\tmp\a.vlf.
std::string windowsPath(std::string host) {
    for (char& c : host)
        if (c == '/')
            c = '\\';
    return "Z:" + host;
}

HINSTANCE enhanceRes() {
    // Loaded once for all tests and kept until the process ends, as the resource library holds the
    // instance between tests.
    static HINSTANCE res = LoadLibraryA(windowsPath(LH_DIST_DIR "/EnhanceRes.dll").c_str());
    return res;
}

class Selection : public testing::Test {
protected:
    void SetUp() override {
        headless::resetInputState();
        headless::clearPromptCalls();
        ResLibrary::SetInstance(enhanceRes());
        // Answers OK to each prompt and keeps the text of message boxes for the tests to compare.
        // It captures this fixture, so TearDown has to remove it before the object goes away.
        headless::setAnswerHook([this](const headless::PromptCall& call) {
            if (call.kind == headless::PromptKind::MessageBox)
                boxes.push_back(call.text);
            return IDOK;
        });
        WNDCLASSA wc{};
        wc.lpfnWndProc = hostProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "SelectionTestScreen";
        // The class stays registered after the first test. Later calls fail for that reason and
        // their result is ignored, because the window can be created from the existing class.
        RegisterClassA(&wc);
        host.window = CreateWindowExA(0, "SelectionTestScreen", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                      nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(host.window);
        canvas = new EnhancePhotoWnd();
        ASSERT_EQ(canvas->Create(&host, 0), 1);
        pump();
    }
    void TearDown() override {
        // The reallocation function is shared by the process. A test that made it fail must not
        // pass that on to the next one, so it is restored first.
        SetPointArrayRealloc(nullptr);
        for (int i = 0; i < canvas->DocumentCount(); ++i)
            canvas->Document(i)->modified = 0;
        // The canvas goes before the window that contains it, while that window is still valid.
        delete canvas;
        DestroyWindow(host.window);
        pump();
        headless::setAnswerHook({});
        headless::resetInputState();
    }

    // Gives the canvas the document at 1:1 with the selection tool `tool` current.
    void Give(HGLOBAL doc, int tool = 0) {
        EditDocument record;
        lstrcpynA(record.path, windowsPath(testing::TempDir() + "selection.vlf").c_str(), MAX_PATH);
        record.image = doc;
        ASSERT_EQ(canvas->AdoptDocuments(&record, 1), 1);
        canvas->SwitchDocument(0);
        canvas->ShowActualSize(1);
        // Chooses the selection tool as a whole first, then the shape within it: 0 rectangle, 1
        // ellipse, 2 polygon, 3 wand and 4 magnetic lasso.
        canvas->PreviewOperation(kToolSelection, 0, 0);
        canvas->SetSelectionTool(tool, 0);
        pump();
        // With the image origin at the client origin and a scale of 1:1, the same numbers serve as
        // client and image coordinates. The tests below rely on this when they compare dragged
        // points with selection rectangles.
        POINT origin{0, 0};
        canvas->ImageToClient(&origin, 1);
        ASSERT_EQ(origin.x, 0);
        ASSERT_EQ(origin.y, 0);
        // Keys go to the window with the focus, so Escape and Backspace would otherwise miss the
        // gesture.
        SetFocus(canvas->TrackerWindow());
    }
    // Asked of the canvas each time and not stored, so a handle replaced by an operation is never
    // used. It is null until a document has been given, which some loops use to give it only once.
    HGLOBAL Doc() const { return canvas->CurrentImage(); }
    POINT Screen(int x, int y) const {
        POINT p{x, y};
        ClientToScreen(canvas->TrackerWindow(), &p);
        return p;
    }
    void Move(int x, int y) {
        const POINT s = Screen(x, y);
        headless::mouseMove(s.x, s.y);
    }
    void Down(int x, int y) {
        const POINT s = Screen(x, y);
        headless::mouseDown(s.x, s.y);
    }
    void Up(int x, int y) {
        const POINT s = Screen(x, y);
        headless::mouseUp(s.x, s.y);
    }
    // Only queues the click. Two of them at one point in a row count as a double click, which is
    // how the tests close a polygon or a lasso.
    void Click(int x, int y, headless::MouseButton b = headless::MouseButton::Left) {
        const POINT s = Screen(x, y);
        headless::click(s.x, s.y, b);
    }
    // A press at one point, moves in steps to the other, release there; then the queue runs.
    void Drag(int x0, int y0, int x1, int y1, bool shift = false) {
        // Shift goes down before the press and stays down until the queue has run, because the
        // tool looks at the key when it handles the release. Letting go earlier would make the
        // drag an ordinary one.
        if (shift)
            headless::keyDown(VK_SHIFT);
        Down(x0, y0);
        for (int i = 1; i <= 4; ++i)
            Move(x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4);
        Up(x1, y1);
        pump();
        if (shift) {
            headless::keyUp(VK_SHIFT);
            pump();
        }
    }
    // The mask in the result is the document's own handle and must not be freed. Comparing handles
    // before and after a gesture shows whether the old selection itself came back and not merely
    // an equal one.
    PriorSelection Sel() const { return ReadSelection(Doc()); }
    // Tests compare this with an earlier count, because a rolled-back gesture must leave the stack
    // exactly as long as it was.
    size_t Steps() const { return canvas->Undo()->UndoStack().size(); }
    int Active() const { return testdoc::Doc(Doc())->activeLayer; }

    Host host;
    EnhancePhotoWnd* canvas = nullptr;
    std::vector<std::string> boxes;
};

// A 200 x 150 photo: the background, and a 60 x 40 layer at image (20, 30).
HGLOBAL twoLayers(int topType = ORLO_LAYER_BITMAP) {
    // Layer positions count from the bottom edge, so image row 30 becomes 150 - 30 - 40 = 80.
    // Layer 0 is the upper one, covering (20, 30) to (80, 70), and the background below it starts
    // out active.
    HGLOBAL doc = testdoc::NewDocument(200, 150);
    testdoc::AddLayer(doc, 60, 40, 20, 150 - 30 - 40, "top", topType, RGB(10, 200, 10));
    testdoc::AddLayer(doc, 200, 150, 0, 0, "base", ORLO_LAYER_BITMAP, RGB(120, 100, 80));
    testdoc::Doc(doc)->activeLayer = 1;
    return doc;
}

HGLOBAL oneLayer(int w = 200, int h = 150) {
    HGLOBAL doc = testdoc::NewDocument(w, h);
    testdoc::AddLayer(doc, w, h, 0, 0, "base", ORLO_LAYER_BITMAP, RGB(120, 100, 80));
    return doc;
}

RECT R(int l, int t, int r, int b) { return RECT{l, t, r, b}; }
bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != 0; }

std::string Str(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// ---- rectangle and ellipse gestures ----

TEST_F(Selection, AClickWithoutMovingPicksTheLayerUnderItAndLeavesNoSelection) {
    Give(twoLayers());
    Click(40, 45);
    pump();
    EXPECT_EQ(Active(), 0) << "the layer under the point became active";
    EXPECT_EQ(Sel().mask, nullptr);
    const RECT rect = Sel().rect;
    EXPECT_TRUE(IsRectEmpty(&rect));
    ASSERT_GE(Steps(), 1u);
    // The gesture's step is the first on the stack even though no shape came of it. Picking the
    // layer may add another after it, so the count is only bounded from below.
    EXPECT_EQ(canvas->Undo()->UndoStack()[0]->type, kUndoSelection) << "the gesture's step stays";
}

TEST_F(Selection, ARectangleIsClippedToTheLayerAndOnlyItsOpaquePixels) {
    HGLOBAL doc = twoLayers();
    testdoc::Doc(doc)->activeLayer = 0;
    Give(doc);
    Drag(10, 20, 50, 60);
    const PriorSelection s = Sel();
    ASSERT_NE(s.mask, nullptr);
    // The dragged area (10, 20) to (50, 60) is cut by the layer's (20, 30) to (80, 70), which
    // leaves 30 by 30 pixels. Right and bottom are exclusive, so (49, 59) is in and (50, 59) is
    // out.
    EXPECT_TRUE(Same(s.rect, R(20, 30, 50, 60))) << Str(s.rect);
    EXPECT_EQ(s.kind, kSelectionRect);
    EXPECT_EQ(testdoc::Doc(Doc())->selectionLayer, 0);
    int w = 0, h = 0;
    OrloDibGetSize(s.mask, &w, &h);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 30);
    EXPECT_TRUE(PointInSelection(Doc(), 20, 30));
    EXPECT_TRUE(PointInSelection(Doc(), 49, 59));
    EXPECT_FALSE(PointInSelection(Doc(), 50, 59));
}

TEST_F(Selection, AnEllipseKeepsItsShapeButStoresOnlyItsPartInsideTheLayer) {
    HGLOBAL doc = twoLayers();
    testdoc::Doc(doc)->activeLayer = 0;
    Give(doc, 1);
    // Centred on the layer's left edge: only the right half lies on it.
    Drag(0, 30, 40, 70);
    const PriorSelection s = Sel();
    ASSERT_NE(s.mask, nullptr);
    EXPECT_EQ(s.kind, kSelectionEllipse);
    // The curve has its centre at (20, 50) and radius 20. Were it fitted to the clipped rectangle
    // instead, it would be a narrow ellipse round column 30 and would not reach (20, 50) at full
    // height.
    EXPECT_TRUE(Same(s.rect, R(20, 30, 40, 70))) << Str(s.rect);
    int w = 0, h = 0;
    OrloDibGetSize(s.mask, &w, &h);
    EXPECT_EQ(w, 20) << "the mask is the stored rectangle's size";
    EXPECT_EQ(h, 40);
    EXPECT_TRUE(PointInSelection(Doc(), 20, 50)) << "the ellipse's widest row reaches the layer edge";
    EXPECT_TRUE(PointInSelection(Doc(), 38, 50));
    // It lies 18 across and 17 down from the centre, and 324 + 289 = 613 is more than 20 squared,
    // 400.
    EXPECT_FALSE(PointInSelection(Doc(), 38, 33)) << "outside the curve";
}

TEST_F(Selection, ShiftAtReleaseAddsANewShapeButResizingIgnoresIt) {
    Give(oneLayer());
    Drag(10, 10, 40, 40);
    ASSERT_EQ(Sel().kind, kSelectionRect);
    Drag(100, 80, 130, 120, true);
    PriorSelection s = Sel();
    EXPECT_EQ(s.kind, kSelectionFree) << "an added shape is free-form";
    // The rectangle is the bounding box of both shapes, so it also spans the gap between them; the
    // mask decides what is selected.
    EXPECT_TRUE(Same(s.rect, R(10, 10, 130, 120))) << Str(s.rect);
    EXPECT_TRUE(PointInSelection(Doc(), 15, 15));
    EXPECT_TRUE(PointInSelection(Doc(), 120, 100));
    EXPECT_FALSE(PointInSelection(Doc(), 70, 60)) << "between the two shapes";

    // A new single rectangle, then its bottom-right corner dragged with Shift.
    canvas->SelectAll(0);
    Drag(10, 10, 60, 60);
    ASSERT_EQ(Sel().kind, kSelectionRect);
    // The press is just past the exclusive corner, within its reach of 8 pixels, so it takes hold
    // of the corner. Were Shift obeyed here, the result would be free-form and could no longer be
    // resized.
    Drag(60, 60, 80, 90, true);
    s = Sel();
    EXPECT_EQ(s.kind, kSelectionRect) << "resizing keeps the kind";
    EXPECT_TRUE(Same(s.rect, R(10, 10, 80, 90))) << Str(s.rect);
}

TEST_F(Selection, DraggingInsideMovesTheSelectionAndKeepsItsKind) {
    Give(oneLayer());
    Drag(10, 10, 50, 40);
    const size_t steps = Steps();
    // The press is 20 pixels from the left edge and 15 from the top, deep enough to move and not
    // resize. The offset (30, 20) turns (10, 10, 50, 40) into (40, 30, 80, 60).
    Drag(30, 25, 60, 45);
    const PriorSelection s = Sel();
    EXPECT_EQ(s.kind, kSelectionRect);
    EXPECT_TRUE(Same(s.rect, R(40, 30, 80, 60))) << Str(s.rect);
    EXPECT_EQ(Steps(), steps + 1);
    canvas->OnCommand(kCmdUndo);
    EXPECT_TRUE(Same(Sel().rect, R(10, 10, 50, 40))) << "Undo puts it back";
}

TEST_F(Selection, EscapeOrALostCaptureRollsTheGestureBackOnce) {
    for (int lose = 0; lose < 2; ++lose) {
        SCOPED_TRACE(lose ? "lost capture" : "escape");
        // The second round goes on with the document and history of the first, which is why step
        // counts are compared with a number taken inside the loop.
        if (!Doc())
            Give(oneLayer());
        Drag(10, 10, 50, 40);
        const PriorSelection before = Sel();
        const size_t steps = Steps();
        // Another window takes the capture when the gesture reads the second move.
        static HWND thief = nullptr;
        // The hook is passed as a plain function pointer and cannot capture, so what it shares
        // with the test is static. Both are reset for each round.
        static int moves = 0;
        thief = lose ? host.window : nullptr;
        moves = 0;
        // Sees each message of this thread as it is taken from the queue, which reaches into the
        // gesture's own message loop. Moves count only while the mouse is captured, so the thief
        // acts in the middle of the gesture.
        HHOOK hook = SetWindowsHookExA(
            WH_GETMESSAGE,
            [](int code, WPARAM w, LPARAM l) -> LRESULT {
                const MSG* m = reinterpret_cast<const MSG*>(l);
                if (thief && m->message == WM_MOUSEMOVE && GetCapture() && ++moves == 2)
                    SetCapture(thief);
                return CallNextHookEx(nullptr, code, w, l);
            },
            nullptr, GetCurrentThreadId());
        Down(100, 100);
        Move(120, 120);
        if (!lose)
            headless::keyPress(VK_ESCAPE);
        // These reach the canvas after the gesture has ended. They must not start another one or
        // roll back a second step.
        Move(130, 130);
        Up(130, 130);
        pump();
        UnhookWindowsHookEx(hook);
        // In the lost capture round the host window still holds the mouse and would receive the
        // next round's input.
        ReleaseCapture();
        pump();
        EXPECT_EQ(Steps(), steps) << "the step is gone, not left for redo";
        EXPECT_EQ(canvas->Undo()->CanRedo(), 0);
        EXPECT_EQ(Sel().mask, before.mask) << "the previous selection is back";
        EXPECT_TRUE(Same(Sel().rect, before.rect));
    }
}

TEST_F(Selection, AShapeOverTransparentPixelsOnlyRollsBack) {
    HGLOBAL doc = oneLayer();
    {
        // The left half of the layer is transparent.
        testdoc::Doc d(doc);
        DibView m(testdoc::Mask(d.layer(0)));
        // The mask has one byte per pixel, so 100 bytes per row are columns 0 to 99. Each row gets
        // the same, so the order of rows in memory does not matter.
        for (int y = 0; y < m.height; ++y)
            std::memset(m.row(y), 0, 100);
    }
    Give(doc);
    Drag(120, 20, 160, 60);
    const PriorSelection before = Sel();
    ASSERT_NE(before.mask, nullptr);
    EXPECT_TRUE(Same(before.rect, R(120, 20, 160, 60)));
    const size_t steps = Steps();
    Drag(10, 10, 80, 80);
    // The drag covers columns 10 to 79, all transparent. An empty result counts as a cancelled
    // gesture, not as a deselect, so the earlier selection stays.
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(Sel().mask, before.mask);
    // Partly transparent: only the opaque part is selected.
    Drag(80, 10, 120, 50);
    // The dragged area spans columns 80 to 119 and the opaque part starts at 100, so 90 is out and
    // 110 is in.
    EXPECT_FALSE(PointInSelection(Doc(), 90, 20));
    EXPECT_TRUE(PointInSelection(Doc(), 110, 20));
}

// ---- hit test ----

TEST(SelectionHit, CornersWithin8EdgesWithin5DeeperMoves) {
    HGLOBAL doc = oneLayer();
    {
        testdoc::Doc d(doc);
        // The document stores the mask as a field value, not as a plain handle. It belongs to the
        // document from here on and goes with it in OrloImageDelete.
        d->selectionMask = OrloFieldFromHandle(OrloDibNew(60, 40, 1, 0, 0xFFFFFF));
        d->selectionRect = R(50, 40, 110, 80);
        d->selectionKind = kSelectionRect;
    }
    struct Case {
        int x, y, hit;
    } cases[] = {
        {50, 40, kSelectionHitTopLeft},     {47, 37, kSelectionHitTopLeft},     {109, 40, kSelectionHitTopRight},   {112, 37, kSelectionHitTopRight},
        {55, 45, kSelectionHitMove},
        {109, 79, kSelectionHitBottomRight}, {51, 79, kSelectionHitBottomLeft}, {80, 40, kSelectionHitTop},         {80, 44, kSelectionHitTop},
        {109, 60, kSelectionHitRight},      {80, 79, kSelectionHitBottom},      {50, 60, kSelectionHitLeft},        {54, 60, kSelectionHitLeft},
        {80, 60, kSelectionHitMove},        {60, 50, kSelectionHitMove},        {80, 46, kSelectionHitMove},        {40, 60, kSelectionHitOutside},
        {80, 90, kSelectionHitOutside},     {46, 60, kSelectionHitLeft},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectionHitTest(doc, c.x, c.y), c.hit) << c.x << "," << c.y;
    // A free-form selection is only moved.
    testdoc::Doc(doc)->selectionKind = kSelectionFree;
    // The same point was the top-left corner a moment ago. A free-form mask has no corners to
    // pull, so being inside it means moving.
    EXPECT_EQ(SelectionHitTest(doc, 50, 40), kSelectionHitMove);
    EXPECT_EQ(SelectionHitTest(nullptr, 50, 40), kSelectionHitOutside);
    OrloImageDelete(doc);
}

TEST(SelectionHit, CursorsFollowTheHitCode) {
    EXPECT_EQ(CursorForHit(kSelectionHitMove), IDC_SIZEALL);
    EXPECT_EQ(CursorForHit(kSelectionHitTopLeft), IDC_SIZENWSE);
    EXPECT_EQ(CursorForHit(kSelectionHitBottomLeft), IDC_SIZENESW);
    EXPECT_EQ(CursorForHit(kSelectionHitBottom), IDC_SIZENS);
    EXPECT_EQ(CursorForHit(kSelectionHitLeft), IDC_SIZEWE);
    EXPECT_EQ(CursorForHit(kSelectionHitOutside), IDC_CROSS);
}

// ---- outline and ants ----

bool bitAt(HGLOBAL dib, int x, int y) {
    // Pixels are packed eight to a byte with the leftmost in the highest bit: x 10 is byte 1, bit
    // 0x20. The raw bit is returned without regard to the palette.
    DibView v(dib);
    return (v.rowFromTop(y)[x >> 3] & (0x80 >> (x & 7))) != 0;
}

TEST(SelectionOutline, ABorderOneDisplayPixelWideAtEveryScale) {
    HGLOBAL line = OrloDibNew(1, 12, 1, 0, 0xFFFFFF);
    // The second argument is the zoom step: 0 is 1:1, 1 doubles the size, -1 halves it and -15 is
    // 1:16.
    HGLOBAL outline = BuildSelectionOutline(line, 0);
    ASSERT_NE(outline, nullptr);
    for (int y = 0; y < 12; ++y)
        EXPECT_TRUE(bitAt(outline, 0, y)) << "every pixel of a 1-pixel-wide selection shows, row " << y;
    GlobalFree(outline);

    HGLOBAL square = OrloDibNew(10, 10, 1, 0, 0xFFFFFF);
    outline = BuildSelectionOutline(square, 1);
    int w = 0, h = 0;
    OrloDibGetSize(outline, &w, &h);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 20);
    EXPECT_TRUE(bitAt(outline, 0, 5));
    EXPECT_TRUE(bitAt(outline, 19, 19));
    // At double size an image pixel takes two display columns, 0 and 1. Only the outer one belongs
    // to the border, so the line stays thin at any magnification.
    EXPECT_FALSE(bitAt(outline, 1, 5)) << "one display pixel, not one image pixel";
    EXPECT_FALSE(bitAt(outline, 10, 10));
    GlobalFree(outline);

    outline = BuildSelectionOutline(square, -1);
    OrloDibGetSize(outline, &w, &h);
    EXPECT_EQ(w, 5);
    GlobalFree(outline);

    HGLOBAL small = OrloDibNew(15, 15, 1, 0, 0xFFFFFF);
    // 15/16 of a pixel rounds down to no picture at all, and the answer is null instead of an
    // empty bitmap. With 16 pixels a single one remains.
    EXPECT_EQ(BuildSelectionOutline(small, -15), nullptr) << "under 16 pixels at 1:16 shows nothing";
    HGLOBAL big = OrloDibNew(16, 16, 1, 0, 0xFFFFFF);
    outline = BuildSelectionOutline(big, -15);
    ASSERT_NE(outline, nullptr);
    EXPECT_TRUE(bitAt(outline, 0, 0));
    GlobalFree(outline);
    for (HGLOBAL g : {line, square, small, big})
        GlobalFree(g);
}

TEST(SelectionOutline, AHoleHasItsOwnBorderAndAnInvertedPaletteCounts) {
    HGLOBAL mask = OrloDibNew(9, 9, 1, 0, 0xFFFFFF);
    {
        DibView v(mask);
        v.rowFromTop(4)[0] &= BYTE(~(0x80 >> 4));  // pixel (4, 4) clear
    }
    HGLOBAL outline = BuildSelectionOutline(mask, 0);
    // The pixels beside the hole are the border; the hole itself is not selected and stays clear.
    // (2, 2) has selected pixels all round it, so it is interior.
    EXPECT_TRUE(bitAt(outline, 3, 4));
    EXPECT_TRUE(bitAt(outline, 4, 3));
    EXPECT_FALSE(bitAt(outline, 4, 4));
    EXPECT_FALSE(bitAt(outline, 2, 2));
    GlobalFree(outline);
    {
        // Entry 0 white: a clear bit is selected, so only (4, 4) is.
        DibView v(mask);
        // The bits are unchanged but their meaning is swapped: white is selected, whichever entry
        // holds it. The lone pixel is then its own border, and the corner no longer belongs to
        // anything.
        v.colours[0] = {255, 255, 255, 0};
        v.colours[1] = {0, 0, 0, 0};
    }
    outline = BuildSelectionOutline(mask, 0);
    EXPECT_TRUE(bitAt(outline, 4, 4));
    EXPECT_FALSE(bitAt(outline, 0, 0));
    GlobalFree(outline);
    GlobalFree(mask);
}

TEST(SelectionAnts, CellsOfFourAlternateAndThePhaseSwapsThem) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 32, 4);
    ReleaseDC(nullptr, screen);
    SelectObject(dc, bitmap);
    HGLOBAL line = OrloDibNew(24, 1, 1, 0, 0xFFFFFF);
    HGLOBAL outline = BuildSelectionOutline(line, 0);
    const RECT grey{0, 0, 32, 4};
    HBRUSH brush = CreateSolidBrush(RGB(128, 128, 128));
    FillRect(dc, &grey, brush);
    const RECT clip{0, 0, 30, 4};
    // The outline is 24 pixels long and placed at column 4, so the pattern starts there: 4 to 7
    // white, 8 to 11 black, 12 to 15 white again. Phase 2 exchanges the two colours, which is what
    // makes the dashes march.
    DrawAnts(dc, outline, {4, 0}, clip, 1);
    // Columns counted from the visible left edge: cells 0-3 even, 4-7 odd.
    EXPECT_EQ(GetPixel(dc, 4, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 7, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 8, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 12, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 3, 0), RGB(128, 128, 128)) << "outside the outline";
    EXPECT_EQ(GetPixel(dc, 30, 0), RGB(128, 128, 128)) << "clipped";
    EXPECT_EQ(GetPixel(dc, 4, 1), RGB(128, 128, 128));
    DrawAnts(dc, outline, {4, 0}, clip, 2);
    EXPECT_EQ(GetPixel(dc, 4, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 8, 0), RGB(255, 255, 255));
    // Phase 0 inverts the even cells; twice restores.
    FillRect(dc, &grey, brush);
    DrawAnts(dc, outline, {4, 0}, clip, 0);
    // Inverting 128 gives 255 - 128 = 127. Doing it twice restores the picture, so this phase can
    // be taken back without a repaint.
    EXPECT_EQ(GetPixel(dc, 4, 0), RGB(127, 127, 127));
    EXPECT_EQ(GetPixel(dc, 8, 0), RGB(128, 128, 128));
    DrawAnts(dc, outline, {4, 0}, clip, 0);
    EXPECT_EQ(GetPixel(dc, 4, 0), RGB(128, 128, 128));
    DeleteObject(brush);
    GlobalFree(outline);
    GlobalFree(line);
    // The bitmap is still selected into this context, and GDI does not delete a selected bitmap,
    // so the context goes first.
    DeleteDC(dc);
    DeleteObject(bitmap);
}

TEST_F(Selection, TheTimerMarchesTheAntsOverThePhoto) {
    Give(oneLayer());
    Drag(20, 20, 60, 50);
    pump();
    HDC dc = GetDC(canvas->TrackerWindow());
    // The tick is called directly, so the test need not wait for a real timer. Earlier ticks are
    // possible, so the starting colour is left open and only the change between black and white is
    // fixed.
    canvas->Selection().AntsTick(dc);
    const COLORREF first = GetPixel(dc, 20, 20);
    canvas->Selection().AntsTick(dc);
    const COLORREF second = GetPixel(dc, 20, 20);
    ReleaseDC(canvas->TrackerWindow(), dc);
    EXPECT_NE(first, second);
    EXPECT_TRUE((first == RGB(0, 0, 0) && second == RGB(255, 255, 255)) ||
                (first == RGB(255, 255, 255) && second == RGB(0, 0, 0)));
}

// ---- polygon and wand ----

TEST_F(Selection, APolygonClosesOnItsFirstVertexOrByADoubleClick) {
    for (int closeByDouble = 0; closeByDouble < 2; ++closeByDouble) {
        SCOPED_TRACE(closeByDouble ? "double click" : "click on vertex 0");
        if (!Doc())
            Give(oneLayer(), 2);
        // The first vertex is set by a press and release, the others by clicks. The corners (20,
        // 20), (100, 20) and (100, 100) enclose the half above the diagonal, so (90, 40) is inside
        // and (30, 90) is not.
        Down(20, 20);
        Up(20, 20);
        Move(100, 20);
        Click(100, 20);
        Move(100, 100);
        if (closeByDouble) {
            Click(100, 100);
            Click(100, 100);
        } else {
            Click(100, 100);
            // One pixel off vertex 0 is near enough to close the shape. The point itself is not
            // added as a vertex, so the rectangle still starts at 20.
            Move(21, 21);
            Click(21, 21);
        }
        pump();
        const PriorSelection s = Sel();
        ASSERT_NE(s.mask, nullptr);
        EXPECT_EQ(s.kind, kSelectionFree);
        EXPECT_TRUE(PointInSelection(Doc(), 90, 40)) << "inside the triangle";
        EXPECT_FALSE(PointInSelection(Doc(), 30, 90)) << "across the diagonal";
        EXPECT_TRUE(Same(s.rect, R(20, 20, 100, 100))) << Str(s.rect);
    }
}

TEST_F(Selection, APolygonOfTwoVerticesIsDiscarded) {
    Give(oneLayer(), 2);
    Down(20, 20);
    Up(20, 20);
    // The second click at the same place is a double click and ends the polygon with two vertices.
    // They enclose no area, so the step is taken back as well.
    Click(80, 20);
    Click(80, 20);
    pump();
    EXPECT_EQ(Sel().mask, nullptr);
    EXPECT_EQ(Steps(), 0u) << "rolled back";
}

// Behaves like a reallocation that found no memory: it returns null and leaves the old block as it
// was.
void* failingRealloc(void*, SIZE_T) { return nullptr; }

TEST_F(Selection, AVertexArrayThatCannotGrowEndsThePolygonAsACancel) {
    Give(oneLayer(), 0);
    Drag(150, 100, 190, 140);
    canvas->SetSelectionTool(2, 0);
    const PriorSelection before = Sel();
    ASSERT_NE(before.mask, nullptr);
    const size_t steps = Steps();
    SetPointArrayRealloc(failingRealloc);
    // The press adds the first vertex and the loop 100 more, so the last click is the one that
    // needs a larger block. The points form a grid 7 across and 15 down, which keeps neighbours
    // from being read as a double click or as a click on vertex 0.
    Down(5, 5);
    Up(5, 5);
    // 100 vertices fill the first block; the 101st cannot be added.
    for (int i = 1; i <= 100; ++i)
        Click(5 + (i % 20) * 7, 5 + (i / 20) * 15);
    pump();
    ReleaseCapture();
    pump();
    // A cancelled polygon must not keep the mouse, or the windows around it would get no more
    // clicks.
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(Sel().mask, before.mask) << "the previous selection is back";
}

TEST_F(Selection, TheWandSelectsTheRegionAndOutsideTheLayerOnlyRecordsAStep) {
    HGLOBAL doc = twoLayers();
    {
        // The top layer: green with a red 10 x 10 block at its (5, 5).
        testdoc::Doc d(doc);
        DibView v(testdoc::Image(d.layer(0)));
        for (int y = 5; y < 15; ++y)
            for (int x = 5; x < 15; ++x) {
                BYTE* p = v.rowFromTop(y) + 3 * x;
                p[0] = 0, p[1] = 0, p[2] = 250;
            }
    }
    testdoc::Doc(doc)->activeLayer = 0;
    Give(doc, 3);
    Click(30, 40);
    pump();
    PriorSelection s = Sel();
    ASSERT_NE(s.mask, nullptr);
    EXPECT_EQ(s.kind, kSelectionFree);
    // The block at (5, 5) in the layer is at (25, 35) in the image, as the layer itself starts at
    // (20, 30). Selection rectangles are in image coordinates.
    EXPECT_TRUE(Same(s.rect, R(25, 35, 35, 45))) << Str(s.rect);
    // Its top row (a row of the layer's edge) seeds as well.
    Click(70, 30);
    pump();
    s = Sel();
    EXPECT_TRUE(Same(s.rect, R(20, 30, 80, 70))) << Str(s.rect);
    // The green region surrounds the red block, so the box is the whole layer while the block is a
    // hole in the mask.
    EXPECT_FALSE(PointInSelection(Doc(), 30, 40));

    const size_t steps = Steps();
    Click(150, 120);
    pump();
    EXPECT_EQ(Steps(), steps + 1) << "a step even outside the layer";
    EXPECT_EQ(Sel().mask, s.mask) << "the selection is unchanged";
    // Shift is held until the queue has run, because the wand handles the click only in pump. The
    // red block then fills the hole and the box stays the same.
    headless::keyDown(VK_SHIFT);
    Click(30, 40);
    pump();
    headless::keyUp(VK_SHIFT);
    EXPECT_TRUE(Same(Sel().rect, R(20, 30, 80, 70)));
    EXPECT_TRUE(PointInSelection(Doc(), 30, 40)) << "Shift adds the block";
}

TEST_F(Selection, TheWandMeasuresTheLayerOverWhiteSoItsTransparentPartIsNoMatch) {
    HGLOBAL doc = oneLayer();
    {
        testdoc::Doc d(doc);
        DibView m(testdoc::Mask(d.layer(0)));
        for (int y = 0; y < m.height; ++y)
            std::memset(m.row(y), 0, 100);
    }
    Give(doc, 3);
    // Over white the transparent half looks white, far from the photo's brown, so the region stops
    // at column 100 although the stored colour is the same on both sides.
    Click(150, 50);
    pump();
    EXPECT_TRUE(Same(Sel().rect, R(100, 0, 200, 150))) << Str(Sel().rect);
    // Opaque again: the layer's own pixels, the whole layer.
    {
        testdoc::Doc d(Doc());
        DibView m(testdoc::Mask(d.layer(0)));
        // The wand has to read the mask again at the next click. A picture kept from the first one
        // would still give only the right half.
        for (int y = 0; y < m.height; ++y)
            std::memset(m.row(y), 255, 200);
    }
    Click(160, 70);
    pump();
    EXPECT_TRUE(Same(Sel().rect, R(0, 0, 200, 150))) << Str(Sel().rect);
}

// A packed DIB of the given depth filled by `pixel(x, memRow, channel)`.
template <class F>
HGLOBAL PackedDib(int w, int h, int bits, F pixel) {
    const int colours = bits == 8 ? 256 : 0;
    const SIZE_T head = sizeof(BITMAPINFOHEADER) + SIZE_T(colours) * 4;
    // Rows are padded to a multiple of four bytes, so offsets use the stride: 31 pixels of 24 bits
    // are 93 bytes stored in 96. The block is allocated zeroed, which gives the padding a fixed
    // value.
    const int stride = DibRowBytes(w, bits);
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, head + SIZE_T(stride) * h);
    BYTE* base = static_cast<BYTE*>(GlobalLock(dib));
    auto* hdr = reinterpret_cast<BITMAPINFOHEADER*>(base);
    *hdr = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, WORD(bits), BI_RGB, DWORD(stride * h), 0, 0,
                            DWORD(colours), 0};
    // An 8-bit picture gets a grey ramp as its palette, so a pixel's index is also its brightness.
    auto* table = reinterpret_cast<RGBQUAD*>(base + sizeof(BITMAPINFOHEADER));
    for (int i = 0; i < colours; ++i)
        table[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < bits / 8; ++c)
                base[head + SIZE_T(y) * stride + SIZE_T(x) * (bits / 8) + c] = pixel(x, y, c);
    GlobalUnlock(dib);
    return dib;
}

// Copies the whole block, header, palette and row padding included, so equal vectors mean equal
// bitmaps and not just equal pixels. Null becomes an empty vector and can be compared like any
// other result.
std::vector<BYTE> Bytes(HGLOBAL h) {
    if (!h)
        return {};
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
    std::vector<BYTE> out(p, p + GlobalSize(h));
    GlobalUnlock(h);
    return out;
}

TEST(WandMask, MatchesTheGrownAndTrimmedMaskByteForByte) {
    // Blobs of a few colours with noise, so regions have holes, touch the
    // edges, wrap around and join diagonally only (which must not count).
    struct Picture {
        int w, h, bits;
        int cell;
    };
    // Widths 31 and 33 lie on either side of the 32 pixels that fill one padded row of a 1-bit
    // mask. The single pixel, single row and single column have borders on opposite sides at once.
    const Picture pictures[] = {{1, 1, 24, 1}, {1, 9, 24, 1}, {9, 1, 24, 2}, {31, 17, 24, 3},
                                {64, 40, 24, 5}, {33, 33, 24, 1}, {200, 3, 24, 7}, {20, 12, 8, 3}};
    const int tolerances[][3] = {{32, 32, 32}, {0, 0, 0}, {60, 5, 200}, {-1, 32, 32}, {255, 255, 255}};
    std::mt19937 rng(7);
    for (const Picture& pic : pictures) {
        std::vector<BYTE> tone(size_t(pic.w) * pic.h);
        for (int y = 0; y < pic.h; ++y)
            for (int x = 0; x < pic.w; ++x)
                tone[size_t(y) * pic.w + x] = BYTE(((x / pic.cell) * 7 + (y / pic.cell) * 3 + int(rng() % 3)) % 4);
        // Tones are 70 apart and the noise adds at most 8, so different tones differ by at least
        // 62. A tolerance of 32 joins one tone across its noise but never two, 0 follows exact
        // values, and 255 takes in the whole picture.
        HGLOBAL dib = PackedDib(pic.w, pic.h, pic.bits, [&](int x, int y, int c) {
            return BYTE(tone[size_t(y) * pic.w + x] * 70 + (c * 23 + x) % 9);
        });
        for (const auto& tol : tolerances) {
            // The last two seeds lie just outside, right of the first row and above the first
            // column. Both methods must agree there too.
            const POINT seeds[] = {{0, 0}, {pic.w - 1, pic.h - 1}, {pic.w / 2, pic.h / 3}, {pic.w, 0}, {0, -1}};
            for (const POINT seed : seeds) {
                // The box starts at an offset of (3, 5), as a layer's place in a photo would be. A
                // result counted from 0 instead of from that corner would show.
                RECT fastBox{3, 5, 3 + pic.w, 5 + pic.h}, plainBox = fastBox;
                HGLOBAL fast = WandMask(dib, seed.x, seed.y, tol, &fastBox);
                HGLOBAL plain = CreateMagicMaskFromDib(dib, seed.x, seed.y, 1, tol[0], tol[1], tol[2]);
                // The plain way makes a full-size mask and then trims it, which also moves the
                // box. WandMask must give the same block and the same box in one call.
                plain = plain ? TrimMonoDib(plain, &plainBox) : nullptr;
                const std::string at = std::to_string(pic.w) + "x" + std::to_string(pic.h) + " seed " +
                                       std::to_string(seed.x) + "," + std::to_string(seed.y) + " tol " +
                                       std::to_string(tol[0]) + "/" + std::to_string(tol[1]);
                EXPECT_EQ(fast == nullptr, plain == nullptr) << at;
                EXPECT_TRUE(EqualRect(&fastBox, &plainBox)) << at;
                EXPECT_EQ(Bytes(fast), Bytes(plain)) << at;
                // Either handle may be null when the seed selects nothing; GlobalFree accepts
                // that.
                GlobalFree(fast);
                GlobalFree(plain);
            }
        }
        GlobalFree(dib);
    }
}

// ---- operations ----

TEST_F(Selection, SelectAllInvertAndDeselectEachRecordAStep) {
    HGLOBAL doc = twoLayers();
    testdoc::Doc(doc)->activeLayer = 0;
    Give(doc);
    canvas->SelectAll(1);
    PriorSelection s = Sel();
    ASSERT_NE(s.mask, nullptr);
    // Everything means the active layer, here the small upper one, and not the whole 200x150
    // photo.
    EXPECT_TRUE(Same(s.rect, R(20, 30, 80, 70)));
    EXPECT_EQ(Steps(), 1u);
    canvas->InvertSelection();
    EXPECT_EQ(Sel().mask, nullptr) << "the inverse of everything is nothing";
    EXPECT_EQ(Steps(), 2u);
    canvas->OnCommand(kCmdUndo);
    ASSERT_NE(Sel().mask, nullptr);

    Drag(30, 40, 50, 60);
    canvas->InvertSelection();
    s = Sel();
    // The box of the inverse spans the layer again whatever was cut out of it, so the two points
    // below are what tells the selected part from the rest.
    EXPECT_TRUE(Same(s.rect, R(20, 30, 80, 70))) << Str(s.rect);
    EXPECT_FALSE(PointInSelection(Doc(), 40, 50));
    EXPECT_TRUE(PointInSelection(Doc(), 25, 50));
    const size_t steps = Steps();
    canvas->SelectAll(0);
    EXPECT_EQ(Sel().mask, nullptr);
    EXPECT_EQ(Steps(), steps + 1);
    canvas->OnCommand(kCmdUndo);
    EXPECT_EQ(Sel().mask, s.mask) << "Undo restores the inverse";
}

// A floating selection that is not the active layer (another layer was
// picked) goes back into its layer as a step that one Undo takes back (the
// float returns, the picked layer stays active). Whatever starts next must
// not use the merged selection's mask, and Escape rolls the merge back too.
TEST_F(Selection, AFloatBesideTheActiveLayerIsMergedAndWhatFollowsStartsFromNoSelection) {
    enum Action { kShiftAdd, kMove, kInvert, kEscape };
    for (Action action : {kShiftAdd, kMove, kInvert, kEscape}) {
        SCOPED_TRACE(int(action));
        Give(twoLayers());
        // Each round's first press is not a double click of the last one's.
        headless::resetInputState();
        // A selection on the background, floated; then the top layer is picked.
        Drag(100, 80, 160, 120);
        ASSERT_NE(Sel().mask, nullptr);
        // Lifts the selected background pixels into a layer of their own. It sits directly above
        // the background, so the upper layer stays at 0, the float is 1 and the document has three
        // layers.
        FloatSelection(Doc());
        ASSERT_EQ(FindFloatLayer(Doc()), 1);
        canvas->SelectLayerAt(POINT{40, 45});
        ASSERT_EQ(Active(), 0);
        ASSERT_EQ(canvas->Undo()->UndoStack().back()->type, kUndoActiveChanged);
        // Counted after the pick, so the float and the pick are part of the history that the
        // action must leave alone.
        const size_t steps = Steps();
        switch (action) {
        case kShiftAdd:
            Drag(30, 35, 60, 60, true);
            EXPECT_TRUE(Same(Sel().rect, R(30, 35, 60, 60))) << Str(Sel().rect);
            EXPECT_EQ(Sel().kind, kSelectionRect) << "nothing was left to add to";
            break;
        case kMove:
            // The drag starts inside the old selection, but that one is merged away first. What is
            // left is a new rectangle between columns 100 and 130, clear of the active layer that
            // ends at 80, so nothing is selected.
            Drag(130, 100, 100, 80);
            EXPECT_EQ(Sel().mask, nullptr);
            break;
        case kInvert:
            // The merge leaves no selection to invert. Using the old mask here would select part
            // of a layer it was not made for.
            canvas->InvertSelection();
            EXPECT_EQ(Sel().mask, nullptr);
            break;
        case kEscape:
            Down(30, 35);
            Move(50, 50);
            headless::keyPress(VK_ESCAPE);
            Up(50, 50);
            pump();
            break;
        }
        if (action == kEscape) {
            // The merge happens at the start of the gesture, before its outcome is known, so a
            // cancel has to undo both parts.
            EXPECT_EQ(FindFloatLayer(Doc()), 1) << "the gesture and the merge it began with are rolled back";
            EXPECT_EQ(Steps(), steps);
            EXPECT_EQ(Active(), 0);
            continue;
        }
        EXPECT_EQ(FindFloatLayer(Doc()), -1);
        EXPECT_EQ(testdoc::Doc(Doc())->layerCount, 2);
        EXPECT_EQ(Active(), 0);
        ASSERT_GT(Steps(), steps);
        // The step at the old top of the stack must be untouched, which shows that the merge was
        // added above it and not folded into the pick.
        EXPECT_EQ(canvas->Undo()->UndoStack()[steps - 1]->type, kUndoActiveChanged) << "the earlier step stays";
        // One Undo: the float is there again, over the picked layer, and the
        // history is as before the action.
        canvas->OnCommand(kCmdUndo);
        // The merge and the action count as more than one change but must come back together. A
        // history still longer than before would mean that a second Undo is needed.
        EXPECT_EQ(Steps(), steps);
        EXPECT_EQ(FindFloatLayer(Doc()), 1);
        EXPECT_EQ(testdoc::Doc(Doc())->layerCount, 3);
        EXPECT_EQ(Active(), 0);
    }
}

TEST_F(Selection, SoftEdgeOnATextLayerIsRefusedWith338) {
    HGLOBAL doc = twoLayers(ORLO_LAYER_TEXT);
    testdoc::Doc(doc)->activeLayer = 0;
    Give(doc);
    canvas->SelectAll(1);
    const size_t steps = Steps();
    HGLOBAL image = Doc();
    // The refusal comes before anything is changed: the result is -1, the message is shown once
    // and no step is recorded. ApplyToolFrame reports the same refusal as 0.
    EXPECT_EQ(canvas->Selection().ApplySoftEdge(&image, 0), -1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The operation could not apply to the object.");
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(canvas->ApplyToolFrame(0), 0);
}

TEST_F(Selection, SoftEdgeCutsTheSelectionIntoItsOwnFeatheredLayer) {
    Give(oneLayer(), 1);
    Drag(40, 40, 120, 110);
    // The second argument is the width of the soft edge. It is set after the drag, so the ellipse
    // itself is stored hard and the feathering happens when the edge is applied.
    canvas->SetSelectionTool(1, 6);
    ASSERT_EQ(canvas->ApplyToolFrame(0), 1);
    testdoc::Doc d(Doc());
    EXPECT_EQ(d->layerCount, 1) << "the source layer gave way to the cut";
    EXPECT_EQ(d.layer(0).type, ORLO_LAYER_BITMAP);
    EXPECT_EQ(d->selectionMask, 0u);
    DibView m(testdoc::Mask(d.layer(0)));
    ASSERT_TRUE(m.depth(8));
    // The middle of an 80x70 shape is far from the 6-pixel edge and must stay practically opaque.
    // The bound leaves room for rounding in the blur.
    EXPECT_GT(m.rowFromTop(m.height / 2)[m.width / 2], 250);
    // Row 10 crosses the ellipse's curve near x 12 and 68: soft there, not a step.
    int soft = 0;
    // Counts levels that are clearly neither empty nor full. A hard mask would have none in this
    // row.
    for (int x = 0; x < m.width; ++x)
        soft += m.rowFromTop(10)[x] > 10 && m.rowFromTop(10)[x] < 245;
    EXPECT_GE(soft, 4) << "feathered across the ellipse's edge";
    ASSERT_GE(Steps(), 2u);
    EXPECT_EQ(canvas->Undo()->UndoStack().back()->type, kUndoMaskReplaced);
    // The last step is tied to the one before it, so the cut and the new mask are taken back as
    // one operation.
    EXPECT_EQ(canvas->Undo()->UndoStack().back()->chained, 1);
}

TEST_F(Selection, CopyWithASoftEdgeCarriesTheFeatheredMask) {
    Give(oneLayer(), 1);
    Drag(40, 40, 120, 110);
    for (int width : {0, 8}) {
        SCOPED_TRACE(width);
        canvas->SetSelectionTool(1, width);
        // The bitmap returned belongs to the caller and is freed below, while the mask goes to the
        // shared copy buffers. The bitmap is as large as the selection, 80x70, with or without a
        // soft edge.
        HGLOBAL dib = canvas->Selection().CopySelection();
        ASSERT_NE(dib, nullptr);
        int w = 0, h = 0;
        OrloDibGetSize(dib, &w, &h);
        EXPECT_EQ(w, 80);
        EXPECT_EQ(h, 70);
        DibView mask(CopyBuffers().mask);
        ASSERT_TRUE(mask);
        // Two pixels inside the ellipse's left end on its middle row.
        const int edge = mask.depth(8) ? mask.rowFromTop(35)[2] : -1;
        DibView pixels(dib);
        const BYTE* edgePixel = pixels.rowFromTop(35) + 3 * 2;
        if (width == 0) {
            EXPECT_EQ(edge, 255);
            EXPECT_EQ(edgePixel[2], 120) << "the photo's red";
        } else {
            EXPECT_GT(edge, 0);
            EXPECT_LT(edge, 255);
            // The feathered copy carries its softness twice: in the mask, and in pixels mixed with
            // white for a reader that ignores the mask.
            EXPECT_GT(edgePixel[2], 120) << "blended toward white";
        }
        GlobalFree(dib);
        // Copying lifts the selection into a float for a moment. The document must look unchanged
        // afterwards, with the float merged back and a single layer.
        EXPECT_EQ(FindFloatLayer(Doc()), -1) << "the float went back";
        EXPECT_EQ(testdoc::Doc(Doc())->layerCount, 1);
    }
}

TEST_F(Selection, DeleteUnderASelectionLeavesAHoleThatUndoFills) {
    Give(oneLayer());
    Drag(40, 40, 80, 80);
    canvas->OnCommand(kCmdDelete);
    {
        testdoc::Doc d(Doc());
        DibView m(testdoc::Mask(d.layer(0)));
        // Inside the deleted square the mask is 0, and at column 90, ten pixels past its edge, the
        // layer is still opaque.
        EXPECT_EQ(m.rowFromTop(50)[50], 0);
        EXPECT_EQ(m.rowFromTop(50)[90], 255);
    }
    EXPECT_EQ(Sel().mask, nullptr);
    canvas->OnCommand(kCmdUndo);
    testdoc::Doc d(Doc());
    // The mask is looked up again after the undo and not through the earlier view, because the
    // step may have put another block in its place.
    DibView m(testdoc::Mask(d.layer(0)));
    EXPECT_EQ(m.rowFromTop(50)[50], 255);
}

// ---- magnetic lasso ----

// A grey picture of w x h with a white square [l, r) x [t, b) on black, as
// rows from the top at the given depth (24 or 8).
struct Picture {
    Picture(int w, int h, RECT square, int bpp = 24) : w(w), h(h), bpp(bpp) {
        const int stride = w * (bpp / 8);
        data.assign(size_t(stride) * h, 0);
        for (int y = square.top; y < square.bottom; ++y)
            for (int x = square.left; x < square.right; ++x)
                for (int c = 0; c < bpp / 8; ++c)
                    data[size_t(y) * stride + size_t(x) * (bpp / 8) + c] = 255;
        for (int y = 0; y < h; ++y)
            rows.push_back(&data[size_t(y) * stride]);
    }
    // Returns a view and no copy: the Picture has to outlive whatever uses the result, the edge
    // cache included.
    LassoPixels pixels() const { return {rows.data(), w, h, bpp}; }
    int w, h, bpp;
    std::vector<BYTE> data;
    std::vector<const BYTE*> rows;
};

TEST(Lasso, AlongAStraightEdgeThePathRunsOnItsPixels) {
    Picture pic(120, 120, R(60, 0, 120, 120));
    std::vector<POINT> path;
    LassoSearch search;
    int count = 0;
    ASSERT_EQ(search.FindPath(55, 10, 64, 100, pic.pixels(), &path, &count, 8), 1);
    EXPECT_EQ(count, int(path.size()));
    EXPECT_EQ(path.front().x, 64) << "the end comes first";
    EXPECT_EQ(path.back().y, 10);
    int onEdge = 0;
    // The step lies between columns 59 and 60. The straight line from 55 to 64 would spend only
    // about ten rows on each column, roughly a fifth of the path, so three quarters cannot come
    // from it.
    for (const POINT& p : path)
        if (p.x == 59 || p.x == 60)
            ++onEdge;
    EXPECT_GT(onEdge, int(path.size()) * 3 / 4) << "mostly on the edge, not on the slanted line";
    // FindPath lists the points from the end back to the start, while the anchor search expects
    // the path to begin at the last anchor.
    std::reverse(path.begin(), path.end());
    EXPECT_EQ(AutomaticAnchor(pic.pixels(), path), -1) << "no anchor on a straight edge";
}

TEST(Lasso, ASharpCornerFarFromTheAnchorBecomesOne) {
    Picture pic(120, 120, R(30, 30, 90, 90));
    // Along the top edge to the corner, then down the right edge.
    std::vector<POINT> path;
    for (int x = 35; x <= 89; ++x)
        path.push_back({x, 30});
    for (int y = 31; y <= 80; ++y)
        path.push_back({89, y});
    // The path has 55 points along the top and 50 down the side, with the corner at index 54. A
    // distance of 3 in all is allowed, since the turn is spread over a few pixels.
    const int anchor = AutomaticAnchor(pic.pixels(), path);
    ASSERT_GE(anchor, 0);
    EXPECT_LE(std::abs(path[size_t(anchor)].x - 89) + std::abs(path[size_t(anchor)].y - 30), 3)
        << path[size_t(anchor)].x << "," << path[size_t(anchor)].y;
    // The same corner within 20 pixels of A does not count.
    std::vector<POINT> near(path.begin() + 45, path.end());
    // The shortened path starts at (80, 30), only 9 pixels before the corner. An anchor there
    // would sit almost on top of the previous one.
    EXPECT_EQ(AutomaticAnchor(pic.pixels(), near), -1);
}

TEST(Lasso, EdgeMeasuresOfGreyEqualColourAndOtherDepthsHaveNone) {
    Picture colour(40, 40, R(20, 0, 40, 40), 24), grey(40, 40, R(20, 0, 40, 40), 8);
    const EdgeSample c = EdgeAt(colour.pixels(), 20, 20), g = EdgeAt(grey.pixels(), 20, 20);
    // In integers this is 1020000 / 1024 = 996, the full black to white step. The direction is
    // scaled by 1000, so (1000, 0) points straight across the vertical edge.
    EXPECT_EQ(c.strength, 4 * 255 * 1000 / 1024);
    EXPECT_EQ(c.dx, 1000);
    EXPECT_EQ(c.dy, 0);
    EXPECT_EQ(c.edge, 0) << "both columns beside the step are as strong";
    // Grey stored in one byte and the same grey in three equal bytes must measure alike, so the
    // path does not depend on the depth of the photo.
    EXPECT_EQ(g.strength, c.strength);
    EXPECT_EQ(g.dx, c.dx);
    EXPECT_EQ(EdgeAt(colour.pixels(), 2, 20).strength, 0) << "too near the border";
    EXPECT_EQ(CurvatureAt(colour.pixels(), 20, 1).magnitude, 0);

    LassoPixels other = colour.pixels();
    other.bitsPerPixel = 32;
    EXPECT_EQ(EdgeAt(other, 20, 20).strength, 0);
    std::vector<POINT> path;
    LassoSearch search;
    int count = 0;
    ASSERT_EQ(search.FindPath(2, 5, 30, 35, other, &path, &count, 8), 1);
    for (const POINT& p : path) {
        // The distance of the point from the line through (2, 5) and (30, 35). The expression is 0
        // at both ends, and dividing by the length of (30, 28) turns it into pixels.
        const double offLine = std::abs((35 - 5) * p.x - (30 - 2) * p.y + 30 * 5 - 35 * 2) / std::hypot(30.0, 28.0);
        EXPECT_LT(offLine, 1.5) << "without edges the path keeps to the line: " << p.x << "," << p.y;
    }
    EXPECT_EQ(search.FindPath(5, 5, 5, 5, other, &path, &count, 8), 0) << "equal ends";
}

TEST(Lasso, TheCachedMeasuresMatchTheDirectOnes) {
    Picture pic(100, 90, R(30, 20, 70, 60));
    EdgeCache cache(pic.pixels());
    for (int y = 0; y < 90; y += 3)
        for (int x = 0; x < 100; x += 3) {
            const EdgeSample a = EdgeAt(pic.pixels(), x, y), b = cache.At(x, y);
            ASSERT_TRUE(a.dx == b.dx && a.dy == b.dy && a.strength == b.strength && a.edge == b.edge) << x << "," << y;
        }
    std::vector<POINT> direct, cached;
    LassoSearch s1, s2;
    // The search keeps a pointer to the cache, so the cache must live as long as the search uses
    // it. The first search has none and measures directly, and both must walk the same path point
    // by point.
    s2.SetEdgeCache(&cache);
    int n1 = 0, n2 = 0;
    s1.FindPath(25, 15, 75, 25, pic.pixels(), &direct, &n1, 8);
    s2.FindPath(25, 15, 75, 25, pic.pixels(), &cached, &n2, 8);
    ASSERT_EQ(direct.size(), cached.size());
    for (size_t i = 0; i < direct.size(); ++i)
        EXPECT_TRUE(direct[i].x == cached[i].x && direct[i].y == cached[i].y);
}

TEST_F(Selection, TheLassoClosesByDoubleClickAndRightClickNearTheStartRemovesEveryAnchor) {
    Give(oneLayer(), 4);
    Down(20, 20);
    Up(20, 20);
    Move(120, 20);
    Click(120, 20);
    Move(120, 100);
    Click(120, 100);
    // The click is two pixels from the start, so it drops the anchors at (120, 20) and (120, 100)
    // together. The shape continues from (20, 20) through (20, 100) to (100, 100), which puts (30,
    // 80) inside and leaves (110, 30) out.
    Click(22, 22, headless::MouseButton::Right);  // back to the start
    Move(20, 100);
    Click(20, 100);
    Move(100, 100);
    Click(100, 100);
    Click(100, 100);
    pump();
    const PriorSelection s = Sel();
    ASSERT_NE(s.mask, nullptr);
    EXPECT_EQ(s.kind, kSelectionFree);
    EXPECT_TRUE(PointInSelection(Doc(), 30, 80));
    EXPECT_FALSE(PointInSelection(Doc(), 110, 30)) << "the removed anchors' part";
}

TEST_F(Selection, TheLassoBackspaceRemovesTheLastAnchorAndNothingWithOnlyTheStart) {
    Give(oneLayer(), 4);
    Down(20, 20);
    Up(20, 20);
    Click(150, 20);
    headless::keyPress(VK_BACK);
    // The start cannot be removed this way, so the second press changes nothing and the gesture
    // goes on.
    headless::keyPress(VK_BACK);  // only the start is left
    Click(100, 20);
    Click(100, 100);
    Click(100, 100);
    pump();
    const PriorSelection s = Sel();
    ASSERT_NE(s.mask, nullptr);
    // A right edge of 100 shows that the anchor at 150 is gone, and the corner at 20 that the
    // start survived both presses.
    EXPECT_TRUE(Same(s.rect, R(20, 20, 100, 100))) << Str(s.rect);
    EXPECT_TRUE(PointInSelection(Doc(), 90, 40));
}

TEST_F(Selection, ALassoDoubleClickedRightAfterThePressSelectsNothing) {
    Give(oneLayer(), 4);
    // The rectangle tool makes an earlier selection away from the later clicks, so it can be seen
    // that the empty lasso restores it instead of clearing it.
    canvas->SetSelectionTool(0, 0);
    Drag(10, 10, 50, 50);
    canvas->SetSelectionTool(4, 0);
    const PriorSelection before = Sel();
    const size_t steps = Steps();
    Click(100, 100);
    Click(100, 100);
    pump();
    // A single point encloses nothing, so the lasso ends as a cancel: no step is left and the old
    // mask handle is back.
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(Sel().mask, before.mask);
}

// The live path is drawn and erased with XOR. With the mouse off the layer
// it is the mouse point alone, which must not be drawn either, or moving on
// leaves a white dot.
TEST_F(Selection, ALassoEndOffTheLayerLeavesNoDotWhenTheMouseMovesOn) {
    HGLOBAL doc = twoLayers();
    testdoc::Doc(doc)->activeLayer = 0;  // the 60 x 40 layer at (20, 30)
    Give(doc, 4);
    pump();
    static HWND window = nullptr;
    static COLORREF before = 0, during = 0;
    window = canvas->TrackerWindow();
    HDC dc = GetDC(window);
    before = GetPixel(dc, 150, 100);
    ReleaseDC(window, dc);
    // A left-over dot would be white, so the test can tell something only where the photo is not
    // white already.
    ASSERT_NE(before, RGB(255, 255, 255));
    during = before;
    // The pixel as the gesture leaves it, read when it takes the Esc key.
    HHOOK hook = SetWindowsHookExA(
        WH_GETMESSAGE,
        [](int code, WPARAM w, LPARAM l) -> LRESULT {
            // The key is taken from the queue after both moves have been drawn and before the
            // cancel can repaint the window, so this is the moment when a dot would still be
            // visible. The values are static because the hook cannot capture.
            const MSG* m = reinterpret_cast<const MSG*>(l);
            if (m->message == WM_KEYDOWN && m->wParam == VK_ESCAPE) {
                HDC d = GetDC(window);
                during = GetPixel(d, 150, 100);
                ReleaseDC(window, d);
            }
            return CallNextHookEx(nullptr, code, w, l);
        },
        nullptr, GetCurrentThreadId());
    Down(30, 40);
    Up(30, 40);
    // The layer ends at (80, 70). XOR drawing has to come in pairs: a point drawn here but not
    // erased by the next move, or erased without having been drawn, would leave its colour
    // inverted.
    Move(150, 100);  // off the layer: the live path is this point
    Move(160, 110);  // erases it
    headless::keyPress(VK_ESCAPE);
    pump();
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(during, before);
}

TEST_F(Selection, ALassoOutlineThatCannotGrowItsPointArrayIsACancel) {
    Give(oneLayer(), 4);
    SetPointArrayRealloc(failingRealloc);
    Down(10, 10);
    Up(10, 10);
    // There are only three anchors, but the path between them is stored pixel by pixel, and the
    // first stretch alone is 180 pixels. The block of 100 points is therefore too small, and the
    // failed growth must end like Escape, with no step left.
    Move(190, 10);
    Click(190, 10);
    Move(190, 140);
    Click(190, 140);
    Click(190, 140);
    pump();
    EXPECT_EQ(Sel().mask, nullptr) << "more than 100 outline points";
    EXPECT_EQ(Steps(), 0u);
}

}  // namespace
