// A scripted dialog run for the program's screenshot tests. The variable
// LH_TEST_ENHANCE_DIALOG = "scratch,SHOTFILE" or "variations,SHOTFILE" makes
// the module, once a photo is on its canvas, open that dialog (the
// variations through the auto-enhance panel's button command), write the
// screen to SHOTFILE (a host path) when the dialog has settled (the preview
// pane filtered), and cancel it. The log (standard error) names where the
// parts to check lie on the screen: "dialog script: panes L,T,R,B L,T,R,B"
// or "dialog script: cells L,T,R,B L,T,R,B" (the first and the last
// thumbnail). Without the variable nothing happens.
#include "AutoEnhanceVariationsDialog.h"
#include "EnhanceControlPanel.h"
#include "EnhanceDialogs.h"
#include "EnhancePhotoWnd.h"
#include "EnhanceScreen.h"
#include "ScratchRemovalDialog.h"
#include "support/AppShell.h"
#include "support/ScriptRun.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace enhance {

namespace {

constexpr int kSeeVariationCommand = 218;

struct Script {
    bool scratch = false;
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
    std::fprintf(stderr, "dialog script: %s %d,%d,%d,%d %d,%d,%d,%d\n", what, int(a.left), int(a.top),
                 int(a.right), int(a.bottom), int(b.left), int(b.top), int(b.right), int(b.bottom));
}

void shoot(SkinScreen* dialog) {
    if (auto* scratch = dynamic_cast<ScratchRemovalDialog*>(dialog); scratch && scratch->Pair())
        report("panes", scratch->Pair()->First()->Window(), scratch->Pair()->Second()->Window());
    if (auto* variations = dynamic_cast<AutoEnhanceVariationsDialog*>(dialog); variations && variations->Grid()) {
        ThumbCellList* cells = variations->Grid()->GetCells();
        const int n = cells ? cells->Count() : 0;
        if (n > 0)
            report("cells", cells->GetAt(0)->GetHwnd(), cells->GetAt(n - 1)->GetHwnd());
    }
    WriteScriptShot(dialog->GetHwnd(), g_script.shot.c_str(), "dialog script");
}

int dialogSlot() { return g_script.scratch ? kScratchSlot : kVariationsSlot; }

// The dialog is up and, for scratch removal, its filtered pane drawn.
bool dialogSettled() {
    SkinScreen* dialog = ModuleFrame::Screen(dialogSlot());
    if (!dialog || ModuleFrame::ActiveSlot() != dialogSlot())
        return false;
    if (!g_script.scratch)
        return true;
    auto* scratch = dynamic_cast<ScratchRemovalDialog*>(dialog);
    return scratch && scratch->Pair() && scratch->Pair()->Second() && !scratch->Pair()->Second()->IsDirty();
}

// Cancels the dialog, shot or not, so the module's run goes on.
void cancelDialog() {
    if (ModuleFrame::Screen(dialogSlot()))
        ModuleFrame::SendCommand(dialogSlot(), 7, 0, 0);
}

void shootAndCancel() {
    shoot(ModuleFrame::Screen(dialogSlot()));
    cancelDialog();
}

bool canvasReady() {
    EnhanceScreen* screen = ActiveEnhanceScreen();
    EnhancePhotoWnd* canvas = screen ? screen->EnhanceCanvas() : nullptr;
    return canvas && canvas->CurrentImage();
}

void run() {
    EnhanceScreen* screen = ActiveEnhanceScreen();
    AppModule* module = ShellModule();
    if (!module)
        return;
    RunWhenReady(dialogSettled, shootAndCancel, cancelDialog);
    if (g_script.scratch) {
        SelectModuleSkin();
        TrlRunDialog(module->Window(), kScratchScreen);
    } else if (EnhanceControlPanel* panel = screen->EnhancePanel()) {
        // The auto-enhance panel's "seevariation", as its button sends it.
        panel->SelectOptionPanel(kPanelAutoEnhance);
        ModuleFrame::SendCommand(0, kSeeVariationCommand, 0, 0);
    }
}

}  // namespace

void StartDialogScript() {
    const char* text = ScriptVariable("LH_TEST_ENHANCE_DIALOG");
    if (!text)
        return;
    const char* comma = std::strchr(text, ',');
    if (!comma || !comma[1])
        return;
    const std::string kind(text, comma);
    if (kind != "scratch" && kind != "variations")
        return;
    g_script.scratch = kind == "scratch";
    g_script.shot = comma + 1;
    RunWhenReady(canvasReady, run);
}

}  // namespace enhance
