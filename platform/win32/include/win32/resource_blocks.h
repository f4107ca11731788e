// Finding a module's resource blocks by type, name and language.
#pragma once

#include "win32/base.h"

extern "C" {

// FindResourceA finds a block in any language; FindResourceExA only the
// block of wLanguage (0 for the neutral blocks), ERROR_RESOURCE_LANG_NOT_FOUND
// when the block exists in other languages only. Null, with the last error
// set, when there is none. LoadResource and LockResource give the block's
// bytes, valid while the module is loaded; SizeofResource their count.
LHW32_API HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
LHW32_API HRSRC WINAPI FindResourceExA(HMODULE hModule, LPCSTR lpType, LPCSTR lpName, WORD wLanguage);
LHW32_API DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
LHW32_API HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
LHW32_API LPVOID WINAPI LockResource(HGLOBAL hResData);
}
