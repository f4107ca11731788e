// The paint-tools option panel "cr_paintopt": eleven tool radios, the colour
// button and, under them, one of three tool-option panels (brush, fill,
// normal) that show the size and opacity sliders and the tip or the texture
// strip. The panel keeps the paint options and hands the chosen tool with
// its colour and opacity to the canvas.
#pragma once

#include "AlbumFile.h"
#include "OptionPanel.h"

#include "support/SpinSlider.h"
#include "support/ThumbGrid.h"

namespace create {

inline constexpr int kCmdToolBrush = 210;
inline constexpr int kCmdToolFill = 211;
inline constexpr int kCmdToolLine = 213;
inline constexpr int kCmdToolEyedropper = 220;
inline constexpr int kCmdSelectColour = 221;
inline constexpr int kCmdBrushSubTool = 222;  // 222..224 brush, pen, airbrush
inline constexpr int kCmdFillSubTool = 225;   // 225, 226 solid, pattern
inline constexpr UINT kMsgColourPicked = 2107;

struct PaintOptions {
    int size = 20;
    int blur = 50;
    int opacity = 100;
    COLORREF colour = 0x0000FF;
    int lineFlag = 0;  // 1 while the line tool is chosen
};

// The module-wide copies of size, opacity and colour the brush code reads.
int& PaintSize();
int& PaintOpacity();
COLORREF& PaintColour();

// The canvas tool code of a tool index (0xFFFF for none).
int PaintToolCode(int toolIndex);

struct PaintParams {
    int size;
    int blur;
    int opacity;
    COLORREF colour;
};

class PaintToolsPanel;

// The base of the three tool-option panels.
class ToolOptionPanel : public OptionPanel {
public:
    using OptionPanel::OptionPanel;
    ~ToolOptionPanel() override;

    // Slider and radio notices go to the paint-tools panel.
    int OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) override;
    virtual void OnControlNotify(UINT, const char*, int) {}
    virtual void SetParams(int tool, const PaintParams* params);
    virtual void UpdatePreview() {}
    virtual int GetSubTool() const { return 0; }
    virtual void SetSubTool(int) {}
    virtual void SetLineMode(int) {}
    // A new background: the skin images of the panel's radios and arrows are
    // drawn over it again.
    HGLOBAL SetBackground(HGLOBAL dib) override;
    virtual void PaintImages() {}

    void SetOwner(PaintToolsPanel* owner) { owner_ = owner; }
    const PaintParams& Params() const { return params_; }
    // Where the last tip was placed in the picture and its side (tests).
    POINT TipPlace() const { return tipPlace_; }
    int TipSide() const { return tipSide_; }
    PictureWnd* Preview() const { return preview_; }

protected:
    void makeLabels(const SkinLabelSpec* specs, int count);
    void bindSlider(SpinSlider& slider, const SkinSliderSpec& spec);
    void makePreview();
    // Paints the tip (an 8-bit coverage image) centred at `place` of a new
    // picture and shows it; the tip is freed.
    void showTip(HGLOBAL tip, POINT place);

    PaintToolsPanel* owner_ = nullptr;
    PaintParams params_{20, 50, 100, 0x0000FF};
    LabelWnd labels_[3];
    int labelCount_ = 0;
    SpinSlider size_, opacity_;
    PictureWnd* preview_ = nullptr;
    LayoutRecord previewRecord_;
    POINT tipPlace_{-1, -1};
    int tipSide_ = 0;
};

class BrushOptionPanel : public ToolOptionPanel {
public:
    BrushOptionPanel() : ToolOptionPanel("cr_brushptopt") {}
    int OnCreate() override;
    void SetParams(int tool, const PaintParams* params) override;
    void UpdatePreview() override;
    int GetSubTool() const override { return subTool_; }
    void SetSubTool(int index) override;
    void PaintImages() override;

private:
    int subTool_ = 0;
};

class NormalOptionPanel : public ToolOptionPanel {
public:
    NormalOptionPanel() : ToolOptionPanel("cr_normalptopt") {}
    int OnCreate() override;
    void SetParams(int tool, const PaintParams* params) override;
    void UpdatePreview() override;
    void SetLineMode(int flag) override { lineMode_ = flag; }
    int LineMode() const { return lineMode_; }

private:
    int lineMode_ = 0;
};

class FillOptionPanel : public ToolOptionPanel {
public:
    FillOptionPanel() : ToolOptionPanel("cr_fillptopt") {}
    ~FillOptionPanel() override;
    int OnCreate() override;
    void OnControlNotify(UINT code, const char* name, int position) override;
    void SetParams(int tool, const PaintParams* params) override;
    int GetSubTool() const override { return subTool_; }
    void SetSubTool(int index) override;
    void PaintImages() override;
    ThumbGridWnd* Strip() const { return strip_; }
    const AlbumFile& Album() const { return album_; }
    // The texture path of item i: below "\Contents\Create\Texture\" of the
    // host program's folder.
    std::string TexturePath(int index) const;

private:
    static void onItem(int index, void* self);
    void showStrip();

    int subTool_ = 0;
    ThumbGridWnd* strip_ = nullptr;
    SpinSlider thumbs_;
    LayoutRecord stripRecord_;
    AlbumFile album_;
};

class PaintToolsPanel : public OptionPanel {
public:
    PaintToolsPanel();
    ~PaintToolsPanel() override;

    int OnCreate() override;
    int OnCommand(int id, int a, int b) override;
    int OnMessage(HWND screen, UINT msg, WPARAM wParam, LPARAM lParam) override;
    int OnScroll(UINT code, const char* name, int position) override;
    int Apply() override;
    void Activate() override;
    void CanvasChanged() override { UpdateCanvasTool(); }

    void UpdateCanvasTool();
    int ShowSubPanel(int index);
    // A new background: the tool radios' and the colour button's images are
    // drawn over it again.
    HGLOBAL SetBackground(HGLOBAL dib) override;
    // The tool radios' skin images ("tool_brush" shows its sub-tool's) and
    // the colour button, skin part 49 with its content filled with the colour.
    void PaintToolImages();
    void PaintColourButton();

    int ToolIndex() const { return toolIndex_; }
    int ToolCode() const { return PaintToolCode(toolIndex_); }
    int SubPanelIndex() const { return subIndex_; }
    ToolOptionPanel* SubPanel(int index) const { return index >= 0 && index < 3 ? subPanels_[index] : nullptr; }
    ToolOptionPanel* CurrentSubPanel() const { return current_; }
    const PaintOptions& Options() const { return options_; }

private:
    void loadIntoSubPanel();

    LabelWnd title_;
    LayoutRecord titleRecord_, areaRecord_;
    ToolOptionPanel* subPanels_[3] = {};
    ToolOptionPanel* current_ = nullptr;
    int subIndex_ = -1;
    int toolIndex_ = -1;
    PaintOptions options_;
};

// Registers the panel's maker for "cr_paintopt".
void InstallPaintToolsPanel();
// The program tests' scripted paint session (LH_TEST_CREATE_PAINT).
void StartPaintScript();

}  // namespace create
