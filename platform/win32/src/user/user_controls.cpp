// The built-in "Static" and "Button" classes. Their state lives in the
// window's extra bytes, as with Windows' own controls. Further built-in
// classes ("Edit", combo boxes, scroll bars, tree views, up-down controls) register
// here beside them.
#include "combobox_p.h"
#include "dialog_p.h"
#include "gdi_p.h"
#include "edit_p.h"
#include "popup_p.h"
#include "scrollbar_p.h"
#include "treeview_p.h"
#include "updown_p.h"
#include "win32/dialog.h"
#include "window_p.h"

namespace lh::win32 {

namespace {

// Extra-byte layout of the controls.
constexpr int kFontOffset = 0;
// Each handle gets a pointer-sized slot, so the font fills bytes 0 to 7 and the image 8 to 15. The
// slots are read with GetWindowLongPtrA, and moving one onto another would corrupt its neighbour.
constexpr int kImageOffset = 8;
// Used by Button alone: a 4-byte LONG with the check value in the low two bits and the BST_PUSHED
// and BST_FOCUS flags above them.
constexpr int kStateOffset = 16;
// Passed to both class registrations below, so a new slot has to fit within this size or raise it.
constexpr int kControlExtra = 24;

HFONT fontOf(HWND hwnd) { return reinterpret_cast<HFONT>(GetWindowLongPtrA(hwnd, kFontOffset)); }

// Sends WM_COMMAND synchronously: the parent's handler has finished, and may have changed or
// destroyed the control, by the time this returns. Without a parent nothing is sent and the result
// is 0.
LRESULT notifyParent(HWND hwnd, WORD code) {
    HWND parent = GetParent(hwnd);
    if (!parent)
        return 0;
    return SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

// Lets the parent pick the background brush and, through the DC it is handed, the text colours. A
// zero answer, or having no parent, falls back to DefWindowProcA, which sets the system colours
// itself. Callers fill with the brush but don't delete it, since it belongs to whoever supplied
// it.
HBRUSH controlBrush(HWND hwnd, HDC dc, UINT msg) {
    HWND parent = GetParent(hwnd);
    LRESULT r = parent ? SendMessageA(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd))
                       : DefWindowProcA(hwnd, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd));
    if (!r)
        r = DefWindowProcA(hwnd, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd));
    return reinterpret_cast<HBRUSH>(r);
}

std::string windowText(HWND hwnd) {
    int n = GetWindowTextLengthA(hwnd);
    // One byte more than the text, because GetWindowTextA also writes a terminator; the resize
    // below drops it again.
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    GetWindowTextA(hwnd, s.data(), n + 1);
    s.resize(static_cast<std::size_t>(n));
    return s;
}

// Copies the bitmap at its own size, without scaling. A null handle, or one GetObjectA can't
// describe, draws nothing.
void drawBitmap(HDC dc, HBITMAP bm, int x, int y) {
    BITMAP info{};
    if (!bm || !GetObjectA(bm, sizeof info, &info))
        return;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bm);
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, mem, 0, 0, SRCCOPY);
    // The bitmap must leave the memory DC before the DC is deleted: it belongs to the caller, and
    // GDI lets a bitmap be selected into just one DC at a time.
    SelectObject(mem, old);
    DeleteDC(mem);
}

