// The private per-user temp folder and unique temporary file names.
//
// GetTempPathA answers LH_TEMP_DIR when set (unless it names /tmp itself or the
// root), else "lumenharbor-<uid>" under
// $XDG_RUNTIME_DIR (when it is a folder of this user) or /tmp. The folder is
// created with mode 0700 and checked on every call: it must be a real folder
// (no symbolic link) owned by this user, and its mode is narrowed to 0700. When
// someone else holds that name, a fresh folder made by mkdtemp takes its place
// for the rest of the process. The shared /tmp itself is never answered.
#include "file_p.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace lh::win32 {

namespace {

bool ownedFolder(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

// Makes sure `path` is this user's private folder; creates it when missing.
bool makePrivate(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
    if (ok && (st.st_mode & 077))
        ok = fchmod(fd, 0700) == 0;
    close(fd);
    return ok;
}

std::string baseFolder() {
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && run[0] == '/' && ownedFolder(run))
        return run;
    return "/tmp";
}

// Whether a folder is the shared temporary folder or the root, which are never answered.
bool sharedFolder(const std::string& path) {
    auto real = [](const std::string& p) {
        char* r = realpath(p.c_str(), nullptr);
        std::string out = r ? r : p;
        std::free(r);
        while (out.size() > 1 && out.back() == '/')
            out.pop_back();
        return out;
    };
    std::string r = real(path);
    return r == "/" || r == real("/tmp");
}

std::mutex& tempMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

std::string& fallbackFolder() {
    static std::string* f = new std::string;
    return *f;
}

}  // namespace

// Host path of the private temp folder, or nullopt (with the last error) when none can be made.
std::optional<std::string> privateTempFolder() {
    std::lock_guard lock(tempMutex());
    std::string base;
    std::string wanted;
    if (const char* env = std::getenv("LH_TEMP_DIR"); env && env[0] == '/' && !sharedFolder(env)) {
        wanted = env;
        while (wanted.size() > 1 && wanted.back() == '/')
            wanted.pop_back();
        auto slash = wanted.rfind('/');
        base = slash == 0 ? "/" : wanted.substr(0, slash);
        makeFolders(base, 0700);
    } else {
        base = baseFolder();
        wanted = base + "/lumenharbor-" + std::to_string(geteuid());
    }
    if (makePrivate(wanted))
        return wanted;
    std::string& fallback = fallbackFolder();
    if (!fallback.empty() && makePrivate(fallback))
        return fallback;
    std::string templ = base + "/lumenharbor-" + std::to_string(geteuid()) + "-XXXXXX";
    if (mkdtemp(templ.data()) && makePrivate(templ)) {
        fallback = templ;
        return fallback;
    }
    SetLastError(ERROR_ACCESS_DENIED);
    return std::nullopt;
}

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
    auto host = privateTempFolder();
    if (!host)
        return 0;
    std::string path = toWindowsPath(*host);
    if (path.back() != '\\')
        path += '\\';
    if (path.size() >= kMaxWindowsPath) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return 0;
    }
    return copyOutString(path, nBufferLength, lpBuffer);
}

UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
    if (!lpPathName || !lpTempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string folder = lpPathName;
    if (folder.empty() || (folder.back() != '\\' && folder.back() != '/'))
        folder += '\\';
    std::string prefix = lpPrefixString ? std::string(lpPrefixString).substr(0, 3) : std::string();
    auto nameFor = [&](UINT n) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", n & 0xFFFFu);
        return folder + prefix + hex + ".TMP";
    };
    // Room for the longest name: prefix, four digits and ".TMP".
    if (folder.size() + prefix.size() + 8 >= kMaxWindowsPath) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    // The folder must be there, also when no file is made (uUnique given).
    DWORD attributes = GetFileAttributesA(*lpPathName ? lpPathName : ".");
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    if (uUnique) {
        std::string name = nameFor(uUnique);
        std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
        SetLastError(ERROR_SUCCESS);
        return uUnique;
    }
    static std::atomic<unsigned> counter{static_cast<unsigned>(std::time(nullptr) ^ (getpid() << 4))};
    for (unsigned tries = 0; tries < 0xFFFF; ++tries) {
        UINT n = counter.fetch_add(1) & 0xFFFFu;
        if (n == 0)
            continue;
        std::string name = nameFor(n);
        HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            handles().remove(h, HandleKind::File);
            std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
            SetLastError(ERROR_SUCCESS);
            return n;
        }
        DWORD e = GetLastError();
        if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS && e != ERROR_SHARING_VIOLATION)
            return 0;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

}  // extern "C"
