/*
 * Paints a text either directly over what lies below the label, or as a ready picture cut from the
 * skin bitmap with the text already in it. While such a picture exists, Draw shows it and ignores
 * the text, font and colour fields. A change to those fields is therefore not seen until
 * SetBackground or ResizeTo cuts the picture again. Mouse messages pass through the message map to
 * the virtual OnMouse, where the two classes differ.
 */
#include "LabelWnd.h"

#include "orlo/OrloDLL.h"
#include "project_engine/DibText.h"
#include "project_engine/ProjectFolders.h"
#include "support/ModuleShell.h"
#include "trellui/Trellui.h"

#include <cstdio>
#include <cstring>

namespace folivra {

namespace {

// OnMouse is virtual, so these entries of the base class's map also reach the override in
// TransparentWnd, which needs no map of its own.
LRESULT callDown(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<StaticLabelWnd*>(s)->OnMouse(WM_LBUTTONDOWN, w, l); }
LRESULT callUp(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<StaticLabelWnd*>(s)->OnMouse(WM_LBUTTONUP, w, l); }
LRESULT callMove(UserWnd* s, WPARAM w, LPARAM l) { return static_cast<StaticLabelWnd*>(s)->OnMouse(WM_MOUSEMOVE, w, l); }

const MessageMapEntry kLabelEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_LBUTTONDOWN, callDown},
    {kMapHandler, WM_LBUTTONUP, callUp},
    {kMapHandler, WM_MOUSEMOVE, callMove},
    {kMapEnd, 0, nullptr},
};

// DrawText alignment bits as the text-into-picture routine's.
int blockAlignment(UINT format) {
    // DT_CENTER wins over DT_RIGHT and DT_VCENTER over DT_BOTTOM. With none of these bits set the
    // text goes left and top, as DT_LEFT and DT_TOP are zero and cannot be tested for.
    int align = (format & DT_CENTER) ? kTextAlignCentre : (format & DT_RIGHT) ? kTextAlignRight : kTextAlignLeft;
    align |= (format & DT_VCENTER) ? kTextAlignMiddle : (format & DT_BOTTOM) ? kTextAlignBottom : kTextAlignTop;
    return align;
}

int g_cutOutAlignment = 0;

}  // namespace

void SetLabelCutOutAlignment(int alignment) { g_cutOutAlignment = alignment; }
int LabelCutOutAlignment() { return g_cutOutAlignment; }

const MessageMap StaticLabelWnd::messageMap = {&UserWnd::messageMap, kLabelEntries};

const MessageMap* StaticLabelWnd::GetMessageMap() const { return &messageMap; }

StaticLabelWnd::~StaticLabelWnd() {
    if (background_)
        GlobalFree(background_);
}

HWND StaticLabelWnd::Create(HWND parent, const RECT* rect) {
    return UserWnd::Create(kLabelWndClass, "", WS_CHILD | WS_VISIBLE, rect, nullptr, parent, nullptr, nullptr)
               ? hwnd_
               : nullptr;
}

void StaticLabelWnd::SetText(int stringId, UINT format) {
    format_ = format;
    // Emptied first, so the previous text cannot stay behind if the load writes nothing.
    text_[0] = '\0';
    ResLibrary::LoadString(stringId, text_, sizeof text_);
}

void StaticLabelWnd::SetTextDirect(const char* text, UINT format) {
    format_ = format;
    std::snprintf(text_, sizeof text_, "%s", text ? text : "");
}

void SkinBitmapPath(const char* bitmapBase, char* out) {
    std::snprintf(out, MAX_PATH, "%s%s.bmp", GetUiFolder(), bitmapBase ? bitmapBase : "");
}

