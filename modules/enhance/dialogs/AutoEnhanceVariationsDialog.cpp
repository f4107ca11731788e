/*
 * Shows one small picture per auto-level strength and ends the dialog with the strength the user
 * picks. Attach stores the window and runs OnCreate, which measures the skin's thumbnail cells,
 * lays a grid over them and fills it with processed copies of one reduced source image. Levels
 * count from 1 and grid items from 0, so both ways of accepting add 1 to the item index, which
 * leaves 0 as the result for cancel and close.
 */
#include "AutoEnhanceVariationsDialog.h"

#include "orlo/OrloDLL.h"
#include "pixwork/Pixwork.h"
#include "support/AppShell.h"
#include "support/DialogFrame.h"
#include "support/ModuleShell.h"

#include <algorithm>
#include <cstdio>

namespace enhance {

namespace {

constexpr create::SkinLabelSpec kTitleRow{"dialogtitle", 357, 4, 5, 0x00FFFFFF};
constexpr int kCloseCaption = 289;
constexpr UINT kMsgGridActivated = 2110;
enum Command { kDlgClose = 2, kDlgOk = 6, kDlgCancel = 7 };

// The grid over the dialog's light background.
class VariationsGrid : public ThumbGridWnd {
public:
    VariationsGrid() { background_ = AutoEnhanceVariationsDialog::kGridBackground; }
};

}  // namespace

AutoEnhanceVariationsDialog::AutoEnhanceVariationsDialog() : SkinDialog(kVariationsScreen) {}

AutoEnhanceVariationsDialog::~AutoEnhanceVariationsDialog() { delete grid_; }

SIZE AutoEnhanceVariationsDialog::FitToCell(int width, int height, int cw, int ch) {
    // An empty image gives 0 by 0, which also keeps the divisions below from dividing by zero.
    if (width <= 0 || height <= 0)
        return {0, 0};
    long long w, h;
    // Cross-multiplying compares the aspect ratios without rounding. For a 300x400 image in a
    // 100x80 cell, 24000 < 40000, so the height limits: h = 80, w = 80 * 300 / 400 = 60.
    if (static_cast<long long>(ch) * width < static_cast<long long>(cw) * height) {
        w = static_cast<long long>(ch) * width / height;
        h = ch;
    } else {
        w = cw;
        h = static_cast<long long>(cw) * height / width;
    }
    // A very long, thin image can round down to 0 on its short side; at least 1 pixel is kept.
    return {static_cast<LONG>(std::max(1LL, w)), static_cast<LONG>(std::max(1LL, h))};
}

HWND AutoEnhanceVariationsDialog::Attach(HWND window) {
    window_ = window;
    parent_ = DialogTopLevel(window);
    if (!window_)
        return nullptr;
    ShapeDialogRegion(window_, parent_, kDialogRegionPart);
    OnCreate();
    return parent_;
}

int AutoEnhanceVariationsDialog::OnCreate() {
    // Clipping the children keeps the dialog's own painting from drawing over the grid window.
    SetWindowLongA(window_, GWL_STYLE, GetWindowLongA(window_, GWL_STYLE) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    titleLayout_.Capture(window_, kTitleRow.name, kTitleRow.anchor);
    ResLibrary::LoadString(kTitleRow.stringId, title_, sizeof title_);
    char caption[1024] = {};
    TrlSetCaptionFormat(window_, "close", 4);
    if (ResLibrary::LoadString(kCloseCaption, caption, sizeof caption))
        TrlSetControlText(window_, "close", caption);
    TrlSetCaptionStyle(window_, "close", 0);
    SkinDialogButton(this, "ok", kDialogOkImage, 6);
    SkinDialogButton(this, "cancel", kDialogCancelImage, 6);
    for (int i = 0; i < kLevels; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "thumb_%d", i);
        cells_[i].Capture(window_, name, 6);
    }

    grid_ = new VariationsGrid;
    const RECT& c0 = cells_[0].rect;
    const int cw = c0.right - c0.left, ch = c0.bottom - c0.top;
    grid_->SetCellSize(cw, ch, kCellFrame);
    // Cell 1 is the right-hand neighbour of cell 0 and cell 3 starts the second row, matching the
    // three items per row set below. With cell 0 at left 20, 100 wide, and cell 1 at left 130, the
    // gap is 10.
    grid_->SetGaps(cells_[1].rect.left - c0.left - cw, cells_[3].rect.top - c0.top - ch);
    grid_->SetItemsPerRow(3);
    RECT area{c0.left, c0.top, cells_[kLevels - 1].rect.right, cells_[kLevels - 1].rect.bottom};
    grid_->Create(window_, &area, nullptr, WS_VISIBLE);
    grid_->Layout();
    grid_->SetNotifyTarget(ShellModuleWindow());
    addVariations();
    return 1;
}

void AutoEnhanceVariationsDialog::addVariations() {
    HGLOBAL source = VariationsSource();
    int width = 0, height = 0;
    // Without a usable source the grid stays empty, but the dialog still opens.
    if (!source || OrloDibGetSize(source, &width, &height) <= 0 || width <= 0)
        return;
    const RECT& c0 = cells_[0].rect;
    const SIZE fit = FitToCell(width, height, c0.right - c0.left, c0.bottom - c0.top);
    // Reducing once, before the loop, means each level processes only a thumbnail-sized image.
    HGLOBAL reduced = OrloDibResample(source, fit.cx, fit.cy);
    if (!reduced)
        return;
    thumbSize_ = fit;
    const int current = VariationsLevel();
    // Items are added in level order, so item 0 is level 1; the results returned on closing rely
    // on this.
    for (int level = 1; level <= kLevels; ++level) {
        const tagParamAutoLevel params{0, level, 0};
        ThumbItemDesc d{};
        d.source = ProcessAutoLevel(reduced, &params);
        d.selected = level == current ? 1 : 0;
        grid_->AddItem(&d, 1);
    }
    GlobalFree(reduced);
    grid_->Refresh();
}

int AutoEnhanceVariationsDialog::OnCommand(int id, int, int) {
    if (id == kDlgOk)
        TrlEndDialogWith(name_, grid_ ? grid_->GetCurrent() + 1 : 0);
    else if (id == kDlgClose || id == kDlgCancel)
        TrlEndDialogWith(name_, 0);
    return 1;
}

int AutoEnhanceVariationsDialog::OnNotify(HWND, UINT code, const char*, LPARAM param) {
    // The param of this notification is used as the device context to draw the title band and text
    // on.
    if (code == 3035 && param) {
        const RECT r = titleLayout_.Anchored(window_);
        FillDialogBand(reinterpret_cast<HDC>(param), r, kDialogTitleBand);
        DrawDialogText(reinterpret_cast<HDC>(param), r, title_, kTitleRow.font,
                       kTitleRow.anchor, kTitleRow.colour);
        return 1;
    }
    return 0;
}

int AutoEnhanceVariationsDialog::OnMessage(HWND, UINT msg, WPARAM, LPARAM lParam) {
    // lParam carries the activated item's index, so activating a thumbnail accepts it without
    // pressing OK.
    if (msg == kMsgGridActivated)
        TrlEndDialogWith(name_, static_cast<int>(lParam) + 1);
    return 1;
}

}  // namespace enhance
