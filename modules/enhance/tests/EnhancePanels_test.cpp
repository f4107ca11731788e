// The enhance option panels in the test host: the base's construction from
// its tables, its labels and the enabling rule, and the panels driven through
// the skin event table.
#include "ShellHost.h"

#include "EnhanceControlPanel.h"
#include "EnhanceIds.h"
#include "EnhanceOptionPanel.h"
#include "EnhancePhotoWnd.h"
#include "EnhanceScreen.h"
#include "EnhanceValues.h"
#include "TestDocument.h"
#include "project_engine/PackedDib.h"
#include "support/DibUtils.h"
#include "support/ImagePair.h"
#include "support/ModuleShell.h"
#include "support/OrloExtention.h"
#include "support/SkinTables.h"

#include <string>

namespace shell_test {

namespace {

using enhance::EnhanceControlPanel;
using enhance::EnhanceOptionPanel;
using enhance::EnhanceScreen;

class EnhancePanels : public ShellHost {
protected:
    void SetUp() override {
        ShellHost::SetUp();
        enhance::InstallEnhanceFrame();
        StartHost(enhance::kValues);
        ASSERT_EQ(Activate(), 1);
    }
    void TearDown() override {
        ShellHost::TearDown();
        ModuleFrame::SetScreenAnswersMessages(0);
        ModuleFrame::SetOpener(nullptr);
        ModuleFrame::SetScreenMaker(nullptr);
        create::FrameModuleId() = 10;
    }
    EnhanceScreen* Main() { return dynamic_cast<EnhanceScreen*>(ModuleFrame::Screen(0)); }
    EnhanceControlPanel* Panel() { return Main() ? Main()->EnhancePanel() : nullptr; }
    enhance::EnhancePhotoWnd* Canvas() { return Main()->EnhanceCanvas(); }
};

std::string resString(int id) {
    char text[1024] = "";
    ResLibrary::LoadString(id, text, sizeof text);
    return text;
}

int textWidth(const std::string& text, int font) {
    LOGFONTA lf{};
    ResLibrary::GetLogFont(&lf, font);
    int w = 0, h = 0;
    COrloExtention::GetStringSize(text.c_str(), &lf, &w, &h, -1);
    return w;
}

RECT rectIn(HWND parent, HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A panel of the brightness screen's controls, one of them missing from the skin.
constexpr enhance::PanelButtonSpec kButtons[] = {{"apply", 255, 10, 73, 1}, {"nosuchbutton", -1, 5, 56, 1}};
constexpr enhance::PanelLabelSpec kLabels[] = {{"optionname", 256, 1, 5, 0x00AD3838},
                                               {"brightness", 257, 0, 9, 0x006B615E}};
constexpr enhance::PanelSliderSpec kSliders[] = {{"scr_op_brightness", 6, 29, 0, 9, 0, 100, 37, 0, 0}};
constexpr enhance::PanelRectSpec kRects[] = {{"brighticon", 9}, {"zoompos1", 9}};
constexpr enhance::PanelTables kTables = {kButtons, 2, kLabels, 2, kSliders, 1, kRects, 2};

struct TablePanel : EnhanceOptionPanel {
    TablePanel() : EnhanceOptionPanel("ed_brightcontrast", &kTables) {}
    int LabelValue(const enhance::PanelLabelSpec& row, int* value) const override {
        if (std::string(row.name) != "brightness")
            return 0;
        *value = SliderPos("scr_op_brightness");
        return 1;
    }
    using EnhanceOptionPanel::PixelsEditable;
};

}  // namespace

TEST_F(EnhancePanels, TheTablesBuildMeasuredButtonsLabelsSlidersAndIcons) {
    TablePanel panel;
    ASSERT_NE(panel.CreateScreen(Panel()->GetHwnd(), 0, 0), nullptr);
    HWND screen = panel.GetHwnd();

    // The composite apply button takes the size measured from its caption, its right and bottom kept.
    const SIZE measured = TheSkinImageTable().MeasureButton(73, 0, 0);
    ASSERT_GT(measured.cx, 0);
    const RECT apply = rectIn(screen, TrlFindControl(screen, "apply"));
    EXPECT_EQ(apply.right - apply.left, measured.cx);
    EXPECT_EQ(apply.bottom - apply.top, measured.cy);
    RECT skin{};
    TrlGetControlRect(screen, "apply", &skin);
    EXPECT_EQ(apply.right, skin.right);
    EXPECT_EQ(apply.bottom, skin.bottom);
    // A control the skin lacks leaves a null window: enabling it does nothing.
    ASSERT_NE(panel.Button("nosuchbutton"), nullptr);
    EXPECT_EQ(panel.Button("nosuchbutton")->window, nullptr);
    EXPECT_EQ(panel.IsControlEnabled("nosuchbutton"), 0);

    // The value label is wide enough for its text and four digits; the title wraps at its control.
    enhance::PanelLabel* value = panel.Label("brightness");
    ASSERT_NE(value, nullptr);
    RECT r = rectIn(screen, value->GetHwnd());
    EXPECT_EQ(r.right - r.left, textWidth(resString(257) + "0000", 0));
    TrlGetControlRect(screen, "brightness", &skin);
    EXPECT_EQ(r.left, skin.left);
    EXPECT_EQ(r.top, skin.top);
    ASSERT_NE(panel.Label("optionname"), nullptr);

    // The slider takes its range and default.
    EXPECT_EQ(panel.SliderPos("scr_op_brightness"), 37);
    ASSERT_NE(panel.Icon("brighticon"), nullptr);
    EXPECT_NE(panel.Icon("zoompos1"), nullptr);
}

TEST_F(EnhancePanels, LabelsAreDrawnOnlyOverABackgroundAndShowTheSliderValue) {
    TablePanel panel;
    ASSERT_NE(panel.CreateScreen(Panel()->GetHwnd(), 0, 0), nullptr);
    enhance::PanelLabel* value = panel.Label("brightness");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetImage(), nullptr) << "nothing drawn without a background";

    RECT c{};
    GetClientRect(panel.GetHwnd(), &c);
    HGLOBAL back = CreateFilledDib(c.right, c.bottom, RGB(250, 250, 250), 0);
    EXPECT_EQ(panel.SetBackground(back), nullptr);
    EXPECT_EQ(value->text, resString(257) + "  37");
    HGLOBAL drawn = value->GetImage();
    ASSERT_NE(drawn, nullptr);
    // The text's colour reached the crop; the background stays elsewhere.
    DibView v(drawn);
    ASSERT_TRUE(v.depth(24));
    bool inked = false;
    for (int y = 0; y < v.height && !inked; ++y)
        for (int x = 0; x < v.width * 3 && !inked; ++x)
            inked = v.row(y)[x] != 250;
    EXPECT_TRUE(inked);
}

}  // namespace shell_test
