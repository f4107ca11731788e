// Pop-up menus on screen: TrackPopupMenu(Ex) shows a menu of menu.cpp's data
// in a topmost pop-up window of the class "#32768" (one per open level), takes
// the mouse capture and runs its own loop on the calling thread until an item
// is chosen or the menu is dismissed. The loop reads mouse and key messages
// before anyone else sees them, as the menu mode of Windows does; everything
// else is dispatched. The owner window gets WM_ENTERMENULOOP,
// WM_INITMENUPOPUP for each level, WM_MENUSELECT, WM_ENTERIDLE (MSGF_MENU)
// when the queue runs dry, and WM_EXITMENULOOP.
#include "dialog_p.h"
#include "popup_p.h"
#include "win32/gdi.h"
#include "win32/menu.h"
#include "window_p.h"

#include <algorithm>
#include <string>
#include <vector>

namespace lh::win32 {

namespace {

// The tracking call keeps its state in a Tracker on its own stack and publishes it through a
// thread-local pointer, which the window procedure, GetMenuItemRect and EndMenu use to find the
// open menu. Each open level holds a snapshot of its items with their rectangles, and painting,
// hit testing and keyboard moves all work from that snapshot. Input handlers change only the
// selection, the stack of levels and the done and chosen fields; the loop stops on done, and the
// result is delivered after the windows are gone.
constexpr char kMenuClass[] = "#32768";
constexpr int kFrame = 3;         // raised edge plus one pixel of padding
constexpr int kCheckColumn = 18;  // room for the check mark left of the text
constexpr int kArrowColumn = 18;  // room for the submenu arrow right of the text
constexpr int kItemPadding = 6;   // added to the text height
constexpr int kSeparatorHeight = 9;
constexpr int kAccelGap = 16;     // between the text and the accelerator after '\t'
constexpr int kSubmenuOverlap = 3;
// Also the stop for a menu that contains itself as a submenu, which could otherwise open level
// after level.
constexpr std::size_t kMaxLevels = 16;

// A copy of one menu item, taken when its level opens. The text is kept raw: '&' still marks the
// mnemonic and '\t' still separates the label from the accelerator, so each user splits it itself.
struct ItemView {
    UINT id = 0;
    UINT type = 0;
    UINT state = 0;
    HMENU submenu = nullptr;
    std::string text;
    RECT rect{};  // client coordinates of the level's window
    bool separator() const { return (type & MFT_SEPARATOR) != 0; }
    bool grey() const { return (state & MFS_GRAYED) != 0; }
};

// One open menu window. The rectangle is the window's place on the screen; the window has no
// border, so subtracting its left and top turns a screen point into the client coordinates of the
// item rectangles. A selection of -1 means no item is highlighted.
struct Level {
    HMENU menu = nullptr;
    HWND window = nullptr;
    RECT screen{};
    std::vector<ItemView> items;
    int selected = -1;
};

// The levels form a stack: the front is the menu that was asked for, and each later one was opened
// from the selected item of the one before it. A chosen id of 0 stands for a dismissed menu.
struct Tracker {
    HWND owner = nullptr;
    UINT flags = 0;
    std::vector<Level> levels;
    bool done = false;
    UINT chosen = 0;
    HFONT font = nullptr;
};

// Points to a Tracker on the stack of a running TrackPopupMenuEx, so it must be put back before
// that call returns. With TPM_RECURSE it names the innermost menu.
thread_local Tracker* t_tracker = nullptr;

HFONT menuFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// Queries the items by position. Labels go through a 512-byte buffer that is cleared for each
// item, so an item without text yields an empty string.
std::vector<ItemView> readItems(HMENU menu) {
    std::vector<ItemView> items;
    int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        char text[512] = {};
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof text;
        if (!GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info))
            continue;
        ItemView v;
        v.id = info.wID;
        v.type = info.fType;
        v.state = info.fState;
        v.submenu = info.hSubMenu;
        v.text = text;
        items.push_back(std::move(v));
    }
    return items;
}