void paintStatic(HWND hwnd, HDC dc) {
    DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    RECT rc;
    GetClientRect(hwnd, &rc);
    DWORD type = style & SS_TYPEMASK;
    // The plain rectangles and frames finish here, before the parent is asked for colours and
    // before any text is read.
    switch (type) {
    case SS_BLACKRECT: FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME)); return;
    case SS_GRAYRECT: FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNSHADOW)); return;
    case SS_WHITERECT: FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW)); return;
    case SS_BLACKFRAME: FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME)); return;
    case SS_GRAYFRAME: FrameRect(dc, &rc, GetSysColorBrush(COLOR_BTNSHADOW)); return;
    case SS_WHITEFRAME: FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW)); return;
    default: break;
    }
    // Asked for before any text is drawn, since the parent's handler may also change the DC's text
    // colour.
    HBRUSH bg = controlBrush(hwnd, dc, WM_CTLCOLORSTATIC);
    if (bg)
        FillRect(dc, &rc, bg);
    if (type == SS_BITMAP) {
        drawBitmap(dc, reinterpret_cast<HBITMAP>(GetWindowLongPtrA(hwnd, kImageOffset)), 0, 0);
        return;
    }
    if (type == SS_ICON) {
        if (auto icon = reinterpret_cast<HICON>(GetWindowLongPtrA(hwnd, kImageOffset)))
            DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
        return;
    }
    if (type == SS_OWNERDRAW)
        return;
    // Picks the DrawTextA flags from the type. Centred, right-aligned and ordinary left-aligned
    // text wraps at words, while SS_SIMPLE and SS_LEFTNOWORDWRAP stay on one line.
    UINT fmt = DT_NOCLIP;
    if (type == SS_CENTER)
        fmt |= DT_CENTER | DT_WORDBREAK;
    else if (type == SS_RIGHT)
        fmt |= DT_RIGHT | DT_WORDBREAK;
    else if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP)
        fmt |= DT_SINGLELINE;
    else
        fmt |= DT_WORDBREAK;
    if (style & SS_NOPREFIX)
        fmt |= DT_NOPREFIX;
    // DT_VCENTER works only together with DT_SINGLELINE, so a vertically centred label gives up
    // line breaks even when its type asked for wrapping.
    if (style & SS_CENTERIMAGE)
        fmt |= DT_VCENTER | DT_SINGLELINE;
    std::string text = windowText(hwnd);
    if (text.empty())
        return;
    HFONT font = fontOf(hwnd);
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    // Set after the parent has had the DC, so a disabled label turns grey whatever colour the
    // parent chose.
    if (style & WS_DISABLED)
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextA(dc, text.c_str(), -1, &rc, fmt);
    if (oldFont)
        SelectObject(dc, oldFont);
}

