/*
 * Checks the system information calls against fixed expectations and the host's own clock, time
 * zone and environment. Times pass through two small helpers that turn a FILETIME into one 64-bit
 * tick count and back, so conversions can be compared as plain numbers. Zone and environment
 * changes affect the whole process, so the tests undo the ones they make. Buffer-filling calls are
 * tried with both enough room and too little, because the length they report differs between the
 * two.
 */
#include "win32/system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Low half first, as FILETIME stores it: 0x100000000 becomes low 0, high 1.
FILETIME ft(uint64_t t) { return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)}; }
// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
uint64_t ticks(const FILETIME& f) { return (uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime; }

// Runs the body with TZ set, restoring the previous zone afterwards.
template <class Fn>
void withZone(const char* zone, Fn fn) {
    const char* old = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards old serves only to
    // tell an unset TZ from an empty one.
    std::string saved = old ? old : "";
    setenv("TZ", zone, 1);
    tzset();
    // A failed ASSERT inside the body returns from the body alone, so the zone is still restored.
    fn();
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace

TEST(System, ReportsAnNt51Workstation) {
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
    ASSERT_TRUE(GetVersionExA(&v));
    EXPECT_EQ(v.dwMajorVersion, 5u);
    EXPECT_EQ(v.dwMinorVersion, 1u);
    EXPECT_EQ(v.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    OSVERSIONINFOEXA ex{};
    // The size field tells the call which structure it was given. The larger size asks for the
    // extended fields, and 12 matches neither structure.
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex)));
    EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);
    OSVERSIONINFOA bad{};
    bad.dwOSVersionInfoSize = 12;
    EXPECT_FALSE(GetVersionExA(&bad));
    EXPECT_FALSE(GetVersionExA(nullptr));
    DWORD packed = GetVersion();
    EXPECT_EQ(packed & 0x80000000u, 0u) << "NT family";
    // The low word is 0x0105: major version 5 in its low byte, minor version 1 in its high byte.
    EXPECT_EQ(LOBYTE(LOWORD(packed)), 5);
    EXPECT_EQ(HIBYTE(LOWORD(packed)), 1);
    SYSTEM_INFO si{};
    GetSystemInfo(&si);
    EXPECT_EQ(si.dwPageSize, 4096u);
    EXPECT_EQ(si.dwAllocationGranularity, 65536u);
    EXPECT_GE(si.dwNumberOfProcessors, 1u);
}

TEST(System, SystemTimeAndFileTimeConvert) {
    struct Case {
        SYSTEMTIME st;  // year, month, day of week, day, hour, minute, second, ms
        // Counted in 100-nanosecond steps from the start of 1601, so 250 ms adds 2500000.
        uint64_t ticks;
    } cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull},
        {{2000, 2, 2, 29, 12, 30, 15, 250}, 125963010152500000ull},
        {{2024, 12, 2, 31, 23, 59, 59, 999}, 133801631999990000ull},
    };
    for (const auto& c : cases) {
        FILETIME f{};
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &f)) << c.st.wYear;
        EXPECT_EQ(ticks(f), c.ticks) << c.st.wYear;
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&f, &back));
        // Comparing the raw bytes works because SYSTEMTIME is eight 16-bit fields without padding.
        // It also checks the day of week, which the conversion back has to derive from the ticks.
        EXPECT_EQ(std::memcmp(&back, &c.st, sizeof back), 0)
            << c.st.wYear << " day of week " << back.wDayOfWeek << " vs " << c.st.wDayOfWeek;
    }
    // One fault per entry: a year before 1601, 29 February in a common year, month 13, day 0, hour
    // 24 and 1000 ms.
    SYSTEMTIME bad[] = {
        {1600, 12, 0, 31, 0, 0, 0, 0}, {2023, 2, 0, 29, 0, 0, 0, 0}, {2024, 13, 0, 1, 0, 0, 0, 0},
        {2024, 1, 0, 0, 0, 0, 0, 0},   {2024, 1, 0, 1, 24, 0, 0, 0}, {2024, 1, 0, 1, 0, 0, 0, 1000},
    };
    for (const auto& st : bad) {
        FILETIME f{};
        EXPECT_FALSE(SystemTimeToFileTime(&st, &f)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    }
    FILETIME tooLarge = ft(0x8000000000000000ull);
    SYSTEMTIME st{};
    EXPECT_FALSE(FileTimeToSystemTime(&tooLarge, &st));
    EXPECT_FALSE(FileTimeToSystemTime(nullptr, &st));
}

TEST(System, NowAgreesWithTheHostClock) {
    FILETIME f{};
    GetSystemTimeAsFileTime(&f);
    time_t host = time(nullptr);
    // Dividing by 10000000 gives seconds since 1601; 11644473600 is the number of seconds from
    // then to 1970, where time_t starts.
    int64_t seconds = static_cast<int64_t>(ticks(f) / 10000000) - 11644473600LL;
    EXPECT_LE(std::llabs(seconds - host), 2);
    SYSTEMTIME st{};
    GetSystemTime(&st);
    tm utc{};
    gmtime_r(&host, &utc);
    EXPECT_EQ(st.wYear, utc.tm_year + 1900);
    EXPECT_EQ(st.wDayOfWeek, utc.tm_wday);
}

