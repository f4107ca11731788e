// The clipboard: one per session, opened by one thread at a time.
//
// Data handed to SetClipboardData (a moveable global block) belongs to the
// clipboard from then on; it frees it when emptied. GetClipboardData answers
// the clipboard's own block: the caller reads it and must not free it.
// CF_TEXT is text in the ANSI code page (UTF-8), zero-terminated; CF_DIB a
// packed device-independent bitmap; CF_HDROP a DROPFILES block (dragdrop.h).
// Closing the clipboard after a change sends WM_DRAWCLIPBOARD to the first
// window of the viewer chain. On the X11 display the clipboard is the
// session's CLIPBOARD selection (docs/platform-system.md).
#pragma once

#include "win32/base.h"

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_UNICODETEXT 13
#define CF_HDROP 15
#define CF_LOCALE 16
#define CF_DIBV5 17
#define CF_PRIVATEFIRST 0x0200
#define CF_PRIVATELAST 0x02FF

#define WM_RENDERFORMAT 0x0305
#define WM_RENDERALLFORMATS 0x0306
#define WM_DESTROYCLIPBOARD 0x0307

#define ERROR_CLIPBOARD_NOT_OPEN 1418L

extern "C" {

LHW32_API BOOL WINAPI OpenClipboard(HWND hWndNewOwner);
LHW32_API BOOL WINAPI CloseClipboard(void);
// Frees what the clipboard holds and makes the window that opened it the owner
// (the previous owner gets WM_DESTROYCLIPBOARD).
LHW32_API BOOL WINAPI EmptyClipboard(void);
LHW32_API HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem);
LHW32_API HANDLE WINAPI GetClipboardData(UINT uFormat);
LHW32_API BOOL WINAPI IsClipboardFormatAvailable(UINT format);
LHW32_API int WINAPI CountClipboardFormats(void);
LHW32_API UINT WINAPI EnumClipboardFormats(UINT format);
LHW32_API HWND WINAPI GetClipboardOwner(void);
LHW32_API HWND WINAPI GetOpenClipboardWindow(void);
// Formats by name: the same name (without regard to case) gives the same number, from 0xC000.
LHW32_API UINT WINAPI RegisterClipboardFormatA(LPCSTR lpszFormat);
LHW32_API int WINAPI GetClipboardFormatNameA(UINT format, LPSTR lpszFormatName, int cchMaxCount);

// The viewer chain: SetClipboardViewer puts the window first, sends it
// WM_DRAWCLIPBOARD and answers the window that was first (the next one it
// must pass the messages to). ChangeClipboardChain sends WM_CHANGECBCHAIN
// (removed window, its next) to the first window of the chain.
LHW32_API HWND WINAPI SetClipboardViewer(HWND hWndNewViewer);
LHW32_API BOOL WINAPI ChangeClipboardChain(HWND hWndRemove, HWND hWndNewNext);
LHW32_API HWND WINAPI GetClipboardViewer(void);

}  // extern "C"
