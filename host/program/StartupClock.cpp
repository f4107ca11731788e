#include "StartupClock.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace host {

namespace {

// How long ago the process was exec'd, from field 22 of /proc/self/stat (clock
// ticks since boot); resolution one tick (10 ms on most systems).
double secondsSinceExec() {
    std::ifstream f("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::size_t paren = stat.rfind(')');
    if (paren == std::string::npos)
        return 0;
    std::istringstream fields(stat.substr(paren + 1));
    std::string field;
    // Fields after the command name start with field 3; the start time is field 22.
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22) {
            long ticks = sysconf(_SC_CLK_TCK);
            timespec now{};
            if (ticks <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0)
                return 0;
            double started = std::stod(field) / static_cast<double>(ticks);
            double since = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 - started;
            return since > 0 ? since : 0;
        }
    return 0;
}

}  // namespace

StartupClock::StartupClock() : main_(std::chrono::steady_clock::now()), execToMain_(secondsSinceExec()) {}

void StartupClock::firstPaint() {
    if (!painted_)
        painted_ = std::chrono::steady_clock::now();
}

std::optional<double> StartupClock::secondsToFirstPaint() const {
    if (!painted_)
        return std::nullopt;
    return execToMain_ + std::chrono::duration<double>(*painted_ - main_).count();
}

void StartupClock::report(const char* display) const {
    std::optional<double> total = secondsToFirstPaint();
    if (!total) {
        std::printf("lumenharbor: no paint yet (%s display)\n", display);
    } else {
        double inMain = *total - execToMain_;
        std::printf("lumenharbor: first paint %.3f s after exec (%.3f s after main), %s display\n", *total, inMain,
                    display);
    }
    std::fflush(stdout);
}

}  // namespace host
