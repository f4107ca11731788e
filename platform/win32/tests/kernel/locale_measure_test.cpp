// The measurement system the suite's rulers follow: GetLocaleInfoA(LOCALE_IMEASURE)
// from the host's LC_MEASUREMENT, whatever locale id is asked for.
#include "win32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

std::string measure(LCID lcid) {
    char buf[8] = {};
    return GetLocaleInfoA(lcid, LOCALE_IMEASURE, buf, sizeof buf) > 0 ? buf : "?";
}

}  // namespace

TEST(LocaleMeasure, USMeasurementAnswersOneAndMetricZero) {
    const char* sandbox = std::getenv("LH_SANDBOX");
    ASSERT_TRUE(sandbox);
    // en_US compiled into the sandbox, so the test needs no locale installed on the machine.
    std::filesystem::path locales = std::filesystem::path(sandbox) / "locales";
    std::filesystem::create_directories(locales);
    std::string cmd = "localedef -i en_US -f UTF-8 '" + (locales / "en_US.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system("command -v localedef >/dev/null") != 0 || std::system(cmd.c_str()) != 0)
        GTEST_SKIP() << "localedef or the en_US locale source is missing (package locales)";
#if defined(__SANITIZE_ADDRESS__)
    // glibc's newlocale keeps a copy of LOCPATH it never frees; not the layer's leak.
    __lsan::ScopedDisabler glibcKeepsLocalePath;
#endif
    setenv("LOCPATH", locales.c_str(), 1);
    unsetenv("LC_ALL");
    for (LCID lcid : {LCID{LOCALE_SYSTEM_DEFAULT}, LCID{LOCALE_USER_DEFAULT}, LCID{0x0407}}) {
        setenv("LC_MEASUREMENT", "en_US.UTF-8", 1);
        EXPECT_EQ(measure(lcid), "1") << std::hex << lcid;
        setenv("LC_MEASUREMENT", "C.UTF-8", 1);
        EXPECT_EQ(measure(lcid), "0") << std::hex << lcid;
    }
    unsetenv("LC_MEASUREMENT");
    unsetenv("LOCPATH");
}
