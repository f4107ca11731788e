/*
 * Builds the floating zoom panel of the full-screen view and keeps its controls, caption and
 * slider in step with its size and background. OnInit builds the controls first, because the exit
 * button's measured width decides how wide the panel becomes; the drag area, the background and
 * the window region follow from that width. The four buttons of the table are placed and painted
 * through PanelControls, while the caption and slider are child objects owned here. A new
 * background passes through SetBackground, which lays the scale picture into it and then redraws
 * the parts composed over it.
 */
#include "FullScreenPanel.h"
#include "ZoomSlider.h"

#include "project_engine/DibText.h"
#include "shell/BrowserSkinTables.h"
#include "support/ModuleShell.h"
#include "support/OrloExtention.h"
#include "support/SkinTables.h"
#include "support/SpinSlider.h"
#include "trellui/Trellui.h"
#include "views/PictureWnd.h"

#include <algorithm>
#include <new>

namespace browser {

namespace {

constexpr const char* kSlider = "scr_f_zoom";
constexpr const char* kScalePlace = "zoompos";
constexpr const char* kCaptionPlace = "w_f_zoom";
constexpr const char* kDragPlace = "dragwnd";
constexpr const char* kPrevious = "b_f_preivousphoto";
constexpr const char* kNext = "b_f_nextphoto";
constexpr int kCaptionText = 1525;
constexpr int kPreviousText = 1546;
constexpr int kNextText = 1547;
constexpr int kCaptionFont = 3;
constexpr int kScaleImage = 62;
constexpr int kComposedButtons = 74;  // image slots from here on are composed buttons that measure their caption
constexpr int kRegionPart = 6;         // "DialogRgn"
constexpr int kBackgroundLayoutPart = 7;   // "fuview-bg"
constexpr unsigned kLeftTop = kAnchorLeft | kAnchorTop;
constexpr unsigned kLeftRightTop = kAnchorLeft | kAnchorRight | kAnchorTop;

// Entry order matters: kExit indexes this table and the places PanelControls keeps in parallel.
// The previous and next buttons are not listed, so PanelControls neither moves nor paints them.
const ControlRecord kButtons[] = {
    {"b_f_exit", 1551, kLeftTop, 78, kControlPushButton},
    {"b_f_zoomout", 1584, kLeftTop, 64, kControlPushButton},
    {"b_f_fitin", 1585, kLeftTop, 65, kControlPushButton},
    {"b_f_zoomin", 1586, kLeftTop, 66, kControlPushButton},
};
constexpr int kExit = 0;

RECT clientOf(HWND window) {
    RECT r = {};
    ::GetClientRect(window, &r);
    return r;
}

// The control's rectangle on the panel, or an empty one when the layout lacks it.
RECT controlRect(HWND panel, const char* name) {
    RECT r = {};
    if (!TrlGetControlRect(panel, name, &r))
        SetRectEmpty(&r);
    return r;
}

void setText(HWND panel, const char* control, int id) {
    if (!TrlFindControl(panel, control))
        return;
    char text[261] = "";
    ResLibrary::LoadString(id, text, sizeof text);
    TrlSetControlText(panel, control, text);
}

}  // namespace

FullScreenPanel::FullScreenPanel()
    : SkinPanel(kFullScreenPanelScreen), controls_(kButtons, static_cast<int>(sizeof kButtons / sizeof kButtons[0])) {}

// The panel owns both children; either may still be null when creation stopped early, which delete
// accepts.
FullScreenPanel::~FullScreenPanel() {
    delete caption_;
    delete slider_;
}

int FullScreenPanel::OnInit() {
    BuildControls();
    RECT client = clientOf(window_);
    TrlEnableScreenDrag(name_, 1);
    const RECT drag = controlRect(window_, kDragPlace);
    // Taken against the client area before it is widened, so that anchoring to both sides below
    // lets the drag area grow with the panel.
    CaptureLayout(&dragOffsets_, &dragSize_, &drag, &client);

    // Widened for the exit button's caption; the panel stands at its parent's top-left corner.
    client.right += extraWidth_;
    MoveIfChanged(&client, 0);

    dragRect_ = {};
    AnchorRect(&dragRect_, &dragSize_, &dragOffsets_, &client, kLeftRightTop);
    TrlSetScreenDragRect(name_, &dragRect_);

    client = clientOf(window_);
    const SIZE size = {client.right, client.bottom};
    if (HGLOBAL background = TheSkinRegionTable().ResizePart(kBackgroundLayoutPart, &size))
        if (HGLOBAL old = SetBackground(background))
            GlobalFree(old);
    // Once SetWindowRgn succeeds the system owns the region, so it is not deleted here.
    if (HRGN region = TheSkinRegionTable().CreateRegion(kRegionPart, &size))
        SetWindowRgn(window_, region, TRUE);
    return 1;
}

void FullScreenPanel::BuildControls() {
    SetExtentIfVisible(1);
    controls_.Build(*this);
    // The record buttons show their pictures (the exit button's carries its own caption): a caption
    // would be drawn across the whole button, over the picture.
    for (const ControlRecord& record : kButtons)
        TrlSetControlText(window_, record.name, "");
    // A composed exit button is as wide as its caption needs; the panel grows by what it exceeds the layout.
    extraWidth_ = 0;
    const ControlPlace& exit = controls_.Place(kExit);
    if (exit.window && kButtons[kExit].image >= kComposedButtons) {
        // If the layout gives the button 70 pixels and the caption needs 90, extraWidth_ becomes
        // 20 and OnInit widens the panel by 20; a caption that needs 60 gives 0.
        const SIZE measured = MeasureSkinButton(kButtons[kExit].image, exit.size.cx, exit.size.cy);
        extraWidth_ = std::max<int>(0, measured.cx - exit.size.cx);
        RECT r = {};
        ::GetWindowRect(exit.window, &r);
        // MoveWindow places a child in its parent's client coordinates, so the screen rectangle is
        // converted first; the 2 counts the corner points of the RECT.
        MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
        MoveWindow(exit.window, r.left, r.top, measured.cx, measured.cy, FALSE);
    }
    setText(window_, kPrevious, kPreviousText);
    setText(window_, kNext, kNextText);

    // The zoom caption: string 1525 in the library's font 3, measured, at the layout's top-left corner.
    const RECT place = controlRect(window_, kCaptionPlace);
    char text[261] = "";
    ResLibrary::LoadString(kCaptionText, text, sizeof text);
    LOGFONTA font = {};
    ResLibrary::GetLogFont(&font, kCaptionFont);
    int w = 0, h = 0;
    COrloExtention::GetStringSize(text, &font, &w, &h, -1);
    RECT captionRect = {place.left, place.top, place.left + w, place.top + h};
    const RECT client = clientOf(window_);
    CaptureLayout(&captionOffsets_, &captionSize_, &captionRect, &client);
    caption_ = new (std::nothrow) PictureWnd;
    if (caption_ && caption_->Create(window_, &captionRect, nullptr, 0))
        ShowWindow(caption_->GetHwnd(), SW_SHOW);

    slider_ = MakeZoomSlider(window_, kSlider);
}

int FullScreenPanel::MoveIfChanged(const RECT* rect, int repaint) {
    // MovePanel puts the exit button back at its recorded layout width, so the widening has to be
    // applied again after it: 70 recorded and 20 extra give 90 once more.
    const int moved = controls_.MovePanel(*this, rect, repaint);
    // The controls' records keep the layout width; the exit button keeps the width its caption needs.
    const ControlPlace& exit = controls_.Place(kExit);
    if (extraWidth_ > 0 && exit.window) {
        RECT r = {};
        ::GetWindowRect(exit.window, &r);
        MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
        MoveWindow(exit.window, r.left, r.top, exit.size.cx + extraWidth_, r.bottom - r.top, repaint);
    }
    if (slider_)
        slider_->ApplyLayout();
    return moved;
}

// The scale goes into the bitmap before the base class takes it, and the caption, buttons and
// slider come afterwards because they are composed over the finished background. The replaced
// bitmap is returned for the caller to free, as OnInit does.
HGLOBAL FullScreenPanel::SetBackground(HGLOBAL dib) {
    RECT place = {};
    if (dib && window_ && TrlGetControlRect(window_, kScalePlace, &place))
        if (ImagePair* scale = TheSkinImageTable().Find(kScaleImage, 0))
            COrloExtention::ConvertByHollowMask(dib, scale, place.left, place.top);
    HGLOBAL old = SkinPanel::SetBackground(dib);
    PaintCaption(dib);
    controls_.PaintButtons(*this, dib, 3);
    PaintSliderParts();
    return old;
}

// Cuts the piece of background under the caption, draws the text on it and gives the result to the
// caption window. The cut bitmap passes to that window, so only the one it replaces is freed here.
void FullScreenPanel::PaintCaption(HGLOBAL background) {
    if (!caption_ || !caption_->GetHwnd() || !background)
        return;
    RECT r = {};
    ::GetWindowRect(caption_->GetHwnd(), &r);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
    HGLOBAL label = CropBackground(&r);
    if (!label)
        return;
    char text[261] = "";
    ResLibrary::LoadString(kCaptionText, text, sizeof text);
    LOGFONTA font = {};
    ResLibrary::GetLogFont(&font, kCaptionFont);
    TextBlockStyle style = {};
    GetDefaultTextStyle(&style);
    DibDrawTextBlock(label, text, &font, &style);
    if (HGLOBAL old = caption_->SetBackground(label))
        GlobalFree(old);
}

void FullScreenPanel::PaintSliderParts() {
    if (slider_)
        slider_->TakeBackground(*this, window_);
}

void FullScreenPanel::SetZoomPos(int position) {
    if (slider_)
        slider_->SetPos(position, 0);
}

int FullScreenPanel::GetZoomPos() { return slider_ ? slider_->GetPos() : kZoomOneToOne; }

// Starts from an empty rectangle because OnInit sets the size. Answers null when allocation or
// window creation fails; otherwise the caller receives the panel.
PhotoPanel* MakeFullScreenPanel(HWND parent) {
    auto* panel = new (std::nothrow) FullScreenPanel;
    if (!panel)
        return nullptr;
    RECT at = {0, 0, 0, 0};
    if (!panel->Create(parent, &at, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN)) {
        delete panel;
        return nullptr;
    }
    return panel;
}

}  // namespace browser
