// The enhance canvas's crop frame: ratios, handles and hit codes, the drag
// loop driven by injected mouse and key input, its drawing, and the crops,
// cuts and copies it makes of the photo and of the active layer.
#include "ShellHost.h"

#include "CropFrame.h"
#include "CropOptionsPanel.h"
#include "EnhanceControlPanel.h"
#include "EnhancePhotoWnd.h"
#include "EnhanceScreen.h"
#include "EnhanceValues.h"
#include "TestDocument.h"
#include "editing/DocumentOps.h"
#include "editing/LayerOps.h"
#include "pixcraft/Pixcraft.h"
#include "win32/headless.h"
#include "trellui/Trellui.h"
#include "win32/headless_input.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace shell_test {

namespace {

namespace headless = lh::win32::headless;
using enhance::CropFrame;

// Checks the crop frame at two levels. The ratio tests call CropFrame::EnforceRatio on plain
// rectangles, while the CropTest fixture starts the enhance module in a headless host and works on
// its real canvas. Give loads a photo with two layers, and then Drag injects mouse input or
// SetFrame places a frame directly. The tests read the result back from the frame, the document's
// layers, the undo stack and the crop panel. Rectangles are in image coordinates counted from the
// top, but layer positions and DIB rows count from the bottom, so many expected numbers are
// converted between the two.
SIZE dibSize(HGLOBAL dib) {
    int w = 0, h = 0;
    OrloDibGetSize(dib, &w, &h);
    return {w, h};
}

// The 24-bit pixel (blue, green, red) at (x, y) counted from the DIB's bottom row.
COLORREF pixelAt(HGLOBAL dib, int x, int y) {
    // The handle is movable memory, so the header pointer holds only between this lock and the
    // unlock below.
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    // DIB rows are padded to whole 32-bit words. A row of 10 pixels at 24 bits has 240 bits, and
    // (240 + 31) / 32 * 4 gives 32 bytes rather than 30.
    const int rowBytes = ((header->biWidth * header->biBitCount + 31) / 32) * 4;
    // The pixels start after the header and the colour table, which an 8-bit mask has and a 24-bit
    // image does not.
    const BYTE* bits = reinterpret_cast<BYTE*>(header) + header->biSize + OrloDibPaletteSize(header);
    COLORREF c = 0;
    if (header->biBitCount == 24) {
        const BYTE* p = bits + rowBytes * y + 3 * x;
        c = RGB(p[2], p[1], p[0]);
    } else if (header->biBitCount == 8) {
        // The raw byte, not a colour: masks are compared with 0 and 255. Other bit depths leave
        // the result at 0.
        c = bits[rowBytes * y + x];
    }
    GlobalUnlock(dib);
    return c;
}

// Fixture that runs the enhance module with its canvas, a recorder for message boxes and helpers
// for input. The frame, the hook and the module id are shared by the whole process, so TearDown
// has to undo what SetUp installs.
class CropTest : public ShellHost {
protected:
    void SetUp() override {
        ShellHost::SetUp();
        // Comes before StartHost so that the host builds this module's screens; TearDown clears
        // the screen maker again.
        enhance::InstallEnhanceFrame();
        StartHost(enhance::kValues);
        ASSERT_EQ(Activate(), 1);
        canvas = dynamic_cast<enhance::EnhanceScreen*>(ModuleFrame::Screen(0))->EnhanceCanvas();
        ASSERT_NE(canvas, nullptr);
        // Buttons or keys left down by an earlier test would otherwise leak into the first drag.
        headless::resetInputState();
        // Answers prompts with IDOK so that no test waits for a user, and keeps message box texts
        // for the tests that expect a refusal.
        headless::setAnswerHook([this](const headless::PromptCall& call) {
            if (call.kind == headless::PromptKind::MessageBox)
                boxes.push_back(call.text);
            return IDOK;
        });
    }
    void TearDown() override {
        // The hook captured this fixture, so it must go before the fixture is destroyed.
        headless::setAnswerHook({});
        ShellHost::TearDown();
        ModuleFrame::SetScreenMaker(nullptr);
        create::FrameModuleId() = 10;
    }
    // A 200 x 150 photo: a 60 x 40 top layer whose image rectangle is
    // (30, 30)-(90, 70) over the background, shown at 1:1 and made current.
    HGLOBAL Give(int topType = ORLO_LAYER_BITMAP, int active = 0) {
        // Layer positions count from the bottom: the top layer is 40 high at y 80, so its upper
        // edge is 150 - 80 - 40 = 30 from the photo's top.
        HGLOBAL doc = testdoc::NewDocument(200, 150);
        testdoc::AddLayer(doc, 60, 40, 30, 80, "top", topType, RGB(10, 200, 10));
        // Added second, so the background is layer 1 and the small layer is layer 0, the active
        // one by default.
        testdoc::AddLayer(doc, 200, 150, 0, 0, "base", ORLO_LAYER_BITMAP, RGB(120, 100, 80));
        testdoc::Doc(doc)->activeLayer = active;
        EditDocument record;
        const std::string path = WindowsPath(testing::TempDir() + "ecrop_photo.bmp");
        lstrcpynA(record.path, path.c_str(), MAX_PATH);
        record.image = doc;
        EXPECT_EQ(canvas->AdoptDocuments(&record, 1), 1);
        canvas->SwitchDocument(0);
        // At 1:1 a distance in the image equals the same distance on screen, so the hit tolerances
        // and drag lengths in the tests can be read as pixels.
        canvas->ShowActualSize(1);
        canvas->PreviewOperation(enhance::kToolCrop, 0, 0);
        // The whole photo has to be visible and unscrolled, or injected points would miss the
        // canvas.
        EXPECT_GE(canvas->CanvasWidth(), 200);
        EXPECT_GE(canvas->CanvasHeight(), 150);
        EXPECT_EQ(canvas->ScrollX(), 0);
        return doc;
    }
    // An image point as a screen point for the injected mouse.
    POINT Screen(int x, int y) {
        POINT p{x, y};
        canvas->ImageToClient(&p, 1);
        ClientToScreen(canvas->GetHwnd(), &p);
        return p;
    }
    // Presses, moves in two steps and releases, with both points given in image coordinates. The
    // halfway point makes the drag pass through an intermediate frame, as a real one does.
    void Drag(POINT from, POINT to, bool escape = false) {
        const POINT a = Screen(from.x, from.y), b = Screen(to.x, to.y);
        headless::mouseDown(a.x, a.y);
        headless::mouseMove((a.x + b.x) / 2, (a.y + b.y) / 2);
        headless::mouseMove(b.x, b.y);
        // Sent while the button is still down; after the release the drag would already be
        // complete and there would be nothing to cancel.
        if (escape)
            headless::keyPress(VK_ESCAPE);
        headless::mouseUp(b.x, b.y);
        Pump();
    }
    // Places a frame without the mouse, so neither the drag loop nor a handle takes part. The
    // rectangle may reach past the photo, as the test with a 400 x 300 frame uses.
    void SetFrame(RECT r) {
        canvas->Crop().SetDocument(canvas->CurrentImage());
        canvas->Crop().SetFrame(r);
    }
    RECT Frame() { return canvas->Crop().Frame(); }
    enhance::EnhanceControlPanel* Panel() {
        return dynamic_cast<enhance::EnhanceScreen*>(ModuleFrame::Screen(0))->EnhancePanel();
    }
    // Selects the panel the way the module does, which also makes crop the canvas's tool. The cast
    // gives null if another panel is current, so callers assert on it.
    enhance::CropOptionsPanel* ChooseCropPanel() {
        Panel()->SelectOptionPanel(enhance::kPanelCrop);
        return dynamic_cast<enhance::CropOptionsPanel*>(Panel()->CurrentPanel());
    }
    // Fires the skin event row of (screen, control, code) as the library would.
    void Fire(const char* control, UINT code, LPARAM value = 0) {
        const TrlEventRow* rows = enhance::EventTableRows();
        // The zero rows at the end of the table stop the search.
        for (int i = 0; rows[i].code; ++i)
            if (rows[i].code == code && lstrcmpiA(rows[i].screen, "ed_crop") == 0 &&
                lstrcmpiA(rows[i].control, control) == 0) {
                // Handlers of code 273 are called with 0, the others with the control's name in
                // WPARAM. The value stands for what the notice carries, such as a selected item or
                // a check state.
                rows[i].handler(code == 273 ? 0 : reinterpret_cast<WPARAM>(control), value);
                return;
            }
        ADD_FAILURE() << "no row ed_crop." << control << " " << code;
    }
    size_t Steps() { return canvas->Undo()->UndoStack().size(); }
    // Returns a copy of the layer record. Its handles describe the moment of the call, so tests
    // ask again after an undo.
    tagLAYER Layer(int i) { return testdoc::Doc(canvas->CurrentImage()).layer(i); }

