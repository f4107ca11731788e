// Byte-range locks: handles of this process and other processes exclude each other.
#include "paths_p.h"
#include "win32/file_lock.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// OPEN_ALWAYS lets whichever handle comes first create the file. Sharing read and write lets
// several handles stay open together, so a refusal can only come from the range locks.
HANDLE openLock(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(FileLock, ExclusiveRangesExcludeOtherHandlesAndProcesses) {
    const std::string path = lh::win32::toWindowsPath(std::string(std::getenv("LH_SANDBOX")) + "/lock");
    HANDLE a = openLock(path), b = openLock(path);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    OVERLAPPED at{};
    const DWORD now = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
    ASSERT_TRUE(LockFileEx(a, now, 0, 1, 0, &at));
    EXPECT_FALSE(LockFileEx(b, now, 0, 1, 0, &at));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_LOCK_VIOLATION));
    OVERLAPPED elsewhere{};
    elsewhere.Offset = 10;
    EXPECT_TRUE(LockFileEx(b, now, 0, 1, 0, &elsewhere)) << "other ranges stay free";

    // The child opens a handle of its own while the parent still holds byte 0. It leaves through
    // _exit so the parent's test state isn't torn down twice, with 0 meaning the lock was refused.
    const pid_t child = fork();
    if (child == 0) {
        HANDLE c = openLock(path);
        OVERLAPPED z{};
        _exit(LockFileEx(c, now, 0, 1, 0, &z) ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "another process cannot take the range";

    // Byte 0 goes from a to b here. Closing b without unlocking has to free it again for a's next
    // attempt.
    ASSERT_TRUE(UnlockFileEx(a, 0, 1, 0, &at));
    EXPECT_TRUE(LockFileEx(b, now, 0, 1, 0, &at));
    CloseHandle(b);
    EXPECT_TRUE(LockFileEx(a, now, 0, 1, 0, &at)) << "closing a handle releases its locks";
    CloseHandle(a);
    EXPECT_FALSE(LockFileEx(nullptr, now, 0, 1, 0, &at));
}

}  // namespace
