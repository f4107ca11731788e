/*
 * Loads, measures and draws panel texts, with PanelFont supplying the same font to measuring and
 * drawing so that a measured size suits what is drawn.
 */
#include "PanelText.h"

#include "support/ImagePair.h"
#include "support/OrloExtention.h"
#include "support/ModuleShell.h"

namespace browser {

std::string PanelString(int id) {
    char text[1024] = "";
    ResLibrary::LoadString(id, text, sizeof text);
    return text;
}

LOGFONTA PanelFont(int index) {
    LOGFONTA font = {};
    if (!ResLibrary::GetLogFont(&font, index)) {
        // A negative height asks for 12 units of character height rather than cell height; only
        // font 1 falls back to bold.
        font.lfHeight = -12;
        lstrcpynA(font.lfFaceName, "Arial", LF_FACESIZE);
        font.lfWeight = index == 1 ? FW_BOLD : FW_NORMAL;
    }
    return font;
}

SIZE MeasurePanelText(const char* text, int font, int wrap) {
    SIZE size = {0, 0};
    if (!text || !*text)
        return size;
    LOGFONTA f = PanelFont(font);
    int w = 0, h = 0;
    // A wrap of zero or less becomes -1, as in LabelPicture.
    COrloExtention::GetStringSize(text, &f, &w, &h, wrap > 0 ? wrap : -1);
    size.cx = w;
    size.cy = h;
    return size;
}

RECT RectInParent(HWND window) {
    RECT r = {};
    if (!window)
        return r;
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

HGLOBAL LabelPicture(SkinScreen& panel, HWND window, const char* text, int font, COLORREF colour, int align,
                     int wrap) {
    RECT place = RectInParent(window);
    HGLOBAL dib = panel.CropBackground(&place);
    // With no text the bare background piece is the answer, and null when it could not be cut.
    if (!dib || !text || !*text)
        return dib;
    TextParam style{};
    SetDefaultTextParam(&style);
    style.colour = colour;
    style.format = align;
    style.wrapWidth = wrap > 0 ? wrap : -1;
    LOGFONTA f = PanelFont(font);
    return DrawTextOnDib(dib, text, &f, &style);
}

}  // namespace browser
