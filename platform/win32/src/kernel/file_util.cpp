// Helpers of the file area: error mapping, time stamps, attributes, atomic
// writes, the layer's data folders.
#include "file_p.h"
#include "windows_folder_p.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lh::win32 {

namespace {

// Cuts at the last slash, by text alone. "/a/b" gives "/a", "/a" gives "/", and a bare name gives
// ".", so the answer is never empty and can be passed to stat or joined with a name.
std::string parentOf(const std::string& hostPath) {
    auto slash = hostPath.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// write may take only part of the data, so the loop drops what was taken and goes on: 10 bytes
// with 4 written leaves 6. On failure errno is still that of the write, which writeFileAtomically
// reads.
bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDifference = 116444736000000000LL;

}  // namespace

DWORD errorFromErrno(int err, const std::string& hostPath) {
    switch (err) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT: {
        struct stat st;
        // Tells a missing file from a missing folder: for "/a/b.txt" the folder "/a" is looked up.
        // Without a path the answer is always ERROR_FILE_NOT_FOUND.
        if (!hostPath.empty() && stat(parentOf(hostPath).c_str(), &st) != 0)
            return ERROR_PATH_NOT_FOUND;
        return ERROR_FILE_NOT_FOUND;
    }
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EBUSY:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

// Sets no error itself; the one left by the step that failed stands.
std::optional<ResolvedPath> resolvePath(const char* windowsPath) {
    auto full = fullWindowsPath(windowsPath);
    if (!full)
        return std::nullopt;
    auto host = toHostPath(full->c_str());
    if (!host)
        return std::nullopt;
    return ResolvedPath{*full, *host};
}

FILETIME fileTimeFromTimespec(const struct timespec& ts) {
    // One second after 1970 gives 116444736010000000. Nanoseconds below a full 100 are dropped, so
    // 250 ns counts as 2 units.
    int64_t t = static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100 + kEpochDifference;
    if (t < 0)
        t = 0;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(t));
    ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(t) >> 32);
    return ft;
}

struct timespec timespecFromFileTime(const FILETIME& ft) {
    int64_t t = static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    t -= kEpochDifference;
    struct timespec ts;
    ts.tv_sec = t / 10000000;
    ts.tv_nsec = (t % 10000000) * 100;
    // Division rounds towards zero, so times before 1970 leave a negative remainder, which a
    // timespec must not hold. One unit before 1970 gives 0 s and -100 ns, turned here into -1 s
    // and 999999900 ns.
    if (ts.tv_nsec < 0) {
        ts.tv_nsec += 1000000000;
        ts.tv_sec -= 1;
    }
    return ts;
}

FILETIME creationTimeOf(int fd, const std::string& hostPath, const struct timespec& fallback) {
    struct statx sx;
    int rc = fd >= 0 ? statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) : statx(AT_FDCWD, hostPath.c_str(), 0, STATX_BTIME, &sx);
    // statx can succeed without supplying a birth time, so the mask has to be checked as well as
    // the result.
    if (rc == 0 && (sx.stx_mask & STATX_BTIME))
        return fileTimeFromTimespec(timespec{sx.stx_btime.tv_sec, static_cast<long>(sx.stx_btime.tv_nsec)});
    return fileTimeFromTimespec(fallback);
}

// Folders never count as read-only, whatever their mode. For files a single write bit of owner,
// group or others is enough to be writable.
bool isReadOnly(const struct stat& st) { return !S_ISDIR(st.st_mode) && (st.st_mode & 0222) == 0; }

DWORD attributesFromStat(const struct stat& st, std::string_view name) {
    DWORD a = 0;
    if (S_ISDIR(st.st_mode))
        a |= FILE_ATTRIBUTE_DIRECTORY;
    if (isReadOnly(st))
        a |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..")
        a |= FILE_ATTRIBUTE_HIDDEN;
    // FILE_ATTRIBUTE_NORMAL is only valid alone, so it is used just when no other bit was set.
    return a ? a : FILE_ATTRIBUTE_NORMAL;
}

DWORD writeFileAtomically(const std::string& hostPath, std::string_view data) {
    // Write through a symbolic link to its target, so the link stays.
    std::string target = hostPath;
    if (char* real = realpath(hostPath.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    mode_t mode = 0666;
    struct stat st;
    if (stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return ERROR_ACCESS_DENIED;
        // rename needs write permission on the folder, not on the old file, so a read-only file
        // would be replaced without this check.
        if (isReadOnly(st))
            return ERROR_ACCESS_DENIED;  // as Windows refuses to write a read-only file
        mode = st.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, hence the second call to put it back. With 022
        // the mode becomes 0644.
        mode_t mask = umask(0);
        umask(mask);
        mode &= ~mask;
    }
    std::string folder = parentOf(target);
    std::string name = target.substr(target.rfind('/') + 1);
    // "/d/a.ini" gives "/d/.a.ini.XXXXXX". Staying in the target's folder keeps rename on one file
    // system.
    std::string temp = folder + "/." + name + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return errorFromErrno(errno, target);
    // mkstemp creates the file with mode 0600, so the wanted mode is set here. fsync comes before
    // the rename so the new name does not take over before its data is written out.
    bool ok = writeAll(fd, data) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    int err = errno;
    // The descriptor is closed in either case, but a close error is recorded only when nothing
    // failed earlier, so the first cause is reported.
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        return errorFromErrno(err, target);
    }
    return ERROR_SUCCESS;
}

std::optional<std::string> readWholeFile(const std::string& hostPath, DWORD& error) {
    int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errorFromErrno(errno, hostPath);
        return std::nullopt;
    }
    struct stat st;
    // Opening a folder for reading succeeds on the host, so folders are turned away here.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        error = ERROR_ACCESS_DENIED;
        return std::nullopt;
    }
    std::string data;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // The error is mapped before close, which could change errno.
            error = errorFromErrno(errno, hostPath);
            close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    error = ERROR_SUCCESS;
    return data;
}

DWORD copyOutString(const std::string& s, DWORD size, LPSTR buf) {
    // For "abc" a size of 3 copies nothing and answers 4; a size of 4 copies all and answers 3.
    if (!buf || size <= s.size())
        return static_cast<DWORD>(s.size() + 1);
    std::memcpy(buf, s.c_str(), s.size() + 1);
    return static_cast<DWORD>(s.size());
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

bool makeFolders(const std::string& hostPath, mode_t mode) {
    struct stat st;
    if (stat(hostPath.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    std::string parent = parentOf(hostPath);
    // Missing parents get 0777 less the umask; only the last folder gets `mode`. The comparison
    // ends the recursion at "/" or ".", which are their own parents.
    if (parent != hostPath && !makeFolders(parent, 0777))
        return false;
    if (mkdir(hostPath.c_str(), mode) == 0)
        return true;
    // Another process may have created the folder since the first stat, which counts as success if
    // it is a folder.
    return errno == EEXIST && stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string layerDataFolder(bool create) {
    std::string base;
    // A relative XDG_DATA_HOME is ignored, as it would depend on the current folder.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/')
        base = x;
    else
        base = homeFolder() + "/.local/share";
    std::string folder = base + "/lumenharbor";
    if (create)
        makeFolders(folder, 0700);
    return folder;
}

std::string windowsFolderHost() {
    std::string folder = layerDataFolder(true) + "/windows";
    makeFolders(folder, 0777);
    static std::once_flag linked;
    // The folder is ensured on every call, but the linking runs once per process; concurrent
    // callers wait until it is done.
    std::call_once(linked, [&] { linkWindowsFolderLibraries(folder); });
    return folder;
}

}  // namespace lh::win32
