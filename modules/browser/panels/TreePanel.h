// TreePanel: the main screen's panel "bs_treeview" that holds the folder
// tree: the tree area "treewnd" with the skin bars "treescrollv" and
// "treescrollh" (the folder tree pane) and the get-from combo
// "cmb_treegetfrom", whose entries the tree control adds. The tree area
// keeps its distances to the panel's edges as the panel is resized.
#pragma once

#include "print/SkinCombo.h"
#include "shell/BrowserSkinScreen.h"
#include "support/UserWnd.h"

#include <memory>
#include <string>

namespace browser {

class FolderTreePane;

class TreePanel : public SkinPanel {
public:
    TreePanel();
    ~TreePanel() override;
    TreePanel(const TreePanel&) = delete;
    TreePanel& operator=(const TreePanel&) = delete;

    int OnInit() override;
    // The tree bars' scroll notices and the combo's choice; 1 when one of them.
    int OnSkinNotify(HWND window, UINT code, WPARAM wParam, LPARAM lParam) override;
    // 2090 (the tree changed its rows): the bars are laid out again.
    int OnBrowserMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void SetExtentIfVisible(int value) override;
    int MoveIfChanged(const RECT* rect, int repaint) override;
    HGLOBAL SetBackground(HGLOBAL dib) override;
    // The previous background (the caller frees it); force repaints every bar part.
    HGLOBAL SetBackground(HGLOBAL dib, int force);

    int LayoutTree(int repaint);
    void PaintTreeBackgrounds(int force);
    void PaintSliderParts(int force);
    void SyncScrollBars();
    LRESULT ScrollTree(int bar, int position, int flag);
    FolderTreePane* GetPane() const { return pane_.get(); }
    SkinCombo& Combo() { return combo_; }
    void OnSourceComboChanged();
    void SelectSource(const char* text);

private:
    void PaintBarParts(int force, int onlySlider);

    LayoutOffsets offsets_ = {};
    SIZE size_ = {};
    std::unique_ptr<FolderTreePane> pane_;
    SkinCombo combo_;
    int backgroundSet_ = 0;
    // The source the combo shows; the video entry opens a dialog and leaves it.
    std::string shownSource_;
};

// Registers the panel's maker with the main screen ("bs_treeview").
void RegisterTreePanel();

}  // namespace browser
