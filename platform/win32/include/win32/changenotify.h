// Folder change notifications over inotify: change-notification handles
// (FindFirstChangeNotificationA and companions) and ReadDirectoryChangesW.
//
// ReadDirectoryChangesW takes a folder handle opened with FILE_LIST_DIRECTORY
// and FILE_FLAG_BACKUP_SEMANTICS. Changes are gathered from the first call on,
// also between calls, up to the size of the first call's buffer; when more
// arrive, the next read completes with 0 bytes (the caller must list the
// folder again). Records are FILE_NOTIFY_INFORMATION, DWORD-aligned, names in
// UTF-16 relative to the watched folder ("sub\a.jpg"), lengths in bytes, not
// zero-terminated. A rename inside one folder gives FILE_ACTION_RENAMED_OLD_NAME
// then FILE_ACTION_RENAMED_NEW_NAME in the same buffer; a move out of the
// watched tree is a removal, a move into it an addition. Subfolders are
// followed as they appear when the subtree is watched.
#pragma once

#include "win32/base.h"
#include "win32/file.h"

#define FILE_NOTIFY_CHANGE_FILE_NAME 0x00000001u
#define FILE_NOTIFY_CHANGE_DIR_NAME 0x00000002u
#define FILE_NOTIFY_CHANGE_ATTRIBUTES 0x00000004u
#define FILE_NOTIFY_CHANGE_SIZE 0x00000008u
#define FILE_NOTIFY_CHANGE_LAST_WRITE 0x00000010u
#define FILE_NOTIFY_CHANGE_LAST_ACCESS 0x00000020u
#define FILE_NOTIFY_CHANGE_CREATION 0x00000040u
#define FILE_NOTIFY_CHANGE_SECURITY 0x00000100u

#define FILE_ACTION_ADDED 0x00000001u
#define FILE_ACTION_REMOVED 0x00000002u
#define FILE_ACTION_MODIFIED 0x00000003u
#define FILE_ACTION_RENAMED_OLD_NAME 0x00000004u
#define FILE_ACTION_RENAMED_NEW_NAME 0x00000005u

#define STATUS_NOTIFY_ENUM_DIR 0x0000010Cu

typedef struct _FILE_NOTIFY_INFORMATION {
    DWORD NextEntryOffset;
    DWORD Action;
    DWORD FileNameLength;  // bytes
    WCHAR FileName[1];
} FILE_NOTIFY_INFORMATION, *PFILE_NOTIFY_INFORMATION;
static_assert(offsetof(FILE_NOTIFY_INFORMATION, FileName) == 12);

typedef void(WINAPI* LPOVERLAPPED_COMPLETION_ROUTINE)(DWORD dwErrorCode, DWORD dwNumberOfBytesTransfered,
                                                      LPOVERLAPPED lpOverlapped);

extern "C" {

// A waitable handle that is signalled when something in the folder changes as
// the filter says; FindNextChangeNotification re-arms it (changes since the
// wait was satisfied signal it again at once).
LHW32_API HANDLE WINAPI FindFirstChangeNotificationA(LPCSTR lpPathName, BOOL bWatchSubtree, DWORD dwNotifyFilter);
LHW32_API BOOL WINAPI FindNextChangeNotification(HANDLE hChangeHandle);
LHW32_API BOOL WINAPI FindCloseChangeNotification(HANDLE hChangeHandle);

// Completion routines are not supported (ERROR_NOT_SUPPORTED). Without an
// OVERLAPPED the call blocks until changes arrive. One read at a time per handle.
LHW32_API BOOL WINAPI ReadDirectoryChangesW(HANDLE hDirectory, LPVOID lpBuffer, DWORD nBufferLength,
                                            BOOL bWatchSubtree, DWORD dwNotifyFilter, LPDWORD lpBytesReturned,
                                            LPOVERLAPPED lpOverlapped,
                                            LPOVERLAPPED_COMPLETION_ROUTINE lpCompletionRoutine);

}  // extern "C"
