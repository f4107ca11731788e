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
#include "win32/headless.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace enhance {

namespace {

constexpr int kMaxTicks = 300;
constexpr int kSeeVariationCommand = 218;

struct Script {
    bool scratch = false;
    std::string shot;
};
Script g_script;
int g_ticks = 0;
int g_dialogTicks = 0;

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
    RedrawWindow(dialog->GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    if (auto* scratch = dynamic_cast<ScratchRemovalDialog*>(dialog); scratch && scratch->Pair())
        report("panes", scratch->Pair()->First()->Window(), scratch->Pair()->Second()->Window());
    if (auto* variations = dynamic_cast<AutoEnhanceVariationsDialog*>(dialog); variations && variations->Grid()) {
        ThumbCellList* cells = variations->Grid()->GetCells();
        const int n = cells ? cells->Count() : 0;
        if (n > 0)
            report("cells", cells->GetAt(0)->GetHwnd(), cells->GetAt(n - 1)->GetHwnd());
    }
    if (!lh::win32::headless::writeScreenPng(g_script.shot.c_str()))
        std::fprintf(stderr, "dialog script: cannot write %s\n", g_script.shot.c_str());
}

void CALLBACK inDialog(HWND, UINT, UINT_PTR id, DWORD) {
    const int slot = g_script.scratch ? kScratchSlot : kVariationsSlot;
    SkinScreen* dialog = ModuleFrame::Screen(slot);
    bool settled = dialog && ModuleFrame::ActiveSlot() == slot;
    if (settled && g_script.scratch) {
        auto* scratch = dynamic_cast<ScratchRemovalDialog*>(dialog);
        settled = scratch && scratch->Pair() && scratch->Pair()->Second() && !scratch->Pair()->Second()->IsDirty();
    }
    if (!settled && ++g_dialogTicks < kMaxTicks)
        return;
    KillTimer(nullptr, id);
    if (settled)
        shoot(dialog);
    if (dialog)
        ModuleFrame::SendCommand(slot, 7, 0, 0);
}

void CALLBACK run(HWND, UINT, UINT_PTR id, DWORD) {
    EnhanceScreen* screen = ActiveEnhanceScreen();
    EnhancePhotoWnd* canvas = screen ? screen->EnhanceCanvas() : nullptr;
    const bool ready = canvas && canvas->CurrentImage();
    if (!ready && ++g_ticks < kMaxTicks)
        return;
    KillTimer(nullptr, id);
    AppModule* module = ShellModule();
    if (!ready || !module)
        return;
    SetTimer(nullptr, 0, 50, inDialog);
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
    const char* text = std::getenv("LH_TEST_ENHANCE_DIALOG");
    if (!text || !*text)
        return;
    const char* comma = std::strchr(text, ',');
    if (!comma || !comma[1])
        return;
    const std::string kind(text, comma);
    if (kind != "scratch" && kind != "variations")
        return;
    g_script.scratch = kind == "scratch";
    g_script.shot = comma + 1;
    SetTimer(nullptr, 0, 50, run);
}

}  // namespace enhance
