// Start-up time: from the exec of the program (the kernel's start time of the
// process, in clock ticks) to the end of the main window's first paint.
#pragma once

#include <chrono>
#include <optional>

namespace host {

class StartupClock {
public:
    StartupClock();
    void firstPaint();
    // Seconds from exec to the first paint; empty before it.
    std::optional<double> secondsToFirstPaint() const;
    // One line on stdout with the figure and the display it was taken on.
    void report(const char* display) const;

private:
    std::chrono::steady_clock::time_point main_;
    double execToMain_ = 0;  // seconds; 0 when the kernel's start time is unknown
    std::optional<std::chrono::steady_clock::time_point> painted_;
};

}  // namespace host
