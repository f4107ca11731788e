/*
 * Gives the thumbnail caches their folder on disk and the file steps they are built on: reads and
 * writes at an offset, replacement of a whole file, write times, and the match between Windows
 * paths and host paths. A replacement fills a scratch file and renames it over the target only
 * after everything is written and flushed. Both write-time look-ups count in the same units, so a
 * stamp taken by one can be compared with the other.
 */
#include "Album_p.h"
#include "CacheFormat.h"

#include "paths_p.h"
#include "win32/file.h"
#include "win32/shell.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace album {

std::string cacheFolder() {
    char base[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, base);
    std::string path = base;
    // CreateDirectoryA makes one level at a time, so each must exist before the next is added. The
    // third ends in a backslash, so the version text becomes a folder of its own below it.
    for (const char* level : {"\\Brelvix", "\\Brelvix Lumenharbor 5", "\\Cache\\", kCacheVersion}) {
        path += level;
        if (!PathIsDirectoryA(path.c_str()))
            CreateDirectoryA(path.c_str(), nullptr);
    }
    return path + "\\";
}

bool readAt(HANDLE file, uint64_t offset, void* buffer, size_t n) {
    bool failed = false;
    return readAt(file, offset, buffer, n, &failed);
}

// Returns false both on an error and when the file ends early, but sets *failed only on an error.
// The flag is never cleared here, so one flag can cover a series of reads.
bool readAt(HANDLE file, uint64_t offset, void* buffer, size_t n, bool* failed) {
    LARGE_INTEGER at;
    at.QuadPart = int64_t(offset);
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) {
        *failed = true;
        return false;
    }
    auto* p = static_cast<uint8_t*>(buffer);
    while (n > 0) {
        DWORD got = 0;
        // ReadFile counts in 32 bits, so a large read goes in steps of at most 1 GiB; 2.5 GiB
        // takes at least three.
        const DWORD ask = DWORD(std::min<size_t>(n, 1u << 30));
        if (!ReadFile(file, p, ask, &got, nullptr)) {
            *failed = true;
            return false;
        }
        if (got == 0)
            return false;
        p += got;
        n -= got;
    }
    return true;
}

bool writeAt(HANDLE file, uint64_t offset, const void* buffer, size_t n) {
    LARGE_INTEGER at;
    at.QuadPart = int64_t(offset);
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN))
        return false;
    const auto* p = static_cast<const uint8_t*>(buffer);
    while (n > 0) {
        DWORD put = 0;
        const DWORD ask = DWORD(std::min<size_t>(n, 1u << 30));
        if (!WriteFile(file, p, ask, &put, nullptr) || put == 0)
            return false;
        p += put;
        n -= put;
    }
    return true;
}

uint64_t fileSize(HANDLE file) {
    LARGE_INTEGER size;
    return GetFileSizeEx(file, &size) ? uint64_t(size.QuadPart) : 0;
}

bool replaceFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    return replaceFileWith(path, [&](HANDLE h) { return bytes.empty() || writeAt(h, 0, bytes.data(), bytes.size()); });
}

bool replaceFileWith(const std::string& path, const std::function<bool(HANDLE)>& fill) {
    const std::string scratch = path + ".new";
    HANDLE h = CreateFileA(scratch.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool written = fill(h) && FlushFileBuffers(h);
    // The handle was opened without sharing, so the rename below would fail while it is open.
    CloseHandle(h);
    if (!written || !MoveFileExA(scratch.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(scratch.c_str());
        return false;
    }
    return true;
}

// Gives all ones on failure. regularFileWriteTime never exceeds the largest signed 64-bit value,
// so such a stamp matches no picture.
uint64_t lastWriteTime(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &info))
        return ~uint64_t(0);
    return uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32 | info.ftLastWriteTime.dwLowDateTime;
}

// Sets *time and *seen only for a regular file. A modification time of 1 s and 500 ns after 1970
// gives 10000000 + 5 + 116444736000000000 = 116444736010000005.
bool regularFileWriteTime(const char* path, uint64_t* time, SeenFile* seen, const std::string& hostGuess) {
    struct stat st;
    // Found at the guess, the path leads there too: each component exists as written.
    if (hostGuess.empty() || stat(hostGuess.c_str(), &st) != 0) {
        const auto host = lh::win32::toHostPath(path);
        if (!host || stat(host->c_str(), &st) != 0)
            return false;
    }
    if (!S_ISREG(st.st_mode))
        return false;
    // In 100-ns steps since 1601, none before.
    const int64_t t = int64_t(st.st_mtim.tv_sec) * 10000000 + st.st_mtim.tv_nsec / 100 + 116444736000000000LL;
    *time = uint64_t(std::max<int64_t>(t, 0));
    if (seen) {
        seen->path = path;
        seen->regular = true;
        seen->status = st;
    }
    return true;
}

bool regularFileWriteTime(const char* path, uint64_t* time) { return regularFileWriteTime(path, time, nullptr, {}); }

namespace {
bool g_hostPathGuess = true;
}  // namespace

void setHostPathGuess(bool enabled) { g_hostPathGuess = enabled; }
bool hostPathGuess() { return g_hostPathGuess; }

std::string exactHostFolder(const std::string& folder) {
    std::string f = folder;
    // Stops at three characters, so a drive root such as "C:\" keeps its backslash.
    while (f.size() > 3 && f.back() == '\\')
        f.pop_back();
    const auto full = lh::win32::fullWindowsPath(f.c_str());
    const auto host = full ? lh::win32::toHostPath(full->c_str()) : std::nullopt;
    // The host path must translate back to exactly the same Windows path; otherwise the empty
    // result makes callers take the full path translation.
    if (!host || host->empty() || host->back() == '/' || lh::win32::toWindowsPath(*host) != *full)
        return {};
    struct stat st;
    return stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? *host : std::string();
}

// Accepts names that can be appended to a host folder unchanged. Windows drops a trailing dot or
// space, and a separator would lead out of the folder, so these are refused.
bool isPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.back() == '.' || name.back() == ' ')
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || std::strchr("<>:\"|?*\\/", c))
            return false;
    return true;
}

}  // namespace album
