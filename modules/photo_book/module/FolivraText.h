// The photo book's text panel screens: "folivra_text" with its two shadow
// sub-screens, their set-up, the handlers of their controls and the closing
// of the panel.
#pragma once

#include "win32.h"

namespace folivra {

// Makes the engine's text panel use the photo book's screens and dialog runner.
void InstallTextPanel();

// Lays the panel out for the shadow state: its size, background and which
// sub-screen shows. 0 without a panel window.
int ShowShadowSubScreen(HWND panel, int shadowOn);
// Focus to the editor with the caret at the end; 0 without an editor.
int ScrollTextToEnd();

// Event rows of the panel and its sub-screens.
int OnTextPanelSetUp(WPARAM wParam, LPARAM lParam);
int OnTextPanelCreated(WPARAM wParam, LPARAM lParam);
int OnTextPanelDestroyed(WPARAM wParam, LPARAM lParam);
int OnTextScroll(WPARAM wParam, LPARAM lParam);
int OnTextFontName(WPARAM wParam, LPARAM lParam);
int OnTextFontSize(WPARAM wParam, LPARAM lParam);
int OnTextBold(WPARAM wParam, LPARAM lParam);
int OnTextItalic(WPARAM wParam, LPARAM lParam);
int OnTextAlign(WPARAM wParam, LPARAM lParam);
int OnTextShadow(WPARAM wParam, LPARAM lParam);
int OnTextClose(WPARAM wParam, LPARAM lParam);
int OnTextOk(WPARAM wParam, LPARAM lParam);
int OnTextCancel(WPARAM wParam, LPARAM lParam);
int OnTextShadowOk(WPARAM wParam, LPARAM lParam);
int OnTextShadowCancel(WPARAM wParam, LPARAM lParam);
int OnTextBlur(WPARAM wParam, LPARAM lParam);
int OnTextIntensity(WPARAM wParam, LPARAM lParam);
// The tool bar's "Text": command 305 of the workspace.
int OnToolbarText(WPARAM wParam, LPARAM lParam);

}  // namespace folivra

namespace folivra {

// The scripted run of the screenshot tests (LH_TEST_TEXT_PANEL = the words):
// once the page shows, the panel opens with a new text of those words
// (LH_TEST_TEXT_PANEL_OPEN set: empty, to be typed into).
void StartTextPanelScript();

}  // namespace folivra
