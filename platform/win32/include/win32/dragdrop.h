// Files dropped on windows: DragAcceptFiles, WM_DROPFILES and the HDROP calls.
//
// A drop goes to the window under the point when it accepts files, else to its
// nearest ancestor that does; nothing happens when none does. The window gets
// WM_DROPFILES (wParam the HDROP) posted; the HDROP is a global block in the
// DROPFILES layout that the receiver frees with DragFinish. Paths are Windows
// paths; a path that would reach MAX_PATH bytes is left out, never cut.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"

DECLARE_HANDLE(HDROP);

typedef struct _DROPFILES {
    DWORD pFiles;  // offset of the file list from the start of the block
    POINT pt;      // drop point in the target's client coordinates
    BOOL fNC;      // the point lies in the non-client area
    BOOL fWide;    // the list is UTF-16
} DROPFILES, *LPDROPFILES;
static_assert(sizeof(DROPFILES) == 20);
static_assert(offsetof(DROPFILES, pt) == 4);
static_assert(offsetof(DROPFILES, fWide) == 16);

extern "C" {

LHW32_API void WINAPI DragAcceptFiles(HWND hWnd, BOOL fAccept);
// iFile 0xFFFFFFFF answers the number of files; a null buffer the length of
// file iFile (without its zero); else copies at most cch - 1 bytes and a zero.
LHW32_API UINT WINAPI DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
// The drop point; TRUE when it lies in the client area.
LHW32_API BOOL WINAPI DragQueryPoint(HDROP hDrop, LPPOINT lppt);
LHW32_API void WINAPI DragFinish(HDROP hDrop);

}  // extern "C"
