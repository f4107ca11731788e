// The tree view "SysTreeView32": items in a table of generation-checked
// slots, so a deleted item's handle is refused rather than reaching the item
// that reused its slot; notifications to the parent as WM_NOTIFY with
// Windows' records; label editing in an "Edit"; scrolling through the native
// bars (vertical in rows, horizontal in pixels).
#include "imagelist_p.h"
#include "treeview_p.h"
#include "window_p.h"
#include "win32/commctrl.h"
#include "win32/text.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace lh::win32 {

namespace {

// Byte offset of the Tree pointer within the window's extra bytes. It must stay inside the
// kTreeExtra bytes that registerTreeViewClass asks for.
constexpr int kStateOffset = 0;
// Eight bytes hold one pointer in a 64-bit build.
constexpr int kTreeExtra = 8;
// A handle keeps slot + 1 in its low 20 bits and the slot's generation above them.
constexpr uint32_t kSlotBits = 20;
// This is 0xFFFFF, or 1048575. It also limits the size of the table, because slot + 1 has to fit
// in these bits.
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
// Generations run from 1 to 2047, which takes 11 bits. The largest handle is therefore 0x7FFFFFFF,
// so the top bit stays clear and a real handle cannot equal one of the negative TVI_* values.
constexpr uint32_t kGenerations = 2047;
// Must differ from I_CHILDRENCALLBACK (-1), which is a value that callers may store in the same
// field.
constexpr int kChildrenUnset = -2;
// Size of the buffer lent to the parent for callback text: 259 characters and the terminator.
constexpr int kTextMax = 260;
constexpr int kDefaultIndent = 19;
// Odd, so the box has a middle pixel with four pixels on either side, where the minus and plus
// strokes cross.
constexpr int kButtonSize = 9;
constexpr int kIconGap = 3;
constexpr int kTextPad = 2;
// Id of the timer that turns a click on a selected label into an edit. WM_TIMER passes other ids
// to the default procedure.
constexpr UINT_PTR kEditTimer = 0x4C48;

// Shared by the trees of the process, so equal slots in two trees normally carry different
// generations and a handle from the other tree is refused. Atomic, because windows can belong to
// different threads.
std::atomic<uint32_t> g_generation{0};

// One slot of the table. A default-constructed Item is a free slot: not alive, with generation 0.
// Items refer to each other by slot index and not by pointer, because the table can move in memory
// when it grows.
struct Item {
    uint32_t generation = 0;
    bool alive = false;
    int parent = -1;  // slot, -1 for top-level items
    std::vector<int> children;
    std::string text;
    // While this is set, `text` is empty and the label is fetched from the parent through
    // dispInfo.
    bool textCallback = false;
    // This and selectedImage may hold I_IMAGECALLBACK, which means the index is asked for when it
    // is needed.
    int image = 0;
    int selectedImage = 0;
    int cChildren = kChildrenUnset;  // TVIF_CHILDREN value; unset: the real children count
    LPARAM lParam = 0;
    // TVIS_* bits. applyFields keeps callers away from the selected and drop bits, which follow
    // Tree::caret and Tree::drop.
    UINT state = 0;
    int labelWidth = -1;  // measured label width, -1 until measured (callback text never kept)
};

// The state of one window, created at WM_NCCREATE and deleted at WM_NCDESTROY. Items are named by
// slot index here, with -1 for none. An index is good only until the parent gets a chance to run,
// so code that notifies keeps a handle and resolves it again afterwards.
struct Tree {
    // Never shrinks, so a live item keeps its index. Growing it invalidates every Item reference.
    std::vector<Item> slots;
    // Slots of deleted items. The last one freed is reused first.
    std::vector<int> freeSlots;
    std::vector<int> roots;
    // Number of live items, raised by insertItem and lowered by deleteSubtree.
    int count = 0;
    int caret = -1;
    int drop = -1;
    // Index into `rows` of the first row shown. updateBars clamps it after the rows or the window
    // change.
    int topRow = 0;
    // Pixels the content is shifted to the left.
    int xScroll = 0;
    // Both lists are only borrowed: the tree stores the handles and does not destroy them.
    HIMAGELIST images = nullptr;
    HIMAGELIST stateImages = nullptr;
    int indent = kDefaultIndent;
    int itemHeight = 0;  // 0: from font and images
    // For this and textColour, CLR_NONE means the system colour, looked up at each paint so that a
    // change of the system colours is followed.
    COLORREF bk = CLR_NONE;
    COLORREF textColour = CLR_NONE;
    HFONT font = nullptr;
    // Set while a label is being edited, together with editItem. labelEditProc compares it with
    // its own window to know whether the edit is still current.
    HWND edit = nullptr;
    int editItem = -1;
    // True while endEdit runs. Destroying the edit takes the focus from it, which would otherwise
    // end the same edit a second time.
    bool ending = false;
    HWND tips = nullptr;
    bool focused = false;
    // Rows in display order, rebuilt after changes.
    std::vector<int> rows;
    // Starts true so that the first read builds the list.
    bool rowsDirty = true;
    // The scroll bars, the top row and the sideways scroll wait for the next
    // read of the layout, so a batch of inserts or deletes lays out once.
    bool layoutDirty = false;
    // Showing or hiding a bar resizes the client area, and WM_SIZE asks for the bars again. This
    // flag stops that recursion.
    bool updatingBars = false;
    // The press in progress: item, button, where, and whether it may still become a drag.
    int pressed = -1;
    // The button that began the press. A release of the other button is ignored.
    bool rightPress = false;
    POINT pressAt{0, 0};
    // Item whose label may go into editing once the double-click time has passed.
    int pendingEdit = -1;
};

// Null before WM_NCCREATE has stored the state and after WM_NCDESTROY has cleared it.
Tree* treeOf(HWND hwnd) { return reinterpret_cast<Tree*>(GetWindowLongPtrA(hwnd, kStateOffset)); }
DWORD styleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

// Slot 4 of generation 3 becomes (3 << 20) | 5 = 0x300005. Slot -1 gives null, so callers can pass
// "none" straight through.
HTREEITEM handleOf(const Tree& t, int slot) {
    if (slot < 0)
        return nullptr;
    uint32_t v = (t.slots[static_cast<std::size_t>(slot)].generation << kSlotBits) | (static_cast<uint32_t>(slot) + 1);
    return reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(v));
}

// The slot behind a handle; -1 for null, TVI_* values, stale and foreign handles.
int slotOf(const Tree& t, HTREEITEM h) {
    auto v = reinterpret_cast<ULONG_PTR>(h);
    // Checked before the value is cut to 32 bits. Otherwise a 64-bit value whose low half looks
    // like a handle would be accepted.
    if (v == 0 || v > 0xFFFFFFFFu)
        return -1;
    auto u = static_cast<uint32_t>(v);
    uint32_t slot = (u & kSlotMask);
    // The stored number is slot + 1, so 0 names no slot and the highest one allowed equals the
    // table size.
    if (slot == 0 || slot > t.slots.size())
        return -1;
    const Item& it = t.slots[slot - 1];
    // If slot 4 was freed and reused with generation 4, the old handle 0x300005 still says
    // generation 3 and is refused here.
    if (!it.alive || it.generation != (u >> kSlotBits))
        return -1;
    return static_cast<int>(slot - 1);
}

// Expects a valid index. The reference must not be used after newSlot, or after a notification
// during which the parent may insert items.
Item& item(Tree& t, int slot) { return t.slots[static_cast<std::size_t>(slot)]; }

// The list that holds the children of `parent`, with the top-level list standing in for -1. Code
// that links or unlinks an item goes through it, so both cases are handled alike.
std::vector<int>& siblingsOf(Tree& t, int parent) { return parent < 0 ? t.roots : item(t, parent).children; }

// Counts the ancestors, so a top-level item has depth 0.
int depthOf(Tree& t, int slot) {
    int d = 0;
    for (int p = item(t, slot).parent; p >= 0; p = item(t, p).parent)
        ++d;
    return d;
}

// ---- notifications -----------------------------------------------------------------------

void layout(HWND hwnd, Tree& t);