TEST(System, LocalTimeUsesTheZoneOffset) {
    withZone("UTC-2", [] {  // POSIX sign: two hours east of UTC
        FILETIME utc = ft(116444736000000000ull);
        FILETIME local{}, back{};
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        EXPECT_EQ(ticks(local) - ticks(utc), 2ull * 3600 * 10000000);
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
        EXPECT_EQ(ticks(back), ticks(utc));
        SYSTEMTIME st{}, lt{};
        GetSystemTime(&st);
        GetLocalTime(&lt);
        // Adding 24 before the remainder handles midnight: 23 UTC is 1 local, and (1 - 23 + 24) %
        // 24 is 2.
        EXPECT_EQ((lt.wHour - st.wHour + 24) % 24, 2);
    });
    FILETIME zero = ft(0), out{};
    // Five hours west of UTC, the local time for tick 0 would be negative, which a FILETIME can't
    // hold.
    withZone("UTC+5", [&] { EXPECT_FALSE(FileTimeToLocalFileTime(&zero, &out)) << "before 1601"; });
}

TEST(System, CompareFileTime) {
    // b has the smaller low half (0 against 5) but the larger high half, so comparing low halves
    // first would give the wrong order.
    FILETIME a = ft(5), b = ft(0x100000000ull), c = ft(5);
    EXPECT_EQ(CompareFileTime(&a, &b), -1);
    EXPECT_EQ(CompareFileTime(&b, &a), 1);
    EXPECT_EQ(CompareFileTime(&a, &c), 0);
}

TEST(System, EnvironmentVariables) {
    ASSERT_TRUE(SetEnvironmentVariableA("LH_SYSTEM_TEST", "Z:\\opt\\types"));
    char buf[64];
    EXPECT_EQ(GetEnvironmentVariableA("LH_SYSTEM_TEST", buf, sizeof buf), 12u);
    EXPECT_STREQ(buf, "Z:\\opt\\types");
    EXPECT_STREQ(std::getenv("LH_SYSTEM_TEST"), "Z:\\opt\\types") << "the host sees it too";
    EXPECT_EQ(GetEnvironmentVariableA("lh_system_test", buf, sizeof buf), 12u) << "names ignore case";
    // Success returns the length without the terminating zero, 12, while a short buffer returns
    // the size including it, 13.
    EXPECT_EQ(GetEnvironmentVariableA("LH_SYSTEM_TEST", buf, 5), 13u) << "short buffer: the size needed";
    EXPECT_EQ(GetEnvironmentVariableA("LH_SYSTEM_TEST", nullptr, 0), 13u);

    // Host names are case-sensitive, so the layer must find the existing variable and overwrite
    // it; otherwise a second one would appear and getenv would still return the old value.
    ASSERT_TRUE(SetEnvironmentVariableA("lh_SYSTEM_test", "2"));
    EXPECT_STREQ(std::getenv("LH_SYSTEM_TEST"), "2") << "replaced under its own spelling";
    // A null value deletes the variable.
    ASSERT_TRUE(SetEnvironmentVariableA("LH_SYSTEM_TEST", nullptr));
    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariableA("LH_SYSTEM_TEST", buf, sizeof buf), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
    EXPECT_FALSE(SetEnvironmentVariableA("A=B", "x"));
    EXPECT_FALSE(SetEnvironmentVariableA(nullptr, "x"));
}

TEST(System, ComputerAndUserNames) {
    char name[64];
    DWORD size = sizeof name;
    ASSERT_TRUE(GetComputerNameA(name, &size));
    EXPECT_EQ(size, std::strlen(name));
    EXPECT_LE(size, static_cast<DWORD>(MAX_COMPUTERNAME_LENGTH));
    for (char* p = name; *p; ++p)
        EXPECT_FALSE(*p >= 'a' && *p <= 'z');
    DWORD small = 1;
    EXPECT_FALSE(GetComputerNameA(name, &small));
    // On success size is the length without the zero; on failure it becomes the room needed, one
    // more.
    EXPECT_EQ(small, size + 1);

    size = sizeof name;
    ASSERT_TRUE(GetUserNameA(name, &size));
    EXPECT_EQ(size, std::strlen(name) + 1) << "counts the zero";
    small = 1;
    EXPECT_FALSE(GetUserNameA(name, &small));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(System, SystemDirectoryIsTheLayersFolder) {
    char dir[MAX_PATH];
    UINT n = GetSystemDirectoryA(dir, sizeof dir);
    ASSERT_GT(n, 0u);
    ASSERT_LT(n, sizeof dir);
    EXPECT_EQ(n, std::strlen(dir));
    EXPECT_EQ(dir[1], ':');
    EXPECT_NE(dir[n - 1], '\\');
    char small[2];
    // A full call returns the length alone, so a result not below the buffer size means the path
    // didn't fit.
    EXPECT_EQ(GetSystemDirectoryA(small, sizeof small), n + 1) << "the size needed";
}
