// The dialog manager: dialogs made from templates, the default dialog
// procedure, keyboard navigation (IsDialogMessageA), the modal loop and the
// ...DlgItem... helpers. A dialog's own state (font, base units, default
// button, modal result) is kept beside the window, keyed by its handle; the
// documented extra bytes (DWLP_*) hold the message result, the dialog
// procedure and the user's value.
#include "crt/crt.h"
#include "dialog_p.h"
#include "resource_p.h"
#include "win32/gdi.h"
#include "win32/menu.h"
#include "win32/sync.h"
#include "window_p.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lh::win32 {

namespace {

struct DialogState {
    HFONT font = nullptr;
    bool ownsFont = false;
    int baseX = 0;
    int baseY = 0;
    bool modal = false;
    std::atomic<bool> ended{false};  // EndDialog may come from another thread
    std::atomic<INT_PTR> result{0};
    HWND disabledOwner = nullptr;  // re-enabled when the modal dialog ends
    int defId = 0;                 // 0: none
    HWND lastFocus = nullptr;      // restored when the dialog is activated again
};

struct Dialogs {
    std::mutex mutex;
    std::map<HWND, std::shared_ptr<DialogState>> states;
};

Dialogs& dialogs() {
    static Dialogs* d = new Dialogs;
    return *d;
}

std::shared_ptr<DialogState> stateOf(HWND hwnd) {
    std::lock_guard<std::mutex> g(dialogs().mutex);
    auto it = dialogs().states.find(hwnd);
    return it == dialogs().states.end() ? nullptr : it->second;
}

// A dialog whose class procedure never hands WM_NCDESTROY to DefDlgProcA leaves
// its state behind; it is dropped when the next dialog is made.
void forgetDeadDialogs() {
    std::vector<HWND> known;
    {
        std::lock_guard<std::mutex> g(dialogs().mutex);
        for (const auto& entry : dialogs().states)
            known.push_back(entry.first);
    }
    for (HWND h : known) {
        if (IsWindow(h))
            continue;
        std::shared_ptr<DialogState> gone;
        {
            std::lock_guard<std::mutex> g(dialogs().mutex);
            auto it = dialogs().states.find(h);
            if (it == dialogs().states.end())
                continue;
            gone = it->second;
            dialogs().states.erase(it);
        }
        if (gone->ownsFont && gone->font)
            DeleteObject(gone->font);
    }
}

// The average width of the Latin letters and the height of the font, the measure
// of dialog units (one horizontal unit is a quarter of the first, a vertical one
// an eighth of the second).
SIZE baseUnitsOf(HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE sz{};
    GetTextExtentPoint32A(dc, letters, 52, &sz);
    if (old)
        SelectObject(dc, old);
    DeleteDC(dc);
    SIZE units{(sz.cx / 26 + 1) / 2, tm.tmHeight};
    if (units.cx <= 0)
        units.cx = 8;
    if (units.cy <= 0)
        units.cy = 16;
    return units;
}

SIZE systemBaseUnits() {
    static const SIZE units = baseUnitsOf(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    return units;
}

int toPixelsX(int du, int baseX) { return du * baseX / 4; }
int toPixelsY(int du, int baseY) { return du * baseY / 8; }

DWORD styleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }
DWORD exStyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE)); }

UINT dlgCode(HWND hwnd, WPARAM key = 0, const MSG* msg = nullptr) {
    return static_cast<UINT>(SendMessageA(hwnd, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(msg)));
}

