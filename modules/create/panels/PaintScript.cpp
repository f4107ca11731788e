// A scripted paint session for the program's screenshot tests. With
// LH_TEST_CREATE_PAINT set (to anything), the module, once a photo is on its
// canvas, chooses the paint-tools panel and paints a stroke of each brush
// kind, a line and a fill across the photo by mouse messages to the canvas,
// then chooses the brush again. Without the variable nothing happens.
#include "CreateScript.h"
#include "PaintToolsPanel.h"
#include "editing/PhotoEditWnd.h"
#include "support/ScriptRun.h"

namespace create {

namespace {

constexpr int kPaintChoice = 0;

struct Stroke {
    int command;  // the panel's command that chooses the tool
    int shift;    // a Shift click first (the clone source)
};

void stroke(PhotoEditWnd* canvas, int x0, int y0, int x1, int y1, WPARAM extra) {
    HGLOBAL image = canvas->CurrentImage();
    int w = 0, h = 0;
    GetLayeredImageSize(image, &h, &w);
    auto at = [&](int fx, int fy) {
        POINT p{fx * w / 100, fy * h / 100};
        canvas->ImageToClient(&p, 1);
        return MAKELPARAM(p.x, p.y);
    };
    const HWND window = canvas->GetHwnd();
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON | extra, at(x0, y0));
    for (int i = 1; i <= 8; ++i)
        SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON | extra,
                     at(x0 + (x1 - x0) * i / 8, y0 + (y1 - y0) * i / 8));
    SendMessageA(window, WM_LBUTTONUP, extra, at(x1, y1));
}

void run(CreateScreen* screen) {
    DoWhatPanel* host = screen->ControlPanel();
    if (host->CurrentIndex() != kPaintChoice)
        host->SelectPanel(kPaintChoice);
    auto* panel = dynamic_cast<PaintToolsPanel*>(host->CurrentPanel());
    PhotoEditWnd* canvas = screen->Canvas();
    if (!panel || !canvas)
        return;
    panel->OnScroll(3075, "scr_op_size", 12);
    panel->OnScroll(3075, "scr_op_opacity", 255);
    const COLORREF colours[3] = {RGB(230, 30, 40), RGB(20, 40, 200), RGB(250, 220, 30)};
    // Brush, pen, airbrush, eraser, smudge, sharpen, blur, lighten, darken, clone.
    const Stroke strokes[] = {{222, 0}, {223, 0}, {224, 0}, {212, 0}, {214, 0},
                              {215, 0}, {216, 0}, {217, 0}, {218, 0}, {219, 1}};
    int row = 8;
    int n = 0;
    for (const Stroke& s : strokes) {
        if (s.command >= 222)
            panel->OnCommand(210, 0, 0);
        panel->OnCommand(s.command, 0, 0);
        const COLORREF c = colours[n++ % 3];
        panel->OnMessage(panel->GetHwnd(), kMsgColourPicked, 0, reinterpret_cast<LPARAM>(&c));
        if (s.shift)
            stroke(canvas, 10, 10, 10, 10, MK_SHIFT);
        stroke(canvas, 10, row, 60, row + 4, 0);
        row += 8;
    }
    panel->OnScroll(3075, "scr_op_size", 6);
    panel->OnCommand(213, 0, 0);
    LineSettings() = {RGB(20, 20, 20), 6, 255};
    stroke(canvas, 65, 10, 95, 85, 0);
    panel->OnCommand(211, 0, 0);
    panel->OnCommand(225, 0, 0);
    const COLORREF fill = RGB(40, 200, 90);
    panel->OnMessage(panel->GetHwnd(), kMsgColourPicked, 0, reinterpret_cast<LPARAM>(&fill));
    stroke(canvas, 90, 95, 90, 95, 0);
    panel->OnCommand(210, 0, 0);
    panel->OnCommand(222, 0, 0);
}

}  // namespace

void StartPaintScript() {
    if (ScriptVariable("LH_TEST_CREATE_PAINT"))
        WhenCreateReady(run);
}

}  // namespace create
