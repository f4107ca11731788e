// How long a test waits for a state to come. A start under the sanitizers on
// a loaded machine takes tens of seconds; a state that comes ends the wait at
// once.
#pragma once

#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace lh::testing {

inline constexpr std::chrono::seconds kStatePatience{120};

// The processor time, in clock ticks, this process's threads of the lowest
// priority (nice 19, the photo scan's) have used so far: a wait for their work
// lasts while it moves on, however busy the machine.
inline long long idleThreadsTime() {
    long long total = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error)) {
        // A thread that ends while it is read fails the read ("No such
        // process"), which the stream reports by throwing: it counts no more.
        try {
            std::ifstream in(it->path() / "stat");
            const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::size_t nameEnd = stat.rfind(')');
            if (nameEnd == std::string::npos)
                continue;
            // From the state on (the third field): utime and stime are the 14th and 15th, nice the 19th.
            std::istringstream rest(stat.substr(nameEnd + 1));
            const std::vector<std::string> f{std::istream_iterator<std::string>(rest),
                                             std::istream_iterator<std::string>()};
            if (f.size() > 16 && f[16] == "19")
                total += std::stoll(f[11]) + std::stoll(f[12]);
        } catch (const std::exception&) {
        }
    }
    return total;
}

}  // namespace lh::testing
