// The wizard's tile strips: a grid of cells over a list of entries (recent
// project files with their previews, or creator programs with their icons),
// of which one row-window at a time is visible; each cell is a child window
// of class "TemplateWnd".
#pragma once

#include "win32.h"

#include <string>
#include <vector>

namespace project {

class TemplateGrid;

inline constexpr const char* kTemplateCellClass = "TemplateWnd";
inline constexpr int kRecentBaseId = 550, kCreatorBaseId = 600;
inline constexpr int kRecentCapacity = 20, kCreatorCapacity = 100;
inline constexpr COLORREF kCellSelected = 0xFF605A, kCellProject = 0xDAD4D2, kCellCreator = 0xF2F1F0;

struct TemplateEntry {
    HGLOBAL picture = nullptr;  // packed DIB, null until made
    char path[MAX_PATH] = "";
    int selected = 0;
};

class TemplateCell {
public:
    TemplateCell(TemplateGrid* grid, int id) : grid_(grid), id_(id) {}
    HWND Create(HWND parent, const RECT& rect, HINSTANCE instance);
    HWND Window() const { return window_; }
    int Id() const { return id_; }
    bool ShowsCreator() const { return id_ >= kCreatorBaseId; }
    // Draws the cell into `dc` over its client rectangle.
    void Paint(HDC dc);
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void act();
    void trackTip(LPARAM point);

    TemplateGrid* grid_;
    int id_;
    HWND window_ = nullptr;
    HGLOBAL scaled_ = nullptr;  // the picture resampled to the size last drawn
    HGLOBAL scaledFrom_ = nullptr;
    bool tipShown_ = false;
};

class TemplateGrid {
public:
    TemplateGrid(HWND screen, HINSTANCE instance, int columns, int rows, int baseId, int capacity);
    ~TemplateGrid();
    TemplateGrid(const TemplateGrid&) = delete;
    TemplateGrid& operator=(const TemplateGrid&) = delete;

    // Cells at `first`, each next one `step` pixels further right, grown by `grow` on every side.
    void CreateCells(const RECT& first, int step, int grow);
    // Entries from [Recent Project] File0..File19 of `projectsIni`; keys naming
    // no regular file are emptied there.
    void FillRecent(const char* projectsIni);
    // Entries from the registered creator programs.
    void FillCreators();
    void Add(const char* path);
    void StepBack();
    void StepForward();
    // Makes the pictures of the visible cells that have none, then repaints them.
    void LoadVisible();
    // The entry a cell shows, or -1.
    int EntryOfCell(int id) const;
    void Select(int entry);

    int Count() const { return int(entries_.size()); }
    int FirstRow() const { return firstRow_; }
    int LastFirstRow() const { return lastFirstRow_; }
    int BaseId() const { return baseId_; }
    bool Creators() const { return baseId_ >= kCreatorBaseId; }
    TemplateEntry& Entry(int index) { return entries_[size_t(index)]; }
    TemplateCell* Cell(int index) { return cells_[size_t(index)]; }
    int CellCount() const { return int(cells_.size()); }
    HWND Screen() const { return screen_; }

private:
    void updateLastRow();

    HWND screen_;
    HINSTANCE instance_;
    int columns_, rows_, baseId_, capacity_;
    int firstRow_ = 0, lastFirstRow_ = 0;
    std::vector<TemplateCell*> cells_;
    std::vector<TemplateEntry> entries_;
};

// A program's associated icon drawn at 32 x 32 over the creator background, as a packed DIB.
HGLOBAL CreatorIconPicture(const char* path);
// The cell's paint into a 24-bit packed DIB of its size (for checks).
HGLOBAL PaintCellToDib(TemplateCell* cell, int width, int height);

}  // namespace project
