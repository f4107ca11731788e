/*
 * Makes the module's dialogs by screen slot, runs the variations dialog and draws labels and
 * colour bands for dialogs. RunVariationsDialog leaves the image and level in two file-level
 * variables, which the getters hand out while the dialog is up. InstallEnhanceDialogs registers
 * that runner with the auto-enhance panel, so it must run before the panel can open the dialog
 * this way.
 */
#include "EnhanceDialogs.h"

#include "AutoEnhancePanel.h"
#include "EnhanceIds.h"
#include "AutoEnhanceVariationsDialog.h"
#include "ScratchRemovalDialog.h"
#include "support/AppShell.h"
#include "support/DialogFrame.h"
#include "support/ModuleShell.h"
#include "support/ScopedResFont.h"
#include "support/SkinTables.h"
#include "support/UserWnd.h"

namespace enhance {

namespace {

// Borrowed from the caller and not freed here.
HGLOBAL g_variationsSource = nullptr;
int g_variationsLevel = 5;

}  // namespace

SkinScreen* MakeEnhanceDialog(int slot) {
    if (slot == kVariationsSlot)
        return new AutoEnhanceVariationsDialog();
    if (slot == kScratchSlot)
        return new ScratchRemovalDialog();
    if (slot == kPimNoticeSlot)
        return new SkinHintPopup("ed_pimmsg");
    return nullptr;
}

void InstallEnhanceDialogs() {
    SetVariationsDialogRunner(&RunVariationsDialog);
    StartDialogScript();
}

void SetVariationsSource(HGLOBAL image, int level) {
    g_variationsSource = image;
    g_variationsLevel = level;
}

HGLOBAL VariationsSource() { return g_variationsSource; }
int VariationsLevel() { return g_variationsLevel; }

int RunVariationsDialog(HWND owner, HGLOBAL image, int level) {
    if (!owner)
        owner = ShellModuleWindow();
    if (!owner)
        return 0;
    SetVariationsSource(image, level);
    SelectModuleSkin();
    const int answer = TrlRunDialog(owner, kVariationsScreen);
    // The caller owns the image and may free it after this call, so the handle must not stay
    // behind; the level is kept.
    SetVariationsSource(nullptr, level);
    return answer;
}

void DrawDialogText(HDC dc, const RECT& rect, const char* text, int font, unsigned anchor, COLORREF colour) {
    if (!dc || !text)
        return;
    const ScopedResFont chosen(dc, font);
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);
    RECT r = rect;
    // DT_VCENTER takes effect only together with DT_SINGLELINE.
    const UINT format = (anchor == 7 ? DT_CENTER : anchor == 6 ? DT_RIGHT : DT_LEFT) | DT_SINGLELINE | DT_VCENTER;
    DrawTextA(dc, text, -1, &r, format);
}

void FillDialogBand(HDC dc, const RECT& rect, COLORREF colour) {
    if (!dc || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

}  // namespace enhance
