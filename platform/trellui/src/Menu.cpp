// Drop-down menus drawn from an HMENU: the library's copy of the menu, one
// pop-up window per open level, mouse and keyboard navigation, and the
// messages to the owner (3144 open, 3146 submenu open, 3148 closed, then a
// posted WM_COMMAND with the chosen entry's id).
#include "Internal.h"

#include "win32.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace trl {

namespace {

// One menu entry as read by readMenu. It is a snapshot: a later change to the HMENU shows only
// after the entries are read again, as repaintOpen does.
struct Entry {
    std::string text, shortcut;
    UINT id = 0, type = 0, state = 0;
    HMENU sub = nullptr;
    bool separator() const { return type & MFT_SEPARATOR; }
    bool enabled() const { return !(state & (MFS_GRAYED | MF_DISABLED)); }
};

// One open pop-up. rows runs parallel to entries, with rectangles in client coordinates, and hot
// is an index into both, or -1 when nothing is highlighted.
struct Level {
    HMENU menu = nullptr;
    HWND hwnd = nullptr;
    int hot = -1;
    std::vector<Entry> entries;
    std::vector<RECT> rows;
};

// State of the menu that is open now. levels[0] is the root pop-up and each further level is a
// submenu of the one before it, so the last is the deepest.
struct Session {
    HWND owner = nullptr;
    HMENU root = nullptr;
    HWND savedFocus = nullptr;
    std::vector<Level> levels;
    bool closing = false;
};

// At most one menu is open at a time; null means none. The helpers below that use it without a
// test may be called only while a session is alive.
Session* g_session = nullptr;
LOGFONTA g_menuFont{};
bool g_hasMenuFont = false;
HFONT g_font = nullptr;

constexpr int kSeparatorHeight = 7, kCheckColumn = 20, kArrowColumn = 18;

// Created on first use and kept until TrlSetMenuFont drops it. If creation fails, g_font stays
// null and the next call tries again.
HFONT menuFont() {
    if (!g_font) {
        LOGFONTA f = g_hasMenuFont ? g_menuFont : defaultFont();
        g_font = CreateFontIndirectA(&f);
    }
    return g_font;
}

// Asked for at every paint, so a menu takes its colours from whatever skin is current then, or the
// built-in defaults without one.
MenuLook look() {
    Skin* s = currentSkin();
    return s ? s->layout->menu : MenuLook{};
}

std::vector<Entry> readMenu(HMENU m) {
    std::vector<Entry> out;
    int n = GetMenuItemCount(m);
    for (int i = 0; i < n; ++i) {
        char text[260] = {};
        MENUITEMINFOA mi{};
        // Set up afresh for each entry, because GetMenuItemInfoA overwrites cch with the length of
        // the text it returned.
        mi.cbSize = sizeof mi;
        mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        mi.dwTypeData = text;
        mi.cch = sizeof text;
        if (!GetMenuItemInfoA(m, UINT(i), TRUE, &mi))
            continue;
        Entry e;
        std::string t = text;
        // By menu convention a tab separates the label from the shortcut: "Open\tCtrl+O" gives
        // "Open" and "Ctrl+O". Without a tab, substr(0, npos) takes the whole text.
        auto tab = t.find('\t');
        e.text = t.substr(0, tab);
        if (tab != std::string::npos)
            e.shortcut = t.substr(tab + 1);
        e.id = mi.wID;
        e.type = mi.fType;
        e.state = mi.fState;
        e.sub = mi.hSubMenu;
        out.push_back(e);
    }
    return out;
}

// Rebuilds the menu and its submenus as new handles, so enabling or checking entries in the copy
// leaves the caller's menu alone. Only text, id, separator, checked and grayed state and submenus
// are carried over.
HMENU copyMenu(HMENU from, int depth = 0) {
    HMENU to = CreatePopupMenu();
    // Stops the recursion for very deep or self-containing menus; a submenu beyond the limit is
    // left empty.
    if (!to || depth > 16)
        return to;
    for (auto& e : readMenu(from)) {
        UINT flags = (e.separator() ? MF_SEPARATOR : MF_STRING) | (e.state & MFS_CHECKED ? MF_CHECKED : 0) |
                     (e.enabled() ? 0 : MF_GRAYED);
        std::string text = e.shortcut.empty() ? e.text : e.text + "\t" + e.shortcut;
        if (e.sub)
            AppendMenuA(to, flags | MF_POPUP, UINT_PTR(copyMenu(e.sub, depth + 1)), text.c_str());
        else
            AppendMenuA(to, flags, e.id, e.separator() ? nullptr : text.c_str());
        if (e.sub) {
            // Keep the entry's own id next to its submenu.
            MENUITEMINFOA mi{};
            mi.cbSize = sizeof mi;
            mi.fMask = MIIM_ID;
            mi.wID = e.id;
            // AppendMenuA takes the submenu handle in place of an id for a pop-up entry, so the id
            // is set afterwards, by position, on the entry just appended at the end.
            SetMenuItemInfoA(to, UINT(GetMenuItemCount(to) - 1), TRUE, &mi);
        }
    }
    return to;
}

// Fills entries and rows and sizes the window to fit. With a text height of 16 a row is 24 high,
// so the first spans 2 to 26 and a separator after it 26 to 33. A 60 pixel label with a 40 pixel
// shortcut asks for 20 + 60 + 64 + 18 = 162 pixels of width.
void measure(Level& lv, POINT at) {
    lv.entries = readMenu(lv.menu);
    lv.rows.clear();
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, menuFont());
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    int itemH = tm.tmHeight + 8, width = 80, y = 2;
    for (auto& e : lv.entries) {
        SIZE a{0, 0}, b{0, 0};
        GetTextExtentPoint32A(dc, e.text.c_str(), int(e.text.size()), &a);
        if (!e.shortcut.empty())
            GetTextExtentPoint32A(dc, e.shortcut.c_str(), int(e.shortcut.size()), &b);
        width = std::max(width, int(kCheckColumn + a.cx + (b.cx ? b.cx + 24 : 0) + kArrowColumn));
        int h = e.separator() ? kSeparatorHeight : itemH;
        lv.rows.push_back(RECT{2, y, 0, y + h});
        y += h;
    }
    // The right edges have to wait until the widest entry is known.
    for (auto& r : lv.rows) r.right = width - 2;
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // Keep the drop-down on the screen.
    SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    int h = y + 2;
    int x = std::min(int(at.x), int(screen.cx) - width), top = std::min(int(at.y), int(screen.cy) - h);
    // Taking the maximum last means that a menu larger than the screen keeps its top left corner
    // visible and runs off the other side.
    MoveWindow(lv.hwnd, std::max(0, x), std::max(0, top), width, h, FALSE);
}

