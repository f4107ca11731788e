// Open files: CreateFileA, the share table, and synchronous I/O on file handles.
#include "file_p.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lh::win32 {

namespace {

// Implements Win32 file handles over POSIX descriptors, with share modes enforced among the
// handles of this process. CreateFileA translates the rights, opens the descriptor, wraps it in a
// FileObject and has admit check it against the share table before a handle is given out. The
// other calls look the object up by handle, check its rights and work on its descriptor, whose
// kernel position is the file pointer. Destroying the object takes its share entry out, deletes
// the file if asked to, and closes the descriptor. The share table is shared by all threads under
// its own mutex.
struct ShareEntry {
    // Only compared by address, to find the entry that a closing file has to remove.
    const FileObject* owner;
    DWORD access;
    DWORD share;
};

// Open handles by file; only handles with data access take part in share checks.
struct ShareTable {
    std::mutex mutex;
    // Keyed by device and inode rather than by name, so two paths or hard links to one file meet
    // in the same list.
    std::map<std::pair<dev_t, ino_t>, std::vector<ShareEntry>> files;
};

// Never freed, so files that close while the process exits still find the table.
ShareTable& shareTable() {
    static ShareTable* table = new ShareTable;
    return *table;
}

// Append-only needs no bit of its own here, because normaliseAccess sets the write bit along with
// it.
constexpr DWORD kDataAccess = kAccessRead | kAccessWrite | kAccessDelete;

// Checked in both directions: each side's rights must be covered by what the other side shares. If
// the first handle reads and shares only reading, a second one that wants to write fails, even
// when it shares everything itself.
bool conflicts(DWORD access, DWORD share, const ShareEntry& other) {
    return ((access & kAccessRead) && !(other.share & FILE_SHARE_READ)) ||
           ((access & kAccessWrite) && !(other.share & FILE_SHARE_WRITE)) ||
           ((access & kAccessDelete) && !(other.share & FILE_SHARE_DELETE)) ||
           ((other.access & kAccessRead) && !(share & FILE_SHARE_READ)) ||
           ((other.access & kAccessWrite) && !(share & FILE_SHARE_WRITE)) ||
           ((other.access & kAccessDelete) && !(share & FILE_SHARE_DELETE));
}

// The returned pointer keeps the object, and so its descriptor, alive for the whole call, even if
// another thread closes the handle meanwhile.
std::shared_ptr<FileObject> fileOf(HANDLE h) {
    auto f = handleObject<FileObject>(h, HandleKind::File);
    if (!f)
        SetLastError(ERROR_INVALID_HANDLE);
    return f;
}

bool failWith(DWORD error) {
    SetLastError(error);
    return false;
}

}  // namespace

// Reduces the many Win32 rights to four flags. A request with none of them gives 0, an open for
// attributes only, which takes no part in share checks.
DWORD normaliseAccess(DWORD a) {
    DWORD n = 0;
    if (a & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA))
        n |= kAccessRead;
    if (a & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA))
        n |= kAccessWrite;
    // Append-only holds just when appending is the sole write right asked for; together with
    // FILE_WRITE_DATA or GENERIC_WRITE the handle may write anywhere.
    if ((a & FILE_APPEND_DATA) && !(a & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA)))
        n |= kAccessAppendOnly;
    if (a & (DELETE | GENERIC_ALL))
        n |= kAccessDelete;
    return n;
}

// True when at least one open data handle on the file withheld delete sharing. Handles for
// attributes only are not in the table and do not count.
bool openWithoutShareDelete(const FileIdentity& id) {
    auto& t = shareTable();
    std::lock_guard lock(t.mutex);
    auto it = t.files.find({id.dev, id.ino});
    if (it == t.files.end())
        return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [](const ShareEntry& e) { return !(e.share & FILE_SHARE_DELETE); });
}

