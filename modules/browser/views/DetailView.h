// CDetailView: the detail view of the browser (view mode 4). The photo list
// as a vertical list of detail rows from the list's top index on, one row
// window per visible slot; selection with the mouse (clicks, Shift and Ctrl,
// a rubber band) and the keyboard; in-place edits of names and captions;
// drags of photos onto the folder tree; the file commands of the context menu.
#pragma once

#include "model/PhotoList.h"
#include "views/AlbumView.h"
#include "views/DetailRow.h"
#include "views/PictureWnd.h"
#include "win32.h"

#include <string>
#include <vector>

namespace browser {

// Set by the view manager's layout pass for mode 4.
struct DetailLayout {
    RECT area = {0, 0, 0, 0};  // the view's client area
    int cellWidth = 0;
    int cellHeight = 0;
    int rows = 0;     // full rows, plus one partly shown when there are more items
    int spare = 0;
    int partial = 0;  // 1 when the last visible row is only partly shown
    int top = 0;      // first item shown
};
static_assert(sizeof(DetailLayout) == 10 * sizeof(int));

class CDetailView : public PictureWnd {
public:
    CDetailView();
    ~CDetailView() override;

    int OnCreate() override;
    int OnMoved(const RECT* rect, int moved) override;
    void SetDirty(int flag) override;
    LRESULT DefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    const MessageMap* GetMessageMap() const override;

    void SetLayout(const DetailLayout& layout);
    const DetailLayout& Layout() const { return layout_; }
    void RefreshRows();
    void RefreshRowStates();
    void SetTop(int n);
    void SetHScroll(int offset);
    int GetHScroll() const { return offset_; }
    void HideRows();
    void OpenFolder(const char* path);
    void DestroyRows();
    void ShowFileInfo();
    int CountVisibleRows() const;
    int HitTest(int x, int y) const;

    // Message handlers (button: 1 left, 2 right).
    void Press(WPARAM keys, POINT point, int button);
    void Release(WPARAM keys, POINT point, int button);
    void OnLButtonUp(WPARAM keys, POINT point);
    void OnMouseMove(POINT point);
    void OnDoubleClick(POINT point);
    int OnKeyDown(UINT key);
    void OnKeyUp(UINT key);
    void OnCommand(int id);
    void OnCaptureChanged();
    int OnSetFocus(HWND losing);
    int OnKillFocus();
    void OnCellPaint();
    void OnDestroy();

    int RowCount() const { return static_cast<int>(rows_.size()); }
    CDetailThumbnail* Row(int slot) const;
    CDetailThumbnail* RowOfItem(int n) const;
    int Caret() const { return caret_; }
    int Anchor() const { return anchor_; }
    const RECT& BandRect() const { return band_; }
    // The NUL-separated list of the selected paths a drop hands over, ended by an empty one.
    static std::string SelectedPathList();

    static const MessageMap messageMap;

private:
    void ComputeRowRects();
    void CreateRows();
    void ContextMenu();
    int ButtonHeld() const { return leftDown_ || rightDown_; }
    void DrawBand(const RECT& band);
    void BandSelect(const RECT& band, WPARAM keys);
    void DropOnTree(WPARAM keys);
    PhotoDragTarget* AskTree();
    void Navigate(UINT key, int ctrl, int shift);
    int ScrolledTop(int target) const;

    DetailLayout layout_;
    std::vector<CDetailThumbnail*> rows_;
    std::vector<RECT> rowRects_;
    int caret_ = 0;
    int leftDown_ = 0;
    int rightDown_ = 0;
    int anchor_ = 0;
    int pressed_ = -1;
    int pressedWasSelected_ = 0;
    WPARAM pressKeys_ = 0;
    int dragged_ = 0;
    POINT pressPoint_ = {0, 0};
    POINT currentPoint_ = {0, 0};
    RECT band_ = {0, 0, 0, 0};
    HPEN bandPen_ = nullptr;
    int pressedOnThumbnail_ = 0;
    int offset_ = 0;
};

}  // namespace browser
