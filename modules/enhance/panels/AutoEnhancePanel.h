// The auto-enhance panel ("ed_autoenhance"): the auto-level strength 1..9
// (5 by default) raised by "lighten", lowered by "darken" or chosen in the
// variations dialog, previewed on the photo and committed by "apply".
#pragma once

#include "EnhanceOptionPanel.h"

namespace enhance {

// Runs the variations dialog over `owner` for `source` (the active layer's
// unedited image, which the caller frees afterwards) with the current level;
// answers the chosen level 1..9, anything else (closed, cancelled) keeps it.
using VariationsDialogRunner = int (*)(HWND owner, HGLOBAL source, int level);
// The dialog the panel runs for "seevariation"; null: the command does nothing.
void SetVariationsDialogRunner(VariationsDialogRunner runner);

class AutoEnhancePanel : public EnhanceOptionPanel {
public:
    static constexpr int kDefaultLevel = 5;
    static constexpr int kMinLevel = 1;
    static constexpr int kMaxLevel = 9;

    AutoEnhancePanel();
    int OnCreate() override;
    int OnCommand(int id, int a, int b) override;
    int Apply() override;
    void Reset(int, int) override;
    void Refresh() override;

    int Level() const { return level_; }
    int Pending() const { return pending_; }

protected:
    int LabelMeasureWidth(const PanelLabelSpec& row, int controlWidth) const override;
    bool CentreLabels() const override { return true; }
    void DecorateBackground(HGLOBAL dib) override;

private:
    void preview();
    void runVariations();
    void enableSteps(int enabled);

    int level_ = kDefaultLevel;
    int pending_ = 0;
};

}  // namespace enhance
