// Edit windows: the inner window of an edit control and of a combo's edit
// part, each an "Edit" window of the platform subclassed with the library's
// look and keys; 3084 after each change by the user.
#include "Internal.h"

#include "win32.h"

#include <algorithm>
#include <cstring>

namespace trl {

namespace {

// The "Edit" class's own procedure, under every edit window of the library.
WNDPROC g_editProc = nullptr;

LRESULT callEdit(HWND h, UINT msg, WPARAM w, LPARAM l) {
    return g_editProc ? CallWindowProcA(g_editProc, h, msg, w, l) : DefWindowProcA(h, msg, w, l);
}

bool continuation(char ch) { return (static_cast<unsigned char>(ch) & 0xC0) == 0x80; }

std::string windowText(HWND h) {
    int n = GetWindowTextLengthA(h);
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    n = GetWindowTextA(h, s.data(), n + 1);
    s.resize(static_cast<std::size_t>(std::max(0, n)));
    return s;
}

HWND editWindow(Control* c) { return c->part == Part::ComboEdit ? c->hwnd : c->inner; }

// One notice per byte the user's action added (at least one), after the repaint.
void changed(Control* c, std::size_t bytes) {
    c->invalidate();
    HWND edit = editWindow(c);
    for (std::size_t i = 0; i < std::max<std::size_t>(bytes, 1); ++i)
        notify(c->screen, c->name, TRLN_EDITCHANGED, WPARAM(c->name.c_str()), LPARAM(edit));
}

// The edit measures with the font the library draws with.
void syncFont(Control* c, HWND h) {
    HFONT f = c->currentFont();
    if (reinterpret_cast<HFONT>(callEdit(h, WM_GETFONT, 0, 0)) != f)
        callEdit(h, WM_SETFONT, reinterpret_cast<WPARAM>(f), FALSE);
}

POINT posOf(HWND h, std::size_t at) {
    LRESULT p = callEdit(h, EM_POSFROMCHAR, at, 0);
    return POINT{static_cast<short>(LOWORD(p)), static_cast<short>(HIWORD(p))};
}

// What a line shows: the text, or one '*' per character of a password.
std::string shownOf(const std::string& t, bool password) {
    if (!password)
        return t;
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (!continuation(t[i]))
            out.push_back('*');
    return out;
}

void paintEdit(Control* c, HWND h) {
    syncFont(c, h);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT rc;
    GetClientRect(h, &rc);
    if (!c->screen->editing && rc.right > 0 && rc.bottom > 0) {
        EditState& e = *c->edit;
        Pixmap p(rc.right, rc.bottom, 0);
        if (e.hasBack) {
            fill(p, 0, 0, rc.right, rc.bottom, pixelFromColour(e.back));
        } else {
            // The frame's look shows through: draw what lies under the edit window.
            POINT at{0, 0};
            MapWindowPoints(h, c->screen->hwnd, &at, 1);
            renderBackground(c->screen, p, at.x, at.y);
            for (HWND q = GetParent(h); q && q != c->screen->hwnd; q = GetParent(q))
                if (Control* pc = controlOf(q)) {
                    POINT o{0, 0};
                    MapWindowPoints(h, q, &o, 1);
                    renderControlOwn(pc, p, o.x, o.y);
                }
        }
        blitPixmap(dc, p, 0, 0);
        DWORD style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
        bool multi = (style & ES_MULTILINE) != 0, password = (style & ES_PASSWORD) != 0;
        std::string text = windowText(h);
        HGDIOBJ old = SelectObject(dc, c->currentFont());
        SetBkMode(dc, TRANSPARENT);
        bool enabled = IsWindowEnabled(h) && (!c->owner || IsWindowEnabled(c->owner->hwnd));
        Colour col = c->def.text[0];
        COLORREF ink = enabled ? (col ? *col : 0x202020) : 0xA0A0A0;
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        // One line sits in the middle of its box, as the library's edits always drew it.
        int dy = multi ? 0 : (rc.bottom - tm.tmHeight) / 2;
        DWORD selA = 0, selB = 0;
        callEdit(h, EM_GETSEL, reinterpret_cast<WPARAM>(&selA), reinterpret_cast<LPARAM>(&selB));
        bool focused = GetFocus() == h;
        int lines = multi ? static_cast<int>(callEdit(h, EM_GETLINECOUNT, 0, 0)) : 1;
        int first = multi ? static_cast<int>(callEdit(h, EM_GETFIRSTVISIBLELINE, 0, 0)) : 0;
        for (int i = first; i < lines; ++i) {
            std::size_t start = multi ? static_cast<std::size_t>(callEdit(h, EM_LINEINDEX, i, 0)) : 0;
            std::size_t len = multi ? static_cast<std::size_t>(callEdit(h, EM_LINELENGTH, start, 0)) : text.size();
            POINT at = posOf(h, start);
            if (at.y + dy >= rc.bottom)
                break;
            std::string shown = shownOf(text.substr(start, len), password);
            SetTextColor(dc, ink);
            TextOutA(dc, at.x, at.y + dy, shown.data(), static_cast<int>(shown.size()));
            std::size_t a = std::max<std::size_t>(selA, start), b = std::min<std::size_t>(selB, start + len);
            if (focused && a < b) {
                POINT pa = posOf(h, a), pb = posOf(h, b);
                RECT sel{pa.x, at.y + dy, pb.x, at.y + dy + tm.tmHeight};
                FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
                SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
                std::string part = shownOf(text.substr(a, b - a), password);
                TextOutA(dc, pa.x, at.y + dy, part.data(), static_cast<int>(part.size()));
            }
        }
        if (focused) {
            POINT caret{0, 0};
            GetCaretPos(&caret);
            RECT caretRect{caret.x, caret.y + dy, caret.x + 1, caret.y + dy + tm.tmHeight};
            HBRUSH b = CreateSolidBrush(col ? *col : 0x202020);
            FillRect(dc, &caretRect, b);
            DeleteObject(b);
        }
        SelectObject(dc, old);
    }
    EndPaint(h, &ps);
}

// Passes a message to the edit and tells the library's owner when the text changed.
LRESULT editAndNotice(Control* c, HWND h, UINT msg, WPARAM w, LPARAM l) {
    std::string before = windowText(h);
    LRESULT r = callEdit(h, msg, w, l);
    std::string after = windowText(h);
    if (after != before)
        changed(c, after.size() > before.size() ? after.size() - before.size() : 1);
    return r;
}

bool editingKey(WPARAM vk) {
    switch (vk) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_DELETE:
    case VK_INSERT: return true;
    default: return false;
    }
}

LRESULT CALLBACK editProcImpl(HWND h, UINT msg, WPARAM w, LPARAM l) {
    Control* c = controlOf(h);
    if (!c || c->part != Part::ComboEdit) {
        Control* frame = controlOf(GetParent(h));
        c = frame && frame->inner == h ? frame : nullptr;
    }
    if (!c || !c->edit)
        return callEdit(h, msg, w, l);
    Control* combo = c->part == Part::ComboEdit ? c->owner : nullptr;
    switch (msg) {
    case WM_NCCALCSIZE: return 0;  // no border: the skin draws the frame
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paintEdit(c, h); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE: {
        syncFont(c, h);
        LRESULT r = callEdit(h, msg, w, l);
        InvalidateRect(h, nullptr, FALSE);
        return r;
    }
    case WM_SETTEXT: {
        // The library's edits keep the caret at the end of a text they are given.
        LRESULT r = callEdit(h, msg, w, l);
        int n = GetWindowTextLengthA(h);
        callEdit(h, EM_SETSEL, n, n);
        InvalidateRect(h, nullptr, FALSE);
        return r;
    }
    case WM_SETFONT:
        if (w) {
            LOGFONTA f{};
            if (GetObjectA(reinterpret_cast<HGDIOBJ>(w), sizeof f, &f)) {
                c->font = f;
                if (c->hfont)
                    DeleteObject(c->hfont);
                c->hfont = nullptr;
            }
        }
        syncFont(c, h);
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
        if (combo && (combo->combo->style & TRL_COMBO_LISTONLY)) {
            SetFocus(h);
            if (combo->combo->open)
                comboClose(combo, false);
            else
                comboOpen(combo);
            return 0;
        }
        syncFont(c, h);
        return callEdit(h, msg, w, l);
    case WM_KEYDOWN:
        if (combo && comboKey(combo, UINT(w)))
            return 0;
        switch (w) {
        case VK_TAB: moveFocus(c->screen, c, (GetKeyState(VK_SHIFT) & 0x8000) ? -1 : 1); return 0;
        case VK_RETURN:
            if (GetWindowLongA(h, GWL_STYLE) & ES_MULTILINE)
                return 0;  // the character message inserts the line break
            clickDefault(c->screen, false);
            return 0;
        case VK_ESCAPE: clickDefault(c->screen, true); return 0;
        default: break;
        }
        if (editingKey(w)) {
            syncFont(c, h);
            return editAndNotice(c, h, msg, w, l);
        }
        if (Screen* s = c->screen; s->hook)
            s->hook(s->hwnd, msg, w, l, s->hookContext);
        return 0;
    case WM_CHAR:
        if (combo && combo->combo && (combo->combo->style & TRL_COMBO_LISTONLY))
            return 0;
        if (w == VK_RETURN && !(GetWindowLongA(h, GWL_STYLE) & ES_MULTILINE))
            return 0;
        syncFont(c, h);
        return editAndNotice(c, h, msg, w, l);
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO: return editAndNotice(c, h, msg, w, l);
    default: return callEdit(h, msg, w, l);
    }
}

}  // namespace