// Fills the header and sends the notice synchronously. The parent may insert, delete or select
// items before this returns, so callers must look their handles up again. Without a parent the
// answer is 0, which the callers take as "go on".
LRESULT notifyParent(HWND hwnd, NMHDR& hdr, UINT code) {
    // The parent may read the bars and rectangles; the per-item notices of a
    // batch (a deleted item, a callback field) leave the layout for later.
    if (code != TVN_DELETEITEMA && code != TVN_GETDISPINFOA) {
        if (Tree* t = treeOf(hwnd))
            layout(hwnd, *t);
    }
    hdr.hwndFrom = hwnd;
    hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
    hdr.code = code;
    HWND parent = GetParent(hwnd);
    if (!parent)
        return 0;
    return SendMessageA(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
}

// For notices that carry nothing but the header, such as clicks and focus changes.
LRESULT notifySimple(HWND hwnd, UINT code) {
    NMHDR hdr{};
    return notifyParent(hwnd, hdr, code);
}

// Fills the item record of a notification. Slot -1 leaves it zeroed with a null handle, which is
// how "no old selection" or "no new selection" is reported. The text is not included.
void describe(Tree& t, int slot, TVITEMA& out) {
    out = TVITEMA{};
    if (slot < 0)
        return;
    Item& it = item(t, slot);
    out.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    out.hItem = handleOf(t, slot);
    out.state = it.state;
    out.stateMask = 0xFFFF;
    out.lParam = it.lParam;
}

// Asks the parent for callback fields (TVN_GETDISPINFOA); the text lands in `text`.
void dispInfo(HWND hwnd, Tree& t, int slot, UINT mask, std::string* text, int* image, int* selImage, int* children) {
    NMTVDISPINFOA di{};
    char buf[kTextMax] = {};
    Item& it = item(t, slot);
    di.item.mask = mask;
    di.item.hItem = handleOf(t, slot);
    di.item.state = it.state;
    di.item.stateMask = 0xFFFF;
    di.item.lParam = it.lParam;
    // The parent may write into this buffer or point pszText at a string of its own. Both are
    // handled after the call.
    di.item.pszText = buf;
    di.item.cchTextMax = kTextMax;
    // Preloaded with the stored values, so a field the parent leaves alone comes back as it was.
    di.item.iImage = it.image;
    di.item.iSelectedImage = it.selectedImage;
    notifyParent(hwnd, di.hdr, TVN_GETDISPINFOA);
    // The notice may have deleted the item or moved the table, so `it` is not used from here on.
    // If the item is gone, the caller's outputs keep the values they were given beforehand.
    int s = slotOf(t, di.item.hItem);
    if (s < 0)
        return;
    std::string got;
    if ((mask & TVIF_TEXT) && di.item.pszText && di.item.pszText != LPSTR_TEXTCALLBACKA) {
        const char* p = di.item.pszText;
        // The tree's own buffer is read up to 259 characters and a string of the parent's up to
        // 4096, so a missing terminator cannot make the read run on without end.
        got.assign(p, strnlen(p, p == buf ? kTextMax - 1 : 4096));
    }
    if (text)
        *text = got;
    if (image)
        *image = di.item.iImage;
    if (selImage)
        *selImage = di.item.iSelectedImage;
    if (children)
        *children = di.item.cChildren;
    // The parent asks for its answer to be kept, which ends further questions. A field is stored
    // only if it is still a callback field, so a value set by message during the notice is not
    // overwritten.
    if (di.item.mask & TVIF_DI_SETITEM) {
        Item& keep = item(t, s);
        if ((mask & TVIF_TEXT) && keep.textCallback) {
            keep.text = got;
            keep.textCallback = false;
            // The stored label has not been measured yet.
            keep.labelWidth = -1;
        }
        if ((mask & TVIF_IMAGE) && keep.image == I_IMAGECALLBACK)
            keep.image = di.item.iImage;
        if ((mask & TVIF_SELECTEDIMAGE) && keep.selectedImage == I_IMAGECALLBACK)
            keep.selectedImage = di.item.iSelectedImage;
        if ((mask & TVIF_CHILDREN) && keep.cChildren == I_CHILDRENCALLBACK)
            keep.cChildren = di.item.cChildren;
    }
}

// For callback text this sends a notification, so callers have to expect the tree to have changed
// on return. If the item is deleted meanwhile, the result is empty.
std::string textOf(HWND hwnd, Tree& t, int slot) {
    if (!item(t, slot).textCallback)
        return item(t, slot).text;
    std::string s;
    dispInfo(hwnd, t, slot, TVIF_TEXT, &s, nullptr, nullptr, nullptr);
    return s;
}

// The stored count wins over the real list. A parent can thus set cChildren to 1 on an empty item,
// get a button, and insert the children when TVN_ITEMEXPANDINGA arrives.
bool hasChildren(HWND hwnd, Tree& t, int slot) {
    Item& it = item(t, slot);
    if (it.cChildren == kChildrenUnset)
        return !it.children.empty();
    if (it.cChildren == I_CHILDRENCALLBACK) {
        // Stays 0 when the item disappears during the question, so it then counts as childless.
        int c = 0;
        dispInfo(hwnd, t, slot, TVIF_CHILDREN, nullptr, nullptr, nullptr, &c);
        return c != 0;
    }
    return it.cChildren != 0;
}

// ---- rows, metrics, scroll bars ------------------------------------------------------------

void addRows(Tree& t, const std::vector<int>& level) {
    // Each item goes in before its children, and a collapsed item hides its whole branch. With A
    // expanded over B and C, followed by D, the rows are A, B, C, D; with A collapsed they are A,
    // D.
    for (int s : level) {
        t.rows.push_back(s);
        if (item(t, s).state & TVIS_EXPANDED)
            addRows(t, item(t, s).children);
    }
}

// Returns the cached list itself. Loops that call the parent on the way, as in paint and onChar,
// take a copy, because a rebuild rewrites this vector.
std::vector<int>& rows(Tree& t) {
    if (t.rowsDirty) {
        t.rows.clear();
        addRows(t, t.roots);
        t.rowsDirty = false;
    }
    return t.rows;
}

// Searches from the top. The result is -1 for an item inside a collapsed branch.
int rowOf(Tree& t, int slot) {
    auto& r = rows(t);
    auto it = std::find(r.begin(), r.end(), slot);
    return it == r.end() ? -1 : static_cast<int>(it - r.begin());
}

HFONT fontOf(const Tree& t) { return t.font ? t.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

int textHeight(HWND hwnd, const Tree& t) {
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, fontOf(t));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return tm.tmHeight;
}

// A height set by TVM_SETITEMHEIGHT is used as it is. Otherwise the taller of text plus 2 and icon
// counts, made even: text of 15 gives 17, which beats a 16 pixel icon and is rounded up to 18.
int itemHeight(HWND hwnd, const Tree& t) {
    if (t.itemHeight > 0)
        return t.itemHeight;
    int cx = 0, cy = 0;
    if (t.images)
        ImageList_GetIconSize(t.images, &cx, &cy);
    int h = std::max(textHeight(hwnd, t) + 2, cy);
    return h + (h & 1);  // even, as the control keeps it
}

int imageWidth(const Tree& t) {
    int cx = 0, cy = 0;
    if (t.images && ImageList_GetIconSize(t.images, &cx, &cy))
        return cx;
    return 0;
}

// Counts whole rows only: 100 pixels at 16 per row make 6. A window lower than one row gives 0, so
// callers that page or scroll by this number raise it to at least 1.
int visibleRows(HWND hwnd, Tree& t) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    return std::max(0, static_cast<int>(rc.bottom) / std::max(1, itemHeight(hwnd, t)));
}

// x where the item's icon starts (before horizontal scrolling), for a tree of style `s`.
int itemLeft(DWORD s, Tree& t, int slot) {
    int level = depthOf(t, slot);
    // Top-level items get a column of their own for lines or a button. With an indent of 19, an
    // item at depth 1 then starts at 38 rather than 19.
    if ((s & TVS_LINESATROOT) && (s & (TVS_HASLINES | TVS_HASBUTTONS)))
        ++level;
    return level * t.indent;
}

int itemLeft(HWND hwnd, Tree& t, int slot) { return itemLeft(styleOf(hwnd), t, slot); }

// Measures with the tree's font. An empty string is 0 wide without asking GDI.
int textWidth(HWND hwnd, Tree& t, const std::string& s) {
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, fontOf(t));
    SIZE sz{0, 0};
    if (!s.empty())
        GetTextExtentPoint32A(dc, s.data(), static_cast<int>(s.size()), &sz);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return sz.cx;
}

// The label's width, measured once per text and font.
int labelWidth(HWND hwnd, Tree& t, int slot) {
    Item& it = item(t, slot);
    if (it.labelWidth >= 0 && !it.textCallback)
        return it.labelWidth;
    int w = textWidth(hwnd, t, textOf(hwnd, t, slot));
    // textOf may have called the parent, so the item is read again rather than through `it`. If
    // the parent had its answer kept, the text is stored by now and its width can be cached.
    if (item(t, slot).alive && !item(t, slot).textCallback)
        item(t, slot).labelWidth = w;
    return w;
}

// Needed when the font changes, because the cached widths belong to the old one.
void forgetWidths(Tree& t) {
    for (Item& it : t.slots)
        it.labelWidth = -1;
}

// Where the parts of one row lie after scrolling, shared by painting, hit testing and the placing
// of the label edit so that they agree.
struct RowGeometry {
    int top = 0;
    int buttonX = 0;  // centre of the button column
    int iconX = 0;
    RECT text{};  // the label's box (highlight), client coordinates
};

// Takes the label as an argument, so the edit box can be sized for text still being typed. With
// topRow 2, row 5 and height 16, top is 48. With left 38 and indent 19, buttonX is 28. A 16 pixel
// icon puts the text box at 57, and a 40 pixel label ends it at 101.
RowGeometry geometry(HWND hwnd, Tree& t, int slot, int row, const std::string& label) {
    RowGeometry g;
    int h = itemHeight(hwnd, t);
    g.top = (row - t.topRow) * h;
    int left = itemLeft(hwnd, t, slot) - t.xScroll;
    g.buttonX = left - t.indent / 2 - 1;
    g.iconX = left;
    int tx = left + (t.images ? imageWidth(t) + kIconGap : 0);
    g.text = RECT{tx, g.top, tx + textWidth(hwnd, t, label) + 2 * kTextPad, g.top + h};
    return g;
}

// Covers all rows and not just those in view, so the horizontal range stays the same during
// vertical scrolling. Stored labels come from the width cache, while callback labels ask the
// parent each time.
int widestRow(HWND hwnd, Tree& t, DWORD s) {
    int widest = 0;
    const int icon = t.images ? imageWidth(t) + kIconGap : 0;
    for (int slot : rows(t))
        widest = std::max<int>(widest, itemLeft(s, t, slot) + icon + labelWidth(hwnd, t, slot) + 2 * kTextPad);
    return widest;
}

// Sets both bars from the rows and clamps the scroll positions. Showing or hiding
// a bar changes the client area the other values depend on, so the values are
// worked out again until no bar changes.
void updateBars(HWND hwnd, Tree& t) {
    if (t.updatingBars)
        return;
    t.updatingBars = true;
    // Cleared before the work, so a change made by the parent during measuring marks the layout
    // again for a later pass.
    t.layoutDirty = false;
    const DWORD s = styleOf(hwnd);
    const int n = static_cast<int>(rows(t).size());
    const bool sideways = !(s & (TVS_NOSCROLL | TVS_NOHSCROLL));
    const int widest = sideways ? widestRow(hwnd, t, s) : 0;
    // Suppose 10 rows just fit, but a label is too wide. Pass one shows the horizontal bar, which
    // takes height. Pass two sees fewer rows and shows the vertical bar. Pass three works out the
    // values for the final size. The limit also ends a case where the bars would keep switching
    // each other.
    for (int pass = 0; pass < 3; ++pass) {
        int vis = visibleRows(hwnd, t);
        // With 10 rows and 6 visible, the top row can be at most 4, which leaves no empty space
        // below the last item. This is done even for a tree without scroll bars.
        t.topRow = std::clamp(t.topRow, 0, std::max(0, n - vis));
        if (s & TVS_NOSCROLL)
            break;
        bool toggled = false;
        // With range 0 to n - 1 and page `vis`, the native bar stops at n - vis, the same limit as
        // the clamp above.
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, n - 1), static_cast<UINT>(vis), t.topRow, 0};
        SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
        bool needV = n > vis;
        // Compared with the style the window has now, so the bar is switched only when it really
        // has to change.
        if (needV != ((styleOf(hwnd) & WS_VSCROLL) != 0)) {
            ShowScrollBar(hwnd, SB_VERT, needV);
            toggled = true;
        }
        if (sideways) {
            RECT rc;
            GetClientRect(hwnd, &rc);
            // The client area is read after the vertical bar was switched, so its width is already
            // taken into account here.
            t.xScroll = std::clamp(t.xScroll, 0, std::max(0, widest - static_cast<int>(rc.right)));
            SCROLLINFO hi{sizeof hi, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, widest - 1),
                          static_cast<UINT>(std::max<LONG>(0, rc.right)), t.xScroll, 0};
            SetScrollInfo(hwnd, SB_HORZ, &hi, TRUE);
            bool needH = widest > rc.right;
            if (needH != ((styleOf(hwnd) & WS_HSCROLL) != 0)) {
                ShowScrollBar(hwnd, SB_HORZ, needH);
                toggled = true;
            }
        }
        // No bar changed, so the client area is the one the values were computed for.
        if (!toggled)
            break;
    }
    t.updatingBars = false;
}

