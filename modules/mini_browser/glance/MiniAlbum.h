// The mini album: the pictures of the current folder (and, with
// include-subfolders, of its subfolders) as a grid of small cells in the
// album pane. A loader thread of its own reads the folder through the album
// cache and loads the thumbnails of what is shown first; the host's thread
// lays the grid out, draws the cells and keeps the selection by path in the
// process-wide selection list.
#pragma once

#include "qim/qimalbum.h"
#include "win32.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace glance {

struct MiniItem {
    int32_t index = 0;       // in its album
    Album* album = nullptr;
    HWND cell = nullptr;     // the cell showing it, or null
    int loaded = 0;
    int selected = 0;
};

// Window messages of the mini album.
inline constexpr UINT kMsgAlbumLoadEnded = 2047;   // to the view, wParam = the load's generation
inline constexpr UINT kMsgCellShow = 2048;         // to a cell: wParam = index in album, lParam = album
inline constexpr UINT kMsgCellSelected = 2050;     // to a cell: lParam = selected
inline constexpr UINT kMsgRubberBand = 2089;

class MiniAlbumModel {
public:
    // Starts the loader; `owner` (the view) hears when a load ends.
    explicit MiniAlbumModel(HWND owner);
    // Stops the loader and waits for it, then closes every album.
    ~MiniAlbumModel();
    MiniAlbumModel(const MiniAlbumModel&) = delete;
    MiniAlbumModel& operator=(const MiniAlbumModel&) = delete;

    void SetFolder(const std::string& folder, int includeSubfolders);
    std::string Folder();
    void SetBox(int width, int height);
    void SetVisibleCount(int count) { visible_ = count; }
    // A new load: a running one is cancelled and the items cleared first.
    void RequestLoad();
    void Cancel();
    void Clear();
    void SetTop(int top);
    int Top() const { return top_; }
    int LoadRequested() const { return requested_.load(); }
    unsigned Generation() const { return generation_.load(); }

    int Count();
    MiniItem Item(int position);
    std::string PathOf(int position);
    void SetCell(int position, HWND cell);
    // 1 when a posted notice still names an item of the current load.
    int HasItem(int32_t index, Album* album);
    int Selected(int position);
    void SetSelected(int position, int on);
    int CountSelected();
    std::vector<std::string> SelectedPaths();
    // Draws the item centred at (cx, cy) under the drawing lock; 0 when it is gone.
    int Draw(int position, HDC dc, int cx, int cy, SIZE* thumb);

private:
    enum Command { kCancel = 3, kTop = 4, kLoad = 5, kQuit = 6, kClearNow = 7 };
    void Post(Command command);
    void Run();
    void Load();
    bool ReadFolder(std::string folder, int depth);
    // Loads thumbnails from the top shown, wrapping round, and starts again
    // at a new top; with `shownOnly`, only those of the cells shown. False
    // when the load was interrupted.
    bool ThumbnailPass(bool shownOnly);
    // Looks at what the host asked meanwhile: true when the load must stop.
    bool Interrupted();
    void ClearItems();

    HWND owner_;
    HWND panel_;  // taken once: the loader reads no window globals
    std::mutex queueLock_;
    std::condition_variable wake_;
    std::deque<Command> queue_;
    std::mutex itemsLock_;
    std::vector<MiniItem> items_;
    std::vector<Album*> albums_;
    std::string folder_;
    int includeSubfolders_ = 0;
    int boxWidth_ = 80, boxHeight_ = 60;
    std::atomic<int> top_{0};
    std::atomic<int> visible_{0};
    std::atomic<int> requested_{0};
    std::atomic<unsigned> generation_{0};
    std::atomic<int> restartPass_{0};
    int clearPending_ = 0;
    unsigned loadGeneration_ = 0;
    std::thread thread_;
};

// The file clipboard of the mini album (grows as needed) and whether the
// last copy was a cut.
std::vector<std::string>& MiniClipboard();
int& MiniClipboardIsCut();
// Pastes the clipboard into the folder (with or without its backslash):
// shortcuts into the selection, collection and album folders, else a shell
// copy, or a move after a cut (which empties the clipboard). 0 when it beeped.
int PasteInto(const std::string& folder);
// "Shortcut to <name>.lnk" in the folder (a shortcut keeps its own name),
// "_0", "_1", ... when taken; the path made, or "" when it failed.
std::string MakeShortcutIn(const std::string& folderWithBackslash, const std::string& target);

class MiniAlbumView {
public:
    // The grid window over `area` (pane coordinates) of the album pane.
    MiniAlbumView(HWND pane, const RECT& area);
    // The loader is stopped and waited for before the cells go.
    ~MiniAlbumView();

    HWND Window() const { return hwnd_; }
    MiniAlbumModel& Model() { return *model_; }
    // Opens a folder: the running load is cancelled and the grid cleared
    // first; selection paths whose files are gone are dropped.
    void Open(const std::string& folder, int includeSubfolders);
    void CancelLoad();
    // Removes the cell windows and unbinds them from their items, so that
    // nothing paints or takes thumbnails while the pane is left.
    void StopCells();
    void Layout();
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    int Focus() const { return focus_; }
    int CellCount() const { return static_cast<int>(cells_.size()); }
    int BarShown() const { return barShown_; }
    int Ready() const { return ready_; }
    void SelectOnly(int position);
    void SetSelected(int position, int on);
    void SelectRange(int from, int to, bool keep);
    void SelectAll(int on);
    void OnKeyDown(WPARAM key);
    void OnScroll(int position);

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK CellProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    int HitTest(POINT point) const;
    void MoveFocus(int position, bool shift, bool ctrl);
    void ShowMenu(POINT screen);
    void DeleteSelected();
    void CopySelected(bool cut);
    void UpdateCells();
    // The columns and rows that fit the window; the loader is told their count.
    void Measure();
    // The rubber band: drawn (and undrawn) in XOR; selects the items whose
    // cells it meets, toggling their first states with Ctrl.
    void DrawBand();
    // The screen tip of the item under the pointer (object 15), string 122
    // over an empty album; hidden over empty space.
    void ShowTip(int position);
    void GrowBand(POINT to, bool ctrl);

    HWND pane_ = nullptr;
    HWND hwnd_ = nullptr;
    MiniAlbumModel* model_ = nullptr;
    SIZE cell_ = {80, 70};
    int columns_ = 1, rows_ = 1;
    std::vector<RECT> rects_;
    std::vector<HWND> cells_;
    int anchor_ = 0, focus_ = 0;
    int buttonDown_ = 0, dragging_ = 0, startedOnItem_ = 0;
    POINT downAt_ = {};
    int banding_ = 0;
    RECT band_ = {};
    std::vector<int> bandStart_;  // each item's selected state when the band began
    int barShown_ = 0;
    int ready_ = 0;
    int shownTop_ = -1;
    int tipItem_ = -2;  // -2 none shown, -1 the empty album's tip
    // Set by a cancel: the grid shows no cells until the next folder opens,
    // though the loader clears the items only later.
    int cleared_ = 0;
    std::string folder_;
    int includeSubfolders_ = 0;
};

// The album pane's view, null while there is none.
MiniAlbumView* TheMiniAlbumView();
MiniAlbumView* MakeMiniAlbumView(HWND pane, const RECT& area);
void DestroyMiniAlbumView();

}  // namespace glance
