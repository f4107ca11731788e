// Thread priorities as nice values of the thread: the idle priority is the
// lowest Linux gives a thread (19); raising above normal needs rights the
// program usually lacks, so those requests keep the thread at normal.
#include "win32/sync.h"

#include <sys/resource.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace {

std::mutex& priorityLock() {
    static auto* m = new std::mutex;
    return *m;
}

// The priority last set per thread id, for GetThreadPriority.
std::map<DWORD, int>& priorities() {
    static auto* p = new std::map<DWORD, int>;
    return *p;
}

int niceOf(int priority) {
    switch (priority) {
    case THREAD_PRIORITY_IDLE: return 19;
    case THREAD_PRIORITY_LOWEST: return 10;
    case THREAD_PRIORITY_BELOW_NORMAL: return 5;
    default: return 0;
    }
}

bool validPriority(int p) {
    return p == THREAD_PRIORITY_IDLE || p == THREAD_PRIORITY_TIME_CRITICAL ||
           (p >= THREAD_PRIORITY_LOWEST && p <= THREAD_PRIORITY_HIGHEST);
}

}  // namespace

extern "C" {

BOOL WINAPI SetThreadPriority(HANDLE thread, int priority) {
    if (!validPriority(priority)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD tid = GetThreadId(thread);
    if (!tid)
        return FALSE;
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), niceOf(priority)) != 0 && errno != EACCES &&
        errno != EPERM) {
        SetLastError(errno == ESRCH ? ERROR_INVALID_HANDLE : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::lock_guard lock(priorityLock());
    priorities()[tid] = priority;
    return TRUE;
}

int WINAPI GetThreadPriority(HANDLE thread) {
    DWORD tid = GetThreadId(thread);
    if (!tid)
        return THREAD_PRIORITY_ERROR_RETURN;
    std::lock_guard lock(priorityLock());
    auto it = priorities().find(tid);
    return it == priorities().end() ? THREAD_PRIORITY_NORMAL : it->second;
}

}  // extern "C"
