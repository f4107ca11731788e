// The common dialogs' controls: the flat list of files and filters, and the
// folder tree over "SysTreeView32".
#include "commdlg_p.h"

#include "win32/gdi.h"
#include "win32/resources.h"

#include <algorithm>
#include <mutex>

namespace lh::win32::commdlg {

namespace {

// Two child controls for the dialogs. ShellView draws its own rows: messages reach handle through
// the pointer kept in the window, select updates the selection and scroll position, and the parent
// hears by WM_COMMAND. ShellTree drives a system tree view whose items carry an index into rows_,
// and notify fills a branch when it first opens. That loading hangs on TVN_ITEMEXPANDING, so the
// parent must pass the tree's WM_NOTIFY to notify even while setRoot or selectList is running.
constexpr const char* kClass = "LhShellView";

// The pointer is null while CreateWindowExA runs and again once the destructor has cleared it, so
// messages sent at those times get default handling.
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

ShellView::ShellView(HWND parent, int id, RECT r) : parent_(parent), id_(id) {
    registerViewClass();
    hwnd_ = CreateWindowExA(WS_EX_CLIENTEDGE, kClass, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, r.left, r.top,
                            r.right - r.left, r.bottom - r.top, parent, reinterpret_cast<HMENU>(INT_PTR(id)), nullptr,
                            nullptr);
    if (hwnd_)
        SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

ShellView::~ShellView() {
    // The window may already have gone with its parent. Clearing the pointer first keeps the
    // messages DestroyWindow sends away from a half-destroyed object.
    if (hwnd_ && IsWindow(hwnd_)) {
        SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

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
    // Counts whole rows, so a client height of 100 gives 5. The minimum of 1 matters to select:
    // with 0 it would set top_ to row + 1 and push the selection out of view.
    return std::max(1, int(r.bottom - r.top) / rowHeight());
}

void ShellView::notify(WORD code) {
    SendMessageA(parent_, WM_COMMAND, MAKEWPARAM(id_, code), reinterpret_cast<LPARAM>(hwnd_));
}

void ShellView::select(int row, bool notifyParent) {
    if (row >= int(rows_.size()))
        row = int(rows_.size()) - 1;
    const bool changed = row != selected_;
    selected_ = row;
    if (row >= 0) {
        // Scrolls by the least that shows the row. With 5 visible rows and top_ at 0, row 7 gives
        // top_ 3, so rows 3 to 7 show.
        if (row < top_)
            top_ = row;
        else if (row >= top_ + visibleRows())
            top_ = row - visibleRows() + 1;
    }
    InvalidateRect(hwnd_, nullptr, TRUE);
    if (changed && notifyParent)
        notify(kSelChange);
}

void ShellView::key(UINT vk) {
    const int n = int(rows_.size());
    if (n == 0)
        return;
    // With no selection this is -1, so Down and Up both land on row 0.
    const int at = selected_;
    switch (vk) {
    case VK_UP: select(std::max(0, at - 1), true); break;
    case VK_DOWN: select(std::min(n - 1, at + 1), true); break;
    case VK_HOME: select(0, true); break;
    case VK_END: select(n - 1, true); break;
    case VK_PRIOR: select(std::max(0, at - visibleRows()), true); break;
    case VK_NEXT: select(std::min(n - 1, at + visibleRows()), true); break;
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
    // The bound lets a cut-off last row be drawn: at height 100 up to six rows are painted, though
    // visibleRows counts 5.
    for (int i = top_; i < int(rows_.size()) && (i - top_) * rowHeight() < client.bottom; ++i) {
        const Row& row = rows_[size_t(i)];
        const int y = (i - top_) * rowHeight();
        const int textX = 4;
        // Folders in brackets, as the list shows no icons.
        const std::string text = row.folder ? "[" + row.text + "]" : row.text;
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
    // Claims the erase as done, since paint fills the whole client area itself.
    case WM_ERASEBKGND:
        return 1;
    // Without this the dialog manager would take the arrow keys to move the focus between
    // controls.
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
            select(row, true);
            if (msg == WM_LBUTTONDBLCLK)
                notify(kActivate);
        }
        return 0;
    }
    default:
        return DefWindowProcA(hwnd_, msg, wParam, lParam);
    }
}

ShellTree::ShellTree(HWND parent, int id, RECT r, Loader loader) : loader_(std::move(loader)) {
    InitCommonControls();
    hwnd_ = CreateWindowExA(WS_EX_CLIENTEDGE, WC_TREEVIEWA, "",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                TVS_SHOWSELALWAYS,
                            r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                            reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
    SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
}

// The item stores its row's position in rows_. Rows are only appended until setRoot clears them,
// so indexes stay right, and a deque's push_back leaves pointers handed out by rowOf valid.
HTREEITEM ShellTree::insert(HTREEITEM parent, Row row) {
    rows_.push_back(std::move(row));
    Row& r = rows_.back();
    TVINSERTSTRUCTA ins{};
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
    ins.item.pszText = r.text.data();
    ins.item.cChildren = r.expandable ? 1 : 0;
    ins.item.lParam = LPARAM(rows_.size() - 1);
    return TreeView_InsertItem(hwnd_, &ins);
}

const Row* ShellTree::rowOf(HTREEITEM item) const {
    if (!item)
        return nullptr;
    TVITEMA it{};
    it.mask = TVIF_PARAM;
    it.hItem = item;
    if (!TreeView_GetItem(hwnd_, &it) || it.lParam < 0 || size_t(it.lParam) >= rows_.size())
        return nullptr;
    return &rows_[size_t(it.lParam)];
}

void ShellTree::setRoot(Row root) {
    TreeView_DeleteAllItems(hwnd_);
    rows_.clear();
    root_ = insert(TVI_ROOT, std::move(root));
    TreeView_Expand(hwnd_, root_, TVE_EXPAND);
    TreeView_SelectItem(hwnd_, root_);
}

const Row* ShellTree::selectedRow() const { return rowOf(TreeView_GetSelection(hwnd_)); }

bool ShellTree::selectList(const std::string& list) {
    const Row* root = rowOf(root_);
    // The last two bytes of an id list are its terminator, so the prefix test leaves them out; a
    // row's list must hold at least those two. A root list of 22 bytes is matched on its first 20,
    // and one that is only a terminator accepts any list.
    if (!root || list.size() < root->list.size() || list.compare(0, root->list.size() - 2, root->list, 0, root->list.size() - 2) != 0)
        return false;
    HTREEITEM at = root_;
    while (rowOf(at)->list != list) {
        // The first opening sends TVN_ITEMEXPANDING through the parent to notify, so the children
        // are in place when the call returns.
        TreeView_Expand(hwnd_, at, TVE_EXPAND);
        HTREEITEM next = nullptr;
        for (HTREEITEM c = TreeView_GetChild(hwnd_, at); c && !next; c = TreeView_GetNextSibling(hwnd_, c)) {
            const std::string& mine = rowOf(c)->list;
            // The child whose list (without its terminator) begins the wanted one.
            if (list.compare(0, mine.size() - 2, mine, 0, mine.size() - 2) == 0)
                next = c;
        }
        // Branches opened on the way stay open, and the selection is left as it was.
        if (!next)
            return false;
        at = next;
    }
    TreeView_SelectItem(hwnd_, at);
    return true;
}

bool ShellTree::notify(const NMHDR& hdr) {
    if (hdr.hwndFrom != hwnd_)
        return false;
    // NMHDR is the first member of NMTREEVIEWA, but other notices may carry less, so action is
    // read only after the code matches.
    const auto& nm = reinterpret_cast<const NMTREEVIEWA&>(hdr);
    if (hdr.code == TVN_ITEMEXPANDINGA && (nm.action & TVE_EXPAND)) {
        const HTREEITEM item = nm.itemNew.hItem;
        // Existing children mean the branch was loaded before, so reopening does not call the
        // loader again.
        if (!TreeView_GetChild(hwnd_, item)) {
            const Row* row = rowOf(item);
            std::vector<Row> children = row && loader_ ? loader_(*row) : std::vector<Row>{};
            for (auto& c : children)
                insert(item, std::move(c));
            // Moving the rows out leaves the vector's size as it was, so this still tells whether
            // the loader returned any. If not, the item loses its expand button.
            if (children.empty()) {
                TVITEMA it{};
                it.mask = TVIF_CHILDREN;
                it.hItem = item;
                it.cChildren = 0;
                TreeView_SetItem(hwnd_, &it);
            }
        }
        return false;
    }
    return hdr.code == TVN_SELCHANGEDA;
}

}  // namespace lh::win32::commdlg
