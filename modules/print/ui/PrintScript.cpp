// A scripted run for the program's screenshot tests. The variable
// LH_TEST_PRINT_SCRIPT = "<step>,SHOTFILE" makes the print window, once a
// photo is on its page, do one step and write the screen to SHOTFILE (a
// host path):
//   page    the Page tab;
//   picker  the layout picker opened from the Page tab's button, then
//           cancelled; the log names the first and last cell on the screen
//           ("print script: cells L,T,R,B L,T,R,B");
//   rulers  the rulers shown; the log names both ("print script: rulers
//           L,T,R,B L,T,R,B", horizontal first).
// Without the variable nothing happens.
#include "LayoutCanvas.h"
#include "LayoutPickerDialog.h"
#include "PrintControlPanel.h"
#include "PrintFrame.h"
#include "PrintIds.h"
#include "PrintRuler.h"

#include "support/AppShell.h"
#include "support/ModuleShell.h"
#include "support/ScriptRun.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace print {
namespace {

constexpr int kPickerSlot = 1;
constexpr int kCmdPageTab = 204, kCmdPicker = 256, kCmdCancel = 7;

struct Script {
    std::string step;
    std::string shot;
};
Script g_script;

RECT screenRect(HWND window) {
    RECT r{};
    if (window)
        GetWindowRect(window, &r);
    return r;
}

void report(const char* what, HWND first, HWND last) {
    const RECT a = screenRect(first), b = screenRect(last);
    std::fprintf(stderr, "print script: %s %d,%d,%d,%d %d,%d,%d,%d\n", what, int(a.left), int(a.top), int(a.right),
                 int(a.bottom), int(b.left), int(b.top), int(b.right), int(b.bottom));
}

bool pageReady() {
    PrintFrame* frame = ActivePrintFrame();
    return frame && frame->Canvas() && frame->Canvas()->CountPhotos() > 0 && frame->ControlPanel();
}

bool pickerUp() {
    return ModuleFrame::ActiveSlot() == kPickerSlot &&
           dynamic_cast<LayoutPickerDialog*>(ModuleFrame::Screen(kPickerSlot)) != nullptr;
}

bool rulersShown() {
    PrintFrame* frame = ActivePrintFrame();
    return frame && IsWindowVisible(frame->RulerWindow(0)) && IsWindowVisible(frame->RulerWindow(1));
}

void cancelPicker() {
    if (ModuleFrame::Screen(kPickerSlot))
        ModuleFrame::SendCommand(kPickerSlot, kCmdCancel, 0, 0);
}

void shootPicker() {
    auto* picker = dynamic_cast<LayoutPickerDialog*>(ModuleFrame::Screen(kPickerSlot));
    if (picker && picker->Grid()) {
        ThumbCellList* cells = picker->Grid()->GetCells();
        const int n = cells ? cells->Count() : 0;
        if (n > 0)
            report("cells", cells->GetAt(0)->GetHwnd(), cells->GetAt(n - 1)->GetHwnd());
        WriteScriptShot(picker->GetHwnd(), g_script.shot.c_str(), "print script");
    }
    cancelPicker();
}

void run() {
    PrintFrame* frame = ActivePrintFrame();
    if (!frame)
        return;
    if (g_script.step == "rulers") {
        if (!frame->Options().ruler)
            SendMessageA(GetModuleMainWindow(), kPwToggleRulers, 0, 0);
        RunWhenReady(rulersShown, [] {
            PrintFrame* f = ActivePrintFrame();
            if (!f)
                return;
            report("rulers", f->RulerWindow(0), f->RulerWindow(1));
            WriteScriptShot(f->GetHwnd(), g_script.shot.c_str(), "print script");
        });
        return;
    }
    frame->ControlPanel()->Command(kCmdPageTab);
    if (g_script.step == "page") {
        WriteScriptShot(frame->GetHwnd(), g_script.shot.c_str(), "print script");
        return;
    }
    RunWhenReady(pickerUp, shootPicker, cancelPicker);
    frame->Command(kCmdPicker, "pt_29", nullptr);
}

}  // namespace

void StartPrintScript() {
    const char* text = ScriptVariable("LH_TEST_PRINT_SCRIPT");
    if (!text)
        return;
    const char* comma = std::strchr(text, ',');
    if (!comma || !comma[1])
        return;
    const std::string step(text, comma);
    if (step != "page" && step != "picker" && step != "rulers")
        return;
    g_script.step = step;
    g_script.shot = comma + 1;
    RunWhenReady(pageReady, run);
}

}  // namespace print
