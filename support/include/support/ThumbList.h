// Strips of small pictures the user picks from: items (a picture and a name),
// a row of cell windows showing the visible ones, one current item, and
// notices to the parent about clicks (2104) and double clicks (2110).
//
// Every operation that changes the list takes a direct flag: 0 sends it to
// the list's window as message 2108 with a sub-code, so it runs inside the
// window's message handling; 1 does the work.
#pragma once

#include "support/UserWnd.h"

#include <vector>

// Messages between the cells, the list and the list's notify target.
enum : UINT {
    kMsgCellClick = 2100,
    kMsgListCommand = 2108,
    kMsgCellDoubleClick = 2109,
    kMsgListSelected = 2104,
    kMsgListApplied = 2110,
};

// Sub-codes of message 2108.
enum : int {
    kListMoveTo = 0,
    kListAddItem = 1,
    kListSelectItem = 2,
    kListScrollToCurrent = 3,
    kListScroll = 4,
    kListSetFirstVisible = 5,
    kListStep = 6,
    kListSetCurrentImage = 7,
    kListRemoveSelected = 8,
    kListSetImageAt = 9,
    kListRemoveItem = 10,
};

inline constexpr int kListScrollToEnd = 3;
inline constexpr COLORREF kListBackground = 0x707070;
inline constexpr COLORREF kCellHighlight = 0xFF6058;

// What the caller gives for a new item; the item owns the source picture.
struct ThumbItemDesc {
    HGLOBAL source;
    int selected;
    char name[260];
};

struct ThumbMoveArgs {
    const RECT* rect;
    int repaint;
};

struct ThumbImageArgs {
    HGLOBAL dib;
    int index;
};

class ThumbItem {
public:
    explicit ThumbItem(const ThumbItemDesc* desc);
    ThumbItem(const ThumbItem&) = delete;
    ThumbItem& operator=(const ThumbItem&) = delete;

    // Makes the thumbnail: the source itself when it has the box's size,
    // else resampled to fit the box with its aspect ratio kept.
    virtual int Prepare();
    // Frees the source and the thumbnail.
    virtual ~ThumbItem();

    HGLOBAL GetThumbnail();
    void SetImage(HGLOBAL dib);
    void SetBox(int w, int h) {
        boxW_ = w;
        boxH_ = h;
    }
    int IsSelected() const { return desc_.selected; }
    void SetSelected(int on) { desc_.selected = on; }
    const char* GetName() const { return desc_.name; }

private:
    ThumbItemDesc desc_;
    int prepared_ = 0;
    HGLOBAL thumbnail_ = nullptr;
    int boxW_ = 0;
    int boxH_ = 0;
};

class ThumbItemList {
public:
    ThumbItemList(int boxW, int boxH) : boxW_(boxW), boxH_(boxH) {}
    ThumbItemList(const ThumbItemList&) = delete;
    ThumbItemList& operator=(const ThumbItemList&) = delete;
    virtual ~ThumbItemList();

    int Add(ThumbItem* item);
    // Puts the item at `index` (clamped to the items), the current item keeping its place.
    int Insert(int index, ThumbItem* item);
    // Takes the item out at `from` and puts it at `to`; 0 for an index outside the items.
    int Move(int from, int to);
    int SetCurrent(int index);
    int RemoveCurrent();
    int RemoveAt(int index);
    int SetCurrentImage(HGLOBAL dib);
    int SetImageAt(HGLOBAL dib, int index);
    ThumbItem* GetAt(int index) const;
    void Clear();
    int GetCurrent() const { return current_; }
    int Count() const { return static_cast<int>(items_.size()); }

private:
    int boxW_;
    int boxH_;
    int current_ = -1;
    std::vector<ThumbItem*> items_;
};

class ThumbCell : public BufferedCell {
public:
    ThumbCell() = default;
    // Releases the mouse capture.
    ~ThumbCell() override;
    int Draw(HDC dc, const PAINTSTRUCT* ps) override;
    const MessageMap* GetMessageMap() const override;

