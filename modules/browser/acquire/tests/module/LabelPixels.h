// What the module tests read of a dialog's drawn texts.
#pragma once

#include "trellui/Trellui.h"
#include "win32.h"

namespace shell_test {

// Whether some pixel of a layout place shows `colour` exactly: a text drawn there.
inline bool placeShows(HWND dialog, const char* place, COLORREF colour) {
    RECT r = {};
    if (!TrlGetControlRect(dialog, place, &r))
        return false;
    HDC dc = GetDC(dialog);
    bool found = false;
    for (int y = r.top; y < r.bottom && !found; ++y)
        for (int x = r.left; x < r.right && !found; ++x)
            found = GetPixel(dc, x, y) == colour;
    ReleaseDC(dialog, dc);
    return found;
}

}  // namespace shell_test
