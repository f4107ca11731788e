// Byte-range locks of open files, seen by every process (and by the other
// handles of this one): LockFileEx and UnlockFileEx.
#pragma once

#include "win32/file.h"

#define LOCKFILE_FAIL_IMMEDIATELY 0x00000001u
#define LOCKFILE_EXCLUSIVE_LOCK 0x00000002u

extern "C" {
// Locks the range starting at the OVERLAPPED's offset. Without
// LOCKFILE_FAIL_IMMEDIATELY the call waits for the range; with it, a range
// held elsewhere fails with ERROR_LOCK_VIOLATION. Locks end with
// UnlockFileEx or when the handle closes.
LHW32_API BOOL WINAPI LockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD bytesLow, DWORD bytesHigh,
                                 LPOVERLAPPED overlapped);
LHW32_API BOOL WINAPI UnlockFileEx(HANDLE file, DWORD reserved, DWORD bytesLow, DWORD bytesHigh,
                                   LPOVERLAPPED overlapped);
}