// Navigation looks at the controls' own styles, so it works before the dialog is shown.
bool usable(HWND hwnd) { return (styleOf(hwnd) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE; }

bool isPushButton(HWND hwnd) { return (dlgCode(hwnd) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

// The dialog's controls in navigation order: z-order, the children of control
// parents (nested dialogs, WS_EX_CONTROLPARENT) in place of their parent.
void collectControls(HWND parent, std::vector<HWND>& out, int depth = 0) {
    // Children stand in creation order, the dialog's in template order.
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if ((exStyleOf(c) & WS_EX_CONTROLPARENT) && depth < 8) {
            if (usable(c))
                collectControls(c, out, depth + 1);
        } else {
            out.push_back(c);
        }
    }
}

HWND stepThrough(const std::vector<HWND>& list, std::size_t begin, std::size_t end, std::ptrdiff_t from,
                 bool previous, bool (*accept)(HWND)) {
    std::ptrdiff_t n = static_cast<std::ptrdiff_t>(end - begin);
    if (n <= 0)
        return nullptr;
    for (std::ptrdiff_t step = 1; step <= n; ++step) {
        std::ptrdiff_t i = previous ? from - step : from + step;
        i = ((i - static_cast<std::ptrdiff_t>(begin)) % n + n) % n + static_cast<std::ptrdiff_t>(begin);
        if (accept(list[static_cast<std::size_t>(i)]))
            return list[static_cast<std::size_t>(i)];
    }
    return nullptr;
}

std::ptrdiff_t indexIn(const std::vector<HWND>& list, HWND hwnd) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == hwnd)
            return static_cast<std::ptrdiff_t>(i);
    return -1;
}

HWND findControl(HWND dialog, int id) {
    std::vector<HWND> all;
    collectControls(dialog, all);
    for (HWND c : all)
        if (GetDlgCtrlID(c) == id)
            return c;
    return nullptr;
}

// A push button shows the default frame while it has the focus; otherwise the
// dialog's default button does.
void updateDefaultButton(HWND dialog, HWND focus) {
    auto st = stateOf(dialog);
    int defId = st ? st->defId : 0;
    bool focusIsPush = focus && IsChild(dialog, focus) && isPushButton(focus);
    std::vector<HWND> all;
    collectControls(dialog, all);
    for (HWND c : all) {
        UINT code = dlgCode(c);
        if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
            continue;
        bool wantDefault = focusIsPush ? c == focus : GetDlgCtrlID(c) == defId;
        bool isDefault = (code & DLGC_DEFPUSHBUTTON) != 0;
        if (wantDefault != isDefault) {
            DWORD low = styleOf(c) & 0xFFFF & ~static_cast<DWORD>(BS_TYPEMASK);
            SendMessageA(c, BM_SETSTYLE, low | (wantDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), TRUE);
        }
    }
}

void focusControl(HWND dialog, HWND control) {
    if (!control)
        return;
    if (auto st = stateOf(dialog)) {
        st->lastFocus = control;
        updateDefaultButton(dialog, control);
    }
    // A hidden dialog takes the focus when it is shown and activated.
    if (!IsWindowVisible(dialog))
        return;
    SetFocus(control);
    if (dlgCode(control) & DLGC_HASSETSEL)
        SendMessageA(control, EM_SETSEL, 0, -1);
}

void restoreFocus(HWND dialog) {
    auto st = stateOf(dialog);
    HWND target = st ? st->lastFocus : nullptr;
    bool known = target && IsWindow(target) && IsChild(dialog, target);
    // A control disabled while it had the focus keeps its place: the focus is
    // not moved on to another control behind the user's back.
    if (known && !IsWindowEnabled(target))
        return;
    if (!known || !usable(target)) {
        HWND focus = GetFocus();
        if (focus && IsChild(dialog, focus))
            return;
        target = GetNextDlgTabItem(dialog, nullptr, FALSE);
    }
    if (target)
        focusControl(dialog, target);
}

