// Widening option captions.
#include "CalendarOptionCaption.h"

#include "DialogRoutines.h"
#include "LabelWnd.h"
#include "dib/PackedDib.h"
#include "orlo/OrloDLL.h"
#include "project_engine/DibText.h"
#include "support/ModuleShell.h"
#include "trellui/Trellui.h"

#include <algorithm>
#include <cstring>

namespace calendar {

// Fits option controls to their captions and paints the text into their state images.
// DrawOptionCaption measures the string, takes the control's width from OptionCaptionWidth,
// resizes the window and hands the same width to WidenStateImage for each state. A caption of 80
// pixels with an x offset of 50 gives 135, while "Shadow" is tested first and gives 100 whatever
// its offset.
int OptionCaptionWidth(const char* control, int textWidth, const POINT* offset) {
    if (control && lstrcmpA(control, "Shadow") == 0)
        return textWidth + 20;
    if (offset)
        return textWidth + offset->x + 5;
    return textWidth;
}

HGLOBAL WidenStateImage(HGLOBAL image, int width) {
    DibView old(image);
    // Null tells DrawOptionCaption to draw into the image it already has; a failed allocation
    // below ends the same way.
    if (!old || old.width >= width)
        return nullptr;
    HGLOBAL wide = OrloDibNew(width, old.height, 24, 72, kOptionFill);
    if (!wide)
        return nullptr;
    HGLOBAL source = image;
    HGLOBAL converted = nullptr;
    if (!old.depth(24)) {
        // Other depths are copied as 24-bit pictures.
        converted = OrloDibResample(image, old.width, old.height);
        source = converted;
    }
    {
        // The views sit in their own block so that they are gone before the converted picture is
        // freed.
        DibView from(source);
        DibView to(wide);
        // Three bytes per pixel: a 100 pixel wide image fills the first 300 bytes of each row and
        // the rest keeps kOptionFill. If the conversion failed, nothing is copied and the result
        // is plain fill.
        if (from && to && from.depth(24) && to.depth(24))
            for (int y = 0; y < std::min(from.height, to.height); ++y)
                std::memcpy(to.row(y), from.row(y), std::size_t(from.width) * 3);
    }
    if (converted)
        GlobalFree(converted);
    return wide;
}

int DrawOptionCaption(HWND screen, const char* control, int stringId, int fontIndex, const POINT* offset,
                      COLORREF colour) {
    HWND window = screen && control ? TrlFindControl(screen, control) : nullptr;
    if (!window)
        return 0;
    char text[MAX_PATH] = "";
    ResLibrary::LoadString(stringId, text, sizeof text);
    const int width = OptionCaptionWidth(control, folivra::TextWidth(text, fontIndex), offset);
    RECT r{};
    GetWindowRect(window, &r);
    // MoveWindow expects the parent's client coordinates, while GetWindowRect gives screen ones.
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    MoveWindow(window, r.left, r.top, width, r.bottom - r.top, TRUE);

    TextBlockStyle style;
    GetDefaultTextStyle(&style);
    style.format = kTextAlignLeft | kTextAlignMiddle;
    style.colour = colour;
    style.hMargin += offset ? offset->x : 0;
    style.vMargin += offset ? offset->y : 0;
    const LOGFONTA font = folivra::LabelFont(fontIndex);
    int drawn = 0;
    for (int state = 0; state < 6; ++state) {
        HGLOBAL image = TrlGetButtonImage(screen, control, state);
        if (!image)
            continue;
        if (HGLOBAL wide = WidenStateImage(image, width)) {
            DibDrawTextBlock(wide, text, &font, &style);
            TrlSetButtonImage(screen, control, state, wide);
            GlobalFree(wide);
        } else {
            DibDrawTextBlock(image, text, &font, &style);
        }
        ++drawn;
    }
    if (!drawn)
        TrlSetControlText(screen, control, text);
    InvalidateRect(window, nullptr, TRUE);
    return 1;
}

}  // namespace calendar
