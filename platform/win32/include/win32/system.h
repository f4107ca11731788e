// Version, system information, system and local time, file times, the
// environment, computer and user names.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"

typedef struct _OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
} OSVERSIONINFOA, *POSVERSIONINFOA, *LPOSVERSIONINFOA;

typedef struct _OSVERSIONINFOEXA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
} OSVERSIONINFOEXA, *POSVERSIONINFOEXA, *LPOSVERSIONINFOEXA;

static_assert(sizeof(OSVERSIONINFOA) == 148);
static_assert(sizeof(OSVERSIONINFOEXA) == 156);

typedef OSVERSIONINFOA OSVERSIONINFO;
typedef OSVERSIONINFOEXA OSVERSIONINFOEX;

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 1

typedef struct _SYSTEM_INFO {
    union {
        DWORD dwOemId;
        struct {
            WORD wProcessorArchitecture;
            WORD wReserved;
        };
    };
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;

#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_AMD_X8664 8664
#define MAX_COMPUTERNAME_LENGTH 15
#define UNLEN 256

extern "C" {

// An NT-family 5.1 workstation (build 2600, service pack 3).
LHW32_API DWORD WINAPI GetVersion(void);
LHW32_API BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info);
LHW32_API void WINAPI GetSystemInfo(LPSYSTEM_INFO info);

// Times. FILETIME counts 100 ns from 1601-01-01 UTC. Local times use the
// host's time zone with its current offset from UTC, as Windows does.
LHW32_API void WINAPI GetSystemTime(LPSYSTEMTIME out);
LHW32_API void WINAPI GetLocalTime(LPSYSTEMTIME out);
LHW32_API void WINAPI GetSystemTimeAsFileTime(LPFILETIME out);
LHW32_API BOOL WINAPI FileTimeToSystemTime(const FILETIME* in, LPSYSTEMTIME out);
LHW32_API BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* in, LPFILETIME out);
LHW32_API BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* in, LPFILETIME out);
LHW32_API BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* in, LPFILETIME out);
LHW32_API LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b);

// The process environment. Names are matched exactly first, then without
// regard to case. Setting a null value removes the variable.
LHW32_API DWORD WINAPI GetEnvironmentVariableA(LPCSTR name, LPSTR out, DWORD size);
LHW32_API BOOL WINAPI SetEnvironmentVariableA(LPCSTR name, LPCSTR value);

// The system folder is the folder that holds the platform layer itself (the
// system libraries' names resolve to it), as a Windows path without a
// trailing backslash.
LHW32_API UINT WINAPI GetSystemDirectoryA(LPSTR out, UINT size);

// The host's name in upper case (at most 15 bytes) and the login name.
LHW32_API BOOL WINAPI GetComputerNameA(LPSTR out, LPDWORD size);
LHW32_API BOOL WINAPI GetUserNameA(LPSTR out, LPDWORD size);

// Error modes. The process keeps the mode it is given and answers the one
// before; no system dialog is ever shown here, so the mode changes nothing else.
#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOGPFAULTERRORBOX 0x0002
#define SEM_NOALIGNMENTFAULTEXCEPT 0x0004
#define SEM_NOOPENFILEERRORBOX 0x8000
LHW32_API UINT WINAPI SetErrorMode(UINT mode);
LHW32_API UINT WINAPI GetErrorMode(void);

// a * b / c in 64 bits, rounded half away from zero; -1 when c is 0 or the result
// does not fit in 32 bits.
LHW32_API int WINAPI MulDiv(int a, int b, int c);
}
