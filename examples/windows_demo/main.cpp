// windows_demo: makes a framed window with a few child windows, paints shapes
// and text into it on the headless display, and writes a screenshot.
//
//   windows_demo [screenshot.png]     (default: windows_demo.png in the current folder)
#include "win32.h"
#include "win32/headless.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const char* const kMainClass = "DemoMain";
const char* const kCanvasClass = "DemoCanvas";

// Paints the whole canvas in one pass over a single DC. Selected pens, brushes and fonts stay in
// force until the next SelectObject, so the order of the calls decides how each shape looks.
void paintCanvas(HWND hwnd, HDC dc) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    HBRUSH sky = CreateSolidBrush(RGB(224, 236, 250));
    FillRect(dc, &rc, sky);
    // The sky brush can go at once: FillRect takes it as an argument, so it was never selected
    // into the DC.
    DeleteObject(sky);

    // Shapes: a rectangle, an ellipse, a round rectangle, a star in both fill modes, a pie.
    HPEN outline = CreatePen(PS_SOLID, 2, RGB(30, 40, 90));
    // Only the first SelectObject for each kind of object keeps its result; that is the DC's
    // original object, needed again before the cleanup.
    HGDIOBJ oldPen = SelectObject(dc, outline);
    HBRUSH orange = CreateSolidBrush(RGB(245, 150, 40));
    HBRUSH teal = CreateSolidBrush(RGB(40, 160, 150));
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(120, 60, 160));
    HGDIOBJ oldBrush = SelectObject(dc, orange);
    Rectangle(dc, 20, 20, 140, 100);
    SelectObject(dc, teal);
    Ellipse(dc, 160, 20, 280, 100);
    SelectObject(dc, hatch);
    RoundRect(dc, 300, 20, 420, 100, 24, 24);
    POINT star[5];
    for (int i = 0; i < 5; ++i) {
        // Starts at the top and steps 144 degrees, so each edge skips a corner and the outline
        // crosses itself. For i = 0 the point is (80, 125), for i = 1 it is (109, 215).
        double a = -M_PI / 2 + i * 4 * M_PI / 5;
        star[i] = {static_cast<LONG>(80 + 50 * std::cos(a)), static_cast<LONG>(175 + 50 * std::sin(a))};
    }
    SelectObject(dc, orange);
    // ALTERNATE leaves the middle pentagon of the star empty, because the outline winds around it
    // twice; WINDING fills it in the second star.
    SetPolyFillMode(dc, ALTERNATE);
    Polygon(dc, star, 5);
    for (POINT& p : star)
        p.x += 130;
    SetPolyFillMode(dc, WINDING);
    Polygon(dc, star, 5);
    SelectObject(dc, teal);
    // The last two points only give directions from the centre (350, 175): east, then north. The
    // arc runs counterclockwise between them, which gives the upper right quarter.
    Pie(dc, 300, 125, 400, 225, 400, 175, 350, 125);

    // Lines: a dotted one and a Bezier curve.
    HPEN dots = CreatePen(PS_DOT, 1, RGB(200, 30, 30));
    SelectObject(dc, dots);
    // Keeps the gaps between the dots unpainted, and stays in force for the text below, which then
    // has no background boxes.
    SetBkMode(dc, TRANSPARENT);
    MoveToEx(dc, 20, 245, nullptr);
    LineTo(dc, 420, 245);
    SelectObject(dc, outline);
    POINT curve[4] = {{20, 300}, {140, 230}, {300, 370}, {420, 280}};
    PolyBezier(dc, curve, 4);

    // Text through FreeType: a heading, a rotated label, and wrapped text.
    LOGFONTA lf{};
    // A negative height asks for the character height, without the internal leading that a
    // positive cell height includes.
    lf.lfHeight = -22;
    lf.lfWeight = FW_BOLD;
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "Arial");
    HFONT heading = CreateFontIndirectA(&lf);
    lf.lfHeight = -14;
    lf.lfWeight = FW_NORMAL;
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "Times New Roman");
    HFONT body = CreateFontIndirectA(&lf);
    // Escapement is in tenths of a degree, so 900 turns the text to run upwards. Height and weight
    // carry over from the body font.
    lf.lfEscapement = 900;
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "Courier New");
    HFONT rotated = CreateFontIndirectA(&lf);
    HGDIOBJ oldFont = SelectObject(dc, heading);
    SetTextColor(dc, RGB(20, 30, 70));
    TextOutA(dc, 20, 320, "Shapes and text", 15);
    SelectObject(dc, body);
    RECT para{20, 352, 420, 420};
    DrawTextA(dc,
              "Rectangles, ellipses and polygons follow the pixel rules of the drawing layer; "
              "this paragraph is wrapped at word boundaries by DrawText.",
              -1, &para, DT_WORDBREAK);
    SelectObject(dc, rotated);
    const char* label = "rotated 90\xC2\xB0";  // UTF-8, the ANSI code page
    // The length counts bytes, not characters: the degree sign takes two, so 12 is passed for 11
    // characters.
    TextOutA(dc, 440, 400, label, static_cast<int>(std::strlen(label)));

    // The original objects go back first, because DeleteObject must not be called on a pen, brush
    // or font still selected into a DC.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    for (HGDIOBJ o : {static_cast<HGDIOBJ>(outline), static_cast<HGDIOBJ>(dots), static_cast<HGDIOBJ>(orange),
                      static_cast<HGDIOBJ>(teal), static_cast<HGDIOBJ>(hatch), static_cast<HGDIOBJ>(heading),
                      static_cast<HGDIOBJ>(body), static_cast<HGDIOBJ>(rotated)})
        DeleteObject(o);
}

