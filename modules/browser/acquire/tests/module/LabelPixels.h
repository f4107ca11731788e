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

// Whether the window carries a region that spans its client area.
inline bool hasDialogRegion(HWND window) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    const int kind = GetWindowRgn(window, region);
    RECT box = {}, client = {};
    GetRgnBox(region, &box);
    DeleteObject(region);
    GetClientRect(window, &client);
    return kind != ERROR && kind != NULLREGION && box.right == client.right && box.bottom == client.bottom;
}

}  // namespace shell_test