// Lays the items out top to bottom; answers the client size of the level's window.
SIZE layOut(std::vector<ItemView>& items, HFONT font) {
    // No window exists yet, since its size depends on this measurement, so the text is measured in
    // a memory DC.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    int itemHeight = tm.tmHeight + kItemPadding;
    int textW = 0, accelW = 0;
    for (const ItemView& it : items) {
        if (it.separator())
            continue;
        // Without a tab, find gives npos and substr takes the whole text. DrawText is used for the
        // label because it leaves the '&' prefix out of the width, while the accelerator is
        // measured literally, as it is painted with DT_NOPREFIX.
        std::string label = it.text.substr(0, it.text.find('\t'));
        RECT r{0, 0, 0, 0};
        DrawTextA(dc, label.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE);
        textW = std::max(textW, static_cast<int>(r.right));
        if (auto tab = it.text.find('\t'); tab != std::string::npos) {
            SIZE sz{};
            std::string accel = it.text.substr(tab + 1);
            GetTextExtentPoint32A(dc, accel.c_str(), static_cast<int>(accel.size()), &sz);
            accelW = std::max(accelW, static_cast<int>(sz.cx));
        }
    }
    // The font must be out of the DC before the DC is deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    // All rows share the widest label and the widest accelerator. With a label of 60 and an
    // accelerator of 40 this is 18 + 60 + 16 + 40 + 18 = 152, and the window is 158 wide with its
    // two frames.
    int width = kCheckColumn + textW + (accelW ? kAccelGap + accelW : 0) + kArrowColumn;
    // With a text height of 13, an item, a separator and an item take 19, 9 and 19 pixels: y runs
    // 3, 22, 31, 50, and the client height is 53.
    int y = kFrame;
    for (ItemView& it : items) {
        int h = it.separator() ? kSeparatorHeight : itemHeight;
        it.rect = RECT{kFrame, y, kFrame + width, y + h};
        y += h;
    }
    return SIZE{width + 2 * kFrame, y + kFrame};
}

bool fitsOnScreen(const RECT& r, const RECT& screen) {
    return r.left >= screen.left && r.top >= screen.top && r.right <= screen.right && r.bottom <= screen.bottom;
}

