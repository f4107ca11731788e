// The drive table, Windows path resolution, the current directory and the
// drive queries.
#include "paths_p.h"

#include "drives_p.h"

#include "win32/file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace lh::win32 {

namespace {

// Translates between Windows paths and host paths, and answers the Win32 calls about the current
// directory and the drives. Input text first goes through completePath, which works on strings
// alone; toHostPath then takes the drive from driveTable and walks the components on disk, while
// toWindowsPath goes the other way by the longest matching drive root. The parsed drive list and
// the current directory are process-wide, each under its own mutex. currentDirectoryPath can enter
// driveTable while it holds the directory's mutex, so code holding the drive cache's mutex must
// not ask for the current directory.
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Empty pieces are dropped, so leading, trailing and doubled slashes vanish: "//a//b/" gives "a"
// and "b", and "/" gives an empty list. completePath relies on this when it glues a base and a
// rest together with an extra separator.
std::vector<std::string> splitHost(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string::npos)
            j = path.size();
        if (j > i)
            parts.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

// Lexically normalised absolute host path ("/a/./b/../c/" -> "/a/c").
std::string normaliseHost(const std::string& path) {
    std::vector<std::string> out;
    for (auto& p : splitHost(path)) {
        if (p == ".")
            continue;
        if (p == "..") {
            // A ".." at the root is swallowed, so "/../a" becomes "/a".
            if (!out.empty())
                out.pop_back();
            continue;
        }
        out.push_back(p);
    }
    std::string s;
    for (auto& p : out)
        s += "/" + p;
    return s.empty() ? "/" : s;
}

// The root is the one folder that already ends in '/', and appending another would give "//name".
std::string hostJoin(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::optional<Drive> parseDriveEntry(std::string entry) {
    auto eq = entry.find('=');
    // The '=' must be the second character, so the letter is exactly one character long. This also
    // turns away an empty entry, for which find answers npos.
    if (eq != 1 || !isLetter(entry[0]))
        return std::nullopt;
    Drive d{upperAscii(entry[0]), entry.substr(2), DriveKind::Fixed};
    if (d.letter == 'Z')
        return std::nullopt;
    // An optional ":type" suffix; a ':' that is followed by anything else stays part of the path.
    auto colon = d.root.rfind(':');
    // The last ':' decides. "E=/media/card:removable" loses its suffix, "C=/a:b/c" keeps the whole
    // path because "b/c" holds a '/', and an unknown word without a '/' rejects the entry.
    if (colon != std::string::npos) {
        std::string type = d.root.substr(colon + 1);
        bool known = true;
        if (type == "removable")
            d.kind = DriveKind::Removable;
        else if (type == "cdrom")
            d.kind = DriveKind::CdRom;
        else if (type == "fixed")
            d.kind = DriveKind::Fixed;
        else
            known = false;
        if (known)
            d.root.resize(colon);
        else if (type.find('/') == std::string::npos)
            return std::nullopt;  // "C=/x:floppy": an unknown type, not a path
    }
    // Tested after the suffix is cut, so "E=:removable" fails here with an empty root.
    if (d.root.empty() || d.root[0] != '/')
        return std::nullopt;
    d.root = normaliseHost(d.root);
    return d;
}

// The parsed form of LH_DRIVES, with the text it was parsed from kept in source to detect a
// change. The mutex guards the other fields.
struct DriveCache {
    std::mutex mutex;
    bool loaded = false;
    std::string source;
    std::vector<Drive> drives;
};

// Allocated once and never deleted, so the cache stays usable by code that still runs while static
// objects are destroyed at exit.
DriveCache& driveCache() {
    static DriveCache* cache = new DriveCache;
    return *cache;
}

std::vector<Drive> parseDrives(const std::string& spec) {
    std::vector<Drive> drives;
    std::size_t i = 0;
    // With <= an empty spec gets one pass over an empty entry, which parseDriveEntry rejects; the
    // loop ends because i becomes size + 1 after the last entry.
    while (i <= spec.size()) {
        std::size_t j = spec.find(';', i);
        if (j == std::string::npos)
            j = spec.size();
        if (auto d = parseDriveEntry(spec.substr(i, j - i))) {
            // The first entry for a letter wins and later ones are dropped, so letters stay unique
            // in the table.
            auto same = std::find_if(drives.begin(), drives.end(), [&](const Drive& x) { return x.letter == d->letter; });
            if (same == drives.end())
                drives.push_back(*d);
        }
        i = j + 1;
    }
    // Added whatever the variable says. Its root "/" contains every absolute host path, which is
    // what lets toWindowsPath find a drive for any path.
    drives.push_back(Drive{'Z', "/", DriveKind::Fixed});
    std::sort(drives.begin(), drives.end(), [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
    return drives;
}

// ---- the current directory (a full Windows path) ----

struct CurrentDirectory {
    std::mutex mutex;
    std::string path;  // empty until first used
};

CurrentDirectory& currentDirectory() {
    static CurrentDirectory* cd = new CurrentDirectory;
    return *cd;
}

// The answer is absolute even when getcwd fails, in which case it is "/". toWindowsPath depends on
// that: a relative answer would send it back here.
std::string hostWorkingFolder() {
    std::string buf(4096, '\0');
    if (!getcwd(buf.data(), buf.size()))
        return "/";
    buf.resize(std::strlen(buf.c_str()));
    return buf;
}

std::string currentDirectoryPath() {
    auto& cd = currentDirectory();
    std::lock_guard lock(cd.mutex);
    // Filled on first use from the host's working folder; afterwards only SetCurrentDirectoryA
    // changes it. The mutex is held across toWindowsPath, which must therefore not call
    // currentDirectoryPath, as the lock is not recursive.
    if (cd.path.empty())
        cd.path = toWindowsPath(hostWorkingFolder());
    return cd.path;
}

// Takes an unsigned char so that bytes of 0x80 and above, as in UTF-8 names, are not seen as
// negative and mistaken for control characters.
bool invalidNameChar(unsigned char c) {
    return c < 0x20 || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*' || c == ':';
}

// Finds the entry of `folder` whose name equals `name` ignoring case; when several
// do, the smallest in byte order, so the answer does not depend on directory order.
std::optional<std::string> findIgnoringCase(const std::string& folder, const std::string& name) {
    DIR* dir = opendir(folder.c_str());
    // A folder that cannot be opened counts as having no match, so toHostPath treats the component
    // as missing.
    if (!dir)
        return std::nullopt;
    std::optional<std::string> best;
    while (dirent* e = readdir(dir)) {
        std::string entry = e->d_name;
        // For "readme" in a folder with "Readme" and "README", the answer is "README", since 'E'
        // sorts before 'e'.
        if (namesEqualIgnoringCase(entry, name) && (!best || entry < *best))
            best = entry;
    }
    closedir(dir);
    return best;
}

}  // namespace

bool namesEqualIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperAscii(a[i]) != upperAscii(b[i]))
            return false;
    return true;
}

// Answers a copy, so callers can walk it without a lock. The cache holds just the entries from
// LH_DRIVES plus Z:; removable volumes are added to the copy after the lock is released, on each
// call, and so never get stuck in the cache.
std::vector<Drive> driveTable() {
    const char* env = std::getenv("LH_DRIVES");
    std::string spec = env ? env : "";
    auto& cache = driveCache();
    std::vector<Drive> drives;
    {
        std::lock_guard lock(cache.mutex);
        // The loaded flag is needed because an unset variable gives an empty spec, which equals
        // the initial source; without it the first call would skip parsing and Z: would be absent.
        if (!cache.loaded || cache.source != spec) {
            cache.drives = parseDrives(spec);
            cache.source = spec;
            cache.loaded = true;
        }
        drives = cache.drives;
    }
    // Mounted removable volumes take the letters LH_DRIVES leaves free.
    addRemovableDrives(drives);
    return drives;
}

std::optional<Drive> findDrive(char letter) {
    letter = upperAscii(letter);
    for (auto& d : driveTable())
        if (d.letter == letter)
            return d;
    return std::nullopt;
}

namespace {

// Turns any accepted spelling into "X:\a\b" by choosing a base and a rest, joining them and
// resolving the components. On failure it sets the last error and answers nullopt. With wildcards
// set, '*' and '?' pass as name characters.
std::optional<std::string> completePath(const char* windowsPath, bool wildcards) {
    if (!windowsPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    std::size_t len = std::strlen(windowsPath);
    // Checked on the input as well as on the result below, so a long path is refused even if its
    // ".." parts would shorten it.
    if (len >= kMaxWindowsPath) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return std::nullopt;
    }
    if (len == 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    std::string p(windowsPath, len);
    // From here on only '\' needs to be looked for, and "//server" is caught by the same test as
    // "\\server".
    std::replace(p.begin(), p.end(), '/', '\\');
    if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
        // Network and device paths have no place in the drive table.
        SetLastError(ERROR_BAD_PATHNAME);
        return std::nullopt;
    }

    std::string base;  // full path the relative part continues
    std::string rest;
    if (p.size() >= 2 && p[1] == ':' && isLetter(p[0])) {
        char drive = upperAscii(p[0]);
        rest = p.substr(2);
        if (!rest.empty() && rest[0] == '\\') {
            base = std::string(1, drive) + ":";
        } else {
            // "C:name": relative to the current directory when it is on that drive, else the root.
            std::string cwd = currentDirectoryPath();
            // With the current directory at "C:\work", "C:a" becomes "C:\work\a", while "D:a"
            // becomes "D:\a". No separate directory is remembered for each drive.
            base = upperAscii(cwd[0]) == drive ? cwd : std::string(1, drive) + ":";
        }
    } else if (p[0] == '\\') {
        // The first two characters are the current drive, such as "Z:", so "\a" starts at that
        // drive's root.
        base = currentDirectoryPath().substr(0, 2);
        rest = p;
    } else {
        base = currentDirectoryPath();
        rest = p;
    }

    std::vector<std::string> comps;
    for (auto& c : splitHost([&] {
             // The drive is left out here, so ".." cannot remove it: base "Z:\home" with rest
             // "..\..\x" splits into home, .., .., x and ends as "Z:\x". It also keeps the drive's
             // ':' away from the name check, which refuses that character.
             std::string b = base.substr(2) + "\\" + rest;
             std::replace(b.begin(), b.end(), '\\', '/');
             return b;
         }())) {
        if (c == ".")
            continue;
        if (c == "..") {
            if (!comps.empty())
                comps.pop_back();
            continue;
        }
        for (unsigned char ch : c) {
            if (invalidNameChar(ch) && !(wildcards && (ch == '*' || ch == '?'))) {
                SetLastError(ERROR_INVALID_NAME);
                return std::nullopt;
            }
        }
        comps.push_back(c);
    }
    // The separator after the drive is put in once, and the loop adds one only between components,
    // so an empty list gives "Z:\" and a longer one has no trailing '\'.
    std::string full = base.substr(0, 2) + "\\";
    for (std::size_t i = 0; i < comps.size(); ++i) {
        if (i)
            full += '\\';
        full += comps[i];
    }
    if (full.size() >= kMaxWindowsPath) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return std::nullopt;
    }
    return full;
}

}  // namespace

