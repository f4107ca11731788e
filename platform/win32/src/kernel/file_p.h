// Internals shared by the file, INI, registry and special-folder code.
#pragma once

#include "handles_p.h"
#include "paths_p.h"
#include "win32/file.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace lh::win32 {

// The Windows error of a failed host call on `hostPath` (errno in `err`).
// ENOENT becomes ERROR_PATH_NOT_FOUND when the folder of the path is missing too.
DWORD errorFromErrno(int err, const std::string& hostPath = {});

// A path resolved for a call: its full Windows form and its host path.
struct ResolvedPath {
    std::string windows;
    std::string host;
};
// nullopt with SetLastError when the path is refused (null, too long, bad drive or syntax).
std::optional<ResolvedPath> resolvePath(const char* windowsPath);

// FILETIME (100 ns since 1601) from and to a host time stamp.
FILETIME fileTimeFromTimespec(const struct timespec& ts);
struct timespec timespecFromFileTime(const FILETIME& ft);

// FILE_ATTRIBUTE_* of a host file: directory, read-only (no write bit at all),
// hidden (a name starting with '.'), else normal.
LHW32_API DWORD attributesFromStat(const struct stat& st, std::string_view name);
bool isReadOnly(const struct stat& st);
// The birth time of a file (by descriptor when `fd` >= 0, else by host path) when the
// file system keeps one, else `fallback` (the modification time).
FILETIME creationTimeOf(int fd, const std::string& hostPath, const struct timespec& fallback);

// Open handles of this process: share checks between them.
struct FileIdentity {
    dev_t dev;
    ino_t ino;
};

// Access of an open file, reduced to what share checks and I/O look at.
enum AccessBits : DWORD { kAccessRead = 1, kAccessWrite = 2, kAccessDelete = 4, kAccessAppendOnly = 8 };
DWORD normaliseAccess(DWORD desiredAccess);

// An open file or folder behind a handle of kind File. The destructor (run when
// CloseHandle has removed the handle and the last user lets go) closes the
// descriptor, leaves the share table and deletes a delete-on-close file.
class FileObject : public HandleObject {
public:
    FileObject(int fd, DWORD access, DWORD share, FileIdentity id, std::string hostPath, bool directory);
    ~FileObject() override;
    int fd() const { return fd_; }
    DWORD access() const { return access_; }
    bool canRead() const { return access_ & kAccessRead; }
    bool canWrite() const { return access_ & kAccessWrite; }
    bool isDirectory() const { return directory_; }
    const std::string& hostPath() const { return hostPath_; }
    void setDeleteOnClose() { deleteOnClose_ = true; }
    // Checks the share modes of this process's other handles of the file and,
    // when they allow this one, enters it in the share table.
    bool admit();

private:
    int fd_;
    DWORD access_;
    DWORD share_;
    FileIdentity id_;
    std::string hostPath_;
    bool directory_;
    bool deleteOnClose_ = false;
    bool admitted_ = false;
};
// True when some open handle of the file was opened without FILE_SHARE_DELETE,
// so deleting or renaming it must fail with ERROR_SHARING_VIOLATION.
bool openWithoutShareDelete(const FileIdentity& id);
// True when some open handle of the file denies opening it with `access`
// (GENERIC_READ/GENERIC_WRITE bits as normalised by the file code).
bool openDeniesAccess(const FileIdentity& id, DWORD access);
// True when some open handle of the file was opened with DELETE access.
bool openWithDeleteAccess(const FileIdentity& id);
// True while a file mapping object of the file exists.
bool fileIsMapped(const FileIdentity& id);

// Writes `data` to `hostPath` through a temporary file in the same folder that is
// renamed over the old file, so a failure leaves the old file as it was. The
// file keeps the old file's mode (0666 less the umask for a new file). Answers
// 0 or the Windows error.
DWORD writeFileAtomically(const std::string& hostPath, std::string_view data);
// Reads a whole file. nullopt with the Windows error in `error` when it cannot.
std::optional<std::string> readWholeFile(const std::string& hostPath, DWORD& error);

// Copies a string into a caller's buffer as the Windows "A" calls do: the
// length without the zero when it fits, else the size needed with the zero.
DWORD copyOutString(const std::string& s, DWORD size, LPSTR buf);

// The layer's own data folder ($XDG_DATA_HOME/lumenharbor, or ~/.local/share/lumenharbor),
// host path; created (with its parents) when `create` is set.
std::string layerDataFolder(bool create);
// The Windows folder (host path under the layer's data), created.
std::string windowsFolderHost();

// Host path of the private per-user temp folder (see GetTempPathA), or nullopt.
std::optional<std::string> privateTempFolder();

// The user's home folder ($HOME, else the password database).
std::string homeFolder();

// Creates a folder and its missing parents with the given mode; true when it exists afterwards.
bool makeFolders(const std::string& hostPath, mode_t mode);

}  // namespace lh::win32
