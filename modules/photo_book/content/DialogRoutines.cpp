/*
 * Fits labels, option buttons and push buttons to their resource texts and cuts the corners of
 * dialog windows. A caption is loaded, measured in the module's font, used to size the control's
 * window and then drawn straight into the control's state images. Labels are instead set up as
 * windows of their own over the control's rectangle. The measured width and the drawn text must
 * use the same font index, or the caption no longer fits its control.
 */
#include "DialogRoutines.h"

#include "orlo/OrloDLL.h"
#include "project_engine/DibText.h"
#include "support/ModuleShell.h"
#include "trellui/Trellui.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace folivra {

namespace {

std::string resString(int id) {
    char text[kLabelTextChars + 1] = "";
    ResLibrary::LoadString(id, text, sizeof text);
    return text;
}

// The control's rectangle in its screen's client coordinates, through its window.
bool controlRect(HWND screen, const char* control, HWND* window, RECT* r) {
    *window = TrlFindControl(screen, control);
    if (!*window || !GetWindowRect(*window, r))
        return false;
    // GetWindowRect gives screen coordinates, while MoveWindow takes a child's place in its
    // parent's client coordinates, so both corners are mapped before the callers move the window.
    MapWindowPoints(nullptr, screen, reinterpret_cast<POINT*>(r), 2);
    return true;
}

}  // namespace

int TextWidth(const char* text, int fontIndex) {
    const LOGFONTA logFont = LabelFont(fontIndex);
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontIndirectA(&logFont);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &size);
    // A font must not be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return int(size.cx);
}

int SetupTransparentLabel(StaticLabelWnd* label, HWND dialog, const char* control, int stringId, COLORREF colour,
                          int fontIndex, UINT format, const char* bitmapBase) {
    RECT r{};
    if (!label || !dialog || !control || !TrlGetControlRect(dialog, control, &r))
        return 0;
    // Text, format, font and colour are set before SetBackground, which draws the text into the
    // cut-out at once. The window must exist by then too, since SetBackground looks the control up
    // in the label's parent.
    label->SetText(stringId, format);
    label->SetFontIndex(fontIndex);
    label->SetColour(colour);
    if (!label->Create(dialog, &r))
        return 0;
    // A failed background is not an error here: the label then paints its text directly over what
    // lies below.
    if (bitmapBase)
        label->SetBackground(control, bitmapBase);
    return 1;
}

int DrawOptionCaption(HWND screen, const char* control, int stringId, int fontIndex, const POINT* offset,
                      COLORREF colour) {
    TrlControlLayout layout{};
    if (!screen || !control || !TrlGetControlLayout(screen, control, &layout))
        return 0;
    const std::string text = resString(stringId);
    TextBlockStyle style;
    GetDefaultTextStyle(&style);
    style.format = kTextAlignLeft | kTextAlignMiddle;
    style.colour = colour;
    const int dx = offset ? offset->x : 0, dy = offset ? offset->y : 0;
    style.hMargin += dx;
    style.vMargin += dy;
    const int width = TextWidth(text.c_str(), fontIndex);
    HWND window = nullptr;
    RECT r{};
    // The window becomes the offset plus the text width, but "Shadow" gets the text width plus 20
    // whatever the offset. With a text of 60 pixels and dx 25 that is 85 for other controls and 80
    // for "Shadow".
    if (controlRect(screen, control, &window, &r))
        MoveWindow(window, r.left, r.top, dx + width + (lstrcmpA(control, "Shadow") == 0 ? 20 - dx : 0),
                   r.bottom - r.top, TRUE);
    const LOGFONTA font = LabelFont(fontIndex);
    for (int state = 0; state < 6; ++state)
        if (HGLOBAL image = TrlGetButtonImage(screen, control, state))
            DibDrawTextBlock(image, text.c_str(), &font, &style);
    return 1;
}

