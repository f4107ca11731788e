// Version, system information, times, environment, computer and user names.
#include "win32/system.h"

#include "paths_p.h"

#include <dlfcn.h>

#include <pwd.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

// Answers Win32 system queries from POSIX calls and a few fixed values. Times pass through one
// form, a 64-bit count of 100 ns ticks since 1601-01-01: toTicks and fromTicks convert FILETIME,
// and the civil-date helpers turn day counts into calendar fields and back. The two environment
// calls share envMutex, because they read or change the process's environ block. Calls that fill a
// caller's buffer check its size first and report the size needed when it is too small.
extern char** environ;

namespace {

constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;
// Days from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDays = 134774;
// Largest value FileTimeToSystemTime accepts (the high bit must be clear).
constexpr uint64_t kMaxFileTime = 0x7FFFFFFFFFFFFFFFull;

uint64_t toTicks(const FILETIME& ft) { return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

FILETIME fromTicks(uint64_t t) {
    return FILETIME{static_cast<DWORD>(t & 0xFFFFFFFFu), static_cast<DWORD>(t >> 32)};
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so the leap day is the last day of a year and January and
    // February belong to the year before.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are moved down by 399 first to get the
    // floor.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Days from 1 March to the date. The 153/5 step follows the 31, 30, 31, 30, 31 month pattern:
    // April is month 1, and (153 + 2) / 5 = 31 days precede it.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years or 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 1601-01-01 the year becomes 1600, era 4, doe 306, and the result is 584388 + 306 -
    // 719468 = -134774, the negative of kEpochDays.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far, so that dividing by 365 gives the year. On the last
    // day of an era, 146096 - 100 + 4 - 1 = 145999 gives year 399; without the corrections it
    // would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverts the month formula of daysFromCivil: day 31 gives (155 + 2) / 153 = 1, which is
    // April, and d becomes 31 - 31 + 1 = 1.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool isLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table; SystemTimeToFileTime tests the month before it calls
// this.
unsigned daysInMonth(unsigned y, unsigned m) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

uint64_t nowTicks() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<uint64_t>((ts.tv_sec + kEpochDays * 86400) * kTicksPerSecond + ts.tv_nsec / 100);
}

// The host time zone's current offset from UTC, in ticks.
int64_t localBias() {
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff counts seconds east of UTC, so UTC+2 gives 72000000000 ticks and zones west of UTC
    // give a negative value.
    return static_cast<int64_t>(local.tm_gmtoff) * kTicksPerSecond;
}

void ticksToSystemTime(uint64_t t, SYSTEMTIME& st) {
    int64_t days = static_cast<int64_t>(t / kTicksPerDay);
    uint64_t rem = t % kTicksPerDay;
    int64_t y;
    unsigned m, d;
    civilFromDays(days - kEpochDays, y, m, d);
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(m);
    st.wDay = static_cast<WORD>(d);
    // SYSTEMTIME counts Sunday as 0, so day 0 has to give 1.
    st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
    st.wHour = static_cast<WORD>(rem / (kTicksPerSecond * 3600));
    st.wMinute = static_cast<WORD>(rem / (kTicksPerSecond * 60) % 60);
    st.wSecond = static_cast<WORD>(rem / kTicksPerSecond % 60);
    // Ticks below a millisecond are dropped, so a trip through SYSTEMTIME can lose up to 9999
    // ticks.
    st.wMilliseconds = static_cast<WORD>(rem / 10000 % 1000);
}

std::mutex& envMutex() {
    static auto* m = new std::mutex;
    return *m;
}

// The value of a variable: the exact name, else the first that matches without case.
const char* findVariable(const char* name) {
    // The answer points into the environment block and holds only until a variable changes, so
    // callers keep envMutex until they have copied it.
    if (const char* v = std::getenv(name))
        return v;
    size_t n = std::strlen(name);
    // The '=' test keeps PATH from matching PATHEXT. Reading (*e)[n] stays inside the entry, since
    // n equal characters were found before it.
    for (char** e = environ; e && *e; ++e)
        if (strncasecmp(*e, name, n) == 0 && (*e)[n] == '=')
            return *e + n + 1;
    return nullptr;
}

#ifndef ERROR_BUFFER_OVERFLOW
#define ERROR_BUFFER_OVERFLOW 111L
#endif

// Copies a name out. On success the computer name's size excludes the zero and
// the user name's includes it; a short buffer fails with the required size.
BOOL copyName(const std::string& name, LPSTR out, LPDWORD size, bool isUserName) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A null buffer counts as too short, so it can be used to ask for the size. For "PC7" both
    // kinds need 4; on success the computer name reports 3 and the user name 4.
    if (!out || *size < name.size() + 1) {
        *size = static_cast<DWORD>(name.size() + 1);
        SetLastError(isUserName ? ERROR_INSUFFICIENT_BUFFER : ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::memcpy(out, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size() + (isUserName ? 1 : 0));
    return TRUE;
}

}  // namespace

extern "C" {

// The low byte is the major version, the next byte the minor one and the high word the build, here
// 5.1.2600. The clear top bit marks the NT family.
DWORD WINAPI GetVersion(void) { return (2600u << 16) | (1u << 8) | 5u; }

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
    // The caller must set the size field beforehand; it tells which of the two structures the
    // memory holds.
    if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA) &&
                  info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXA))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Kept aside because the memset clears the size field too; fields not set below read as zero.
    DWORD size = info->dwOSVersionInfoSize;
    std::memset(info, 0, size);
    info->dwOSVersionInfoSize = size;
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 2600;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::strcpy(info->szCSDVersion, "Service Pack 3");
    if (size == sizeof(OSVERSIONINFOEXA)) {
        auto* ex = reinterpret_cast<LPOSVERSIONINFOEXA>(info);
        ex->wServicePackMajor = 3;
        ex->wProductType = VER_NT_WORKSTATION;
    }
    return TRUE;
}