// Only marks and invalidates, which keeps a batch of inserts cheap. The rows and bars are rebuilt
// by the next reader.
void changed(HWND hwnd, Tree& t) {
    t.rowsDirty = true;
    t.layoutDirty = true;
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Brings the bars and scroll positions up to date when a change left them behind.
void layout(HWND hwnd, Tree& t) {
    if (t.layoutDirty)
        updateBars(hwnd, t);
}

// Works out the bars at once, for changes in size, font, indent or scroll position. It does not
// mark the rows as stale: whoever adds, removes or hides rows must call changed first.
void settle(HWND hwnd, Tree& t) {
    updateBars(hwnd, t);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// ---- expanding, selecting, deleting ----------------------------------------------------------

enum class By { Message, User };

// Expands, collapses or toggles; through a message an item expanded once before sends no
// notifications, as documented: neither for an expansion nor for a collapse, the collapse
// that resets the mark included. Answers whether anything changed.
bool expand(HWND hwnd, Tree& t, int slot, UINT code, By by) {
    if (slot < 0)
        return false;
    // The low two bits hold the action (collapse 1, expand 2, toggle 3), and the higher ones are
    // flags such as TVE_COLLAPSERESET.
    UINT op = code & 3;
    bool open = (item(t, slot).state & TVIS_EXPANDED) != 0;
    if (op == TVE_TOGGLE)
        op = open ? TVE_COLLAPSE : TVE_EXPAND;
    if (op != TVE_EXPAND && op != TVE_COLLAPSE)
        return false;
    if (op == TVE_EXPAND && open)
        return false;
    // A closed item still passes when a reset is asked for, because its children have to be
    // deleted all the same.
    if (op == TVE_COLLAPSE && !open && !(code & TVE_COLLAPSERESET))
        return false;
    // An item with a declared count but no children yet gets through, which gives the parent the
    // chance to fill it.
    if (op == TVE_EXPAND && !hasChildren(hwnd, t, slot))
        return false;
    // Decided before the state changes, because the expansion sets the very bit tested here. Both
    // notices below follow this one answer.
    bool quiet = by == By::Message && (item(t, slot).state & TVIS_EXPANDEDONCE);
    HTREEITEM h = handleOf(t, slot);
    if (!quiet) {
        NMTREEVIEWA nm{};
        nm.action = op;
        describe(t, slot, nm.itemNew);
        // A nonzero answer from the parent refuses the change, and nothing has been touched so
        // far.
        if (notifyParent(hwnd, nm.hdr, TVN_ITEMEXPANDINGA))
            return false;
        // The parent often inserts the children in that notice, which can move the table, or it
        // may delete the item.
        slot = slotOf(t, h);
        if (slot < 0)
            return false;
    }
    Item& it = item(t, slot);
    if (op == TVE_EXPAND) {
        it.state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    } else {
        it.state &= ~static_cast<UINT>(TVIS_EXPANDED);
        if (code & TVE_COLLAPSERESET) {
            // With the mark gone, the next expansion notifies again and the parent can fill the
            // branch anew.
            it.state &= ~static_cast<UINT>(TVIS_EXPANDEDONCE);
            // A copy, because each deletion removes an entry from the item's own list.
            std::vector<int> kids = it.children;
            for (int k : kids)
                if (item(t, k).alive)
                    SendMessageA(hwnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(handleOf(t, k)));
        }
    }
    changed(hwnd, t);
    // The scroll values are current when the parent hears of the expansion (it reads them then).
    settle(hwnd, t);
    if (!quiet) {
        slot = slotOf(t, h);
        if (slot >= 0) {
            NMTREEVIEWA nm{};
            nm.action = op;
            describe(t, slot, nm.itemNew);
            notifyParent(hwnd, nm.hdr, TVN_ITEMEXPANDEDA);
        }
    }
    // A collapse that hides the selection selects the collapsed item.
    slot = slotOf(t, h);
    if (slot >= 0 && op == TVE_COLLAPSE && t.caret >= 0 && t.caret != slot) {
        // Looks for the collapsed item among the caret's ancestors. A selection in another branch
        // stays where it is.
        for (int p = item(t, t.caret).parent; p >= 0; p = item(t, p).parent)
            if (p == slot) {
                t.caret = -1;
                SendMessageA(hwnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(h));
                break;
            }
    }
    // Repeated because the notice or the new selection may have changed the rows or the scroll
    // position since.
    settle(hwnd, t);
    return true;
}

void scrollIntoView(HWND hwnd, Tree& t, int slot) {
    layout(hwnd, t);
    // An item in a collapsed branch has no row and cannot be scrolled to. ensureVisible opens the
    // branch first.
    int row = rowOf(t, slot);
    if (row < 0)
        return;
    // At least 1, or a very low window would scroll the item just out of view.
    int vis = std::max(1, visibleRows(hwnd, t));
    // Scrolls by the least amount needed. With topRow 0 and 6 rows visible, row 9 gives topRow 4,
    // so rows 4 to 9 show.
    if (row < t.topRow)
        t.topRow = row;
    else if (row >= t.topRow + vis)
        t.topRow = row - vis + 1;
    // Sideways too, as far as the item's button and label need: a deep item
    // in a narrow tree is otherwise only its lines.
    if (!(styleOf(hwnd) & (TVS_NOSCROLL | TVS_NOHSCROLL))) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        // One indent left of the icon, so the button column is included.
        const int from = std::max(0, itemLeft(hwnd, t, slot) - t.indent);
        const int to = itemLeft(hwnd, t, slot) + (t.images ? imageWidth(t) + kIconGap : 0) + labelWidth(hwnd, t, slot) +
                       2 * kTextPad;
        // If both ends do not fit, the left one wins. With from 19, to 200 and a width of 100, the
        // new position is min(19, 100) = 19, which shows the button and the start of the label.
        if (rc.right > 0 && (from < t.xScroll || to > t.xScroll + rc.right))
            t.xScroll = std::min(from, std::max(0, to - static_cast<int>(rc.right)));
    }
    settle(hwnd, t);
}

// Opens the collapsed ancestors, then scrolls. Expanding can notify the parent, so the item is
// found again by its handle, and nothing is scrolled if it has gone.
void ensureVisible(HWND hwnd, Tree& t, int slot) {
    HTREEITEM h = handleOf(t, slot);
    // Collected before anything is expanded, because the expansions may let the parent change the
    // tree.
    std::vector<int> chain;
    for (int p = item(t, slot).parent; p >= 0; p = item(t, p).parent)
        chain.push_back(p);
    // Runs from the outermost ancestor inwards, so each branch is opened inside one that is
    // already open.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (item(t, *it).alive && !(item(t, *it).state & TVIS_EXPANDED))
            expand(hwnd, t, *it, TVE_EXPAND, By::Message);
    slot = slotOf(t, h);
    if (slot >= 0)
        scrollIntoView(hwnd, t, slot);
}

// Moves the selection with TVN_SELCHANGINGA (which may refuse) and TVN_SELCHANGEDA.
bool select(HWND hwnd, Tree& t, int slot, UINT action) {
    // The current selection is only scrolled into view, and no notice is sent. Slot -1 clears the
    // selection through the normal path below.
    if (slot == t.caret) {
        if (slot >= 0)
            ensureVisible(hwnd, t, slot);
        return true;
    }
    // Both are taken before the first notice and are the only link to the two items once the
    // parent has run.
    HTREEITEM newH = handleOf(t, slot), oldH = handleOf(t, t.caret);
    NMTREEVIEWA nm{};
    nm.action = action;
    describe(t, t.caret, nm.itemOld);
    describe(t, slot, nm.itemNew);
    if (notifyParent(hwnd, nm.hdr, TVN_SELCHANGINGA))
        return false;
    int now = slotOf(t, newH);
    if (slot >= 0 && now < 0)
        return false;  // the item went away meanwhile
    // The old item may have been deleted by the handler, in which case there is no bit to clear.
    int old = slotOf(t, oldH);
    if (old >= 0)
        item(t, old).state &= ~static_cast<UINT>(TVIS_SELECTED);
    // Set before ensureVisible, whose notices may make the parent ask for the selection.
    t.caret = now;
    if (now >= 0) {
        item(t, now).state |= TVIS_SELECTED;
        ensureVisible(hwnd, t, now);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    // ensureVisible may have notified the parent, so the new item is resolved once more before it
    // is described.
    now = slotOf(t, newH);
    NMTREEVIEWA done{};
    done.action = action;
    // Described after the move, so the old item is reported without TVIS_SELECTED and the new one
    // with it.
    describe(t, slotOf(t, oldH), done.itemOld);
    describe(t, now, done.itemNew);
    notifyParent(hwnd, done.hdr, TVN_SELCHANGEDA);
    return true;
}

void endEdit(HWND hwnd, Tree& t, bool cancel);

// Frees an item and its children (children first), each announced by TVN_DELETEITEMA.
void deleteSubtree(HWND hwnd, Tree& t, int slot) {
    HTREEITEM h = handleOf(t, slot);
    // Takes the last child until none is left. The item is resolved again in each round, because
    // the parent hears of every deletion and may change the list in between.
    while (true) {
        int s = slotOf(t, h);
        if (s < 0)
            return;
        if (item(t, s).children.empty())
            break;
        deleteSubtree(hwnd, t, item(t, s).children.back());
    }
    slot = slotOf(t, h);
    // Done while the item is still alive, so the TVN_ENDLABELEDITA sent for the cancelled edit
    // names a valid handle.
    if (t.editItem == slot)
        endEdit(hwnd, t, true);
    slot = slotOf(t, h);
    if (slot < 0)
        return;
    // Handle and lParam are enough for the parent to find and free the data it attached. The item
    // is still in the table, so it can be queried during the notice.
    NMTREEVIEWA nm{};
    nm.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
    nm.itemOld.hItem = h;
    nm.itemOld.lParam = item(t, slot).lParam;
    notifyParent(hwnd, nm.hdr, TVN_DELETEITEMA);
    slot = slotOf(t, h);
    // The handler may have deleted this very item, and freeing its slot twice would give it to two
    // items later.
    if (slot < 0)
        return;
    Item& it = item(t, slot);
    auto& sib = siblingsOf(t, it.parent);
    sib.erase(std::remove(sib.begin(), sib.end(), slot), sib.end());
    // These indices are dropped now, because the slot will be reused and they would then point at
    // an unrelated item.
    if (t.drop == slot)
        t.drop = -1;
    if (t.pressed == slot)
        t.pressed = -1;
    if (t.pendingEdit == slot)
        t.pendingEdit = -1;
    // Clears alive and the generation, so old handles to this slot are refused from here on.
    it = Item{};
    t.freeSlots.push_back(slot);
    --t.count;
}

bool deleteItem(HWND hwnd, Tree& t, HTREEITEM h) {
    // Deletes everything. WM_DESTROY uses this path too.
    if (h == nullptr || h == TVI_ROOT) {
        // Dropped first, so clearing the tree does not move the selection from item to item with a
        // pair of notices each time.
        t.caret = -1;
        // A copy, because deleteSubtree removes entries from the real list.
        std::vector<int> roots = t.roots;
        for (int r : roots)
            if (item(t, r).alive)
                deleteSubtree(hwnd, t, r);
        t.topRow = 0;
        t.xScroll = 0;
        changed(hwnd, t);
        settle(hwnd, t);
        return true;
    }
    int slot = slotOf(t, h);
    if (slot < 0)
        return false;
    // A selection inside the deleted branch moves to a sibling or the parent first.
    bool inside = false;
    for (int c = t.caret; c >= 0; c = item(t, c).parent)
        if (c == slot)
            inside = true;
    if (inside) {
        Item& it = item(t, slot);
        auto& sib = siblingsOf(t, it.parent);
        auto pos = std::find(sib.begin(), sib.end(), slot) - sib.begin();
        // Prefers the next sibling, then the previous one, then the parent. In A, B, C, deleting C
        // (position 2) finds no position 3 and picks B. An only top-level item yields -1, so
        // nothing is selected afterwards.
        int next = pos + 1 < static_cast<long>(sib.size()) ? sib[static_cast<std::size_t>(pos + 1)]
                   : pos > 0                                 ? sib[static_cast<std::size_t>(pos - 1)]
                                                             : it.parent;
        // Cleared by hand because the caret is reset before select runs. The notices for the new
        // selection therefore carry an empty old item.
        item(t, t.caret).state &= ~static_cast<UINT>(TVIS_SELECTED);
        t.caret = -1;
        if (next >= 0)
            select(hwnd, t, next, TVC_UNKNOWN);
    }
    // The selection notices may already have deleted the item.
    slot = slotOf(t, h);
    if (slot >= 0)
        deleteSubtree(hwnd, t, slot);
    // Only marks the layout, so a run of deletions computes the bars once.
    changed(hwnd, t);
    return true;
}

// ---- inserting, reading, writing items -----------------------------------------------------

void applyFields(Item& it, const TVITEMA& in) {
    // Fields whose mask bit is not set keep their value, which lets insertItem and TVM_SETITEMA
    // share this code.
    if (in.mask & TVIF_TEXT) {
        it.labelWidth = -1;
        it.textCallback = in.pszText == LPSTR_TEXTCALLBACKA;
        // A null pointer with TVIF_TEXT set gives an empty label.
        it.text = (!it.textCallback && in.pszText) ? std::string(in.pszText) : std::string();
    }
    if (in.mask & TVIF_IMAGE)
        it.image = in.iImage;
    if (in.mask & TVIF_SELECTEDIMAGE)
        it.selectedImage = in.iSelectedImage;
    if (in.mask & TVIF_PARAM)
        it.lParam = in.lParam;
    if (in.mask & TVIF_CHILDREN)
        it.cChildren = in.cChildren;
    if (in.mask & TVIF_STATE) {
        // The selection and the drop highlight belong to the control, not to the caller.
        UINT mask = in.stateMask & ~static_cast<UINT>(TVIS_SELECTED | TVIS_DROPHILITED);
        // Only the masked bits change. State 0x60 (expanded, expanded once) with mask 0x20 and new
        // state 0 becomes 0x40.
        it.state = (it.state & ~mask) | (in.state & mask);
    }
}

// Returns a fresh live slot, or -1 when the table is full. It may move the table, so no Item
// reference may be held across the call.
int newSlot(Tree& t) {
    int slot;
    if (!t.freeSlots.empty()) {
        slot = t.freeSlots.back();
        t.freeSlots.pop_back();
    } else {
        // The last slot allowed is 1048574, whose slot + 1 just fills the 20 bits of a handle.
        if (t.slots.size() >= kSlotMask)
            return -1;
        t.slots.emplace_back();
        slot = static_cast<int>(t.slots.size()) - 1;
    }
    Item& it = item(t, slot);
    it = Item{};
    it.alive = true;
    // The counter is mapped to 1 to 2047: 2046 gives 2047, and 2047 starts again at 1. Zero is
    // never handed out, as it marks free slots.
    it.generation = g_generation.fetch_add(1) % kGenerations + 1;
    return slot;
}

// Creates the item, finds its place among the siblings and links it there. It fails with null,
// changing nothing, for an unknown parent, and likewise when no slot is left.
HTREEITEM insertItem(HWND hwnd, Tree& t, const TVINSERTSTRUCTA& is) {
    int parent = -1;
    if (is.hParent && is.hParent != TVI_ROOT) {
        parent = slotOf(t, is.hParent);
        if (parent < 0)
            return nullptr;
    }
    // A new item with callback text has no text to compare, so under TVI_SORT it is placed as if
    // its label were empty.
    std::string sortText = (is.item.mask & TVIF_TEXT) && is.item.pszText && is.item.pszText != LPSTR_TEXTCALLBACKA
                               ? std::string(is.item.pszText)
                               : std::string();
    int slot = newSlot(t);
    if (slot < 0)
        return nullptr;
    applyFields(item(t, slot), is.item);
    item(t, slot).parent = parent;
    auto& sib = siblingsOf(t, parent);
    // The end is the fallback, also for a null hInsertAfter or one that is not a child of this
    // parent.
    std::size_t at = sib.size();
    if (is.hInsertAfter == TVI_FIRST) {
        at = 0;
    } else if (is.hInsertAfter == TVI_SORT) {
        at = 0;
        // Passing equal labels keeps the order of arrival: a second "b" inserted into b, c lands
        // between them.
        while (at < sib.size() && lstrcmpiA(textOf(hwnd, t, sib[at]).c_str(), sortText.c_str()) <= 0)
            ++at;
    } else if (is.hInsertAfter != TVI_LAST && is.hInsertAfter) {
        // An unknown handle gives -1, which is in no sibling list, so the item is appended.
        int after = slotOf(t, is.hInsertAfter);
        auto pos = std::find(sib.begin(), sib.end(), after);
        if (pos != sib.end())
            at = static_cast<std::size_t>(pos - sib.begin()) + 1;
    }
    auto& sib2 = siblingsOf(t, parent);  // textOf may have reached the parent window
    // Limited to the current size, because the list may have become shorter while labels were
    // fetched.
    sib2.insert(sib2.begin() + static_cast<std::ptrdiff_t>(std::min(at, sib2.size())), slot);
    ++t.count;
    changed(hwnd, t);
    return handleOf(t, slot);
}

// Fills the fields that out.mask names. Callback text and images are asked for on the way, so the
// item is resolved again after each question and the call fails if it has gone.
BOOL getItem(HWND hwnd, Tree& t, TVITEMA& out) {
    int slot = slotOf(t, out.hItem);
    if (slot < 0)
        return FALSE;
    if (out.mask & TVIF_TEXT) {
        std::string s = textOf(hwnd, t, slot);
        // Without a buffer the text is skipped, and the other fields are still filled in.
        if (out.pszText && out.cchTextMax > 0) {
            // Cut at the buffer on a character boundary, always terminated.
            std::size_t n = std::min<std::size_t>(s.size(), static_cast<std::size_t>(out.cchTextMax) - 1);
            // UTF-8 continuation bytes have the form 10xxxxxx. "aé" is 61 C3 A9. A buffer of 3
            // allows 2 bytes, the next byte would be A9, so the cut moves back to 1 and the result
            // is "a" rather than half a character.
            while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
                --n;
            std::memcpy(out.pszText, s.data(), n);
            out.pszText[n] = 0;
        }
        slot = slotOf(t, out.hItem);
        if (slot < 0)
            return FALSE;
    }
    Item& cur = item(t, slot);
    if (out.mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE)) {
        int img = cur.image, sel = cur.selectedImage;
        // Collects both image fields, so the parent is asked once at most.
        UINT ask = 0;
        if ((out.mask & TVIF_IMAGE) && img == I_IMAGECALLBACK)
            ask |= TVIF_IMAGE;
        if ((out.mask & TVIF_SELECTEDIMAGE) && sel == I_IMAGECALLBACK)
            ask |= TVIF_SELECTEDIMAGE;
        if (ask)
            dispInfo(hwnd, t, slot, ask, nullptr, &img, &sel, nullptr);
        if (out.mask & TVIF_IMAGE)
            out.iImage = img;
        if (out.mask & TVIF_SELECTEDIMAGE)
            out.iSelectedImage = sel;
        slot = slotOf(t, out.hItem);
        if (slot < 0)
            return FALSE;
    }
    Item& now = item(t, slot);
    // A zero state mask asks for every state bit.
    if (out.mask & TVIF_STATE)
        out.state = now.state & (out.stateMask ? out.stateMask : ~0u);
    if (out.mask & TVIF_PARAM)
        out.lParam = now.lParam;
    // Without a set value the real list decides. A callback count is returned as
    // I_CHILDRENCALLBACK itself, and the parent is not asked.
    if (out.mask & TVIF_CHILDREN)
        out.cChildren = now.cChildren == kChildrenUnset ? (now.children.empty() ? 0 : 1) : now.cChildren;
    return TRUE;
}

// The sibling `step` places away, or -1 beyond either end.
int nextOf(Tree& t, int slot, int step) {
    auto& sib = siblingsOf(t, item(t, slot).parent);
    auto pos = std::find(sib.begin(), sib.end(), slot) - sib.begin() + step;
    if (pos < 0 || pos >= static_cast<long>(sib.size()))
        return -1;
    return sib[static_cast<std::size_t>(pos)];
}

// The first switch answers the codes that work without an item, and the second needs a valid one.
// handleOf turns a missing neighbour (-1) into null.
HTREEITEM nextItem(Tree& t, UINT code, HTREEITEM h) {
    int slot = slotOf(t, h);
    switch (code) {
    case TVGN_ROOT: return t.roots.empty() ? nullptr : handleOf(t, t.roots.front());
    case TVGN_CARET: return handleOf(t, t.caret);
    case TVGN_DROPHILITE: return handleOf(t, t.drop);
    case TVGN_FIRSTVISIBLE: {
        auto& r = rows(t);
        return t.topRow < static_cast<int>(r.size()) ? handleOf(t, r[static_cast<std::size_t>(t.topRow)]) : nullptr;
    }
    // The last row of the expanded tree, even if it is scrolled out of view.
    case TVGN_LASTVISIBLE: return rows(t).empty() ? nullptr : handleOf(t, rows(t).back());
    // Null and TVI_ROOT both stand for the invisible root, whose first child is the first
    // top-level item.
    case TVGN_CHILD:
        if (!h || h == TVI_ROOT)
            return t.roots.empty() ? nullptr : handleOf(t, t.roots.front());
        return slot >= 0 && !item(t, slot).children.empty() ? handleOf(t, item(t, slot).children.front()) : nullptr;
    default: break;
    }
    if (slot < 0)
        return nullptr;
    switch (code) {
    case TVGN_NEXT: return handleOf(t, nextOf(t, slot, 1));
    case TVGN_PREVIOUS: return handleOf(t, nextOf(t, slot, -1));
    case TVGN_PARENT: return handleOf(t, item(t, slot).parent);
    // "Visible" means not hidden in a collapsed branch, so rows outside the window count as well.
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        auto& r = rows(t);
        int row = rowOf(t, slot);
        if (row < 0)
            return nullptr;
        row += code == TVGN_NEXTVISIBLE ? 1 : -1;
        return row >= 0 && row < static_cast<int>(r.size()) ? handleOf(t, r[static_cast<std::size_t>(row)]) : nullptr;
    }
    default: return nullptr;
    }
}

