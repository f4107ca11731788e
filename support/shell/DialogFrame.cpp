#include "support/DialogFrame.h"

#include "support/AppShell.h"
#include "support/SkinTables.h"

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
    if (HRGN region = TheSkinRegionTable().CreateRegion(part, &size))
        SetWindowRgn(frame, region, TRUE);
}

HWND ShellModuleWindow() {
    AppModule* module = ShellModule();
    return module ? module->Window() : nullptr;
}
