// The printer properties dialog of DocumentPropertiesA's DM_IN_PROMPT: paper,
// orientation, copies and colour. A modal dialog of the library's resources
// (dialog 100), so headless runs take its answer from the layer's answer hook.
#pragma once

#include "DevMode.h"
#include "win32/user.h"

namespace lhspooler {

// Control ids of dialog 100.
constexpr int kPropertiesDialog = 100;
constexpr int kPaperCombo = 101;
constexpr int kPortraitRadio = 102;
constexpr int kLandscapeRadio = 103;
constexpr int kCopiesEdit = 104;
constexpr int kCopiesUpDown = 105;
constexpr int kColourCheck = 106;

// True when the user chose OK; `s` then holds what the dialog shows.
bool runPropertiesDialog(HWND owner, const Printer& p, const PrinterCaps& caps, Settings& s);

}  // namespace lhspooler
