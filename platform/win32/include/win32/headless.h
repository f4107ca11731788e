// The headless display: a screen of configurable size held in memory. Windows
// draw into their top-level window's surface; the screen is composed from
// those surfaces in stacking order plus the screen DC's XOR overlay. Tests and
// tools read pixels and write screenshots through these calls.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"

namespace lh::win32::headless {

// Changes the screen's size (both at least 1). The size starts as LH_SCREEN
// ("1280x1024") or 1280x1024 when that is unset or malformed.
LHW32_API void setScreenSize(int width, int height);
LHW32_API SIZE screenSize();

// The composed screen's colour at (x, y) as a COLORREF; CLR_INVALID (0xFFFFFFFF) outside.
LHW32_API COLORREF screenPixel(int x, int y);

// Writes the composed screen, or the window's current pixels (its whole
// window area, non-client part included), to a PNG file (host path).
// Answer false when the window is unknown or the file cannot be written.
LHW32_API bool writeScreenPng(const char* hostPath);
LHW32_API bool writeWindowPng(HWND hwnd, const char* hostPath);

// Work under way on other threads that will change what the screen shows (a
// photo decoding for display): a screenshot taken to show a settled screen
// waits while the count is above zero. Workers raise it for the length of the
// job through `ScreenWork`.
LHW32_API void beginScreenWork();
LHW32_API void endScreenWork();
LHW32_API int screenWorkCount();

struct ScreenWork {
    ScreenWork() { beginScreenWork(); }
    ~ScreenWork() { endScreenWork(); }
    ScreenWork(const ScreenWork&) = delete;
    ScreenWork& operator=(const ScreenWork&) = delete;
};

}  // namespace lh::win32::headless