// Repaints the whole client area each time, which is why menuProc can skip background erasing. It
// needs rows to match entries one for one.
void drawLevel(Level& lv, HDC dc) {
    MenuLook L = look();
    RECT rc;
    GetClientRect(lv.hwnd, &rc);
    HBRUSH back = CreateSolidBrush(L.background);
    FillRect(dc, &rc, back);
    DeleteObject(back);
    HBRUSH border = CreateSolidBrush(L.border);
    FrameRect(dc, &rc, border);
    DeleteObject(border);
    HGDIOBJ old = SelectObject(dc, menuFont());
    SetBkMode(dc, TRANSPARENT);
    for (std::size_t i = 0; i < lv.entries.size(); ++i) {
        const Entry& e = lv.entries[i];
        RECT r = lv.rows[i];
        if (e.separator()) {
            RECT line{r.left + 4, r.top + 3, r.right - 4, r.top + 4};
            HBRUSH sb = CreateSolidBrush(L.separator);
            FillRect(dc, &line, sb);
            DeleteObject(sb);
            continue;
        }
        // A disabled entry can be hot through the mouse or the arrow keys, but it is not shown as
        // highlighted.
        bool lit = int(i) == lv.hot && e.enabled();
        if (lit) {
            HBRUSH hb = CreateSolidBrush(L.highlight);
            FillRect(dc, &r, hb);
            DeleteObject(hb);
        }
        COLORREF ink = !e.enabled() ? L.disabled : lit ? L.highlightText : L.text;
        SetTextColor(dc, ink);
        HPEN pen = CreatePen(PS_SOLID, 1, ink);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        int midY = (r.top + r.bottom) / 2;
        if (e.state & MFS_CHECKED) {
            // A tick in the check column.
            MoveToEx(dc, r.left + 6, midY, nullptr);
            LineTo(dc, r.left + 9, midY + 3);
            LineTo(dc, r.left + 15, midY - 3);
        }
        if (e.sub) {
            // Four shrinking vertical lines form a triangle pointing right. LineTo leaves out its
            // end point, so they are 7, 5, 3 and 1 pixels high.
            for (int k = 0; k < 4; ++k) {
                MoveToEx(dc, r.right - 10 + k, midY - 3 + k, nullptr);
                LineTo(dc, r.right - 10 + k, midY + 4 - k);
            }
        }
        // The pen must be out of the device context before it is deleted.
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        RECT t{r.left + kCheckColumn, r.top, r.right - kArrowColumn, r.bottom};
        // Without DT_NOPREFIX an "&" underlines the next letter, the same mark menuKey looks for.
        // The shortcut below is drawn literally.
        DrawTextA(dc, e.text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        if (!e.shortcut.empty())
            DrawTextA(dc, e.shortcut.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    }
    SelectObject(dc, old);
}

// Closes from the deepest level down until depth levels remain; 0 closes all of them.
void closeLevelsFrom(std::size_t depth) {
    Session* s = g_session;
    while (s && s->levels.size() > depth) {
        HWND h = s->levels.back().hwnd;
        // Removed from the list before the window is destroyed, so messages sent during
        // destruction no longer find a level in menuProc and go to the default handling.
        s->levels.pop_back();
        if (h)
            DestroyWindow(h);
    }
}

// The single way to close an open session. The order matters: windows go first, then the session,
// then focus is restored, and only then does the owner hear of it, so its handler may open another
// menu at once.
void endSession(UINT chosen, bool hasChoice) {
    Session* s = g_session;
    if (!s || s->closing)
        return;
    // Set before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED to
    // menuProc, which would otherwise end the session a second time.
    s->closing = true;
    HWND owner = s->owner;
    HWND focus = s->savedFocus;
    HWND first = s->levels.empty() ? nullptr : s->levels.front().hwnd;
    if (first && GetCapture() == first)
        ReleaseCapture();
    closeLevelsFrom(0);
    g_session = nullptr;
    delete s;
    if (focus && IsWindow(focus))
        SetFocus(focus);
    if (owner && IsWindow(owner)) {
        SendMessageA(owner, TRLM_MENUCLOSED, 0, 0);
        // Posted, not sent, so that the command is handled after the owner has finished with
        // TRLM_MENUCLOSED.
        if (hasChoice)
            PostMessageA(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    }
}

// Adds a level at the end of the session's list. If the window cannot be created the list stays as
// it was, so callers compare its size to learn whether it worked.
void openLevel(HMENU menu, POINT at, bool announce) {
    Session* s = g_session;
    Level lv;
    lv.menu = menu;
    lv.hwnd = CreateWindowExA(0, kMenuClass, "", WS_POPUP, at.x, at.y, 10, 10, s->owner, nullptr, g_instance,
                              nullptr);
    if (!lv.hwnd)
        return;
    SetWindowLongPtrA(lv.hwnd, GWLP_USERDATA, LONG_PTR(menu));
    // The window is still hidden with a provisional size of 10 by 10; it is shown further down,
    // once measured and listed, so that its first paint finds its level.
    measure(lv, at);
    s->levels.push_back(std::move(lv));
    HWND h = s->levels.back().hwnd;
    SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    UpdateWindow(h);
    // Sent last, since the owner's handler runs inside this call and may close the menu.
    if (announce && s->owner)
        SendMessageA(s->owner, TRLM_SUBMENUOPENED, WPARAM(h), 0);
}

void openSubmenu(std::size_t depth, int index, bool selectFirst) {
    Session* s = g_session;
    Level& lv = s->levels[depth];
    const Entry& e = lv.entries[index];
    if (!e.sub || !e.enabled())
        return;
    // This submenu is already showing. Without this test each mouse move over its row would close
    // and reopen it.
    if (s->levels.size() > depth + 1 && s->levels[depth + 1].menu == e.sub)
        return;
    closeLevelsFrom(depth + 1);
    RECT wr;
    GetWindowRect(lv.hwnd, &wr);
    // Overlaps the parent's edge by two pixels and moves up by two, so the submenu's first row,
    // which starts at y = 2, lines up with the row that opened it.
    POINT at{wr.right - 2, wr.top + lv.rows[index].top - 2};
    openLevel(e.sub, at, true);
    // openLevel may have moved the levels vector or, through the owner's handler, ended the
    // session. The references taken above are stale by now, so the level is looked up again.
    if (selectFirst && g_session && g_session->levels.size() > depth + 1) {
        Level& sub = g_session->levels[depth + 1];
        for (std::size_t i = 0; i < sub.entries.size(); ++i)
            if (!sub.entries[i].separator()) {
                sub.hot = int(i);
                break;
            }
        InvalidateRect(sub.hwnd, nullptr, FALSE);
    }
}

// Repaints only on a change, which keeps mouse moves within one row from redrawing the window.
void setHot(std::size_t depth, int index) {
    Level& lv = g_session->levels[depth];
    if (lv.hot != index) {
        lv.hot = index;
        InvalidateRect(lv.hwnd, nullptr, FALSE);
    }
}

void choose(std::size_t depth, int index) {
    const Entry& e = g_session->levels[depth].entries[index];
    if (e.separator() || !e.enabled())
        return;
    if (e.sub) {
        openSubmenu(depth, index, true);
        return;
    }
    // The id is passed by value, since e is destroyed along with the levels inside this call.
    endSession(e.id, true);
}

// The level and entry under a screen point; depth -1 when outside every level.
std::pair<int, int> hitTest(POINT screenPt) {
    Session* s = g_session;
    // Deepest first, because a submenu lies over the edge of its parent and must win where they
    // overlap.
    for (int d = int(s->levels.size()) - 1; d >= 0; --d) {
        Level& lv = s->levels[d];
        RECT wr;
        GetWindowRect(lv.hwnd, &wr);
        if (!PtInRect(&wr, screenPt))
            continue;
        POINT p{screenPt.x - wr.left, screenPt.y - wr.top};
        for (std::size_t i = 0; i < lv.rows.size(); ++i)
            if (PtInRect(&lv.rows[i], p))
                return {d, int(i)};
        // On the frame of a level but on no row: still inside the menu, so a click here does not
        // close it.
        return {d, -1};
    }
    return {-1, -1};
}

// Steps through the deepest level and wraps around, passing over separators. With 5 entries, going
// up from 0 gives (-1 % 5 + 5) % 5 = 4. With nothing hot, down starts at the first entry and up at
// the last.
void moveHot(int step) {
    Level& lv = g_session->levels.back();
    int n = int(lv.entries.size());
    if (n == 0)
        return;
    int i = lv.hot;
    // At most n steps, so a menu made up of separators alone does not loop forever.
    for (int k = 0; k < n; ++k) {
        i = i < 0 ? (step > 0 ? 0 : n - 1) : ((i + step) % n + n) % n;
        if (!lv.entries[i].separator())
            break;
    }
    setHot(g_session->levels.size() - 1, i);
}

// The root window has the focus and receives the keys, but they act on the deepest open level.
LRESULT menuKey(UINT vk) {
    Session* s = g_session;
    std::size_t depth = s->levels.size() - 1;
    Level& lv = s->levels.back();
    switch (vk) {
    case VK_UP: moveHot(-1); break;
    case VK_DOWN: moveHot(1); break;
    case VK_RIGHT:
        if (lv.hot >= 0 && lv.entries[lv.hot].sub)
            openSubmenu(depth, lv.hot, true);
        break;
    case VK_LEFT:
        if (depth > 0)
            closeLevelsFrom(depth);
        break;
    case VK_ESCAPE:
        if (depth > 0)
            closeLevelsFrom(depth);
        else
            endSession(0, false);
        break;
    case VK_RETURN:
    case VK_SPACE:
        if (lv.hot >= 0)
            choose(depth, lv.hot);
        break;
    default:
        // A letter or digit chooses the entry whose text marks it with "&".
        if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
            for (std::size_t i = 0; i < lv.entries.size(); ++i) {
                const std::string& t = lv.entries[i].text;
                auto amp = t.find('&');
                if (amp != std::string::npos && amp + 1 < t.size() &&
                    std::toupper(static_cast<unsigned char>(t[amp + 1])) == int(vk)) {
                    setHot(depth, int(i));
                    choose(depth, int(i));
                    // Leaving the loop at once is required: choose may have ended the session, and
                    // lv would then refer to freed memory.
                    break;
                }
            }
        break;
    }
    return 0;
}

// Finds the level by window handle. A window that is in no level, as while it is being created or
// destroyed, gets default handling, except that WM_PAINT is still answered with an empty paint.
LRESULT CALLBACK menuProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    Session* s = g_session;
    int depth = -1;
    if (s)
        for (std::size_t d = 0; d < s->levels.size(); ++d)
            if (s->levels[d].hwnd == h)
                depth = int(d);
    if (depth < 0 && msg != WM_PAINT)
        return DefWindowProcA(h, msg, w, l);
    switch (msg) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (depth >= 0)
            drawLevel(s->levels[depth], dc);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN: {
        // The first level holds the capture: every pointer message arrives here.
        POINT p{short(LOWORD(l)), short(HIWORD(l))};
        ClientToScreen(h, &p);
        auto [d, i] = hitTest(p);
        if (d < 0) {
            if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN)
                endSession(0, false);
            return 0;
        }
        if (msg == WM_MOUSEMOVE) {
            if (i >= 0) {
                setHot(std::size_t(d), i);
                const Entry& e = g_session->levels[d].entries[i];
                if (e.sub)
                    openSubmenu(std::size_t(d), i, false);
                else
                    closeLevelsFrom(std::size_t(d) + 1);
            }
        } else if (msg == WM_LBUTTONUP && i >= 0) {
            choose(std::size_t(d), i);
        }
        return 0;
    }
    case WM_KEYDOWN: return menuKey(UINT(w));
    case WM_CAPTURECHANGED:
        // Losing the capture to a foreign window closes the menu. It stays open if the capture
        // went to one of its own levels or to a window that controlOf recognises.
        if (depth == 0 && !s->closing && controlOf(reinterpret_cast<HWND>(l)) == nullptr) {
            bool ours = false;
            for (auto& lv : s->levels)
                ours |= lv.hwnd == reinterpret_cast<HWND>(l);
            if (!ours)
                endSession(0, false);
        }
        return 0;
    default: return DefWindowProcA(h, msg, w, l);
    }
}

