// I/O completion ports and the results of overlapped operations.
//
// A file or folder handle associated with a port reports every overlapped
// operation that completes on it (so far: ReadDirectoryChangesW) as a packet
// of (bytes, key, OVERLAPPED*). An OVERLAPPED whose hEvent has its low bit set
// is not queued to the port. GetQueuedCompletionStatus answers FALSE with a
// null OVERLAPPED on a timeout (WAIT_TIMEOUT) and when the port is closed
// while it waits (ERROR_ABANDONED_WAIT_0); a packet of a failed operation
// answers FALSE with its OVERLAPPED and the operation's error.
#pragma once

#include "win32/base.h"
#include "win32/file.h"

#define ERROR_OPERATION_ABORTED 995L
#define ERROR_IO_INCOMPLETE 996L
#define ERROR_IO_PENDING 997L
#define ERROR_ABANDONED_WAIT_0 735L
#define STATUS_PENDING 0x00000103u

typedef ULONG_PTR* PULONG_PTR;

extern "C" {

// fileHandle INVALID_HANDLE_VALUE with no existing port makes a port alone.
LHW32_API HANDLE WINAPI CreateIoCompletionPort(HANDLE fileHandle, HANDLE existingCompletionPort,
                                               ULONG_PTR completionKey, DWORD numberOfConcurrentThreads);
LHW32_API BOOL WINAPI GetQueuedCompletionStatus(HANDLE completionPort, LPDWORD lpNumberOfBytesTransferred,
                                                PULONG_PTR lpCompletionKey, LPOVERLAPPED* lpOverlapped,
                                                DWORD dwMilliseconds);
LHW32_API BOOL WINAPI PostQueuedCompletionStatus(HANDLE completionPort, DWORD dwNumberOfBytesTransferred,
                                                 ULONG_PTR dwCompletionKey, LPOVERLAPPED lpOverlapped);
// The result of an overlapped operation; with bWait, waits on its event until it completes.
LHW32_API BOOL WINAPI GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped,
                                          LPDWORD lpNumberOfBytesTransferred, BOOL bWait);

}  // extern "C"