    enhance::EnhancePhotoWnd* canvas = nullptr;
    std::vector<std::string> boxes;
};

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string str(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

}  // namespace

// The codes come in pairs, landscape then portrait: 5:3, 3:2, 7:5 and 5:4 for 1, 3, 5 and 7. For
// code 5, 300 * 5 / 7 is 214.28 and is cut to 214. Code 0 is free and changes nothing.
TEST(CropRatio, ADraggedFrameLosesTheSideThatIsTooLongAndKeepsItsDirection) {
    struct Case {
        int code;
        RECT before, after;
    } cases[] = {
        {1, {0, 0, 300, 300}, {0, 0, 300, 180}},
        {2, {0, 0, 300, 300}, {0, 0, 180, 300}},
        {3, {0, 0, 300, 300}, {0, 0, 300, 200}},
        {4, {0, 0, 300, 300}, {0, 0, 200, 300}},
        {5, {0, 0, 300, 300}, {0, 0, 300, 214}},
        {6, {0, 0, 300, 300}, {0, 0, 214, 300}},
        {7, {0, 0, 300, 300}, {0, 0, 300, 240}},
        {8, {0, 0, 300, 300}, {0, 0, 240, 300}},
        // Dragged up and to the left: the signs stay.
        {3, {400, 400, 100, 100}, {400, 400, 100, 200}},
        {0, {0, 0, 300, 300}, {0, 0, 300, 300}},
    };
    for (const Case& c : cases) {
        RECT r = c.before;
        // kCropOutside stands for a new frame being drawn, so the corner where the drag began
        // stays fixed. In the reversed case that is (400, 400), and the height shrinks from -300
        // to -200, which puts the other end at y 200.
        CropFrame::EnforceRatio(&r, c.code, enhance::kCropOutside, 0);
        EXPECT_TRUE(sameRect(r, c.after)) << "code " << c.code << ": " << str(r);
    }
}

TEST(CropRatio, EachHandleKeepsTheOppositeCornerOrSide) {
    struct Case {
        int handle;
        RECT after;
    } cases[] = {
        // 150 x 100 frame at (100, 100) reshaped to 3:2 from 150 x 80 (w = 120).
        {enhance::kCropTopLeft, {130, 100, 250, 180}},
        {enhance::kCropLeft, {130, 100, 250, 180}},
        {enhance::kCropTopRight, {100, 100, 220, 180}},
        {enhance::kCropTop, {100, 100, 220, 180}},
        {enhance::kCropBottomLeft, {130, 100, 250, 180}},
        {enhance::kCropBottom, {130, 100, 250, 180}},
        {enhance::kCropBottomRight, {100, 100, 220, 180}},
        {enhance::kCropInside, {100, 100, 220, 180}},
    };
    for (const Case& c : cases) {
        // The 150 wide frame must become 80 * 3 / 2 = 120 wide, so 30 pixels have to go from one
        // side. Top left, left, bottom left and bottom keep the right side at 250; the other
        // handles listed keep the left side at 100.
        RECT r{100, 100, 250, 180};
        CropFrame::EnforceRatio(&r, 3, c.handle, 0);
        EXPECT_TRUE(sameRect(r, c.after)) << "handle " << c.handle << ": " << str(r);
    }
}

// A corner is hit within a distance of 8, cut to a whole number, and is tried before the sides and
// the inside. A side still counts 2 pixels away: with the bottom at 120, y 122 hits it and y 123
// is outside.
TEST_F(CropTest, HitCodesAndCursorsFollowCornersThenEdges) {
    Give();
    SetFrame({50, 50, 150, 120});
    struct Case {
        int x, y, code;
        LPCSTR cursor;
    } cases[] = {
        {50, 50, enhance::kCropTopLeft, IDC_SIZENWSE},   {150, 50, enhance::kCropTopRight, IDC_SIZENESW},
        {150, 120, enhance::kCropBottomRight, IDC_SIZENWSE}, {50, 120, enhance::kCropBottomLeft, IDC_SIZENESW},
        {56, 56, enhance::kCropTopLeft, IDC_SIZENWSE},  // 8.48 truncates to 8
        {100, 52, enhance::kCropTop, IDC_SIZENS},        {148, 90, enhance::kCropRight, IDC_SIZEWE},
        {100, 122, enhance::kCropBottom, IDC_SIZENS},    {48, 90, enhance::kCropLeft, IDC_SIZEWE},
        {100, 90, enhance::kCropInside, IDC_SIZEALL},    {40, 90, enhance::kCropOutside, IDC_CROSS},
        {100, 123, enhance::kCropOutside, IDC_CROSS},
    };
    for (const Case& c : cases) {
        POINT p{c.x, c.y};
        // HitTest and SetCursorForPoint take client coordinates, while the cases are written in
        // image coordinates.
        canvas->ImageToClient(&p, 1);
        EXPECT_EQ(canvas->Crop().HitTest(p.x, p.y), c.code) << c.x << ", " << c.y;
        canvas->Crop().SetCursorForPoint(p.x, p.y);
        // LoadCursorA returns the same shared handle for a system cursor each time, so comparing
        // handles is enough.
        EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, c.cursor)) << c.x << ", " << c.y;
    }
    canvas->ClearCropFrame();
    EXPECT_EQ(canvas->Crop().HitTest(100, 90), enhance::kCropOutside);
    canvas->Crop().SetCursorForPoint(100, 90);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_CROSS));
}

