// FullScreenPanel: the small floating panel "bs_fullscreenwiz" in the top-left
// corner of the full-screen photo view: exit, previous and next, the three
// zoom buttons, the zoom slider "scr_f_zoom" and a caption above it. Its
// buttons act through the skin event table (commands 301, 302, 306..309 to
// the main screen); the user drags it by its drag area. The photo view makes
// it as its own child on the first switch to full screen.
#pragma once

#include "PanelControls.h"
#include "shell/BrowserSkinScreen.h"
#include "views/PhotoViewWnd.h"

class SpinSlider;

namespace browser {

class PictureWnd;

inline constexpr const char* kFullScreenPanelScreen = "bs_fullscreenwiz";

class FullScreenPanel : public SkinPanel, public PhotoPanel {
public:
    FullScreenPanel();
    ~FullScreenPanel() override;

    int OnInit() override;
    int MoveIfChanged(const RECT* rect, int repaint) override;
    HGLOBAL SetBackground(HGLOBAL dib) override;

    // The photo view's side.
    HWND Window() override { return window_; }
    int GetZoomPos() override;
    void SetZoomPos(int position) override;

    SpinSlider* Slider() const { return slider_; }
    PictureWnd* Caption() const { return caption_; }
    const PanelControls& Controls() const { return controls_; }
    // How far the exit button's caption widened the panel, 0 when it fits.
    int ExtraWidth() const { return extraWidth_; }
    // The drag area given to the skin library (client coordinates).
    RECT DragRect() const { return dragRect_; }

private:
    void BuildControls();
    void PaintCaption(HGLOBAL background);
    void PaintSliderParts();

    PanelControls controls_;
    LayoutOffsets captionOffsets_ = {};
    SIZE captionSize_ = {0, 0};
    PictureWnd* caption_ = nullptr;
    SpinSlider* slider_ = nullptr;
    LayoutOffsets dragOffsets_ = {};
    SIZE dragSize_ = {0, 0};
    RECT dragRect_ = {0, 0, 0, 0};
    int extraWidth_ = 0;
};

// The maker the photo view asks for its full-screen panel (a child of `parent`).
PhotoPanel* MakeFullScreenPanel(HWND parent);

}  // namespace browser
