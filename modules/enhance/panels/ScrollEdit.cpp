/*
 * Hosts a system edit control inside a picture window so that the host's background shows through
 * it, with an optional skinned scroll bar beside it. ScrollEdit owns the host and the bar, the
 * host owns the EditBox, and the EditBox owns the subclassed control and its font. What the
 * control sends to its parent goes through the host's message map, which passes commands to the
 * module's main window and answers colour requests. The host and edit must exist before MoveTo
 * does anything, and MoveTo alone decides whether the bar is shown.
 */
#include "ScrollEdit.h"

#include "support/EditControl.h"
#include "support/ModuleShell.h"
#include "trellui/Trellui.h"

namespace enhance {

namespace {

// The enhance button parts of the vertical bar: track 30 (thumb 31, 32),
// arrows "Scr_V2_Dec"/"Scr_V2_Inc" (images 46, 47).
constexpr int kBarTrackPart = 30;
constexpr int kBarArrowImage = 46;

// The map holds plain function pointers, so these two cast the window back and call the virtual
// handlers, which a derived host may override. The cast holds because the table belongs to
// EditHostWnd.
LRESULT callEditCommand(UserWnd* w, WPARAM wParam, LPARAM lParam) {
    return static_cast<EditHostWnd*>(w)->OnEditCommand(wParam, lParam);
}
LRESULT callControlColour(UserWnd* w, WPARAM wParam, LPARAM lParam) {
    return static_cast<EditHostWnd*>(w)->OnControlColour(wParam, lParam);
}

// A read-only or disabled edit asks for its colours with WM_CTLCOLORSTATIC instead of
// WM_CTLCOLOREDIT, so both lead to the same handler.
const MessageMapEntry kHostEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_COMMAND, callEditCommand},
    {kMapHandler, WM_CTLCOLOREDIT, callControlColour},
    {kMapHandler, WM_CTLCOLORSTATIC, callControlColour},
    {kMapEnd, 0, nullptr},
};

}  // namespace

const MessageMap EditHostWnd::messageMap = {&PictureWnd::messageMap, kHostEntries};
const MessageMap* EditHostWnd::GetMessageMap() const { return &messageMap; }

EditBox::~EditBox() {
    if (window_ && IsWindow(window_)) {
        // The system procedure is put back first so that it frees its own state.
        if (previous_)
            SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
        SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    if (font_)
        DeleteObject(font_);
}

HWND EditBox::Create(DWORD style, const RECT* rect, HWND parent, int id) {
    window_ = CreateSubclassedEdit(style, rect, parent, id, &EditBox::WindowProc, &previous_,
                                   reinterpret_cast<LONG_PTR>(this));
    return window_;
}

// No background erase and no frame, so the host's background shows through.
LRESULT CALLBACK EditBox::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<EditBox*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (msg == WM_ERASEBKGND || msg == WM_NCCALCSIZE)
        return 0;
    if (self && self->previous_)
        return CallWindowProcA(self->previous_, hwnd, msg, wParam, lParam);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

int EditBox::SetLogFont(LOGFONTA font) { return SetFittingEditFont(window_, &font_, font); }

void EditBox::VerticalRange(int* minimum, int* maximum, int* page) const {
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // Without a window or scroll information all three results become 0, which NeedsScroll takes
    // as no bar needed.
    if (!window_ || !GetScrollInfo(window_, SB_VERT, &info))
        info = SCROLLINFO{};
    if (minimum)
        *minimum = info.nMin;
    if (maximum)
        *maximum = info.nMax;
    if (page)
        *page = static_cast<int>(info.nPage);
}

int EditBox::NeedsScroll() const {
    int lo = 0, hi = 0, page = 0;
    VerticalRange(&lo, &hi, &page);
    return lo < hi && hi >= page ? 1 : 0;
}

EditHostWnd::~EditHostWnd() {
    delete edit_;
    edit_ = nullptr;
    if (brush_)
        DeleteObject(brush_);
}

// An earlier control is destroyed first. The host must already have its own window, since that
// becomes the control's parent.
HWND EditHostWnd::CreateEdit(DWORD style, const RECT* rect, int id) {
    delete edit_;
    edit_ = new EditBox();
    return edit_->Create(style, rect, hwnd_, id);
}

void EditHostWnd::SetBackColour(COLORREF colour) {
    backColour_ = colour;
    hasColour_ = 1;
    if (brush_)
        DeleteObject(brush_);
    brush_ = CreateSolidBrush(colour);
}

LRESULT EditHostWnd::OnEditCommand(WPARAM wParam, LPARAM lParam) {
    HWND module = GetModuleMainWindow();
    return module ? SendMessageA(module, WM_COMMAND, wParam, lParam) : 0;
}

// Until SetBackColour is called the brush is null and a text colour has no effect, because
// hasColour_ guards both colours.
LRESULT EditHostWnd::OnControlColour(WPARAM wParam, LPARAM) {
    if (hasColour_) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, textColour_);
        SetBkColor(dc, backColour_);
    }
    return reinterpret_cast<LRESULT>(brush_);
}