std::optional<std::string> fullWindowsPath(const char* windowsPath) { return completePath(windowsPath, false); }

std::optional<std::string> fullWindowsPathOfPattern(const char* windowsPath) { return completePath(windowsPath, true); }

std::pair<std::string, std::string> splitLastComponent(const std::string& fullPath) {
    auto slash = fullPath.rfind('\\');
    if (slash == std::string::npos)
        return {fullPath, ""};
    std::string folder = fullPath.substr(0, slash);
    // A bare "Z:" would mean the current directory on that drive, so the root keeps its separator:
    // "Z:\a" gives "Z:\" and "a".
    if (folder.size() == 2 && folder[1] == ':')
        folder += '\\';
    return {folder, fullPath.substr(slash + 1)};
}

// Succeeds for paths that do not exist, so a file about to be created can be named; callers that
// need an existing file must test the result. Existing components take the spelling found on disk,
// and from the first missing one on the caller's spelling is kept.
std::optional<std::string> toHostPath(const char* windowsPath) {
    auto full = fullWindowsPath(windowsPath);
    if (!full)
        return std::nullopt;
    auto drive = findDrive((*full)[0]);
    if (!drive) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    std::string host = drive->root;
    bool missing = false;  // once a component is missing, the rest cannot exist either
    // Skips the drive, ':' and '\' that fullWindowsPath always puts first.
    std::size_t i = 3;
    while (i < full->size()) {
        std::size_t j = full->find('\\', i);
        if (j == std::string::npos)
            j = full->size();
        std::string comp = full->substr(i, j - i);
        i = j + 1;
        std::string exact = hostJoin(host, comp);
        struct stat st;
        // lstat looks at the entry itself, so a symbolic link whose target is gone still counts as
        // present. The exact name is tried first, and the folder is read only when that fails.
        if (!missing && lstat(exact.c_str(), &st) != 0) {
            if (auto found = findIgnoringCase(host, comp))
                exact = hostJoin(host, *found);
            else
                missing = true;
        }
        host = exact;
    }
    return host;
}

