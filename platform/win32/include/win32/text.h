// Code pages, UTF-8/UTF-16 conversion, ANSI string helpers (lstrcmpA,
// CharNextA, wsprintfA, ...).
//
// The ANSI code page is UTF-8 (65001): a "character" of an ANSI string is a
// whole UTF-8 sequence, and no byte is a double-byte lead byte. Comparisons
// are in byte order; the case-insensitive ones fold ASCII letters only.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"

#include <cstdarg>

#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_MACCP 2u
#define CP_THREAD_ACP 3u
#define CP_UTF8 65001u

#define MB_PRECOMPOSED 0x00000001u
#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_NO_BEST_FIT_CHARS 0x00000400u
#define WC_ERR_INVALID_CHARS 0x00000080u

#ifndef ERROR_NO_UNICODE_TRANSLATION
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#endif

typedef DWORD LCID;
#define LOCALE_SYSTEM_DEFAULT 0x0800u
#define LOCALE_USER_DEFAULT 0x0400u
#define LOCALE_INVARIANT 0x007Fu

typedef DWORD LCTYPE;
typedef WORD LANGID;
#define LOCALE_SDECIMAL 0x0000000Eu
#define LOCALE_STHOUSAND 0x0000000Fu
#define LOCALE_IMEASURE 0x0000000Du
#define LOCALE_IDEFAULTANSICODEPAGE 0x00001004u
#define LOCALE_RETURN_NUMBER 0x20000000u

#define NORM_IGNORECASE 0x00000001u
#define NORM_IGNORENONSPACE 0x00000002u
#define NORM_IGNORESYMBOLS 0x00000004u
#define NORM_IGNOREKANATYPE 0x00010000u
#define NORM_IGNOREWIDTH 0x00020000u
#define SORT_STRINGSORT 0x00001000u
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3

extern "C" {

LHW32_API UINT WINAPI GetACP(void);
LHW32_API UINT WINAPI GetOEMCP(void);
LHW32_API BOOL WINAPI IsValidCodePage(UINT codePage);

// Code pages: CP_ACP, CP_OEMCP, CP_THREAD_ACP and CP_UTF8 (all UTF-8) and
// 1252 (Western European). Malformed UTF-8 becomes U+FFFD unless
// MB_ERR_INVALID_CHARS is given; unpaired surrogates become U+FFFD.
LHW32_API int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceBytes, LPWSTR out,
                                         int outUnits);
LHW32_API int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceUnits, LPSTR out,
                                         int outBytes, LPCSTR defaultChar, LPBOOL usedDefaultChar);

// Step over whole UTF-8 sequences; a malformed byte counts as one character.
LHW32_API LPSTR WINAPI CharNextA(LPCSTR p);
LHW32_API LPSTR WINAPI CharPrevA(LPCSTR start, LPCSTR p);
LHW32_API BOOL WINAPI IsDBCSLeadByte(BYTE c);
LHW32_API BOOL WINAPI IsDBCSLeadByteEx(UINT codePage, BYTE c);

LHW32_API int WINAPI lstrlenA(LPCSTR s);
LHW32_API LPSTR WINAPI lstrcpyA(LPSTR out, LPCSTR s);
// Copies at most max - 1 bytes and always terminates (max > 0).
LHW32_API LPSTR WINAPI lstrcpynA(LPSTR out, LPCSTR s, int max);
LHW32_API LPSTR WINAPI lstrcatA(LPSTR out, LPCSTR s);
// Byte order; a null string sorts before any other. lstrcmpiA folds A-Z to a-z.
LHW32_API int WINAPI lstrcmpA(LPCSTR a, LPCSTR b);
LHW32_API int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b);
// Byte order (NORM_IGNORECASE folds A-Z); a length of -1 means up to the zero.
// Answers CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN; 0 on bad arguments.
LHW32_API int WINAPI CompareStringA(LCID locale, DWORD flags, LPCSTR a, int aBytes, LPCSTR b, int bBytes);

// Upper/lower case of A-Z / a-z only. Given a value below 0x10000 in place of a
// pointer, converts that single character and answers it the same way.
LHW32_API LPSTR WINAPI CharUpperA(LPSTR s);
LHW32_API LPSTR WINAPI CharLowerA(LPSTR s);
LHW32_API DWORD WINAPI CharUpperBuffA(LPSTR s, DWORD length);
LHW32_API DWORD WINAPI CharLowerBuffA(LPSTR s, DWORD length);
LHW32_API BOOL WINAPI IsCharAlphaA(CHAR c);
LHW32_API BOOL WINAPI IsCharAlphaNumericA(CHAR c);
LHW32_API BOOL WINAPI IsCharUpperA(CHAR c);
LHW32_API BOOL WINAPI IsCharLowerA(CHAR c);

// The user's locale is reported as 0x0409. GetLocaleInfoA answers
// LOCALE_IMEASURE ("0" metric, "1" U.S., from the host's measurement
// locale), LOCALE_SDECIMAL, LOCALE_STHOUSAND and LOCALE_IDEFAULTANSICODEPAGE;
// it answers the size needed (with the zero) when size is 0.
LHW32_API LCID WINAPI GetUserDefaultLCID(void);
LHW32_API LCID WINAPI GetSystemDefaultLCID(void);
LHW32_API LCID WINAPI GetThreadLocale(void);
LHW32_API LANGID WINAPI GetUserDefaultLangID(void);
LHW32_API int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR out, int size);

// The formatting of the window manager: %c %d %i %u %x %X %s %S %p with the
// flags '-', '0', '#', a width, a precision and the size prefixes h, l and
// I64 (no floating point). %ld is 32 bits, as LONG is. At most 1023 bytes are
// written, then a zero; answers the bytes written without the zero.
LHW32_API int WINAPIV wsprintfA(LPSTR out, LPCSTR format, ...);
LHW32_API int WINAPI wvsprintfA(LPSTR out, LPCSTR format, va_list args);
}
