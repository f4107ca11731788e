/*
 * Registers a window class unless the instance already has one of that name, and answers a paint
 * request without drawing.
 */
#include "project_engine/FrameClass.h"

#include "support/ModuleShell.h"

int RegisterFrameClass(HINSTANCE instance, const char* className, WNDPROC procedure, int iconId) {
    WNDCLASSA wc = {};
    if (GetClassInfoA(instance, className, &wc))
        return 1;
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.hIcon = ResLibrary::LoadIcon(iconId);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    wc.lpszClassName = className;
    return RegisterClassA(&wc) != 0;
}

LRESULT ValidateFrame(HWND window) {
    // The BeginPaint and EndPaint pair clears the update region; without it Windows would keep
    // sending WM_PAINT.
    PAINTSTRUCT ps;
    BeginPaint(window, &ps);
    EndPaint(window, &ps);
    return 0;
}
