// The layout picker "pt_layoutdlg": every layout of the current paper as a
// picture of the page, two a row with three rows in view and a scroll bar.
// The answer is the chosen layout + 1; close and cancel answer 0.
#pragma once

#include "PickerGrid.h"

#include "support/SkinScreen.h"
#include "support/SpinSlider.h"

#include <string>

namespace print {

class PrinterModel;

inline constexpr const char* kLayoutPickerScreen = "pt_layoutdlg";

class LayoutPickerDialog : public SkinDialog {
public:
    // `model` is the print window's printer model (not owned; may be null,
    // then the grid stays empty).
    explicit LayoutPickerDialog(PrinterModel* model);
    ~LayoutPickerDialog() override;

    // The dialog window the skin library made: bound and set up.
    HWND Attach(HWND window) override;
    int OnCreate() override;
    int OnCommand(int id, int a, int b) override;
    int OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) override;
    int OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    PickerGridWnd* Grid() const { return grid_; }
    SpinSlider& ScrollBar() { return scroll_; }
    const std::string& Title() const { return title_; }
    // The scroll bar's range as set for the layouts listed.
    int ScrollMax() const { return scrollMax_; }

private:
    void FillGrid();
    void End(int answer);

    PrinterModel* model_;
    PickerGridWnd* grid_ = nullptr;
    SpinSlider scroll_;
    std::string title_;
    RECT titleRect_ = {};
    int scrollMax_ = 0;
};

}  // namespace print
