// The red-eye option panel: the brush tip it writes, its two modes as the
// canvas sees them, the size slider, and the canvas's offer to switch to
// the brush reaching it.
#include "ShellHost.h"

#include "EnhanceControlPanel.h"
#include "EnhancePhotoWnd.h"
#include "EnhanceScreen.h"
#include "EnhanceValues.h"
#include "RedEyeBrushTool.h"
#include "RedEyePanel.h"
#include "TestDocument.h"
#include "dib/PackedDib.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <string>

namespace shell_test {

namespace {

namespace headless = lh::win32::headless;
using enhance::RedEyePanel;

// Starts the module with its real screen and keeps borrowed pointers to the screen and its canvas.
// Open and GivePhoto are separate because the panel behaves differently with and without a
// document.
class RedEyePanelHost : public ShellHost {
protected:
    void SetUp() override {
        ShellHost::SetUp();
        enhance::InstallEnhanceFrame();
        StartHost(enhance::kValues);
        ASSERT_EQ(Activate(), 1);
        screen = dynamic_cast<enhance::EnhanceScreen*>(ModuleFrame::Screen(0));
        ASSERT_NE(screen, nullptr);
        canvas = screen->EnhanceCanvas();
    }
    void TearDown() override {
        headless::setAnswerHook({});
        ShellHost::TearDown();
        // The screen maker and the module id are shared by the whole process, so they are put back
        // here or the next fixture would start with this module's.
        ModuleFrame::SetScreenMaker(nullptr);
        create::FrameModuleId() = 10;
    }
    RedEyePanel* Open() {
        enhance::EnhanceControlPanel* control = screen->EnhancePanel();
        control->SelectOptionPanel(enhance::kPanelRedEye);
        return dynamic_cast<RedEyePanel*>(control->CurrentPanel());
    }
    // The single layer is plain skin colour with no red in it, so a detection click anywhere on it
    // fails. The canvas takes the document over; nothing here frees it afterwards.
    void GivePhoto() {
        HGLOBAL doc = testdoc::NewDocument(80, 60);
        testdoc::AddLayer(doc, 80, 60, 0, 0, "base", ORLO_LAYER_BITMAP, RGB(224, 172, 140));
        EditDocument record;
        lstrcpynA(record.path, WindowsPath(testing::TempDir() + "redeye_panel.bmp").c_str(), MAX_PATH);
        record.image = doc;
        ASSERT_EQ(canvas->AdoptDocuments(&record, 1), 1);
        canvas->SwitchDocument(0);
    }
    // The side of the tip file as written, 0 when there is none.
    static int TipFileSide() {
        // Gives the width only when the tip is square, and -1 otherwise. The side is twice the
        // brush size plus one: 5 gives 11, 8 gives 17 and 20 gives 41.
        const std::string path = enhance::RedEyeTipPath();
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            return 0;
        HGLOBAL dib = OrloOpenFile(path.c_str(), 0, 0);
        int w = 0, h = 0;
        OrloDibGetSize(dib, &w, &h);
        if (dib)
            GlobalFree(dib);
        return w == h ? w : -1;
    }
    // A missing control counts as hidden. IsWindowVisible also answers no when a parent window is
    // hidden, so a yes means the whole chain is shown.
    static bool Visible(UserWnd* w) { return w && IsWindowVisible(w->GetHwnd()); }

    enhance::EnhanceScreen* screen = nullptr;
    enhance::EnhancePhotoWnd* canvas = nullptr;
};

TEST_F(RedEyePanelHost, ItStartsInDetectionWithTheDefaultTipWrittenAndTheBrushControlsHidden) {
    GivePhoto();
    RedEyePanel* panel = Open();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Manual(), 0);
    EXPECT_EQ(panel->IsChecked("mode_autodetect"), 1);
    EXPECT_EQ(canvas->CurrentTool(), enhance::kToolRedEye);
    EXPECT_EQ(canvas->RedEyeMode(), 1);
    EXPECT_EQ(enhance::RedEyeBrushSize(), 5);
    EXPECT_EQ(panel->SliderPos("scr_op_size"), 5);
    EXPECT_EQ(TipFileSide(), 11);
    EXPECT_EQ(enhance::ToolFrameSwitch(), 1);
    EXPECT_EQ(panel->IsControlEnabled("mode_manual"), 1);
    EXPECT_FALSE(Visible(panel->Icon("redeyepreview")));

