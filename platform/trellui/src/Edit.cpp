// Edit windows: the inner window of an edit control and of a combo's edit
// part. One line (or several with ES_MULTILINE), a caret, typing, deleting,
// a length limit and read-only mode; 3084 after each change by the user.
#include "Internal.h"

#include "win32.h"

#include <algorithm>
#include <cstring>

namespace trl {

namespace {

bool continuation(char ch) { return (static_cast<unsigned char>(ch) & 0xC0) == 0x80; }

std::size_t prevChar(const std::string& t, std::size_t at) {
    if (at == 0)
        return 0;
    --at;
    while (at > 0 && continuation(t[at]))
        --at;
    return at;
}

std::size_t nextChar(const std::string& t, std::size_t at) {
    if (at >= t.size())
        return t.size();
    ++at;
    while (at < t.size() && continuation(t[at]))
        ++at;
    return at;
}

void changed(Control* c) {
    c->invalidate();
    HWND edit = c->part == Part::ComboEdit ? c->hwnd : c->inner;
    notify(c->screen, c->name, TRLN_EDITCHANGED, WPARAM(c->name.c_str()), LPARAM(edit));
}

EditState& state(Control* c) { return *c->edit; }

HWND editWindow(Control* c) { return c->part == Part::ComboEdit ? c->hwnd : c->inner; }

void paintEdit(Control* c, HWND h) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT rc;
    GetClientRect(h, &rc);
    if (!c->screen->editing && rc.right > 0 && rc.bottom > 0) {
        EditState& e = state(c);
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
        std::string shown = e.text;
        if (e.style & ES_PASSWORD)
            shown.assign(e.text.size(), '*');
        HGDIOBJ old = SelectObject(dc, c->currentFont());
        SetBkMode(dc, TRANSPARENT);
        bool enabled = IsWindowEnabled(h) && (!c->owner || IsWindowEnabled(c->owner->hwnd));
        Colour col = c->def.text[0];
        SetTextColor(dc, enabled ? (col ? *col : 0x202020) : 0xA0A0A0);
        RECT t = rc;
        t.left += 2;
        UINT fmt = (e.style & ES_MULTILINE) ? DT_WORDBREAK | DT_NOPREFIX : DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
        DrawTextA(dc, shown.c_str(), -1, &t, fmt);
        if (GetFocus() == h && !(e.style & ES_MULTILINE)) {
            SIZE sz{0, 0};
            std::size_t caret = std::min(e.caret, shown.size());
            GetTextExtentPoint32A(dc, shown.c_str(), int(caret), &sz);
            TEXTMETRICA tm{};
            GetTextMetricsA(dc, &tm);
            int x = 2 + sz.cx, top = (rc.bottom - tm.tmHeight) / 2;
            RECT caretRect{x, top, x + 1, top + tm.tmHeight};
            HBRUSH b = CreateSolidBrush(col ? *col : 0x202020);
            FillRect(dc, &caretRect, b);
            DeleteObject(b);
        }
        SelectObject(dc, old);
    }
    EndPaint(h, &ps);
}

bool insertText(Control* c, const std::string& s) {
    EditState& e = state(c);
    if (e.style & ES_READONLY)
        return false;
    std::string add = s;
    if (e.limit > 0 && e.text.size() + add.size() > std::size_t(e.limit)) {
        std::size_t room = std::size_t(e.limit) > e.text.size() ? e.limit - e.text.size() : 0;
        // Cut on a character boundary.
        while (room > 0 && room < add.size() && continuation(add[room]))
            --room;
        add.resize(std::min(room, add.size()));
    }
    if (add.empty())
        return false;
    e.text.insert(e.caret, add);
    e.caret += add.size();
    return true;
}

LRESULT CALLBACK editProcImpl(HWND h, UINT msg, WPARAM w, LPARAM l) {
    Control* c = controlOf(h);
    if (!c || c->part != Part::ComboEdit) {
        Control* frame = controlOf(GetParent(h));
        c = frame && frame->inner == h ? frame : nullptr;
    }
    if (!c || !c->edit)
        return DefWindowProcA(h, msg, w, l);
    EditState& e = state(c);
    Control* combo = c->part == Part::ComboEdit ? c->owner : nullptr;
    switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paintEdit(c, h); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE: InvalidateRect(h, nullptr, FALSE); return 0;
    case WM_SETTEXT:
        e.text = l ? reinterpret_cast<const char*>(l) : "";
        e.caret = e.text.size();
        InvalidateRect(h, nullptr, FALSE);
        return TRUE;
    case WM_GETTEXTLENGTH: return LRESULT(e.text.size());
    case WM_GETTEXT: {
        if (w == 0 || !l)
            return 0;
        std::size_t n = std::min(e.text.size(), std::size_t(w) - 1);
        std::memcpy(reinterpret_cast<char*>(l), e.text.data(), n);
        reinterpret_cast<char*>(l)[n] = 0;
        return LRESULT(n);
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
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case EM_LIMITTEXT: e.limit = int(w); return 0;
    case EM_SETREADONLY:
        e.style = w ? (e.style | ES_READONLY) : (e.style & ~DWORD(ES_READONLY));
        return TRUE;
    case WM_LBUTTONDOWN:
        if (combo && (combo->combo->style & TRL_COMBO_LISTONLY)) {
            SetFocus(h);
            if (combo->combo->open)
                comboClose(combo, false);
            else
                comboOpen(combo);
            return 0;
        }
        SetFocus(h);
        e.caret = e.text.size();
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_KEYDOWN:
        if (combo && comboKey(combo, UINT(w)))
            return 0;
        switch (w) {
        case VK_TAB: moveFocus(c->screen, c, (GetKeyState(VK_SHIFT) & 0x8000) ? -1 : 1); return 0;
        case VK_LEFT: e.caret = prevChar(e.text, e.caret); break;
        case VK_RIGHT: e.caret = nextChar(e.text, e.caret); break;
        case VK_HOME: e.caret = 0; break;
        case VK_END: e.caret = e.text.size(); break;
        case VK_DELETE:
            if (!(e.style & ES_READONLY) && e.caret < e.text.size()) {
                e.text.erase(e.caret, nextChar(e.text, e.caret) - e.caret);
                changed(c);
            }
            break;
        case VK_RETURN:
            if (e.style & ES_MULTILINE)
                return 0;  // the character message inserts the line break
            clickDefault(c->screen, false);
            return 0;
        case VK_ESCAPE: clickDefault(c->screen, true); return 0;
        default: {
            Screen* s = c->screen;
            if (s->hook && s->hook(s->hwnd, msg, w, l, s->hookContext))
                return 0;
            return 0;
        }
        }
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_CHAR: {
        unsigned char ch = static_cast<unsigned char>(w);
        if (ch == '\b') {
            if (!(e.style & ES_READONLY) && e.caret > 0) {
                std::size_t from = prevChar(e.text, e.caret);
                e.text.erase(from, e.caret - from);
                e.caret = from;
                changed(c);
            }
            return 0;
        }
        if (ch == '\r' && (e.style & ES_MULTILINE)) {
            if (insertText(c, "\r\n"))
                changed(c);
            return 0;
        }
        if (ch < 32 || ((e.style & ES_NUMBER) && (ch < '0' || ch > '9')))
            return 0;
        if (combo && combo->combo && (combo->combo->style & TRL_COMBO_LISTONLY))
            return 0;
        if (insertText(c, std::string(1, char(ch))))
            changed(c);
        return 0;
    }
    default: return DefWindowProcA(h, msg, w, l);
    }
}

}  // namespace

LRESULT CALLBACK editProc(HWND h, UINT msg, WPARAM w, LPARAM l) { return editProcImpl(h, msg, w, l); }

void registerEditClass() {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = editProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    wc.lpszClassName = kEditClass;
    RegisterClassA(&wc);
}

HWND createEditWindow(Control*, HWND parent, const RECT& r) {
    return CreateWindowExA(0, kEditClass, "", WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, nullptr, g_instance, nullptr);
}

void editSetText(Control* c, const std::string& text) {
    if (!c || !c->edit)
        return;
    c->edit->text = text;
    c->edit->caret = text.size();
    if (HWND h = editWindow(c))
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
    const std::string& t = c->edit->text;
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
