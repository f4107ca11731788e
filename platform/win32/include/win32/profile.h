// INI files (GetPrivateProfileStringA and companions), with Windows' rules:
// section and key names compare without regard to case; names and values are
// trimmed of spaces and tabs; a value in matching quotes loses them; lines whose
// first character is ';' are comments. A null section lists the section names and
// a null key the keys of a section, as strings each ended by a zero with one more
// zero after the last. A file name without a folder lies in the Windows folder.
//
// Each write replaces the file through a temporary file renamed over it, so a
// failed write leaves the old file whole. A file is created on the first write;
// its folder is not. Names and values that would break the file's structure (a
// line break anywhere, '=' in a key, ']' in a section name) are refused with
// ERROR_INVALID_PARAMETER rather than written.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"

extern "C" {

LHW32_API DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                                LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
LHW32_API UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
LHW32_API DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize,
                                                 LPCSTR lpFileName);
LHW32_API DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName);
LHW32_API BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                                 LPCSTR lpFileName);
LHW32_API BOOL WINAPI WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName);

// The same on "win.ini" in the Windows folder.
LHW32_API DWORD WINAPI GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                         DWORD nSize);
LHW32_API UINT WINAPI GetProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault);
LHW32_API BOOL WINAPI WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString);

}  // extern "C"
