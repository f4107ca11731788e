// TaskPanel: control panel 0 of the main screen, "bs_dowhat". Its items come
// from the module's "controlpanel.xml": labels, push items, the view-mode
// radios and expanding headers whose children show while they are open (one
// open header per parent). Under the items it carries the sort option bar,
// and at its bottom-left the auto-hide check box.
#pragma once

#include "shell/BrowserScreenParts.h"
#include "shell/BrowserSkinScreen.h"
#include "support/ControlPanelXml.h"
#include "support/UserWnd.h"

namespace browser {

class PictureWnd;
class SortOptionBar;

// The window the panel made for an item, attached to the item.
class TaskItemData : public PanelItemData {
public:
    ~TaskItemData() override;
    HWND window = nullptr;
    PictureWnd* picture = nullptr;  // static items
    int needsImages = 1;
};

class TaskPanel : public SkinPanel, public TaskPanelTarget {
public:
    enum Layer { kLayer0, kLayer1, kLayer2, kLayer3, kPreIcon, kAutoHide, kLayouts };

    TaskPanel();
    ~TaskPanel() override;

    int OnCommand(int command, WPARAM wParam, LPARAM lParam) override;
    int OnInit() override;
    void SetExtentIfVisible(int value) override;
    // 2113, 2114, 2116 and the photo list's 2105, 2122, 2123 go to the option
    // bar; 2037 lays the items out again.
    int OnBrowserMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    int MoveIfChanged(const RECT* rect, int repaint) override;
    HGLOBAL SetBackground(HGLOBAL dib) override;

    void Relayout();
    void OnViewModeChanged(int first, int mode) override;
    void EnableModeRadio(int mode, int enable) override;
    int SelectedValue() const override { return selected_; }
    int GetSearchRequest(SearchRequest* request) override;
    void SetAutoHide() { state_ = (state_ & kStateShown) | kStateAutoHide; }
    void ClearAutoHide() { state_ &= kStateShown; }

    static int HoverHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam, void* panel);

    ControlPanelXml* Tree() const { return tree_; }
    SortOptionBar* Bar() const { return bar_; }
    int ContentBottom() const { return contentBottom_; }
    const LayoutOffsets& LayerOffsets(int layer) const { return layouts_[layer].offsets; }
    HWND ItemWindow(const char* name) const;
    HWND AutoHideBox() const { return autoHide_; }

    // Tests read their own file (null: the module folder's "controlpanel.xml").
    static void SetFileForTesting(const char* path);

private:
    struct Layout {
        LayoutOffsets offsets;
        SIZE size;
    };

    void Build();
    void WidenForLongestText(const RECT& client);
    void LayoutItems(int force);
    void PlaceOptionBar();
    void PaintItems(int force);
    void PaintOptionBar();
    HWND MakeItemWindow(ControlPanelItem* item, const RECT& rect);
    ControlPanelItem* FindItemByWindow(HWND window);

    Layout layouts_[kLayouts] = {};
    ControlPanelXml* tree_ = nullptr;
    int selected_ = 0;
    int shownMode_ = 0;  // the view mode the screen said it shows, 0 before it did
    HWND autoHide_ = nullptr;
    int autoHideNeedsImages_ = 1;
    int contentBottom_ = 0;
    SortOptionBar* bar_ = nullptr;
    int hovering_ = 0;
    // The panel's own picture in its skin's colour: items are drawn over it,
    // so a panel looks the same whether or not the screen handed it a background.
    HGLOBAL plate_ = nullptr;
};

SkinPanel* MakeTaskPanel(const char* screenName);

}  // namespace browser