bool openWithDeleteAccess(const FileIdentity& id) {
    auto& t = shareTable();
    std::lock_guard lock(t.mutex);
    auto it = t.files.find({id.dev, id.ino});
    if (it == t.files.end())
        return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [](const ShareEntry& e) { return (e.access & kAccessDelete) != 0; });
}

bool openDeniesAccess(const FileIdentity& id, DWORD access) {
    auto& t = shareTable();
    std::lock_guard lock(t.mutex);
    auto it = t.files.find({id.dev, id.ino});
    if (it == t.files.end())
        return false;
    return std::any_of(it->second.begin(), it->second.end(), [&](const ShareEntry& e) {
        // Passing full sharing makes the last three tests in conflicts pass, so only the question
        // whether the open handles permit this access remains.
        return conflicts(access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, e);
    });
}

// Takes over the descriptor, which the destructor closes. The file is not in the share table until
// admit has succeeded.
FileObject::FileObject(int fd, DWORD access, DWORD share, FileIdentity id, std::string hostPath, bool directory)
    : HandleObject(HandleKind::File), fd_(fd), access_(access), share_(share), id_(id), hostPath_(std::move(hostPath)),
      directory_(directory) {}

// Checking and adding happen under one lock, so two racing opens that exclude each other cannot
// both get in. After a refusal admitted_ stays unset, and the destructor leaves the table alone.
bool FileObject::admit() {
    if (!(access_ & kDataAccess))
        return true;
    auto& t = shareTable();
    std::lock_guard lock(t.mutex);
    // Indexing creates an empty list for a file nobody has open; nothing can conflict then and an
    // entry follows at once, so no empty list is left behind.
    auto& open = t.files[{id_.dev, id_.ino}];
    for (auto& e : open)
        if (conflicts(access_, share_, e))
            return false;
    open.push_back({this, access_, share_});
    admitted_ = true;
    return true;
}

FileObject::~FileObject() {
    if (admitted_) {
        auto& t = shareTable();
        std::lock_guard lock(t.mutex);
        auto it = t.files.find({id_.dev, id_.ino});
        if (it != t.files.end()) {
            auto& v = it->second;
            v.erase(std::remove_if(v.begin(), v.end(), [&](const ShareEntry& e) { return e.owner == this; }), v.end());
            if (v.empty())
                t.files.erase(it);
        }
    }
    if (deleteOnClose_) {
        // Only when the name still names this file.
        struct stat st;
        // The descriptor is still open here, so the inode cannot have been reused, and equal
        // numbers mean the same file. Closing first would lose that guarantee.
        if (stat(hostPath_.c_str(), &st) == 0 && st.st_dev == id_.dev && st.st_ino == id_.ino)
            directory_ ? rmdir(hostPath_.c_str()) : unlink(hostPath_.c_str());
    }
    if (fd_ >= 0)
        close(fd_);
}

}  // namespace lh::win32

using namespace lh::win32;

namespace {

// Access 0 still needs a descriptor for the attribute calls and gets a read-only one. With
// O_APPEND the kernel places each write at the current end of the file, wherever the position is.
int openFlagsFor(DWORD access) {
    bool r = access & kAccessRead, w = access & kAccessWrite;
    int flags = O_CLOEXEC;
    if (r && w)
        flags |= O_RDWR;
    else if (w)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    if (access & kAccessAppendOnly)
        flags |= O_APPEND;
    return flags;
}

HANDLE failHandle(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// A delete-on-close file that nobody else may open loses its name at once, so a
// crash leaves nothing behind; the descriptor keeps working. Otherwise the name
// goes when the handle closes.
void deleteOnClose(FileObject& file, DWORD share) {
    if (share == 0)
        unlink(file.hostPath().c_str());
    else
        file.setDeleteOnClose();
}

// Enters an admitted file in the handle table.
HANDLE registerFile(std::shared_ptr<FileObject> file, DWORD lastError) {
    // If the table is full, the descriptor closes when the last reference to the file goes. On
    // success the last error is set too, because callers read it to learn whether the file was
    // there before.
    HANDLE h = handles().insert(file);
    if (!h)
        return failHandle(ERROR_TOO_MANY_OPEN_FILES);
    SetLastError(lastError);
    return h;
}

}  // namespace

extern "C" {

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
    if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING)
        return failHandle(ERROR_INVALID_PARAMETER);
    DWORD access = normaliseAccess(dwDesiredAccess);
    // Refused before the path is looked at, so truncating without write access fails the same way
    // whether or not the file exists.
    if (dwCreationDisposition == TRUNCATE_EXISTING && !(access & kAccessWrite))
        return failHandle(ERROR_INVALID_PARAMETER);
    auto path = resolvePath(lpFileName);
    if (!path)
        return INVALID_HANDLE_VALUE;
    const std::string& host = path->host;

