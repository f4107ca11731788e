// The module's editing canvas, as far as the pickers need it: its window
// (to tell whether a drag ends over it) and the commit of the edit step a
// picker has just applied, which goes into the undo history and redraws the
// canvas. Each module keeps its own current canvas.
#pragma once

#include "win32.h"

#include <string>
#include <vector>

class PhotoEditWnd {
public:
    explicit PhotoEditWnd(HWND window = nullptr) : window_(window) {}

    HWND GetHwnd() const { return window_; }
    void SetHwnd(HWND window) { window_ = window; }

    // Marks an edit step as applied but not yet recorded; its name is what the
    // undo history shows.
    void SetPendingEdit(const char* name);
    int HasPendingEdit() const { return pending_ ? 1 : 0; }
    // Records the pending step (if any) in the undo history and redraws the canvas.
    void CommitPendingEdit();

    int GetUndoCount() const { return static_cast<int>(history_.size()); }
    // The name of step `index` (oldest first); null out of range.
    const char* GetUndoName(int index) const;

private:
    HWND window_ = nullptr;
    bool pending_ = false;
    std::string pendingName_;
    std::vector<std::string> history_;
};

// The canvas of the module's active screen (null when none).
PhotoEditWnd* GetCurrentCanvas();
void SetCurrentCanvas(PhotoEditWnd* canvas);