// Rectangles that only share an edge do not overlap, so a menu may sit flush against the exclusion
// rectangle.
bool overlaps(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

RECT rectAt(int x, int y, SIZE s) { return RECT{x, y, x + s.cx, y + s.cy}; }

// Where the menu goes: aligned to (x, y) as the flags say, flipped to stay on
// the screen, and moved off the exclusion rectangle (below or above it with
// TPM_VERTICAL, to its right or left otherwise).
RECT placeMenu(int x, int y, SIZE size, UINT flags, const RECT* exclude) {
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    int left = x, top = y;
    if (flags & TPM_RIGHTALIGN)
        left = x - size.cx;
    else if (flags & TPM_CENTERALIGN)
        left = x - size.cx / 2;
    if (flags & TPM_BOTTOMALIGN)
        top = y - size.cy;
    else if (flags & TPM_VCENTERALIGN)
        top = y - size.cy / 2;
    // Flips to the other side of the point only if the menu fits there. On a screen 1024 wide, a
    // menu 100 wide at x = 1000 would end at 1100, so it goes to 900.
    if (left + size.cx > screen.right && x - size.cx >= screen.left)
        left = x - size.cx;
    if (top + size.cy > screen.bottom && y - size.cy >= screen.top)
        top = y - size.cy;
    RECT r = rectAt(left, top, size);
    if (exclude && overlaps(r, *exclude)) {
        RECT first, second;
        if (flags & TPM_VERTICAL) {
            RECT below = rectAt(left, exclude->bottom, size), above = rectAt(left, exclude->top - size.cy, size);
            bool preferAbove = (flags & TPM_BOTTOMALIGN) != 0;
            first = preferAbove ? above : below;
            second = preferAbove ? below : above;
        } else {
            RECT right = rectAt(exclude->right, top, size), leftOf = rectAt(exclude->left - size.cx, top, size);
            bool preferLeft = (flags & TPM_RIGHTALIGN) != 0;
            first = preferLeft ? leftOf : right;
            second = preferLeft ? right : leftOf;
        }
        // The second place wins only when it fits and the first does not. If neither fits, the
        // first is taken and the shift below brings it onto the screen, even if it then covers the
        // excluded area.
        r = fitsOnScreen(first, screen) || !fitsOnScreen(second, screen) ? first : second;
    }
    // The left and top tests come last and take the first shift into account, so a menu larger
    // than the screen keeps its top left corner visible. A width of 1100 at left 0 on a 1024
    // screen first gives dx = -76, then 0.
    int dx = 0, dy = 0;
    if (r.right > screen.right)
        dx = screen.right - r.right;
    if (r.left + dx < screen.left)
        dx = screen.left - r.left;
    if (r.bottom > screen.bottom)
        dy = screen.bottom - r.bottom;
    if (r.top + dy < screen.top)
        dy = screen.top - r.top;
    OffsetRect(&r, dx, dy);
    return r;
}

void drawCheck(HDC dc, const RECT& item, bool radio, COLORREF colour) {
    int cx = item.left + kCheckColumn / 2, cy = (item.top + item.bottom) / 2;
    HBRUSH brush = CreateSolidBrush(colour);
    if (radio) {
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        // Ellipse outlines with the current pen; the null pen leaves just the filled dot in the
        // item's colour.
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
        Ellipse(dc, cx - 3, cy - 3, cx + 4, cy + 4);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
    } else {
        // A tick: three pixels thick, down two then up four.
        for (int i = 0; i < 7; ++i) {
            int x = cx - 3 + i;
            // For i = 0 to 6 the top of the column is cy-1, cy, cy+1, cy, cy-1, cy-2, cy-3.
            int y = i < 3 ? cy - 1 + i : cy + 1 - (i - 2);
            RECT px{x, y, x + 1, y + 3};
            FillRect(dc, &px, brush);
        }
    }
    DeleteObject(brush);
}

void drawArrow(HDC dc, const RECT& item, COLORREF colour) {
    int x = item.right - kArrowColumn / 2 - 2, cy = (item.top + item.bottom) / 2;
    HBRUSH brush = CreateSolidBrush(colour);
    // Four columns, 7, 5, 3 and 1 pixels high, form a triangle that points right.
    for (int i = 0; i < 4; ++i) {
        RECT col{x + i, cy - 3 + i, x + i + 1, cy + 4 - i};
        FillRect(dc, &col, brush);
    }
    DeleteObject(brush);
}

// Repaints the whole client area, background included, because the window procedure answers
// WM_ERASEBKGND without drawing and selection changes invalidate without erasing.
void paintLevel(HWND hwnd, HDC dc, const Level& level, HFONT font) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_MENU));
    DrawEdge(dc, &rc, EDGE_RAISED, BF_RECT);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    for (std::size_t i = 0; i < level.items.size(); ++i) {
        const ItemView& it = level.items[i];
        RECT r = it.rect;
        if (it.separator()) {
            int y = (r.top + r.bottom) / 2 - 1;
            RECT dark{r.left + 1, y, r.right - 1, y + 1}, light{r.left + 1, y + 1, r.right - 1, y + 2};
            FillRect(dc, &dark, GetSysColorBrush(COLOR_BTNSHADOW));
            FillRect(dc, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
            continue;
        }
        bool selected = static_cast<int>(i) == level.selected;
        if (selected)
            FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        COLORREF text = it.grey() ? GetSysColor(COLOR_GRAYTEXT)
                                  : GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
        std::string label = it.text.substr(0, it.text.find('\t'));
        RECT tr{r.left + kCheckColumn, r.top, r.right - kArrowColumn, r.bottom};
        if (it.grey() && !selected) {
            // Grey text is etched: a light copy one pixel down and right.
            RECT etched = tr;
            OffsetRect(&etched, 1, 1);
            SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
            DrawTextA(dc, label.c_str(), -1, &etched, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        }
        SetTextColor(dc, text);
        DrawTextA(dc, label.c_str(), -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        if (auto tab = it.text.find('\t'); tab != std::string::npos) {
            std::string accel = it.text.substr(tab + 1);
            DrawTextA(dc, accel.c_str(), -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
        }
        if (it.state & MFS_CHECKED)
            drawCheck(dc, r, (it.type & MFT_RADIOCHECK) != 0, text);
        if (it.submenu)
            drawArrow(dc, r, text);
    }
    SelectObject(dc, oldFont);
}

// The window keeps no data of its own: painting looks up its level by handle in the current
// tracker. MA_NOACTIVATE keeps a click on the menu from activating it, so the owner's window stays
// active.
LRESULT CALLBACK menuWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (dc && t_tracker)
            for (const Level& level : t_tracker->levels)
                if (level.window == hwnd)
                    paintLevel(hwnd, dc, level, t_tracker->font);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default: return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

// The owner is tested before each message because its handlers run arbitrary code during the menu
// and may have destroyed it.
void notify(Tracker& t, UINT msg, WPARAM wp, LPARAM lp) {
    if (t.owner && IsWindow(t.owner))
        SendMessageA(t.owner, msg, wp, lp);
}

// Returning early on an unchanged selection keeps mouse moves within one item from repeating
// WM_MENUSELECT. Passing -1 clears the highlight and sends nothing.
void select(Tracker& t, std::size_t levelIndex, int item) {
    Level& level = t.levels[levelIndex];
    if (level.selected == item)
        return;
    level.selected = item;
    InvalidateRect(level.window, nullptr, FALSE);
    if (item < 0 || (t.flags & TPM_NONOTIFY))
        return;
    const ItemView& it = level.items[static_cast<std::size_t>(item)];
    UINT flags = MF_HILITE | (it.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)) | (it.submenu ? MF_POPUP : 0);
    // WM_MENUSELECT names a command by its id but a submenu by its position, with MF_POPUP telling
    // the two apart.
    UINT idOrIndex = it.submenu ? static_cast<UINT>(item) : it.id;
    notify(t, WM_MENUSELECT, MAKEWPARAM(idOrIndex, flags), reinterpret_cast<LPARAM>(level.menu));
}

// Destroys from the deepest level down and leaves the levels up to index keep. Passing 0 leaves
// the root; a keep at or beyond the last index closes nothing.
void closeLevelsAbove(Tracker& t, std::size_t keep) {
    while (t.levels.size() > keep + 1) {
        DestroyWindow(t.levels.back().window);
        t.levels.pop_back();
    }
}

// Says whether openLevel sends WM_INITMENUPOPUP itself or the caller has already done so.
enum class Announce { Yes, No };

bool openLevel(Tracker& t, HMENU menu, int x, int y, UINT flags, const RECT* exclude, int indexInParent,
               Announce announce = Announce::Yes) {
    if (t.levels.size() >= kMaxLevels)
        return false;
    // This must come before the items are read, as the owner may add, remove or grey items in its
    // handler.
    if (announce == Announce::Yes && !(t.flags & TPM_NONOTIFY))
        notify(t, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(indexInParent, FALSE));
    Level level;
    level.menu = menu;
    level.items = readItems(menu);
    if (level.items.empty())
        return false;
    SIZE size = layOut(level.items, t.font);
    level.screen = placeMenu(x, y, size, flags, exclude);
    level.window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kMenuClass, "", WS_POPUP, level.screen.left,
                                   level.screen.top, size.cx, size.cy, nullptr, nullptr, nullptr, nullptr);
    if (!level.window)
        return false;
    // The level goes on the stack before the window is shown, because WM_PAINT finds what to draw
    // by searching the stack.
    t.levels.push_back(level);
    SetWindowPos(level.window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return true;
}

// Opens the submenu of the selected item of a level, to the right of it (or to its left when there is no room).
bool openSubmenu(Tracker& t, std::size_t levelIndex, bool selectFirst) {
    // Opening a level may reallocate the vector and leave this reference and the item's dangling.
    // They are therefore used only up to the openLevel call, and the new level is fetched afresh
    // afterwards.
    Level& level = t.levels[levelIndex];
    if (level.selected < 0)
        return false;
    const ItemView& it = level.items[static_cast<std::size_t>(level.selected)];
    if (!it.submenu || it.grey())
        return false;
    // The submenu is already open, so it is left alone with its selection; mouse moves along its
    // parent item do not rebuild it.
    if (t.levels.size() > levelIndex + 1 && t.levels[levelIndex + 1].menu == it.submenu)
        return true;
    closeLevelsAbove(t, levelIndex);
    RECT item = it.rect;
    OffsetRect(&item, level.screen.left, level.screen.top);
    // Keeps the submenu off the parent item. With a parent at 800 to 1000 on a 1024 screen and a
    // submenu 100 wide, x = 997 does not fit and the flip to 897 hits the exclusion 803 to 997.
    // The right side fails again, so the submenu lands at 703 to 803, overlapping the parent by 3
    // pixels. Starting at item.top - kFrame puts its first row level with the parent item.
    RECT exclude{level.screen.left + kSubmenuOverlap, item.top, level.screen.right - kSubmenuOverlap, item.bottom};
    if (!openLevel(t, it.submenu, level.screen.right - kSubmenuOverlap, item.top - kFrame, TPM_LEFTALIGN, &exclude,
                   level.selected))
        return false;
    if (selectFirst) {
        Level& sub = t.levels.back();
        for (std::size_t i = 0; i < sub.items.size(); ++i)
            if (!sub.items[i].separator()) {
                select(t, t.levels.size() - 1, static_cast<int>(i));
                break;
            }
    }
    return true;
}

// Grey items, separators and submenu parents are ignored, so a click or Enter on one of them
// leaves the menu open.
void choose(Tracker& t, const ItemView& it) {
    if (it.grey() || it.separator() || it.submenu)
        return;
    t.chosen = it.id;
    t.done = true;
}

// The level and item under a screen point; false when it is outside every level.
bool hitTest(const Tracker& t, POINT pt, std::size_t& levelIndex, int& item) {
    // Searches from the deepest level because a submenu overlaps its parent and the point belongs
    // to the one on top. On the frame of a level the item is -1, yet the answer is true, so a
    // press there does not dismiss the menu.
    for (std::size_t l = t.levels.size(); l-- > 0;) {
        const Level& level = t.levels[l];
        if (!PtInRect(&level.screen, pt))
            continue;
        levelIndex = l;
        item = -1;
        POINT local{pt.x - level.screen.left, pt.y - level.screen.top};
        for (std::size_t i = 0; i < level.items.size(); ++i)
            if (PtInRect(&level.items[i].rect, local))
                item = static_cast<int>(i);
        return true;
    }
    return false;
}

// Works from the screen position in the message, not from its window: the root window holds the
// capture and receives the mouse input for all levels.
void mouseMessage(Tracker& t, const MSG& m) {
    std::size_t l = 0;
    int item = -1;
    bool inside = hitTest(t, m.pt, l, item);
    switch (m.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
        if (!inside || item < 0)
            return;
        if (t.levels[l].items[static_cast<std::size_t>(item)].separator())
            item = -1;
        // On the item already selected, the level count is passed, which closes nothing and keeps
        // its submenu open. On another item, the levels above this one go before the new selection
        // is made.
        closeLevelsAbove(t, t.levels[l].selected == item ? t.levels.size() : l);
        select(t, l, item);
        if (item >= 0)
            openSubmenu(t, l, false);
        return;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
        if (!inside) {
            t.done = true;  // a press anywhere else dismisses the menu
            t.chosen = 0;
        }
        return;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP: {
        bool right = m.message == WM_RBUTTONUP || m.message == WM_NCRBUTTONUP;
        if (right && !(t.flags & TPM_RIGHTBUTTON))
            return;
        // Items are chosen on release. A release outside does nothing, so letting go of the button
        // that brought the menu up does not close it.
        if (inside && item >= 0)
            choose(t, t.levels[l].items[static_cast<std::size_t>(item)]);
        return;
    }
    default: return;
    }
}

// Moves within the deepest level, skipping separators but not grey items, and wraps at both ends.
// It tries at most n positions, so a menu of separators alone ends without a selection.
void moveSelection(Tracker& t, int step) {
    std::size_t l = t.levels.size() - 1;
    Level& level = t.levels[l];
    int n = static_cast<int>(level.items.size());
    int at = level.selected;
    for (int k = 0; k < n; ++k) {
        // Adding n before the second remainder handles a negative step: from 0 with step -1 and n
        // = 5, -1 becomes 4. With nothing selected, Down starts at the first item and Up at the
        // last.
        at = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
        if (!level.items[static_cast<std::size_t>(at)].separator()) {
            select(t, l, at);
            return;
        }
    }
}

void activateSelected(Tracker& t) {
    std::size_t l = t.levels.size() - 1;
    Level& level = t.levels[l];
    if (level.selected < 0)
        return;
    const ItemView& it = level.items[static_cast<std::size_t>(level.selected)];
    if (it.submenu)
        openSubmenu(t, l, true);
    else
        choose(t, it);
}

// Finds the character after the first single '&', in lower case, or gives 0. A doubled '&&' is a
// literal ampersand and is skipped as a pair: "Save && E&xit" gives 'x'. The bound ignores an '&'
// at the very end.
char mnemonicOf(const std::string& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&' && text[i + 1] == '&')
            ++i;
        else if (text[i] == '&')
            return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

void mnemonicKey(Tracker& t, char ch) {
    std::size_t l = t.levels.size() - 1;
    Level& level = t.levels[l];
    char want = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::vector<int> hits;
    for (std::size_t i = 0; i < level.items.size(); ++i)
        if (!level.items[i].separator() && mnemonicOf(level.items[i].text) == want)
            hits.push_back(static_cast<int>(i));
    if (hits.empty()) {
        MessageBeep(0);
        return;
    }
    if (hits.size() == 1) {
        select(t, l, hits[0]);
        activateSelected(t);
        return;
    }
    // Several items share the letter: each press moves to the next of them.
    auto next = std::find_if(hits.begin(), hits.end(), [&](int i) { return i > level.selected; });
    select(t, l, next == hits.end() ? hits[0] : *next);
}

void keyMessage(Tracker& t, UINT vk) {
    switch (vk) {
    case VK_UP: moveSelection(t, -1); return;
    case VK_DOWN: moveSelection(t, 1); return;
    case VK_RIGHT: openSubmenu(t, t.levels.size() - 1, true); return;
    case VK_LEFT:
        // Left closes one submenu but leaves the root open, while Escape on the root dismisses the
        // menu.
        if (t.levels.size() > 1)
            closeLevelsAbove(t, t.levels.size() - 2);
        return;
    case VK_ESCAPE:
        if (t.levels.size() > 1) {
            closeLevelsAbove(t, t.levels.size() - 2);
        } else {
            t.done = true;
            t.chosen = 0;
        }
        return;
    case VK_RETURN: activateSelected(t); return;
    case VK_MENU:
    case VK_F10:
        t.done = true;
        t.chosen = 0;
        return;
    default: return;
    }
}

bool ours(const Tracker& t, HWND hwnd) {
    for (const Level& level : t.levels)
        if (level.window == hwnd)
            return true;
    return false;
}

bool isMouse(UINT msg) {
    return (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK);
}

// Runs until a handler, EndMenu, a lost capture or WM_QUIT ends it. The capture is tested on every
// pass because dispatched messages and the owner's handlers can change it.
void runLoop(Tracker& t) {
    bool idleSent = false;
    while (!t.done) {
        HWND capture = GetCapture();
        if (!capture || !ours(t, capture)) {
            t.done = true;  // someone took the capture away: the menu closes
            break;
        }
        MSG m;
        // WM_ENTERIDLE is sent once each time the queue runs dry. The pass then starts over, so
        // done and the capture are tested again before GetMessage blocks.
        if (!idleSent && !PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
            idleSent = true;
            notify(t, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(t.levels.front().window));
            continue;
        }
        idleSent = false;
        if (!GetMessageA(&m, nullptr, 0, 0)) {
            // WM_QUIT is meant for the caller's own message loop, so it is posted again with its
            // exit code after being taken here.
            PostQuitMessage(static_cast<int>(m.wParam));
            t.done = true;
            break;
        }
        if (isMouse(m.message)) {
            mouseMessage(t, m);
        } else if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
            keyMessage(t, static_cast<UINT>(m.wParam));
            // Translation turns the key into a WM_CHAR, which is what drives the mnemonics.
            TranslateMessage(&m);
        } else if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
            // Leaves out space and control characters, such as the ones that Enter and Escape
            // produce after their key-down was handled.
            if (m.wParam > ' ')
                mnemonicKey(t, static_cast<char>(m.wParam));
        } else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) {
            // taken by the menu
        } else {
            DispatchMessageA(&m);
        }
    }
}

