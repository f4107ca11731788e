// The frame windows of the project manager and the project modules: one
// window class per module, painted by the screens that cover the frame.
#pragma once

#include "win32.h"

// Registers the class once for the instance (redraw on size, double clicks,
// the arrow, no background brush, icon `iconId` of the module's resource
// library); 1 when the class exists afterwards.
int RegisterFrameClass(HINSTANCE instance, const char* className, WNDPROC procedure, int iconId);
// The frame's WM_PAINT: validates without drawing.
LRESULT ValidateFrame(HWND window);