TEST_F(CropTest, DraggingDrawsANewFrameHeldToTheRatio) {
    Give();
    canvas->SetCropRatio(3);
    // A square drag of 120 x 120 at 3:2 keeps its width and gets the height 80, so the bottom ends
    // at 100.
    Drag({20, 20}, {140, 140});
    EXPECT_TRUE(sameRect(Frame(), {20, 20, 140, 100})) << str(Frame());
    EXPECT_EQ(canvas->HasToolFrame(0), 1);
    EXPECT_EQ(canvas->Crop().Dragging(), 0);
    EXPECT_EQ(GetCapture(), nullptr);
    // Dragged up and to the left, the frame is normalised when the button is let go.
    canvas->ClearCropFrame();
    canvas->SetCropRatio(0);
    Drag({150, 120}, {60, 40});
    EXPECT_TRUE(sameRect(Frame(), {60, 40, 150, 120})) << str(Frame());
}

TEST_F(CropTest, TheTopLeftHandleKeepsTheBottomRightCorner) {
    Give();
    SetFrame({40, 40, 160, 120});
    canvas->SetCropRatio(3);  // 120 x 80 already fits 3:2
    ASSERT_TRUE(sameRect(Frame(), {40, 40, 160, 120})) << str(Frame());
    // The drag asks for (20, 30)-(160, 120), which is 140 x 90. At 3:2 the height 90 allows a
    // width of 135, and since the lower right corner is fixed, the left side lands on 160 - 135 =
    // 25.
    Drag({40, 40}, {20, 30});
    EXPECT_TRUE(sameRect(Frame(), {25, 30, 160, 120})) << str(Frame());
}

