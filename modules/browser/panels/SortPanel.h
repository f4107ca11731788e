// SortPanel: the panel "bs_sort" that the sort option bar opens: four radio
// buttons for the sort key (name, type, size, date, in that order) and the
// check box "c_reverse" for reverse order. Its clicks become commands
// 602..606 of the main screen; it only shows the key and order it is told.
#pragma once

#include "PanelControls.h"

namespace browser {

class PictureWnd;

class SortPanel : public SkinPanel {
public:
    static constexpr int kKeys = 4;

    SortPanel();
    ~SortPanel() override;

    int OnInit() override;
    int MoveIfChanged(const RECT* rect, int repaint) override;
    HGLOBAL SetBackground(HGLOBAL dib) override;

    // reverse -1 clears the radio buttons only; a key outside 0..3 clears the
    // chosen one; otherwise key's radio is chosen and "c_reverse" set to reverse.
    void SetSortState(int key, int reverse);
    // 0..3, or -1 when no radio button is chosen.
    int GetSortKey();

private:
    PanelControls controls_;
    PictureWnd* title_ = nullptr;
    PictureWnd* radioBackground_ = nullptr;
    LayoutOffsets titleOffsets_ = {};
    SIZE titleSize_ = {};
};

}  // namespace browser
