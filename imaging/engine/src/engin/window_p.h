// The engine's calls into the platform's windows and device contexts.
#pragma once

#include "qim/qimengin.h"

namespace qim {

// Marks the rectangle (null: all) of the window for repainting, without
// erasing; nothing for a null window.
void invalidateWindow(HWND window, const RECT* rect);
HDC windowDC(HWND window);
void releaseWindowDC(HWND window, HDC dc);

}  // namespace qim
