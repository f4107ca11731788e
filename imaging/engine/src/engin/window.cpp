// The engine's calls into the platform's windows and device contexts.
#include "window_p.h"
#include "win32/user.h"

namespace qim {

void invalidateWindow(HWND window, const RECT* rect) {
    if (window)
        InvalidateRect(window, rect, FALSE);
}

HDC windowDC(HWND window) { return GetDC(window); }

void releaseWindowDC(HWND window, HDC dc) {
    if (dc)
        ReleaseDC(window, dc);
}

}  // namespace qim
