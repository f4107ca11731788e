/*
 * Hosts a subclassed edit control inside a picture window and, where asked for, pairs it with a
 * skinned scroll bar. ScrollEdit lays out the bar, the host and the edit; the host owns the
 * EditBox, whose window procedure passes key presses up to the host. DetailEditHost hands those
 * keys, along with focus loss and text updates, on to its own parent.
 */
#include "EditFields.h"

#include "support/EditControl.h"
#include "support/UserWnd.h"
#include "trellui/Trellui.h"

namespace browser {

namespace {

// One previous procedure for every EditBox: they all subclass the same class.
WNDPROC g_editProc = nullptr;

// The cast holds because only the message map of EditHostWnd, which derived hosts inherit, refers
// to this function.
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
// Messages without an entry here are looked up in the maps of EditHostWnd and then PictureWnd.
const MessageMap DetailEditHost::messageMap = {&EditHostWnd::messageMap, kDetailEntries};
const MessageMap* EditHostWnd::GetMessageMap() const { return &messageMap; }
const MessageMap* DetailEditHost::GetMessageMap() const { return &messageMap; }

EditBox::~EditBox() {
    if (font_)
        DeleteObject(font_);
    // The edit may already have gone with its parent window, hence the IsWindow test.
    if (window_ && IsWindow(window_))
        DestroyWindow(window_);
}

HWND EditBox::Create(DWORD style, const RECT* rect, HWND parent, int id) {
    WNDPROC previous = nullptr;
    window_ = CreateSubclassedEdit(style, rect, parent, id, &EditBox::WindowProc, &previous, 0);
    // Storing WindowProc as its own predecessor would make it call itself without end.
    if (window_ && previous != &EditBox::WindowProc)
        g_editProc = previous;
    return window_;
}

LRESULT CALLBACK EditBox::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Returning 0 makes the client area fill the whole window, leaving no room for a border.
    if (msg == WM_NCCALCSIZE)
        return 0;
    // The parent sees the key before the edit control acts on it.
    if (msg == WM_KEYDOWN)
        if (HWND parent = GetParent(hwnd))
            SendMessageA(parent, WM_KEYDOWN, wParam, lParam);
    return g_editProc ? CallWindowProcA(g_editProc, hwnd, msg, wParam, lParam) : DefWindowProcA(hwnd, msg, wParam, lParam);
}

int EditBox::SetLogFont(LOGFONTA font) { return SetFittingEditFont(window_, &font_, font); }

EditHostWnd::~EditHostWnd() { delete edit_; }

HWND EditHostWnd::CreateEdit(DWORD style, const RECT* rect, int id) {
    // An earlier edit goes first, and its destructor also destroys its font and window.
    delete edit_;
    edit_ = new EditBox();
    return edit_->Create(style, rect, hwnd_, id);
}

LRESULT DetailEditHost::OnEditCommand(WPARAM wParam, LPARAM lParam) {
    // The parent hears of lost focus and text updates before the base class handles the command.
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

// Takes ownership of the host. An existing one is kept, and 0 returned, unless replace is set;
// passing the same host again does not delete it.
int ScrollEdit::SetHost(EditHostWnd* host, int replace) {
    if (host_ && !replace)
        return 0;
    if (host_ != host)
        delete host_;
    host_ = host;
    return 1;
}

RECT ScrollEdit::EditRect(const RECT& client) const {
    return EditInset(client, insetPart_, bar_ && barShown_ ? bar_->GetThickness() : 0);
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
    // A host given to SetHost beforehand is used; otherwise a plain one is made.
    if (!host_)
        host_ = new EditHostWnd();
    if (!host_->PictureWnd::Create(parent, rect, "", 0))
        return nullptr;
    RECT client = {0, 0, rect->right - rect->left, rect->bottom - rect->top};
    // Must be set before EditRect, which reads it.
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
    // The edit is placed with the old bar state first, so that CanScroll judges the text at the
    // new size. It is placed again because showing or hiding the bar changes its width.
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
        // With a rectangle from 0 to 200 and a bar 16 wide, the bar takes 184 to 200 and the host
        // 0 to 184.
        RECT strip = {rect->right - bar_->GetThickness(), rect->top, rect->right, rect->bottom};
        bar_->Place(&strip, repaint);
        hostRect.right = strip.left;
    }
    bar_->Show(barShown_ ? SW_SHOW : SW_HIDE);
    int moved = host_->PictureWnd::MoveTo(&hostRect, repaint);
    int lo = 0, hi = 0;
    host_->Edit()->GetScrollRange(1, &lo, &hi);
    int page = host_->Edit()->GetPageSize(1);
    // The last position still shows a full page: a range of 0 to 99 with a page of 10 ends at 90.
    // The single | makes both calls run even when the first reports a change.
    int changed = bar_->SetRange(lo, hi - page + 1, 0) | bar_->SetPage(page, 0);
    if (changed)
        SyncScroll();
    return moved || changed;
}

HGLOBAL ScrollEdit::SetBackground(HGLOBAL dib) {
    if (!host_)
        return nullptr;
    // The edit is a window of its own and needs its own repaint to go with the new background.
    if (host_->Edit() && host_->Edit()->Window())
        InvalidateRect(host_->Edit()->Window(), nullptr, TRUE);
    return host_->SetBackground(dib);
}

}  // namespace browser
