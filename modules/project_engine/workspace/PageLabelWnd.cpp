/*
 * Shows the page label as a picture window standing in for the skin's "Pages" control, whose place
 * and artwork it takes over before hiding it. Each new text is drawn onto a fresh bitmap that
 * replaces the window's previous one, and a text too wide for the window widens it around its
 * centre. The previous and next buttons are moved along so that they stay beside the label. Until
 * a window exists, setting a text just stores it and repositioning does nothing.
 */
#include "project_engine/PageLabelWnd.h"

#include "orlo/OrloDLL.h"
#include "project_engine/DibCompositing.h"
#include "project_engine/DibText.h"
#include "support/ModuleShell.h"
#include "trellui/Trellui.h"

#include <algorithm>
#include <cstring>

namespace {

RECT rectIn(HWND window, HWND parent) {
    RECT r{};
    ::GetWindowRect(window, &r);
    // Two points are mapped, so both corners of the rectangle go from screen coordinates to the
    // parent's client coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

LOGFONTA labelFont() {
    LOGFONTA font{};
    if (!ResLibrary::GetLogFont(&font, 0)) {
        font.lfHeight = -12;
        lstrcpynA(font.lfFaceName, "Arial", LF_FACESIZE);
    }
    return font;
}

int textWidth(const char* text, const LOGFONTA& font) {
    HDC dc = GetDC(nullptr);
    HFONT made = CreateFontIndirectA(&font);
    HGDIOBJ old = made ? SelectObject(dc, made) : nullptr;
    SIZE size{};
    GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &size);
    if (made) {
        // The font has to be selected out of the context before it can be deleted.
        SelectObject(dc, old);
        DeleteObject(made);
    }
    ReleaseDC(nullptr, dc);
    return size.cx;
}

}  // namespace

PageLabelWnd::~PageLabelWnd() { GlobalFree(plate_); }

HWND PageLabelWnd::Create(HWND screen) {
    screen_ = screen;
    HWND control = screen ? TrlFindControl(screen, "Pages") : nullptr;
    if (!control)
        return nullptr;
    const RECT r = rectIn(control, screen);
    homeTop_ = r.top;
    // The plate is this object's own copy of the skin image; the destructor frees it.
    if (HGLOBAL skin = TrlGetButtonImage(screen, "Pages", 0))
        plate_ = DuplicateDib(skin);
    ShowWindow(control, SW_HIDE);
    HWND made = PictureWnd::Create(screen, &r, "", 0);
    if (made)
        ShowWindow(made, SW_SHOW);
    return made;
}

void PageLabelWnd::moveButtons(const RECT& label, int dy) {
    for (const char* name : {"PrevPage", "NextPage"}) {
        HWND button = TrlFindControl(screen_, name);
        if (!button)
            continue;
        const RECT b = rectIn(button, screen_);
        const int w = b.right - b.left;
        // A gap of 2 pixels stays on either side. With a label from 100 to 180 and buttons 20
        // wide, PrevPage starts at 78 and NextPage at 182.
        const int x = std::strcmp(name, "PrevPage") == 0 ? label.left - 2 - w : label.right + 2;
        MoveWindow(button, x, b.top + dy, w, b.bottom - b.top, TRUE);
    }
}

void PageLabelWnd::SetText(const char* text) {
    lstrcpynA(text_, text ? text : "", MAX_PATH);
    if (!hwnd_)
        return;
    RECT r = rectIn(hwnd_, screen_);
    const LOGFONTA font = labelFont();
    const int need = textWidth(text_, font) + 10;
    if (r.right - r.left < need) {
        // The window grows here but does not shrink for a shorter text. A width of 100 with 125
        // needed grows by 25: 12 to the left and 13 to the right, so an odd pixel is not lost.
        const int grow = need - (r.right - r.left);
        r.left -= grow / 2;
        r.right += grow - grow / 2;
        MoveWindow(hwnd_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        moveButtons(r, 0);
    }
    const int w = r.right - r.left, h = r.bottom - r.top;
    HGLOBAL picture = nullptr;
    if (plate_) {
        const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(plate_));
        // A DIB's height is negative when its rows run top-down, hence the absolute value.
        const bool same = header && header->biWidth == w && std::abs(header->biHeight) == h;
        GlobalUnlock(plate_);
        // The text is drawn on a copy or a resampled picture, so the plate stays blank for the
        // next text.
        picture = same ? DuplicateDib(plate_) : OrloDibResample(plate_, w, h, 1);
    }
    if (!picture)
        picture = OrloDibNew(w, h, 24, 72, RGB(0xEE, 0xE8, 0xE4));
    TextBlockStyle style{};
    GetDefaultTextStyle(&style);
    style.colour = kPageLabelColour;
    style.format = kTextAlignCentre | kTextAlignMiddle;
    DibDrawTextBlock(picture, text_, &font, &style);
    // SetImage hands back a picture that has to be freed here, or each new text would leak one.
    GlobalFree(SetImage(picture));
    Invalidate(nullptr, 1);
}

void PageLabelWnd::Reposition(const RECT& page) {
    if (!hwnd_ || IsRectEmpty(&page))
        return;
    RECT r = rectIn(hwnd_, screen_);
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int left = (page.left + page.right - w) / 2;
    // Never up over the page view: the skin's place is the highest it goes.
    const int top = std::max<int>(page.bottom + 5, homeTop_);
    if (left == r.left && top == r.top)
        return;
    MoveWindow(hwnd_, left, top, w, h, TRUE);
    // The buttons get their horizontal place from the new label rectangle, but vertically they
    // shift by the distance the label moved, keeping their own offset.
    moveButtons({left, top, left + w, top + h}, top - r.top);
}
