// CAlbumView: the thumbnail grid of the browser (view modes 2 and 3). It
// shows whole rows of the photo list from its first visible index, one
// PreviewCell per visible slot; selects with the mouse (click, Shift and Ctrl
// clicks, a rubber band) and the keyboard; drags selected photos onto the
// folder tree; and offers the file commands through a context menu and keys.
#pragma once

#include "model/PhotoList.h"
#include "views/PictureWnd.h"
#include "views/PreviewCell.h"
#include "win32.h"

#include <functional>
#include <vector>

namespace browser {

// The grid's layout, set as a whole by the view manager.
struct AlbumLayout {
    RECT rect = {0, 0, 0, 0};  // the view's rectangle (0, 0, width, height)
    int scroll = 0;            // pixel scroll offset, always 0
    int cellWidth = 0;
    int cellHeight = 0;
    int columns = 0;
    int rows = 0;
    int visible = 0;  // columns x rows
    int vgap = 0;
    int hgap = 0;
    int spare = 0;
    int first = 0;  // first visible index
};
static_assert(sizeof(AlbumLayout) == 14 * sizeof(int));

// The folder tree as a drop target of photos. The main screen hands it out
// on message 2043 (wParam points to the place it writes it); a screen without
// a tree writes null and the grid drags nothing.
class PhotoDragTarget {
public:
    virtual ~PhotoDragTarget() = default;
    virtual HWND Window() = 0;
    virtual void BeginDrag() = 0;
    // The point in the tree's client coordinates; the tree sets target and cursor.
    virtual void DragOver(POINT point) = 0;
    virtual int IsDragging() = 0;
    // The folder under the drag, "" for none.
    virtual void DropTargetFolder(char* buffer, int size) = 0;
    // Ends the drag: `paths` NUL-separated, ending with an empty one; null drops nothing.
    virtual void Drop(const char* paths) = 0;
};

// What the grid's commands do with files, albums, voice notes and the file
// information dialog. Those come with the file operations; until then every
// command is taken and does nothing.
class AlbumCommands {
public:
    virtual ~AlbumCommands() = default;
    virtual void SaveToAlbum(HWND owner) { (void)owner; }
    virtual void PutSelectionAside(int cut) { (void)cut; }
    // Non-zero when files went.
    virtual int DeleteSelected(HWND owner, int toRecycleBin) {
        (void)owner;
        (void)toRecycleBin;
        return 0;
    }
    virtual void PasteInto(const char* folder) { (void)folder; }
    virtual int CanPaste() { return 0; }
    virtual void UpdateVoiceMenu(HMENU menu, int item) {
        (void)menu;
        (void)item;
    }
    virtual void OnVoiceCommand(int id, int item) {
        (void)id;
        (void)item;
    }
    virtual void ShowFileInformation(HWND owner, const ItemInfo& info) {
        (void)owner;
        (void)info;
    }
    // Drops items whose files are gone; 1 when some went.
    virtual int RemoveMissing() { return 0; }
};
// The commands the grid uses (the do-nothing set until one is installed).
AlbumCommands& TheAlbumCommands();
void SetAlbumCommands(AlbumCommands* commands);

// Context menus and command ids of the grid.
inline constexpr int kMenuWithSelection = 205;
inline constexpr int kMenuWithoutSelection = 206;
inline constexpr int kCmdSaveToAlbum = 167;
inline constexpr int kCmdCopy = 168;
inline constexpr int kCmdCut = 169;
inline constexpr int kCmdDelete = 170;
inline constexpr int kCmdProperties = 171;
inline constexpr int kCmdPaste = 172;
inline constexpr int kCmdVoiceFirst = 6040;
inline constexpr int kCmdVoiceLast = 6044;

// What the grid and the detail view share.
// The folder tree the view's parent hands out (2043), or null.
PhotoDragTarget* AskFolderTree(HWND parent);
// The context menu of the photo list (205 with a selection, 206 without) at a
// point of `view`; its commands come back to `view` as WM_COMMAND.
void ShowPhotoContextMenu(HWND view, POINT clientPoint);
// A context-menu command other than the file information: `refreshStates`
// repaints the selection once a delete took files; a paste goes into `pasteFolder`.
void RunPhotoCommand(HWND view, int id, const char* pasteFolder, const std::function<void()>& refreshStates);

class CAlbumView : public PictureWnd {
public:
    CAlbumView();
    ~CAlbumView() override;

    int OnCreate() override;
    int OnMoved(const RECT* rect, int moved) override;
    void SetDirty(int flag) override;
    LRESULT DefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    const MessageMap* GetMessageMap() const override;

    void SetLayout(const AlbumLayout& layout);
    const AlbumLayout& Layout() const { return layout_; }
    void RebindCells();
    void UpdateCellStates();
    void SetFolder(const char* path);
    void HideCells();
    void DeleteCells();
    void ScrollToRow(int row);
    int HitTest(int x, int y) const;
    void ShowProperties();
    int CountVisibleCells() const;

    // Message handlers (button: 1 left, 2 right).
    void OnButtonDown(WPARAM keys, POINT point, int button);
    void OnButtonUp(WPARAM keys, POINT point, int button);
    void OnMouseMove(POINT point);
    void OnDoubleClick(POINT point);
    void OnKeyDown(UINT key);
    void OnKeyUp(UINT key);
    void OnCommand(int id);
    void OnCaptureChanged();
    void OnSetFocus(HWND losing);
    void OnKillFocus(HWND gaining);
    void OnCellPaint();
    void OnDestroy();

    int CellCount() const { return static_cast<int>(cells_.size()); }
    PreviewCell* Cell(int slot) const;
    const RECT* CellRect(int slot) const;
    int FocusIndex() const { return focus_; }
    int AnchorIndex() const { return anchor_; }
    const RECT& BandRect() const { return band_; }

    static const MessageMap messageMap;

private:
    void CreateCells();
    void ShowContextMenu();
    void MoveByKey(UINT key, int shift, int ctrl);
    int ButtonHeld() const { return leftDown_ || rightDown_; }
    int RowOffset() const;
    void DrawBand(const RECT& band);
    void UpdateBand(const RECT& band, WPARAM keys);
    void EndPress(int button);
    void DropOnTree(POINT screenPoint);
    PhotoDragTarget* AskTree();
    PreviewCell* CellOfItem(int item) const;

    AlbumLayout layout_;
    std::vector<PreviewCell*> cells_;
    std::vector<RECT> cellRects_;
    int focus_ = 0;
    int leftDown_ = 0;
    int rightDown_ = 0;
    int anchor_ = 0;
    int hit_ = -1;
    int hitWasSelected_ = 0;
    WPARAM keyState_ = 0;
    int dragStarted_ = 0;
    POINT bandStart_ = {0, 0};
    POINT bandEnd_ = {0, 0};
    RECT band_ = {0, 0, 0, 0};
    RECT spareBand_ = {0, 0, 0, 0};
    POINT downPoint_ = {0, 0};
    HPEN dotPen_ = nullptr;
};

}  // namespace browser