// Sorts an item's children: stable, by the callback or case-insensitively by text.
bool sortChildren(HWND hwnd, Tree& t, HTREEITEM parentH, bool recurse, PFNTVCOMPARE cmp, LPARAM sortParam) {
    int parent = (!parentH || parentH == TVI_ROOT) ? -1 : slotOf(t, parentH);
    // Here -1 can mean the root or a handle that is not valid. Only the second is an error.
    if (parentH && parentH != TVI_ROOT && parent < 0)
        return false;
    std::vector<int> order = siblingsOf(t, parent);
    // A snapshot of what the comparison needs, so sorting does not read the tree while the
    // callback may be changing it.
    struct Key {
        int slot;
        LPARAM lp;
        std::string text;
    };
    std::vector<Key> keys;
    // Labels are fetched only for sorting by text. A callback gets the lParam values alone.
    for (int s : order)
        keys.push_back(Key{s, item(t, s).lParam, cmp ? std::string() : textOf(hwnd, t, s)});
    if (cmp)
        std::stable_sort(keys.begin(), keys.end(),
                         [&](const Key& a, const Key& b) { return cmp(a.lp, b.lp, sortParam) < 0; });
    else
        std::stable_sort(keys.begin(), keys.end(),
                         [](const Key& a, const Key& b) { return lstrcmpiA(a.text.c_str(), b.text.c_str()) < 0; });
    // The callback may have changed the tree: keep only what is still a child here.
    if (parent >= 0 && slotOf(t, parentH) < 0)
        return false;
    auto& now = siblingsOf(t, parent);
    std::vector<int> sorted;
    // Keeps the sorted order and drops items that are no longer children here.
    for (auto& k : keys)
        if (std::find(now.begin(), now.end(), k.slot) != now.end())
            sorted.push_back(k.slot);
    // Children that were added meanwhile go to the end, so no item is lost from the list.
    for (int s : now)
        if (std::find(sorted.begin(), sorted.end(), s) == sorted.end())
            sorted.push_back(s);
    now = sorted;
    changed(hwnd, t);
    // Loops over a copy, since the deeper sorts can call the parent, which may change this list.
    if (recurse)
        for (int s : std::vector<int>(now))
            if (item(t, s).alive)
                sortChildren(hwnd, t, handleOf(t, s), true, cmp, sortParam);
    return true;
}