bool isAutoRadio(HWND hwnd) {
    return (dlgCode(hwnd) & DLGC_RADIOBUTTON) && (styleOf(hwnd) & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
}

// The control of `control`'s group (from a WS_GROUP control to the one before
// the next) that a keyboard move into the group lands on: the checked one of
// automatic radio buttons, else the control itself.
HWND groupEntry(HWND dialog, HWND control) {
    if (!control || !isAutoRadio(control) || SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED)
        return control;
    std::vector<HWND> all;
    collectControls(dialog, all);
    std::ptrdiff_t at = indexIn(all, control);
    if (at < 0)
        return control;
    std::size_t begin = static_cast<std::size_t>(at);
    while (begin > 0 && !(styleOf(all[begin]) & WS_GROUP))
        --begin;
    for (std::size_t i = begin; i < all.size() && (i == begin || !(styleOf(all[i]) & WS_GROUP)); ++i)
        if (usable(all[i]) && isAutoRadio(all[i]) && SendMessageA(all[i], BM_GETCHECK, 0, 0) == BST_CHECKED)
            return all[i];
    return control;
}

// Tab and Shift+Tab: the next or previous tab stop, entering a radio group at
// its checked button. Leaving a group backwards from its checked button passes
// the group's own tab stop, which would lead straight back in.
HWND nextTabControl(HWND dialog, HWND from, bool previous) {
    HWND next = GetNextDlgTabItem(dialog, from, previous);
    HWND entry = groupEntry(dialog, next);
    if (from && entry == from && next != from) {
        next = GetNextDlgTabItem(dialog, next, previous);
        entry = groupEntry(dialog, next);
    }
    return entry;
}

bool sendCommand(HWND dialog, int id) {
    HWND item = findControl(dialog, id);
    if (item && !IsWindowEnabled(item)) {
        MessageBeep(0);
        return false;
    }
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(item));
    return true;
}

// The control whose text marks `ch` with '&'; a label hands on to the next control.
bool mnemonic(HWND dialog, char ch) {
    if (!ch)
        return false;
    char want = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::vector<HWND> all;
    collectControls(dialog, all);
    for (std::size_t i = 0; i < all.size(); ++i) {
        HWND c = all[i];
        if (!usable(c))
            continue;
        char text[256];
        GetWindowTextA(c, text, sizeof text);
        bool hit = false;
        for (const char* p = text; *p; ++p) {
            if (*p == '&' && p[1] == '&') {
                ++p;
            } else if (*p == '&') {
                hit = std::tolower(static_cast<unsigned char>(p[1])) == want;
                break;
            }
        }
        if (!hit)
            continue;
        char cls[32];
        GetClassNameA(c, cls, sizeof cls);
        if (_stricmp(cls, "Static") == 0 || (dlgCode(c) & DLGC_STATIC)) {
            if ((styleOf(c) & 0x80 /* SS_NOPREFIX */) == 0)
                focusControl(dialog,
                             groupEntry(dialog, stepThrough(all, 0, all.size(), static_cast<std::ptrdiff_t>(i), false,
                                                            [](HWND h) { return usable(h) && (styleOf(h) & WS_TABSTOP) != 0; })));
            return true;
        }
        focusControl(dialog, c);
        if (dlgCode(c) & DLGC_BUTTON)
            SendMessageA(c, BM_CLICK, 0, 0);
        return true;
    }
    return false;
}

LRESULT eraseBackground(HWND dialog, HDC dc) {
    HBRUSH brush = reinterpret_cast<HBRUSH>(
        SendMessageA(dialog, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(dialog)));
    if (!brush)
        brush = GetSysColorBrush(COLOR_BTNFACE);
    RECT rc;
    GetClientRect(dialog, &rc);
    FillRect(dc, &rc, brush);
    return 1;
}

