// The scratch removal dialog "ed_scratchremovdlg": the photo's visible part
// unchanged on the left and filtered on the right (ScratchPreviewPair), zoom
// buttons, threshold and radius sliders with their values, and labels the
// dialog draws itself. OK runs the filter on the photo as one undo step.
#pragma once

#include "EnhanceDialogs.h"
#include "OptionPanel.h"
#include "ScratchPreviewPane.h"

#include "support/SpinSlider.h"

namespace enhance {

class ScratchRemovalDialog : public SkinDialog {
public:
    enum Label { kTitle, kPercent, kOriginal, kPreview, kThreshold, kThresholdValue, kRadius, kRadiusValue, kLabels };
    static constexpr int kTextSize = 260;

    ScratchRemovalDialog();
    // Destroys the sliders' binding and the pair (panes and view documents).
    ~ScratchRemovalDialog() override;

    HWND Attach(HWND window) override;
    int OnCreate() override;
    int OnCommand(int id, int a, int b) override;
    int OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) override;

    ScratchPreviewPair* Pair() const { return pair_; }
    const char* LabelText(int label) const { return label >= 0 && label < kLabels ? labels_[label].text : ""; }
    RECT LabelRect(int label) const;
    int Threshold() const { return threshold_; }
    int Radius() const { return radius_; }
    // Draws the old text in the label's erase colour, then the new one.
    void SetLabelText(int label, const char* text);

private:
    struct LabelState {
        create::LayoutRecord layout;
        char text[kTextSize] = {};
    };
    void showZoom();
    void readSliders();
    void finish(int ok);

    LabelState labels_[kLabels];
    create::LayoutRecord original_;
    create::LayoutRecord preview_;
    SpinSlider thresholdSlider_;
    SpinSlider radiusSlider_;
    int threshold_ = 0;
    int radius_ = 3;
    ScratchPreviewPair* pair_ = nullptr;
    HGLOBAL document_ = nullptr;
};

}  // namespace enhance