    // The file can appear or vanish between the stat and the open. Each such race starts the
    // decision over, and after three rounds the call gives up with a sharing violation.
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat st;
        bool exists = stat(host.c_str(), &st) == 0;
        if (exists) {
            if (dwCreationDisposition == CREATE_NEW)
                return failHandle(ERROR_FILE_EXISTS);
            if (S_ISDIR(st.st_mode)) {
                // A folder opens only for its attributes and times, and only when asked for explicitly.
                if (!(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || dwCreationDisposition == CREATE_ALWAYS ||
                    dwCreationDisposition == TRUNCATE_EXISTING)
                    return failHandle(ERROR_ACCESS_DENIED);
                int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (fd < 0)
                    return failHandle(errorFromErrno(errno, host));
                // Write access is dropped rather than refused, since the folder's descriptor is
                // read-only.
                auto dir = std::make_shared<FileObject>(fd, access & ~kAccessWrite, dwShareMode,
                                                        FileIdentity{st.st_dev, st.st_ino}, host, true);
                if (!dir->admit())
                    return failHandle(ERROR_SHARING_VIOLATION);
                return registerFile(dir, dwCreationDisposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : 0);
            }
            bool truncate = dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING;
            // Truncating counts as writing, so CREATE_ALWAYS on a read-only file fails even when
            // only read access was asked for.
            if (isReadOnly(st) && ((access & kAccessWrite) || truncate))
                return failHandle(ERROR_ACCESS_DENIED);
            // ftruncate needs a writable descriptor, so CREATE_ALWAYS with GENERIC_READ opens it
            // for both. The FileObject below still gets the access the caller asked for.
            int fd = open(host.c_str(), openFlagsFor(truncate ? access | kAccessWrite : access));
            if (fd < 0) {
                if (errno == ENOENT)
                    continue;  // removed meanwhile: decide again
                return failHandle(errorFromErrno(errno, host));
            }
            struct stat fst;
            // The identity comes from the open descriptor, not from the earlier stat, because the
            // name may point to another file by now.
            fstat(fd, &fst);
            auto file = std::make_shared<FileObject>(fd, access, dwShareMode, FileIdentity{fst.st_dev, fst.st_ino}, host,
                                                     false);
            // Returning here destroys the object, which closes the descriptor with the contents
            // untouched.
            if (!file->admit())
                return failHandle(ERROR_SHARING_VIOLATION);
            // Truncate only once the share modes allowed the open.
            if (truncate && ftruncate(fd, 0) != 0)
                return failHandle(errorFromErrno(errno, host));
            if (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE)
                deleteOnClose(*file, dwShareMode);
            HANDLE h = handles().insert(file);
            if (!h)
                return failHandle(ERROR_TOO_MANY_OPEN_FILES);
            // The call succeeds, yet the last error says that the file existed before; that is how
            // callers of these two modes tell it from a new one.
            SetLastError(dwCreationDisposition == OPEN_ALWAYS || dwCreationDisposition == CREATE_ALWAYS
                             ? ERROR_ALREADY_EXISTS
                             : ERROR_SUCCESS);
            return h;
        }
        if (dwCreationDisposition == OPEN_EXISTING || dwCreationDisposition == TRUNCATE_EXISTING)
            return failHandle(errorFromErrno(ENOENT, host));
        // The mode limits later opens only; the descriptor that creates a 0444 file can still
        // write to it. The process's umask may take further bits away.
        mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
        // O_EXCL makes the open fail if someone else created the file first; the next round then
        // treats it as an existing file, with its share checks.
        int fd = open(host.c_str(), openFlagsFor(access) | O_CREAT | O_EXCL, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;  // created meanwhile: decide again
            return failHandle(errorFromErrno(errno, host));
        }
        struct stat fst;
        fstat(fd, &fst);
        auto file =
            std::make_shared<FileObject>(fd, access, dwShareMode, FileIdentity{fst.st_dev, fst.st_ino}, host, false);
        // Another thread may have opened the new file before this point, so even a creation can
        // lose the share check.
        if (!file->admit())
            return failHandle(ERROR_SHARING_VIOLATION);
        if (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE)
            deleteOnClose(*file, dwShareMode);
        return registerFile(file, ERROR_SUCCESS);
    }
    return failHandle(ERROR_SHARING_VIOLATION);
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
    // Cleared first, so that every early failure reports zero bytes.
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    auto f = fileOf(hFile);
    if (!f)
        return FALSE;
    if (f->isDirectory())
        return failWith(ERROR_INVALID_FUNCTION);
    if (!f->canRead())
        return failWith(ERROR_ACCESS_DENIED);
    if (!lpBuffer && nNumberOfBytesToRead)
        return failWith(ERROR_NOACCESS);
    // -1 means that the handle's own position is used.
    off_t offset = -1;
    // OffsetHigh 1 and Offset 0x10 give 0x100000010. The high half is widened before the shift,
    // which would not fit in 32 bits.
    if (lpOverlapped)
        offset = static_cast<off_t>((static_cast<uint64_t>(lpOverlapped->OffsetHigh) << 32) | lpOverlapped->Offset);
    auto* p = static_cast<char*>(lpBuffer);
    DWORD done = 0;
    while (done < nNumberOfBytesToRead) {
        // A request can reach almost 4 GiB, more than Linux moves in one call, so it goes in
        // pieces of at most 1 GiB; 3 GiB takes three calls or more.
        std::size_t want = std::min<std::size_t>(nNumberOfBytesToRead - done, 1u << 30);
        ssize_t n = offset >= 0 ? pread(f->fd(), p + done, want, offset + done) : ::read(f->fd(), p + done, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // An error after some pieces still reports the bytes already read.
            if (lpNumberOfBytesRead)
                *lpNumberOfBytesRead = done;
            return failWith(errorFromErrno(errno));
        }
        if (n == 0)
            break;  // end of file: a short read is no error
        done += static_cast<DWORD>(n);
    }
    if (offset >= 0) {
        lseek(f->fd(), offset + done, SEEK_SET);  // a synchronous handle's position follows the read
        lpOverlapped->Internal = 0;
        lpOverlapped->InternalHigh = done;
    }
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = done;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                      LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = 0;
    auto f = fileOf(hFile);
    if (!f)
        return FALSE;
    if (f->isDirectory())
        return failWith(ERROR_INVALID_FUNCTION);
    if (!f->canWrite())
        return failWith(ERROR_ACCESS_DENIED);
    if (!lpBuffer && nNumberOfBytesToWrite)
        return failWith(ERROR_NOACCESS);
    off_t offset = -1;
    // An append-only handle ignores a given offset, since its data belongs at the end.
    if (lpOverlapped && !(f->access() & kAccessAppendOnly))
        offset = static_cast<off_t>((static_cast<uint64_t>(lpOverlapped->OffsetHigh) << 32) | lpOverlapped->Offset);
    const auto* p = static_cast<const char*>(lpBuffer);
    DWORD done = 0;
    // The host may write less than asked, for example on a nearly full disk; the loop goes on with
    // the rest until all is written or an error comes.
    while (done < nNumberOfBytesToWrite) {
        std::size_t want = std::min<std::size_t>(nNumberOfBytesToWrite - done, 1u << 30);
        ssize_t n = offset >= 0 ? pwrite(f->fd(), p + done, want, offset + done) : ::write(f->fd(), p + done, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (lpNumberOfBytesWritten)
                *lpNumberOfBytesWritten = done;
            return failWith(errorFromErrno(errno));
        }
        done += static_cast<DWORD>(n);
    }
    if (offset >= 0) {
        // As in ReadFile, the handle's position moves to the end of the data, because pwrite
        // itself leaves it alone.
        lseek(f->fd(), offset + done, SEEK_SET);
        lpOverlapped->Internal = 0;
        lpOverlapped->InternalHigh = done;
    }
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = done;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                             DWORD dwMoveMethod) {
    auto f = fileOf(hFile);
    if (!f)
        return FALSE;
    int64_t base;
    switch (dwMoveMethod) {
    case FILE_BEGIN:
        base = 0;
        break;
    case FILE_CURRENT:
        base = lseek(f->fd(), 0, SEEK_CUR);
        break;
    case FILE_END: {
        struct stat st;
        // Taken from fstat instead of seeking to the end, so a rejected move leaves the position
        // where it was.
        base = fstat(f->fd(), &st) == 0 ? st.st_size : -1;
        break;
    }
    default:
        return failWith(ERROR_INVALID_PARAMETER);
    }
    if (base < 0)
        return failWith(errorFromErrno(errno));
    int64_t dist = liDistanceToMove.QuadPart;
    // The base is not negative here, so only a positive distance can overflow, and that is tested
    // without doing the addition. A base of 100 and a distance of -101 give -1 and fail. A target
    // beyond the end is allowed and does not grow the file by itself.
    if ((dist > 0 && base > INT64_MAX - dist) || base + dist < 0)
        return failWith(ERROR_NEGATIVE_SEEK);
    int64_t pos = base + dist;
    if (lseek(f->fd(), pos, SEEK_SET) < 0)
        return failWith(errorFromErrno(errno));
    if (lpNewFilePointer)
        lpNewFilePointer->QuadPart = pos;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
    LARGE_INTEGER dist;
    // With a high part, the low part is taken as unsigned: high 1 and low -1 give 0x1FFFFFFFF, and
    // high -1 and low -16 give -16. Without one, the low part alone carries the sign.
    if (lpDistanceToMoveHigh)
        dist.QuadPart = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                                             static_cast<uint32_t>(lDistanceToMove));
    else
        dist.QuadPart = lDistanceToMove;
    auto f = fileOf(hFile);
    if (!f)
        return INVALID_SET_FILE_POINTER;
    if (!lpDistanceToMoveHigh) {
        // Without the high part the new position must fit in 32 bits.
        off_t cur = lseek(f->fd(), 0, SEEK_CUR);
        LARGE_INTEGER probe;
        if (!SetFilePointerEx(hFile, dist, &probe, dwMoveMethod))
            return INVALID_SET_FILE_POINTER;
        // The move has already happened, so a result that is too large is undone. 0xFFFFFFFF
        // itself passes and looks like the failure value; the last error, cleared by
        // SetFilePointerEx, tells them apart.
        if (probe.QuadPart > 0xFFFFFFFFLL) {
            lseek(f->fd(), cur, SEEK_SET);
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_SET_FILE_POINTER;
        }
        return static_cast<DWORD>(probe.QuadPart);
    }
    LARGE_INTEGER pos;
    if (!SetFilePointerEx(hFile, dist, &pos, dwMoveMethod))
        return INVALID_SET_FILE_POINTER;
    *lpDistanceToMoveHigh = pos.u.HighPart;
    // A low part of all ones is a valid answer here; the last error (cleared) tells it apart.
    return pos.u.LowPart;
}