// ---- hit testing -----------------------------------------------------------------------------

int hitTest(HWND hwnd, Tree& t, POINT p, UINT& flags) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    // Outside the client area two flags can be set together, such as above and to the left. No
    // item is reported then.
    flags = 0;
    if (p.y < 0)
        flags |= TVHT_ABOVE;
    if (p.y >= rc.bottom)
        flags |= TVHT_BELOW;
    if (p.x < 0)
        flags |= TVHT_TOLEFT;
    if (p.x >= rc.right)
        flags |= TVHT_TORIGHT;
    if (flags)
        return -1;
    int h = itemHeight(hwnd, t);
    // With topRow 2, y 50 and a height of 16, the row is 2 + 3 = 5.
    int row = t.topRow + p.y / std::max(1, h);
    auto& r = rows(t);
    if (row >= static_cast<int>(r.size())) {
        flags = TVHT_NOWHERE;
        return -1;
    }
    int slot = r[static_cast<std::size_t>(row)];
    RowGeometry g = geometry(hwnd, t, slot, row, textOf(hwnd, t, slot));
    DWORD s = styleOf(hwnd);
    // The same condition as in paintRow. The two must stay alike, so that a click counts as a
    // button hit only where a button is drawn.
    bool button = (s & TVS_HASBUTTONS) && (item(t, slot).parent >= 0 || (s & TVS_LINESATROOT)) &&
                  hasChildren(hwnd, t, slot);
    if (p.x < g.iconX) {
        // Accepts 5 pixels to either side of the centre, one more than the drawn box. The rest of
        // the space before the icon is indent.
        flags = (button && std::abs(p.x - g.buttonX) <= kButtonSize / 2 + 1) ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
    } else if (t.images && p.x < g.iconX + imageWidth(t)) {
        // The small gap after the icon is not included and counts as part of the label.
        flags = TVHT_ONITEMICON;
    } else if (p.x < g.text.right) {
        flags = TVHT_ONITEMLABEL;
    } else {
        flags = TVHT_ONITEMRIGHT;
    }
    return slot;
}

// ---- painting --------------------------------------------------------------------------------

COLORREF bkColour(const Tree& t) { return t.bk == CLR_NONE ? GetSysColor(COLOR_WINDOW) : t.bk; }

// Dotted lines: every other pixel, on a fixed grid so touching lines join.
void dotsH(HDC dc, int x0, int x1, int y, COLORREF c) {
    // The end is exclusive. Testing x + y against the client grid keeps the pattern in step with
    // dotsV, whatever the starting point.
    for (int x = x0; x < x1; ++x)
        if (((x + y) & 1) == 0)
            SetPixel(dc, x, y, c);
}

void dotsV(HDC dc, int x, int y0, int y1, COLORREF c) {
    for (int y = y0; y < y1; ++y)
        if (((x + y) & 1) == 0)
            SetPixel(dc, x, y, c);
}

