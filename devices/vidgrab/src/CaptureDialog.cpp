// The capture dialog (template 3010): the device list, the source and format
// dialogs, the preview in the graph's video window, capture and close. One
// dialog runs at a time.
#include "Vidgrab_p.h"

#include "win32/combobox.h"

namespace vidgrab {

namespace {

void fillDevices(HWND dialog) {
    const CaptureState& s = State();
    HWND list = GetDlgItem(dialog, kVidgrabDeviceList);
    if (!list)
        return;
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < s.count; ++i)
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.names[i]));
    SendMessageA(list, CB_SETCURSEL, WPARAM(s.selection - 1), 0);
}

void onDeviceChosen(HWND dialog) {
    CaptureState& s = State();
    const auto entry = int(SendDlgItemMessageA(dialog, kVidgrabDeviceList, CB_GETCURSEL, 0, 0));
    if (entry < 0 || entry + 1 == s.selection)
        return;
    s.selection = entry + 1;
    InvalidateRect(dialog, nullptr, TRUE);
    UpdateWindow(dialog);
    OnChoseDevice(entry);
}

// A capture before the preview runs finds no frame and sends nothing.
void onCapture() {
    if (HGLOBAL dib = GetRenderDib())
        SendMessageA(State().owner, VGM_FRAME, reinterpret_cast<WPARAM>(dib), 0);
}

INT_PTR CALLBACK dialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    CaptureState& s = State();
    switch (msg) {
    case WM_INITDIALOG:
        s.dialog = dialog;
        PlaceVideoWindow();
        fillDevices(dialog);
        s.parent = dialog;
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kVidgrabDeviceList:
            if (HIWORD(wParam) == CBN_SELCHANGE)
                onDeviceChosen(dialog);
            return TRUE;
        case kVidgrabSource:
            if (s.selection > 0)
                WDMSetVideoSource(s.parent);
            return TRUE;
        case kVidgrabFormat:
            if (s.selection > 0)
                WDMSetVideoFormat(s.parent);
            return TRUE;
        case kVidgrabPreview:
            if (s.selection > 0 && !StartRender())
                showNoDevice(dialog, MB_ICONINFORMATION);
            return TRUE;
        case kVidgrabCapture: onCapture(); return TRUE;
        case IDCANCEL:
            OnDone();
            EndDialog(dialog, 1);
            SendMessageA(s.owner, VGM_CLOSED, 0, 0);
            return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

}  // namespace

}  // namespace vidgrab

using namespace vidgrab;

extern "C" LH_EXPORT int WDMShowDialog(HWND owner) {
    CaptureState& s = State();
    if (s.dialog)
        return 0;  // one capture dialog at a time
    s.owner = owner;
    s.parent = owner;
    s.selection = OnInitDialog(owner);
    if (s.selection <= 0)
        return 0;  // no dialog ran: the caller hears no VGM_CLOSED either
    DialogBoxParamA(resourceLibrary(), MAKEINTRESOURCEA(kVidgrabDialog), owner, dialogProc, 0);
    // A dialog ended some other way leaves no graph behind.
    OnDone();
    s.dialog = nullptr;
    s.parent = owner;
    if (owner)
        InvalidateRect(owner, nullptr, TRUE);
    return 1;
}
