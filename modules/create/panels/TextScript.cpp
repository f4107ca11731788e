// A scripted text session for the program's screenshot tests. The variable
// LH_TEST_CREATE_TEXT = "WORD[,SHOTFILE]" makes the module, once a photo is
// on its canvas, choose the text panel, type WORD at 48 points, give it the
// gradient fill and a shadow through the text effect dialog's Apply, and,
// with SHOTFILE (a host path), open the dialog again on its shadow tab,
// write the screen into SHOTFILE and cancel. Without the variable nothing
// happens.
#include "CreateScript.h"
#include "TextEffectDialog.h"
#include "TextPanel.h"
#include "editing/PhotoEditWnd.h"
#include "editing/text/TextEffects.h"
#include "support/ScriptRun.h"

#include <string>

namespace create {

namespace {

constexpr int kTextChoice = 4;

std::string g_word;
std::string g_shot;

void CALLBACK shootDialog(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    auto* dialog = dynamic_cast<TextEffectDialog*>(ModuleFrame::Screen(kTextEffectSlot));
    if (!dialog)
        return;
    ModuleFrame::SendCommand(kTextEffectSlot, 1001, 0, 0);
    TrlCheckRadio(dialog->GetHwnd(), "text_shadow");
    WriteScriptShot(dialog->GetHwnd(), g_shot.c_str(), "text script");
    ModuleFrame::SendCommand(kTextEffectSlot, 7, 0, 0);
}

void CALLBACK applyInDialog(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    ModuleFrame::SendCommand(kTextEffectSlot, kCmdFillGradient, 0, 0);
    ModuleFrame::SendCommand(kTextEffectSlot, 1001, 0, 0);
    ModuleFrame::SendCommand(kTextEffectSlot, kCmdShadowToggle, 0, 0);
    SetShadowBlur(4);
    SetShadowDarkness(70);
    MoveShadow(6, 6);
    ModuleFrame::SendCommand(kTextEffectSlot, 6, 0, 0);
}

void run(CreateScreen* screen) {
    DoWhatPanel* host = screen->ControlPanel();
    if (!ChooseListEntry(host, kTextChoice))
        return;
    auto* panel = dynamic_cast<TextPanel*>(host->CurrentPanel());
    if (!panel)
        return;
    HWND window = panel->GetHwnd();
    TrlSetEditText(window, "cmb_size_edt", "48");
    panel->OnNotify(window, 3084, "cmb_size_edt", 0);
    TrlSetEditText(window, "TextWnd", g_word.c_str());
    panel->OnNotify(window, 3084, "TextWnd", 0);
    SetTimer(nullptr, 0, 50, applyInDialog);
    RunTextEffectDialog(window);
    if (!g_shot.empty()) {
        SetTimer(nullptr, 0, 50, shootDialog);
        RunTextEffectDialog(window);
    }
}

}  // namespace

void StartTextScript() {
    const char* text = ScriptVariable("LH_TEST_CREATE_TEXT");
    if (!text)
        return;
    const std::string script = text;
    const size_t comma = script.find(',');
    g_word = script.substr(0, comma);
    g_shot = comma == std::string::npos ? "" : script.substr(comma + 1);
    WhenCreateReady(run);
}

}  // namespace create