    void Render() override;
    virtual void DrawHighlight(HDC dc);
    virtual LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnLButtonDblClk(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnCaptureChanged(WPARAM wParam, LPARAM lParam);

    HWND Create(HWND list, const RECT* rect, int regionRow, int id);
    using PictureWnd::Create;
    void BindItem(ThumbItem* item);
    ThumbItem* GetItem() const { return item_; }

    static const MessageMap messageMap;

private:
    ThumbItem* item_ = nullptr;
    int regionRow_ = -1;
    int penWidth_ = 2;
};

class ThumbCellList {
public:
    ThumbCellList() = default;
    ThumbCellList(const ThumbCellList&) = delete;
    ThumbCellList& operator=(const ThumbCellList&) = delete;
    virtual ThumbCell* NewCell();
    virtual ~ThumbCellList();

    void Resize(int n);
    int BindItem(int index, ThumbItem* item);
    ThumbCell* GetAt(int index) const;
    int Count() const;

private:
    std::vector<ThumbCell*> cells_;
};

class ThumbListWnd : public PictureWnd {
public:
    ThumbListWnd() = default;
    // Deletes both lists.
    ~ThumbListWnd() override;
    int OnCreate() override;
    int Draw(HDC dc, const PAINTSTRUCT* ps) override;
    const MessageMap* GetMessageMap() const override;

    virtual LRESULT OnCellClick(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnCellDoubleClick(WPARAM wParam, LPARAM lParam);
    // Message 2108: runs sub-code `wParam` with argument `lParam` directly.
    virtual LRESULT OnListCommand(WPARAM wParam, LPARAM lParam);
    virtual ThumbCellList* SetCellSize(int w, int h, int regionRow);
    virtual int MoveToDirect(const RECT* rect, int repaint);

    using PictureWnd::MoveTo;
    int MoveTo(const RECT* rect, int repaint, int direct);
    int AddItem(const ThumbItemDesc* desc, int direct);
    int SelectItem(int index, int direct);
    int ScrollToCurrent(int direct);
    int Scroll(int code, int direct);
    int SetFirstVisible(int index, int direct);
    int Step(int forward, int direct);
    int SetCurrentImage(HGLOBAL dib, int direct);
    int RemoveSelected(int direct);
    int SetImageAt(HGLOBAL dib, int index, int direct);
    int RemoveItem(int index, int direct);

    void Clear();
    int GetCapacity();
    void Layout();
    void Refresh();

    void SetNotifyTarget(HWND target) { notifyTarget_ = target; }
    int GetFirstVisible() const { return first_; }
    int GetShown() const { return shown_; }
    int GetCount() const { return items_ ? items_->Count() : 0; }
    int GetCurrentIndex() const { return items_ ? items_->GetCurrent() : -1; }
    ThumbItemList* GetItems() const { return items_; }
    ThumbCellList* GetCells() const { return cells_; }

    static const MessageMap messageMap;

protected:
    // The cell list the list makes; the grid makes the same kind.
    virtual ThumbCellList* NewCellList() { return new ThumbCellList; }
    HWND NotifyTarget() const;
    // Limits the first visible index after removals.
    void LimitFirst();
    // Repaints the cell showing item `index`, when it is visible.
    void RepaintItem(int index);
    // The cell's id (its position) from the cell window of messages 2100 and 2109.
    static int CellId(LPARAM cellWindow);

    int cellW_ = 0;
    int cellH_ = 0;
    RECT contentBox_{};
    int regionRow_ = -1;
    int shown_ = 0;
    ThumbItemList* items_ = nullptr;
    ThumbCellList* cells_ = nullptr;
    int first_ = 0;
    int gap_ = 1;
    COLORREF background_ = kListBackground;
    HWND notifyTarget_ = nullptr;
};
