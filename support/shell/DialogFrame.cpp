/*
 * Window helpers for skinned dialogs, which keep no state of their own. Item sizes, state images
 * and regions come from the shared skin tables, while controls are looked up by name on the
 * dialog's screen.
 */
#include "support/DialogFrame.h"

#include "support/AppShell.h"
#include "support/SkinScreen.h"
#include "support/SkinTables.h"
#include "support/UserWnd.h"

// Climbing stops at the first window without WS_CHILD, because GetParent would return a popup's
// owner instead of a parent.
HWND DialogTopLevel(HWND screen) {
    HWND top = screen;
    while (top && (GetWindowLongA(top, GWL_STYLE) & WS_CHILD) && GetParent(top))
        top = GetParent(top);
    return top;
}

void ShapeDialogRegion(HWND screen, HWND frame, int part) {
    RECT client{};
    ::GetClientRect(screen, &client);
    const SIZE size{client.right, client.bottom};
    // SetWindowRgn takes over the region on success, so it isn't deleted here.
    if (HRGN region = TheSkinRegionTable().CreateRegion(part, &size))
        SetWindowRgn(frame, region, TRUE);
}

HWND ShellModuleWindow() {
    AppModule* module = ShellModule();
    return module ? module->Window() : nullptr;
}

void SkinDialogButton(SkinScreen* dialog, const char* name, int image, unsigned anchor) {
    HWND screen = dialog->GetHwnd();
    HWND button = TrlFindControl(screen, name);
    RECT r{};
    if (!button || !TrlGetControlRect(screen, name, &r))
        return;
    TrlSetCaptionFormat(screen, name, 4);
    TrlSetCaptionStyle(screen, name, 0);
    const SIZE size = TheSkinStateTable().MeasureItem(image, 0, 0);
    if (size.cx > 0 && size.cy > 0) {
        // With a control from 10 to 90 and an image 60 wide, anchor 5 gives 10 to 70, others 30 to
        // 90.
        if (anchor == 5)
            r.right = r.left + size.cx;
        else
            r.left = r.right - size.cx;
        r.bottom = r.top + size.cy;
        MoveWindowIfChanged(button, &r, 1);
    }
    for (int state = 0; state < 3; ++state)
        if (HGLOBAL dib = TheSkinStateTable().Find(image, state))
            dialog->SetButtonStateImage(name, state, 0, dib);
}
