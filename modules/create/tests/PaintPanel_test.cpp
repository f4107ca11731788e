// The paint-tools panel in the create module's test host: the tool radios
// pick the tool-option panel and the canvas's tool, the sliders reach the
// canvas or only the panel, the tip pictures are placed by their size, and a
// texture click sets the pattern fill's file.
#include "ShellHost.h"

#include "CreateDialogs.h"
#include "CreateFrame.h"
#include "CreateValues.h"
#include "PaintToolsPanel.h"
#include "TestDocument.h"
#include "editing/BrushStrokeDriver.h"
#include "editing/PhotoEditWnd.h"
#include "orlo/OrloDLL.h"
#include "support/Dib.h"
#include "support/DibUtils.h"
#include "support/ImagePair.h"
#include "support/SkinTables.h"
#include "trellui/Trellui.h"

#include <algorithm>
#include <string>
#include <vector>

namespace shell_test {

namespace {

using create::PaintToolsPanel;

class PaintPanelHost : public ShellHost {
protected:
    void SetUp() override {
        ShellHost::SetUp();
        create::InstallCreateFrame();
        create::InstallCreateEffects();
        create::InstallPaintToolsPanel();
        StartHost(create::kValues);
        ASSERT_EQ(Activate(), 1);
        ModuleFrame::Open(Photo("paint_photo.vlf", 120, 90).c_str(), 1);
        Pump();
        ASSERT_NE(Main()->Canvas()->CurrentImage(), nullptr);
        ASSERT_EQ(Main()->ControlPanel()->SelectPanel(0), 1);
        panel_ = dynamic_cast<PaintToolsPanel*>(Main()->ControlPanel()->CurrentPanel());
        ASSERT_NE(panel_, nullptr);
    }
    void TearDown() override {
        ShellHost::TearDown();
        create::RegisterOptionPanel("cr_paintopt", nullptr);
    }
    create::CreateScreen* Main() { return dynamic_cast<create::CreateScreen*>(ModuleFrame::Screen(0)); }
    std::string Photo(const char* name, int w, int h) {
        HGLOBAL doc = testdoc::NewDocument(w, h);
        testdoc::AddLayer(doc, w, h, 0, 0, "background", ORLO_LAYER_BITMAP, RGB(200, 120, 60));
        std::string windows = WindowsPath(testing::TempDir() + name);
        EXPECT_NE(OrloSaveFileAsImage(doc, windows.c_str(), 0, nullptr), 0) << windows;
        OrloImageDelete(doc);
        return windows;
    }
    PhotoEditWnd* Canvas() { return Main()->Canvas(); }
    SIZE PreviewSize(create::ToolOptionPanel* p) {
        RECT r{};
        GetClientRect(p->Preview()->GetHwnd(), &r);
        return {r.right, r.bottom};
    }

