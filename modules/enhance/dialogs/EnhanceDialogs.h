// The enhance module's modal dialogs: scratch removal ("ed_scratchremovdlg",
// screen slot 3) and the auto-enhance variations ("ed_autoenhdlg", slot 1).
// The module frame makes their objects when the dialog windows report
// themselves (notice 3224) and deletes them when the main screen is active
// again.
#pragma once

#include "support/DialogFrame.h"
#include "support/SkinScreen.h"
#include "win32.h"

namespace enhance {

inline constexpr const char* kVariationsScreen = "ed_autoenhdlg";
inline constexpr const char* kScratchScreen = "ed_scratchremovdlg";
inline constexpr int kVariationsSlot = 1;
inline constexpr int kScratchSlot = 3;
// Region part of the dialog skin set that outlines both dialogs.
inline constexpr int kDialogRegionPart = 6;
// State-table composites of the dialog set: the Cancel and OK buttons.
inline constexpr int kDialogCancelImage = 6;
inline constexpr int kDialogOkImage = 7;
// The band under both dialogs' white titles.
inline constexpr COLORREF kDialogTitleBand = 0x00CF6564;

// The dialog object of a screen slot (1 or 3), null for other slots.
SkinScreen* MakeEnhanceDialog(int slot);

// What the variations dialog shows: the active layer's unedited image (the
// caller keeps it) and the current level 1..9.
void SetVariationsSource(HGLOBAL image, int level);
HGLOBAL VariationsSource();
int VariationsLevel();
// Runs the variations dialog over `owner` (null: the module's main window)
// with the module's skin selected; the chosen level 1..9, or 0 when the user
// closed or cancelled it. The source is forgotten once the dialog has ended.
int RunVariationsDialog(HWND owner, HGLOBAL image, int level);

// Installs the module's dialogs: the auto-enhance panel's variations runner
// and, for the program's screenshot tests, the scripted dialog run.
void InstallEnhanceDialogs();
void StartDialogScript();

// A text the dialogs draw themselves, at `rect` on `dc` in the resource
// library's font `font`: centred for anchor 7, right-aligned for 6, else
// left-aligned; transparent background.
void DrawDialogText(HDC dc, const RECT& rect, const char* text, int font, unsigned anchor, COLORREF colour);
// Fills the band a label sits on with its colour.
void FillDialogBand(HDC dc, const RECT& rect, COLORREF colour);
using ::SkinDialogButton;

}  // namespace enhance
