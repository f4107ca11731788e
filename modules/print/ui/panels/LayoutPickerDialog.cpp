/*
 * Shows the model's layouts in a picture grid and turns a click, button or close into one numeric
 * answer. Attach stores the window and runs OnCreate, which places the title, grid and scroll bar
 * from named rectangles of the skin and ends with FillGrid. Button names reach OnCommand through
 * OnMessage, and End closes the dialog with the answer. The grid may go before the dialog object
 * does, on the closing message or the destroyed notice, so grid_ is nulled at each of those
 * deletes and tested before use.
 */
#include "LayoutPickerDialog.h"

#include "LayoutPicture.h"
#include "PrinterModel.h"
#include "TemplatePreviewWnd.h"

#include "support/AppShell.h"
#include "support/DialogFrame.h"
#include "support/ModuleShell.h"
#include "support/ScopedResFont.h"
#include "support/ThumbList.h"

#include <cstdio>
#include <cstring>

namespace print {
namespace {

constexpr int kStrTitle = 274;
constexpr int kTitleFont = 1;
constexpr COLORREF kTitleColour = 0x00FFFFFF;
// COLORREF stores its bytes as 0x00BBGGRR, so this is red 51, green 82, blue 117.
constexpr COLORREF kTitleBand = 0x00755233;
// The dialog set's OK and Cancel buttons, and the frame row of a cell.
constexpr int kOkImage = 7, kCancelImage = 6, kCellFrameRow = 3;
constexpr int kVisibleRows = 3;
enum : int { kCmdClose = 2, kCmdOk = 6, kCmdCancel = 7 };
constexpr UINT kMsgClosing = 2521;
constexpr UINT kNoticePaint = 3035;
constexpr char kScrollBar[] = "scr_dlg_thumb";

RECT controlRect(HWND screen, const char* name) {
    RECT r = {};
    TrlGetControlRect(screen, name, &r);
    return r;
}

}  // namespace

LayoutPickerDialog::LayoutPickerDialog(PrinterModel* model) : SkinDialog(kLayoutPickerScreen), model_(model) {}

LayoutPickerDialog::~LayoutPickerDialog() { delete grid_; }

// window_ has to be set before OnCreate, which looks up every control through it. The caller gets
// the top-level window of the dialog, not the window passed in; a null window gives null and
// nothing is built.
HWND LayoutPickerDialog::Attach(HWND window) {
    window_ = window;
    parent_ = DialogTopLevel(window);
    if (!window_)
        return nullptr;
    OnCreate();
    return parent_;
}

int LayoutPickerDialog::OnCreate() {
    SetWindowLongA(window_, GWL_STYLE, GetWindowLongA(window_, GWL_STYLE) | WS_CLIPCHILDREN);
    // The numbers cross here: pt_6 is the OK button and takes image 7, while its command id is 6;
    // pt_7 is Cancel with image 6 and command id 7.
    SkinDialogButton(this, "pt_6", kOkImage, 6);
    SkinDialogButton(this, "pt_7", kCancelImage, 6);
    char text[512] = "";
    ResLibrary::LoadString(kStrTitle, text, sizeof text);
    title_ = text;
    titleRect_ = controlRect(window_, "dialogtitle");

    // The grid covers the six cell places; the gaps are those between them.
    const RECT c0 = controlRect(window_, "thumb_0");
    const RECT c1 = controlRect(window_, "thumb_1");
    const RECT c2 = controlRect(window_, "thumb_2");
    const RECT c5 = controlRect(window_, "thumb_5");
    const int cw = c0.right - c0.left, ch = c0.bottom - c0.top;
    grid_ = new PickerGridWnd;
    grid_->SetCellSize(cw, ch, kCellFrameRow);
    // Places 0 and 1 are neighbours in a row and place 2 starts the next row. If place 0 ends at x
    // 110 and place 1 starts at 120, the horizontal gap is 10.
    grid_->SetGaps(c1.left - c0.right, c2.top - c0.bottom);
    RECT area = {c0.left, c0.top, c5.right, c5.bottom};
    // A grid that can't be created is dropped and the dialog still opens; FillGrid then stops
    // after setting the scroll range, and OK answers 0.
    if (!grid_->Create(window_, &area, nullptr, WS_VISIBLE)) {
        delete grid_;
        grid_ = nullptr;
    } else {
        grid_->Layout();
        grid_->SetNotifyTarget(ShellModuleWindow());
    }

    scroll_.Attach(window_, kScrollBar, 0, -1, 1, nullptr);
    scroll_.SetPage(1, 1);
    scroll_.CaptureLayout();
    scroll_.Show(SW_SHOW);
    // Comes last because it sets the range and position of the scroll bar attached above and adds
    // items to the grid.
    FillGrid();
    return 1;
}

void LayoutPickerDialog::FillGrid() {
    const int count = model_ ? model_->GetLayoutCount() : 0;
    // Nine layouts make five rows, so the last position is 2; six or fewer give 0.
    scrollMax_ = LayoutPickerScrollMax(count);
    // A range of 0..max with a page of one row: the bar's last position is
    // the row that shows the last three.
    scroll_.SetRange(0, scrollMax_, 1);
    if (!grid_ || count == 0)
        return;
    const RECT c0 = controlRect(window_, "thumb_0");
    const SIZE cell = {c0.right - c0.left, c0.bottom - c0.top};
    const TemplatePictures pictures = CurrentTemplatePictures();
    const int mode = model_->SizeByPercentage() ? 1 : 0;
    for (int i = 0; i < count; ++i) {
        ThumbItemDesc d{};
        // The item is added even when no picture could be drawn, which keeps grid indexes equal to
        // layout indexes. The dialog's answer depends on that match.
        d.source = RenderLayoutThumbnail(*model_, i, cell, pictures);
        std::snprintf(d.name, sizeof d.name, "%s", LayoutCaption(*model_, i, mode).c_str());
        grid_->AddItem(&d, 0);
    }
    grid_->Refresh();
    const int current = model_->GetCurrentLayout();
    if (current >= 0 && current < count)
        grid_->SelectPicker(current);
    // Read after the selection, which may have moved the view. Two items share a row, so a first
    // visible item of 4 is scroll position 2.
    scroll_.SetPos(grid_->GetFirstVisible() / 2, 1);
}

void LayoutPickerDialog::End(int answer) {
    TrlEndDialogWith(name_, answer);
}

int LayoutPickerDialog::OnCommand(int id, int, int) {
    switch (id) {
    case kCmdOk:
        // Index 0 must answer 1, because 0 means cancelled. OK without a grid or a selection
        // therefore counts as a cancel.
        End(grid_ && grid_->GetCurrentIndex() >= 0 ? grid_->GetCurrentIndex() + 1 : 0);
        return 1;
    case kCmdClose:
    case kCmdCancel:
        End(0);
        return 1;
    default:
        return 0;
    }
}

int LayoutPickerDialog::OnNotify(HWND, UINT code, const char* name, LPARAM param) {
    if (code == kNoticePaint && param) {
        auto dc = reinterpret_cast<HDC>(param);
        HBRUSH band = CreateSolidBrush(kTitleBand);
        FillRect(dc, &titleRect_, band);
        DeleteObject(band);
        const ScopedResFont font(dc, kTitleFont);
        SetTextColor(dc, kTitleColour);
        SetBkMode(dc, TRANSPARENT);
        // Insets a copy, so titleRect_ keeps the full band for the next paint.
        RECT r = titleRect_;
        InflateRect(&r, -8, -4);
        DrawTextA(dc, title_.c_str(), -1, &r, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
        return 1;
    }
    // The name is compared because notices from the dialog's controls arrive here too.
    if (code == TRLN_DESTROYED && name && lstrcmpiA(name, name_) == 0) {
        // The dialog window is gone: its grid with it, and the print frame
        // is the current screen again.
        delete grid_;
        grid_ = nullptr;
        if (ModuleFrame::ActiveSlot() > 0)
            ModuleFrame::SwitchTo(0, 0);
        return 1;
    }
    // Handles both the moving and the finished notice, so the grid follows the thumb while it is
    // dragged. The bar's position is a row number, not an item index.
    if ((code == TRLN_SCROLLING || code == TRLN_SCROLLED) && name && lstrcmpiA(name, kScrollBar) == 0) {
        if (grid_)
            grid_->ScrollToRow(scroll_.GetPos());
        return 1;
    }
    return 0;
}

int LayoutPickerDialog::OnMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND: {
        // A button of the dialog: its name.
        const char* control = reinterpret_cast<const char*>(wParam);
        if (!control)
            return 0;
        if (lstrcmpiA(control, "pt_6") == 0)
            return OnCommand(kCmdOk, 0, 0);
        if (lstrcmpiA(control, "pt_7") == 0)
            return OnCommand(kCmdCancel, 0, 0);
        if (lstrcmpiA(control, "close") == 0)
            return OnCommand(kCmdClose, 0, 0);
        return 0;
    }
    case kMsgListApplied:
        // lParam holds the zero-based index of the applied item, so this gives the same answer as
        // selecting it and pressing OK.
        End(static_cast<int>(lParam) + 1);
        return 1;
    case kMsgClosing:
        // Nulling the pointer lets the later destroyed notice and the destructor delete it again
        // without effect.
        delete grid_;
        grid_ = nullptr;
        return 1;
    default:
        return 0;
    }
}

}  // namespace print