// Draws one row in layers: lines, button, icon, highlight, text. Later layers cover earlier ones,
// so the order matters.
void paintRow(HWND hwnd, Tree& t, HDC dc, int slot, int row, DWORD s) {
    std::string label = textOf(hwnd, t, slot);
    RowGeometry g = geometry(hwnd, t, slot, row, label);
    int h = itemHeight(hwnd, t);
    int midY = g.top + h / 2;
    const COLORREF lineColour = GetSysColor(COLOR_GRAYTEXT);
    bool atRoot = item(t, slot).parent < 0;
    bool showLines = (s & TVS_HASLINES) && (!atRoot || (s & TVS_LINESATROOT));
    if (showLines) {
        dotsH(dc, g.buttonX, g.iconX, midY, lineColour);
        bool hasNext = nextOf(t, slot, 1) >= 0;
        // A first child has no sibling above but is still joined to its parent, so its line begins
        // at the top of the row. Only the very first top-level item begins at the middle.
        bool hasPrev = nextOf(t, slot, -1) >= 0 || !atRoot;
        // Without a next sibling the line stops at midY + 1, which is exclusive, so the corner
        // pixel is still drawn.
        dotsV(dc, g.buttonX, hasPrev ? g.top : midY, hasNext ? g.top + h : midY + 1, lineColour);
        // The ancestors' lines that continue past this row.
        int col = g.buttonX;
        // Each step up moves one indent to the left. An ancestor's column gets a line only if a
        // later sibling of that ancestor follows further down.
        for (int p = item(t, slot).parent; p >= 0; p = item(t, p).parent) {
            col -= t.indent;
            bool topLevel = item(t, p).parent < 0;
            if (topLevel && !(s & TVS_LINESATROOT))
                break;
            if (nextOf(t, p, 1) >= 0)
                dotsV(dc, col, g.top, g.top + h, lineColour);
        }
    }
    bool button = (s & TVS_HASBUTTONS) && (!atRoot || (s & TVS_LINESATROOT)) && hasChildren(hwnd, t, slot);
    if (button) {
        // With the centre at 28 and midY at 8 this is 24 to 33 by 4 to 13, or 9 pixels each way as
        // the right and bottom edges are exclusive.
        RECT box{g.buttonX - kButtonSize / 2, midY - kButtonSize / 2, g.buttonX + kButtonSize / 2 + 1,
                 midY + kButtonSize / 2 + 1};
        // The box is filled so that the dotted lines do not show through it.
        HBRUSH bk = CreateSolidBrush(bkColour(t));
        FillRect(dc, &box, bk);
        DeleteObject(bk);
        FrameRect(dc, &box, GetSysColorBrush(COLOR_GRAYTEXT));
        RECT minus{g.buttonX - 2, midY, g.buttonX + 3, midY + 1};
        FillRect(dc, &minus, GetSysColorBrush(COLOR_WINDOWTEXT));
        // The horizontal stroke is already there, and the vertical one makes it a plus for a
        // closed item.
        if (!(item(t, slot).state & TVIS_EXPANDED)) {
            RECT plus{g.buttonX, midY - 2, g.buttonX + 1, midY + 3};
            FillRect(dc, &plus, GetSysColorBrush(COLOR_WINDOWTEXT));
        }
    }
    // While a drop target is marked, the selection is drawn as an ordinary row, so just one item
    // stands out.
    bool selected = slot == t.caret && t.drop < 0;
    bool drop = slot == t.drop;
    if (t.images) {
        int img = selected ? item(t, slot).selectedImage : item(t, slot).image;
        if (img == I_IMAGECALLBACK) {
            // Both start at 0, which is the image drawn if the item vanishes during the question.
            int a = 0, b = 0;
            dispInfo(hwnd, t, slot, selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE, nullptr, &a, &b, nullptr);
            img = selected ? b : a;
        }
        int cx = 0, cy = 0;
        ImageList_GetIconSize(t.images, &cx, &cy);
        UINT style = ILD_TRANSPARENT;
        // A cut item's icon is ghosted: half way to the background.
        if (item(t, slot).state & TVIS_CUT)
            style |= ILD_BLEND50;
        // Centred in the row: a 16 pixel icon in a 20 pixel row starts 2 pixels down.
        ImageList_DrawEx(t.images, img, dc, g.iconX, g.top + (h - cy) / 2, 0, 0, CLR_NONE, bkColour(t), style);
    }
    bool focusShown = t.focused || (s & TVS_SHOWSELALWAYS);
    COLORREF text = t.textColour == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : t.textColour;
    if ((selected && focusShown) || drop) {
        // The drop target and a focused selection use the highlight colours. TVS_SHOWSELALWAYS
        // keeps an unfocused selection visible in the button colours.
        bool strong = drop || t.focused;
        FillRect(dc, &g.text, GetSysColorBrush(strong ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        text = GetSysColor(strong ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
    }
    if (slot == t.editItem)
        return;  // the edit box stands over the label
    SetTextColor(dc, text);
    SetBkMode(dc, TRANSPARENT);
    RECT tr = g.text;
    tr.left += kTextPad;
    DrawTextA(dc, label.c_str(), static_cast<int>(label.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// Fills the whole client area itself, because WM_ERASEBKGND leaves the background alone.
void paint(HWND hwnd, Tree& t, HDC dc) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    HBRUSH bk = CreateSolidBrush(bkColour(t));
    FillRect(dc, &rc, bk);
    DeleteObject(bk);
    HGDIOBJ oldFont = SelectObject(dc, fontOf(t));
    DWORD s = styleOf(hwnd);
    // A copy, because callback labels reach the parent, which may cause the row list to be rebuilt
    // during the loop.
    auto r = rows(t);
    // One more than the whole rows, for the row cut off at the bottom edge.
    int vis = visibleRows(hwnd, t) + 1;
    for (int row = t.topRow; row < static_cast<int>(r.size()) && row < t.topRow + vis; ++row)
        if (item(t, r[static_cast<std::size_t>(row)]).alive)
            paintRow(hwnd, t, dc, r[static_cast<std::size_t>(row)], row, s);
    SelectObject(dc, oldFont);
}

// ---- label editing ---------------------------------------------------------------------------

// The "Edit" class's own procedure, under every label edit.
std::atomic<WNDPROC> g_editProc{nullptr};

// Stands in front of the "Edit" procedure to catch Enter, Escape and the loss of focus. Everything
// else goes on to the original procedure.
LRESULT CALLBACK labelEditProc(HWND edit, UINT msg, WPARAM wp, LPARAM lp) {
    HWND tree = GetParent(edit);
    Tree* t = tree ? treeOf(tree) : nullptr;
    WNDPROC prev = g_editProc.load();
    if (!prev)
        return DefWindowProcA(edit, msg, wp, lp);
    // The tree has already let go of this edit, or not yet adopted it, so its messages get plain
    // treatment. This covers those sent while it is being destroyed.
    if (!t || t->edit != edit)
        return CallWindowProcA(prev, edit, msg, wp, lp);
    switch (msg) {
    // Keeps a dialog from taking Enter and Escape for its default and cancel buttons.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | CallWindowProcA(prev, edit, msg, wp, lp);
    case WM_KEYDOWN:
        if (wp == VK_RETURN || wp == VK_ESCAPE) {
            // endEdit destroys this window, so the message must not be passed on afterwards.
            endEdit(tree, *t, wp == VK_ESCAPE);
            return 0;
        }
        break;
    case WM_CHAR:
        // The characters that belong to the two keys are dropped as well, since the key press has
        // dealt with them.
        if (wp == VK_RETURN || wp == VK_ESCAPE)
            return 0;
        break;
    case WM_KILLFOCUS: {
        // The original procedure runs first, while the window still exists. It can report
        // EN_KILLFOCUS to the tree, which ends the edit there, so the next line checks that this
        // edit is still current.
        LRESULT r = CallWindowProcA(prev, edit, msg, wp, lp);
        if (t->edit == edit)
            endEdit(tree, *t, false);
        return r;
    }
    default: break;
    }
    return CallWindowProcA(prev, edit, msg, wp, lp);
}

// The edit covers the label and grows with its text, within the client area.
void placeEdit(HWND hwnd, Tree& t, int slot, HWND edit) {
    int row = rowOf(t, slot);
    if (row < 0)
        return;
    // Measures what has been typed so far, not the stored label. The extra byte for the terminator
    // is removed again below.
    int n = GetWindowTextLengthA(edit);
    std::string typed(static_cast<std::size_t>(n) + 1, '\0');
    GetWindowTextA(edit, typed.data(), n + 1);
    typed.resize(static_cast<std::size_t>(n));
    RowGeometry g = geometry(hwnd, t, slot, row, typed);
    RECT rc;
    GetClientRect(hwnd, &rc);
    // A 40 pixel label has a 44 pixel box and gets an edit of 60, which leaves room for the next
    // characters.
    int width = std::max<int>(g.text.right - g.text.left + 16, 40);
    // Stops at the right edge of the client area but stays at least 40 wide. With 30 pixels left
    // it is 40 and runs past the edge.
    width = std::min<int>(width, std::max<int>(40, rc.right - g.text.left));
    MoveWindow(edit, g.text.left - 1, g.text.top, width, g.text.bottom - g.text.top, TRUE);
}

// Creates the edit hidden, lets the parent refuse it, and only then shows it. The result is null
// if the item is gone, the window cannot be created or the parent says no.
HWND beginEdit(HWND hwnd, Tree& t, int slot) {
    if (slot < 0)
        return nullptr;
    // One edit at a time: an earlier one is cancelled and its text is not kept.
    if (t.edit)
        endEdit(hwnd, t, true);
    HTREEITEM h = handleOf(t, slot);
    ensureVisible(hwnd, t, slot);
    slot = slotOf(t, h);
    if (slot < 0)
        return nullptr;
    std::string label = textOf(hwnd, t, slot);
    // The edit exists before TVN_BEGINLABELEDITA, so the parent can limit and filter it.
    HWND edit = CreateWindowExA(0, "Edit", label.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | ES_LEFT, 0, 0, 10, 10,
                                hwnd, nullptr, nullptr, nullptr);
    if (!edit)
        return nullptr;
    SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(fontOf(t)), FALSE);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    // Has to be set before the procedure is replaced, because labelEditProc steps in only for the
    // edit recorded here.
    t.edit = edit;
    t.editItem = slot;
    // The call returns the procedure that was there before, which labelEditProc then calls.
    g_editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(labelEditProc)));
    placeEdit(hwnd, t, slot, edit);
    NMTVDISPINFOA di{};
    di.item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_TEXT;
    di.item.hItem = h;
    di.item.state = item(t, slot).state;
    di.item.lParam = item(t, slot).lParam;
    // The record needs a writable pointer, so the parent gets a copy to work on.
    std::string copy = label;
    di.item.pszText = copy.data();
    di.item.cchTextMax = static_cast<int>(copy.size()) + 1;
    bool refused = notifyParent(hwnd, di.hdr, TVN_BEGINLABELEDITA) != 0;
    // Besides refusing, the parent may have deleted the item or ended the edit during the notice.
    if (refused || slotOf(t, h) < 0 || t.edit != edit) {
        // Cleared before the window is destroyed, so losing the focus is not taken as a finished
        // edit.
        if (t.edit == edit) {
            t.edit = nullptr;
            t.editItem = -1;
        }
        DestroyWindow(edit);
        return nullptr;
    }
    ShowWindow(edit, SW_SHOW);
    SetFocus(edit);
    InvalidateRect(hwnd, nullptr, TRUE);
    return edit;
}

// Ends the edit in a fixed order: read the text, forget the edit, ask the parent, store the text,
// then destroy the window. `cancel` drops the text but still notifies the parent.
void endEdit(HWND hwnd, Tree& t, bool cancel) {
    if (!t.edit || t.ending)
        return;
    t.ending = true;
    HWND edit = t.edit;
    int slot = t.editItem;
    int n = GetWindowTextLengthA(edit);
    // The parent may change the text in place, up to cchTextMax (MAX_PATH at least).
    const int room = std::max(n + 1, static_cast<int>(MAX_PATH));
    std::vector<char> buffer(static_cast<std::size_t>(room), '\0');
    GetWindowTextA(edit, buffer.data(), n + 1);
    HTREEITEM h = slot >= 0 && item(t, slot).alive ? handleOf(t, slot) : nullptr;
    // The buffer now holds all that is needed, so from here messages from the edit no longer find
    // a current edit.
    t.edit = nullptr;
    t.editItem = -1;
    if (h) {
        NMTVDISPINFOA di{};
        di.item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_TEXT;
        di.item.hItem = h;
        di.item.lParam = item(t, slot).lParam;
        di.item.state = item(t, slot).state;
        // A null text tells the parent that the edit was cancelled.
        di.item.pszText = cancel ? nullptr : buffer.data();
        di.item.cchTextMax = cancel ? 0 : room;
        LRESULT keep = notifyParent(hwnd, di.hdr, TVN_ENDLABELEDITA);
        // The parent may have filled the buffer to its end, so a terminator is forced before it is
        // read as a string.
        buffer.back() = '\0';
        std::string text(buffer.data());
        int now = slotOf(t, h);
        // The new label is kept only if the parent answered nonzero and the item survived the
        // notice. It also replaces callback text.
        if (!cancel && keep && now >= 0) {
            item(t, now).text = text;
            item(t, now).textCallback = false;
            item(t, now).labelWidth = -1;
        }
    }
    // Asked before the window goes. The tree takes the focus back only if the edit had it, so a
    // click into another window is not undone.
    bool hadFocus = GetFocus() == edit;
    DestroyWindow(edit);
    if (hadFocus)
        SetFocus(hwnd);
    // Reset only after the edit is destroyed and the focus has moved, since both can lead back
    // here.
    t.ending = false;
    changed(hwnd, t);
    settle(hwnd, t);
}

// ---- drag images ------------------------------------------------------------------------------

HIMAGELIST createDragImage(HWND hwnd, Tree& t, int slot) {
    // Draws icon and label into an off-screen bitmap and hands its pixels to a new one-image list.
    // With a 16 pixel icon and a 40 pixel label the width is 16 + 3 + 44 = 63.
    std::string label = textOf(hwnd, t, slot);
    int iw = imageWidth(t), ih = 0;
    if (t.images) {
        int cx;
        ImageList_GetIconSize(t.images, &cx, &ih);
    }
    int h = std::max(itemHeight(hwnd, t), ih);
    int tw = textWidth(hwnd, t, label) + 2 * kTextPad;
    int w = (t.images ? iw + kIconGap : 0) + tw;
    if (w <= 0 || h <= 0)
        return nullptr;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    // A negative height makes the bitmap top-down, so the first pixel in memory is the top left
    // one.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bm)
        return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    RECT all{0, 0, w, h};
    HBRUSH bk = CreateSolidBrush(bkColour(t));
    FillRect(dc, &all, bk);
    DeleteObject(bk);
    if (t.images)
        ImageList_DrawEx(t.images, item(t, slot).image, dc, 0, (h - ih) / 2, 0, 0, CLR_NONE, 0, ILD_TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, fontOf(t));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, t.textColour == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : t.textColour);
    RECT tr{(t.images ? iw + kIconGap : 0) + kTextPad, 0, w, h};
    DrawTextA(dc, label.c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The font and the bitmap are deselected before the context and the bitmap are deleted.
    SelectObject(dc, oldFont);
    SelectObject(dc, old);
    DeleteDC(dc);
    std::vector<uint32_t> px(static_cast<std::size_t>(w) * h);
    const auto* src = static_cast<const uint32_t*>(bits);
    // GDI text and fills do not maintain the alpha byte, so every pixel is made opaque: 0x00123456
    // becomes 0xFF123456. This copy has to come before DeleteObject, which frees `bits`.
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = 0xFF000000u | (src[i] & 0x00FFFFFF);
    DeleteObject(bm);
    return imageListFromPixels(w, h, std::move(px));
}

// ---- input --------------------------------------------------------------------------------------

void sendBeginDrag(HWND hwnd, Tree& t, int slot, POINT at, bool right) {
    NMTREEVIEWA nm{};
    nm.action = 0;
    describe(t, slot, nm.itemNew);
    // The place of the original press and not the current mouse position.
    nm.ptDrag = at;
    notifyParent(hwnd, nm.hdr, right ? TVN_BEGINRDRAGA : TVN_BEGINDRAGA);
}

void onButtonDown(HWND hwnd, Tree& t, LPARAM lp, bool right) {
    // A click elsewhere in the tree accepts the text typed so far.
    if (t.edit)
        endEdit(hwnd, t, false);
    // A waiting label edit from the click before is called off by any new press.
    KillTimer(hwnd, kEditTimer);
    t.pendingEdit = -1;
    if (GetFocus() != hwnd)
        SetFocus(hwnd);
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    UINT flags;
    int slot = hitTest(hwnd, t, p, flags);
    // A button press toggles at once. It takes no capture, so the release is ignored and neither a
    // click nor a selection follows.
    if (!right && slot >= 0 && (flags & TVHT_ONITEMBUTTON)) {
        expand(hwnd, t, slot, TVE_TOGGLE, By::User);
        return;
    }
    // The space right of the label counts as part of the item only with TVS_FULLROWSELECT.
    t.pressed = (slot >= 0 && (flags & (TVHT_ONITEM | ((styleOf(hwnd) & TVS_FULLROWSELECT) ? TVHT_ONITEMRIGHT : 0))))
                    ? slot
                    : -1;
    t.rightPress = right;
    t.pressAt = p;
    // Taken even when no item was hit, so the release arrives here and the click is still
    // reported.
    SetCapture(hwnd);
    // A press on a selected label may become a label edit when no double click follows.
    if (!right && t.pressed >= 0 && t.pressed == t.caret && (flags & TVHT_ONITEMLABEL) &&
        (styleOf(hwnd) & TVS_EDITLABELS))
        t.pendingEdit = t.pressed;
}

void onMouseMove(HWND hwnd, Tree& t, LPARAM lp) {
    if (t.pressed < 0 || GetCapture() != hwnd)
        return;
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    // Small movements within the system's drag distance still count as a click.
    if (std::abs(p.x - t.pressAt.x) <= GetSystemMetrics(SM_CXDRAG) &&
        std::abs(p.y - t.pressAt.y) <= GetSystemMetrics(SM_CYDRAG))
        return;
    // Copied first, because ReleaseCapture sends WM_CAPTURECHANGED, which clears the press.
    int slot = t.pressed;
    bool right = t.rightPress;
    // The press is used up, so the release that follows selects nothing and opens no edit.
    t.pressed = -1;
    t.pendingEdit = -1;
    ReleaseCapture();
    if (!(styleOf(hwnd) & TVS_DISABLEDRAGDROP))
        sendBeginDrag(hwnd, t, slot, t.pressAt, right);
}

void onButtonUp(HWND hwnd, Tree& t, LPARAM lp, bool right) {
    // Ignores releases without a press of the same button here, such as those after a button
    // toggle or a drag.
    if (GetCapture() != hwnd || right != t.rightPress)
        return;
    int slot = t.pressed;
    t.pressed = -1;
    ReleaseCapture();
    HTREEITEM h = handleOf(t, slot);
    if (right) {
        // If the parent does not handle the right click, the context menu message follows, with
        // the point in screen coordinates.
        if (!notifySimple(hwnd, NM_RCLICK)) {
            POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            ClientToScreen(hwnd, &p);
            SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(p.x, p.y));
        }
        return;
    }
    // As the common control does: the click is told before the selection moves.
    if (notifySimple(hwnd, NM_CLICK))
        return;
    // NM_CLICK may have changed the tree. With no item under the press, h is null and the
    // selection stays.
    int now = slotOf(t, h);
    if (now >= 0)
        select(hwnd, t, now, TVC_BYMOUSE);
    // Waits out the double-click time, so a second click can still cancel the edit. pendingEdit is
    // set only if the item was already selected at the press.
    if (t.pendingEdit >= 0 && t.pendingEdit == slotOf(t, h))
        SetTimer(hwnd, kEditTimer, GetDoubleClickTime(), nullptr);
}

// The class has CS_DBLCLKS, so the second press of a quick pair arrives here and not in
// onButtonDown.
void onDoubleClick(HWND hwnd, Tree& t, LPARAM lp) {
    KillTimer(hwnd, kEditTimer);
    t.pendingEdit = -1;
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    UINT flags;
    int slot = hitTest(hwnd, t, p, flags);
    // Two quick clicks on a button are two toggles, not a double click on the item.
    if (slot >= 0 && (flags & TVHT_ONITEMBUTTON)) {
        expand(hwnd, t, slot, TVE_TOGGLE, By::User);
        return;
    }
    HTREEITEM h = handleOf(t, slot);
    // A nonzero answer means the parent has dealt with it, so the item is not toggled.
    if (notifySimple(hwnd, NM_DBLCLK))
        return;
    slot = slotOf(t, h);
    if (slot >= 0 && (flags & TVHT_ONITEM))
        expand(hwnd, t, slot, TVE_TOGGLE, By::User);
}

void onKeyDown(HWND hwnd, Tree& t, WPARAM vk) {
    NMTVKEYDOWN kd{};
    kd.wVKey = static_cast<WORD>(vk);
    // Sent before the rows are read, so changes the parent makes for the key are already in the
    // list. The answer is not used.
    notifyParent(hwnd, kd.hdr, TVN_KEYDOWN);
    auto& r = rows(t);
    if (r.empty())
        return;
    int row = t.caret >= 0 ? rowOf(t, t.caret) : -1;
    int vis = std::max(1, visibleRows(hwnd, t));
    int target = -1;
    switch (vk) {
    case VK_UP: target = row < 0 ? 0 : std::max(0, row - 1); break;
    case VK_DOWN: target = row < 0 ? 0 : std::min(static_cast<int>(r.size()) - 1, row + 1); break;
    // Paging moves one row less than a page, so one row stays in view for orientation: with 6
    // visible rows, row 10 goes to row 5.
    case VK_PRIOR: target = std::max(0, row - vis + 1); break;
    case VK_NEXT: target = std::min(static_cast<int>(r.size()) - 1, std::max(row, 0) + vis - 1); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = static_cast<int>(r.size()) - 1; break;
    case VK_LEFT:
        if (t.caret < 0)
            return;
        // The first press closes an open item, and the next one goes up to the parent.
        if (item(t, t.caret).state & TVIS_EXPANDED)
            expand(hwnd, t, t.caret, TVE_COLLAPSE, By::User);
        else if (item(t, t.caret).parent >= 0)
            select(hwnd, t, item(t, t.caret).parent, TVC_BYKEYBOARD);
        return;
    case VK_RIGHT:
        if (t.caret < 0)
            return;
        // The counterpart of VK_LEFT: open the item first, then step to its first child.
        if (!(item(t, t.caret).state & TVIS_EXPANDED))
            expand(hwnd, t, t.caret, TVE_EXPAND, By::User);
        else if (!item(t, t.caret).children.empty())
            select(hwnd, t, item(t, t.caret).children.front(), TVC_BYKEYBOARD);
        return;
    case VK_ADD:
        if (t.caret >= 0)
            expand(hwnd, t, t.caret, TVE_EXPAND, By::User);
        return;
    case VK_SUBTRACT:
        if (t.caret >= 0)
            expand(hwnd, t, t.caret, TVE_COLLAPSE, By::User);
        return;
    case VK_F2:
        if ((styleOf(hwnd) & TVS_EDITLABELS) && t.caret >= 0)
            beginEdit(hwnd, t, t.caret);
        return;
    case VK_RETURN: notifySimple(hwnd, NM_RETURN); return;
    default: return;
    }
    // Reached only by the keys that move by rows. The others have returned above.
    if (target >= 0 && target < static_cast<int>(r.size()))
        select(hwnd, t, r[static_cast<std::size_t>(target)], TVC_BYKEYBOARD);
}

// Typing a letter selects the next visible item whose label starts with it.
void onChar(HWND hwnd, Tree& t, WPARAM ch) {
    // Only printable ASCII takes part, so Enter, Escape and Backspace are not looked up.
    if (ch < 0x20 || ch > 0x7E)
        return;
    auto r = rows(t);
    if (r.empty())
        return;
    int start = t.caret >= 0 ? rowOf(t, t.caret) : -1;
    char want = static_cast<char>(std::tolower(static_cast<int>(ch)));
    for (std::size_t n = 1; n <= r.size(); ++n) {
        // Starts after the caret and wraps around, so the caret's own row is tried last. With 5
        // rows and the caret at 3 the order is 4, 0, 1, 2, 3. Without a caret it begins at row 0.
        int row = static_cast<int>((static_cast<std::size_t>(start + 1) + n - 1) % r.size());
        std::string s = textOf(hwnd, t, r[static_cast<std::size_t>(row)]);
        if (!s.empty() && std::tolower(static_cast<unsigned char>(s[0])) == want) {
            select(hwnd, t, r[static_cast<std::size_t>(row)], TVC_BYKEYBOARD);
            return;
        }
    }
}

void onVScroll(HWND hwnd, Tree& t, WPARAM wp) {
    int n = static_cast<int>(rows(t).size());
    int vis = std::max(1, visibleRows(hwnd, t));
    int top = t.topRow;
    switch (LOWORD(wp)) {
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    case SB_PAGEUP: top -= vis; break;
    case SB_PAGEDOWN: top += vis; break;
    case SB_TOP: top = 0; break;
    // One past the end on purpose: the clamp below brings it to the last possible top row.
    case SB_BOTTOM: top = n; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: top = static_cast<short>(HIWORD(wp)); break;
    default: return;
    }
    top = std::clamp(top, 0, std::max(0, n - vis));
    if (top == t.topRow)
        return;
    t.topRow = top;
    // The edit window does not move with the rows, so its text is accepted before the scroll is
    // shown.
    if (t.edit)
        endEdit(hwnd, t, false);
    settle(hwnd, t);
}

void onHScroll(HWND hwnd, Tree& t, WPARAM wp) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    int x = t.xScroll;
    switch (LOWORD(wp)) {
    case SB_LINELEFT: x -= 8; break;
    case SB_LINERIGHT: x += 8; break;
    case SB_PAGELEFT: x -= rc.right; break;
    case SB_PAGERIGHT: x += rc.right; break;
    case SB_LEFT: x = 0; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: x = static_cast<short>(HIWORD(wp)); break;
    default: return;
    }
    // Only the lower limit is applied here. updateBars knows the widest row and clamps the upper
    // end.
    x = std::max(0, x);
    if (x == t.xScroll)
        return;
    t.xScroll = x;
    settle(hwnd, t);
}