TEST_F(CropTest, MovingAFrameHeldToARatioKeepsItsSize) {
    Give();
    // 5:7 does not divide 100 x 141 evenly: reshaping on every move would shrink it.
    SetFrame({20, 5, 120, 146});
    canvas->SetCropRatio(6);
    // Taken after the ratio is set, because SetCropRatio may already reshape the frame; the move
    // is measured from there.
    const RECT start = Frame();
    const POINT a = Screen(70, 70);
    headless::mouseDown(a.x, a.y);
    // Several small moves are needed here: a loss of one pixel per move would add up and show in
    // the size.
    for (int i = 1; i <= 5; ++i) {
        const POINT b = Screen(70 + 5 * i, 70 - i);
        headless::mouseMove(b.x, b.y);
    }
    // The same point as the last move, 25 to the right and 5 up from the press, so the release
    // adds no movement of its own.
    const POINT end = Screen(95, 65);
    headless::mouseUp(end.x, end.y);
    Pump();
    EXPECT_EQ(Frame().right - Frame().left, start.right - start.left) << str(Frame());
    EXPECT_EQ(Frame().bottom - Frame().top, start.bottom - start.top) << str(Frame());
    EXPECT_EQ(Frame().left, start.left + 25);
}

TEST_F(CropTest, ANewRatioSetsTheWidthFromTheHeight) {
    Give();
    SetFrame({10, 10, 410, 310});
    // Code 8 is 4:5, so the height 300 stays and the width becomes 240, which puts the right side
    // at 250. Going back to code 0 does not bring the old width back.
    canvas->SetCropRatio(8);
    EXPECT_TRUE(sameRect(Frame(), {10, 10, 250, 310})) << str(Frame());
    canvas->SetCropRatio(0);
    EXPECT_TRUE(sameRect(Frame(), {10, 10, 250, 310})) << "free keeps the frame";
}

TEST_F(CropTest, EscapeAndALostCaptureGiveTheFrameBack) {
    Give();
    SetFrame({40, 40, 160, 120});
    // Starts on the lower right handle, so without Escape the frame would have grown to (180,
    // 140).
    Drag({160, 120}, {180, 140}, true);
    EXPECT_TRUE(sameRect(Frame(), {40, 40, 160, 120})) << str(Frame());
    EXPECT_EQ(GetCapture(), nullptr);

    // A capture taken away in the middle of the drag (a message sent from
    // another thread while the loop waits) ends it the same way.
    const POINT a = Screen(100, 80), b = Screen(120, 90);
    // Fetched here so that the thread captures only a window handle by value and does not touch
    // the fixture.
    HWND window = canvas->GetHwnd();
    // The delay gives the drag time to begin. A message sent from another thread is delivered
    // while the window's thread waits for messages, so it arrives inside the drag loop.
    std::thread canceller([window] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SendMessageA(window, WM_CANCELMODE, 0, 0);
    });
    headless::mouseDown(a.x, a.y);
    headless::mouseMove(b.x, b.y);
    // No release has been injected yet, so the drag can end here only through the cancel message.
    Pump();
    // Joined before the release, so the button goes up only after the cancel has been handled.
    canceller.join();
    headless::mouseUp(b.x, b.y);
    Pump();
    EXPECT_TRUE(sameRect(Frame(), {40, 40, 160, 120})) << str(Frame());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(CropTest, AClickWithoutMovementEmptiesTheFrameAndPicksTheLayerThere) {
    // Starts with the background active, so the change to layer 0 can come only from the click.
    HGLOBAL doc = Give(ORLO_LAYER_BITMAP, 1);
    SetFrame({100, 80, 180, 140});
    const POINT p = Screen(50, 50);  // over the top layer
    headless::click(p.x, p.y);
    Pump();
    EXPECT_EQ(canvas->HasToolFrame(0), 0);
    EXPECT_EQ(testdoc::Doc(doc)->activeLayer, 0) << "the click reached the canvas";
}