// Searches depth first and reports the first match as the menu that directly holds the entry and
// its position there. Entries that open a submenu do not match, and holder and pos are untouched
// when nothing is found. The depth limit reaches as far down as copyMenu fills.
bool findEntry(HMENU m, UINT id, HMENU& holder, int& pos, int depth = 0) {
    int n = GetMenuItemCount(m);
    for (int i = 0; i < n; ++i) {
        HMENU sub = GetSubMenu(m, i);
        if (GetMenuItemID(m, i) == id && !sub) {
            holder = m;
            pos = i;
            return true;
        }
        if (sub && depth < 16 && findEntry(sub, id, holder, pos, depth + 1))
            return true;
    }
    return false;
}

// Reads the entries again but keeps the rows, which is enough because its callers change only the
// enabled or checked state and not the number of entries or their text.
void repaintOpen() {
    if (!g_session)
        return;
    for (auto& lv : g_session->levels) {
        lv.entries = readMenu(lv.menu);
        InvalidateRect(lv.hwnd, nullptr, FALSE);
    }
}

}  // namespace

void registerMenuClass() {
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = menuProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kMenuClass;
    RegisterClassA(&wc);
}

// The owner gets TRLM_MENUCLOSED but no command; without an open menu nothing happens.
void closeAllMenus() { endSession(0, false); }

}  // namespace trl

