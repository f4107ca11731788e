// Special folders over the XDG folders, the Windows folders, shell path tests.
#include "file_p.h"
#include "win32/shell.h"
#include "win32/system.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace lh::win32 {

namespace {

std::string envFolder(const char* name, const std::string& fallback) {
    if (const char* v = std::getenv(name); v && v[0] == '/')
        return v;
    return fallback;
}

std::string configHome() { return envFolder("XDG_CONFIG_HOME", homeFolder() + "/.config"); }

// A user folder: $XDG_<key>_DIR, else its entry in user-dirs.dirs, else ~/<name>.
std::string userFolder(const std::string& key, const char* name) {
    std::string var = "XDG_" + key + "_DIR";
    if (const char* v = std::getenv(var.c_str()); v && v[0] == '/')
        return v;
    std::ifstream in(configHome() + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, var.size() + 1, var + "=") != 0)
            continue;
        std::string value = line.substr(var.size() + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.compare(0, 6, "$HOME/") == 0)
            return homeFolder() + value.substr(5);
        if (!value.empty() && value[0] == '/')
            return value;
    }
    return homeFolder() + "/" + name;
}

struct Folder {
    std::string host;
    mode_t mode;  // for creating it
};

// The host folder of a special folder, or nullopt for one without a file-system path.
std::optional<Folder> specialFolder(int csidl) {
    switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        return Folder{userFolder("DESKTOP", "Desktop"), 0777};
    case CSIDL_PERSONAL:
    case CSIDL_MYDOCUMENTS:
        return Folder{userFolder("DOCUMENTS", "Documents"), 0777};
    case CSIDL_MYPICTURES:
        return Folder{userFolder("PICTURES", "Pictures"), 0777};
    case CSIDL_MYMUSIC:
        return Folder{userFolder("MUSIC", "Music"), 0777};
    case CSIDL_MYVIDEO:
        return Folder{userFolder("VIDEOS", "Videos"), 0777};
    case CSIDL_TEMPLATES:
        return Folder{userFolder("TEMPLATES", "Templates"), 0777};
    case CSIDL_APPDATA:
        return Folder{configHome(), 0700};
    case CSIDL_LOCAL_APPDATA:
        return Folder{envFolder("XDG_DATA_HOME", homeFolder() + "/.local/share"), 0700};
    case CSIDL_INTERNET_CACHE:
        return Folder{envFolder("XDG_CACHE_HOME", homeFolder() + "/.cache"), 0700};
    case CSIDL_COMMON_APPDATA:
        return Folder{layerDataFolder(false) + "/common-appdata", 0700};
    case CSIDL_PROGRAM_FILES:
        return Folder{layerDataFolder(false) + "/Program Files", 0777};
    case CSIDL_FAVORITES:
        return Folder{layerDataFolder(false) + "/Favorites", 0700};
    case CSIDL_NETHOOD:
        return Folder{layerDataFolder(false) + "/NetHood", 0700};
    case CSIDL_RECENT:
        return Folder{layerDataFolder(false) + "/Recent", 0700};
    case CSIDL_PROGRAMS:
        return Folder{layerDataFolder(false) + "/Programs", 0700};
    case CSIDL_FONTS:
        return Folder{"/usr/share/fonts", 0755};
    case CSIDL_WINDOWS:
        return Folder{windowsFolderHost(), 0777};
    case CSIDL_SYSTEM: {
        char system[MAX_PATH];
        UINT n = GetSystemDirectoryA(system, sizeof system);
        auto host = n && n < sizeof system ? toHostPath(system) : std::nullopt;
        if (!host)
            return std::nullopt;
        return Folder{*host, 0777};
    }
    default:
        return std::nullopt;  // virtual folders and unknown numbers
    }
}

enum class Lookup { Found, Missing, NoPath, Failed };

