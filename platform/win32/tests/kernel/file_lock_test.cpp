// Byte-range locks: handles of this process and other processes exclude each other.
#include "paths_p.h"
#include "win32/file_lock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

HANDLE openLock(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(FileLock, ExclusiveRangesExcludeOtherHandlesAndProcesses) {
    const std::string host = std::string(std::getenv("LH_SANDBOX")) + "/lock";
    const std::string path = lh::win32::toWindowsPath(host);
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

    // The child of a threaded process may call only async-signal-safe functions: a lock the
    // layer held in another thread at the fork would hang it. It asks for the range with the
    // same kind of lock the layer takes.
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(host.c_str(), O_RDWR);
        struct flock lk {};
        lk.l_type = F_WRLCK;
        lk.l_whence = SEEK_SET;
        lk.l_start = 0;
        lk.l_len = 1;
        _exit(fd >= 0 && fcntl(fd, F_OFD_SETLK, &lk) == 0 ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "another process cannot take the range";

    ASSERT_TRUE(UnlockFileEx(a, 0, 1, 0, &at));
    EXPECT_TRUE(LockFileEx(b, now, 0, 1, 0, &at));
    CloseHandle(b);
    EXPECT_TRUE(LockFileEx(a, now, 0, 1, 0, &at)) << "closing a handle releases its locks";
    CloseHandle(a);
    EXPECT_FALSE(LockFileEx(nullptr, now, 0, 1, 0, &at));
}

}  // namespace
