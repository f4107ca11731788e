// The enhance module's main screen with the selection tools chosen in its
// control panel: an ellipse dragged on a photo shows its ants; the screen is
// written to screenshots/enhance_selection.png.
#include "ShellHost.h"

#include "EnhanceControlPanel.h"
#include "EnhanceIds.h"
#include "EnhancePhotoWnd.h"
#include "EnhanceScreen.h"
#include "EnhanceValues.h"
#include "SelectionTools.h"
#include "TestDocument.h"
#include "project_engine/PackedDib.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <filesystem>

namespace shell_test {

namespace {

namespace headless = lh::win32::headless;
using enhance::EnhanceScreen;

constexpr const char* kSelectGroup = "PANELBUTTON00_1";

class EnhanceSelectionScreen : public ShellHost {
protected:
    void SetUp() override {
        ShellHost::SetUp();
        enhance::InstallEnhanceFrame();
        StartHost(enhance::kValues);
    }
    void TearDown() override {
        headless::setAnswerHook({});
        ShellHost::TearDown();
        ModuleFrame::SetScreenAnswersMessages(0);
        ModuleFrame::SetOpener(nullptr);
        ModuleFrame::SetScreenMaker(nullptr);
        create::FrameModuleId() = 10;
    }
    EnhanceScreen* Main() { return dynamic_cast<EnhanceScreen*>(ModuleFrame::Screen(0)); }
};

// A photo of sky over a field with a dark post in the middle.
HGLOBAL landscape(int w, int h) {
    HGLOBAL doc = testdoc::NewDocument(w, h);
    testdoc::AddLayer(doc, w, h, 0, 0, "background", ORLO_LAYER_BITMAP, RGB(120, 170, 230));
    testdoc::Doc d(doc);
    DibView v(testdoc::Image(d.layer(0)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE* p = v.rowFromTop(y) + 3 * x;
            if (y > h / 2) {
                p[0] = 40, p[1] = BYTE(140 + (x * 60) / w), p[2] = 60;
            }
            if (std::abs(x - w / 2) < w / 20 && y > h / 4) {
                p[0] = 30, p[1] = 40, p[2] = 70;
            }
        }
    return doc;
}

}  // namespace

TEST_F(EnhanceSelectionScreen, AnEllipseShowsItsAntsOverThePhotoBesideTheSelectionPanel) {
    ASSERT_EQ(Activate(), 1);
    enhance::EnhancePhotoWnd* canvas = Main()->EnhanceCanvas();
    ASSERT_NE(canvas, nullptr);
    EditDocument record;
    lstrcpynA(record.path, WindowsPath(testing::TempDir() + "landscape.vlf").c_str(), MAX_PATH);
    record.image = landscape(480, 320);
    ASSERT_EQ(canvas->AdoptDocuments(&record, 1), 1);
    canvas->SwitchDocument(0);
    canvas->ShowActualSize(1);
    Main()->OnNotify(nullptr, 3114, kSelectGroup, 0);
    EXPECT_EQ(Main()->EnhancePanel()->CurrentIndex(), enhance::kPanelSelect);
    canvas->PreviewOperation(enhance::kToolSelection, 0, 0);
    canvas->SetSelectionTool(1, 0);
    Pump();

    HWND w = canvas->TrackerWindow();
    auto screen = [&](int x, int y) {
        POINT p{x, y};
        ClientToScreen(w, &p);
        return p;
    };
    const POINT a = screen(150, 90), b = screen(330, 230);
    headless::mouseDown(a.x, a.y);
    for (int i = 1; i <= 6; ++i)
        headless::mouseMove(a.x + (b.x - a.x) * i / 6, a.y + (b.y - a.y) * i / 6);
    headless::mouseUp(b.x, b.y);
    Pump();
    const enhance::PriorSelection sel = enhance::ReadSelection(canvas->CurrentImage());
    ASSERT_NE(sel.mask, nullptr);
    EXPECT_EQ(sel.kind, enhance::kSelectionEllipse);
    EXPECT_TRUE(enhance::PointInSelection(canvas->CurrentImage(), 240, 160));
    EXPECT_FALSE(enhance::PointInSelection(canvas->CurrentImage(), 152, 92)) << "outside the curve";

    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    // The ants lie on the ellipse's widest row at its left end.
    HDC dc = GetDC(w);
    POINT left{150, 160};
    canvas->ImageToClient(&left, 1);
    const COLORREF ant = GetPixel(dc, left.x, left.y);
    ReleaseDC(w, dc);
    EXPECT_TRUE(ant == RGB(0, 0, 0) || ant == RGB(255, 255, 255)) << std::hex << ant;

    const std::string dir = LH_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(headless::writeWindowPng(ModuleWindow(), (dir + "/enhance_selection.png").c_str()));
}

}  // namespace shell_test
