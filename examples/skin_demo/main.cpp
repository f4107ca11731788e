// skin_demo: shows the skinned-UI library's test skin (one screen with every
// control kind) on the headless display and writes a screenshot.
//
//   skin_demo [screenshot.png]     (default: skin_demo.png in the current folder)
#include "trellui/Trellui.h"

#include "win32.h"
#include "win32/headless.h"

#include <cstdio>
#include <string>

namespace {

// The demo's own window inside the screen's custom area: a small "photo".
LRESULT CALLBACK photoProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    // Painting is the only message handled here; everything else gets the default treatment.
    if (msg != WM_PAINT)
        return DefWindowProcA(hwnd, msg, w, l);
    PAINTSTRUCT ps;
    // BeginPaint also validates the window. Without it, Windows would keep sending WM_PAINT and
    // the message loop in main would not run dry.
    HDC dc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    // A sky gradient, one brush per pixel row: row 0 is (90, 140, 200), row 100 is (190, 190,
    // 200).
    for (int y = 0; y < rc.bottom; ++y) {
        RECT row{0, y, rc.right, y + 1};
        HBRUSH b = CreateSolidBrush(RGB(90 + y, 140 + y / 2, 200));
        FillRect(dc, &row, b);
        DeleteObject(b);
    }
    HBRUSH hill = CreateSolidBrush(RGB(70, 130, 70));
    HGDIOBJ old = SelectObject(dc, hill);
    // Without a pen the hills have no outline. Both ellipses reach below the window, so only their
    // upper arcs show.
    HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
    Ellipse(dc, -30, rc.bottom - 40, rc.right / 2 + 40, rc.bottom + 40);
    Ellipse(dc, rc.right / 3, rc.bottom - 30, rc.right + 40, rc.bottom + 50);
    // The original pen returns before the sun is drawn, so the sun does get an outline. The brush
    // must be deselected before it is deleted.
    SelectObject(dc, pen);
    SelectObject(dc, old);
    DeleteObject(hill);
    HBRUSH sun = CreateSolidBrush(RGB(250, 220, 90));
    old = SelectObject(dc, sun);
    Ellipse(dc, rc.right - 40, 10, rc.right - 14, 36);
    SelectObject(dc, old);
    DeleteObject(sun);
    EndPaint(hwnd, &ps);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* out = argc > 1 ? argv[1] : "skin_demo.png";
    std::string layout = std::string(TRL_TEST_SKIN_DIR) + "/udf_Test.ui";
    std::string images = std::string(TRL_TEST_SKIN_DIR) + "/img_Test.ui";
    lh::win32::headless::setScreenSize(400, 300);
    // The skin is loaded before the screen is created from the same layout path.
    if (!TrlLoadSkin(nullptr, 0, layout.c_str(), images.c_str(), "")) {
        std::fprintf(stderr, "skin_demo: cannot load the skin in %s\n", TRL_TEST_SKIN_DIR);
        return 1;
    }
    HWND screen = TrlCreateScreen(layout.c_str(), nullptr, WS_POPUP | WS_VISIBLE, "trl_all", 20, 20, 1);
    if (!screen) {
        std::fprintf(stderr, "skin_demo: the screen could not be made\n");
        return 1;
    }
    TrlSetCheck(screen, "chk", 1);
    TrlCheckRadio(screen, "r2");
    TrlSetControlText(screen, "label", "Pictures of the summer");
    TrlSetEditText(screen, "name", "Ann's photos");
    for (const char* size : {"Small", "Medium", "Large"}) TrlComboAddString(screen, "cmb", size);
    TrlComboSetItemSelected(screen, "cmb", 1, 1);
    TrlSetScrollRange(screen, "scr", 0, 10);
    TrlSetScrollPos(screen, "scr", 3);
    // Each range is set before its position; 16 is the middle of 1 to 31.
    TrlSetScrollRange(screen, "zoom", 1, 31);
    TrlSetScrollPos(screen, "zoom", 16);
    EnableWindow(TrlFindControl(screen, "cancel"), FALSE);

    WNDCLASSA wc{};
    wc.lpfnWndProc = photoProc;
    wc.lpszClassName = "SkinDemoPhoto";
    RegisterClassA(&wc);
    HWND area = TrlGetInnerWindow(screen, "area");
    RECT rc{};
    // The photo leaves a 6-pixel margin on every side, so a 200-pixel-wide area gives it 188.
    GetClientRect(area, &rc);
    CreateWindowExA(0, "SkinDemoPhoto", "", WS_CHILD | WS_VISIBLE, 6, 6, rc.right - 12, rc.bottom - 12, area, nullptr,
                    nullptr, nullptr);

    // Handles what is queued and stops. GetMessage would wait for input that a headless run never
    // gets.
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    // Forces any outstanding paint of the screen before its picture is taken.
    UpdateWindow(screen);
    if (!lh::win32::headless::writeWindowPng(screen, out)) {
        std::fprintf(stderr, "skin_demo: cannot write %s\n", out);
        DestroyWindow(screen);
        return 1;
    }
    std::printf("skin_demo: wrote %s\n", out);
    DestroyWindow(screen);
    return 0;
}
