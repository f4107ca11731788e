// Files and folders by name: attributes, delete, move, copy, folders, disk space.
#include "file_p.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace lh::win32;

namespace {

// Carries out the Windows calls that work on files and folders by path, using host system calls. A
// call resolves its path to a host path, reads the status, checks the Windows rules the host does
// not enforce (read-only files, sharing modes, mappings), and only then acts. Failures pass
// through fail, which sets the last error and yields FALSE. Moves across file systems and copies
// share copyFileContents, which writes a temporary file and renames it.
BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Changing attributes follows a link, as chmod does; deleting and removing folders work on the
// link itself.
enum class Links { Follow, Keep };

// Resolves a caller's path and reads the status of what it names (of a link itself with
// Links::Keep); nullopt with the last error set when either fails.
std::optional<ResolvedPath> existingPath(LPCSTR name, Links links, struct stat& st) {
    auto path = resolvePath(name);
    if (!path)
        return std::nullopt;
    int rc = links == Links::Follow ? stat(path->host.c_str(), &st) : lstat(path->host.c_str(), &st);
    if (rc != 0) {
        // Called for setting the last error; its FALSE is dropped.
        fail(errorFromErrno(errno, path->host));
        return std::nullopt;
    }
    return path;
}

// Without a separator the whole path is returned; a path ending in one, such as "/", gives an
// empty string.
std::string lastComponent(const std::string& path, char sep) {
    auto p = path.rfind(sep);
    return p == std::string::npos ? path : path.substr(p + 1);
}

// stat that also answers for a dangling symbolic link (as the link itself).
bool statEntry(const std::string& host, struct stat& st) {
    // When both calls fail, errno is the one left by lstat, and callers report that.
    return stat(host.c_str(), &st) == 0 || lstat(host.c_str(), &st) == 0;
}

// Copies the bytes, mode and modification time of `from` to a new file `to` that is
// renamed into place only when complete.
DWORD copyFileContents(const std::string& from, const struct stat& fromStat, const std::string& to) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errorFromErrno(errno, from);
    auto slash = to.rfind('/');
    // "/d/a.txt" is written as "/d/.a.txt.XXXXXX", with the X's filled in by mkstemp. Staying in
    // the target's folder keeps the final rename within one file system, where it replaces the
    // target in one step.
    std::string temp = to.substr(0, slash + 1) + "." + to.substr(slash + 1) + ".XXXXXX";
    int out = mkstemp(temp.data());
    if (out < 0) {
        int err = errno;
        close(in);
        return errorFromErrno(err, to);
    }
    char buf[65536];
    DWORD error = ERROR_SUCCESS;
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errorFromErrno(errno);
            break;
        }
        if (n == 0)
            break;
        // write may take fewer bytes than asked, so the rest of the block is offered again from
        // off.
        for (ssize_t off = 0; off < n;) {
            ssize_t w = write(out, buf + off, static_cast<std::size_t>(n - off));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0) {
                error = errorFromErrno(errno);
                break;
            }
            off += w;
        }
        // The break on a write error leaves only the inner loop; this one ends the copy.
        if (error)
            break;
    }
    close(in);
    if (!error) {
        // mkstemp creates the file with mode 0600, so the source's mode has to be set explicitly.
        // The times are set after the last write, which would otherwise change them again. Neither
        // result affects the outcome of the copy.
        fchmod(out, fromStat.st_mode & 07777);
        struct timespec times[2] = {fromStat.st_atim, fromStat.st_mtim};
        futimens(out, times);
    }
    // close can report a write error that was delayed until now, so it is checked before the
    // rename puts the file in place.
    if (close(out) != 0 && !error)
        error = errorFromErrno(errno);
    if (!error && rename(temp.c_str(), to.c_str()) != 0)
        error = errorFromErrno(errno, to);
    if (error)
        unlink(temp.c_str());
    return error;
}

