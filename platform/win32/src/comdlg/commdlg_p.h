// The common dialogs' controls: a flat list (files, filters) with keys and
// mouse, and the folder tree over the shell namespace on "SysTreeView32".
#pragma once

#include "win32/commctrl.h"
#include "win32/shell.h"
#include "win32/user.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace lh::win32::commdlg {

// Notifications to the parent (WM_COMMAND, high word of wParam).
constexpr WORD kSelChange = 1;
constexpr WORD kActivate = 2;  // double click, or Enter through the dialog

struct Row {
    std::string text;
    bool folder = false;
    bool expandable = false;  // in the tree: has (or may have) subfolders
    std::string list;         // the item's absolute id list, terminator included
    std::string path;         // its file-system path, or empty
};

// A flat list of rows, one selected, scrolled to keep the selection in view.
class ShellView {
public:
    // Creates the control window as a child of `parent`.
    ShellView(HWND parent, int id, RECT where);
    ~ShellView();
    ShellView(const ShellView&) = delete;
    ShellView& operator=(const ShellView&) = delete;

    HWND hwnd() const { return hwnd_; }
    void setRows(std::vector<Row> rows, int selected = -1);
    const std::vector<Row>& rows() const { return rows_; }
    int selected() const { return selected_; }
    const Row* selectedRow() const { return selected_ >= 0 ? &rows_[size_t(selected_)] : nullptr; }
    // Selects a row (notifying the parent when `notify` and it changed).
    void select(int row, bool notify);

    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    void paint();
    void key(UINT vk);
    int rowHeight() const { return 18; }
    int visibleRows() const;
    void notify(WORD code);

    HWND hwnd_ = nullptr;
    HWND parent_;
    int id_;
    std::vector<Row> rows_;
    int selected_ = -1;
    int top_ = 0;
};

// Registers the list's window class once (per process).
void registerViewClass();

// The folder tree: a tree view whose items load their children from the shell
// namespace when first opened. The dialog hands it the tree's WM_NOTIFY.
class ShellTree {
public:
    using Loader = std::function<std::vector<Row>(const Row&)>;

    ShellTree(HWND parent, int id, RECT where, Loader loader);
    HWND hwnd() const { return hwnd_; }
    // Starts the tree at `root`, open and selected (no selection notice).
    void setRoot(Row root);
    // The selected item's row, or null.
    const Row* selectedRow() const;
    // Opens the tree down to the item of an absolute list below the root and
    // selects it (the tree view tells the parent); false when it is not there.
    bool selectList(const std::string& list);
    // Handles the tree's WM_NOTIFY: loads children on first opening. Answers
    // true for a changed selection.
    bool notify(const NMHDR& hdr);

private:
    HTREEITEM insert(HTREEITEM parent, Row row);
    const Row* rowOf(HTREEITEM item) const;

    HWND hwnd_ = nullptr;
    Loader loader_;
    std::deque<Row> rows_;  // indexed by the items' lParam
    HTREEITEM root_ = nullptr;
};

}  // namespace lh::win32::commdlg
