// The common dialogs' list control: rows of text (indented in a tree), one
// selected, scrolled to keep the selection in view.
#include "commdlg_p.h"

#include "win32/gdi.h"
#include "win32/resources.h"

#include <algorithm>
#include <mutex>

namespace lh::win32::commdlg {

namespace {

// A self-drawn list that also serves as a tree when it is given a loader. Rows sit in one flat
// vector in display order, and a branch is the run of deeper rows that follows its parent; expand
// inserts the loaded children there and collapse erases the run. Both correct selected_, as it is
// an index into that vector. Window messages arrive at handle, and select sets the selection,
// scrolls to it and tells the parent.
constexpr const char* kClass = "LhShellView";

LRESULT CALLBACK viewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* view = reinterpret_cast<ShellView*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (view)
        return view->handle(msg, wParam, lParam);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

void registerViewClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = viewProc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = kClass;
        RegisterClassA(&wc);
    });
}

ShellView::ShellView(HWND parent, int id, RECT r, Loader loader) : parent_(parent), id_(id), loader_(std::move(loader)) {
    registerViewClass();
    hwnd_ = CreateWindowExA(WS_EX_CLIENTEDGE, kClass, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, r.left, r.top,
                            r.right - r.left, r.bottom - r.top, parent, reinterpret_cast<HMENU>(INT_PTR(id)), nullptr,
                            nullptr);
    if (hwnd_)
        SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

ShellView::~ShellView() {
    if (hwnd_ && IsWindow(hwnd_)) {
        SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

// Starts again from the top without notifying the parent. An index beyond the rows clears the
// selection; a valid one is scrolled into view by select.
void ShellView::setRows(std::vector<Row> rows, int selected) {
    rows_ = std::move(rows);
    selected_ = selected < int(rows_.size()) ? selected : -1;
    top_ = 0;
    select(selected_, false);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

int ShellView::visibleRows() const {
    RECT r{};
    GetClientRect(hwnd_, &r);
    return std::max(1, int(r.bottom - r.top) / rowHeight());
}

void ShellView::notify(WORD code) {
    // SendMessageA returns after the parent has handled the code, so select calls this last, when
    // selected_ and top_ are already set.
    SendMessageA(parent_, WM_COMMAND, MAKEWPARAM(id_, code), reinterpret_cast<LPARAM>(hwnd_));
}

void ShellView::select(int row, bool notifyParent) {
    if (row >= int(rows_.size()))
        row = int(rows_.size()) - 1;
    const bool changed = row != selected_;
    selected_ = row;
    if (row >= 0) {
        if (row < top_)
            top_ = row;
        else if (row >= top_ + visibleRows())
            top_ = row - visibleRows() + 1;
    }
    InvalidateRect(hwnd_, nullptr, TRUE);
    if (changed && notifyParent)
        notify(kSelChange);
}

// Loads the children anew on each opening, since collapse discards them. A row whose loader
// returns nothing stops being expandable, so it loses its mark and is not asked again.
void ShellView::expand(int row) {
    if (row < 0 || row >= int(rows_.size()) || rows_[size_t(row)].expanded || !rows_[size_t(row)].expandable)
        return;
    std::vector<Row> children = loader_ ? loader_(rows_[size_t(row)]) : std::vector<Row>{};
    // Taken after the loader call and used only before the insert, which may move the rows in
    // memory.
    Row& r = rows_[size_t(row)];
    r.expanded = true;
    r.expandable = !children.empty();
    for (auto& c : children)
        c.depth = r.depth + 1;
    rows_.insert(rows_.begin() + row + 1, children.begin(), children.end());
    // Rows below shift down, so the same item stays selected and no notice is sent: with three
    // children added under row 2, selection 4 becomes 7.
    if (selected_ > row)
        selected_ += int(children.size());
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void ShellView::collapse(int row) {
    if (row < 0 || row >= int(rows_.size()) || !rows_[size_t(row)].expanded)
        return;
    const int depth = rows_[size_t(row)].depth;
    size_t end = size_t(row) + 1;
    // With depths 0, 1, 2, 2, 1, collapsing row 1 stops at index 4 and removes two rows. Deeper
    // levels go too.
    while (end < rows_.size() && rows_[end].depth > depth)
        ++end;
    const int removed = int(end) - row - 1;
    rows_.erase(rows_.begin() + row + 1, rows_.begin() + long(end));
    rows_[size_t(row)].expanded = false;
    // A selection inside the closed branch moves to the branch's own row and is reported; one
    // below it shifts up silently, in that example from 4 to 2.
    if (selected_ > row && selected_ <= row + removed)
        select(row, true);
    else if (selected_ > row)
        selected_ -= removed;
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void ShellView::key(UINT vk) {
    const int n = int(rows_.size());
    if (n == 0)
        return;
    const int at = selected_;
    switch (vk) {
    case VK_UP: select(std::max(0, at - 1), true); break;
    case VK_DOWN: select(std::min(n - 1, at + 1), true); break;
    case VK_HOME: select(0, true); break;
    case VK_END: select(n - 1, true); break;
    case VK_PRIOR: select(std::max(0, at - visibleRows()), true); break;
    case VK_NEXT: select(std::min(n - 1, at + visibleRows()), true); break;
    case VK_RIGHT:
        if (at < 0 || !loader_)
            break;
        // Right opens a closed row, and pressed again steps to its first child. The depth test
        // keeps it from leaving a branch that turned out empty.
        if (!rows_[size_t(at)].expanded)
            expand(at);
        else if (at + 1 < n && rows_[size_t(at) + 1].depth > rows_[size_t(at)].depth)
            select(at + 1, true);
        break;
    case VK_LEFT:
        if (at < 0 || !loader_)
            break;
        if (rows_[size_t(at)].expanded) {
            collapse(at);
        } else {
            // The parent is the nearest earlier row with a smaller depth. With depths 0, 1, 2, 1,
            // row 3 skips rows 2 and 1 and selects row 0; a top-level row finds none.
            for (int i = at - 1; i >= 0; --i)
                if (rows_[size_t(i)].depth < rows_[size_t(at)].depth) {
                    select(i, true);
                    break;
                }
        }
        break;
    default: break;
    }
}

void ShellView::paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    RECT client{};
    GetClientRect(hwnd_, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    const bool focused = GetFocus() == hwnd_;
    for (int i = top_; i < int(rows_.size()) && (i - top_) * rowHeight() < client.bottom; ++i) {
        const Row& row = rows_[size_t(i)];
        const int y = (i - top_) * rowHeight();
        // Depth 2 puts the mark at 36 and, in a tree, the text at 50. The mouse test in handle
        // repeats this formula, so the two must change together.
        const int x = 4 + row.depth * 16;
        if (loader_) {
            // The expander: "+" closed, "-" open, nothing for a leaf.
            const char* mark = row.expandable ? (row.expanded ? "-" : "+") : "";
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            TextOutA(dc, x, y + 2, mark, int(std::char_traits<char>::length(mark)));
        }
        const int textX = x + (loader_ ? 14 : 0);
        std::string text = row.folder && !loader_ ? "[" + row.text + "]" : row.text;
        SIZE extent{};
        GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &extent);
        RECT box{textX - 2, y, textX + extent.cx + 2, y + rowHeight()};
        if (i == selected_) {
            FillRect(dc, &box, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
            if (focused)
                DrawFocusRect(dc, &box);
        }
        SetTextColor(dc, GetSysColor(i == selected_ && focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        TextOutA(dc, textX, y + 2, text.c_str(), int(text.size()));
    }
    SelectObject(dc, oldFont);
    EndPaint(hwnd_, &ps);
}

LRESULT ShellView::handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT:
        paint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_KEYDOWN:
        key(UINT(wParam));
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(hwnd_);
        const int row = top_ + GET_Y_LPARAM(lParam) / rowHeight();
        if (row < int(rows_.size())) {
            const int x = GET_X_LPARAM(lParam), markX = 4 + rows_[size_t(row)].depth * 16;
            // The mark's zone is 12 wide, 36 to 47 at depth 2, and ends just before the highlight
            // box at 48. A press there toggles the branch without selecting the row.
            if (loader_ && msg == WM_LBUTTONDOWN && x >= markX && x < markX + 12) {
                rows_[size_t(row)].expanded ? collapse(row) : expand(row);
                return 0;
            }
            select(row, true);
            if (msg == WM_LBUTTONDBLCLK) {
                // Toggling adds or removes only rows after this one, so its index still holds when
                // the parent gets kActivate.
                if (loader_)
                    rows_[size_t(row)].expanded ? collapse(row) : expand(row);
                notify(kActivate);
            }
        }
        return 0;
    }
    default:
        return DefWindowProcA(hwnd_, msg, wParam, lParam);
    }
}

}  // namespace lh::win32::commdlg