TEST_F(CropTest, WithTheFreeFlagOffTheFrameStaysInsideTheActiveLayer) {
    Give();
    canvas->SetCropAllLayers(0);
    // The drag covers much more than the top layer, and the frame is cut to that layer's rectangle
    // (30, 30)-(90, 70).
    Drag({10, 10}, {150, 120});
    EXPECT_TRUE(sameRect(Frame(), {30, 30, 90, 70})) << str(Frame());
    // Turning it off clips a frame that is already there.
    canvas->SetCropAllLayers(1);
    SetFrame({0, 50, 60, 140});
    canvas->SetCropAllLayers(0);
    // The part of (0, 50)-(60, 140) that lies within the layer: the left side moves in to 30 and
    // the bottom up to 70.
    EXPECT_TRUE(sameRect(Frame(), {30, 50, 60, 70})) << str(Frame());
    EXPECT_EQ(canvas->Crop().Free(), 0);
}

TEST_F(CropTest, TheFrameBlinksInCopyAndNotCopyPensAndXorsWhileDragging) {
    Give();
    SetFrame({20, 20, 120, 80});
    HDC screen = GetDC(canvas->GetHwnd());
    HDC dc = CreateCompatibleDC(screen);
    // Made from the window's DC, since a fresh memory DC holds only a one-pixel monochrome bitmap
    // and would give a black and white copy.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 150);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT all{0, 0, 200, 150};
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    POINT corner{20, 20};
    canvas->ImageToClient(&corner, 1);
    // The first dot of the top side, in phase 1 and phase 2.
    FillRect(dc, &all, grey);
    canvas->Crop().Draw(dc, 1);
    EXPECT_EQ(GetPixel(dc, corner.x, corner.y), RGB(0, 0, 0));
    FillRect(dc, &all, grey);
    canvas->Crop().Draw(dc, 2);
    EXPECT_EQ(GetPixel(dc, corner.x, corner.y), RGB(255, 255, 255));
    // Blink alternates the phase.
    const int phase = CropFrame::BlinkPhase();
    FillRect(dc, &all, grey);
    canvas->Crop().Blink(dc);
    EXPECT_EQ(GetPixel(dc, corner.x, corner.y), phase == 1 ? RGB(0, 0, 0) : RGB(255, 255, 255));
    EXPECT_NE(CropFrame::BlinkPhase(), phase);
    // Nothing is drawn without a frame.
    canvas->ClearCropFrame();
    FillRect(dc, &all, grey);
    canvas->Crop().Blink(dc);
    EXPECT_EQ(GetPixel(dc, corner.x, corner.y), RGB(128, 128, 128));
    DeleteObject(grey);
    // The bitmap has to be selected out of the DC before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(canvas->GetHwnd(), screen);
}

TEST_F(CropTest, CroppingTheWholePhotoIsOneStepAndLoadsTheNewPhoto) {
    // Kept only for comparing handles: cropping the whole photo replaces the document instead of
    // changing it.
    HGLOBAL doc = Give();
    SetFrame({10, 20, 110, 70});
    ASSERT_EQ(canvas->ApplyToolFrame(1), 1);
    int w = 0, h = 0;
    // Height comes before width in this call.
    QueryImageSize(canvas->CurrentImage(), &h, &w);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
    EXPECT_NE(canvas->CurrentImage(), doc);
    EXPECT_EQ(canvas->CurrentDocument()->image, canvas->CurrentImage());
    EXPECT_EQ(canvas->HasToolFrame(0), 0);
    ASSERT_EQ(Steps(), 1u);
    canvas->OnCommand(enhance::kCmdUndo);
    QueryImageSize(canvas->CurrentImage(), &h, &w);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 150);
    // The crop used up the frame and the undo did not bring it back.
    EXPECT_EQ(canvas->ApplyToolFrame(1), 0) << "no frame, nothing to crop";
}