LRESULT CALLBACK editProc(HWND h, UINT msg, WPARAM w, LPARAM l) { return editProcImpl(h, msg, w, l); }

void registerEditClass() {}

// An "Edit" window (so the platform's caret, selection and scrolling come with it,
// and its class name is the one callers look for), subclassed with the library's look.
HWND createEditWindow(Control* c, HWND parent, const RECT& r, const std::string& text) {
    DWORD es = c && c->edit ? c->edit->style : 0;
    DWORD style = WS_CHILD | WS_VISIBLE | (es & 0xFFFF) | ((es & ES_MULTILINE) ? ES_AUTOVSCROLL : ES_AUTOHSCROLL);
    HWND h = CreateWindowExA(0, "Edit", text.c_str(), style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                             nullptr, g_instance, nullptr);
    if (!h)
        return nullptr;
    WNDPROC prev = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editProc)));
    if (!g_editProc)
        g_editProc = prev;
    callEdit(h, EM_LIMITTEXT, 0, 0);  // no limit until a caller sets one
    callEdit(h, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(2, 0));
    int n = static_cast<int>(text.size());
    callEdit(h, EM_SETSEL, n, n);
    // The frame's edit gets the window recorded before its first message needs it.
    if (c && c->part != Part::ComboEdit)
        c->inner = h;
    if (c)
        syncFont(c, h);
    return h;
}

