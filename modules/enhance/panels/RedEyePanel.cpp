#include "RedEyePanel.h"

#include "EnhancePhotoWnd.h"
#include "RedEyeBrushTool.h"
#include "orlo/OrloDLL.h"
#include "dib/PackedDib.h"
#include "support/DibUtils.h"
#include "support/SkinTables.h"

#include <algorithm>
#include <cmath>

namespace enhance {

namespace {

enum : int { kCmdAutoDetect = 202, kCmdManual = 203 };
constexpr const char* kAuto = "mode_autodetect";
constexpr const char* kManual = "mode_manual";
constexpr const char* kSize = "scr_op_size";
constexpr const char* kPreview = "redeyepreview";
constexpr const char* kZoomPos = "zoompos";
constexpr int kZoomPosImage = 66;
constexpr int kPreviewRegionPart = 4;

constexpr PanelButtonSpec kButtons[] = {
    {kAuto, -1, kAnchorLeftTop, 83, kRadioButton},
    {kManual, -1, kAnchorLeftTop, 84, kRadioButton},
};
constexpr PanelLabelSpec kLabels[] = {{"optionname", 349, 1, kAnchorLeftTop, 0x00AD3838}};
constexpr PanelSliderSpec kSliders[] = {
    {kSize, 6, 29, 0, kAnchorLeftTop, kRedEyeSizeMin, kRedEyeSizeMax, kRedEyeBrushSizeDefault, 0, 0}};
constexpr PanelRectSpec kRects[] = {{kPreview, kAnchorLeftTop}, {kZoomPos, kAnchorLeftTop}};
constexpr PanelTables kTables = {kButtons, 2, kLabels, 1, kSliders, 1, kRects, 2};

// Paints `colour` into the 24-bit canvas through the 8-bit mask placed at
// (left, top), rows counted from the top in both.
void paintThroughMask(HGLOBAL canvas, HGLOBAL mask, int left, int top, COLORREF colour) {
    DibView c(canvas), m(mask);
    if (!c.depth(24) || !m.depth(8))
        return;
    const int rgb[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
    for (int y = 0; y < m.height; ++y) {
        const int cy = top + y;
        if (cy < 0 || cy >= c.height)
            continue;
        const BYTE* mrow = m.rowFromTop(y);
        BYTE* crow = c.rowFromTop(cy);
        for (int x = 0; x < m.width; ++x) {
            const int cx = left + x;
            const int weight = mrow[x] == 255 ? 256 : mrow[x];
            if (cx < 0 || cx >= c.width || weight == 0)
                continue;
            BYTE* p = crow + 3 * cx;
            for (int ch = 0; ch < 3; ++ch)
                p[ch] = static_cast<BYTE>((p[ch] * (256 - weight) + rgb[ch] * weight) / 256);
        }
    }
}

}  // namespace

RedEyePanel::RedEyePanel() : EnhanceOptionPanel("ed_redeye", &kTables) {}

RedEyePanel::~RedEyePanel() { DeleteFileA(RedEyeTipPath().c_str()); }

int RedEyePanel::OnCreate() {
    manual_ = 0;
    RedEyeBrushSize() = kRedEyeBrushSizeDefault;
    EnhanceOptionPanel::OnCreate();
    SetChecked(manual_ ? kManual : kAuto, 1);
    ShowSlider(kSize, 1);
    if (PanelIcon* zoom = Icon(kZoomPos))
        zoom->image = kZoomPosImage;
    WriteTip(RedEyeBrushSize());
    tellCanvas();
    showBrushControls(manual_);
    return 1;
}

int RedEyePanel::OnCommand(int id, int, int) {
    if (id != kCmdAutoDetect && id != kCmdManual)
        return 1;
    manual_ = id == kCmdManual ? 1 : 0;
    showBrushControls(manual_);
    tellCanvas();
    return 1;
}

int RedEyePanel::OnControlNotify(UINT code, const char* name, int) {
    if ((code != 3074 && code != 3075 && code != 3078) || !name || lstrcmpiA(name, kSize) != 0)
        return 1;
    if (PanelSlider* s = FindSlider(kSize))
        DrawSlider(s);
    const int pos = SliderPos(kSize);
    // Moving back to the size already written rewrites nothing.
    if (pos != RedEyeBrushSize()) {
        RedEyeBrushSize() = pos;
        WriteTip(pos);
    }
    return 1;
}

HGLOBAL RedEyePanel::SetBackground(HGLOBAL dib) {
    HGLOBAL old = EnhanceOptionPanel::SetBackground(dib);
    // The base drew the preview's place over with the background.
    drawPreview();
    return old;
}

void RedEyePanel::Reset(int, int) {
    const int open = DocumentOpen();
    EnableNamed(kAuto, open);
    EnableNamed(kManual, open);
    showBrushControls(open && manual_);
    tellCanvas();
    ToolFrameSwitch() = 1;
    if (open)
        RepaintCanvas();
}

void RedEyePanel::Refresh() {
    const int open = DocumentOpen();
    EnableNamed(kAuto, open);
    EnableNamed(kManual, open);
    showBrushControls(open && manual_);
    tellCanvas();
}

void RedEyePanel::SwitchToManual() {
    manual_ = 1;
    SetChecked(kManual, 1);
    SetSliderPos(kSize, kRedEyeBrushSizeDefault);
    if (RedEyeBrushSize() != kRedEyeBrushSizeDefault) {
        RedEyeBrushSize() = kRedEyeBrushSizeDefault;
        WriteTip(kRedEyeBrushSizeDefault);
    }
    showBrushControls(1);
}

int RedEyePanel::WriteTip(int size) {
    HGLOBAL tip = MakeRedEyeTip(size);
    if (!tip)
        return 0;
    const int written = OrloSaveFile(tip, RedEyeTipPath().c_str(), 2, nullptr) ? 1 : 0;
    GlobalFree(tip);
    drawPreview();
    return written;
}

void RedEyePanel::tellCanvas() { Preview(kToolRedEye, 0, 1 - manual_); }

void RedEyePanel::showBrushControls(int show) {
    const int how = show ? SW_SHOWNA : SW_HIDE;
    if (PanelIcon* p = Icon(kPreview))
        p->Show(how);
    if (PanelIcon* z = Icon(kZoomPos))
        z->Show(how);
    if (PanelSlider* s = FindSlider(kSize))
        s->bar.Show(how);
}

void RedEyePanel::drawPreview() {
    PanelIcon* picture = Icon(kPreview);
    if (!picture || !picture->IsAlive())
        return;
    RECT r{};
    ::GetClientRect(picture->GetHwnd(), &r);
    const SIZE size{r.right, r.bottom};
    if (size.cx <= 0 || size.cy <= 0)
        return;
    HGLOBAL tip = MakeRedEyeTip(RedEyeBrushSize());
    HGLOBAL mask = tip ? DibInvertBits(tip) : nullptr;
    HGLOBAL canvas = mask ? TheSkinRegionTable().ResizePart(kPreviewRegionPart, &size) : nullptr;
    if (canvas) {
        const int side = 2 * RedEyeBrushSize() + 1;
        paintThroughMask(canvas, mask, (size.cx - side) / 2, (size.cy - side) / 2, kRedEyePreviewColour);
        if (HGLOBAL previous = picture->SetImage(canvas))
            GlobalFree(previous);
        picture->Invalidate(nullptr, 0);
    }
    if (mask)
        GlobalFree(mask);
    if (tip)
        GlobalFree(tip);
}

}  // namespace enhance