ScrollEdit::~ScrollEdit() {
    delete host_;
    delete bar_;
}

// A hidden bar takes no width, so this result depends on barShown_ and must be worked out again
// whenever that changes.
RECT ScrollEdit::inner(const RECT& client) const {
    return EditInset(client, part_, bar_ && barShown_ ? bar_->GetThickness() : 0);
}

HWND ScrollEdit::Create(DWORD style, const RECT* rect, int part, HWND parent, int id) {
    if (!rect || !parent)
        return nullptr;
    part_ = part;
    if (!host_)
        host_ = new EditHostWnd();
    if (!host_->PictureWnd::Create(parent, rect, "", 0))
        return nullptr;
    const RECT client = {0, 0, rect->right - rect->left, rect->bottom - rect->top};
    const RECT edit = inner(client);
    return host_->CreateEdit(style, &edit, id);
}

HWND ScrollEdit::CreateScrolling(DWORD style, const RECT* rect, int part, HWND parent, int id, const char* barName) {
    // The bar is attached here but barShown_ stays 0, so the edit starts at full width until
    // MoveTo has measured the text.
    if (barName && *barName && parent) {
        bar_ = new SpinSlider();
        bar_->Attach(parent, barName, kBarTrackPart, kBarArrowImage, 1, nullptr);
        bar_->SetPartsState(0);
        TrlEnableScroll(parent, barName, 1);
    }
    return Create(style, rect, part, parent, id);
}

int ScrollEdit::MoveTo(const RECT* rect, int repaint) {
    if (!rect || !host_ || !host_->Edit())
        return 0;
    HWND edit = host_->Edit()->Window();
    RECT before = {};
    host_->GetWindowRect(&before);
    const RECT client = {0, 0, rect->right - rect->left, rect->bottom - rect->top};
    if (!bar_) {
        host_->PictureWnd::MoveTo(rect, repaint);
        const RECT in = inner(client);
        MoveWindowIfChanged(edit, &in, repaint);
        RECT after = {};
        host_->GetWindowRect(&after);
        return EqualRect(&before, &after) ? 0 : 1;
    }
    // Placed as the bar is now, asked whether the text needs it, placed again.
    RECT in = inner(client);
    // NeedsScroll reads the control's own scroll range, which follows from its size, so the edit
    // must have its new size before it is asked.
    MoveWindowIfChanged(edit, &in, repaint);
    barShown_ = host_->Edit()->NeedsScroll();
    bar_->Show(barShown_ ? SW_SHOW : SW_HIDE);
    in = inner(client);
    MoveWindowIfChanged(edit, &in, repaint);
    SyncScroll();
    int changed = 0;
    if (barShown_) {
        // The strip is in the parent's coordinates, as rect is, because the bar is attached to the
        // parent; the edit's rectangle is relative to the host.
        const RECT strip = {rect->right - bar_->GetThickness(), rect->top, rect->right, rect->bottom};
        bar_->Place(&strip, repaint);
    }
    host_->PictureWnd::MoveTo(rect, repaint);
    if (barShown_) {
        int lo = 0, hi = 0, page = 0;
        host_->Edit()->VerticalRange(&lo, &hi, &page);
        changed = bar_->SetRange(lo, hi - page + 1, 0) | bar_->SetPage(page, 0);
        if (changed)
            SyncScroll();
    }
    RECT after = {};
    host_->GetWindowRect(&after);
    return !EqualRect(&before, &after) || changed ? 1 : 0;
}

int ScrollEdit::SyncScroll() {
    if (!bar_ || !barShown_ || !Edit())
        return 0;
    bar_->SetPos(static_cast<int>(SendMessageA(Edit(), EM_GETFIRSTVISIBLELINE, 0, 0)), 0);
    return 1;
}

HGLOBAL ScrollEdit::SetBackground(HGLOBAL dib) {
    if (!host_)
        return nullptr;
    // The control erases no background of its own, so it must be redrawn as well when the picture
    // behind it changes.
    if (Edit())
        InvalidateRect(Edit(), nullptr, TRUE);
    host_->SetLayoutChanged(1);
    HGLOBAL old = host_->SetImage(dib);
    host_->Invalidate(nullptr, 0);
    return old;
}

}  // namespace enhance
