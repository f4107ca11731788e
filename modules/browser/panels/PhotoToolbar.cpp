/*
 * Builds the icon buttons from one table and a zoom slider that the panel owns and creates in
 * OnInit. Wherever the slider is null, its use is skipped and the zoom position reads as
 * kZoomOneToOne. A move lays out the buttons first and the slider after them, and a new background
 * passes through the scale picture, the buttons and the slider in that order.
 */
#include "PhotoToolbar.h"
#include "ZoomSlider.h"

#include "support/OrloExtention.h"
#include "support/SkinTables.h"
#include "support/SpinSlider.h"
#include "trellui/Trellui.h"

#include <new>

namespace browser {

namespace {

constexpr const char* kSlider = "scr_zoom";
constexpr const char* kScalePlace = "zoompos";
constexpr int kScaleImage = 62;
constexpr unsigned kLeftTop = kAnchorLeft | kAnchorTop;

const ControlRecord kButtons[] = {
    {"firstphoto", 1545, kLeftTop, 44, kControlPushButton},
    {"previousphoto", 1546, kLeftTop, 45, kControlPushButton},
    {"nextphoto", 1547, kLeftTop, 46, kControlPushButton},
    {"lastphoto", 1548, kLeftTop, 47, kControlPushButton},
    {"rotate90cw", 1549, kLeftTop, 48, kControlPushButton},
    {"rotate90ccw", 1550, kLeftTop, 49, kControlPushButton},
    {"zoomout", 1584, kLeftTop, 64, kControlPushButton},
    {"fitin", 1585, kLeftTop, 65, kControlPushButton},
    {"zoomin", 1586, kLeftTop, 66, kControlPushButton},
};

}  // namespace

PhotoToolbar::PhotoToolbar()
    : TitlePanel(kPhotoToolbarScreen), controls_(kButtons, static_cast<int>(sizeof kButtons / sizeof kButtons[0])) {}

PhotoToolbar::~PhotoToolbar() { delete slider_; }

int PhotoToolbar::OnInit() {
    BuildControls();
    return 1;
}

void PhotoToolbar::BuildControls() {
    SetExtentIfVisible(1);
    controls_.Build(*this);
    // The buttons show their icons: a caption would be drawn across the whole button, over the icon.
    for (const ControlRecord& record : kButtons)
        TrlSetControlText(window_, record.name, "");
    slider_ = MakeZoomSlider(window_, kSlider);
}

int PhotoToolbar::MoveIfChanged(const RECT* rect, int repaint) {
    // The slider's layout is applied even when the panel did not move; the return value speaks for
    // the panel alone.
    const int moved = controls_.MovePanel(*this, rect, repaint);
    if (slider_)
        slider_->ApplyLayout();
    return moved;
}

HGLOBAL PhotoToolbar::SetBackground(HGLOBAL dib) {
    // The zoom scale is blended into the background under the slider.
    RECT place = {};
    // The scale has to be in the DIB before SetPanelBackground passes it on, so that the slider,
    // which takes its background from this panel, gets the scale with it.
    if (dib && window_ && TrlGetControlRect(window_, kScalePlace, &place))
        if (ImagePair* scale = TheSkinImageTable().Find(kScaleImage, 0))
            COrloExtention::ConvertByHollowMask(dib, scale, place.left, place.top);
    HGLOBAL old = controls_.SetPanelBackground(*this, dib, 3);
    // Comes after the call above, because TakeBackground reads from the panel and would otherwise
    // find the previous picture.
    PaintSliderParts();
    return old;
}

int PhotoToolbar::RefreshParts(int, int, int) {
    PaintSliderParts();
    return 1;
}

void PhotoToolbar::PaintSliderParts() {
    if (slider_)
        slider_->TakeBackground(*this, window_);
}

void PhotoToolbar::SetZoomPos(int position) {
    if (slider_)
        slider_->SetPos(position, 0);
}

int PhotoToolbar::GetZoomPos() { return slider_ ? slider_->GetPos() : kZoomOneToOne; }

SkinPanel* MakePhotoToolbar(const char*) { return new (std::nothrow) PhotoToolbar; }

}  // namespace browser
