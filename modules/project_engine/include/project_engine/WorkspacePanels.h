// The workspace's film strip (the book's pages as a row of thumbnails the
// user selects and reorders by dragging), its panel with the page buttons,
// and the tool bar panel with the project commands.
#pragma once

#include "support/SkinScreen.h"
#include "support/ThumbList.h"
#include "win32.h"

#include <memory>

// Messages of the strip's cells to the strip and of the strip to its owner.
enum : UINT {
    kMsgStripCellUp = 2110,    // cell -> strip: left button released
    kMsgStripCellMove = 2111,  // cell -> strip: the pointer moved while the button is down
    kMsgStripDrop = 2112,      // strip -> owner: move page LOWORD(lParam) to HIWORD(lParam)
};

// Cells a strip `clientWidth` wide shows: cells `cellWidth` wide with
// 1-pixel gaps, a partly visible last cell counting.
int StripCapacity(int clientWidth, int cellWidth);
// The pixels a film `filmWidth` wide gives up so that it shows whole cells only.
int StripWidthExcess(int filmWidth, int cellWidth);
// Where a drag from visible cell `source` over visible cell `target` may
// drop, `first` the index shown in cell 0: the target cell, or -1 when the
// dragged item is the cover (index 0), the target is the cover or the source
// itself, or no cell is under the pointer (target -1).
int StripDropMark(int first, int source, int target);

// A cell of the film strip: it holds the mouse while the button is down and
// tells the strip about moves and the release.
class PageStripCell : public ThumbCell {
public:
    LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnCaptureChanged(WPARAM wParam, LPARAM lParam) override;
    virtual LRESULT OnLButtonUp(WPARAM wParam, LPARAM lParam);
    const MessageMap* GetMessageMap() const override;
    static const MessageMap messageMap;
};

class PageStripCellList : public ThumbCellList {
public:
    ThumbCell* NewCell() override { return new PageStripCell; }
};

// The film strip. Item 0 is the cover: it is never dragged and takes no drop.
// Built with `reorder` 0 (a strip of months) the items are only clicked: no
// drag and no drop mark, a double click does nothing, items are appended
// only, and showing an item keeps one more item after it in view.
class PageStrip : public ThumbListWnd {
public:
    explicit PageStrip(int reorder = 1) : reorder_(reorder) {}
    int Reorders() const { return reorder_; }
    // A click strip's message 2108 runs its own show (2) and scroll (4) sub-codes.
    LRESULT OnListCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnCellDoubleClick(WPARAM wParam, LPARAM lParam) override;
    // Where a click strip's view starts after showing item `index`: `first`
    // the first visible item, `capacity` the cells shown.
    static int ShowFirst(int index, int first, int capacity);
    // A click strip's scroll: 2 the first item current and the view at the
    // start, 3 the last item current and the view at the end; 0 for others.
    int ScrollTo(int code);
    const MessageMap* GetMessageMap() const override;
    static const MessageMap messageMap;

    // 2100: the button went down on a cell; its item becomes current and a drag starts.
    LRESULT OnCellClick(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnCellMove(LPARAM cellWindow);
    // The owner hears 2104 (1, current index); after a drag with a mark
    // also 2112 (1, MAKELPARAM(current, target)).
    LRESULT OnCellUp(LPARAM cellWindow);

    // A new item after the current one (at the end when the current one is
    // last, at the front without one) or at the end; the current index stays.
    int InsertItem(const ThumbItemDesc* desc, int afterCurrent);
    // Makes `index` current and shows it; 0 outside the items or when it is current.
    int Select(int index);
    // Moves an item and rebinds the cells.
    int MoveItem(int from, int to);
    // The visible cell under a screen point, -1 for none.
    int CellAt(POINT screen) const;
    int DropMark() const { return mark_; }

private:
    ThumbCellList* NewCellList() override {
        return reorder_ ? new PageStripCellList : new ThumbCellList;
    }
    void drawMark(int cell);

    int reorder_ = 1;
    int dragging_ = 0;
    int mark_ = -1;
    int source_ = -1;
};

// "folivra_toolbar" (or the module's own tool bar screen) at the workspace's control "ToolbarWnd".
class ToolbarPanel : public SkinPanel {
public:
    explicit ToolbarPanel(const char* screen = "folivra_toolbar");
    int OnCreate() override;
    // A new size gives the panel a background of that size.
    int MoveTo(const RECT* rect, int repaint) override;
    // Takes the background and draws each button's state images over its part of it.
    HGLOBAL SetBackground(HGLOBAL dib) override;
    // The width that shows every control whole: the rightmost control's right edge and 6 pixels.
    int ContentWidth() const;

private:
    // The toolbar's skin picture stretched over the client area becomes the background.
    void useSkinBackground();
    void composeButtonImages();
};

// "folivra_filmstrip" at "FilmStripWnd": the page strip between the page
// buttons. A module's own screen and `reorder` 0 make a strip of clicked items.
class FilmStripPanel : public SkinPanel {
public:
    explicit FilmStripPanel(const char* screen = "folivra_filmstrip", int reorder = 1);
    ~FilmStripPanel() override;
    int OnCreate() override;
    int OnCommand(int id, int a, int b) override;
    // Places the strip in the panel's film area; `owner` hears its notices.
    void LayoutStrip(HWND owner);
    PageStrip* Strip() const { return strip_.get(); }
    // The panel rectangle's right edge pulled in so that the strip shows whole cells.
    void FitWidth(RECT* panel) const;
    // A picture appended (the strip owns it), the first item made current
    // and the view at the start. 0 when it is not added.
    int AddPage(HGLOBAL picture);
    // The current item removed; item `index` shown.
    int RemovePage();
    int ShowPage(int index);

private:
    RECT filmRect() const;
    int reorder_ = 1;
    std::unique_ptr<PageStrip> strip_;
};
