// The calendar's text panel screens: "proj_text" with its two shadow
// sub-screens, on the engine's text panel screens with the calendar's
// captions, its widening "Shadow" caption and its rules for text layers.
#pragma once

#include "win32.h"

namespace calendar {

inline constexpr int kStrTextTooLarge = 1577;

// Points the engine's text panel at the calendar's screens, page view,
// dialog runner and its differences (string 1577, no re-centring, the
// text's own character set).
void InstallCalendarTextPanel();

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
