// The built-in "ComboBox" class as a drop-down list: a field showing the
// selected string with an arrow button, and a pop-up list ("ComboLBox") that
// opens below it. Every style behaves as CBS_DROPDOWNLIST (no edit part).
// The window's height as created is the height of the open list, as dialog
// templates give it; the field itself takes the height of one line of its font.
// Notifications go to the parent as WM_COMMAND.
#include "combobox_p.h"
#include "crt/crt.h"
#include "win32/combobox.h"
#include "window_p.h"
#include "win32/dialog.h"
#include "win32/gdi.h"
#include "win32/resources.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace lh::win32 {

namespace {

// Runs a drop-down list as two windows that share one ComboState. comboProc creates the state at
// WM_NCCREATE, keeps its pointer in the field window's extra bytes and frees it at WM_NCDESTROY;
// listProc finds it through the owner handle stored in the pop-up. The pop-up holds the mouse
// capture while open, but the keyboard focus stays with the field, whose keys go to listKey or
// fieldKey depending on whether a list is open. User choices pass through choose, which notifies
// the parent, while selection messages from the program change sel silently.
constexpr int kStateOffset = 0;
constexpr int kComboExtra = 8;
constexpr int kListOwnerOffset = 0;
constexpr int kListExtra = 8;
constexpr char kListClass[] = "ComboLBox";
// Strings a combo box holds at most; CB_ADDSTRING answers CB_ERRSPACE beyond.
constexpr std::size_t kMaxItems = 32767;
// Lines the open list shows when the window was created with no room for any.
constexpr int kDefaultVisibleItems = 8;

struct ComboItem {
    std::string text;
    LPARAM data = 0;
};

// sel is -1 or a valid index, and code that adds or removes items must keep it so, since getText
// indexes with it directly. list is non-null only while the pop-up is open. The font belongs to
// whoever sent WM_SETFONT and is not deleted here.
struct ComboState {
    std::vector<ComboItem> items;
    int sel = -1;
    HFONT font = nullptr;
    int listHeight = 0;  // the height asked for at creation: the open list's room
    int itemHeight = 0;  // 0 until measured
    bool focused = false;
    // The open list, its highlighted line and its first visible line.
    HWND list = nullptr;
    int hot = -1;
    int top = 0;
};

// Null before WM_NCCREATE and again once WM_NCDESTROY has cleared the slot, so callers outside
// comboProc must test it.
ComboState* stateOf(HWND hwnd) { return reinterpret_cast<ComboState*>(GetWindowLongPtrA(hwnd, kStateOffset)); }
DWORD styleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }
int count(const ComboState& c) { return static_cast<int>(c.items.size()); }

