/*
 * Runs a modal dialog that edits the printer model's two print offsets in one of two units. OnInit
 * loads the state from the model, edits are clamped while typing, a unit change converts both
 * values, and only OK writes back to the model. A PositionState on the caller's stack carries the
 * model, unit and resolution, and the window keeps a pointer to it. Setting an edit's text raises
 * EN_CHANGE at once, so the state must hold the right unit before any value is shown.
 */
#include "PrintPositionDialog.h"

#include "PrintBitmap.h"
#include "PrinterModel.h"

#include "win32/updown.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace print {

// Rounds by doubling: (2 * |n| + d) / (2 * d), with the sign put back afterwards. At 600 dpi, 5
// sixty-fourths give n = 3000 and d = 64, so 6064 / 128 = 47 pixels, and -5 gives -47. The 64-bit
// products can't overflow, and a resolution of 0 or less gives 0.
int ConvertOffset(int value, int toPixels, int resolution) {
    if (resolution <= 0)
        return 0;
    int64_t numerator = toPixels ? int64_t(value) * resolution : int64_t(value) * kSixtyFourths;
    int64_t denominator = toPixels ? kSixtyFourths : resolution;
    int64_t magnitude = (2 * (numerator < 0 ? -numerator : numerator) + denominator) / (2 * denominator);
    return int(numerator < 0 ? -magnitude : magnitude);
}

namespace {

struct PositionState {
    PrinterModel* model = nullptr;
    int inPixels = 1;
    SIZE resolution = {600, 600};

