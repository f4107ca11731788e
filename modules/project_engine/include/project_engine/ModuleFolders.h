// The host program's folder, and skin button images mapped through the
// control kind, as the project modules and the browser share them.
#pragma once

#include "win32.h"

// The running host program's folder with a trailing backslash; 1, or 0 when
// it cannot be had.
int GetProgramDir(char* out);

// Hands a button image to the skin for a control state 1..4: three-state
// controls (kind 3) map 1, 2, 3, 4 to image states 4, 1, 3 (also 2), 3;
// two-state ones (kind 2) map 1 (also 5), 2, 3 (also 2) to 4, 1, 3; other
// kinds pass the state. The skin copies the image; the caller frees its DIB.
void SetSkinButtonStateImage(HWND screen, const char* control, int state, int kind, HGLOBAL dib);