// The message is sent, not posted, so the parent's handler runs before this returns and may send
// messages back to the combo box. State has to be consistent before each call.
void notify(HWND hwnd, WORD code) {
    if (HWND parent = GetParent(hwnd))
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

// Measures once and caches the result until WM_SETFONT resets it. A font 13 pixels high gives 15;
// the floor of 8 gives at least 10, even when no metrics could be read.
int itemHeight(HWND hwnd, ComboState& c) {
    if (c.itemHeight > 0)
        return c.itemHeight;
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = c.font ? SelectObject(dc, c.font) : nullptr;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    c.itemHeight = std::max<int>(tm.tmHeight, 8) + 2;
    return c.itemHeight;
}

// The field is one line of text with room for the sunken border.
void fitField(HWND hwnd, ComboState& c) {
    RECT wr;
    GetWindowRect(hwnd, &wr);
    // A 15-pixel line gives a field 21 high. The width stays as it was.
    SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, itemHeight(hwnd, c) + 6,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The parent may set colours in the DC and return a brush, which remains its own and is not
// deleted. paintList passes the combo box's handle too, so the parent sees the same control for
// both windows.
HBRUSH fieldBrush(HWND hwnd, HDC dc) {
    HWND parent = GetParent(hwnd);
    LRESULT r = parent ? SendMessageA(parent, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc),
                                      reinterpret_cast<LPARAM>(hwnd))
                       : 0;
    return r ? reinterpret_cast<HBRUSH>(r) : GetSysColorBrush(COLOR_WINDOW);
}

void drawArrow(HDC dc, const RECT& r, bool enabled) {
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2 + 1;
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    // LineTo leaves out its end point, so the rows are 7, 5, 3 and 1 pixels wide and form a
    // triangle pointing down.
    for (int i = 0; i < 4; ++i) {
        MoveToEx(dc, cx - 3 + i, cy - 2 + i, nullptr);
        LineTo(dc, cx + 4 - i, cy - 2 + i);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void paintField(HWND hwnd, ComboState& c, HDC dc) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    bool enabled = IsWindowEnabled(hwnd) != 0;
    HBRUSH bg = fieldBrush(hwnd, dc);
    // BF_ADJUST shrinks rc to the inside of the border, and the button and text rectangles below
    // are measured from that.
    DrawEdge(dc, &rc, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    FillRect(dc, &rc, bg);
    int buttonWidth = std::min<int>(GetSystemMetrics(SM_CXVSCROLL), rc.right - rc.left);
    RECT button{rc.right - buttonWidth, rc.top, rc.right, rc.bottom};
    FillRect(dc, &button, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = button;
    DrawEdge(dc, &edge, c.list ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    drawArrow(dc, button, enabled);
    RECT text{rc.left + 1, rc.top + 1, button.left - 1, rc.bottom - 1};
    // While the list is open the highlight is shown there, so the field drops its own.
    bool highlight = c.focused && !c.list && enabled;
    if (highlight)
        FillRect(dc, &text, GetSysColorBrush(COLOR_HIGHLIGHT));
    if (c.sel >= 0 && c.sel < count(c)) {
        HGDIOBJ old = c.font ? SelectObject(dc, c.font) : nullptr;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : highlight ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT t{text.left + 2, text.top, text.right, text.bottom};
        DrawTextA(dc, c.items[static_cast<std::size_t>(c.sel)].text.c_str(), -1, &t,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        if (old)
            SelectObject(dc, old);
    }
    if (highlight)
        DrawFocusRect(dc, &text);
}

int visibleLines(HWND hwnd, ComboState& c) {
    int h = itemHeight(hwnd, c);
    RECT wr;
    GetWindowRect(hwnd, &wr);
    // Room is what the creation height leaves below the field, less 2 for the list's border. With
    // 100 asked for, a field of 21 and lines of 15, 77 pixels hold 5 lines. If not even one fits,
    // the default applies; the result is then cut to the item count but never below 1.
    int room = c.listHeight - (wr.bottom - wr.top) - 2;
    int lines = room >= h ? room / h : kDefaultVisibleItems;
    return std::max(1, std::min(lines, count(c)));
}

void keepHotVisible(HWND hwnd, ComboState& c) {
    int lines = visibleLines(hwnd, c);
    if (c.hot >= 0 && c.hot < c.top)
        c.top = c.hot;
    if (c.hot >= c.top + lines)
        c.top = c.hot - lines + 1;
    c.top = std::clamp(c.top, 0, std::max(0, count(c) - lines));
}

void closeList(HWND hwnd, ComboState& c) {
    if (!c.list)
        return;
    HWND list = c.list;
    // Cleared before the window goes away. listProc then no longer recognises the pop-up, so the
    // capture change caused here posts no second close, and a nested closeList returns at once.
    c.list = nullptr;
    if (GetCapture() == list)
        ReleaseCapture();
    DestroyWindow(list);
    InvalidateRect(hwnd, nullptr, TRUE);
    notify(hwnd, CBN_CLOSEUP);
}

void openList(HWND hwnd, ComboState& c) {
    if (c.list || !IsWindowEnabled(hwnd))
        return;
    // Sent before anything is measured, so a parent that fills the list in its handler gets a
    // pop-up sized for the new items.
    notify(hwnd, CBN_DROPDOWN);
    RECT wr;
    GetWindowRect(hwnd, &wr);
    // An empty list still opens, one blank line high.
    int lines = count(c) ? visibleLines(hwnd, c) : 1;
    c.hot = c.sel;
    c.top = 0;
    keepHotVisible(hwnd, c);
    c.list = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kListClass, "", WS_POPUP | WS_BORDER, wr.left,
                             wr.bottom, wr.right - wr.left, lines * itemHeight(hwnd, c) + 2, hwnd, nullptr, nullptr,
                             nullptr);
    if (!c.list)
        return;
    // Messages that arrive during creation find no owner yet and go to the default handler.
    SetWindowLongPtrA(c.list, kListOwnerOffset, reinterpret_cast<LONG_PTR>(hwnd));
    // Shown without activation, because the field losing the focus would close the list again.
    ShowWindow(c.list, SW_SHOWNOACTIVATE);
    // With the capture, presses anywhere outside reach listProc, which closes the list on them.
    SetCapture(c.list);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Makes `index` the selection as the user does: with CBN_SELCHANGE when it changed.
void choose(HWND hwnd, ComboState& c, int index) {
    if (count(c) == 0)
        return;
    // Callers may pass an index past either end. Down on the last of 5 items asks for 5, gets 4,
    // and ends without a notification because nothing changed.
    index = std::clamp(index, 0, count(c) - 1);
    if (index == c.sel)
        return;
    c.sel = index;
    InvalidateRect(hwnd, nullptr, TRUE);
    // Sent after sel is stored, so a CB_GETCURSEL from the handler reads the new value.
    notify(hwnd, CBN_SELCHANGE);
}

// The open list's line under a client point of the list, or -1.
int lineAt(HWND list, ComboState& c, HWND combo, LPARAM lp) {
    RECT rc;
    GetClientRect(list, &rc);
    // The coordinates are signed: under capture the mouse can be left of or above the list, and
    // 0xFFFB means -5.
    POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    if (!PtInRect(&rc, p))
        return -1;
    // With top 3 and lines of 15, y = 32 falls on item 3 + 2 = 5. The blank area under the last
    // item gives -1.
    int line = c.top + (p.y - rc.top) / itemHeight(combo, c);
    return line < count(c) ? line : -1;
}

void paintList(HWND list, HWND combo, ComboState& c, HDC dc) {
    RECT rc;
    GetClientRect(list, &rc);
    FillRect(dc, &rc, fieldBrush(combo, dc));
    HGDIOBJ old = c.font ? SelectObject(dc, c.font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    int h = itemHeight(combo, c);
    for (int i = c.top, y = rc.top; i < count(c) && y < rc.bottom; ++i, y += h) {
        RECT line{rc.left, y, rc.right, y + h};
        bool hot = i == c.hot;
        if (hot)
            FillRect(dc, &line, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT t{line.left + 3, line.top, line.right - 2, line.bottom};
        DrawTextA(dc, c.items[static_cast<std::size_t>(i)].text.c_str(), -1, &t,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    if (old)
        SelectObject(dc, old);
}

LRESULT CALLBACK listProc(HWND list, UINT msg, WPARAM wp, LPARAM lp) {
    HWND combo = reinterpret_cast<HWND>(GetWindowLongPtrA(list, kListOwnerOffset));
    ComboState* cp = combo ? stateOf(combo) : nullptr;
    // Passes on messages for a pop-up that has no owner yet or that closeList has already let go
    // of, so the code below can rely on a live state.
    if (!cp || cp->list != list)
        return DefWindowProcA(list, msg, wp, lp);
    ComboState& c = *cp;
    switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(list, &ps))
            paintList(list, combo, c, dc);
        EndPaint(list, &ps);
        return 0;
    }
    // A click must not activate the pop-up, which would take the focus from the field.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_MOUSEMOVE: {
        int line = lineAt(list, c, combo, lp);
        // Leaving the lines keeps the last highlight, so Enter still has something to take.
        if (line >= 0 && line != c.hot) {
            c.hot = line;
            InvalidateRect(list, nullptr, TRUE);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
        // A press outside the list closes it unchanged; inside, the release chooses.
        if (lineAt(list, c, combo, lp) < 0) {
            RECT rc;
            GetClientRect(list, &rc);
            POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
            // lineAt also gives -1 for blank space inside the list, so the point is tested again:
            // only a press truly outside closes.
            if (!PtInRect(&rc, p))
                closeList(combo, c);
        }
        return 0;
    case WM_LBUTTONUP: {
        int line = lineAt(list, c, combo, lp);
        // The release of the click that opened the list lands on the field, outside the pop-up,
        // and is ignored here, so the list stays open. Dragging onto a line before releasing
        // chooses it in one go.
        if (line < 0)
            return 0;
        // The list closes first, so the parent gets CBN_CLOSEUP before CBN_SELCHANGE.
        closeList(combo, c);
        choose(combo, c, line);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        int lines = visibleLines(combo, c);
        // One notch is one line and the delta is signed: a notch up at top 3 gives 2. The
        // highlight does not move.
        c.top = std::clamp(c.top - static_cast<short>(HIWORD(wp)) / WHEEL_DELTA, 0, std::max(0, count(c) - lines));
        InvalidateRect(list, nullptr, TRUE);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the capture or it was released elsewhere. The close is posted so
        // that the pop-up is not destroyed in the middle of its own message.
        if (reinterpret_cast<HWND>(lp) != list)
            PostMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
        return 0;
    default: return DefWindowProcA(list, msg, wp, lp);
    }
}

// Keys while the list is open move its highlight; Enter takes it, Escape drops it.
bool listKey(HWND hwnd, ComboState& c, WPARAM key) {
    // Movement changes only hot, not sel, so Escape and F4 leave the selection as it was and the
    // parent hears nothing of the keys in between.
    int n = count(c), lines = visibleLines(hwnd, c);
    int hot = c.hot;
    switch (key) {
    case VK_UP: hot = hot < 0 ? 0 : hot - 1; break;
    case VK_DOWN: hot = hot + 1; break;
    // A page is one line less than what is visible, so one line stays in view as context: from 2
    // with 5 lines, Page Down goes to 6.
    case VK_PRIOR: hot -= lines - 1; break;
    case VK_NEXT: hot += lines - 1; break;
    case VK_HOME: hot = 0; break;
    case VK_END: hot = n - 1; break;
    case VK_RETURN: {
        // Read before closing, because the parent's CBN_CLOSEUP handler runs in between.
        int chosen = c.hot;
        closeList(hwnd, c);
        if (chosen >= 0)
            choose(hwnd, c, chosen);
        return true;
    }
    case VK_ESCAPE:
    case VK_F4: closeList(hwnd, c); return true;
    default: return false;
    }
    if (n > 0) {
        c.hot = std::clamp(hot, 0, n - 1);
        keepHotVisible(hwnd, c);
        InvalidateRect(c.list, nullptr, TRUE);
    }
    return true;
}

// With the list closed each key selects at once and notifies the parent. choose clamps the index,
// so nothing here has to check the ends; with no selection, Down turns -1 into 0.
void fieldKey(HWND hwnd, ComboState& c, WPARAM key) {
    int sel = c.sel;
    switch (key) {
    case VK_UP:
    case VK_LEFT: choose(hwnd, c, sel < 0 ? 0 : sel - 1); break;
    case VK_DOWN:
    case VK_RIGHT: choose(hwnd, c, sel + 1); break;
    case VK_PRIOR: choose(hwnd, c, sel - (visibleLines(hwnd, c) - 1)); break;
    case VK_NEXT: choose(hwnd, c, sel + visibleLines(hwnd, c) - 1); break;
    case VK_HOME: choose(hwnd, c, 0); break;
    case VK_END: choose(hwnd, c, count(c) - 1); break;
    case VK_F4: openList(hwnd, c); break;
    default: break;
    }
}

// Folds ASCII letters only; other bytes are compared as they are.
char upper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

// The next string after the selection whose first byte matches the typed character.
void typeAhead(HWND hwnd, ComboState& c, char ch) {
    int n = count(c);
    for (int step = 1; step <= n; ++step) {
        // Starts after the selection and wraps, reaching the selection itself last: with 3
        // selected out of 5, the order is 4, 0, 1, 2, 3. An empty list never enters the loop, so
        // there is no division by zero.
        int i = ((c.sel < 0 ? -1 : c.sel) + step) % n;
        const std::string& t = c.items[static_cast<std::size_t>(i)].text;
        if (!t.empty() && upper(t[0]) == upper(ch)) {
            if (c.list) {
                c.hot = i;
                keepHotVisible(hwnd, c);
                InvalidateRect(c.list, nullptr, TRUE);
            } else {
                choose(hwnd, c, i);
            }
            return;
        }
    }
}

// Searches case-blind from the item after the given index and wraps around to it; an index out of
// range starts at the first item. Without exact, s need only be a prefix, so an empty s matches
// the first item tried.
int findString(const ComboState& c, int after, const char* s, bool exact) {
    if (!s)
        return CB_ERR;
    int n = count(c);
    std::size_t len = std::strlen(s);
    for (int step = 1; step <= n; ++step) {
        int i = ((after < -1 || after >= n ? -1 : after) + step) % n;
        const std::string& t = c.items[static_cast<std::size_t>(i)].text;
        bool match = exact ? _stricmp(t.c_str(), s) == 0 : _strnicmp(t.c_str(), s, len) == 0;
        if (match)
            return i;
    }
    return CB_ERR;
}

LRESULT insertItem(HWND hwnd, ComboState& c, int at, const char* s) {
    if (c.items.size() >= kMaxItems)
        return CB_ERRSPACE;
    // A pointer that is really a small integer must not be read as text; it becomes an empty
    // string, as null does.
    std::string text = s && !IS_INTRESOURCE(s) ? s : "";
    if (at < 0) {
        at = count(c);
        if (styleOf(hwnd) & CBS_SORT) {
            // upper_bound places a string after its equals, so these keep the order they were
            // added in. The search assumes the items are already sorted, which CB_INSERTSTRING
            // does not ensure.
            auto it = std::upper_bound(c.items.begin(), c.items.end(), text, [](const std::string& v, const ComboItem& e) {
                return _stricmp(v.c_str(), e.text.c_str()) < 0;
            });
            at = static_cast<int>(it - c.items.begin());
        }
    } else if (at > count(c)) {
        return CB_ERR;
    }
    c.items.insert(c.items.begin() + at, ComboItem{std::move(text), 0});
    // Keeps the same item selected: with sel 2, an insertion at 1 or 2 moves it to 3.
    if (c.sel >= at)
        ++c.sel;
    if (c.list)
        InvalidateRect(c.list, nullptr, TRUE);
    return at;
}

// The length returned leaves out the terminator, but the copy writes it, so the caller's buffer
// needs one byte more than CB_GETLBTEXTLEN answers.
LRESULT copyText(const ComboState& c, int index, char* out) {
    if (index < 0 || index >= count(c))
        return CB_ERR;
    const std::string& t = c.items[static_cast<std::size_t>(index)].text;
    if (out)
        std::memcpy(out, t.c_str(), t.size() + 1);
    return static_cast<LRESULT>(t.size());
}

// WM_GETTEXT: the selected string, cut before a character that would not fit, terminated.
LRESULT getText(const ComboState& c, WPARAM size, char* out) {
    if (!out || size == 0)
        return 0;
    std::string t = c.sel >= 0 ? c.items[static_cast<std::size_t>(c.sel)].text : std::string();
    std::size_t n = std::min<std::size_t>(t.size(), size - 1);
    // Bytes of the form 10xxxxxx continue a UTF-8 character. For the bytes 61 C3 A9 and a buffer
    // of 3, n starts at 2, where A9 is a continuation, and drops to 1, so only the first letter is
    // copied.
    while (n > 0 && n < t.size() && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(out, t.data(), n);
    out[n] = '\0';
    return static_cast<LRESULT>(n);
}

LRESULT comboMessage(HWND hwnd, ComboState& c, UINT msg, WPARAM wp, LPARAM lp) {
    int index = static_cast<int>(static_cast<INT_PTR>(wp));
    switch (msg) {
    case CB_ADDSTRING: return insertItem(hwnd, c, -1, reinterpret_cast<const char*>(lp));
    // A negative index means the end and is turned into the count here, since insertItem would
    // take it as a request to sort.
    case CB_INSERTSTRING: return insertItem(hwnd, c, index < 0 ? count(c) : index, reinterpret_cast<const char*>(lp));
    case CB_DELETESTRING:
        if (index < 0 || index >= count(c))
            return CB_ERR;
        c.items.erase(c.items.begin() + index);
        // Deleting the selected item leaves no selection; deleting one before it shifts the index
        // down. The parent is not notified.
        if (c.sel == index)
            c.sel = -1;
        else if (c.sel > index)
            --c.sel;
        InvalidateRect(hwnd, nullptr, TRUE);
        return count(c);
    case CB_RESETCONTENT:
        // Closed while the items still exist, so a CBN_CLOSEUP handler can still read the
        // selection.
        closeList(hwnd, c);
        c.items.clear();
        c.sel = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
        return CB_OKAY;
    case CB_GETCOUNT: return count(c);
    case CB_GETCURSEL: return c.sel;
    case CB_SETCURSEL:
        // Out of range clears the selection and answers CB_ERR; never a notification.
        c.sel = index >= 0 && index < count(c) ? index : -1;
        InvalidateRect(hwnd, nullptr, TRUE);
        return c.sel == index ? c.sel : CB_ERR;
    case CB_GETLBTEXT: return copyText(c, index, reinterpret_cast<char*>(lp));
    case CB_GETLBTEXTLEN: return copyText(c, index, nullptr);
    case CB_GETITEMDATA:
        return index >= 0 && index < count(c) ? c.items[static_cast<std::size_t>(index)].data : CB_ERR;
    case CB_SETITEMDATA:
        if (index < 0 || index >= count(c))
            return CB_ERR;
        c.items[static_cast<std::size_t>(index)].data = lp;
        return CB_OKAY;
    case CB_FINDSTRING: return findString(c, index, reinterpret_cast<const char*>(lp), false);
    case CB_FINDSTRINGEXACT: return findString(c, index, reinterpret_cast<const char*>(lp), true);
    case CB_SELECTSTRING: {
        int found = static_cast<int>(findString(c, index, reinterpret_cast<const char*>(lp), false));
        if (found != CB_ERR) {
            c.sel = found;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return found;
    }
    case CB_SHOWDROPDOWN:
        if (wp)
            openList(hwnd, c);
        else
            closeList(hwnd, c);
        return TRUE;
    case CB_GETDROPPEDSTATE: return c.list ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
        auto* r = reinterpret_cast<RECT*>(lp);
        if (!r)
            return CB_ERR;
        GetWindowRect(hwnd, r);
        // The dropped rectangle covers field and list together, counted from the field's top, and
        // is never shorter than the field.
        r->bottom = r->top + std::max<LONG>(c.listHeight, r->bottom - r->top);
        return CB_OKAY;
    }
    case CB_GETITEMHEIGHT: return itemHeight(hwnd, c);
    case CB_SETITEMHEIGHT:
        if (lp <= 0 || lp > 255)
            return CB_ERR;
        // One height serves both the field and the list lines, but only index -1 resizes the field
        // at once. A later WM_SETFONT discards the value and measures again.
        c.itemHeight = static_cast<int>(lp);
        if (index == -1)
            fitField(hwnd, c);
        return CB_OKAY;
    default: return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

LRESULT CALLBACK comboProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    ComboState* cp = stateOf(hwnd);
    if (!cp) {
        if (msg == WM_NCCREATE) {
            cp = new ComboState;
            auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
            // The requested height has to be saved now, because WM_CREATE shrinks the window to
            // one line and visibleLines needs the original.
            cp->listHeight = cs ? cs->cy : 0;
            SetWindowLongPtrA(hwnd, kStateOffset, reinterpret_cast<LONG_PTR>(cp));
            // The scroll bar styles belong to the open list, which scrolls by itself; the
            // field has none.
            DWORD style = styleOf(hwnd);
            if (style & (WS_VSCROLL | WS_HSCROLL))
                SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(style & ~(WS_VSCROLL | WS_HSCROLL)));
        }
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    ComboState& c = *cp;
    switch (msg) {
    case WM_NCDESTROY:
        // The slot is cleared first, so messages caused by destroying the pop-up find no state in
        // listProc. The state itself is freed only after that.
        SetWindowLongPtrA(hwnd, kStateOffset, 0);
        if (c.list)
            DestroyWindow(c.list);
        delete cp;
        return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_CREATE: fitField(hwnd, c); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(hwnd, &ps))
            paintField(hwnd, c, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        if (wp)
            paintField(hwnd, c, reinterpret_cast<HDC>(wp));
        return 0;
    case WM_SETFONT:
        c.font = reinterpret_cast<HFONT>(wp);
        // Forces a new measurement, which fitField then uses for the field's height.
        c.itemHeight = 0;
        fitField(hwnd, c);
        if (LOWORD(lp))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(c.font);
    case WM_GETTEXT: return getText(c, wp, reinterpret_cast<char*>(lp));
    case WM_GETTEXTLENGTH: return c.sel >= 0 ? static_cast<LRESULT>(c.items[static_cast<std::size_t>(c.sel)].text.size()) : 0;
    // There is no free text: the call selects the item that equals the string, ignoring case, and
    // fails without changing anything when there is none.
    case WM_SETTEXT: {
        int found = static_cast<int>(findString(c, -1, reinterpret_cast<const char*>(lp), true));
        if (found == CB_ERR)
            return CB_ERR;
        c.sel = found;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    // While the list is open all keys are claimed, so a dialog does not use Enter or Escape for
    // its own buttons before listKey sees them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (c.list ? DLGC_WANTALLKEYS : 0);
    case WM_SETFOCUS:
        c.focused = true;
        InvalidateRect(hwnd, nullptr, TRUE);
        notify(hwnd, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        c.focused = false;
        // The pop-up depends on the field's focus for its keys, so it must not outlive it.
        // CBN_CLOSEUP therefore comes before CBN_KILLFOCUS.
        closeList(hwnd, c);
        InvalidateRect(hwnd, nullptr, TRUE);
        notify(hwnd, CBN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        if (!wp)
            closeList(hwnd, c);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN:
    // The class asks for double clicks, so a quick second press arrives as this message and has to
    // toggle the list as well.
    case WM_LBUTTONDBLCLK:
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        if (c.list)
            closeList(hwnd, c);
        else
            openList(hwnd, c);
        return 0;
    case WM_KEYDOWN:
        if (c.list)
            listKey(hwnd, c, wp);
        else
            fieldKey(hwnd, c, wp);
        return 0;
    // Alt with Up or Down toggles the list; other Alt keys go on to the default handler.
    case WM_SYSKEYDOWN:
        if (wp == VK_DOWN || wp == VK_UP) {
            if (c.list)
                closeList(hwnd, c);
            else
                openList(hwnd, c);
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_CHAR:
        // Enter, Escape and Tab also arrive as characters, below 0x20, and must not start a
        // search.
        if (wp >= 0x20 && wp < 0x100)
            typeAhead(hwnd, c, static_cast<char>(wp));
        return 0;
    case WM_MOUSEWHEEL:
        // On a closed list one notch down moves the selection from 4 to 5 and notifies the parent.
        if (!c.list)
            choose(hwnd, c, c.sel - static_cast<short>(HIWORD(wp)) / WHEEL_DELTA);
        return 0;
    default: return comboMessage(hwnd, c, msg, wp, lp);
    }
}

}  // namespace

void registerComboBoxClass(WindowManager& m) {
    // The extra bytes registered here are the slots for the state pointer and the owner handle.
    // Both procedures take a zero slot to mean that nothing is attached yet.
    addBuiltinClass(m, "ComboBox", CS_DBLCLKS | CS_PARENTDC, comboProc, kComboExtra, nullptr);
    addBuiltinClass(m, kListClass, CS_DBLCLKS | CS_SAVEBITS, listProc, kListExtra, nullptr);
}

}  // namespace lh::win32
