/*
 * Creates an edit control with its window procedure replaced, changes its font only when the
 * font's height fits the control, and works out the text area that a skin part leaves.
 */
#include "support/EditControl.h"

#include "support/SkinTables.h"
#include "support/UserWnd.h"

HWND CreateSubclassedEdit(DWORD style, const RECT* rect, HWND parent, int id, WNDPROC proc, WNDPROC* previous,
                          LONG_PTR userData) {
    const RECT r = rect ? *rect : RECT{0, 0, 0, 0};
    HWND edit = CreateWindowExA(0, "Edit", "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleInstance(), nullptr);
    if (!edit)
        return nullptr;
    // Stored before the procedure is replaced, so proc finds it from its first message on.
    if (userData)
        SetWindowLongPtrA(edit, GWLP_USERDATA, userData);
    const auto replaced =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
    if (previous)
        *previous = replaced;
    SetWindowPos(edit, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    return edit;
}

int SetFittingEditFont(HWND edit, HFONT* current, const LOGFONTA& font) {
    if (!edit || !current)
        return 0;
    HFONT created = CreateFontIndirectA(&font);
    if (!created)
        return 0;
    HDC dc = GetDC(edit);
    if (!dc) {
        DeleteObject(created);
        return 0;
    }
    HGDIOBJ old = SelectObject(dc, created);
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    // The font must leave the DC before it can be deleted below.
    SelectObject(dc, old);
    ReleaseDC(edit, dc);
    RECT r = {};
    GetWindowRect(edit, &r);
    // A font taller than the window is dropped and *current stays as it was; on success *current
    // holds the new font, and the next successful call deletes it.
    if (metrics.tmHeight > r.bottom - r.top) {
        DeleteObject(created);
        return 0;
    }
    if (*current)
        DeleteObject(*current);
    *current = created;
    InvalidateRect(edit, nullptr, TRUE);
    SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(created), 1);
    return 1;
}

RECT EditInset(const RECT& client, int part, int barWidth) {
    RECT in = client;
    TheSkinButtonLayout().GetContentRect(&in, &client, part);
    in.right -= barWidth;
    return in;
}