void editSetText(Control* c, const std::string& text) {
    if (!c || !c->edit)
        return;
    // Sent, not called: procedures a caller put in front of the edit see the new text.
    if (HWND h = editWindow(c))
        SendMessageA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::string editGetText(Control* c) {
    HWND h = c && c->edit ? editWindow(c) : nullptr;
    return h ? windowText(h) : std::string();
}

void editApplyStyle(Control* c) {
    HWND h = c && c->edit ? editWindow(c) : nullptr;
    if (!h)
        return;
    DWORD es = c->edit->style & 0xFFFF;
    DWORD keep = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)) & 0xFFFF0000u;
    SetWindowLongA(h, GWL_STYLE, static_cast<LONG>(keep | es | ((es & ES_MULTILINE) ? ES_AUTOVSCROLL : ES_AUTOHSCROLL)));
    // A new style lays the text out anew.
    callEdit(h, WM_SETFONT, reinterpret_cast<WPARAM>(c->currentFont()), FALSE);
    InvalidateRect(h, nullptr, FALSE);
}

}  // namespace trl

using namespace trl;

namespace {

Control* editOf(HWND screen, const char* name) {
    Control* c = findControl(screen, name);
    if (!c)
        return nullptr;
    if (c->combo)
        return c->combo->edit;
    return c->edit ? c : nullptr;
}

}  // namespace

extern "C" {

TRL_API int TrlGetEditText(HWND screen, const char* name, char* buffer, int size) {
    Control* c = editOf(screen, name);
    if (!c || !buffer || size <= 0)
        return 0;
    const std::string t = editGetText(c);
    std::size_t n = std::min(t.size(), std::size_t(size) - 1);
    while (n > 0 && n < t.size() && continuation(t[n]))
        --n;
    std::memcpy(buffer, t.data(), n);
    buffer[n] = 0;
    return int(n);
}

TRL_API int TrlSetEditText(HWND screen, const char* name, const char* text) {
    Control* c = editOf(screen, name);
    if (!c)
        return 0;
    editSetText(c, text ? text : "");
    return 1;
}

TRL_API int TrlSetEditStyle(HWND screen, const char* name, DWORD style) {
    Control* c = editOf(screen, name);
    if (!c)
        return 0;
    c->edit->style = style;
    editApplyStyle(c);
    c->invalidate();
    return 1;
}

TRL_API int TrlSetEditFont(HWND screen, const char* name, LOGFONTA font) {
    Control* c = editOf(screen, name);
    if (!c)
        return 0;
    font.lfFaceName[LF_FACESIZE - 1] = 0;
    c->font = font;
    if (c->hfont)
        DeleteObject(c->hfont);
    c->hfont = nullptr;
    c->invalidate();
    return 1;
}

}  // extern "C"
