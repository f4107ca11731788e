// The Page tab ("pt_page"): how the page is divided. A layout of the
// current paper chosen by its photo size, or by its photo count with an
// adjustable spacing; one photo per cell or one photo filling the page;
// cropping to fill and actual size; a small preview of the layout and the
// layout picker. Every change goes to the printer model, then the page view
// lays itself out again.
#pragma once

#include "PrintSubPanel.h"

#include "print/SkinCombo.h"
#include "support/SpinSlider.h"

#include <string>

namespace print {

class TemplatePreviewWnd;

class PageLayoutPanel : public PrintSubPanel {
public:
    PageLayoutPanel();
    ~PageLayoutPanel() override;

    int OnCreate() override;
    int OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) override;
    int Command(int code) override;
    void RefreshFromModel() override;
    void RefreshCurrent() override;

    void FillLayouts();
    void OnSizeModeChanged(int mode);
    void OnLayoutChosen(int index);
    void OnSpacingChanged(int value);

    // What runs the layout picker over the print window; its answer is the
    // chosen layout + 1, 0 when cancelled. Unset: the skin dialog "pt_layoutdlg".
    static void SetPickerRunner(int (*runner)(HWND owner));

    SkinCombo& ModeBox() { return modes_; }
    SkinCombo& LayoutBox() { return layouts_; }
    SpinSlider& Spacing() { return spacing_; }
    TemplatePreviewWnd* Preview() const { return preview_; }

private:
    void ShowMode();
    void DrawSizeContent();
    void DrawSpacing();
    void Relayout();

    SkinCombo modes_;
    SkinCombo layouts_;
    SpinSlider spacing_;
    TemplatePreviewWnd* preview_ = nullptr;
    // The model's paper as the layout list was last filled for it.
    std::string brand_;
    std::string paper_;
    int portrait_ = -1;
    int mode_ = -1;
    int layout_ = -1;
    int notGeneric_ = 0;
};

}  // namespace print