    // Manual mode shows the brush and its preview; the canvas paints instead of detecting.
    panel->OnCommand(203, 0, 0);
    // Command 203 chooses manual mode and 202 detection. The canvas's mode is 1 for detection, the
    // opposite of the panel's Manual().
    EXPECT_EQ(canvas->RedEyeMode(), 0);
    EXPECT_TRUE(Visible(panel->Icon("redeyepreview")));
    EXPECT_TRUE(Visible(panel->Icon("zoompos")));
    HGLOBAL preview = panel->Icon("redeyepreview")->GetImage();
    ASSERT_NE(preview, nullptr);
    {
        DibView v(preview);
        ASSERT_TRUE(v.depth(24));
        // Halving the odd or even size lands on the middle pixel, which the tip covers fully, so
        // the preview colour appears there unblended. The bytes are stored blue first.
        const BYTE* centre = v.rowFromTop(v.height / 2) + 3 * (v.width / 2);
        EXPECT_EQ(RGB(centre[2], centre[1], centre[0]), enhance::kRedEyePreviewColour) << "the tip's core is solid";
    }
    panel->OnCommand(202, 0, 0);
    EXPECT_EQ(canvas->RedEyeMode(), 1);
    EXPECT_FALSE(Visible(panel->Icon("redeyepreview")));
}

TEST_F(RedEyePanelHost, TheSizeSliderRewritesTheTipOnlyWhenTheSizeChanges) {
    GivePhoto();
    RedEyePanel* panel = Open();
    ASSERT_NE(panel, nullptr);
    enhance::PanelSlider* slider = panel->FindSlider("scr_op_size");
    ASSERT_NE(slider, nullptr);
    // The bar is moved first and the handler called with the same position, as the two would go
    // together when a user drags the slider.
    slider->bar.SetPos(8, 1);
    panel->Slider("scr_op_size", 8);
    EXPECT_EQ(enhance::RedEyeBrushSize(), 8);
    EXPECT_EQ(TipFileSide(), 17);

    // With the file removed, a rewrite would show as a new file. The next notification repeats
    // size 8, so the file must stay absent; the one after it changes the size to 20 and the tip is
    // back with a side of 41.
    DeleteFileA(enhance::RedEyeTipPath().c_str());
    panel->OnControlNotify(3074, "scr_op_size", 8);
    EXPECT_EQ(TipFileSide(), 0) << "the same size writes nothing";
    slider->bar.SetPos(20, 1);
    panel->OnControlNotify(3078, "scr_op_size", 20);
    EXPECT_EQ(TipFileSide(), 41);
}

TEST_F(RedEyePanelHost, WithoutAPhotoTheModesAreOffAndThePanelTakesItsTipAlong) {
    // A tip left by an earlier panel would satisfy the first check below, so it is removed before
    // the new panel is made.
    DeleteFileA(enhance::RedEyeTipPath().c_str());
    {
        // This panel is a local object and not the control panel's own, so its lifetime ends with
        // the block and the file can be checked after it is gone.
        RedEyePanel panel;
        ASSERT_NE(panel.CreateScreen(screen->EnhancePanel()->GetHwnd(), 0, 0), nullptr);
        EXPECT_EQ(TipFileSide(), 11);
        panel.Reset(0, 0);
        EXPECT_EQ(panel.IsControlEnabled("mode_autodetect"), 0);
        EXPECT_EQ(panel.IsControlEnabled("mode_manual"), 0);
        // Manual mode is asked for although its button is disabled. The brush controls must still
        // stay hidden after the next Reset, because there is no photo.
        panel.OnCommand(203, 0, 0);
        panel.Reset(0, 0);
        EXPECT_FALSE(Visible(panel.Icon("redeyepreview"))) << "no brush without a photo";
    }
    EXPECT_EQ(TipFileSide(), 0);
}

TEST_F(RedEyePanelHost, AFailedDetectionAnsweredYesPutsThePanelInManualModeAtSizeFive) {
    GivePhoto();
    RedEyePanel* panel = Open();
    ASSERT_NE(panel, nullptr);
    enhance::PanelSlider* slider = panel->FindSlider("scr_op_size");
    // Size 12 is set beforehand so that the return to 5, and the tip's side going from 25 to 11,
    // can be seen.
    slider->bar.SetPos(12, 1);
    panel->Slider("scr_op_size", 12);
    // The failed detection asks whether to change to the brush, and the hook answers yes in place
    // of a user. TearDown removes it again.
    headless::setAnswerHook([](const headless::PromptCall&) { return IDYES; });
    POINT p{40, 30};
    canvas->ImageToClient(&p, 1);
    // SendMessage returns after the window has handled the message, so the prompt and the change
    // of mode are complete before the checks, with no queue to run.
    SendMessageA(canvas->GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageA(canvas->GetHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    EXPECT_EQ(canvas->RedEyeMode(), 0);
    EXPECT_EQ(panel->Manual(), 1);
    EXPECT_EQ(panel->IsChecked("mode_manual"), 1);
    EXPECT_EQ(panel->SliderPos("scr_op_size"), 5);
    EXPECT_EQ(enhance::RedEyeBrushSize(), 5);
    EXPECT_EQ(TipFileSide(), 11);
    EXPECT_TRUE(Visible(panel->Icon("redeyepreview")));
}

}  // namespace

}  // namespace shell_test
