/*
 * Keeps the event log behind one mutex. Both are created on first use, so a library's static
 * initialisers can record already, and lhRecorded returns a copy made under the lock.
 */
#include "recorder.h"

#include <mutex>
#include <vector>

namespace {

std::mutex& lock() {
    static std::mutex m;
    return m;
}

std::vector<std::string>& events() {
    static std::vector<std::string> e;
    return e;
}

}  // namespace

void lhRecord(const std::string& event) {
    std::lock_guard g(lock());
    events().push_back(event);
}

std::string lhRecorded() {
    std::lock_guard g(lock());
    std::string out;
    for (auto& e : events())
        out += (out.empty() ? "" : ", ") + e;
    return out;
}

void lhClearRecord() {
    std::lock_guard g(lock());
    events().clear();
}