// ---- the procedure ------------------------------------------------------------------------------

// Messages that only add, remove, sort or read items leave the layout for the next
// message that shows or reads it; every other message sees it up to date.
bool leavesLayout(UINT msg, WPARAM wp) {
    switch (msg) {
    case TVM_INSERTITEMA:
    case TVM_DELETEITEM:
    case TVM_SETITEMA:
    case TVM_GETITEMA:
    case TVM_GETITEMSTATE:
    case TVM_GETCOUNT:
    case TVM_SORTCHILDREN:
    case TVM_SORTCHILDRENCB:
    case WM_DESTROY:
    case WM_NCDESTROY: return true;
    // The first visible row depends on the clamped scroll position. The other codes read the tree
    // or the row list, which is rebuilt on demand.
    case TVM_GETNEXTITEM: return wp != TVGN_FIRSTVISIBLE;
    default: return false;
    }
}

// Answers the TVM_* messages. Handles arrive from outside and go through slotOf, so a stale one
// makes the message fail. The result -1 means "not handled", which treeProc turns into 0.
LRESULT treeMessage(HWND hwnd, Tree& t, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case TVM_INSERTITEMA:
        return lp ? reinterpret_cast<LRESULT>(insertItem(hwnd, t, *reinterpret_cast<const TVINSERTSTRUCTA*>(lp))) : 0;
    case TVM_DELETEITEM: return deleteItem(hwnd, t, reinterpret_cast<HTREEITEM>(lp));
    case TVM_EXPAND: {
        int slot = slotOf(t, reinterpret_cast<HTREEITEM>(lp));
        if (slot < 0)
            return FALSE;
        return expand(hwnd, t, slot, static_cast<UINT>(wp), By::Message);
    }
    case TVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lp);
        if (!r)
            return FALSE;
        HTREEITEM h;
        // The caller passes the item's handle in the first bytes of the RECT that receives the
        // answer. It must be read before the rectangle is written.
        std::memcpy(&h, r, sizeof h);
        int slot = slotOf(t, h);
        int row = slot >= 0 ? rowOf(t, slot) : -1;
        if (row < 0)
            return FALSE;
        RowGeometry g = geometry(hwnd, t, slot, row, textOf(hwnd, t, slot));
        // Nonzero asks for the label's box alone, and zero for the full width of the row.
        if (wp) {
            *r = g.text;
        } else {
            RECT rc;
            GetClientRect(hwnd, &rc);
            *r = RECT{0, g.top, rc.right, g.top + itemHeight(hwnd, t)};
        }
        return TRUE;
    }
    case TVM_GETCOUNT: return t.count;
    case TVM_GETINDENT: return t.indent;
    case TVM_SETINDENT:
        // At least 13, so the 9 pixel button keeps some room in its column.
        t.indent = std::max(static_cast<int>(wp), kButtonSize + 4);
        settle(hwnd, t);
        return 0;
    case TVM_GETIMAGELIST: return reinterpret_cast<LRESULT>(wp == TVSIL_STATE ? t.stateImages : t.images);
    case TVM_SETIMAGELIST: {
        HIMAGELIST& slot = wp == TVSIL_STATE ? t.stateImages : t.images;
        HIMAGELIST old = slot;
        slot = reinterpret_cast<HIMAGELIST>(lp);
        // Row height and label positions depend on the image size. The old list goes back to the
        // caller, who still owns it.
        settle(hwnd, t);
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM: return reinterpret_cast<LRESULT>(nextItem(t, static_cast<UINT>(wp), reinterpret_cast<HTREEITEM>(lp)));
    case TVM_SELECTITEM: {
        auto h = reinterpret_cast<HTREEITEM>(lp);
        int slot = slotOf(t, h);
        // Null is allowed and clears the selection or drop mark, but a handle that no longer
        // resolves is refused.
        if (h && slot < 0)
            return FALSE;
        switch (wp) {
        case TVGN_CARET: return select(hwnd, t, slot, TVC_UNKNOWN);
        case TVGN_DROPHILITE:
            // The state bit moves along with the index, so TVM_GETITEMSTATE reports the drop mark
            // on one item only.
            if (t.drop >= 0)
                item(t, t.drop).state &= ~static_cast<UINT>(TVIS_DROPHILITED);
            t.drop = slot;
            if (slot >= 0)
                item(t, slot).state |= TVIS_DROPHILITED;
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        case TVGN_FIRSTVISIBLE: {
            if (slot < 0)
                return FALSE;
            ensureVisible(hwnd, t, slot);
            slot = slotOf(t, h);
            int row = slot >= 0 ? rowOf(t, slot) : -1;
            if (row < 0)
                return FALSE;
            // Only a wish, which settle clamps: with 10 rows and 6 visible, asking for row 8 gives
            // a top row of 4.
            t.topRow = row;
            settle(hwnd, t);
            return TRUE;
        }
        default: return FALSE;
        }
    }
    case TVM_GETITEMA: return lp ? getItem(hwnd, t, *reinterpret_cast<TVITEMA*>(lp)) : FALSE;
    case TVM_SETITEMA: {
        auto* in = reinterpret_cast<const TVITEMA*>(lp);
        int slot = in ? slotOf(t, in->hItem) : -1;
        if (slot < 0)
            return FALSE;
        applyFields(item(t, slot), *in);
        // A new label, state or child count can alter the rows and the widest one, so the layout
        // is marked and left for later.
        changed(hwnd, t);
        return TRUE;
    }
    case TVM_EDITLABELA: return reinterpret_cast<LRESULT>(beginEdit(hwnd, t, slotOf(t, reinterpret_cast<HTREEITEM>(lp))));
    case TVM_ENDEDITLABELNOW:
        if (!t.edit)
            return FALSE;
        endEdit(hwnd, t, wp != 0);
        return TRUE;
    case TVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(t.edit);
    case TVM_GETVISIBLECOUNT: return visibleRows(hwnd, t);
    case TVM_HITTEST: {
        auto* ht = reinterpret_cast<TVHITTESTINFO*>(lp);
        if (!ht)
            return 0;
        int slot = hitTest(hwnd, t, ht->pt, ht->flags);
        ht->hItem = handleOf(t, slot);
        return reinterpret_cast<LRESULT>(ht->hItem);
    }
    case TVM_CREATEDRAGIMAGE: {
        int slot = slotOf(t, reinterpret_cast<HTREEITEM>(lp));
        return slot >= 0 ? reinterpret_cast<LRESULT>(createDragImage(hwnd, t, slot)) : 0;
    }
    case TVM_SORTCHILDREN: return sortChildren(hwnd, t, reinterpret_cast<HTREEITEM>(lp), wp != 0, nullptr, 0);
    case TVM_SORTCHILDRENCB: {
        auto* cb = reinterpret_cast<const TVSORTCB*>(lp);
        if (!cb || !cb->lpfnCompare)
            return FALSE;
        return sortChildren(hwnd, t, cb->hParent, wp != 0, cb->lpfnCompare, cb->lParam);
    }
    case TVM_ENSUREVISIBLE: {
        int slot = slotOf(t, reinterpret_cast<HTREEITEM>(lp));
        if (slot < 0)
            return FALSE;
        ensureVisible(hwnd, t, slot);
        return TRUE;
    }
    case TVM_GETTOOLTIPS:
        // Created on first request. Whatever window is stored in `tips` when the tree goes away is
        // destroyed with it.
        if (!t.tips && !(styleOf(hwnd) & TVS_NOTOOLTIPS))
            t.tips = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "Static", "", WS_POPUP | WS_BORDER | SS_NOPREFIX,
                                     0, 0, 0, 0, hwnd, nullptr, nullptr, nullptr);
        return reinterpret_cast<LRESULT>(t.tips);
    case TVM_SETTOOLTIPS: {
        HWND old = t.tips;
        t.tips = reinterpret_cast<HWND>(wp);
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_SETITEMHEIGHT: {
        // The height in effect until now, also when it was derived from font and images.
        int old = itemHeight(hwnd, t);
        // Zero and negative values, such as the documented -1, go back to the derived height.
        t.itemHeight = static_cast<int>(wp) > 0 ? static_cast<int>(wp) : 0;
        settle(hwnd, t);
        return old;
    }
    case TVM_GETITEMHEIGHT: return itemHeight(hwnd, t);
    case TVM_SETBKCOLOR: {
        COLORREF old = t.bk;
        t.bk = static_cast<COLORREF>(lp);
        InvalidateRect(hwnd, nullptr, TRUE);
        // Widened with its sign, so CLR_NONE (0xFFFFFFFF) is returned as -1 in 64 bits too.
        return static_cast<LRESULT>(static_cast<int>(old));
    }
    case TVM_GETBKCOLOR: return static_cast<LRESULT>(static_cast<int>(t.bk));
    case TVM_SETTEXTCOLOR: {
        COLORREF old = t.textColour;
        t.textColour = static_cast<COLORREF>(lp);
        InvalidateRect(hwnd, nullptr, TRUE);
        return static_cast<LRESULT>(static_cast<int>(old));
    }
    case TVM_GETTEXTCOLOR: return static_cast<LRESULT>(static_cast<int>(t.textColour));
    // Unlike most item messages, this one has the handle in wParam and the mask of wanted bits in
    // lParam.
    case TVM_GETITEMSTATE: {
        int slot = slotOf(t, reinterpret_cast<HTREEITEM>(wp));
        return slot >= 0 ? static_cast<LRESULT>(item(t, slot).state & static_cast<UINT>(lp)) : 0;
    }
    default: return -1;
    }
}

