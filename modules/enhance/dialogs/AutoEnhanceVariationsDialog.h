// The auto-enhance variations dialog "ed_autoenhdlg": the photo reduced once
// to a thumbnail cell and shown at the nine auto-level steps in a three by
// three grid; the answer is the chosen level 1..9, or 0 for close and cancel.
#pragma once

#include "EnhanceDialogs.h"
#include "OptionPanel.h"

#include "support/ThumbGrid.h"

namespace enhance {

class AutoEnhanceVariationsDialog : public SkinDialog {
public:
    static constexpr int kLevels = 9;
    static constexpr COLORREF kGridBackground = 0x00E5E3E2;
    static constexpr int kCellFrame = 5;

    AutoEnhanceVariationsDialog();
    // Deletes the grid with its thumbnails.
    ~AutoEnhanceVariationsDialog() override;

    HWND Attach(HWND window) override;
    int OnCreate() override;
    int OnCommand(int id, int a, int b) override;
    int OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) override;
    int OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    ThumbGridWnd* Grid() const { return grid_; }
    const char* Title() const { return title_; }
    // The size the photo was reduced to for the thumbnails; 0 x 0 without one.
    SIZE ThumbSize() const { return thumbSize_; }
    // An image of width x height fitted into a cell keeping its proportions,
    // each side at least 1 pixel.
    static SIZE FitToCell(int width, int height, int cellWidth, int cellHeight);

private:
    void addVariations();

    create::LayoutRecord titleLayout_;
    char title_[1024] = {};
    create::LayoutRecord cells_[kLevels];
    ThumbGridWnd* grid_ = nullptr;
    SIZE thumbSize_{};
};

}  // namespace enhance
