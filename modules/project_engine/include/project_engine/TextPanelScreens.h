// The text panel's skin screens as the project modules run them: the panel
// with its two shadow sub-screens (the names of TextPanelNames), their
// set-up, the handlers of their controls and the ending of the panel. What
// differs between the modules is in TextPanelScreenTexts.
#pragma once

#include "win32.h"

// Strings of the module's resource library set on the panel's controls; the
// fallback when a string is missing (null: the skin's caption stays).
struct TextPanelCaption {
    int id = 0;
    const char* fallback = nullptr;
};
struct TextPanelScreenTexts {
    TextPanelCaption ok, cancel, blur, intensity, title, shadow;
    // Set last, once the panel shows the text; id 0 keeps the skin's caption.
    TextPanelCaption close;
    // Draws the "Shadow" caption itself (the module's own caption drawing);
    // null: `shadow` becomes the check box's text.
    void (*drawShadowCaption)(HWND panel) = nullptr;
};

// Lays the panel out for the shadow state: its size, background and which
// sub-screen shows. 0 without a panel window.
int ShowTextShadowSubScreen(HWND panel, int shadowOn);

// The panel screen was created: "TextDisplayDelay" read from the module's
// settings file, the two whole-panel backgrounds loaded, the combos styled.
void TextPanelScreenCreated(HWND panel);
// The panel's dialog set-up: sub-screens at "SubWnd", captions, the editor
// on "TextWnd", the swatch on "ColorWnd", the shadow preview on the shadow
// sub-screen's "ShadowWnd", then PanelOpened.
void TextPanelScreenSetUp(HWND panel, const TextPanelScreenTexts& texts);
// The panel screen is going: its windows, backgrounds and sub-screens.
void TextPanelScreenDestroyed();
void CloseTextShadowSubScreens();

// Ends the panel: the final apply when the display delay was set (unless
// `skipFinal`), what was typed since the last tick kept with `keep`, the
// dialog ended and the page editor keeps (`keep`) or restores the text.
// The page edit window, or null.
class ProjectEditWnd;
ProjectEditWnd* EndTextPanel(bool keep, bool skipFinal);

// The controls' notices.
void TextPanelScrolled(int position);
void TextPanelFontChosen();
void TextPanelSizeChosen();
void TextPanelShadowSwitched(int on);
void TextPanelBlurMoved(int position);
void TextPanelIntensityMoved(int position);
