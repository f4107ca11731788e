// System metrics, parameters and colours of the headless display.
#include "gdi_p.h"
#include "window_p.h"

#include <array>

namespace {

// Answers questions about the look and size of the desktop from fixed values, so that programs get
// the same layout on each run with the same screen size. Only the metrics and the work area that
// depend on screenSize() vary. Colours come from one table, which also feeds the brushes; these
// are made on first use and then shared by all callers. Nothing here can be changed through the
// exported calls.
constexpr int kCaption = 19;
constexpr int kBorder = 1;
constexpr int kDlgFrame = 3;
constexpr int kFrame = 4;
constexpr int kEdge = 2;
constexpr int kScrollBar = 17;
constexpr int kMenu = 19;
constexpr int kWheelLines = 3;
constexpr int kHoverMs = 400;

// Indexed directly by the COLOR_ number, so the order is fixed. Entry 25 has to stay, as it keeps
// COLOR_HOTLIGHT at 26 and those after it in place.
constexpr std::array<COLORREF, 31> kSysColors = {
    RGB(212, 208, 200),  // COLOR_SCROLLBAR
    RGB(58, 110, 165),   // COLOR_BACKGROUND
    RGB(10, 36, 106),    // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(212, 208, 200),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(212, 208, 200),  // COLOR_ACTIVEBORDER
    RGB(212, 208, 200),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(10, 36, 106),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(212, 208, 200),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),     // COLOR_3DDKSHADOW
    RGB(212, 208, 200),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(181, 181, 181),  // 25 (unused)
    RGB(0, 0, 128),      // COLOR_HOTLIGHT
    RGB(166, 202, 240),  // COLOR_GRADIENTACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(49, 106, 197),   // COLOR_MENUHILIGHT
    RGB(212, 208, 200),  // COLOR_MENUBAR
};

}  // namespace

using namespace lh::win32;

extern "C" {

// Unknown indexes return 0, which a caller can't tell from a metric that really is 0. cookInput
// calls this with the window manager lock held.
int WINAPI GetSystemMetrics(int index) {
    SIZE s = screenSize();
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXFULLSCREEN: return s.cx;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return s.cy;
    // The height left below the caption of a full-screen window: 768 lines give 749.
    case SM_CYFULLSCREEN: return s.cy - kCaption;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN: return 0;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return kScrollBar;
    case SM_CYCAPTION: return kCaption;
    case SM_CYSMCAPTION: return 15;
    case SM_CXBORDER:
    case SM_CYBORDER: return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return kDlgFrame;
    case SM_CXFRAME:
    case SM_CYFRAME: return kFrame;
    case SM_CXEDGE:
    case SM_CYEDGE: return kEdge;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return 75;
    case SM_CYMENU: return kMenu;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXMIN:
    case SM_CXMINTRACK: return 112;
    case SM_CYMIN:
    case SM_CYMINTRACK: return 27;
    // One frame on each side is added, so a maximized window can push its frame past the screen
    // edges: a width of 1024 gives 1032.
    case SM_CXMAXTRACK: return s.cx + 2 * kFrame;
    case SM_CYMAXTRACK: return s.cy + 2 * kFrame;
    case SM_CXMAXIMIZED: return s.cx + 2 * kFrame;
    case SM_CYMAXIMIZED: return s.cy + 2 * kFrame;
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINIMIZED: return 24;
    // This is the full width of the double-click area. cookInput halves it, allowing 2 pixels to
    // either side of the first press.
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_SWAPBUTTON: return 0;
    default: return 0;
    }
}

// Only three read actions are answered; others, and a null pointer for these three, end in
// ERROR_INVALID_PARAMETER. The two unnamed arguments are ignored.
BOOL WINAPI SystemParametersInfoA(UINT action, UINT, LPVOID pv, UINT) {
    switch (action) {
    // The work area is the whole screen, with nothing set aside for a taskbar.
    case SPI_GETWORKAREA: {
        if (!pv)
            break;
        SIZE s = screenSize();
        *static_cast<RECT*>(pv) = RECT{0, 0, s.cx, s.cy};
        return TRUE;
    }
    case SPI_GETWHEELSCROLLLINES:
        if (!pv)
            break;
        *static_cast<UINT*>(pv) = kWheelLines;
        return TRUE;
    case SPI_GETMOUSEHOVERTIME:
        if (!pv)
            break;
        *static_cast<UINT*>(pv) = kHoverMs;
        return TRUE;
    default: break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// An index out of range gives 0, which is also the value of black, so the result can't serve as an
// error check.
DWORD WINAPI GetSysColor(int index) {
    if (index < 0 || index >= static_cast<int>(kSysColors.size()))
        return 0;
    return kSysColors[static_cast<std::size_t>(index)];
}

// Returns the same brush for an index on each call, so callers share it and don't own it. An index
// out of range gives null.
HBRUSH WINAPI GetSysColorBrush(int index) {
    if (index < 0 || index >= static_cast<int>(kSysColors.size()))
        return nullptr;
    static std::mutex m;
    static std::array<HBRUSH, kSysColors.size()> brushes{};
    // Held across both the test and the creation, so two threads asking for the same colour at
    // once don't each make a brush.
    std::lock_guard<std::mutex> g(m);
    HBRUSH& b = brushes[static_cast<std::size_t>(index)];
    // If creating the brush fails, the slot stays null and the next call tries again.
    if (!b) {
        b = CreateSolidBrush(kSysColors[static_cast<std::size_t>(index)]);
        // System brushes belong to the system: DeleteObject leaves them alone.
        if (auto obj = brushOf(b))
            obj->stock = true;
    }
    return b;
}

}  // extern "C"
