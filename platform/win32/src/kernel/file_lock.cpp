// LockFileEx / UnlockFileEx over open-file-description locks, which belong to
// the handle (not the process), so two handles of one process exclude each
// other as on Windows, and other processes see them too.
#include "win32/file_lock.h"
#include "file_p.h"
#include "handles_p.h"

#include <fcntl.h>

#include <cerrno>

namespace {

BOOL setLock(HANDLE file, short type, bool wait, DWORD low, DWORD high, LPOVERLAPPED overlapped) {
    auto f = lh::win32::handleObject<lh::win32::FileObject>(file, lh::win32::HandleKind::File);
    if (!f || !overlapped) {
        SetLastError(f ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    struct flock lk {};
    lk.l_type = type;
    lk.l_whence = SEEK_SET;
    lk.l_start = off_t(uint64_t(overlapped->OffsetHigh) << 32 | overlapped->Offset);
    lk.l_len = off_t(uint64_t(high) << 32 | low);
    if (lk.l_start < 0 || lk.l_len <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int rc;
    do
        rc = fcntl(f->fd(), wait ? F_OFD_SETLKW : F_OFD_SETLK, &lk);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        SetLastError(errno == EAGAIN || errno == EACCES ? ERROR_LOCK_VIOLATION : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

extern "C" {

BOOL WINAPI LockFileEx(HANDLE file, DWORD flags, DWORD, DWORD bytesLow, DWORD bytesHigh, LPOVERLAPPED overlapped) {
    const short type = (flags & LOCKFILE_EXCLUSIVE_LOCK) ? F_WRLCK : F_RDLCK;
    return setLock(file, type, !(flags & LOCKFILE_FAIL_IMMEDIATELY), bytesLow, bytesHigh, overlapped);
}

BOOL WINAPI UnlockFileEx(HANDLE file, DWORD, DWORD bytesLow, DWORD bytesHigh, LPOVERLAPPED overlapped) {
    return setLock(file, F_UNLCK, false, bytesLow, bytesHigh, overlapped);
}

}  // extern "C"
