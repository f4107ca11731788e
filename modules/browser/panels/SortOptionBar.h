// SortOptionBar: the bar "bs_sortoption" of the task panel, with the toggles
// "b_sort" and "b_find" and the slide-show button. A toggle opens the sort
// panel or the find panel inside the bar (at most one of them); the bar
// grows to hold it. It remembers the sort key and order the photo list last
// reported, and passes the find panel's messages and commands on.
#pragma once

#include "PanelControls.h"

namespace browser {

class FindPanel;
class PictureWnd;
class SortPanel;

class SortOptionBar : public SkinPanel {
public:
    SortOptionBar();
    ~SortOptionBar() override;

    int OnInit() override;
    void SetExtentIfVisible(int value) override;
    // The target is in the parent's coordinates; its bottom follows the open panel.
    int MoveIfChanged(const RECT* rect, int repaint) override;
    HGLOBAL SetBackground(HGLOBAL dib) override;
    // 2113, 2114, 2116 to the find panel; 2122, 2105, 2123 from the photo list.
    int OnBrowserMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Commands 600..614; others are ignored (answer 0).
    long OnOptionCommand(int command, WPARAM wParam, LPARAM lParam);
    SortPanel* ShowSortPanel(const RECT* placement);
    FindPanel* ShowFindPanel(const RECT* placement);
    // which 0: "b_sort" (disabling hides the sort panel and clears the toggle); 1: "b_find".
    void EnableToggle(int which, int enable);

    int SortKey() const { return sortKey_; }
    int Reverse() const { return reverse_; }
    SortPanel* Sort() const { return sort_; }
    FindPanel* Find() const { return find_; }

private:
    // The open panel: the sort panel when visible, else the find panel when visible.
    SkinPanel* OpenPanel() const;
    void Relayout();
    // Moves the bar to `rect` sized for `open` (null: no panel open) and places `open` inside it.
    int LayOut(SkinPanel* open, const RECT* rect, int repaint);
    // Shows a panel once the bar has grown to hold it: a panel drawn below the
    // bar's old bottom would show where no click can reach it.
    void ShowInside(SkinPanel* panel);

    PanelControls controls_;
    int sortKey_ = 0;
    int reverse_ = 0;
    LayoutOffsets areaOffsets_ = {};
    SIZE areaSize_ = {};
    PictureWnd* slideShowTitle_ = nullptr;
    SortPanel* sort_ = nullptr;
    FindPanel* find_ = nullptr;
};

}  // namespace browser