// One line per item, with "-" for a separator: "Open", a separator and "Exit" give
// "Open\n-\nExit".
std::string itemLines(HMENU menu) {
    std::string lines;
    for (const ItemView& it : readItems(menu)) {
        if (!lines.empty())
            lines += '\n';
        lines += it.separator() ? "-" : it.text;
    }
    return lines;
}

// An id the hook answers counts only when an enabled command item of the menu (or its submenus) carries it.
bool enabledCommand(HMENU menu, UINT id, int depth = 0) {
    if (depth > static_cast<int>(kMaxLevels))
        return false;
    for (const ItemView& it : readItems(menu)) {
        if (it.separator() || it.grey())
            continue;
        if (it.submenu ? enabledCommand(it.submenu, id, depth + 1) : it.id == id)
            return true;
    }
    return false;
}

// With TPM_RETURNCMD the result is the id, or 0 after a dismissal. Otherwise it is TRUE even when
// nothing was chosen, and the command is posted, so its handler runs from a later message loop and
// not inside this call.
LRESULT deliver(const Tracker& t, HWND hwnd) {
    if (t.flags & TPM_RETURNCMD)
        return t.chosen;
    if (t.chosen && !(t.flags & TPM_NONOTIFY))
        PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(t.chosen, 0), 0);
    return TRUE;
}

}  // namespace

