// A thumbnail list laid out as a grid. In its default mode a click selects
// one item and calls the item callback. In mode 1 the user selects several
// items (Shift ranges, Ctrl toggles), double-clicks one to apply it to the
// image being edited, or drags the selection onto the canvas, which sends
// command 200 to the module's first screen.
#pragma once

#include "support/ThumbList.h"

inline constexpr int kGridDragThreshold = 20;
inline constexpr int kDropCommand = 200;
inline constexpr int kCursorNoDrop = 5902;
inline constexpr int kCursorDrop = 5908;

class ThumbGridWnd : public ThumbListWnd {
public:
    typedef void (*ItemCallback)(int index, void* user);

    ThumbGridWnd() = default;
    // Keeps the first visible index for the next grid of the module.
    ~ThumbGridWnd() override;
    int MoveTo(const RECT* rect, int repaint) override;
    LRESULT OnCellClick(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnCellDoubleClick(WPARAM wParam, LPARAM lParam) override;
    const MessageMap* GetMessageMap() const override;
    virtual LRESULT OnLButtonUp(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);

    using ThumbListWnd::MoveTo;
    void SetCallback(ItemCallback fn, void* user);
    // Accepts 1 to 3 only.
    void SetMode(int m);
    void SetGaps(int horizontal, int vertical);
    void SetRowMajor(int on) { rowMajor_ = on; }
    void SetItemsPerRow(int n) { itemsPerRow_ = n; }
    int GetCapacity();
    void Layout();
    int ScrollToRow(int row);
    int GetSavedRow();
    int RestoreScroll(int index);
    int SetItemSelected(int index, int toggle);
    void ClearSelection();
    int MoveCurrent(int index);
    int CountSelected();
    int GetCurrent() const { return GetCurrentIndex(); }
    int ApplySelected();
    int IsDragging() const { return dragging_; }

    static const MessageMap messageMap;
    // The module-wide first visible index a destroyed grid left behind.
    static int GetSavedFirst();

private:
    void SelectRange(int from, int to);
    HWND CanvasWindow() const;

    int hgap_ = 0;
    int vgap_ = 0;
    int rowMajor_ = 1;
    ItemCallback callback_ = nullptr;
    void* user_ = nullptr;
    int itemsPerRow_ = 2;
    int buttonDown_ = 0;
    int dragging_ = 0;
    POINT dragStart_{};
    int ctrlToggle_ = 0;
    int pressed_ = -1;
    int mode_ = -1;
};