// Creates and frees the Tree, brings the layout up to date where a message needs it, and passes
// each message to its handler.
LRESULT CALLBACK treeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Tree* tp = treeOf(hwnd);
    if (!tp) {
        // Messages before WM_NCCREATE find no state and get the default treatment, as do any after
        // WM_NCDESTROY.
        if (msg == WM_NCCREATE) {
            tp = new Tree;
            SetWindowLongPtrA(hwnd, kStateOffset, reinterpret_cast<LONG_PTR>(tp));
        }
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    Tree& t = *tp;
    if (!leavesLayout(msg, wp))
        layout(hwnd, t);
    if (msg >= TV_FIRST && msg < TV_FIRST + 0x100) {
        LRESULT r = treeMessage(hwnd, t, msg, wp, lp);
        // Unhandled messages return 0 to the caller. For the colour messages -1 is a real answer,
        // CLR_NONE, and has to pass through.
        return r == -1 && msg != TVM_GETBKCOLOR && msg != TVM_GETTEXTCOLOR && msg != TVM_SETBKCOLOR &&
                       msg != TVM_SETTEXTCOLOR
                   ? 0
                   : r;
    }
    switch (msg) {
    case WM_NCDESTROY:
        // The tips window may already be gone, since the system destroys owned windows together
        // with their owner.
        if (t.tips && IsWindow(t.tips))
            DestroyWindow(t.tips);
        // Cleared before the delete, so a message sent later finds null and not a freed Tree.
        SetWindowLongPtrA(hwnd, kStateOffset, 0);
        delete tp;
        return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_DESTROY:
        // Every item is announced gone while the parent can still hear it.
        if (t.edit)
            endEdit(hwnd, t, true);
        // Sends TVN_DELETEITEMA for every item, which is the parent's chance to free the data
        // behind each lParam.
        deleteItem(hwnd, t, TVI_ROOT);
        return 0;
    // Says the background is done. paint fills it together with the rows, which avoids a flash of
    // empty window.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        layout(hwnd, t);
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (dc)
            paint(hwnd, t, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        if (wp)
            paint(hwnd, t, reinterpret_cast<HDC>(wp));
        return 0;
    case WM_SIZE: settle(hwnd, t); return 0;
    case WM_SETFONT:
        t.font = reinterpret_cast<HFONT>(wp);
        // Has to come before settle, or the bars would be computed from widths of the old font.
        forgetWidths(t);
        settle(hwnd, t);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(t.font);
    case WM_SETFOCUS:
        t.focused = true;
        InvalidateRect(hwnd, nullptr, TRUE);
        notifySimple(hwnd, NM_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        t.focused = false;
        InvalidateRect(hwnd, nullptr, TRUE);
        notifySimple(hwnd, NM_KILLFOCUS);
        return 0;
    // Asks a dialog to leave the arrow keys and characters to the tree instead of using them to
    // move between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN: onButtonDown(hwnd, t, lp, false); return 0;
    case WM_RBUTTONDOWN: onButtonDown(hwnd, t, lp, true); return 0;
    case WM_MOUSEMOVE: onMouseMove(hwnd, t, lp); return 0;
    case WM_LBUTTONUP: onButtonUp(hwnd, t, lp, false); return 0;
    case WM_RBUTTONUP: onButtonUp(hwnd, t, lp, true); return 0;
    case WM_LBUTTONDBLCLK: onDoubleClick(hwnd, t, lp); return 0;
    // Also sent by the tree's own ReleaseCapture, which is why the mouse handlers copy `pressed`
    // first.
    case WM_CAPTURECHANGED: t.pressed = -1; return 0;
    case WM_TIMER:
        if (wp == kEditTimer) {
            KillTimer(hwnd, kEditTimer);
            int slot = t.pendingEdit;
            t.pendingEdit = -1;
            // Time has passed since the click, so the item must still be alive and selected.
            if (slot >= 0 && slot == t.caret && item(t, slot).alive)
                beginEdit(hwnd, t, slot);
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_KEYDOWN: onKeyDown(hwnd, t, wp); return 0;
    case WM_CHAR: onChar(hwnd, t, wp); return 0;
    case WM_VSCROLL: onVScroll(hwnd, t, wp); return 0;
    case WM_HSCROLL: onHScroll(hwnd, t, wp); return 0;
    case WM_MOUSEWHEEL: {
        // One notch is WHEEL_DELTA (120) and moves three rows, so 240 scrolls up by 6. The
        // division drops anything less than a full notch.
        int steps = GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA;
        int top = t.topRow - 3 * steps;
        // Goes through onVScroll for its clamping at the end and its handling of an open edit.
        // Negative values are cut to 0 here, because the position travels as an unsigned word.
        onVScroll(hwnd, t, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(std::max(0, top))));
        return 0;
    }
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_COMMAND:
        // Sent by the edit before it shows changed text, so the box grows along with the typing.
        if (t.edit && reinterpret_cast<HWND>(lp) == t.edit && HIWORD(wp) == EN_UPDATE && t.editItem >= 0)
            placeEdit(hwnd, t, t.editItem, t.edit);
        // The label's edit losing the focus ends the edit with its text.
        else if (t.edit && reinterpret_cast<HWND>(lp) == t.edit && HIWORD(wp) == EN_KILLFOCUS)
            endEdit(hwnd, t, false);
        return 0;
    default: return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

}  // namespace

void registerTreeViewClass(WindowManager& m) {
    // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive, and kTreeExtra reserves the room for
    // the Tree pointer.
    addBuiltinClass(m, WC_TREEVIEWA, CS_DBLCLKS, treeProc, kTreeExtra, nullptr);
}

}  // namespace lh::win32

extern "C" {

// Nothing to do here: the tree view class is registered by registerTreeViewClass.
void WINAPI InitCommonControls(void) {}

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    // Only the pointer and the structure size are checked. The classes asked for make no
    // difference to the answer.
    if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

}  // extern "C"