using namespace trl;

extern "C" {

// Shows a copy of the menu at a screen position and returns the copy's handle, or null on failure.
// The open levels display this copy, so later calls to change entries on show need the returned
// handle, not the one passed in. A menu that is already open is closed first, without a choice.
TRL_API HMENU TrlCreatePopupMenu(HWND owner, HMENU menu, int x, int y) {
    if (!menu || !IsMenu(menu))
        return nullptr;
    registerClasses();
    if (g_session)
        endSession(0, false);
    HMENU copy = copyMenu(menu);
    if (!copy)
        return nullptr;
    g_session = new Session;
    g_session->owner = owner;
    g_session->root = copy;
    // Remembered before the menu takes the focus, so that endSession can give it back.
    g_session->savedFocus = GetFocus();
    openLevel(copy, POINT{x, y}, false);
    // An empty list means that the root window could not be created, so nothing has been announced
    // to the owner and the copy can be destroyed here.
    if (!g_session || g_session->levels.empty()) {
        delete g_session;
        g_session = nullptr;
        DestroyMenu(copy);
        return nullptr;
    }
    HWND first = g_session->levels.front().hwnd;
    // Capture brings clicks outside the menu to menuProc, which closes it on them, and the focus
    // brings it the keyboard.
    SetCapture(first);
    SetFocus(first);
    if (owner)
        SendMessageA(owner, TRLM_MENUOPENED, WPARAM(copy), LPARAM(first));
    return copy;
}

// Returns 1 if the id was found in the menu or one of its submenus, otherwise 0. The change is
// made by position in the menu that holds the entry, and open levels are refreshed.
TRL_API int TrlEnableMenuItem(HMENU menu, UINT id, int enable) {
    HMENU holder = nullptr;
    int pos = -1;
    if (!menu || !IsMenu(menu) || !findEntry(menu, id, holder, pos))
        return 0;
    EnableMenuItem(holder, UINT(pos), MF_BYPOSITION | (enable ? MF_ENABLED : MF_GRAYED));
    repaintOpen();
    return 1;
}

TRL_API int TrlCheckMenuItem(HMENU menu, UINT id, int flag, int, int) {
    HMENU holder = nullptr;
    int pos = -1;
    if (!menu || !IsMenu(menu) || !findEntry(menu, id, holder, pos))
        return 0;
    CheckMenuItem(holder, UINT(pos), MF_BYPOSITION | (flag ? MF_UNCHECKED : MF_CHECKED));
    repaintOpen();
    return 1;
}

TRL_API int TrlSetMenuFont(LOGFONTA font) {
    // Guarantees a terminated face name whatever the caller filled in; font is passed by value, so
    // the caller's structure is unaffected.
    font.lfFaceName[LF_FACESIZE - 1] = 0;
    g_menuFont = font;
    g_hasMenuFont = true;
    if (g_font)
        DeleteObject(g_font);
    // Cleared so that menuFont builds the new font at its next call.
    g_font = nullptr;
    return 1;
}

}  // extern "C"
