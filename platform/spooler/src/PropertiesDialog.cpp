/*
 * Shows the modal printer properties dialog and turns its controls into print settings.
 * runPropertiesDialog works on a copy of the caller's settings and hands dialogProc a DialogState
 * with pointers to that copy, the printer and its capabilities. The state is kept in DWLP_USER
 * from WM_INITDIALOG on, when the controls are filled from it. OK reads the controls back before
 * the dialog ends, and only then does the copy replace the caller's settings.
 */
#include "PropertiesDialog.h"

#include "PaperTable.h"
#include "win32/combobox.h"
#include "win32/commctrl.h"
#include "win32/updown.h"
#include "win32/dialog.h"
#include "win32/module.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace lhspooler {

namespace {

struct DialogState {
    const Printer* printer;
    const PrinterCaps* caps;
    Settings* settings;
};

// Finds the module by an address inside it, as the dialog resource is in this library and not in
// the program. The reference count is unchanged, so nothing has to be released.
HINSTANCE selfInstance() {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&selfInstance), &self);
    return self;
}

void initDialog(HWND dlg, DialogState& d) {
    SetWindowTextA(dlg, (d.printer->name + " Properties").c_str());
    HWND combo = GetDlgItem(dlg, kPaperCombo);
    int current = 0;
    for (std::size_t i = 0; i < d.caps->media.size(); ++i) {
        const Media& m = d.caps->media[i];
        // takeChoices uses the selected position as an index into caps->media, so items are added
        // in that order and the combo box must not sort them.
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m.display.c_str()));
        if (m.name == d.settings->media.name)
            current = static_cast<int>(i);
    }
    SendMessageA(combo, CB_SETCURSEL, current, 0);
    CheckRadioButton(dlg, kPortraitRadio, kLandscapeRadio, d.settings->landscape ? kLandscapeRadio : kPortraitRadio);
    HWND upDown = GetDlgItem(dlg, kCopiesUpDown);
    SendMessageA(upDown, UDM_SETRANGE32, 1, kMaxCopies);
    SendMessageA(upDown, UDM_SETPOS32, 0, d.settings->copies);
    CheckDlgButton(dlg, kColourCheck, d.settings->colour ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(dlg, kColourCheck), d.caps->colour);
}

void takeChoices(HWND dlg, DialogState& d) {
    Settings& s = *d.settings;
    int sel = static_cast<int>(SendDlgItemMessageA(dlg, kPaperCombo, CB_GETCURSEL, 0, 0));
    // A custom paper the dialog does not list stays as it is.
    if (sel >= 0 && static_cast<std::size_t>(sel) < d.caps->media.size() &&
        d.caps->media[static_cast<std::size_t>(sel)].name != s.media.name)
        s.media = d.caps->media[static_cast<std::size_t>(sel)];
    s.landscape = IsDlgButtonChecked(dlg, kLandscapeRadio) == BST_CHECKED;
    BOOL bad = FALSE;
    // The control sets the flag when its number cannot be read; the earlier count of copies then
    // stays.
    int copies = static_cast<int>(SendDlgItemMessageA(dlg, kCopiesUpDown, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&bad)));
    if (!bad)
        s.copies = std::clamp(copies, 1, kMaxCopies);
    s.colour = d.caps->colour && IsDlgButtonChecked(dlg, kColourCheck) == BST_CHECKED;
}

INT_PTR CALLBACK dialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    auto* d = reinterpret_cast<DialogState*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dlg, DWLP_USER, lp);
        initDialog(dlg, *reinterpret_cast<DialogState*>(lp));
        return TRUE;
    case WM_COMMAND:
        // Messages can arrive before WM_INITDIALOG has stored the state, hence the check for null.
        if (LOWORD(wp) == IDOK && d) {
            takeChoices(dlg, *d);
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

}  // namespace

bool runPropertiesDialog(HWND owner, const Printer& p, const PrinterCaps& caps, Settings& s) {
    Settings chosen = s;
    DialogState d{&p, &caps, &chosen};
    INT_PTR r = DialogBoxParamA(selfInstance(), MAKEINTRESOURCEA(kPropertiesDialog), owner, dialogProc,
                                reinterpret_cast<LPARAM>(&d));
    // Cancel and a dialog that could not be created (0 or -1) both end here, with the caller's
    // settings unchanged.
    if (r != IDOK)
        return false;
    s = chosen;
    return true;
}

}  // namespace lhspooler
