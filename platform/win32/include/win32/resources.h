// Resources compiled into libraries: strings, cursors, dialogs, menus, images and
// version information.
//
// A library's resources are declared in a text file beside it and compiled into
// it by the build (lh_resources in cmake/Resources.cmake; the format is in
// docs/platform-resources.md). They are found through the module's instance
// handle; a null instance means the host program.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"

#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_MENU MAKEINTRESOURCEA(4)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_VERSION MAKEINTRESOURCEA(16)

// System cursors (LoadCursorA with a null instance).
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_UPARROW MAKEINTRESOURCEA(32516)
#define IDC_SIZENWSE MAKEINTRESOURCEA(32642)
#define IDC_SIZENESW MAKEINTRESOURCEA(32643)
#define IDC_SIZEWE MAKEINTRESOURCEA(32644)
#define IDC_SIZENS MAKEINTRESOURCEA(32645)
#define IDC_SIZEALL MAKEINTRESOURCEA(32646)
#define IDC_NO MAKEINTRESOURCEA(32648)
#define IDC_HAND MAKEINTRESOURCEA(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEA(32650)
#define IDC_HELP MAKEINTRESOURCEA(32651)

// The fixed part of version information, as Windows lays it out.
typedef struct tagVS_FIXEDFILEINFO {
    DWORD dwSignature;  // 0xFEEF04BD
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);
static_assert(offsetof(VS_FIXEDFILEINFO, dwProductVersionMS) == 16);

#define VS_FFI_SIGNATURE 0xFEEF04BDL
#define VS_FF_DEBUG 0x00000001L
#define VOS_NT_WINDOWS32 0x00040004L
#define VFT_APP 0x00000001L
#define VFT_DLL 0x00000002L

extern "C" {

// Copies string `uID` into the buffer, cut (whole UTF-8 sequences only) to
// cchBufferMax - 1 bytes and terminated; answers the bytes copied. A missing
// string answers 0 and leaves the buffer empty; a buffer size of 0 answers 0.
LHW32_API int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);

// A cursor of the module's resources, or with a null instance one of the system
// cursors IDC_*. Loaded cursors are shared: the same cursor answers the same handle.
LHW32_API HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
// Shared cursors stay alive (as on Windows); answers FALSE for a dead handle.
LHW32_API BOOL WINAPI DestroyCursor(HCURSOR hCursor);

// Version information of a library or program file (a Windows path). The block
// is read back with VerQueryValueA: "\" gives the VS_FIXEDFILEINFO,
// "\VarFileInfo\Translation" the language and code-page pairs (two WORDs each),
// "\StringFileInfo\040904b0\ProductVersion" a value (length counts its zero).
LHW32_API DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle);
LHW32_API BOOL WINAPI GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
LHW32_API BOOL WINAPI VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen);

}  // extern "C"
