#include "EditFields.h"

#include "support/SkinTables.h"
#include "support/UserWnd.h"
#include "trellui/Trellui.h"

namespace browser {

namespace {

// One previous procedure for every EditBox: they all subclass the same class.
WNDPROC g_editProc = nullptr;

LRESULT callEditCommand(UserWnd* w, WPARAM wParam, LPARAM lParam) {
    return static_cast<EditHostWnd*>(w)->OnEditCommand(wParam, lParam);
}
LRESULT callDetailKey(UserWnd* w, WPARAM wParam, LPARAM lParam) {
    return static_cast<DetailEditHost*>(w)->OnKeyDown(wParam, lParam);
}

const MessageMapEntry kHostEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_COMMAND, callEditCommand},
    {kMapEnd, 0, nullptr},
};
const MessageMapEntry kDetailEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_KEYDOWN, callDetailKey},
    {kMapEnd, 0, nullptr},
};

}  // namespace

const MessageMap EditHostWnd::messageMap = {&PictureWnd::messageMap, kHostEntries};
const MessageMap DetailEditHost::messageMap = {&EditHostWnd::messageMap, kDetailEntries};
const MessageMap* EditHostWnd::GetMessageMap() const { return &messageMap; }
const MessageMap* DetailEditHost::GetMessageMap() const { return &messageMap; }

EditBox::~EditBox() {
    if (font_)
        DeleteObject(font_);
    if (window_ && IsWindow(window_))
        DestroyWindow(window_);
}

HWND EditBox::Create(DWORD style, const RECT* rect, HWND parent, int id) {
    RECT r = rect ? *rect : RECT{0, 0, 0, 0};
    window_ = CreateWindowExA(0, "Edit", "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleInstance(), nullptr);
    if (!window_)
        return nullptr;
    auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditBox::WindowProc)));
    if (previous != &EditBox::WindowProc)
        g_editProc = previous;
    SetWindowPos(window_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    return window_;
}

LRESULT CALLBACK EditBox::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCALCSIZE)
        return 0;
    if (msg == WM_KEYDOWN)
        if (HWND parent = GetParent(hwnd))
            SendMessageA(parent, WM_KEYDOWN, wParam, lParam);
    return g_editProc ? CallWindowProcA(g_editProc, hwnd, msg, wParam, lParam) : DefWindowProcA(hwnd, msg, wParam, lParam);
}

int EditBox::SetLogFont(LOGFONTA font) {
    HFONT created = CreateFontIndirectA(&font);
    if (!created || !window_)
        return created ? (DeleteObject(created), 0) : 0;
    HDC dc = GetDC(window_);
    HGDIOBJ old = SelectObject(dc, created);
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(window_, dc);
    RECT window = {};
    GetWindowRect(window_, &window);
    if (metrics.tmHeight > window.bottom - window.top) {
        DeleteObject(created);
        return 0;
    }
    if (font_)
        DeleteObject(font_);
    font_ = created;
    InvalidateRect(window_, nullptr, TRUE);
    SendMessageA(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), 1);
    return 1;
}

EditHostWnd::~EditHostWnd() { delete edit_; }

HWND EditHostWnd::CreateEdit(DWORD style, const RECT* rect, int id) {
    delete edit_;
    edit_ = new EditBox();
    return edit_->Create(style, rect, hwnd_, id);
}

LRESULT DetailEditHost::OnEditCommand(WPARAM wParam, LPARAM lParam) {
    WORD code = HIWORD(wParam);
    if (code == EN_KILLFOCUS || code == EN_UPDATE)
        if (HWND parent = GetParent(hwnd_))
            SendMessageA(parent, WM_COMMAND, wParam, lParam);
    return EditHostWnd::OnEditCommand(wParam, lParam);
}

LRESULT DetailEditHost::OnKeyDown(WPARAM wParam, LPARAM lParam) {
    HWND parent = GetParent(hwnd_);
    return parent ? SendMessageA(parent, WM_KEYDOWN, wParam, lParam) : 0;
}

int ScrollEdit::SetHost(EditHostWnd* host, int replace) {
    if (host_ && !replace)
        return 0;
    if (host_ != host)
        delete host_;
    host_ = host;
    return 1;
}

RECT ScrollEdit::EditRect(const RECT& client) const {
    RECT inset = client;
    TheSkinButtonLayout().GetContentRect(&inset, &client, insetPart_);
    if (bar_ && barShown_)
        inset.right -= bar_->GetThickness();
    return inset;
}

HWND ScrollEdit::Create(DWORD style, const RECT* rect, int insetPart, HWND parent, int id, const char* barName) {
    if (!rect || !parent)
        return nullptr;
    screen_ = parent;
    if (barName && *barName) {
        bar_ = new SpinSlider();
        bar_->Attach(parent, barName, 8, 35, 1, nullptr);
        bar_->SetPartsState(0);
        TrlEnableScroll(parent, barName, 1);
    }
    if (!host_)
        host_ = new EditHostWnd();
    if (!host_->PictureWnd::Create(parent, rect, "", 0))
        return nullptr;
    RECT client = {0, 0, rect->right - rect->left, rect->bottom - rect->top};
    insetPart_ = insetPart;
    RECT edit = EditRect(client);
    return host_->CreateEdit(style, &edit, id);
}

int ScrollEdit::MoveTo(const RECT* rect, int repaint) {
    if (!rect || !host_ || !host_->Edit())
        return 0;
    HWND edit = host_->Edit()->Window();
    RECT client = {0, 0, rect->right - rect->left, rect->bottom - rect->top};
    if (!bar_) {
        int moved = host_->PictureWnd::MoveTo(rect, repaint);
        RECT inner = EditRect(client);
        MoveWindowIfChanged(edit, &inner, repaint);
        return moved;
    }
    RECT inner = EditRect(client);
    MoveWindowIfChanged(edit, &inner, repaint);
    barShown_ = host_->Edit()->CanScroll(1);
    inner = EditRect(client);
    MoveWindowIfChanged(edit, &inner, repaint);
    SyncScroll();
    // A shown bar takes the strip of its width at the right edge, the host the
    // rest; the edit, already narrowed by the bar, then keeps the host's inset.
    RECT hostRect = *rect;
    if (barShown_) {
        RECT strip = {rect->right - bar_->GetThickness(), rect->top, rect->right, rect->bottom};
        bar_->Place(&strip, repaint);
        hostRect.right = strip.left;
    }
    bar_->Show(barShown_ ? SW_SHOW : SW_HIDE);
    int moved = host_->PictureWnd::MoveTo(&hostRect, repaint);
    int lo = 0, hi = 0;
    host_->Edit()->GetScrollRange(1, &lo, &hi);
    int page = host_->Edit()->GetPageSize(1);
    int changed = bar_->SetRange(lo, hi - page + 1, 0) | bar_->SetPage(page, 0);
    if (changed)
        SyncScroll();
    return moved || changed;
}

HGLOBAL ScrollEdit::SetBackground(HGLOBAL dib) {
    if (!host_)
        return nullptr;
    if (host_->Edit() && host_->Edit()->Window())
        InvalidateRect(host_->Edit()->Window(), nullptr, TRUE);
    return host_->SetBackground(dib);
}

}  // namespace browser