TEST_F(CropTest, CroppingTheActiveLayerKeepsOnlyWhatTheFrameCoversOfIt) {
    HGLOBAL doc = Give();
    // Reaches past the layer's left and bottom: only (30, 40)-(70, 70) is cropped.
    SetFrame({0, 40, 70, 140});
    ASSERT_EQ(canvas->ApplyToolFrame(0), 1);
    ASSERT_EQ(Steps(), 1u);
    EXPECT_EQ(canvas->Undo()->UndoStack()[0]->type, kUndoSlotReplaced);
    EXPECT_EQ(canvas->CurrentImage(), doc);
    const tagLAYER top = Layer(0);
    EXPECT_EQ(dibSize(testdoc::Image(top)).cx, 40);
    EXPECT_EQ(dibSize(testdoc::Image(top)).cy, 30);
    EXPECT_EQ(dibSize(testdoc::Mask(top)).cx, 40);
    EXPECT_EQ(top.x, 30);
    // Counted from the photo's bottom: the cropped piece ends at y 70, so 150 - 70 = 80. The
    // layer's bottom did not move, and so the value is the same as before the crop.
    EXPECT_EQ(top.y, 150 - 70);
    RECT r{};
    GetLayerRectInImg(doc, 0, &r);
    EXPECT_TRUE(sameRect(r, {30, 40, 70, 70})) << str(r);
    // Undo has to restore the layer's size and not only its pixels, hence the width of 60 checked
    // next.
    canvas->OnCommand(enhance::kCmdUndo);
    EXPECT_EQ(dibSize(testdoc::Image(Layer(0))).cx, 60);
    EXPECT_EQ(Layer(0).y, 80);
}

TEST_F(CropTest, AFrameBesideTheLayerOrOnATextLayerIsRefusedWithoutAStep) {
    Give();
    SetFrame({100, 80, 180, 140});  // misses the top layer
    EXPECT_EQ(canvas->ApplyToolFrame(0), 0);
    EXPECT_EQ(Steps(), 0u);
    EXPECT_EQ(dibSize(testdoc::Image(Layer(0))).cx, 60);

    canvas->CloseAllDocuments();
    // The same layout with a text layer on top. The frame lies wholly within it, so the refusal
    // comes from the layer's type and not from its place.
    Give(ORLO_LAYER_TEXT);
    SetFrame({35, 35, 60, 60});
    EXPECT_EQ(canvas->ApplyToolFrame(0), 0);
    canvas->OnCommand(enhance::kCmdDelete);
    EXPECT_EQ(Steps(), 0u);
    EXPECT_EQ(dibSize(testdoc::Image(Layer(0))).cx, 60);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "The operation could not apply to the object.");
}