    int Limit(int id) const { return PositionLimit(inPixels, id == kIdOffsetX ? resolution.cx : resolution.cy); }
};

PositionState* StateOf(HWND dialog) { return reinterpret_cast<PositionState*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

int ReadOffset(HWND dialog, const PositionState& s, int id) {
    char text[32] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return ParseClampedDecimal(text, -s.Limit(id), s.Limit(id));
}

void ShowOffset(HWND dialog, int id, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    SetDlgItemTextA(dialog, id, text);
}

void SetSpinRange(HWND dialog, const PositionState& s, int spin, int edit) {
    int limit = s.Limit(edit);
    SendDlgItemMessageA(dialog, spin, UDM_SETRANGE32, WPARAM(-limit), LPARAM(limit));
}

void OnInit(HWND dialog, PositionState* s) {
    // Stored before anything else, because the first ShowOffset already brings a WM_COMMAND back
    // into PositionProc, which looks the state up here.
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(s));
    s->inPixels = s->model->OffsetInPixels();
    s->resolution = s->model->GetResolution();
    POINT offset = s->model->PositionOffset();
    CheckRadioButton(dialog, kIdUnitPixels, kIdUnitSixtyFourths, s->inPixels ? kIdUnitPixels : kIdUnitSixtyFourths);
    ShowOffset(dialog, kIdOffsetX, offset.x);
    ShowOffset(dialog, kIdOffsetY, offset.y);
    HINSTANCE instance = HINSTANCE(GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
    const int pairs[2][2] = {{kIdSpinX, kIdOffsetX}, {kIdSpinY, kIdOffsetY}};
    for (const auto& pair : pairs) {
        // No thousands separators: the edits take plain decimals only, and a
        // "1,200" written by the arrows would be read back as 1.
        HWND spin = CreateWindowExA(0, UPDOWN_CLASSA, "",
                                    WS_CHILD | WS_VISIBLE | WS_BORDER | UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_NOTHOUSANDS,
                                    10, 10, 50, 50, dialog, HMENU(INT_PTR(pair[0])), instance, nullptr);
        // The buddy is set before the position, since UDS_SETBUDDYINT makes the control write its
        // position into the buddy's text.
        SendMessageA(spin, UDM_SETBUDDY, WPARAM(GetDlgItem(dialog, pair[1])), 0);
        SetSpinRange(dialog, *s, pair[0], pair[1]);
        SendMessageA(spin, UDM_SETPOS32, 0, LPARAM(pair[1] == kIdOffsetX ? offset.x : offset.y));
    }
}

// Keeps a typed value inside its limits; a lone "-" is a number being begun.
void OnEditChange(HWND dialog, const PositionState& s, int id) {
    char text[32] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    if (std::strcmp(text, "-") == 0)
        return;
    int value = ParseClampedDecimal(text, -s.Limit(id), s.Limit(id));
    char plain[16];
    std::snprintf(plain, sizeof plain, "%d", value);
    // Stops the recursion: SetDlgItemTextA below raises EN_CHANGE again, and that second pass
    // finds the text already in plain form. "007" is rewritten once as "7".
    if (std::strcmp(text, plain) == 0)
        return;
    SetDlgItemTextA(dialog, id, plain);
    // Selects the corrected number, so the next key typed replaces it.
    SendDlgItemMessageA(dialog, id, EM_SETSEL, 0, -1);
}

void OnUnitChange(HWND dialog, PositionState& s, int inPixels) {
    if (inPixels == s.inPixels)
        return;
    // Both values are read while s still has the old unit, so they are clamped to the old limits.
    int x = ReadOffset(dialog, s, kIdOffsetX);
    int y = ReadOffset(dialog, s, kIdOffsetY);
    x = ConvertOffset(x, inPixels, s.resolution.cx);
    y = ConvertOffset(y, inPixels, s.resolution.cy);
    // The unit changes before the new values are shown. With 32 sixty-fourths at 600 dpi the
    // result is 300 pixels, which OnEditChange would cut to 64 under the old limit.
    s.inPixels = inPixels;
    SetSpinRange(dialog, s, kIdSpinX, kIdOffsetX);
    SetSpinRange(dialog, s, kIdSpinY, kIdOffsetY);
    ShowOffset(dialog, kIdOffsetX, x);
    ShowOffset(dialog, kIdOffsetY, y);
}

void OnOk(HWND dialog, PositionState& s) {
    s.inPixels = IsDlgButtonChecked(dialog, kIdUnitPixels) == BST_CHECKED ? 1 : 0;
    s.model->SetPositionOffset(ReadOffset(dialog, s, kIdOffsetX), ReadOffset(dialog, s, kIdOffsetY), s.inPixels);
    EndDialog(dialog, 1);
}

INT_PTR CALLBACK PositionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        OnInit(dialog, reinterpret_cast<PositionState*>(lParam));
        return TRUE;
    }
    // Messages that arrive before WM_INITDIALOG find no state and are left to the default
    // handling.
    PositionState* s = StateOf(dialog);
    if (message != WM_COMMAND || !s)
        return FALSE;
    int id = LOWORD(wParam);
    int code = HIWORD(wParam);
    switch (id) {
    case kIdOffsetX:
    case kIdOffsetY:
        if (code == EN_CHANGE)
            OnEditChange(dialog, *s, id);
        return TRUE;
    case kIdUnitPixels:
    case kIdUnitSixtyFourths:
        if (code == BN_CLICKED)
            OnUnitChange(dialog, *s, id == kIdUnitPixels ? 1 : 0);
        return TRUE;
    case IDOK:
        OnOk(dialog, *s);
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

INT_PTR RunPositionDialog(HINSTANCE resources, HWND owner, PrinterModel* model) {
    if (!resources || !model)
        return -1;
    // May live on the stack because DialogBoxParamA returns only once the dialog has closed.
    PositionState state;
    state.model = model;
    return DialogBoxParamA(resources, MAKEINTRESOURCEA(kPositionDialog), owner, PositionProc,
                           reinterpret_cast<LPARAM>(&state));
}

// The print window stays disabled while the dialog runs, as with every
// modal box the module shows.
int PrinterModel::ShowPositionDialog(HWND owner) {
    if (owner)
        EnableWindow(owner, FALSE);
    INT_PTR result = RunPositionDialog(GetModuleHandleA("PrintRes.dll"), owner, this);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    if (owner)
        EnableWindow(owner, TRUE);
    // Cancel (0) and a dialog that could not run (-1) both answer 0, so the caller learns only
    // whether offsets were stored.
    return result == 1 ? 1 : 0;
}

}  // namespace print