    PaintToolsPanel* panel_ = nullptr;
};

TEST_F(PaintPanelHost, ToolsChooseTheirOptionPanelAndTheCanvasTool) {
    EXPECT_EQ(panel_->ToolIndex(), 12);
    EXPECT_EQ(panel_->SubPanelIndex(), 0);
    EXPECT_EQ(Canvas()->CurrentTool(), 288);

    struct Case {
        int command, subPanel, code, lineMode;
    } cases[] = {
        {213, 2, 291, 1},        // line: the normal panel in line mode
        {212, 2, 290, 0},        // eraser: the same panel without
        {219, 2, 297, 0},        // clone
        {220, -1, 298, 0},       // eyedropper: no panel
        {211, 1, 289, 0},        // solid fill
        {226, 1, 301, 0},        // pattern fill
        {210, 0, 288, 0},        // brush
        {223, 0, 299, 0},        // pen
    };
    for (const Case& c : cases) {
        panel_->OnCommand(c.command, 0, 0);
        EXPECT_EQ(panel_->SubPanelIndex(), c.subPanel) << c.command;
        EXPECT_EQ(panel_->ToolCode(), c.code) << c.command;
        EXPECT_EQ(Canvas()->CurrentTool(), c.code) << c.command;
        if (c.subPanel == 2) {
            auto* normal = dynamic_cast<create::NormalOptionPanel*>(panel_->CurrentSubPanel());
            ASSERT_NE(normal, nullptr);
            EXPECT_EQ(normal->LineMode(), c.lineMode) << c.command;
        }
        if (c.subPanel == -1) {
            EXPECT_EQ(panel_->CurrentSubPanel(), nullptr);
        }
    }
    EXPECT_EQ(panel_->SubPanel(0)->GetSubTool(), 1) << "the pen stays chosen";
}

TEST_F(PaintPanelHost, OpacityReachesTheCanvasAtOnceSizeAndBlurOnlyThePanel) {
    panel_->OnScroll(3075, "scr_op_opacity", 60);
    EXPECT_EQ(Canvas()->StrokeDriver()->Strength(), 60);
    EXPECT_EQ(create::PaintOpacity(), 60);
    panel_->OnScroll(3075, "scr_op_size", 7);
    panel_->OnScroll(3075, "scr_op_blur", 30);
    EXPECT_EQ(panel_->CurrentSubPanel()->Params().size, 7);
    EXPECT_EQ(panel_->CurrentSubPanel()->Params().blur, 30);
    EXPECT_EQ(create::PaintSize(), 7);
    EXPECT_EQ(Canvas()->StrokeDriver()->Strength(), 60);

    // A colour picked on the canvas becomes the brush's colour.
    const COLORREF picked = RGB(10, 200, 30);
    panel_->OnMessage(panel_->GetHwnd(), create::kMsgColourPicked, 0, reinterpret_cast<LPARAM>(&picked));
    EXPECT_EQ(panel_->Options().colour, picked);
    EXPECT_EQ(Canvas()->StrokeDriver()->ToolValue(), picked);
}

TEST_F(PaintPanelHost, TipPicturesArePlacedByTheirSize) {
    create::ToolOptionPanel* brush = panel_->SubPanel(0);
    ASSERT_NE(brush, nullptr);
    ASSERT_NE(brush->Preview(), nullptr);
    const SIZE room = PreviewSize(brush);

    panel_->OnCommand(224, 0, 0);  // airbrush
    panel_->OnScroll(3075, "scr_op_size", 2);
    EXPECT_EQ(brush->TipSide(), 9) << "the airbrush shows at least the size-4 tip";
    panel_->OnCommand(223, 0, 0);  // pen: redrawn at 2
    EXPECT_EQ(brush->TipSide(), 5);
    panel_->OnScroll(3075, "scr_op_size", 0);
    EXPECT_EQ(brush->TipPlace().x, (room.cx - 1) / 2);
    EXPECT_EQ(brush->TipPlace().y, (room.cy - 1) / 2);

    panel_->OnCommand(213, 0, 0);  // line
    panel_->OnScroll(3075, "scr_op_size", 20);
    create::ToolOptionPanel* normal = panel_->CurrentSubPanel();
    ASSERT_NE(normal, nullptr);
    const SIZE nroom = PreviewSize(normal);
    EXPECT_EQ(normal->TipPlace().x, (nroom.cx - 44) / 2);
    EXPECT_EQ(normal->TipPlace().y, (nroom.cy - 44) / 2);
}

// The tool radios wear their tools' skin images (the brush radio its brush
// tool's), the sub-panels' radios theirs, and the colour button shows the
// colour in its well.
TEST_F(PaintPanelHost, RadiosWearTheirToolsImagesAndTheColourButtonItsColour) {
    HWND w = panel_->GetHwnd();
    RECT client{};
    GetClientRect(w, &client);
    const COLORREF backdrop = RGB(240, 240, 240);
    if (HGLOBAL old = panel_->SetBackground(CreateFilledDib(std::max<LONG>(client.right, 208),
                                                            std::max<LONG>(client.bottom, 452), backdrop, 0)))
        GlobalFree(old);
    // The library hands out (and from then on draws) a copy composed at the
    // control's size: each face is read once, after it was set.
    auto bytes = [](HWND screen, const char* name, int slot) {
        std::vector<uint8_t> out;
        HGLOBAL image = TrlGetButtonImage(screen, name, slot);
        if (void* p = image ? GlobalLock(image) : nullptr) {
            out.assign(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + GlobalSize(image));
            GlobalUnlock(image);
        }
        return out;
    };
    auto pixel = [](HWND screen, const char* name, int slot, int x) {
        DibView v(TrlGetButtonImage(screen, name, slot));
        if (!v || v.bitCount != 24 || x >= v.width)
            return CLR_INVALID;
        const BYTE* p = v.rowFromTop(v.height / 2) + (x < 0 ? v.width + x : x) * 3;
        return RGB(p[2], p[1], p[0]);
    };

    // Each tool its own face: its skin image at the radio's left, the
    // background beyond it (where the caption goes); checked differs from normal.
    int iw = 0, ih = 0;
    GetSkinImageSize(TheSkinImageTable().Find(55, 0), &iw, &ih);
    ASSERT_GT(iw, 0);
    EXPECT_EQ(pixel(w, "tool_darken", 0, -4), backdrop);
    EXPECT_NE(pixel(w, "tool_clone", 0, iw / 2), backdrop);
    const std::vector<uint8_t> eraser = bytes(w, "tool_eraser", 0);
    ASSERT_FALSE(eraser.empty());
    EXPECT_NE(eraser, bytes(w, "tool_line", 0));
    EXPECT_NE(bytes(w, "tool_sharpen", 0), bytes(w, "tool_sharpen", 4));

    // The brush radio follows the brush tool.
    const std::vector<uint8_t> brush = bytes(w, "tool_brush", 0);
    panel_->OnCommand(223, 0, 0);
    EXPECT_NE(bytes(w, "tool_brush", 0), brush) << "the pen's image";
    panel_->OnCommand(222, 0, 0);
    EXPECT_EQ(bytes(w, "tool_brush", 0), brush);

    // The colour in the button's well, a new one as soon as it is picked.
    const int middle = -8;  // the swatch at the right end of the button
    EXPECT_EQ(pixel(w, "selcolor", 0, middle), panel_->Options().colour);
    const COLORREF picked = RGB(10, 200, 30);
    panel_->OnMessage(w, create::kMsgColourPicked, 0, reinterpret_cast<LPARAM>(&picked));
    EXPECT_EQ(pixel(w, "selcolor", 0, middle), picked);
    EXPECT_EQ(pixel(w, "selcolor", 1, middle), picked);

    // The sub-panels get their radios' images with their crop of the background.
    panel_->ShowSubPanel(0);
    HWND sub = panel_->SubPanel(0)->GetHwnd();
    EXPECT_FALSE(bytes(sub, "tool_pen", 0).empty());
    EXPECT_NE(bytes(sub, "tool_pen", 0), bytes(sub, "tool_airbrush", 0));
    panel_->OnCommand(211, 0, 0);
    HWND fill = panel_->SubPanel(1)->GetHwnd();
    EXPECT_FALSE(bytes(fill, "tool_patternfill", 0).empty());
}

TEST_F(PaintPanelHost, ATextureClickSetsThePatternFile) {
    panel_->OnCommand(211, 0, 0);
    panel_->OnCommand(226, 0, 0);
    auto* fill = dynamic_cast<create::FillOptionPanel*>(panel_->CurrentSubPanel());
    ASSERT_NE(fill, nullptr);
    ASSERT_EQ(fill->Album().Count(), 4);
    EXPECT_TRUE(IsWindowVisible(fill->Strip()->GetHwnd()));
    int minimum = -1, maximum = -1, position = -1;
    TrlGetScrollInfo(fill->GetHwnd(), "scr_op_thumb", &minimum, &maximum, &position);
    EXPECT_EQ(maximum, 0);

    ThumbCell* cell = fill->Strip()->GetCells()->GetAt(1);
    ASSERT_NE(cell, nullptr);
    SendMessageA(fill->Strip()->GetHwnd(), kMsgCellClick, 0, reinterpret_cast<LPARAM>(cell->GetHwnd()));
    Pump();
    char program[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    std::string folder = program;
    folder = folder.substr(0, folder.rfind('\\'));
    EXPECT_EQ(PatternFilePath(), folder + "\\Contents\\Create\\Texture\\Bricks.bmp");
    panel_->OnCommand(225, 0, 0);
    EXPECT_FALSE(IsWindowVisible(fill->Strip()->GetHwnd())) << "solid fill hides the strip";
}

}  // namespace

}  // namespace shell_test
