// Libraries: LoadLibraryA, GetProcAddress, FreeLibrary, module handles and names.
//
// A library is an ELF shared object opened by the file name asked for
// ("Commons.mll", "OrloDll.dll"). A bare name is looked for, in this order,
// among the libraries already loaded, in the folder of the library that
// calls, in the host program's folder, in the Windows folder, in the current
// directory and in the folders of PATH; a name without an extension gets ".dll". The library's
// exported `DllMain` gets DLL_PROCESS_ATTACH on its first load and
// DLL_PROCESS_DETACH before its last FreeLibrary unloads it. Names of system
// libraries ("kernel32.dll", "user32.dll", ...) answer the layer itself.
// See docs/platform-resources.md.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"

#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193L
#endif

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008

// Callers cast it to the entry's real type; void(void) is the type the compiler
// lets convert to any function type without a warning.
typedef void(WINAPI* FARPROC)(void);
// The entry point a library may export under the name "DllMain".
typedef BOOL(WINAPI* PDLL_MAIN)(HINSTANCE instance, DWORD reason, LPVOID reserved);

extern "C" {

LHW32_API HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
// Flags: LOAD_WITH_ALTERED_SEARCH_PATH (a path's own folder is searched for its
// dependencies, which the run path does here anyway) is accepted; others fail
// with ERROR_INVALID_PARAMETER.
LHW32_API HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
LHW32_API BOOL WINAPI FreeLibrary(HMODULE hLibModule);
// By name, or by an ordinal (MAKEINTRESOURCE) that the library's resource file
// declares in its exports; anything else answers NULL with ERROR_PROC_NOT_FOUND.
LHW32_API FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
LHW32_API HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
LHW32_API BOOL WINAPI GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule);
// The Windows path of the module's file; a buffer too small gets the path cut to
// nSize - 1 bytes and a terminating zero, answers nSize and ERROR_INSUFFICIENT_BUFFER.
LHW32_API DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
LHW32_API BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule);

}  // extern "C"