TEST_F(CropTest, CutClearsExactlyTheFramedPixelsAndPutsThemOnTheClipboard) {
    Give();
    // Image rectangle (40, 35)-(50, 45) of the layer at (30, 30): layer
    // columns 10..19, rows from the bottom 25..34.
    SetFrame({40, 35, 50, 45});
    canvas->Cut();
    ASSERT_EQ(Steps(), 1u);
    // Gives a DIB that belongs to the caller and is freed below. It is separate from the
    // FramedCopyBuffers, which also keep the mask.
    HGLOBAL clip = PasteDibFromClipboard(canvas->GetHwnd());
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(dibSize(clip).cx, 10);
    EXPECT_EQ(dibSize(clip).cy, 10);
    EXPECT_EQ(pixelAt(clip, 0, 0), RGB(10, 200, 10));
    GlobalFree(clip);
    ASSERT_NE(enhance::FramedCopyBuffers().mask, nullptr);
    const tagLAYER top = Layer(0);
    HGLOBAL image = testdoc::Image(top), mask = testdoc::Mask(top);
    // Two opposite corners of the cleared square, a pixel just beyond each of its four sides, and
    // one far away. The layer's bottom is at image row 70, so rows 70 - 45 = 25 to 70 - 35 - 1 =
    // 34 are cleared.
    struct Case {
        int x, y;
        bool cleared;
    } cases[] = {{10, 25, true},  {19, 34, true},  {9, 30, false},  {20, 30, false},
                 {15, 24, false}, {15, 35, false}, {0, 0, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(pixelAt(image, c.x, c.y), c.cleared ? RGB(0, 0, 0) : RGB(10, 200, 10)) << c.x << "," << c.y;
        // The mask is cleared along with the colour, so the square becomes transparent and not
        // just black.
        EXPECT_EQ(pixelAt(mask, c.x, c.y), c.cleared ? 0u : 255u) << c.x << "," << c.y;
    }
    canvas->OnCommand(enhance::kCmdUndo);
    EXPECT_EQ(pixelAt(testdoc::Image(Layer(0)), 15, 30), RGB(10, 200, 10));
}

TEST_F(CropTest, DeleteClearsWithoutCopyingAndACutOutsideTheLayerDoesNothing) {
    Give();
    SetFrame({150, 100, 190, 140});
    canvas->Cut();
    EXPECT_EQ(Steps(), 0u);
    EXPECT_EQ(Layer(1).image, testdoc::Doc(canvas->CurrentImage()).layer(1).image) << "the layers stay";

    // Emptied first, so that a buffer found later could have come only from the delete.
    enhance::FreeFramedCopyBuffers();
    SetFrame({40, 35, 50, 45});
    canvas->OnCommand(enhance::kCmdDelete);
    ASSERT_EQ(Steps(), 1u);
    EXPECT_EQ(pixelAt(testdoc::Image(Layer(0)), 15, 30), RGB(0, 0, 0));
    EXPECT_EQ(enhance::FramedCopyBuffers().image, nullptr) << "delete copies nothing";
    // With a frame, delete clears pixels; the layer count shows that it did not remove the layer.
    EXPECT_EQ(testdoc::Doc(canvas->CurrentImage())->layerCount, 2) << "the layer itself stays";
}

TEST_F(CropTest, CopyGivesTheFramedPartOfTheActiveLayer) {
    Give();
    SetFrame({80, 60, 150, 120});  // the layer's corner (80, 60)-(90, 70)
    // The returned handle belongs to the caller, while the module keeps a duplicate for itself.
    // Freeing this one therefore leaves the buffers intact.
    HGLOBAL part = canvas->Crop().CopyFramed();
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(dibSize(part).cx, 10);
    EXPECT_EQ(dibSize(part).cy, 10);
    EXPECT_NE(enhance::FramedCopyBuffers().image, part) << "the buffer holds a duplicate";
    EXPECT_EQ(dibSize(enhance::FramedCopyBuffers().mask).cx, 10);
    GlobalFree(part);
    SetFrame({150, 100, 190, 140});
    EXPECT_EQ(canvas->Crop().CopyFramed(), nullptr);
    // A copy that finds nothing also empties the buffers, so the earlier copy is not left behind.
    EXPECT_EQ(enhance::FramedCopyBuffers().image, nullptr);
}

TEST_F(CropTest, AnotherToolOrPhotoDropsTheFrame) {
    HGLOBAL doc = Give();
    SetFrame({10, 10, 50, 50});
    // Choosing the tool that is already active must not drop the frame; only the change to another
    // tool below does.
    canvas->PreviewOperation(enhance::kToolCrop, 0, 0);
    EXPECT_EQ(canvas->HasToolFrame(0), 1);
    canvas->PreviewOperation(enhance::kToolBrightnessContrast, 0, 0);
    EXPECT_EQ(canvas->HasToolFrame(0), 0);
    SetFrame({10, 10, 50, 50});
    canvas->Crop().SetDocument(doc);
    canvas->OnCommand(enhance::kCmdRotateLeft);
    EXPECT_EQ(canvas->HasToolFrame(0), 0);
}

TEST_F(CropTest, ThePanelPassesFreehandOrTheChosenFormatAndTheAllLayersBox) {
    Give();
    enhance::CropOptionsPanel* panel = ChooseCropPanel();
    ASSERT_NE(panel, nullptr);
    HWND screen = panel->GetHwnd();
    // Eight formats for ratio codes 1 to 8, so item n stands for code n + 1: item 5, "5x7
    // Portrait", gives 6 and item 1 gives 2. Freehand is code 0 and has no item, which is why the
    // combo is off while it is chosen.
    ASSERT_EQ(TrlComboGetCount(screen, "cmb_enhance"), 8);
    char text[64] = {};
    TrlComboGetItemText(screen, "cmb_enhance", 5, text, sizeof text);
    EXPECT_STREQ(text, "5x7 Portrait");
    EXPECT_EQ(TrlComboGetSelection(screen, "cmb_enhance", nullptr, 0), 0);
    EXPECT_EQ(panel->IsChecked("type_freehand"), 1);
    EXPECT_EQ(panel->IsChecked("alllayer"), 1);
    EXPECT_EQ(panel->IsControlEnabled("cmb_enhance"), 0);
    EXPECT_EQ(canvas->CurrentTool(), enhance::kToolCrop);

    // The control is set first and the notice fired after it, because Fire only calls the handler
    // and changes no control itself.
    TrlComboSetItemSelected(screen, "cmb_enhance", 5, 1);
    TrlCheckRadio(screen, "type_template");
    Fire("type_template", 3114);
    EXPECT_EQ(canvas->Crop().Ratio(), 6);
    EXPECT_EQ(panel->IsControlEnabled("cmb_enhance"), 1);
    TrlComboSetItemSelected(screen, "cmb_enhance", 1, 1);
    Fire("cmb_enhance", 3124, 1);
    EXPECT_EQ(canvas->Crop().Ratio(), 2);
    TrlCheckRadio(screen, "type_freehand");
    Fire("type_freehand", 3114);
    EXPECT_EQ(canvas->Crop().Ratio(), 0);
    EXPECT_EQ(panel->IsControlEnabled("cmb_enhance"), 0);

    TrlSetCheck(screen, "alllayer", 0);
    // The box and the canvas's free flag go together: checked means that the frame may cover the
    // whole photo, unchecked holds it to the active layer.
    Fire("alllayer", 3104, 0);
    EXPECT_EQ(canvas->Crop().Free(), 0);
    TrlSetCheck(screen, "alllayer", 1);
    Fire("alllayer", 3104, 1);
    EXPECT_EQ(canvas->Crop().Free(), 1);
}

TEST_F(CropTest, CropIsOnOnlyWithAFrameAndCropsThePhotoOrTheLayer) {
    Give();
    enhance::CropOptionsPanel* panel = ChooseCropPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->IsControlEnabled("apply"), 0) << "no frame yet";
    EXPECT_EQ(panel->IsControlEnabled("type_freehand"), 1);
    Drag({20, 20}, {120, 100});
    EXPECT_EQ(panel->IsControlEnabled("apply"), 1) << "the canvas reports the new frame";
    // The point lies inside the frame, but a press without movement still removes it instead of
    // moving it.
    const POINT p = Screen(50, 50);  // a plain click over the active layer
    headless::click(p.x, p.y);
    Pump();
    EXPECT_EQ(panel->IsControlEnabled("apply"), 0) << "and its removal";

    // With the box off: the active layer only.
    TrlSetCheck(panel->GetHwnd(), "alllayer", 0);
    Fire("alllayer", 3104, 0);
    Drag({20, 20}, {60, 50});
    // The drag from (20, 20) is cut to the layer's corner at (30, 30), so the cropped layer is 60
    // - 30 = 30 wide.
    ASSERT_TRUE(sameRect(Frame(), {30, 30, 60, 50})) << str(Frame());
    Fire("apply", 273);
    EXPECT_EQ(panel->IsControlEnabled("apply"), 0);
    ASSERT_EQ(Steps(), 1u);
    EXPECT_EQ(canvas->Undo()->UndoStack()[0]->type, kUndoSlotReplaced);
    EXPECT_EQ(dibSize(testdoc::Image(Layer(0))).cx, 30);

    // With the box on: the whole photo.
    TrlSetCheck(panel->GetHwnd(), "alllayer", 1);
    Fire("alllayer", 3104, 1);
    Drag({10, 10}, {110, 60});
    Fire("apply", 273);
    int w = 0, h = 0;
    QueryImageSize(canvas->CurrentImage(), &h, &w);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
    // One step for the layer and one for the photo: the undo list goes on across the change of
    // document.
    EXPECT_EQ(Steps(), 2u);
}

