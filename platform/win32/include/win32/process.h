// Processes: CreateProcessA over posix_spawn (never through a shell), the
// process's own command line, waitable process handles and exit codes.
//
// The command line is split into the child's argv by Windows' rules (quotes,
// backslashes before quotes, "" inside quotes). The program is lpApplicationName
// when given, else the first token; an unquoted first token with blanks is
// tried prefix by prefix ("C:\Program Files\a b" tries "C:\Program", then
// "C:\Program Files\a", ...), accepting only an executable regular file; a name
// without a dot is also tried with ".exe". No handle other than the standard
// ones reaches the child. A child built on the layer answers the line exactly
// as given from GetCommandLineA.
#pragma once

#include "win32/base.h"
#include "win32/sync.h"

#include <string>
#include <vector>

#define NORMAL_PRIORITY_CLASS 0x00000020u
#define IDLE_PRIORITY_CLASS 0x00000040u
#define HIGH_PRIORITY_CLASS 0x00000080u
#define CREATE_NO_WINDOW 0x08000000u
#define DETACHED_PROCESS 0x00000008u
#define CREATE_NEW_CONSOLE 0x00000010u
#define STARTF_USESHOWWINDOW 0x00000001u

typedef struct _STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA;

typedef struct _PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
} PROCESS_INFORMATION, *PPROCESS_INFORMATION, *LPPROCESS_INFORMATION;

extern "C" {

// hThread is a second handle of the process (the child's first thread is not
// seen apart from it): waiting on it waits for the process, CloseHandle closes it.
// lpEnvironment, when given, is an ANSI block of "NAME=value" strings ended by an
// empty one. The child is reaped when it ends, whether or not its handles are open.
LHW32_API BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine,
                                     LPSECURITY_ATTRIBUTES lpProcessAttributes,
                                     LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles,
                                     DWORD dwCreationFlags, LPVOID lpEnvironment, LPCSTR lpCurrentDirectory,
                                     LPSTARTUPINFOA lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation);
// STILL_ACTIVE while the process runs; then its exit status (a child ended by a
// signal answers 0xC0000000 | the signal number).
LHW32_API BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
LHW32_API DWORD WINAPI GetProcessId(HANDLE hProcess);
// The command line this process was started with: the exact line of the parent's
// CreateProcessA when it started us, else one built from argv by the quoting rules.
LHW32_API LPSTR WINAPI GetCommandLineA(void);

}  // extern "C"

namespace lh::win32 {

// argv of a command line by Windows' rules; the first token is taken as a
// program name (up to the next blank, or between quotes, no escapes).
LHW32_API std::vector<std::string> splitCommandLine(const std::string& line);
// One argument quoted so that splitCommandLine gives it back unchanged.
LHW32_API std::string quoteArgument(const std::string& argument);

}  // namespace lh::win32