std::string toWindowsPath(const std::string& hostPath) {
    std::string host = hostPath.empty() || hostPath[0] != '/' ? hostJoin(hostWorkingFolder(), hostPath) : hostPath;
    host = normaliseHost(host);
    const Drive* best = nullptr;
    auto drives = driveTable();
    for (auto& d : drives) {
        // The character after the prefix must be '/', or a drive at "/srv/c" would claim
        // "/srv/cd". On equal roots the earlier table entry stays, because only a longer root
        // replaces it.
        bool inside = d.root == "/" || host == d.root ||
                      (host.size() > d.root.size() && host.compare(0, d.root.size(), d.root) == 0 &&
                       host[d.root.size()] == '/');
        if (inside && (!best || d.root.size() > best->root.size()))
            best = &d;
    }
    // Skips the root and the '/' after it. When the host path is the root itself there is no such
    // '/', and min keeps substr within the string, giving "C:\".
    std::string rest = best->root == "/" ? host.substr(1) : host.substr(std::min(host.size(), best->root.size() + 1));
    std::replace(rest.begin(), rest.end(), '/', '\\');
    return std::string(1, best->letter) + ":\\" + rest;
}

}  // namespace lh::win32

using namespace lh::win32;

namespace {

// Copies s into buf when it fits (answering its length), else answers the size needed.
DWORD answerString(const std::string& s, DWORD size, LPSTR buf) {
    // For "Z:\home", 7 characters, a buffer of 8 is filled and the answer is 7; a buffer of 7 is
    // left untouched and the answer is 8. An answer below the buffer size therefore means success.
    if (!buf || size <= s.size())
        return static_cast<DWORD>(s.size() + 1);
    std::memcpy(buf, s.c_str(), s.size() + 1);
    return static_cast<DWORD>(s.size());
}

}  // namespace

