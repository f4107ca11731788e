// Combo boxes: the box (a control drawn from its images), its edit part
// ("<name>_edt"), its drop button ("<name>_tgl") and its drop-down list
// ("<name>_list", a pop-up shown under the box while open).
#include "Internal.h"

#include "win32.h"

#include <algorithm>
#include <cstring>

namespace trl {

namespace {

constexpr int kVisibleItems = 8;

ComboState& st(Control* combo) { return *combo->combo; }

// Built on first use and cached in list->hfont. TrlSetComboFont clears the handle, so the next
// call here builds the new font.
HFONT listFont(Control* combo) {
    ComboState& s = st(combo);
    Control* list = s.list;
    if (!list->hfont) {
        LOGFONTA f = s.hasFont ? s.font : combo->font;
        list->hfont = CreateFontIndirectA(&f);
    }
    return list->hfont;
}

// A set height wins; otherwise a row is the font height plus 4, so a font 13 pixels high gives
// rows of 17. That result is at least 1, because itemAt divides by it.
int itemHeight(Control* combo) {
    ComboState& s = st(combo);
    if (s.itemHeight > 0)
        return s.itemHeight;
    HDC dc = GetDC(s.list->hwnd);
    HGDIOBJ old = SelectObject(dc, listFont(combo));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(s.list->hwnd, dc);
    return std::max(1, int(tm.tmHeight) + 4);
}

void showSelection(Control* combo) {
    ComboState& s = st(combo);
    if (s.selection >= 0 && s.selection < int(s.items.size()))
        editSetText(s.edit, s.items[s.selection]);
}

// Moves top only as far as needed: with top 0, index 9 gives top 2, so rows 2 to 9 show. An index
// of -1 leaves it alone.
void keepVisible(Control* combo, int index) {
    ComboState& s = st(combo);
    if (index < 0)
        return;
    if (index < s.top)
        s.top = index;
    if (index >= s.top + kVisibleItems)
        s.top = index - kVisibleItems + 1;
}

// Row 0 starts at y 1, below the border. With rows of 20 and top 3, y 45 gives 3 + 44 / 20 = 5; a
// y outside the items gives -1.
int itemAt(Control* combo, int y) {
    ComboState& s = st(combo);
    int i = s.top + (y - 1) / itemHeight(combo);
    return (y >= 1 && i >= 0 && i < int(s.items.size())) ? i : -1;
}

}  // namespace

void comboOpen(Control* combo) {
    ComboState& s = st(combo);
    if (s.open || !IsWindowEnabled(combo->hwnd))
        return;
    s.open = true;
    // The lit row starts at the selection, so pressing Enter at once picks the same item and sends
    // no changed notice.
    s.hot = s.selection;
    keepVisible(combo, s.selection);
    RECT box;
    GetWindowRect(combo->hwnd, &box);
    // An empty list still shows one blank row, and 20 items show 8. With rows of 20 that makes 8 *
    // 20 + 2 = 162 pixels, the 2 being the border lines.
    int rows = std::clamp(int(s.items.size()), 1, kVisibleItems);
    int width = s.dropWidth > 0 ? s.dropWidth : box.right - box.left;
    MoveWindow(s.list->hwnd, box.left, box.bottom, width, rows * itemHeight(combo) + 2, FALSE);
    SetWindowPos(s.list->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // The capture lets the list hear clicks outside itself, which is how comboListMouse knows to
    // close. Taking it also ends the drop button's own press through WM_CAPTURECHANGED.
    SetCapture(s.list->hwnd);
    combo->invalidate();
    notify(combo->screen, s.list->name, TRLN_LISTOPENED, WPARAM(s.list->name.c_str()), 0);
}

void comboClose(Control* combo, bool choose) {
    ComboState& s = st(combo);
    if (!s.open)
        return;
    // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED to the list,
    // whose handler would otherwise close it a second time from inside this call.
    s.open = false;
    int chosen = s.hot;
    if (GetCapture() == s.list->hwnd)
        ReleaseCapture();
    ShowWindow(s.list->hwnd, SW_HIDE);
    combo->invalidate();
    // A handler may close the screen: check it is still there after each notice.
    Screen* screen = combo->screen;
    HWND screenWindow = screen->hwnd;
    // Copies, because the controls owning these strings may go with the screen while the notices
    // still point into them.
    std::string name = combo->name, list = s.list->name;
    int selection = s.selection;
    if (choose && chosen >= 0) {
        comboChoose(combo, chosen, true);
        if (screenOf(screenWindow) != screen)
            return;
        selection = s.selection;
    }
    notify(screen, name, TRLN_COMBOCLOSED, WPARAM(name.c_str()), selection);
    if (screenOf(screenWindow) == screen)
        notify(screen, list, TRLN_LISTCLOSED, WPARAM(list.c_str()), 0);
}

// Selection and edit text are updated before the notice, so a handler sees the new state. Only a
// user's choice of a different item is reported; picking the same one just rewrites the edit text.
void comboChoose(Control* combo, int index, bool user) {
    ComboState& s = st(combo);
    if (index < 0 || index >= int(s.items.size()))
        return;
    bool changed = index != s.selection;
    s.selection = index;
    showSelection(combo);
    if (user && changed)
        notify(combo->screen, combo->name, TRLN_COMBOCHANGED, WPARAM(combo->name.c_str()), index);
}

bool comboKey(Control* combo, UINT vk) {
    ComboState& s = st(combo);
    int n = int(s.items.size());
    if (s.open) {
        switch (vk) {
        // In a filled list with nothing lit (-1), either arrow lights row 0. The ends do not wrap.
        case VK_UP: s.hot = std::max(0, s.hot - 1); break;
        case VK_DOWN: s.hot = std::min(n - 1, s.hot + 1); break;
        case VK_RETURN: comboClose(combo, true); return true;
        case VK_ESCAPE:
            s.hot = -1;
            comboClose(combo, false);
            return true;
        default: return false;
        }
        keepVisible(combo, s.hot);
        InvalidateRect(s.list->hwnd, nullptr, FALSE);
        return true;
    }
    if (vk == VK_F4 || (vk == VK_DOWN && (GetKeyState(VK_MENU) & 0x8000))) {
        comboOpen(combo);
        return true;
    }
    if ((vk == VK_UP || vk == VK_DOWN) && n > 0) {
        // Without a selection either arrow picks item 0. At the ends the clamp repeats the index:
        // with 5 items and item 4 selected, Down gives 4 again, and comboChoose sends nothing.
        int next = s.selection < 0 ? 0 : std::clamp(s.selection + (vk == VK_UP ? -1 : 1), 0, n - 1);
        comboChoose(combo, next, true);
        return true;
    }
    return false;
}

void comboPaintList(Control* list, HDC dc) {
    Control* combo = list->owner;
    ComboState& s = st(combo);
    RECT rc;
    GetClientRect(list->hwnd, &rc);
    HBRUSH back = CreateSolidBrush(s.listBack);
    FillRect(dc, &rc, back);
    DeleteObject(back);
    HBRUSH border = CreateSolidBrush(0x8C8C8C);
    FrameRect(dc, &rc, border);
    DeleteObject(border);
    HGDIOBJ old = SelectObject(dc, listFont(combo));
    SetBkMode(dc, TRANSPARENT);
    int ih = itemHeight(combo);
    for (int i = s.top; i < int(s.items.size()) && i < s.top + kVisibleItems; ++i) {
        // Must match the arithmetic in itemAt, or clicks would hit the wrong row. With top 3 and
        // rows of 20, item 5 covers y 41 up to 61.
        RECT r{1, 1 + (i - s.top) * ih, rc.right - 1, 1 + (i - s.top + 1) * ih};
        bool lit = i == s.hot;
        if (lit) {
            HBRUSH hl = CreateSolidBrush(s.highlight);
            FillRect(dc, &r, hl);
            DeleteObject(hl);
        }
        Colour col = combo->def.text[0];
        SetTextColor(dc, lit ? 0xFFFFFF : (col ? *col : 0x202020));
        r.left += s.indent;
        DrawTextA(dc, s.items[i].c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    SelectObject(dc, old);
}

LRESULT comboListMouse(Control* list, UINT msg, WPARAM w, LPARAM l) {
    Control* combo = list->owner;
    ComboState& s = st(combo);
    // Captured mouse positions can be negative, hence the casts to short. For the wheel and
    // capture messages l is no client position, so those cases leave pt and inside unused.
    POINT pt{short(LOWORD(l)), short(HIWORD(l))};
    RECT rc;
    GetClientRect(list->hwnd, &rc);
    bool inside = PtInRect(&rc, pt);
    switch (msg) {
    case WM_MOUSEMOVE:
        if (inside && (s.style & TRL_COMBO_HOTTRACK)) {
            int i = itemAt(combo, pt.y);
            if (i >= 0 && i != s.hot) {
                s.hot = i;
                InvalidateRect(list->hwnd, nullptr, FALSE);
            }
        }
        return 0;
    case WM_LBUTTONDOWN:
        if (!inside) {
            s.hot = -1;
            comboClose(combo, false);
        }
        return 0;
    case WM_LBUTTONUP:
        // The release ending the click that opened the list normally falls on the drop button,
        // outside, and leaves the list open. Dragging from the button to a row and releasing there
        // chooses it.
        if (inside) {
            int i = itemAt(combo, pt.y);
            if (i >= 0) {
                s.hot = i;
                comboClose(combo, true);
            }
        }
        return 0;
    case WM_MOUSEWHEEL: {
        int n = int(s.items.size());
        // One wheel notch is 120 and moves one row. With 10 items top stays within 0 to 2; with 8
        // or fewer it stays 0.
        s.top = std::clamp(s.top - short(HIWORD(w)) / 120, 0, std::max(0, n - kVisibleItems));
        InvalidateRect(list->hwnd, nullptr, FALSE);
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (s.open && reinterpret_cast<HWND>(l) != list->hwnd) {
            s.hot = -1;
            comboClose(combo, false);
        }
        return 0;
    default: return DefWindowProcA(list->hwnd, msg, w, l);
    }
}

// Makes the box first, then the parts with the box as owner. A part that fails leaves a null
// pointer in ComboState, and combo() then refuses the control, so the calls below never work on a
// half-built one.
void buildCombo(Screen* s, const ControlDef& def, DWORD extra) {
    RECT r{def.rect.left, def.rect.top, def.rect.right, def.rect.bottom};
    DWORD style = WS_CHILD | (def.hidden ? 0 : WS_VISIBLE) | WS_CLIPSIBLINGS | extra;
    Control* box = createControl(s, def, Part::Whole, nullptr, nullptr, r, style);
    if (!box)
        return;
    box->caption.clear();
    auto cs = std::make_shared<ComboState>();
    box->combo = cs;
    if (def.fill)
        cs->listBack = *def.fill;
    int h = r.bottom - r.top, w = r.right - r.left;
    // Without a set width the drop button is as wide as the box is high: a 200 by 24 box gets a 24
    // pixel button. It is never wider than the box.
    int arrow = std::min(w, def.arrowWidth > 0 ? def.arrowWidth : h);
    // The parts take the combo's position in screen coordinates and are re-parented below.
    ControlDef part = def;
    for (auto& i : part.images) i = {};
    part.caption.clear();
    part.name = def.name + "_tgl";
    RECT tgl{r.right - arrow, r.top, r.right, r.bottom};
    cs->toggle = createControl(s, part, Part::ComboToggle, box, box->hwnd, tgl, WS_CHILD | WS_VISIBLE);
    if (cs->toggle && s->skin)
        for (int i = 0; i < 3; ++i)
            if (const Pixmap* img = s->skin->image(def.arrow[i].file)) {
                cs->toggle->images[i] = dibFromPixmap(*img);
                cs->toggle->slice[i] = def.arrow[i].slice;
            }
    part.name = def.name + "_edt";
    RECT edt{r.left + cs->marginLeft, r.top + 2, r.right - arrow - cs->marginRight, r.bottom - 2};
    cs->edit = createControl(s, part, Part::ComboEdit, box, box->hwnd, edt, WS_CHILD | WS_VISIBLE);
    if (cs->edit) {
        // The edit part is an edit window of its own class.
        HWND plain = cs->edit->hwnd;
        RECT local = edt;
        MapWindowPoints(s->hwnd, box->hwnd, reinterpret_cast<POINT*>(&local), 2);
        cs->edit->edit = std::make_shared<EditState>();
        if (def.readOnly)
            cs->edit->edit->style |= ES_READONLY;
        cs->edit->hwnd = createEditWindow(cs->edit, box->hwnd, local);
        // Destroyed only after hwnd has been given the new window, so the control never holds a
        // dead handle.
        DestroyWindow(plain);
    }
    part.name = def.name + "_list";
    RECT none{0, 0, w, h};
    // A pop-up without WS_VISIBLE stays hidden until comboOpen places it, in display coordinates,
    // and shows it.
    cs->list = createControl(s, part, Part::ComboList, box, nullptr, none, WS_POPUP);
    if (def.disabled)
        EnableWindow(box->hwnd, FALSE);
}

}  // namespace trl

using namespace trl;

namespace {

// Accepts the box's name or a part's, going from the part to its owner. Null unless all three
// parts exist, so callers may use edit, list and toggle without tests of their own.
Control* combo(HWND screen, const char* name) {
    Control* c = findControl(screen, name);
    if (!c)
        return nullptr;
    if (!c->combo && c->owner && c->owner->combo)
        c = c->owner;
    return c->combo && c->combo->edit && c->combo->list && c->combo->toggle ? c : nullptr;
}

// Returns the characters written, without the ending zero: "Arial" into a buffer of 4 gives "Ari"
// and 3. With no buffer it returns the full length, so a caller can ask for the size first.
int copyOut(const std::string& t, char* buffer, int size) {
    if (!buffer || size <= 0)
        return int(t.size());
    std::size_t n = std::min(t.size(), std::size_t(size) - 1);
    std::memcpy(buffer, t.data(), n);
    buffer[n] = 0;
    return int(n);
}

}  // namespace

extern "C" {

// Appends at the end, without sorting or dropping duplicates, and returns the new item's index.
TRL_API int TrlComboAddString(HWND screen, const char* name, const char* text) {
    Control* c = combo(screen, name);
    if (!c || !text)
        return -1;
    c->combo->items.push_back(text);
    return int(c->combo->items.size()) - 1;
}

TRL_API int TrlComboResetContent(HWND screen, const char* name) {
    Control* c = combo(screen, name);
    if (!c)
        return 0;
    c->combo->items.clear();
    c->combo->selection = c->combo->hot = -1;
    c->combo->top = 0;
    InvalidateRect(c->combo->list->hwnd, nullptr, FALSE);
    return 1;
}

TRL_API int TrlComboDeleteString(HWND screen, const char* name, int index) {
    Control* c = combo(screen, name);
    if (!c || index < 0 || index >= int(c->combo->items.size()))
        return -1;
    ComboState& s = *c->combo;
    s.items.erase(s.items.begin() + index);
    // A selection behind the deleted item moves down with its text: with item 3 selected, deleting
    // item 1 makes it 2. Deleting the selected item leaves no selection, though the edit part
    // keeps its text.
    if (s.selection == index)
        s.selection = -1;
    else if (s.selection > index)
        --s.selection;
    s.hot = -1;
    s.top = std::min(s.top, std::max(0, int(s.items.size()) - 1));
    return int(s.items.size());
}

TRL_API int TrlComboGetCount(HWND screen, const char* name) {
    Control* c = combo(screen, name);
    return c ? int(c->combo->items.size()) : 0;
}

TRL_API int TrlComboGetItemText(HWND screen, const char* name, int index, char* buffer, int size) {
    Control* c = combo(screen, name);
    if (!c || index < 0 || index >= int(c->combo->items.size()))
        return -1;
    return copyOut(c->combo->items[index], buffer, size);
}

// The first item that sameName accepts wins, so a later duplicate is not reachable through this
// call.
TRL_API int TrlComboFindString(HWND screen, const char* name, const char* text) {
    Control* c = combo(screen, name);
    if (!c || !text)
        return -1;
    auto& items = c->combo->items;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (sameName(items[i], text))
            return int(i);
    return -1;
}

// Passes user as false, so no changed notice is sent.
TRL_API int TrlComboSelectString(HWND screen, const char* name, const char* text) {
    int i = TrlComboFindString(screen, name, text);
    if (i >= 0)
        comboChoose(combo(screen, name), i, false);
    return i;
}

TRL_API int TrlComboSetItemSelected(HWND screen, const char* name, int index, int flag) {
    Control* c = combo(screen, name);
    if (!c || index < 0 || index >= int(c->combo->items.size()))
        return 0;
    if (flag)
        comboChoose(c, index, false);
    else if (c->combo->selection == index)
        c->combo->selection = -1;
    InvalidateRect(c->combo->list->hwnd, nullptr, FALSE);
    return 1;
}

// Returns the index, or -1 both for no selection and for an unknown combo. Without a selection the
// buffer receives just the ending zero.
TRL_API int TrlComboGetSelection(HWND screen, const char* name, char* buffer, int size) {
    Control* c = combo(screen, name);
    if (!c)
        return -1;
    int sel = c->combo->selection;
    if (buffer && size > 0)
        copyOut(sel >= 0 ? c->combo->items[sel] : std::string(), buffer, size);
    return sel;
}

TRL_API int TrlComboFinishFill(HWND screen, const char* name) {
    Control* c = combo(screen, name);
    if (!c)
        return 0;
    comboClose(c, false);
    c->invalidate();
    return 1;
}

TRL_API int TrlGetComboText(HWND screen, const char* name, char* buffer, int size) {
    Control* c = combo(screen, name);
    if (!c || !buffer || size <= 0)
        return 0;
    return copyOut(editGetText(c->combo->edit), buffer, size);
}

// Changes the edit part only; the selection stays as it is, even if the text equals another item.
TRL_API int TrlSetComboText(HWND screen, const char* name, const char* text) {
    Control* c = combo(screen, name);
    if (!c)
        return 0;
    editSetText(c->combo->edit, text ? text : "");
    return 1;
}

TRL_API int TrlGetComboStyle(HWND screen, const char* name) {
    Control* c = combo(screen, name);
    return c ? c->combo->style : 0;
}

// The mouse code reads these bits at each event, so a change of TRL_COMBO_HOTTRACK or
// TRL_COMBO_LISTONLY applies from the next one.
TRL_API int TrlSetComboStyle(HWND screen, const char* name, int style) {
    Control* c = combo(screen, name);
    if (!c)
        return 0;
    c->combo->style = style;
    c->invalidate();
    return 1;
}

TRL_API int TrlGetComboColors(HWND screen, const char* name, COLORREF* first, COLORREF* second) {
    Control* c = combo(screen, name);
    if (!c)
        return 0;
    if (first) *first = c->combo->highlight;
    if (second) *second = c->combo->listBack;
    return 1;
}

TRL_API int TrlSetComboColors(HWND screen, const char* name, COLORREF first, COLORREF second) {
    Control* c = combo(screen, name);
    if (!c)
        return 0;
    c->combo->highlight = first;
    c->combo->listBack = second;
    InvalidateRect(c->combo->list->hwnd, nullptr, FALSE);
    return 1;
}

TRL_API int TrlSetComboMargins(HWND screen, const char* name, int left, int right) {
    Control* c = combo(screen, name);
    if (!c || left < 0 || right < 0)
        return 0;
    ComboState& s = *c->combo;
    s.marginLeft = left;
    s.marginRight = right;
    RECT box, tgl;
    GetClientRect(c->hwnd, &box);
    GetClientRect(s.toggle->hwnd, &tgl);
    // A box 200 wide with a 24 pixel button and margins of 4 and 2 leaves the edit part 170.
    // Margins that are too large give a width of 0, not a negative one.
    int w = std::max(0, int(box.right - tgl.right - left - right));
    MoveWindow(s.edit->hwnd, left, 2, w, std::max(0, int(box.bottom) - 4), TRUE);
    return 1;
}

// A height of 0 goes back to the one derived from the font. A list that is already open keeps its
// window size until it is opened again.
TRL_API int TrlSetComboItemHeight(HWND screen, const char* name, int height) {
    Control* c = combo(screen, name);
    if (!c || height < 0)
        return 0;
    c->combo->itemHeight = height;
    return 1;
}

TRL_API int TrlSetComboFont(HWND screen, const char* name, LOGFONTA font) {
    Control* c = combo(screen, name);
    if (!c)
        return 0;
    // Ends the face name in case the array came in full. The font is passed by value, so the
    // caller's copy is untouched.
    font.lfFaceName[LF_FACESIZE - 1] = 0;
    c->combo->font = font;
    c->combo->hasFont = true;
    if (c->combo->list->hfont)
        DeleteObject(c->combo->list->hfont);
    c->combo->list->hfont = nullptr;
    return 1;
}

TRL_API int TrlSetComboMode(HWND screen, const char* name, int mode) {
    Control* c = combo(screen, name);
    if (!c)
        return 0;
    c->combo->mode = mode;
    return 1;
}

TRL_API HWND TrlGetComboListWindow(HWND screen, const char* name) {
    Control* c = combo(screen, name);
    return c ? c->combo->edit->hwnd : nullptr;
}

TRL_API int TrlSetComboEditColor(HWND screen, const char* name, COLORREF colour) {
    Control* c = combo(screen, name);
    if (!c)
        return 0;
    c->combo->edit->edit->hasBack = true;
    c->combo->edit->edit->back = colour;
    c->combo->edit->invalidate();
    return 1;
}

// A width of 0 means as wide as the box; comboOpen reads it at each opening.
TRL_API int TrlSetComboDropWidth(HWND screen, const char* name, int width) {
    Control* c = combo(screen, name);
    if (!c || width < 0)
        return 0;
    c->combo->dropWidth = width;
    return 1;
}

TRL_API int TrlSetComboExtra(HWND screen, const char* name, int indent) {
    Control* c = combo(screen, name);
    if (!c || indent < 0)
        return 0;
    c->combo->indent = indent;
    return 1;
}

}  // extern "C"
