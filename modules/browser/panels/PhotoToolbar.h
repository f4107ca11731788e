// PhotoToolbar: the title panel "bs_toolbar" above the photo view. Its nine
// buttons act through the skin event table (commands 300..309 to the main
// screen); its zoom slider "scr_zoom" runs over the 31 zoom steps and shows
// the zoom scale picture (skin image 62) under it.
#pragma once

#include "PanelControls.h"
#include "TitlePanel.h"

class SpinSlider;

namespace browser {

inline constexpr const char* kPhotoToolbarScreen = "bs_toolbar";

class PhotoToolbar : public TitlePanel {
public:
    PhotoToolbar();
    ~PhotoToolbar() override;

    int OnInit() override;
    int MoveIfChanged(const RECT* rect, int repaint) override;
    HGLOBAL SetBackground(HGLOBAL dib) override;
    int RefreshParts(int a, int b, int c) override;

    void SetZoomPos(int position);
    int GetZoomPos();
    SpinSlider* Slider() const { return slider_; }
    const PanelControls& Controls() const { return controls_; }

private:
    void BuildControls();
    void PaintSliderParts();

    PanelControls controls_;
    SpinSlider* slider_ = nullptr;
};

// The maker the main screen's panel table takes for "bs_toolbar".
SkinPanel* MakePhotoToolbar(const char* screenName);

}  // namespace browser