void registerPopupMenuClass(WindowManager& m) {
    addBuiltinClass(m, kMenuClass, CS_SAVEBITS | CS_DBLCLKS, menuWindowProc, 0, nullptr);
}

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

// Checks its arguments before any message is sent, so a refused call leaves the owner without an
// unmatched WM_ENTERMENULOOP.
BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND hwnd, LPTPMPARAMS params) {
    if (!IsMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (!checkedWindow(hwnd))
        return FALSE;
    if (t_tracker && !(flags & TPM_RECURSE)) {
        SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
        return FALSE;
    }
    if (params && params->cbSize != sizeof(TPMPARAMS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Tracker t;
    t.owner = hwnd;
    t.flags = flags;
    t.font = menuFont();
    // Kept so that a nested call hands the thread back to the menu it was opened from.
    Tracker* outer = t_tracker;

    notify(t, WM_ENTERMENULOOP, TRUE, 0);
    if (!(flags & TPM_NONOTIFY))
        notify(t, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, FALSE));

    headless::PromptCall call;
    call.kind = headless::PromptKind::Menu;
    call.owner = hwnd;
    // Read after WM_INITMENUPOPUP, so the hook sees the items as the owner has just updated them.
    call.text = itemLines(menu);
    call.flags = flags;
    call.data = reinterpret_cast<ULONG_PTR>(menu);
    std::optional<int> hooked = askAnswerHook(call);
    // An answer other than 0 or kShowPrompt replaces the on-screen menu: no window is created and
    // no loop runs. An id that is not enabled in the menu counts as a dismissal.
    if (hooked && *hooked != 0 && *hooked != headless::kShowPrompt) {
        UINT id = static_cast<UINT>(*hooked);
        t.chosen = enabledCommand(menu, id) ? id : 0;
    } else {
        // The items as WM_INITMENUPOPUP left them; that message is not sent twice.
        t_tracker = &t;
        if (openLevel(t, menu, x, y, flags, params ? &params->rcExclude : nullptr, 0, Announce::No)) {
            SetCapture(t.levels.front().window);
            runLoop(t);
            // The capture is released only if a menu window still holds it; a window that took it
            // over keeps it.
            if (GetCapture() && ours(t, GetCapture()))
                ReleaseCapture();
        }
        // Submenus are destroyed first, then the root. The tracker pointer stays set until the
        // windows are gone, as their procedure reads it.
        closeLevelsAbove(t, 0);
        if (!t.levels.empty())
            DestroyWindow(t.levels.front().window);
        t.levels.clear();
        t_tracker = outer;
    }
    // Flags of 0xFFFF with a null menu tell the owner that the menu has closed, so it can clear
    // any help text it showed for an item.
    if (!(flags & TPM_NONOTIFY))
        notify(t, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    notify(t, WM_EXITMENULOOP, TRUE, 0);
    call.answer = static_cast<int>(t.chosen);
    recordPrompt(call);
    return static_cast<BOOL>(deliver(t, hwnd));
}

// No exclusion rectangle is passed on, so placement only aligns, flips and shifts the menu onto
// the screen.
BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND hwnd, const RECT*) {
    return TrackPopupMenuEx(menu, flags, x, y, hwnd, nullptr);
}

// Answers only for menus open on the calling thread, in screen coordinates. The item is a position
// within the level, not a command id.
BOOL WINAPI GetMenuItemRect(HWND, HMENU menu, UINT item, LPRECT rect) {
    if (!rect || !t_tracker)
        return FALSE;
    for (const Level& level : t_tracker->levels) {
        if (level.menu != menu || item >= level.items.size())
            continue;
        *rect = level.items[item].rect;
        OffsetRect(rect, level.screen.left, level.screen.top);
        return TRUE;
    }
    return FALSE;
}

// Only marks the innermost menu as dismissed; the tracking loop does the closing once control
// returns to it.
BOOL WINAPI EndMenu(void) {
    if (!t_tracker)
        return FALSE;
    t_tracker->done = true;
    t_tracker->chosen = 0;
    // The loop may be blocked in GetMessage and would not notice done; this empty message to the
    // thread's own queue wakes it.
    PostMessageA(nullptr, WM_NULL, 0, 0);
    return TRUE;
}

}  // extern "C"