void WINAPI GetSystemInfo(LPSYSTEM_INFO info) {
    if (!info)
        return;
    std::memset(info, 0, sizeof *info);
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    info->dwPageSize = 4096;
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t{0x10000});
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t{0x7FFFFFFEFFFF});
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf answers -1 on failure, and callers may divide by this count, so it is at least 1.
    info->dwNumberOfProcessors = n > 0 ? static_cast<DWORD>(n) : 1;
    // One bit for each processor, so 4 give 0xF. Shifting a 64-bit value by 64 is undefined, hence
    // the separate case.
    info->dwActiveProcessorMask = info->dwNumberOfProcessors >= 64 ? ~DWORD_PTR{0}
                                                                    : (DWORD_PTR{1} << info->dwNumberOfProcessors) - 1;
    info->dwProcessorType = PROCESSOR_AMD_X8664;
    info->dwAllocationGranularity = 65536;
    info->wProcessorLevel = 6;
}

void WINAPI GetSystemTime(LPSYSTEMTIME out) {
    if (out)
        ticksToSystemTime(nowTicks(), *out);
}

void WINAPI GetLocalTime(LPSYSTEMTIME out) {
    // The sum is signed because the bias is negative west of UTC.
    if (out)
        ticksToSystemTime(static_cast<uint64_t>(static_cast<int64_t>(nowTicks()) + localBias()), *out);
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME out) {
    if (out)
        *out = fromTicks(nowTicks());
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* in, LPSYSTEMTIME out) {
    if (!in || !out || toTicks(*in) > kMaxFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ticksToSystemTime(toTicks(*in), *out);
    return TRUE;
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* in, LPFILETIME out) {
    // An earlier year than 1601 would give negative ticks, and 30827 is the last whole year below
    // kMaxFileTime. wDayOfWeek is not looked at.
    if (!in || !out || in->wYear < 1601 || in->wYear > 30827 || in->wMonth < 1 || in->wMonth > 12 || in->wDay < 1 ||
        in->wDay > daysInMonth(in->wYear, in->wMonth) || in->wHour > 23 || in->wMinute > 59 || in->wSecond > 59 ||
        in->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t days = daysFromCivil(in->wYear, in->wMonth, in->wDay) + kEpochDays;
    // 1970-01-01 00:00:01.500 gives 134774 days, 11644473601 seconds and then 116444736015000000
    // ticks.
    int64_t seconds = days * 86400 + in->wHour * 3600 + in->wMinute * 60 + in->wSecond;
    *out = fromTicks(static_cast<uint64_t>(seconds * kTicksPerSecond + in->wMilliseconds * 10000));
    return TRUE;
}

static BOOL shiftFileTime(const FILETIME* in, LPFILETIME out, int64_t by) {
    if (!in || !out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    uint64_t t = toTicks(*in);
    // Refuses a shift that would wrap past either end: time 0 moved by -5 hours fails instead of
    // becoming a date far ahead. After this check the unsigned addition below also subtracts
    // correctly for a negative shift.
    if ((by < 0 && t < static_cast<uint64_t>(-by)) || (by > 0 && t > ~0ull - static_cast<uint64_t>(by))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *out = fromTicks(t + static_cast<uint64_t>(by));
    return TRUE;
}

// This call and its inverse use the offset in force now, not the one at the given time, so a July
// time converted in January gets January's offset.
BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* in, LPFILETIME out) { return shiftFileTime(in, out, localBias()); }
BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* in, LPFILETIME out) { return shiftFileTime(in, out, -localBias()); }

LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b) {
    if (!a || !b)
        return 0;
    uint64_t x = toTicks(*a), y = toTicks(*b);
    // Compared rather than subtracted, since a 64-bit difference would not fit a LONG. A null
    // argument answers 0, the same as equal times.
    return x < y ? -1 : (x > y ? 1 : 0);
}

DWORD WINAPI GetEnvironmentVariableA(LPCSTR name, LPSTR out, DWORD size) {
    if (!name || !*name) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    // Held until the copy is done, because value points into the environment block.
    std::lock_guard lock(envMutex());
    const char* value = findVariable(name);
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    size_t n = std::strlen(value);
    // Success answers the length without the zero, a short buffer the size with it: "abc" gives 3
    // when size is at least 4, else 4. A result below size therefore means the text was copied.
    if (!out || size < n + 1)
        return static_cast<DWORD>(n + 1);  // the size needed, with the zero
    std::memcpy(out, value, n + 1);
    return static_cast<DWORD>(n);
}

BOOL WINAPI SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
    if (!name || !*name || std::strchr(name, '=')) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(envMutex());
    // Replace the variable under the spelling it already has, if any.
    std::string actual = name;
    size_t n = actual.size();
    // Setting PATH while only Path exists changes Path, so there are no two spellings of one
    // variable and findVariable still meets the new value.
    if (!std::getenv(name))
        for (char** e = environ; e && *e; ++e)
            if (strncasecmp(*e, name, n) == 0 && (*e)[n] == '=') {
                actual.assign(*e, n);
                break;
            }
    // A null value removes the variable; removing one that does not exist succeeds.
    int rc = value ? setenv(actual.c_str(), value, 1) : unsetenv(actual.c_str());
    if (rc != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}

UINT WINAPI GetSystemDirectoryA(LPSTR out, UINT size) {
    // Worked out once, on the first call. The folder is the one that holds the module with this
    // function, which dladdr finds from the function's address: /opt/app/x.so gives /opt/app
    // before conversion.
    static const std::string folder = [] {
        Dl_info info{};
        std::string host = "/";
        if (dladdr(reinterpret_cast<void*>(&GetSystemDirectoryA), &info) && info.dli_fname) {
            host = info.dli_fname;
            size_t slash = host.rfind('/');
            host = slash == std::string::npos || slash == 0 ? "/" : host.substr(0, slash);
        }
        std::string win = lh::win32::toWindowsPath(host);
        if (win.size() > 3 && win.back() == '\\')
            win.pop_back();
        return win;
    }();
    if (!out || size < folder.size() + 1)
        return static_cast<UINT>(folder.size() + 1);
    std::memcpy(out, folder.c_str(), folder.size() + 1);
    return static_cast<UINT>(folder.size());
}

BOOL WINAPI GetComputerNameA(LPSTR out, LPDWORD size) {
    char host[256] = {};
    // One byte less than the array is offered, so a cut name still ends in a zero.
    if (gethostname(host, sizeof host - 1) != 0 || !host[0])
        std::strcpy(host, "localhost");
    std::string name = host;
    // Only the first label is kept, so build7.example becomes BUILD7. Without a dot, find answers
    // npos and the whole name stays.
    name = name.substr(0, name.find('.'));
    if (name.size() > MAX_COMPUTERNAME_LENGTH)
        name.resize(MAX_COMPUTERNAME_LENGTH);
    for (auto& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return copyName(name, out, size, false);
}

BOOL WINAPI GetUserNameA(LPSTR out, LPDWORD size) {
    std::string name;
    passwd pw{};
    passwd* found = nullptr;
    char buf[4096];
    // getpwuid_r answers 0 with a null result when the user has no entry, so both are tested.
    // pw_name points into buf and is copied before that goes away.
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name)
        name = found->pw_name;
    else if (const char* user = std::getenv("USER"))
        name = user;
    else
        name = "user";
    return copyName(name, out, size, true);
}

}  // extern "C"
