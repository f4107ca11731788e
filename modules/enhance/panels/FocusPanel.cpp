#include "FocusPanel.h"

#include "EnhancePhotoWnd.h"

namespace enhance {

namespace {

constexpr const char* kBlur = "scr_op_blur";

constexpr PanelButtonSpec kButtons[] = {{"apply", -1, kAnchorRightBottom, 73, kPushButton}};
constexpr PanelLabelSpec kLabels[] = {{"optionname", 351, 1, kAnchorLeftTop, 0x00AD3838}};
constexpr PanelSliderSpec kSliders[] = {{kBlur, 6, 29, 0, kAnchorLeftBottom, -100, 100, 0, 0, 0}};
constexpr PanelRectSpec kRects[] = {
    {"sharpicon", kAnchorLeftBottom}, {"bluricon", kAnchorLeftBottom}, {"zoompos", kAnchorLeftBottom}};
constexpr PanelTables kTables = {kButtons, 1, kLabels, 1, kSliders, 1, kRects, 3};
constexpr int kSharpIcon = 65;
constexpr int kZoomPos = 66;

}  // namespace

FocusPanel::FocusPanel() : EnhanceOptionPanel("ed_focus", &kTables) {}

int FocusPanel::OnCreate() {
    EnhanceOptionPanel::OnCreate();
    if (PanelIcon* sharp = Icon("sharpicon")) {
        sharp->image = kSharpIcon;
        sharp->state = 1;
    }
    if (PanelIcon* blur = Icon("bluricon"))
        blur->image = kSharpIcon;
    if (PanelIcon* pos = Icon("zoompos"))
        pos->image = kZoomPos;
    DrawAll();
    return 1;
}

void FocusPanel::preview() { Preview(kToolSharpen, FocusAmount(SliderPos(kBlur)), 0); }

int FocusPanel::OnControlNotify(UINT code, const char* name, int value) {
    return FollowSlider(code, name, value, {}, [this] { preview(); });
}

int FocusPanel::Apply() {
    if (SliderPos(kBlur) == 0)
        return 0;
    SetSliderPos(kBlur, 0);
    Commit();
    return 1;
}

void FocusPanel::Reset(int, int) {
    SetSliderPos(kBlur, 0);
    const int open = DocumentOpen();
    EnableNamed("apply", open);
    EnableNamed(kBlur, open);
    ToolFrameSwitch() = 0;
    if (open)
        RepaintCanvas();
}

void FocusPanel::Refresh() {
    const int on = PixelsEditable();
    EnableNamed("apply", on);
    EnableNamed(kBlur, on);
    if (on)
        preview();
}

}  // namespace enhance
