#include "ZoomSlider.h"

#include "support/SpinSlider.h"
#include "trellui/Trellui.h"

#include <new>

namespace browser {

namespace {

constexpr int kSliderTrackPart = 38;

}  // namespace

SpinSlider* MakeZoomSlider(HWND panel, const char* name) {
    auto* slider = new (std::nothrow) SpinSlider;
    if (!slider)
        return nullptr;
    slider->Attach(panel, name, kSliderTrackPart, -1, 0, panel);
    slider->SetRange(1, kZoomPositions, 1);
    slider->SetPos(kZoomOneToOne, 1);
    slider->SetPartsState(0);
    TrlEnableScroll(panel, name, 0);
    // Every part keeps its distance from the panel's left and bottom edges, so
    // the bar moves as one piece when the panel widens.
    slider->SetAnchors(kAnchorLeft | kAnchorBottom);
    slider->CaptureLayout();
    slider->Show(SW_SHOW);
    slider->RaiseParts();
    return slider;
}

}  // namespace browser