// What DefDlgProcA does when the dialog procedure leaves a message alone.
LRESULT defaultDialogMessage(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
    auto st = stateOf(dialog);
    switch (msg) {
    case WM_ERASEBKGND: return eraseBackground(dialog, reinterpret_cast<HDC>(wp));
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        // Labels and buttons sit on the dialog's face colour.
        SetBkColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_CLOSE: {
        HWND cancel = findControl(dialog, IDCANCEL);
        if (!cancel || IsWindowEnabled(cancel))
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        else
            MessageBeep(0);
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wp) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (st && focus && IsChild(dialog, focus))
                st->lastFocus = focus;
        } else {
            restoreFocus(dialog);
        }
        return 0;
    case WM_SETFOCUS: {
        // The control that just gave the focus to the dialog is the one to get it back.
        HWND lost = reinterpret_cast<HWND>(wp);
        if (st && lost && IsWindow(lost) && IsChild(dialog, lost))
            st->lastFocus = lost;
        restoreFocus(dialog);
        return 0;
    }
    case WM_SHOWWINDOW:
        if (!wp) {
            HWND focus = GetFocus();
            if (st && focus && IsChild(dialog, focus))
                st->lastFocus = focus;
        }
        return DefWindowProcA(dialog, msg, wp, lp);
    case WM_NEXTDLGCTL: {
        HWND target = LOWORD(lp) ? reinterpret_cast<HWND>(wp) : nextTabControl(dialog, GetFocus(), wp != 0);
        if (target && IsChild(dialog, target))
            focusControl(dialog, target);
        return 0;
    }
    case DM_GETDEFID:
        // Without a default push button the default id is IDOK.
        return MAKELONG(st && st->defId ? st->defId : IDOK, DC_HASDEFID);
    case DM_SETDEFID:
        if (st) {
            st->defId = static_cast<int>(wp);
            updateDefaultButton(dialog, GetFocus());
        }
        return TRUE;
    case DM_REPOSITION: return 0;
    case WM_SETFONT:
        if (st)
            st->font = reinterpret_cast<HFONT>(wp);
        return 0;
    case WM_GETFONT: return st ? reinterpret_cast<LRESULT>(st->font) : 0;
    case WM_NCDESTROY: {
        {
            std::lock_guard<std::mutex> g(dialogs().mutex);
            dialogs().states.erase(dialog);
        }
        if (st && st->ownsFont && st->font)
            DeleteObject(st->font);
        if (st && st->disabledOwner)
            EnableWindow(st->disabledOwner, TRUE);
        return DefWindowProcA(dialog, msg, wp, lp);
    }
    default: return DefWindowProcA(dialog, msg, wp, lp);
    }
}

// Messages whose answer is the dialog procedure's return value itself rather than DWLP_MSGRESULT.
bool answersDirectly(UINT msg) {
    switch (msg) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG: return true;
    default: return false;
    }
}

// Where a top-level dialog goes: its template position from the owner's client
// area (the screen with DS_ABSALIGN or without an owner), centred with DS_CENTER,
// and kept on the screen.
POINT placeDialog(const res::Dialog& model, HWND owner, SIZE size, int baseX, int baseY) {
    POINT pos{toPixelsX(model.x, baseX), toPixelsY(model.y, baseY)};
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (model.style & DS_CENTER) {
        RECT around = screen;
        if (owner && IsWindowVisible(owner))
            GetWindowRect(owner, &around);
        pos.x = around.left + (around.right - around.left - size.cx) / 2;
        pos.y = around.top + (around.bottom - around.top - size.cy) / 2;
    } else if (model.style & DS_CENTERMOUSE) {
        POINT cursor;
        GetCursorPos(&cursor);
        pos.x = cursor.x - size.cx / 2;
        pos.y = cursor.y - size.cy / 2;
    } else if (owner && !(model.style & DS_ABSALIGN)) {
        ClientToScreen(owner, &pos);
    }
    pos.x = std::max(screen.left, std::min(pos.x, screen.right - size.cx));
    pos.y = std::max(screen.top, std::min(pos.y, screen.bottom - size.cy));
    return pos;
}

HFONT makeDialogFont(const res::Dialog& model) {
    if (model.fontSize <= 0 && model.fontName.empty())
        return nullptr;
    int points = model.fontSize > 0 ? model.fontSize : 8;
    // Points at the layer's 96 dots per inch.
    int height = -((points * 96 + 36) / 72);
    return CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                       model.fontName.empty() ? "MS Shell Dlg" : model.fontName.c_str());
}