LRESULT CALLBACK canvasProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint also validates the update region. Without it WM_PAINT would keep coming and
        // the loop in main would never run dry.
        HDC dc = BeginPaint(hwnd, &ps);
        paintCanvas(hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT CALLBACK mainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

int main(int argc, char** argv) {
    const char* out = argc > 1 ? argv[1] : "windows_demo.png";
    lh::win32::headless::setScreenSize(800, 600);

    WNDCLASSA wc{};
    wc.lpfnWndProc = mainProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kMainClass;
    RegisterClassA(&wc);
    wc.lpfnWndProc = canvasProc;
    // No class brush, so nothing is erased before painting; paintCanvas covers the whole client
    // area itself.
    wc.hbrBackground = nullptr;
    wc.lpszClassName = kCanvasClass;
    RegisterClassA(&wc);

    HWND main = CreateWindowExA(0, kMainClass, "Windows demo", WS_OVERLAPPEDWINDOW, 40, 30, 700, 520, nullptr,
                                nullptr, nullptr, nullptr);
    if (!main) {
        std::fprintf(stderr, "windows_demo: CreateWindowExA failed (%u)\n", GetLastError());
        return 1;
    }
    CreateWindowExA(0, kCanvasClass, "", WS_CHILD | WS_VISIBLE, 10, 10, 480, 440, main, nullptr, nullptr, nullptr);
    CreateWindowExA(0, "Static", "Children: a canvas, a label and two buttons", WS_CHILD | WS_VISIBLE, 500, 10,
                    170, 40, main, nullptr, nullptr, nullptr);
    CreateWindowExA(0, "Button", "OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 500, 60, 80, 26, main, nullptr,
                    nullptr, nullptr);
    CreateWindowExA(0, "Button", "Cancel", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 590, 60, 80, 26, main, nullptr,
                    nullptr, nullptr);
    ShowWindow(main, SW_SHOWNORMAL);
    UpdateWindow(main);

    MSG msg;
    // PeekMessageA returns 0 on an empty queue instead of waiting, so the loop handles the pending
    // work, including the children's paints, and then lets the program go on.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // Taken after the queue is drained and before DestroyWindow, while the painted windows are
    // still on the screen.
    if (!lh::win32::headless::writeScreenPng(out)) {
        std::fprintf(stderr, "windows_demo: cannot write %s\n", out);
        return 1;
    }
    std::printf("windows_demo: screenshot written to %s\n", out);
    DestroyWindow(main);
    return 0;
}