// "Crop" also crops to a selection: it stays on while one exists, whatever
// happens to the frame, and goes off when the frame goes with none.
TEST_F(CropTest, CropStaysOnWithASelectionAndGoesOffWhenClippingEmptiesTheFrame) {
    HGLOBAL doc = Give();
    {
        // Lives in its own block so that it is gone before the panel and the canvas read the
        // document.
        testdoc::Doc d(doc);
        // The mask is 30 x 20, the size of the selection rectangle set next; the two have to
        // agree.
        d->selectionMask = OrloFieldFromHandle(OrloDibNew(30, 20, 1, 0, 0xFFFFFF));
        d->selectionRect = RECT{30, 30, 60, 50};
        d->selectionKind = 1;
        d->selectionLayer = 0;
    }
    enhance::CropOptionsPanel* panel = ChooseCropPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->IsControlEnabled("apply"), 1) << "the selection";
    Drag({20, 20}, {120, 100});
    EXPECT_EQ(panel->IsControlEnabled("apply"), 1);
    const POINT p = Screen(50, 50);  // a plain click removes the frame
    headless::click(p.x, p.y);
    Pump();
    ASSERT_EQ(canvas->HasToolFrame(0), 0);
    EXPECT_EQ(panel->IsControlEnabled("apply"), 1) << "the selection is still there";
    // With no frame left, the crop uses the selection, and the photo takes on its size of 30 x 20.
    Fire("apply", 273);
    int w = 0, h = 0;
    QueryImageSize(canvas->CurrentImage(), &h, &w);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 20);

    // No selection: a frame beside the active layer, then "Apply to all layers" off.
    Give();
    panel = ChooseCropPanel();
    // Begins at (100, 80), past the top layer's lower right corner (90, 70), so the two share no
    // pixel and clipping leaves an empty frame.
    Drag({100, 80}, {180, 140});
    ASSERT_EQ(panel->IsControlEnabled("apply"), 1);
    TrlSetCheck(panel->GetHwnd(), "alllayer", 0);
    Fire("alllayer", 3104, 0);
    EXPECT_EQ(canvas->HasToolFrame(0), 0) << "clipped to the top layer, nothing is left";
    EXPECT_EQ(panel->IsControlEnabled("apply"), 0);
}

TEST_F(CropTest, WithoutAPhotoThePanelIsOff) {
    enhance::CropOptionsPanel* panel = ChooseCropPanel();
    ASSERT_NE(panel, nullptr);
    for (const char* name : {"type_freehand", "type_template", "alllayer", "apply", "cmb_enhance"})
        EXPECT_EQ(panel->IsControlEnabled(name), 0) << name;
    // Calls the handler although the button is off, since the table does not look at the control's
    // state; without a photo it must do nothing.
    Fire("apply", 273);
    EXPECT_EQ(canvas->CurrentImage(), nullptr);
}

}  // namespace shell_test
