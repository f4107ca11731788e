// menu_demo: opens a context menu over a window on the headless display, walks
// into its submenu with the keyboard, and writes a screenshot while both are open.
//
//   menu_demo [screenshot.png]     (default: menu_demo.png beside the program)
#include "win32.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

namespace headless = lh::win32::headless;

std::string g_output;
int g_step = 0;
bool g_written = false;

// Each time the menu loop waits for input it tells the owner; the demo acts then.
void menuIdle() {
    switch (g_step++) {
    case 0:
    case 1:
    case 2:
    case 3: headless::keyPress(VK_DOWN); break;  // Open, Print (grey), past the separator to View, Rotate
    case 4: headless::keyPress(VK_UP); break;    // back to View
    case 5: headless::keyPress(VK_RIGHT); break;  // its submenu, first item selected
    case 6: headless::keyPress(VK_DOWN); break;
    case 7:
        g_written = headless::writeScreenPng(g_output.c_str());
        headless::keyPress(VK_ESCAPE);
        break;
    default: headless::keyPress(VK_ESCAPE); break;
    }
}

LRESULT CALLBACK mainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ENTERIDLE:
        if (wp == MSGF_MENU)
            menuIdle();
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        HBRUSH bg = CreateSolidBrush(RGB(70, 90, 120));
        FillRect(dc, &rc, bg);
        DeleteObject(bg);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        TextOutA(dc, 12, 10, "Right-click a photo", 19);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default: return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

std::string besideProgram(const char* name) {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return name;
    std::string p(path, static_cast<std::size_t>(n));
    return p.substr(0, p.rfind('/') + 1) + name;
}

}  // namespace

int main(int argc, char** argv) {
    g_output = argc > 1 ? argv[1] : besideProgram("menu_demo.png");
    setenv("LH_DISPLAY", "headless", 1);  // the screenshot is of the in-memory display
    headless::setScreenSize(520, 340);

    WNDCLASSA wc{};
    wc.lpfnWndProc = mainProc;
    wc.lpszClassName = "MenuDemoMain";
    RegisterClassA(&wc);
    HWND main = CreateWindowExA(0, "MenuDemoMain", "Menu demo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 500, 320,
                                nullptr, nullptr, nullptr, nullptr);
    UpdateWindow(main);

    HMENU rotate = CreatePopupMenu();
    AppendMenuA(rotate, MF_STRING, 301, "&Left\tCtrl+L");
    AppendMenuA(rotate, MF_STRING, 302, "&Right\tCtrl+R");
    HMENU view = CreatePopupMenu();
    AppendMenuA(view, MF_STRING, 201, "&Thumbnails");
    AppendMenuA(view, MF_STRING | MF_CHECKED, 202, "&Details");
    AppendMenuA(view, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(view, MF_STRING | MF_GRAYED, 203, "&Filmstrip");
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 101, "&Open");
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 102, "&Print...");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(view), "&View");
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(rotate), "R&otate");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, 104, "&Delete\tDel");

    TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, 90, 80, main, nullptr);
    DestroyMenu(menu);
    DestroyWindow(main);
    if (!g_written) {
        std::fprintf(stderr, "menu_demo: could not write %s\n", g_output.c_str());
        return 1;
    }
    std::printf("%s\n", g_output.c_str());
    return 0;
}
