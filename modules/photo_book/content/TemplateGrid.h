// The grid of small pictures from which the user picks ready-made content: it
// lists one content folder (or the records of a clip-art album), keeps their
// thumbnails in a content album, shows one page of them in cell windows and
// remembers per album the entry last chosen.
#pragma once

#include "ContentAlbum.h"
#include "TemplateEntry.h"

#include "support/UserWnd.h"
#include "win32.h"

#include <functional>
#include <string>
#include <vector>

namespace folivra {

class TemplateGrid;

// One cell of the visible page; its id is the grid's base id + cell number.
class TemplateCell : public UserWnd {
public:
    TemplateCell(TemplateGrid* grid, int id) : grid_(grid), id_(id) {}
    ~TemplateCell() override = default;

    int Draw(HDC dc, const PAINTSTRUCT* ps) override;
    const MessageMap* GetMessageMap() const override;
    // Paints the cell into `dc` (client coordinates).
    void Paint(HDC dc);
    void DrawFrame(HDC dc);

    LRESULT OnButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnButtonUp(WPARAM wParam, LPARAM lParam);
    LRESULT OnDoubleClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam);

    int Id() const { return id_; }
    static const MessageMap messageMap;

private:
    TemplateGrid* grid_;
    int id_;
};

class TemplateGrid {
public:
    // What the owner screen is told: a double click on an entry, and a button
    // released inside a cell.
    enum class Action { DoubleClick, ButtonUp };
    using ActionHandler = std::function<void(TemplateGrid& grid, Action action)>;

    TemplateGrid() = default;
    // Deletes the cells, frees the entries, clears the album.
    virtual ~TemplateGrid();
    TemplateGrid(const TemplateGrid&) = delete;
    TemplateGrid& operator=(const TemplateGrid&) = delete;

    int CreateCells(const char* className, const char* text, DWORD style, const RECT& first, const RECT& across,
                    const RECT& down, HWND parent, int baseId, HWND scrollHost);
    void DestroyCells();
    void Load(int rows, int columns, int horizontal, const char* albumName, const char* contentName);
    void LoadVisible();

    void SelectOnly(int entry);
    void Toggle(int entry);
    void SelectRange(int entry);
    void SelectAll();
    void UpdateFrames();

    int GetEntryPath(int entry, char* buffer) const;
    int IsSelected(int entry) const;
    HGLOBAL GetEntryThumbnail(int entry) const;
    void SavePosition(int albumIndex);
    int FindEntryOfAlbumItem(int albumIndex) const;
    void ClearEntries();
    int DropStaleAlbumItems();
    void SetupScroll();
    void RestorePosition();

    // Entry of a cell id (first line x cells per line + cell number), -1 when negative.
    int EntryOfCell(int id) const;
    // Mouse handling of a cell: Ctrl toggles, Shift spans a range, else one entry.
    void Click(int entry, bool ctrl, bool shift);

    void SetScrollBarName(const char* name);
    // Another module's content: the grid lists `folder` (full path) for the
    // file pattern `mask` ("*.vlf"), with no none-choice entry. Null or empty
    // goes back to the photo book's content folders.
    void SetContentFolder(const char* folder, const char* mask);
    void SetFirstLine(int line) { firstLine_ = line; }
    void SetActionHandler(ActionHandler handler) { handler_ = std::move(handler); }
    void Notify(Action action);

    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    int CellsPerLine() const { return horizontal_ ? rows_ : columns_; }
    int LinesPerPage() const { return horizontal_ ? columns_ : rows_; }
    int Count() const { return int(entries_.size()); }
    int FirstLine() const { return firstLine_; }
    int LastFirstLine() const { return lastFirstLine_; }
    int CurrentIndex() const { return current_; }
    void SetCurrentIndex(int entry);
    int Anchor() const { return anchor_; }
    const char* CurrentPath() const { return currentPath_; }
    const char* PreviousPath() const { return previousPath_; }
    const char* AlbumPath() const { return albumPath_; }
    int AlbumChanged() const { return albumChanged_; }
    void SetAlbumChanged(int changed) { albumChanged_ = changed; }
    ContentAlbum& Album() { return album_; }
    const TemplateEntry* Entry(int entry) const;
    unsigned Kind() const { return kind_; }
    int ClipArt() const { return clipArt_; }
    int BaseId() const { return baseId_; }
    TemplateCell* Cell(int n) const { return n >= 0 && n < int(cells_.size()) ? cells_[n] : nullptr; }
    int CellCount() const { return int(cells_.size()); }

private:
    void listFolder(const char* folder);
    void pairCovers();
    void computeLastFirstLine();
    void addEntry(const char* path, uint32_t size, uint64_t time);
    void setCurrentPathFrom(int entry);
    void fetchThumbnail(TemplateEntry& entry);

    int rows_ = 1;
    int columns_ = 1;
    int horizontal_ = 1;
    int firstLine_ = 0;
    int lastFirstLine_ = 0;
    int current_ = 0;
    int anchor_ = -1;
    std::vector<TemplateEntry> entries_;
    char currentPath_[MAX_PATH] = "";
    char previousPath_[MAX_PATH] = "";
    char albumPath_[MAX_PATH] = "";
    char scrollBar_[MAX_PATH] = "";
    std::string contentFolder_;
    std::string contentMask_;
    int albumChanged_ = 0;
    std::vector<TemplateCell*> cells_;
    ContentAlbum album_;
    int baseId_ = 500;
    HWND scrollHost_ = nullptr;
    // Steering taken from the module when the grid loads.
    unsigned kind_ = 0;
    int clipArt_ = 0;
    ActionHandler handler_;
};

// Puts every cover background directly before the background whose name is
// the cover's name less "cover" (names compared lower-case, without extension).
void PairCoverEntries(std::vector<TemplateEntry>& entries);

}  // namespace folivra
