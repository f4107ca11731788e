// Scroll bars: the values behind a window's native bars and the "ScrollBar"
// control, their geometry and drawing, shared by DefWindowProcA's non-client
// handling and the controls that scroll (Edit, tree view).
#pragma once

#include "win32/user.h"

namespace lh::win32 {

struct WindowManager;

// Where a press on a bar landed.
enum class ScrollPart { None, LineUp, PageUp, Thumb, PageDown, LineDown };

// The native bars a window shows and where they lie, in window coordinates
// (empty when the style lacks the bar or a subclass left no room for it).
RECT nativeScrollBarRect(HWND hwnd, int bar);
// Draws the window's native bars (WM_NCPAINT).
void paintNativeScrollBars(HWND hwnd);
// Runs the press on a native bar until the button goes up: WM_VSCROLL/WM_HSCROLL to
// the window (DefWindowProcA's WM_NCLBUTTONDOWN with HTVSCROLL/HTHSCROLL).
void trackNativeScrollBar(HWND hwnd, int bar, POINT screenPt);
// Registers the "ScrollBar" class (user_controls.cpp).
void registerScrollBarClass(WindowManager& m);

}  // namespace lh::win32