BOOL WINAPI SetEndOfFile(HANDLE hFile) {
    auto f = fileOf(hFile);
    if (!f)
        return FALSE;
    if (!f->canWrite() || f->isDirectory())
        return failWith(ERROR_ACCESS_DENIED);
    // The current position becomes the size: data after it is cut off, and if it lies beyond the
    // end the gap reads as zeros.
    off_t pos = lseek(f->fd(), 0, SEEK_CUR);
    if (pos < 0 || ftruncate(f->fd(), pos) != 0)
        return failWith(errorFromErrno(errno));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
    auto f = fileOf(hFile);
    if (!f)
        return FALSE;
    if (!lpFileSize)
        return failWith(ERROR_INVALID_PARAMETER);
    struct stat st;
    if (fstat(f->fd(), &st) != 0)
        return failWith(errorFromErrno(errno));
    // A folder's size on the host says nothing about file data, so it is given as 0.
    lpFileSize->QuadPart = f->isDirectory() ? 0 : st.st_size;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(hFile, &size))
        return INVALID_FILE_SIZE;
    // 5 GiB is 5368709120 bytes, which gives a high part of 1 and a low part of 1073741824. A low
    // part of all ones is also a possible size; the last error is then ERROR_SUCCESS.
    if (lpFileSizeHigh)
        *lpFileSizeHigh = static_cast<DWORD>(size.u.HighPart);
    return size.u.LowPart;
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
    auto f = fileOf(hFile);
    if (!f)
        return FALSE;
    if (!f->canWrite())
        return failWith(ERROR_ACCESS_DENIED);
    // Waits until the host has passed the file's data and metadata to the device, so it can be
    // slow.
    if (fsync(f->fd()) != 0)
        return failWith(errorFromErrno(errno));
    return TRUE;
}

