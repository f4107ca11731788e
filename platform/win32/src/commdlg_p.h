// The common dialogs' list control: a flat list (files, filters) or an
// indented tree of the shell namespace (folders), with keys and mouse.
#pragma once

#include "win32/shell.h"
#include "win32/user.h"

#include <functional>
#include <string>
#include <vector>

namespace lh::win32::commdlg {

// Notifications to the parent (WM_COMMAND, high word of wParam).
constexpr WORD kSelChange = 1;
constexpr WORD kActivate = 2;  // double click, or Enter through the dialog

struct Row {
    std::string text;
    int depth = 0;
    bool folder = false;
    bool expandable = false;  // tree: has (or may have) children
    bool expanded = false;
    std::string list;  // the item's absolute id list, terminator included
    std::string path;  // its file-system path, or empty
};

class ShellView {
public:
    // Tree rows load their children through this when first expanded.
    using Loader = std::function<std::vector<Row>(const Row&)>;

    // Creates the control window as a child of `parent`.
    ShellView(HWND parent, int id, RECT where, Loader loader = {});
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
    // Tree: shows or hides a row's children.
    void expand(int row);
    void collapse(int row);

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
    Loader loader_;
    std::vector<Row> rows_;
    int selected_ = -1;
    int top_ = 0;
};

// Registers the control's window class once (per process).
void registerViewClass();

}  // namespace lh::win32::commdlg