extern "C" {

DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
    return answerString(currentDirectoryPath(), nBufferLength, lpBuffer);
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName) {
    auto full = fullWindowsPath(lpPathName);
    if (!full)
        return FALSE;
    auto host = toHostPath(full->c_str());
    if (!host)
        return FALSE;
    struct stat st;
    // toHostPath also answers for missing folders, so existence has to be tested here.
    if (stat(host->c_str(), &st) != 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    // Moves the whole process's host working folder too, so relative host paths and spawned
    // children follow. The stored path is replaced only after this succeeds, so a failure leaves
    // it as it was.
    if (chdir(host->c_str()) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    auto& cd = currentDirectory();
    std::lock_guard lock(cd.mutex);
    cd.path = *full;
    return TRUE;
}

DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart) {
    auto full = fullWindowsPathOfPattern(lpFileName);
    if (!full)
        return 0;
    // A trailing separator is kept, as Windows keeps it.
    std::size_t len = std::strlen(lpFileName);
    // completePath has refused null and empty input, so len is at least 1.
    char last = lpFileName[len - 1];
    if ((last == '\\' || last == '/') && full->back() != '\\')
        *full += '\\';
    DWORD r = answerString(*full, nBufferLength, lpBuffer);
    if (lpFilePart) {
        *lpFilePart = nullptr;
        // r is below the buffer size when the string fitted, but also for a null buffer with a
        // large size, hence the second test. A path ending in '\' has no file part and leaves the
        // pointer null.
        if (r < nBufferLength && lpBuffer && full->back() != '\\')
            *lpFilePart = lpBuffer + full->rfind('\\') + 1;
    }
    return r;
}

DWORD WINAPI GetLogicalDrives(void) {
    DWORD mask = 0;
    // Bit 0 is A:, so a table of C: and Z: gives (1 << 2) | (1 << 25).
    for (auto& d : driveTable())
        mask |= 1u << (d.letter - 'A');
    return mask;
}

DWORD WINAPI GetLogicalDriveStringsA(DWORD nBufferLength, LPSTR lpBuffer) {
    std::string list;
    for (auto& d : driveTable()) {
        list += d.letter;
        list += ":\\";
        list += '\0';
    }
    // The list ends with a second zero; the answer when it fits excludes that one.
    DWORD needed = static_cast<DWORD>(list.size() + 1);
    if (!lpBuffer || nBufferLength < needed)
        return needed;
    std::memcpy(lpBuffer, list.data(), list.size());
    lpBuffer[list.size()] = '\0';
    return static_cast<DWORD>(list.size());
}

UINT WINAPI GetDriveTypeA(LPCSTR lpRootPathName) {
    std::string root;
    if (!lpRootPathName) {
        root = currentDirectoryPath().substr(0, 3);
    } else {
        auto full = fullWindowsPath(lpRootPathName);
        if (!full)
            return DRIVE_NO_ROOT_DIR;
        // Only a root ("C:\", "C:", "\") names a drive; a deeper folder is no root.
        std::string s = lpRootPathName;
        std::replace(s.begin(), s.end(), '/', '\\');
        // The text as given is tested, because "C:" may complete to a deeper current directory
        // such as "C:\work"; the first three characters of the full path then give the root.
        bool isRoot = s == "\\" || (s.size() == 2 && s[1] == ':') || (s.size() == 3 && s[1] == ':' && s[2] == '\\');
        if (!isRoot)
            return DRIVE_NO_ROOT_DIR;
        root = full->substr(0, 3);
    }
    auto drive = findDrive(root[0]);
    if (!drive)
        return DRIVE_NO_ROOT_DIR;
    struct stat st;
    // A drive that is in the table but whose host folder is missing, such as an absent mount
    // point, is reported as having no root.
    if (stat(drive->root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return DRIVE_NO_ROOT_DIR;
    switch (drive->kind) {
    case DriveKind::Removable:
        return DRIVE_REMOVABLE;
    case DriveKind::CdRom:
        return DRIVE_CDROM;
    case DriveKind::Fixed:
        break;
    }
    return DRIVE_FIXED;
}

}  // extern "C"
