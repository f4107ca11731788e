// Files, paths and the drive table, directory search, temp folder, disks, file mapping.
//
// Paths are Windows paths over a drive table (see docs/platform-files.md): Z: is
// the host's "/", further letters come from LH_DRIVES. Paths of MAX_PATH bytes
// or more are refused with ERROR_FILENAME_EXCED_RANGE.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

extern "C" {

LHW32_API DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
LHW32_API BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName);
LHW32_API DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart);

LHW32_API DWORD WINAPI GetLogicalDrives(void);
LHW32_API DWORD WINAPI GetLogicalDriveStringsA(DWORD nBufferLength, LPSTR lpBuffer);
LHW32_API UINT WINAPI GetDriveTypeA(LPCSTR lpRootPathName);

}  // extern "C"
