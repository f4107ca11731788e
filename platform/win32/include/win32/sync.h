// Threads, critical sections, events, mutexes, semaphores, waits, interlocked
// operations, tick counts and the layer's clock.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"

#include <cstdint>
#include <functional>

#ifndef LH_SECURITY_ATTRIBUTES_DEFINED
#define LH_SECURITY_ATTRIBUTES_DEFINED
typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;
#endif

// A re-entrant lock with a fixed layout, usable as a plain member of a class
// or struct. Mutex is storage for the host's recursive mutex; the other two
// fields are kept up to date by the owning thread (for diagnostics).
typedef struct _RTL_CRITICAL_SECTION {
    LONG RecursionCount;
    DWORD OwningThread;
    alignas(8) unsigned char Mutex[40];
} CRITICAL_SECTION, *PCRITICAL_SECTION, *LPCRITICAL_SECTION;
static_assert(sizeof(CRITICAL_SECTION) == 48);

typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID parameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64
#define STILL_ACTIVE 259
#define CREATE_SUSPENDED 0x00000004u
#ifndef ERROR_TOO_MANY_POSTS
#define ERROR_TOO_MANY_POSTS 298L
#endif

extern "C" {

// Critical sections.
LHW32_API void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs);
LHW32_API BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount);
LHW32_API void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs);
LHW32_API BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs);
LHW32_API void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs);
LHW32_API void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs);

// Kernel objects. Named events and mutexes are known inside the process: a
// second create of a name answers the same object with ERROR_ALREADY_EXISTS
// (a mutex's initial owner then applies to a new one only). Named
// semaphores are not supported (ERROR_NOT_SUPPORTED).
LHW32_API HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES sa, BOOL manualReset, BOOL initialState, LPCSTR name);
LHW32_API BOOL WINAPI SetEvent(HANDLE event);
LHW32_API BOOL WINAPI ResetEvent(HANDLE event);
LHW32_API HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES sa, BOOL initialOwner, LPCSTR name);
LHW32_API BOOL WINAPI ReleaseMutex(HANDLE mutex);
LHW32_API HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES sa, LONG initialCount, LONG maximumCount, LPCSTR name);
LHW32_API BOOL WINAPI ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);
// Closes a kernel object handle (file, file mapping, event, mutex, semaphore,
// thread, process); the object goes when its last user lets go of it.
LHW32_API BOOL WINAPI CloseHandle(HANDLE object);

LHW32_API DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds);
LHW32_API DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds);

// Threads.
LHW32_API HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES sa, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                                     LPVOID parameter, DWORD flags, LPDWORD threadId);
LHW32_API DWORD WINAPI ResumeThread(HANDLE thread);
[[noreturn]] LHW32_API void WINAPI ExitThread(DWORD exitCode);
LHW32_API BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
LHW32_API DWORD WINAPI GetCurrentThreadId(void);
LHW32_API HANDLE WINAPI GetCurrentThread(void);
LHW32_API DWORD WINAPI GetCurrentProcessId(void);
LHW32_API HANDLE WINAPI GetCurrentProcess(void);
// The C library's thread starters. A thread started by _beginthread closes
// its own handle when it ends; _beginthreadex leaves that to the caller.
LHW32_API uintptr_t _beginthread(void (*start)(void*), unsigned stackSize, void* argument);
LHW32_API uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned(WINAPI* start)(void*), void* argument,
                                   unsigned flags, unsigned* threadId);
LHW32_API void _endthread(void);
LHW32_API void _endthreadex(unsigned exitCode);

// Thread ids and priorities. GetThreadId waits for a thread just created to
// have its id. Priorities are nice values of the thread (idle = 19, the
// lowest); priorities above normal leave the thread at normal.
#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF
LHW32_API DWORD WINAPI GetThreadId(HANDLE thread);
LHW32_API BOOL WINAPI SetThreadPriority(HANDLE thread, int priority);
LHW32_API int WINAPI GetThreadPriority(HANDLE thread);

// Time. Sleep waits real time (Sleep(0) yields); GetTickCount reports the
// layer's clock (below), which tests may stop and advance.
LHW32_API void WINAPI Sleep(DWORD milliseconds);
LHW32_API DWORD WINAPI GetTickCount(void);
LHW32_API ULONGLONG WINAPI GetTickCount64(void);
LHW32_API BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count);
LHW32_API BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// Interlocked operations (sequentially consistent).
LHW32_API LONG WINAPI InterlockedIncrement(LONG volatile* target);
LHW32_API LONG WINAPI InterlockedDecrement(LONG volatile* target);
LHW32_API LONG WINAPI InterlockedExchange(LONG volatile* target, LONG value);
LHW32_API LONG WINAPI InterlockedExchangeAdd(LONG volatile* target, LONG value);
LHW32_API LONG WINAPI InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand);
LHW32_API void* WINAPI InterlockedExchangePointer(void* volatile* target, void* value);
LHW32_API void* WINAPI InterlockedCompareExchangePointer(void* volatile* target, void* exchange, void* comparand);
}

namespace lh::win32 {

// The layer's clock: monotonic milliseconds, what GetTickCount reports and
// what timers run on. A test may switch to a virtual clock that stands still
// until advanced; listeners run on the advancing thread after each advance,
// so message loops can wake and fire what became due.
LHW32_API uint64_t clockMillis();
LHW32_API void useVirtualClock(bool on);
// Whether a test has stood the clock still (busy waits on the tick count return at once then).
LHW32_API bool virtualClockOn();
LHW32_API void advanceVirtualClock(uint32_t ms);
LHW32_API int addClockListener(std::function<void()> fn);
LHW32_API void removeClockListener(int id);

}  // namespace lh::win32