LPCSTR menuName(const std::string& name) {
    if (name.size() > 1 && name[0] == '#')
        return MAKEINTRESOURCEA(std::atoi(name.c_str() + 1));
    return name.c_str();
}

HWND createControls(HWND dialog, HINSTANCE instance, const res::Dialog& model, const DialogState& st) {
    HWND first = nullptr;
    for (const res::DialogControl& c : model.controls) {
        DWORD style = (c.style | WS_CHILD) & ~static_cast<DWORD>(WS_POPUP);
        std::string text = c.text;
        HWND ctl = CreateWindowExA(c.exStyle | WS_EX_NOPARENTNOTIFY, c.className.c_str(), text.c_str(), style,
                                   toPixelsX(c.x, st.baseX), toPixelsY(c.y, st.baseY), toPixelsX(c.cx, st.baseX),
                                   toPixelsY(c.cy, st.baseY), dialog,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(static_cast<WORD>(c.id))),
                                   instance, nullptr);
        if (!ctl) {
            if (model.style & DS_NOFAILCREATE)
                continue;
            return nullptr;
        }
        if (st.font)
            SendMessageA(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(st.font), FALSE);
        if (!first)
            first = ctl;
    }
    return first ? first : dialog;
}

INT_PTR runModalLoop(HWND dialog, HWND owner, const std::shared_ptr<DialogState>& st) {
    if (!st->ended)
        ShowWindow(dialog, SW_SHOWNORMAL);
    bool idleMessages = owner && !(styleOf(dialog) & DS_NOIDLEMSG);
    bool idleSent = false;
    while (!st->ended && IsWindow(dialog)) {
        MSG m;
        // Once each time the queue runs dry; the owner may end the dialog or queue input meanwhile.
        if (idleMessages && !idleSent && !PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
            idleSent = true;
            // An owner on another thread is told without waiting: that thread may be waiting for this one.
            if (GetWindowThreadProcessId(owner, nullptr) == GetCurrentThreadId())
                SendMessageA(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dialog));
            else
                SendNotifyMessageA(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dialog));
            continue;
        }
        idleSent = false;
        if (!GetMessageA(&m, nullptr, 0, 0)) {
            // WM_QUIT ends the loop and stays for the loop outside.
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        if (!IsDialogMessageA(dialog, &m)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    INT_PTR result = st->result;
    if (st->disabledOwner) {
        EnableWindow(st->disabledOwner, TRUE);
        st->disabledOwner = nullptr;
    }
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    return result;
}

// Without a hook (or when it asks to show the dialog) the dialog is shown; the call is recorded.
std::optional<INT_PTR> hookAnswerForDialog(const res::Dialog& model, std::string templateName, HWND owner,
                                           LPARAM param) {
    headless::PromptCall call;
    call.kind = headless::PromptKind::Dialog;
    call.owner = owner;
    call.text = std::move(templateName);
    call.caption = model.caption;
    call.flags = model.style;
    call.data = static_cast<ULONG_PTR>(param);
    std::optional<int> answer = askAnswerHook(call);
    if (answer && *answer != 0 && *answer != headless::kShowPrompt) {
        call.answer = *answer;
        recordPrompt(call);
        return *answer;
    }
    return std::nullopt;
}

std::string templateNameOf(LPCSTR name) {
    if (IS_INTRESOURCE(name))
        return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
    return name ? name : "";
}

INT_PTR dialogBoxAsked(HINSTANCE instance, const res::Dialog& model, std::string templateName, HWND parent,
                       DLGPROC proc, LPARAM param) {
    if (parent && !IsWindow(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    if (auto answered = hookAnswerForDialog(model, templateName, owner, param))
        return *answered;
    INT_PTR result = dialogBoxFromModel(instance, model, parent, proc, param);
    headless::PromptCall call;
    call.kind = headless::PromptKind::Dialog;
    call.owner = owner;
    call.text = std::move(templateName);
    call.caption = model.caption;
    call.flags = model.style;
    call.data = static_cast<ULONG_PTR>(param);
    call.answer = static_cast<int>(result);
    recordPrompt(call);
    return result;
}

}  // namespace

SIZE dialogBaseUnits(const res::Dialog& model) {
    HFONT font = makeDialogFont(model);
    if (!font)
        return systemBaseUnits();
    SIZE units = baseUnitsOf(font);
    DeleteObject(font);
    return units;
}

void registerDialogClass(WindowManager& m) {
    addBuiltinClass(m, WC_DIALOGA, CS_DBLCLKS | CS_SAVEBITS, DefDlgProcA, DLGWINDOWEXTRA, nullptr);
}

HWND createDialogFromModel(HINSTANCE instance, const res::Dialog& model, HWND parent, DLGPROC proc, LPARAM param) {
    if (parent && !IsWindow(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    forgetDeadDialogs();
    auto st = std::make_shared<DialogState>();
    HFONT font = makeDialogFont(model);
    st->font = font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    st->ownsFont = font != nullptr;
    SIZE units = font ? baseUnitsOf(font) : systemBaseUnits();
    st->baseX = units.cx;
    st->baseY = units.cy;
    for (const res::DialogControl& c : model.controls)
        if ((c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && _stricmp(c.className.c_str(), "BUTTON") == 0) {
            st->defId = static_cast<WORD>(c.id);
            break;
        }

    DWORD style = model.style & ~static_cast<DWORD>(WS_VISIBLE);
    DWORD exStyle = model.exStyle;
    bool child = (style & WS_CHILD) != 0;
    if (style & DS_MODALFRAME)
        exStyle |= WS_EX_DLGMODALFRAME;
    if (style & DS_CONTROL)
        exStyle |= WS_EX_CONTROLPARENT;
    if (!child && !(style & WS_POPUP) && !(style & WS_CAPTION))
        style |= WS_POPUP;
    HMENU menu = nullptr;
    if (!child && !model.menu.empty())
        menu = LoadMenuA(instance, menuName(model.menu));

    RECT rc{0, 0, toPixelsX(model.cx, units.cx), toPixelsY(model.cy, units.cy)};
    AdjustWindowRectEx(&rc, style, menu != nullptr, exStyle);
    SIZE size{rc.right - rc.left, rc.bottom - rc.top};
    HWND owner = parent && !child ? GetAncestor(parent, GA_ROOT) : parent;
    POINT pos = child ? POINT{toPixelsX(model.x, units.cx), toPixelsY(model.y, units.cy)}
                      : placeDialog(model, owner, size, units.cx, units.cy);
    const char* cls = model.className.empty() ? WC_DIALOGA : model.className.c_str();
    HWND dialog = CreateWindowExA(exStyle, cls, model.caption.c_str(), style, pos.x, pos.y, size.cx, size.cy, owner,
                                  child ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(0)) : menu, instance, nullptr);
    if (!dialog) {
        if (menu)
            DestroyMenu(menu);
        if (st->ownsFont)
            DeleteObject(st->font);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> g(dialogs().mutex);
        dialogs().states[dialog] = st;
    }
    SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(st->font), FALSE);
    if (!createControls(dialog, instance, model, *st)) {
        DestroyWindow(dialog);
        return nullptr;
    }
    HWND firstTab = GetNextDlgTabItem(dialog, nullptr, FALSE);
    LRESULT init = SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), param);
    if (!IsWindow(dialog))
        return nullptr;
    if (init && firstTab && !st->lastFocus)
        st->lastFocus = firstTab;
    updateDefaultButton(dialog, st->lastFocus);
    if (model.style & WS_VISIBLE)
        ShowWindow(dialog, SW_SHOWNORMAL);
    return dialog;
}

INT_PTR dialogBoxFromModel(HINSTANCE instance, const res::Dialog& model, HWND parent, DLGPROC proc, LPARAM param) {
    res::Dialog modal = model;
    modal.style &= ~static_cast<DWORD>(WS_VISIBLE | WS_CHILD);
    modal.style |= WS_POPUP;
    HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    HWND dialog = createDialogFromModel(instance, modal, owner, proc, param);
    if (!dialog)
        return -1;
    auto st = stateOf(dialog);
    if (!st)
        return -1;
    st->modal = true;
    if (owner && IsWindowEnabled(owner) && !st->ended) {
        EnableWindow(owner, FALSE);
        st->disabledOwner = owner;
    }
    return runModalLoop(dialog, owner, st);
}

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
    auto model = loadDialogResource(instance, templateName);
    if (!model)
        return -1;
    return dialogBoxAsked(instance, *model, templateNameOf(templateName), parent, proc, param);
}

INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND parent, DLGPROC proc,
                                       LPARAM param) {
    auto model = dialogModelFromTemplate(dialogTemplate);
    if (!model) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    return dialogBoxAsked(instance, *model, "", parent, proc, param);
}

HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
    auto model = loadDialogResource(instance, templateName);
    if (!model)
        return nullptr;
    return createDialogFromModel(instance, *model, parent, proc, param);
}

HWND WINAPI CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND parent, DLGPROC proc,
                                       LPARAM param) {
    auto model = dialogModelFromTemplate(dialogTemplate);
    if (!model) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return createDialogFromModel(instance, *model, parent, proc, param);
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    if (!checkedWindow(dialog))
        return FALSE;
    auto st = stateOf(dialog);
    if (!st) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    st->ended = true;
    st->result = result;
    if (st->modal) {
        // The owner comes back before the dialog hides, so the activation returns to it.
        if (st->disabledOwner) {
            EnableWindow(st->disabledOwner, TRUE);
            st->disabledOwner = nullptr;
        }
        ShowWindow(dialog, SW_HIDE);
    }
    PostMessageA(dialog, WM_NULL, 0, 0);  // wakes the modal loop when another thread ends it
    return TRUE;
}

LRESULT WINAPI DefDlgProcA(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(dialog, DWLP_DLGPROC));
    if (proc) {
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
        INT_PTR handled = proc(dialog, msg, wp, lp);
        if (!IsWindow(dialog))
            return handled;
        if (handled)
            return answersDirectly(msg) ? handled : GetWindowLongPtrA(dialog, DWLP_MSGRESULT);
    }
    if (msg == WM_INITDIALOG)
        return 0;
    return defaultDialogMessage(dialog, msg, wp, lp);
}

BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg) {
    if (!msg || !dialog || !IsWindow(dialog))
        return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))
        return FALSE;
    HWND target = msg->hwnd;
    switch (msg->message) {
    case WM_KEYDOWN: {
        UINT code = dlgCode(target, msg->wParam, msg);
        if (code & DLGC_WANTALLKEYS)
            break;
        switch (msg->wParam) {
        case VK_TAB:
            if (code & DLGC_WANTTAB)
                break;
        {
            bool previous = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
            // A window that is no dialog of ours has no WM_NEXTDLGCTL: move the focus here.
            if (stateOf(dialog))
                SendMessageA(dialog, WM_NEXTDLGCTL, previous ? 1 : 0, 0);
            else
                focusControl(dialog, nextTabControl(dialog, GetFocus(), previous));
            return TRUE;
        }
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS)
                break;
            bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
            HWND next = GetNextDlgGroupItem(dialog, GetFocus(), back);
            if (next && next != GetFocus()) {
                focusControl(dialog, next);
                if ((dlgCode(next) & DLGC_RADIOBUTTON) && (styleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                    SendMessageA(next, BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        case VK_RETURN: {
            HWND focus = GetFocus();
            if (focus && IsChild(dialog, focus) && isPushButton(focus) && IsWindowEnabled(focus)) {
                sendCommand(dialog, GetDlgCtrlID(focus));
                return TRUE;
            }
            LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
            sendCommand(dialog, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
            return TRUE;
        }
        case VK_ESCAPE: sendCommand(dialog, IDCANCEL); return TRUE;
        default: break;
        }
        break;
    }
    case WM_CHAR: {
        UINT code = dlgCode(target, msg->wParam, msg);
        if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS))
            break;
        if (msg->wParam == '\t' || msg->wParam == '\r' || msg->wParam == 0x1B)
            return TRUE;
        if (mnemonic(dialog, static_cast<char>(msg->wParam)))
            return TRUE;
        break;
    }
    case WM_SYSCHAR:
        if (mnemonic(dialog, static_cast<char>(msg->wParam)))
            return TRUE;
        break;
    default: break;
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
    if (!rect || !checkedWindow(dialog))
        return FALSE;
    auto st = stateOf(dialog);
    if (!st) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    rect->left = toPixelsX(rect->left, st->baseX);
    rect->right = toPixelsX(rect->right, st->baseX);
    rect->top = toPixelsY(rect->top, st->baseY);
    rect->bottom = toPixelsY(rect->bottom, st->baseY);
    return TRUE;
}

LONG WINAPI GetDialogBaseUnits(void) {
    SIZE units = systemBaseUnits();
    return MAKELONG(units.cx, units.cy);
}

HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    if (!checkedWindow(dialog))
        return nullptr;
    std::vector<HWND> all;
    collectControls(dialog, all);
    std::ptrdiff_t from = control ? indexIn(all, control) : -1;
    if (from < 0)
        from = previous ? static_cast<std::ptrdiff_t>(all.size()) : -1;
    HWND next = stepThrough(all, 0, all.size(), from, previous != FALSE,
                            [](HWND h) { return usable(h) && (styleOf(h) & WS_TABSTOP) != 0; });
    return next ? next : control;
}

HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    if (!checkedWindow(dialog))
        return nullptr;
    std::vector<HWND> all;
    collectControls(dialog, all);
    if (all.empty())
        return nullptr;
    std::ptrdiff_t at = control ? indexIn(all, control) : 0;
    if (at < 0)
        at = 0;
    std::size_t begin = static_cast<std::size_t>(at);
    while (begin > 0 && !(styleOf(all[begin]) & WS_GROUP))
        --begin;
    std::size_t end = static_cast<std::size_t>(at) + 1;
    while (end < all.size() && !(styleOf(all[end]) & WS_GROUP))
        ++end;
    HWND next = stepThrough(all, begin, end, at, previous != FALSE, usable);
    return next ? next : control;
}

BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextA(item, text) : FALSE;
}

UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        if (buffer && size > 0)
            buffer[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(item, buffer, size));
}

BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    std::string text = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    return SetDlgItemTextA(dialog, id, text.c_str());
}

UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    if (translated)
        *translated = FALSE;
    char text[64];
    if (!GetDlgItem(dialog, id))
        return 0;
    GetDlgItemTextA(dialog, id, text, sizeof text);
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '-' && isSigned) {
        negative = true;
        ++p;
    } else if (*p == '+') {
        ++p;
    }
    if (*p < '0' || *p > '9')
        return 0;
    unsigned long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + static_cast<unsigned>(*p - '0');
        if (v > 0xFFFFFFFFull)
            return 0;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p)
        return 0;
    if (isSigned && v > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return 0;
    if (translated)
        *translated = TRUE;
    return negative ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wp, LPARAM lp) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageA(item, msg, wp, lp) : 0;
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return FALSE;
    SendMessageA(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(SendMessageA(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL WINAPI CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
    if (!checkedWindow(dialog))
        return FALSE;
    bool found = false;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        int id = GetDlgCtrlID(c);
        if (id < firstId || id > lastId)
            continue;
        SendMessageA(c, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
        found = found || id == checkId;
    }
    return found ? TRUE : FALSE;
}

}  // extern "C"
