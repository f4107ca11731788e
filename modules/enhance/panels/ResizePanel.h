// The resize panel ("ed_resize"): the photo's new width and height in pixels
// or per cent, kept in proportion while "keepratio" is checked, applied to
// every layer by "apply". Values past 9,999 pixels (or the per-cent value
// that gives them) are replaced by that limit as they are typed.
#pragma once

#include "EnhanceOptionPanel.h"
#include "ScrollEdit.h"

namespace enhance {

// The number a field's text (at most 10 characters) stands for, as far as
// its leading sign and digits go; values beyond int come back as INT_MAX
// (or INT_MIN), so that they count as past any limit.
int ParseFieldNumber(const char* text);

class ResizePanel : public EnhanceOptionPanel {
public:
    enum Unit : int { kPixels = 0, kPercent = 1 };
    enum Field : int { kWidth = 0, kHeight = 1 };
    static constexpr int kMaxPixels = 9999;
    static constexpr int kFieldChars = 10;

    ResizePanel();
    int OnCreate() override;
    int OnCommand(int id, int a, int b) override;
    int Apply() override;
    int Layout(const RECT* rect, int repaint) override;
    HGLOBAL SetBackground(HGLOBAL dib) override;
    void Reset(int, int) override;
    void Refresh() override { Reset(0, 0); }
    int OnEditChange(HWND edit) override;
    int OnComboNotify(const char* name, int value) override;
    void EnableControl(const char* name, int flag) override { EnableNamed(name, flag); }

    HWND FieldWindow(Field f) const { return fields_[f].Edit(); }
    int FieldValue(Field f) const;
    Unit CurrentUnit() const { return unit_; }
    int PercentLimit(Field f) const { return f == kWidth ? limitWidth_ : limitHeight_; }

private:
    void handleChange(Field f);
    void propagate(Field f, int value);
    void writeField(Field f, int value, bool onlyWhenDifferent);
    int limitOf(Field f) const;

    ScrollEdit fields_[2];
    PanelPlace fieldPlaces_[2];
    Unit unit_ = kPixels;
    int keep_ = 1;
    int imageWidth_ = 0;  // the photo's size at the last Reset
    int imageHeight_ = 0;
    double ratio_ = 0;
    int limitWidth_ = 0;
    int limitHeight_ = 0;
    int updating_ = 0;
};

}  // namespace enhance