LOGFONTA LabelFont(int index) {
    LOGFONTA font{};
    if (!ResLibrary::GetLogFont(&font, index)) {
        // The structure is cleared again in case the failed lookup filled part of it. A negative
        // height asks for a character height of 12 rather than a cell height.
        font = LOGFONTA{};
        font.lfHeight = -12;
        font.lfWeight = FW_NORMAL;
        lstrcpynA(font.lfFaceName, "Arial", LF_FACESIZE);
    }
    return font;
}

// Drops the old picture before trying the new one, so after a failure the label falls back to
// plain text. The base name is kept even when the cut fails, and ResizeTo then tries again.
int StaticLabelWnd::SetBackground(const char* control, const char* bitmapBase) {
    if (background_)
        GlobalFree(background_);
    background_ = nullptr;
    bitmapBase_[0] = '\0';
    if (!bitmapBase || !*bitmapBase)
        return 0;
    std::snprintf(bitmapBase_, sizeof bitmapBase_, "%s", bitmapBase);
    RECT r{};
    if (!TrlGetControlRect(GetParentWindow(), control, &r))
        return 0;
    return cutBackground(r);
}

int StaticLabelWnd::cutBackground(const RECT& r) {
    char path[MAX_PATH];
    SkinBitmapPath(bitmapBase_, path);
    HGLOBAL bitmap = TrlLoadDibFile(path, 0);
    if (!bitmap)
        return 0;
    int bw = 0, bh = 0;
    OrloDibGetSize(bitmap, &bw, &bh);
    // Rows of a DIB count from the bottom.
    HGLOBAL part = OrloDibCrop(bitmap, r.left, bh - r.bottom, r.right - r.left, r.bottom - r.top);
    GlobalFree(bitmap);
    if (!part)
        return 0;
    TextBlockStyle style;
    GetDefaultTextStyle(&style);
    style.colour = colour_;
    style.format = g_cutOutAlignment ? g_cutOutAlignment : blockAlignment(format_);
    style.wrapWidth = -1;
    const LOGFONTA font = LabelFont(fontIndex_);
    DibDrawTextBlock(part, text_, &font, &style);
    // The old picture is released once the new one is complete, so a failed cut during ResizeTo
    // leaves the label with the picture it had.
    if (background_)
        GlobalFree(background_);
    background_ = part;
    return 1;
}

void StaticLabelWnd::ResizeTo(int width, bool keepRight) {
    RECT r{};
    HWND parent = GetParentWindow();
    if (!hwnd_ || !GetWindowRect(&r))
        return;
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    // The corrected rectangle serves both the move and the new cut. A label from 100 to 180 set to
    // width 120 starts at 60 when its right edge is kept, else it ends at 220.
    if (keepRight)
        r.left = r.right - width;
    else
        r.right = r.left + width;
    MoveWindow(hwnd_, r.left, r.top, width, r.bottom - r.top, TRUE);
    if (bitmapBase_[0])
        cutBackground(r);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

int StaticLabelWnd::Draw(HDC dc, const PAINTSTRUCT*) {
    RECT client{};
    GetClientRect(&client);
    if (background_) {
        OrloDibDisplay(dc, &client, background_, 0, 0, 0);
        return 1;
    }
    const LOGFONTA logFont = LabelFont(fontIndex_);
    HFONT font = CreateFontIndirectA(&logFont);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour_);
    DrawTextA(dc, text_, -1, &client, format_);
    SelectObject(dc, old);
    DeleteObject(font);
    return 1;
}

LRESULT StaticLabelWnd::OnMouse(UINT, WPARAM, LPARAM) { return 0; }

LRESULT TransparentWnd::OnMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND parent = GetParentWindow();
    if (!parent)
        return 0;
    // The casts to short keep the sign: positions left of or above the window are negative, and -5
    // would otherwise read as 65531. The point is then moved from the label's to the parent's
    // client coordinates, as the parent expects.
    POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
    ClientToScreen(hwnd_, &p);
    ScreenToClient(parent, &p);
    SendMessageA(parent, message, wParam, MAKELPARAM(p.x, p.y));
    return 0;
}

}  // namespace folivra
