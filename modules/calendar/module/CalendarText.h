// The calendar's text panel screens: "proj_text" with its two shadow
// sub-screens, their set-up and the handlers of their controls, on the
// engine's text panel (font state, editor, swatch, shadow preview).
#pragma once

#include "win32.h"

namespace calendar {

inline constexpr int kStrTextTooLarge = 1577;

// Points the engine's text panel at the calendar's screens, page view,
// dialog runner and its differences (string 1577, no re-centring, the
// text's own character set).
void InstallCalendarTextPanel();

// Lays the panel out for the shadow state: its size, background and which
// sub-screen shows. 0 without a panel window.
int ShowCalendarShadowSubScreen(HWND panel, int shadowOn);

int OnCalTextSetUp(WPARAM wParam, LPARAM lParam);
int OnCalTextCreated(WPARAM wParam, LPARAM lParam);
int OnCalTextShown(WPARAM wParam, LPARAM lParam);
int OnCalTextDestroyed(WPARAM wParam, LPARAM lParam);
int OnCalTextScroll(WPARAM wParam, LPARAM lParam);
int OnCalTextFontName(WPARAM wParam, LPARAM lParam);
int OnCalTextFontSize(WPARAM wParam, LPARAM lParam);
int OnCalTextBold(WPARAM wParam, LPARAM lParam);
int OnCalTextItalic(WPARAM wParam, LPARAM lParam);
int OnCalTextAlign(WPARAM wParam, LPARAM lParam);
int OnCalTextShadow(WPARAM wParam, LPARAM lParam);
int OnCalTextBlur(WPARAM wParam, LPARAM lParam);
int OnCalTextIntensity(WPARAM wParam, LPARAM lParam);
// "close": the text as it stands, no final apply.
int OnCalTextClose(WPARAM wParam, LPARAM lParam);
// "OK" and "Cancel" of both shadow sub-screens.
int OnCalTextOk(WPARAM wParam, LPARAM lParam);
int OnCalTextCancel(WPARAM wParam, LPARAM lParam);

}  // namespace calendar