// Resolves a special folder to its Windows path, creating it when asked.
Lookup lookup(int csidl, bool create, bool verify, std::string& out) {
    out.clear();
    auto folder = specialFolder(csidl & ~CSIDL_FLAG_MASK);
    if (!folder)
        return Lookup::NoPath;
    struct stat st;
    bool exists = stat(folder->host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (!exists && create && !makeFolders(folder->host, folder->mode))
        return Lookup::Failed;
    if (!exists && !create && verify)
        return Lookup::Missing;
    std::string path = toWindowsPath(folder->host);
    if (path.size() >= kMaxWindowsPath)
        return Lookup::Failed;  // refused rather than cut short
    out = path;
    return Lookup::Found;
}

void copyPath(const std::string& path, LPSTR out) { std::memcpy(out, path.c_str(), path.size() + 1); }

// Resolves "." and ".." in a path without looking at the disk; ".." stops at the root.
std::string canonical(const std::string& path) {
    std::string prefix;
    std::size_t start = 0;
    if (path.size() >= 2 && path[1] == ':')
        start = 2;
    if (start < path.size() && path[start] == '\\')
        ++start;
    prefix = path.substr(0, start);
    std::vector<std::string> parts;
    std::size_t i = start;
    while (i <= path.size()) {
        std::size_t j = path.find('\\', i);
        if (j == std::string::npos)
            j = path.size();
        std::string part = path.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out = prefix;
    for (std::size_t k = 0; k < parts.size(); ++k)
        out += (k ? "\\" : "") + parts[k];
    if (!path.empty() && path.back() == '\\' && !parts.empty())
        out += '\\';
    return out;
}

}  // namespace

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

BOOL WINAPI SHGetSpecialFolderPathA(HWND, LPSTR pszPath, int csidl, BOOL fCreate) {
    if (!pszPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string path;
    bool create = fCreate || (csidl & CSIDL_FLAG_CREATE);
    Lookup r = lookup(csidl, create, true, path);
    copyPath(path, pszPath);
    if (r == Lookup::Found)
        return TRUE;
    SetLastError(r == Lookup::Missing ? ERROR_FILE_NOT_FOUND : r == Lookup::NoPath ? ERROR_INVALID_PARAMETER
                                                                                   : ERROR_ACCESS_DENIED);
    return FALSE;
}

HRESULT WINAPI SHGetFolderPathA(HWND, int csidl, HANDLE, DWORD, LPSTR pszPath) {
    if (!pszPath)
        return E_INVALIDARG;
    std::string path;
    Lookup r = lookup(csidl, csidl & CSIDL_FLAG_CREATE, !(csidl & CSIDL_FLAG_DONT_VERIFY), path);
    copyPath(path, pszPath);
    switch (r) {
    case Lookup::Found:
        return S_OK;
    case Lookup::Missing:
        return S_FALSE;
    case Lookup::NoPath:
        return E_INVALIDARG;
    case Lookup::Failed:
        break;
    }
    return E_FAIL;
}

UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
    return copyOutString(toWindowsPath(windowsFolderHost()), uSize, lpBuffer);
}

BOOL WINAPI PathFileExistsA(LPCSTR pszPath) {
    return pszPath && GetFileAttributesA(pszPath) != INVALID_FILE_ATTRIBUTES;
}

BOOL WINAPI PathAppendA(LPSTR pszPath, LPCSTR pszMore) {
    if (!pszPath || !pszMore)
        return FALSE;
    std::string path = pszPath;
    std::string more = pszMore;
    while (!more.empty() && more[0] == '\\')
        more.erase(0, 1);
    if (!path.empty() && path.back() != '\\' && !more.empty())
        path += '\\';
    std::string result = canonical(path + more);
    if (result.size() >= kMaxWindowsPath)
        return FALSE;
    copyPath(result, pszPath);
    return TRUE;
}

BOOL WINAPI PathIsDirectoryA(LPCSTR pszPath) {
    if (!pszPath)
        return FALSE;
    DWORD a = GetFileAttributesA(pszPath);
    return (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) ? FILE_ATTRIBUTE_DIRECTORY : FALSE;
}

}  // extern "C"