DWORD WINAPI GetFileType(HANDLE hFile) {
    if (!fileOf(hFile))
        return FILE_TYPE_UNKNOWN;
    // Cleared so that callers can tell a valid answer from the unknown type returned for a bad
    // handle.
    SetLastError(ERROR_SUCCESS);
    return FILE_TYPE_DISK;
}

BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime) {
    auto f = fileOf(hFile);
    if (!f)
        return FALSE;
    struct stat st;
    if (fstat(f->fd(), &st) != 0)
        return failWith(errorFromErrno(errno));
    // Each output is optional, and the creation time is worked out only when asked for.
    if (lpCreationTime)
        *lpCreationTime = creationTimeOf(f->fd(), f->hostPath(), st.st_mtim);
    if (lpLastAccessTime)
        *lpLastAccessTime = fileTimeFromTimespec(st.st_atim);
    if (lpLastWriteTime)
        *lpLastWriteTime = fileTimeFromTimespec(st.st_mtim);
    return TRUE;
}

BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME*, const FILETIME* lpLastAccessTime, const FILETIME* lpLastWriteTime) {
    auto f = fileOf(hFile);
    if (!f)
        return FALSE;
    // Folders open read-only here; their times may be set all the same.
    if (!f->canWrite() && !f->isDirectory())
        return failWith(ERROR_ACCESS_DENIED);
    // A null time, or one of all zeros or all ones, leaves that time as it is. The
    // creation time cannot be set on the host's file systems and is ignored.
    auto pick = [](const FILETIME* ft) {
        if (!ft || (ft->dwLowDateTime == 0 && ft->dwHighDateTime == 0) ||
            (ft->dwLowDateTime == 0xFFFFFFFF && ft->dwHighDateTime == 0xFFFFFFFF))
            return timespec{0, UTIME_OMIT};
        return timespecFromFileTime(*ft);
    };
    // futimens expects the access time first and the modification time second. UTIME_OMIT in the
    // nanoseconds makes it leave that one unchanged, whatever the seconds say.
    struct timespec times[2] = {pick(lpLastAccessTime), pick(lpLastWriteTime)};
    if (futimens(f->fd(), times) != 0)
        return failWith(errorFromErrno(errno));
    return TRUE;
}

}  // extern "C"