int FitButtonCaption(HWND screen, const char* control, int stringId, int* growth, int fontIndex) {
    if (growth)
        *growth = 0;
    HWND window = nullptr;
    RECT r{};
    if (!screen || !control || !controlRect(screen, control, &window, &r))
        return 0;
    const std::string text = resString(stringId);
    // The 16 extra pixels are room beside the text. A button 80 wide with a text of 90 needs 106
    // and so grows by 26; one that is already wide enough is never narrowed.
    const int needed = TextWidth(text.c_str(), fontIndex) + 16;
    const int width = r.right - r.left, height = r.bottom - r.top;
    int grown = 0;
    if (width < needed) {
        grown = needed - width;
        MoveWindow(window, r.left, r.top, needed, height, TRUE);
    }
    if (growth)
        *growth = grown;
    // The caption lives in the images; the library draws none of its own.
    TrlSetControlText(screen, control, "");
    TextBlockStyle style;
    GetDefaultTextStyle(&style);
    style.format = kTextAlignCentre | kTextAlignMiddle;
    // COLORREF holds blue in its high byte, so 0x9F423D is a blue (red 3D, green 42, blue 9F).
    // States 1 and 2 use it, states 0 and 3 a dark grey.
    const COLORREF colours[4] = {0x434343, 0x9F423D, 0x9F423D, 0x434343};
    const LOGFONTA font = LabelFont(fontIndex);
    for (int state = 0; state < 4; ++state) {
        HGLOBAL image = TrlGetButtonImage(screen, control, state);
        if (!image)
            continue;
        int iw = 0, ih = 0;
        // When the button has grown, its images are stretched to the new width before the caption
        // goes in, so that the letters are not stretched. The image is fetched again after the
        // exchange because the text belongs in the new picture; if resampling fails, the old one
        // gets it.
        if (grown && OrloDibGetSize(image, &iw, &ih) && iw != needed) {
            if (HGLOBAL wide = OrloDibResampleHQ(image, needed, ih)) {
                TrlSetButtonImage(screen, control, state, wide);
                GlobalFree(wide);
                image = TrlGetButtonImage(screen, control, state);
            }
        }
        style.colour = colours[state];
        if (image)
            DibDrawTextBlock(image, text.c_str(), &font, &style, state == 2 ? 1 : 0);
    }
    InvalidateRect(window, nullptr, TRUE);
    return 1;
}

// Mirrors one corner table into all four corners. The tables run from the top edge to the left
// edge, so every second corner is walked backwards to keep the outline unbroken: top left, bottom
// left, bottom right, top right. Coordinates count from 1: for 200 x 100 with large corners,
// (10,1) becomes (10,100), (191,100) and (191,1).
std::vector<POINT> CornerCutPoints(int w, int h, bool large) {
    static const POINT kLarge[13] = {{10, 1}, {10, 2}, {7, 2}, {7, 3}, {5, 3}, {5, 4}, {4, 4},
                                     {4, 5},  {3, 5},  {3, 7}, {2, 7}, {2, 10}, {1, 10}};
    static const POINT kSmall[7] = {{5, 1}, {5, 2}, {3, 2}, {3, 3}, {2, 3}, {2, 5}, {1, 5}};
    const POINT* corner = large ? kLarge : kSmall;
    const int n = large ? 13 : 7;
    std::vector<POINT> out;
    out.reserve(std::size_t(4 * n));
    for (int i = 0; i < n; ++i)
        out.push_back(corner[i]);
    for (int i = n - 1; i >= 0; --i)
        out.push_back(POINT{corner[i].x, h + 1 - corner[i].y});
    for (int i = 0; i < n; ++i)
        out.push_back(POINT{w + 1 - corner[i].x, h + 1 - corner[i].y});
    for (int i = n - 1; i >= 0; --i)
        out.push_back(POINT{w + 1 - corner[i].x, corner[i].y});
    return out;
}

int CornerCutRegion(HWND dialog, int width, int height, bool large) {
    if (!dialog)
        return 0;
    // A child screen's frame is its parent; a pop-up dialog is its own frame.
    HWND target = (GetWindowLongA(dialog, GWL_STYLE) & WS_CHILD) ? GetParent(dialog) : dialog;
    const std::vector<POINT> points = CornerCutPoints(width, height, large);
    HRGN region = CreatePolygonRgn(points.data(), int(points.size()), WINDING);
    if (!region)
        return 0;
    // After a successful call the system owns the region and it must not be deleted or used again;
    // after a failure it is still ours to free.
    if (!SetWindowRgn(target, region, TRUE)) {
        DeleteObject(region);
        return 0;
    }
    return 1;
}

}  // namespace folivra