// Keeps the font and image in the extra bytes and invalidates the window when something visible
// changes. Clicks are reported to the parent only under SS_NOTIFY.
LRESULT CALLBACK staticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    switch (msg) {
    // Without SS_NOTIFY a label is transparent to the mouse, so a click on it goes to the window
    // underneath. With it the label counts as client area and receives the button messages handled
    // below.
    case WM_NCHITTEST: return (style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    // Claims the erase as done, because WM_PAINT fills the background itself; erasing first as
    // well would make the control flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (dc)
            paintStatic(hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (style & SS_NOTIFY)
            notifyParent(hwnd, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (style & SS_NOTIFY)
            notifyParent(hwnd, STN_DBLCLK);
        return 0;
    case WM_SETFONT:
        SetWindowLongPtrA(hwnd, kFontOffset, static_cast<LONG_PTR>(wp));
        if (LOWORD(lp))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return GetWindowLongPtrA(hwnd, kFontOffset);
    case STM_SETIMAGE:
    case STM_SETICON: {
        // STM_SETICON carries its handle in wParam, STM_SETIMAGE in lParam. The previous handle
        // goes back to the sender and isn't deleted here, so freeing it stays the sender's
        // business.
        LONG_PTR old = SetWindowLongPtrA(hwnd, kImageOffset, msg == STM_SETICON ? static_cast<LONG_PTR>(wp) : lp);
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case STM_GETIMAGE:
    case STM_GETICON: return GetWindowLongPtrA(hwnd, kImageOffset);
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcA(hwnd, msg, wp, lp);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    default: return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

// ---- Button ---------------------------------------------------------------------------

LONG buttonState(HWND hwnd) { return GetWindowLongA(hwnd, kStateOffset); }
void setButtonState(HWND hwnd, LONG s) { SetWindowLongA(hwnd, kStateOffset, s); }

DWORD buttonType(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & BS_TYPEMASK; }

// The types that hold a check value. BM_SETCHECK ignores the others, and paintButton draws these
// with a box or ring beside the label.
bool isCheckType(DWORD t) {
    return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE || t == BS_RADIOBUTTON ||
           t == BS_AUTORADIOBUTTON;
}

// Replaces the low two bits and leaves the pushed and focus flags alone: with both flags set,
// state 12 and check 1 give 13. An unchanged value causes no repaint.
void setCheck(HWND hwnd, LONG check) {
    LONG s = buttonState(hwnd);
    LONG n = (s & ~3) | (check & 3);
    if (n != s) {
        setButtonState(hwnd, n);
        InvalidateRect(hwnd, nullptr, TRUE);
    }
}

// Repaints only on a real change, so WM_MOUSEMOVE can call it for every move, and the call from
// WM_CAPTURECHANGED after a normal release does nothing.
void setPushed(HWND hwnd, bool pushed) {
    LONG s = buttonState(hwnd);
    LONG n = pushed ? (s | BST_PUSHED) : (s & ~BST_PUSHED);
    if (n != s) {
        setButtonState(hwnd, n);
        InvalidateRect(hwnd, nullptr, TRUE);
    }
}

// An automatic radio button unchecks the others of its group.
void checkRadioInGroup(HWND hwnd) {
    HWND parent = GetParent(hwnd);
    if (!parent)
        return;
    // A group runs in z-order, which is creation order.
    std::vector<HWND> ordered;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        ordered.push_back(c);
    // The button's own place among its siblings, from which the search for the group's start runs
    // backwards.
    std::size_t me = 0;
    for (std::size_t i = 0; i < ordered.size(); ++i)
        if (ordered[i] == hwnd)
            me = i;
    // Walks back to the nearest sibling with WS_GROUP, or to the first child if there is none.
    // With children A (group), B, C (group), D and a click on D, the walk goes from 3 to 2 and
    // stops at C, so A and B keep their checks. A button that has WS_GROUP itself is its own
    // start.
    std::size_t start = me;
    while (start > 0 && !(GetWindowLongA(ordered[start], GWL_STYLE) & WS_GROUP))
        --start;
    for (std::size_t i = start; i < ordered.size(); ++i) {
        // The next WS_GROUP opens another group. The start is exempt from the test, as it normally
        // carries the style itself.
        if (i > start && (GetWindowLongA(ordered[i], GWL_STYLE) & WS_GROUP))
            break;
        // Other kinds of control may sit inside the group; they are passed over and keep their
        // state.
        if (ordered[i] != hwnd && buttonType(ordered[i]) == BS_AUTORADIOBUTTON)
            setCheck(ordered[i], BST_UNCHECKED);
    }
    setCheck(hwnd, BST_CHECKED);
}

// Shared end of a mouse click and a Space press. The automatic types change their own check: a
// check box flips, and a three-state box goes 0, 1, 2 and back to 0. The other types leave that to
// the parent.
void buttonClicked(HWND hwnd) {
    DWORD t = buttonType(hwnd);
    LONG check = buttonState(hwnd) & 3;
    if (t == BS_AUTOCHECKBOX)
        setCheck(hwnd, check ? BST_UNCHECKED : BST_CHECKED);
    else if (t == BS_AUTO3STATE)
        setCheck(hwnd, (check + 1) % 3);
    else if (t == BS_AUTORADIOBUTTON)
        checkRadioInGroup(hwnd);
    // Comes last, so a parent that reads BM_GETCHECK in its handler sees the new value, and
    // nothing here touches the window after the handler has run.
    notifyParent(hwnd, BN_CLICKED);
}

// Draws a one-pixel bevel inside the rectangle. Raised, the top and left are bright and the bottom
// and right dark; sunken swaps this, so the two brush names describe the raised case. Bottom and
// right are filled last and take the shared corner pixels.
void drawEdge3d(HDC dc, RECT r, bool sunken) {
    HBRUSH light = GetSysColorBrush(sunken ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
    HBRUSH dark = GetSysColorBrush(sunken ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW);
    RECT top{r.left, r.top, r.right, r.top + 1}, left{r.left, r.top, r.left + 1, r.bottom};
    RECT bottom{r.left, r.bottom - 1, r.right, r.bottom}, right{r.right - 1, r.top, r.right, r.bottom};
    FillRect(dc, &top, light);
    FillRect(dc, &left, light);
    FillRect(dc, &bottom, dark);
    FillRect(dc, &right, dark);
}

// A round radio button: sunken ring, window-coloured inside, a dot when checked.
void paintRadio(HDC dc, const RECT& box, bool pushed, bool checked) {
    // With no outline pen, GDI shapes come out one pixel short on the right and bottom, which is
    // why the right and bottom coordinates below are one larger than the area meant.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_BTNSHADOW));
    Ellipse(dc, box.left, box.top, box.right + 1, box.bottom + 1);
    SelectObject(dc, GetSysColorBrush(pushed ? COLOR_BTNFACE : COLOR_WINDOW));
    Ellipse(dc, box.left + 1, box.top + 1, box.right, box.bottom);
    if (checked) {
        SelectObject(dc, GetSysColorBrush(COLOR_WINDOWTEXT));
        // In the 13-pixel box paintButton passes, this runs from 4 to 10, or pixels 4 to 8 without
        // the outline: a 5-pixel dot with 4 pixels free on each side.
        Ellipse(dc, box.left + 4, box.top + 4, box.right - 3, box.bottom - 3);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

// Draws the whole button in one pass from the style, the state word and the extra-byte handles. An
// owner-drawn button gets just the parent's background here.
void paintButton(HWND hwnd, HDC dc) {
    DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    DWORD t = style & BS_TYPEMASK;
    LONG state = buttonState(hwnd);
    RECT rc;
    GetClientRect(hwnd, &rc);
    HBRUSH bg = controlBrush(hwnd, dc, WM_CTLCOLORBTN);
    if (bg)
        FillRect(dc, &rc, bg);
    HFONT font = fontOf(hwnd);
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor((style & WS_DISABLED) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    std::string text = windowText(hwnd);
    if (t == BS_GROUPBOX) {
        // The frame starts 6 pixels down while the title occupies the top 14, so the title sits
        // across the frame's upper line.
        RECT frame{rc.left, rc.top + 6, rc.right, rc.bottom};
        FrameRect(dc, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
        RECT tr{rc.left + 8, rc.top, rc.right - 8, rc.top + 14};
        if (!text.empty())
            DrawTextA(dc, text.c_str(), -1, &tr, DT_LEFT | DT_SINGLELINE | DT_TOP);
    } else if (isCheckType(t)) {
        constexpr int kBox = 13;
        // Centres the box vertically: in a client area 20 high, (20 - 13) / 2 = 3, so it spans 3
        // to 16.
        int y = (rc.bottom - rc.top - kBox) / 2;
        RECT box{rc.left, y, rc.left + kBox, y + kBox};
        LONG check = state & 3;
        bool radio = t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
        if (radio) {
            paintRadio(dc, box, (state & BST_PUSHED) != 0, check != 0);
        } else {
            FillRect(dc, &box, GetSysColorBrush((state & BST_PUSHED) ? COLOR_BTNFACE : COLOR_WINDOW));
            drawEdge3d(dc, box, true);
            if (check) {
                RECT mark{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
                FillRect(dc, &mark,
                         GetSysColorBrush(check == BST_INDETERMINATE ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT));
            }
        }
        RECT tr{box.right + 4, rc.top, rc.right, rc.bottom};
        if (!text.empty()) {
            DrawTextA(dc, text.c_str(), -1, &tr, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
            if (state & BST_FOCUS) {
                // The keyboard's place: a dotted frame around the label.
                RECT fr = tr;
                // DT_CALCRECT draws nothing; it shrinks the rectangle to the text's size but
                // leaves it at the top, so the lines below centre it to match the DT_VCENTER
                // label.
                DrawTextA(dc, text.c_str(), -1, &fr, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
                int h = fr.bottom - fr.top;
                // For a label area from 0 to 20 and text 13 high, the top is 20 - 13 = 7, halved
                // to 3, less 1 = 2, and the bottom 2 + 13 + 2 = 17: one spare pixel above and
                // below the text.
                fr.top = (tr.top + tr.bottom - h) / 2 - 1;
                fr.bottom = fr.top + h + 2;
                fr.left -= 1;
                fr.right += 1;
                DrawFocusRect(dc, &fr);
            }
        }
    } else if (t != BS_OWNERDRAW) {
        FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
        drawEdge3d(dc, rc, (state & BST_PUSHED) != 0);
        // An image takes the place of the text and, unlike it, doesn't shift while the button is
        // pushed.
        if (auto bm = reinterpret_cast<HBITMAP>(GetWindowLongPtrA(hwnd, kImageOffset))) {
            drawBitmap(dc, bm, 2, 2);
        } else if (!text.empty()) {
            RECT tr = rc;
            if (state & BST_PUSHED)
                OffsetRect(&tr, 1, 1);
            DrawTextA(dc, text.c_str(), -1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        if (state & BST_FOCUS) {
            RECT fr{rc.left + 3, rc.top + 3, rc.right - 3, rc.bottom - 3};
            FrameRect(dc, &fr, GetSysColorBrush(COLOR_BTNSHADOW));
        }
        // The default push button (the one Enter presses) wears a dark outer frame.
        if (t == BS_DEFPUSHBUTTON)
            FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
    }
    if (oldFont)
        SelectObject(dc, oldFont);
}

// How the dialog manager treats the button: push buttons answer Enter, radio buttons move with the arrows.
LRESULT buttonDlgCode(DWORD style) {
    // A group box answers as static, so the dialog manager doesn't treat it as a button. Check
    // boxes take the default: a button, but neither a push button nor a radio button.
    switch (style & BS_TYPEMASK) {
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
    case BS_USERBUTTON:
    case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
    }
}

bool pointInClient(HWND hwnd, LPARAM lp) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    // The coordinates must be read as signed: while the button holds the capture, a pointer left
    // of or above it gives negative values. The right and bottom edges count as outside.
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    return p.x >= rc.left && p.x < rc.right && p.y >= rc.top && p.y < rc.bottom;
}

// Mouse and keyboard follow the same course: setPushed while the button is held down, then
// buttonClicked on release. The state word links the messages, and the capture tells a mouse press
// begun here from a stray release.
LRESULT CALLBACK buttonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    switch (msg) {
    // A group box comes before the controls it frames, so it lies above them:
    // the mouse passes through it to them.
    case WM_NCHITTEST:
        if ((style & BS_TYPEMASK) == BS_GROUPBOX)
            return HTTRANSPARENT;
        return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (dc)
            paintButton(hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        // Radio buttons and BS_NOTIFY buttons report a double click. For the rest, the second
        // press falls through as an ordinary one, so quick clicking isn't lost.
        if ((style & BS_NOTIFY) || (style & BS_TYPEMASK) == BS_RADIOBUTTON ||
            (style & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
            notifyParent(hwnd, BN_DOUBLECLICKED);
            return 0;
        }
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        // The capture keeps moves and the release coming here after the pointer leaves the button;
        // WM_MOUSEMOVE and WM_LBUTTONUP both test for it.
        SetCapture(hwnd);
        SetFocus(hwnd);
        setPushed(hwnd, true);
        return 0;
    case WM_MOUSEMOVE:
        // Dragging off the button lifts it and dragging back pushes it again, showing whether a
        // release would count.
        if (GetCapture() == hwnd)
            setPushed(hwnd, pointInClient(hwnd, lp));
        return 0;
    case WM_LBUTTONUP: {
        if (GetCapture() != hwnd)
            return 0;
        // The button is lifted and the capture given up before buttonClicked runs, because the
        // parent's handler may open a dialog or destroy the button. A release outside cancels the
        // click.
        bool inside = pointInClient(hwnd, lp);
        setPushed(hwnd, false);
        ReleaseCapture();
        if (inside)
            buttonClicked(hwnd);
        return 0;
    }
    // If another window takes the capture during a press, the button springs back, and the later
    // release fails the GetCapture test, so no click follows.
    case WM_CAPTURECHANGED: setPushed(hwnd, false); return 0;
    case WM_KEYDOWN:
        if (wp == VK_SPACE)
            setPushed(hwnd, true);
        return 0;
    case WM_KEYUP:
        // The flag shows that the press is still in force: WM_KILLFOCUS clears it, so moving the
        // focus away while Space is down cancels the click.
        if (wp == VK_SPACE && (buttonState(hwnd) & BST_PUSHED)) {
            setPushed(hwnd, false);
            buttonClicked(hwnd);
        }
        return 0;
    case WM_SETFOCUS:
        setButtonState(hwnd, buttonState(hwnd) | BST_FOCUS);
        InvalidateRect(hwnd, nullptr, TRUE);
        if (style & BS_NOTIFY)
            notifyParent(hwnd, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        setButtonState(hwnd, buttonState(hwnd) & ~BST_FOCUS);
        setPushed(hwnd, false);
        InvalidateRect(hwnd, nullptr, TRUE);
        if (style & BS_NOTIFY)
            notifyParent(hwnd, BN_KILLFOCUS);
        return 0;
    case BM_GETCHECK: return buttonState(hwnd) & 3;
    case BM_SETCHECK:
        if (isCheckType(style & BS_TYPEMASK))
            setCheck(hwnd, static_cast<LONG>(wp) & 3);
        return 0;
    case BM_GETSTATE: return buttonState(hwnd);
    case BM_SETSTATE: setPushed(hwnd, wp != 0); return 0;
    case BM_SETSTYLE:
        // Only the low word, which holds the button styles, is replaced: 0x50010000 with wParam 1
        // becomes 0x50010001, and the WS_ bits stay.
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>((style & ~0xFFFFu) | (wp & 0xFFFF)));
        if (LOWORD(lp))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case BM_CLICK:
        // Plays a whole click through the normal handlers, so focus, capture and automatic checks
        // behave as with the mouse. The zero lParam is the client point (0, 0), which lies inside
        // any button that isn't empty.
        SendMessageA(hwnd, WM_LBUTTONDOWN, 0, 0);
        SendMessageA(hwnd, WM_LBUTTONUP, 0, 0);
        return 0;
    case BM_SETIMAGE: {
        LONG_PTR old = SetWindowLongPtrA(hwnd, kImageOffset, lp);
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case BM_GETIMAGE: return GetWindowLongPtrA(hwnd, kImageOffset);
    case WM_SETFONT:
        SetWindowLongPtrA(hwnd, kFontOffset, static_cast<LONG_PTR>(wp));
        if (LOWORD(lp))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return GetWindowLongPtrA(hwnd, kFontOffset);
    case WM_GETDLGCODE: return buttonDlgCode(style);
    case WM_SETTEXT:
    case WM_ENABLE: {
        // The default handler does its part first, so the repaint requested next shows the new
        // text. Its result is passed on for WM_SETTEXT alone.
        LRESULT r = DefWindowProcA(hwnd, msg, wp, lp);
        InvalidateRect(hwnd, nullptr, TRUE);
        return msg == WM_SETTEXT ? r : 0;
    }
    default: return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

}  // namespace

// Adds the built-in classes to the window manager, which must happen before a window of one of
// them can be created.
void registerBuiltinClasses(WindowManager& m) {
    registerDialogClass(m);
    registerPopupMenuClass(m);
    addBuiltinClass(m, "Static", CS_DBLCLKS | CS_PARENTDC, staticProc, kControlExtra, nullptr);
    // Button also redraws on any change of size, because its centred label and edges move with the
    // client area.
    addBuiltinClass(m, "Button", CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, buttonProc, kControlExtra, nullptr);
    registerScrollBarClass(m);
    registerEditClass(m);
    registerTreeViewClass(m);
    registerComboBoxClass(m);
    registerUpDownClass(m);
}

}  // namespace lh::win32