// Host path for the new name of a rename. When the new name differs from the old
// one only in case, the case-insensitive lookup would find the old file itself;
// then the new name is taken as written.
std::string renameTarget(const ResolvedPath& from, const ResolvedPath& to) {
    // Renaming "Readme.txt" to "README.TXT" in the same folder keeps the host folder of the old
    // file and appends "README.TXT" as the caller spelled it. Identical spellings are left to the
    // normal path, where MoveFileExA treats them as a move onto itself.
    if (namesEqualIgnoringCase(from.windows, to.windows) && from.windows != to.windows) {
        auto slash = from.host.rfind('/');
        return from.host.substr(0, slash + 1) + lastComponent(to.windows, '\\');
    }
    return to.host;
}

// Device and inode together identify a file, so two hard links to it count as the same file.
bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

extern "C" {

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
    auto path = resolvePath(lpFileName);
    if (!path)
        return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    if (!statEntry(path->host, st)) {
        SetLastError(errorFromErrno(errno, path->host));
        return INVALID_FILE_ATTRIBUTES;
    }
    return attributesFromStat(st, lastComponent(path->host, '/'));
}

BOOL WINAPI GetFileAttributesExA(LPCSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation) {
    // The standard level is the only one supported; it decides the structure written below.
    if (fInfoLevelId != GetFileExInfoStandard || !lpFileInformation)
        return fail(ERROR_INVALID_PARAMETER);
    auto path = resolvePath(lpFileName);
    if (!path)
        return FALSE;
    struct stat st;
    if (!statEntry(path->host, st))
        return fail(errorFromErrno(errno, path->host));
    auto* info = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation);
    info->dwFileAttributes = attributesFromStat(st, lastComponent(path->host, '/'));
    info->ftCreationTime = creationTimeOf(-1, path->host, st.st_mtim);
    info->ftLastAccessTime = fileTimeFromTimespec(st.st_atim);
    info->ftLastWriteTime = fileTimeFromTimespec(st.st_mtim);
    uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    info->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    info->nFileSizeLow = static_cast<DWORD>(size);
    return TRUE;
}

BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
    struct stat st;
    auto path = existingPath(lpFileName, Links::Follow, st);
    if (!path)
        return FALSE;
    // Only read-only has a host counterpart (the write bits), and only for files;
    // hidden, system and archive are accepted and not kept.
    if (S_ISDIR(st.st_mode))
        return TRUE;
    mode_t mode = st.st_mode & 07777;
    if (dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
        // Clears all three write bits: 0644 becomes 0444.
        mode &= ~0222;
    } else if (isReadOnly(st)) {
        // umask can only be read by setting it, so the old value is put back at once. With umask
        // 022, mode 0444 becomes 0644; the owner's bit is added below even if the mask excludes
        // it.
        mode_t mask = umask(0);
        umask(mask);
        mode |= 0222 & ~mask;
        mode |= S_IWUSR;
    }
    if (chmod(path->host.c_str(), mode) != 0)
        return fail(errorFromErrno(errno, path->host));
    return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
    struct stat st;
    auto path = existingPath(lpFileName, Links::Keep, st);
    if (!path)
        return FALSE;
    // A link to a folder passes this test, because st describes the link, and is then unlinked
    // without touching the folder.
    if (S_ISDIR(st.st_mode))
        return fail(ERROR_ACCESS_DENIED);
    struct stat target;
    // For a link this describes the file it leads to, whose sharing still counts though its
    // read-only state does not. A dangling link skips both checks.
    if (stat(path->host.c_str(), &target) == 0) {
        if (!S_ISLNK(st.st_mode) && isReadOnly(target))
            return fail(ERROR_ACCESS_DENIED);
        if (openWithoutShareDelete({target.st_dev, target.st_ino}))
            return fail(ERROR_SHARING_VIOLATION);
    }
    if (unlink(path->host.c_str()) != 0)
        return fail(errorFromErrno(errno, path->host));
    return TRUE;
}

BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
    auto from = resolvePath(lpExistingFileName);
    if (!from)
        return FALSE;
    auto to = resolvePath(lpNewFileName);
    if (!to)
        return FALSE;
    struct stat src;
    // lstat, because a link is moved as a link and not as its target.
    if (lstat(from->host.c_str(), &src) != 0)
        return fail(errorFromErrno(errno, from->host));
    if (openWithoutShareDelete({src.st_dev, src.st_ino}))
        return fail(ERROR_SHARING_VIOLATION);
    std::string target = renameTarget(*from, *to);
    struct stat dst;
    bool dstExists = lstat(target.c_str(), &dst) == 0;
    if (dstExists && sameFile(src, dst) && target == from->host)
        return TRUE;  // moved onto itself
    // A destination that is the source itself under another spelling is not a replacement, so
    // neither the flag nor these checks apply to it.
    if (dstExists && !sameFile(src, dst)) {
        if (!(dwFlags & MOVEFILE_REPLACE_EXISTING))
            return fail(ERROR_ALREADY_EXISTS);
        // Folders are neither replaced nor used to replace something, even with the flag.
        if (S_ISDIR(dst.st_mode) || S_ISDIR(src.st_mode) || isReadOnly(dst))
            return fail(ERROR_ACCESS_DENIED);
        if (openWithoutShareDelete({dst.st_dev, dst.st_ino}))
            return fail(ERROR_SHARING_VIOLATION);
    }
    int rc;
    // Three cases: an allowed replacement uses plain rename; a free name uses RENAME_NOREPLACE, so
    // a file created since the lstat is not overwritten; the same file under another name passes
    // 0, since NOREPLACE would fail on it.
    if (dstExists && !sameFile(src, dst))
        rc = rename(from->host.c_str(), target.c_str());
    else
        rc = renameat2(AT_FDCWD, from->host.c_str(), AT_FDCWD, target.c_str(), dstExists ? 0 : RENAME_NOREPLACE);
    if (rc != 0 && errno == EINVAL && !dstExists) {
        // The file system cannot refuse to replace by itself: check, then rename.
        rc = lstat(target.c_str(), &dst) == 0 ? (errno = EEXIST, -1) : rename(from->host.c_str(), target.c_str());
    }
    if (rc == 0)
        return TRUE;
    // Saved because the calls below can change errno.
    int err = errno;
    if (err == EEXIST)
        return fail(ERROR_ALREADY_EXISTS);
    // Only regular files are copied across file systems; a folder or link fails with the error for
    // EXDEV. The original goes only after the copy is complete.
    if (err == EXDEV && (dwFlags & MOVEFILE_COPY_ALLOWED) && S_ISREG(src.st_mode)) {
        // Another host file system: copy, then remove the original.
        if (DWORD e = copyFileContents(from->host, src, target))
            return fail(e);
        unlink(from->host.c_str());
        return TRUE;
    }
    return fail(errorFromErrno(err, target));
}

BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
    // Without MOVEFILE_REPLACE_EXISTING, an existing destination makes the move fail.
    return MoveFileExA(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
    auto from = resolvePath(lpExistingFileName);
    if (!from)
        return FALSE;
    auto to = resolvePath(lpNewFileName);
    if (!to)
        return FALSE;
    struct stat src;
    // Follows links, so the contents are copied and not the link.
    if (stat(from->host.c_str(), &src) != 0)
        return fail(errorFromErrno(errno, from->host));
    if (S_ISDIR(src.st_mode))
        return fail(ERROR_ACCESS_DENIED);
    if (openDeniesAccess({src.st_dev, src.st_ino}, kAccessRead))
        return fail(ERROR_SHARING_VIOLATION);
    struct stat dst;
    if (stat(to->host.c_str(), &dst) == 0) {
        // The order of these tests decides which error is reported: with bFailIfExists, an
        // existing folder or read-only file also gives ERROR_FILE_EXISTS.
        if (bFailIfExists)
            return fail(ERROR_FILE_EXISTS);
        if (S_ISDIR(dst.st_mode) || isReadOnly(dst))
            return fail(ERROR_ACCESS_DENIED);
        if (sameFile(src, dst))
            return fail(ERROR_SHARING_VIOLATION);
        // A destination that is in use is not replaced underneath its users:
        // neither one opened with DELETE access nor one with a mapping.
        if (openDeniesAccess({dst.st_dev, dst.st_ino}, kAccessWrite) || openWithDeleteAccess({dst.st_dev, dst.st_ino}))
            return fail(ERROR_SHARING_VIOLATION);
        if (fileIsMapped({dst.st_dev, dst.st_ino}))
            return fail(ERROR_USER_MAPPED_FILE);
    }
    if (DWORD e = copyFileContents(from->host, src, to->host))
        return fail(e);
    return TRUE;
}

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
    auto path = resolvePath(lpPathName);
    if (!path)
        return FALSE;
    // The process umask narrows 0777.
    if (mkdir(path->host.c_str(), 0777) != 0)
        return fail(errorFromErrno(errno, path->host));
    return TRUE;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName) {
    struct stat st;
    auto path = existingPath(lpPathName, Links::Keep, st);
    if (!path)
        return FALSE;
    // A link to a folder is refused here, as its own status is not that of a folder.
    if (!S_ISDIR(st.st_mode))
        return fail(ERROR_DIRECTORY);
    if (rmdir(path->host.c_str()) != 0)
        return fail(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : errorFromErrno(errno, path->host));
    return TRUE;
}

BOOL WINAPI GetDiskFreeSpaceExA(LPCSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes) {
    // Null stands for the root of the current drive.
    auto path = resolvePath(lpDirectoryName ? lpDirectoryName : "\\");
    if (!path)
        return FALSE;
    struct statvfs vfs;
    if (statvfs(path->host.c_str(), &vfs) != 0)
        return fail(errorFromErrno(errno, path->host));
    // statvfs counts blocks in units of f_frsize; f_bsize steps in if that is zero.
    uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    if (lpFreeBytesAvailableToCaller)
        lpFreeBytesAvailableToCaller->QuadPart = vfs.f_bavail * unit;
    if (lpTotalNumberOfBytes)
        lpTotalNumberOfBytes->QuadPart = vfs.f_blocks * unit;
    if (lpTotalNumberOfFreeBytes)
        lpTotalNumberOfFreeBytes->QuadPart = vfs.f_bfree * unit;
    return TRUE;
}

BOOL WINAPI GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                              LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters) {
    auto path = resolvePath(lpRootPathName ? lpRootPathName : "\\");
    if (!path)
        return FALSE;
    struct statvfs vfs;
    if (statvfs(path->host.c_str(), &vfs) != 0)
        return fail(errorFromErrno(errno, path->host));
    // Clusters are the file system's fragments, reported as 512-byte sectors;
    // counts that do not fit in 32 bits are capped.
    uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    // A 4096-byte unit is reported as 8 sectors of 512; a unit below 512 still counts as one
    // sector, as zero would make the caller's product zero.
    DWORD sectors = static_cast<DWORD>(unit >= 512 ? unit / 512 : 1);
    // With 4096-byte clusters the cap takes effect at about 16 TiB.
    auto cap = [](uint64_t v) { return static_cast<DWORD>(v > 0xFFFFFFFFu ? 0xFFFFFFFFu : v); };
    if (lpSectorsPerCluster)
        *lpSectorsPerCluster = sectors;
    if (lpBytesPerSector)
        *lpBytesPerSector = 512;
    if (lpNumberOfFreeClusters)
        *lpNumberOfFreeClusters = cap(vfs.f_bavail);
    if (lpTotalNumberOfClusters)
        *lpTotalNumberOfClusters = cap(vfs.f_blocks);
    return TRUE;
}

}  // extern "C"
