/*
 * Works out the folders and files a module uses: its own folder, the skin folder, the user data
 * folder and the settings paths. Results go into caller buffers of at least MAX_PATH bytes, or
 * into shared buffers that are filled on first use and then kept. The user data folder joins the
 * application data folder with the company, product and version of the host program, so the
 * version part count shapes it and the .ini path inside it. Paths that are too long are cut
 * without a report, and the cached state has no locking.
 */
#include "support/Paths.h"

#include "crt/crt.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char kCompanyName[] = "Brelvix";

char g_skinFolderName[MAX_PATH] = "";
char g_skinFolder[MAX_PATH] = "";
bool g_skinFolderResolved = false;
char g_setPath[MAX_PATH] = "Lumenharbor.set";
bool g_setResolved = false;
char g_iniPath[MAX_PATH] = "Lumenharbor.ini";
bool g_iniResolved = false;
int g_versionPartCount = 2;
bool g_shellFunctions = true;

void copyPath(char* out, const char* text) {
    lstrcpynA(out, text, MAX_PATH);
}

void appendPath(char* out, const char* text) {
    std::size_t have = std::strlen(out);
    if (have < MAX_PATH - 1)
        lstrcpynA(out + have, text, int(MAX_PATH - have));
}

// Exact existence: the name is never taken as a search pattern, so a Linux
// name holding '*' or '?' does not match some other entry.
bool exists(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

typedef BOOL(WINAPI* SpecialFolderPathFn)(HWND, LPSTR, int, BOOL);
typedef HRESULT(WINAPI* FolderPathFn)(HWND, int, HANDLE, DWORD, LPSTR);

// "\StringFileInfo\<lang><cp>\<name>" of the host program, for its first translation.
void hostVersionString(const char* name, char* out) {
    out[0] = '\0';
    char exe[MAX_PATH];
    if (!GetModuleFileNameA(nullptr, exe, MAX_PATH))
        return;
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(exe, &ignored);
    if (!size)
        return;
    std::string block(size, '\0');
    if (!GetFileVersionInfoA(exe, 0, size, block.data()))
        return;
    WORD* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translation), &length) ||
        length < 4)
        return;
    // The translation is a pair of WORDs, language then code page, which is why 4 bytes are
    // required above. 0x0409 and 0x04e4 give "\StringFileInfo\040904e4\ProductName".
    char query[128];
    std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\%s", translation[0], translation[1], name);
    char* value = nullptr;
    if (VerQueryValueA(block.data(), query, reinterpret_cast<LPVOID*>(&value), &length) && value)
        copyPath(out, value);
}

}  // namespace

void SetModuleSkinFolderName(const char* name) {
    copyPath(g_skinFolderName, name ? name : "");
    g_skinFolderResolved = false;
}

// The result ends in a backslash: "C:\a\b.exe" gives "C:\a\", and a path with neither drive nor
// folder gives "\".
void GetFolderOfPath(const char* fullPath, char* out) {
    char drive[MAX_PATH], dir[MAX_PATH];
    SplitPath(fullPath, drive, dir, nullptr, nullptr);
    char result[MAX_PATH * 2];
    std::snprintf(result, sizeof result, "%s%s", drive, dir);
    // Leaves at most 258 characters, so a missing backslash and the terminator still fit in 260.
    result[MAX_PATH - 2] = '\0';
    std::size_t n = std::strlen(result);
    if (n == 0 || result[n - 1] != '\\')
        appendPath(result, "\\");
    copyPath(out, result);
}

void GetModuleFolder(char* out) {
    // The address of anchor lies inside the module this code is linked into, so a DLL finds its
    // own folder and not the host program's. The reference count is unchanged, so there is no
    // handle to free.
    static const char anchor = 0;
    HMODULE self = nullptr;
    char file[MAX_PATH] = "";
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           &anchor, &self))
        GetModuleFileNameA(self, file, MAX_PATH);
    GetFolderOfPath(file, out);
}

// Built once and kept until SetModuleSkinFolderName clears the flag. The next call then rewrites
// the same buffer, which changes what earlier returned pointers show.
const char* GetModuleSkinFolder() {
    if (!g_skinFolderResolved) {
        GetModuleFolder(g_skinFolder);
        appendPath(g_skinFolder, g_skinFolderName);
        g_skinFolderResolved = true;
    }
    return g_skinFolder;
}

// No separator is added here, so a non-empty skin folder name must end in a backslash itself. The
// module folder already does.
void GetButtonFolder(char* out) {
    copyPath(out, GetModuleSkinFolder());
    appendPath(out, "BUTTON\\Default\\");
}

void GetAlbumFolder(char* out) {
    GetModuleFolder(out);
    appendPath(out, "fls\\");
}

// Unlike GetModuleFolder, the result has no backslash at the end: "C:\App\x.exe" gives "C:\App".
void GetExeFolder(char* out) {
    char exe[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    char* slash = std::strrchr(exe, '\\');
    if (slash)
        *slash = '\0';
    copyPath(out, exe);
}

int GetAppFolder(char* out) {
    if (!out)
        return 0;
    GetExeFolder(out);
    return 1;
}

int PathExists(const char* path) { return path && exists(path) ? 1 : 0; }

// Opens the file for reading, so a folder, or a file that can't be opened, counts as absent.
// PathExists asks just for the attributes.
int FileExists(const char* path) {
    if (!path)
        return 0;
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    CloseHandle(h);
    return 1;
}

const char* GetSetFilePath() {
    if (!g_setResolved) {
        ResolveSetPath(g_setPath);
        g_setResolved = true;
    }
    return g_setPath;
}

const char* GetIniFilePath() {
    if (!g_iniResolved) {
        // Must come before the resolve, because the count decides the version folder in the path.
        // It stays 3 afterwards for later calls.
        SetVersionPartCount(3);
        ResolveIniPath(g_iniPath);
        g_iniResolved = true;
    }
    return g_iniPath;
}

namespace {

// Keeps the file name and extension and swaps the folder: "x.ini" with "C:\Data" becomes
// "C:\Data\x.ini". The folder must come without a final backslash.
int resolveInFolder(char* buf, const char* folder) {
    char name[MAX_PATH], ext[MAX_PATH];
    SplitPath(buf, nullptr, nullptr, name, ext);
    char result[MAX_PATH * 3];
    std::snprintf(result, sizeof result, "%s\\%s%s", folder, name, ext);
    copyPath(buf, result);
    return 1;
}

}  // namespace

int ResolveSetPath(char* buf) {
    if (!buf)
        return 0;
    char folder[MAX_PATH];
    GetExeFolder(folder);
    return resolveInFolder(buf, folder);
}

int ResolveIniPath(char* buf) {
    if (!buf)
        return 0;
    char folder[MAX_PATH];
    GetUserDataFolder(folder);
    return resolveInFolder(buf, folder);
}

void SetVersionPartCount(int n) {
    if (n >= 1 && n <= 4)
        g_versionPartCount = n;
}

int GetVersionPartCount() { return g_versionPartCount; }

// The company, product and version folders are added only when GetSpecialFolder answers 0. With
// another code out keeps what that call left in it, and the result is still 1.
int BuildUserDataFolder(char* out) {
    if (!out)
        return 0;
    int found = GetSpecialFolder(out, CSIDL_APPDATA, 1);
    char product[MAX_PATH], version[MAX_PATH];
    GetProductName(product);
    GetProductVersion(version);
    CutVersionText(version);
    if (found == 0) {
        // out is also an argument of the format, so the text is built in a buffer of its own.
        char result[MAX_PATH * 4];
        std::snprintf(result, sizeof result, "%s\\%s\\%s\\%s", out, kCompanyName, product, version);
        copyPath(out, result);
        CreateFolderChain(out);
    }
    return 1;
}

int GetUserDataFolder(char* out) { return BuildUserDataFolder(out); }

int GetCompanyName(char* out) {
    if (!out)
        return 0;
    copyPath(out, kCompanyName);
    return 1;
}

int GetProductName(char* out) {
    if (!out)
        return 0;
    hostVersionString("ProductName", out);
    return 1;
}

int GetProductVersion(char* out) {
    if (!out)
        return 0;
    hostVersionString("ProductVersion", out);
    int n = g_versionPartCount;
    if (n >= 1 && n <= 3) {
        char separator = std::strchr(out, ',') ? ',' : '.';
        int seen = 0;
        for (char* p = out; *p; ++p)
            if (*p == separator && ++seen == n) {
                *p = '\0';
                break;
            }
    }
    return 1;
}

// Every character other than an ASCII letter, digit or space counts as a separator and turns into
// a dot, until the n-th one ends the text. With a count of 2, "1.2-beta" becomes "1.2"; with 3,
// "4, 2, 1" becomes "4. 2. 1".
void CutVersionText(char* text) {
    if (!text)
        return;
    int n = g_versionPartCount;
    int seen = 0;
    for (char* p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        bool keep = c == ' ' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (keep)
            continue;
        if (++seen == n) {
            *p = '\0';
            return;
        }
        *p = '.';
    }
}

// Returns 0 for a shell folder or a plain fallback, 1 for a fallback path it tried to create, 2
// for the program's folder, 3 for a fallback not created, and -1 for a null out or an id with no
// fallback.
int GetSpecialFolder(char* out, int csidl, int create) {
    if (!out)
        return -1;
    out[0] = '\0';
    SpecialFolderPathFn special = nullptr;
    FolderPathFn folder = nullptr;
    HMODULE lib = g_shellFunctions ? LoadLibraryA("Shell32.dll") : nullptr;
    if (lib)
        special = reinterpret_cast<SpecialFolderPathFn>(GetProcAddress(lib, "SHGetSpecialFolderPathA"));
    if (!special) {
        if (lib)
            FreeLibrary(lib);
        lib = g_shellFunctions ? LoadLibraryA("shfolder.dll") : nullptr;
        if (lib)
            folder = reinterpret_cast<FolderPathFn>(GetProcAddress(lib, "SHGetFolderPathA"));
    }

    int result = 0;
    if (special || folder) {
        auto ask = [&](int id) {
            if (special)
                special(nullptr, out, id, create);
            else
                folder(nullptr, id | CSIDL_FLAG_CREATE, nullptr, 0, out);
        };
        ask(csidl);
        if (csidl == CSIDL_COMMON_APPDATA && !out[0])
            ask(CSIDL_APPDATA);
        // Success is judged by out being filled, not by the codes the shell functions return.
        if (!out[0]) {
            if (csidl == CSIDL_APPDATA || csidl == CSIDL_LOCAL_APPDATA || csidl == CSIDL_COMMON_APPDATA) {
                GetWindowsDirectoryA(out, MAX_PATH);
                appendPath(out, "\\Application Data");
            } else if (csidl == CSIDL_PROGRAM_FILES) {
                copyPath(out, "c:\\Program Files");
            } else if (csidl == CSIDL_MYPICTURES) {
                if (create) {
                    GetSpecialFolder(out, CSIDL_PERSONAL, 1);
                    appendPath(out, "\\My Pictures");
                    CreateFolderChain(out);
                    result = 1;
                } else {
                    result = 3;
                }
            } else {
                result = -1;
            }
        }
    } else {
        if (csidl == CSIDL_PERSONAL) {
            copyPath(out, "C:\\My Documents");
            if (create) {
                CreateFolderChain(out);
                result = 1;
            } else {
                result = 3;
            }
        } else if (csidl == CSIDL_APPDATA || csidl == CSIDL_LOCAL_APPDATA || csidl == CSIDL_COMMON_APPDATA) {
            GetExeFolder(out);
            result = 2;
        } else if (csidl == CSIDL_MYPICTURES) {
            GetSpecialFolder(out, CSIDL_PERSONAL, create);
            appendPath(out, "\\My Pictures");
            if (create) {
                CreateFolderChain(out);
                result = 1;
            } else {
                result = 3;
            }
        } else {
            result = -1;
        }
    }
    // Released only now, because special and folder point into it.
    if (lib)
        FreeLibrary(lib);
    return result;
}

int GetMyDocumentsFolder(char* out, int create) {
    int r = GetSpecialFolder(out, CSIDL_PERSONAL, create);
    return r == 0 || r == 1 || r == 2 ? 1 : 0;
}

int GetMyPicturesFolder(char* out, int create) {
    int r = GetSpecialFolder(out, CSIDL_MYPICTURES, create);
    return r == 0 || r == 1 ? 1 : 0;
}

int SplitPath(const char* path, char* drive, char* dir, char* name, char* ext) {
    if (!path)
        return 0;
    // For "\\server\share\a.txt" drive gets "\" and dir gets "\server\share\", so drive plus dir
    // restores the start of the path. If drive is null, dir takes both backslashes.
    if (drive && path[0] == '\\' && path[1] == '\\') {
        copyPath(drive, "\\");
        _splitpath(path + 1, nullptr, dir, name, ext);
        return 1;
    }
    _splitpath(path, drive, dir, name, ext);
    return 1;
}

// Returns -1 for null or fewer than three characters, and -2 at the first folder that can't be
// made, leaving those already made.
int CreateFolderChain(const char* path) {
    if (!path)
        return -1;
    std::size_t length = std::strlen(path);
    if (length < 3)
        return -1;
    // Starts at 4 to pass over a root such as "C:\". For "C:\a\b" it tries "C:\a" at i = 4 and the
    // whole path at i = 6.
    for (std::size_t i = 4; i <= length; ++i) {
        if (i < length && path[i] != '\\')
            continue;
        std::string prefix(path, i);
        if (prefix.empty() || prefix.back() == '\\')
            continue;
        if (!exists(prefix.c_str()) && !CreateDirectoryA(prefix.c_str(), nullptr))
            return -2;
    }
    return 0;
}

// Returns 0 on failure too, which a caller can't tell from a full disk.
uint64_t GetDiskFreeBytes(const char* path) {
    if (!path || !path[0])
        return 0;
    char drive[MAX_PATH] = "";
    SplitPath(path, drive, nullptr, nullptr, nullptr);
    char root[MAX_PATH + 2];
    std::snprintf(root, sizeof root, "%s\\", drive);
    HMODULE kernel = LoadLibraryA("kernel32.dll");
    if (!kernel)
        return 0;
    typedef BOOL(WINAPI * FreeSpaceExFn)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
    typedef BOOL(WINAPI * FreeSpaceFn)(LPCSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD);
    uint64_t answer = 0;
    if (auto ex = reinterpret_cast<FreeSpaceExFn>(GetProcAddress(kernel, "GetDiskFreeSpaceExA"))) {
        ULARGE_INTEGER available{}, total{}, free{};
        if (ex(root, &available, &total, &free))
            answer = available.QuadPart;
    } else if (auto old = reinterpret_cast<FreeSpaceFn>(GetProcAddress(kernel, "GetDiskFreeSpaceA"))) {
        DWORD sectors = 0, bytes = 0, freeClusters = 0, clusters = 0;
        if (old(root, &sectors, &bytes, &freeClusters, &clusters))
            answer = DWORD(sectors * bytes * freeClusters);
    }
    FreeLibrary(kernel);
    return answer;
}

namespace support_testing {

void SetShellFolderFunctionsAvailable(bool available) { g_shellFunctions = available; }

// Restores the bare file names and the default part count. The skin folder name and the
// g_shellFunctions setting are kept.
void ResetPathCaches() {
    copyPath(g_setPath, "Lumenharbor.set");
    copyPath(g_iniPath, "Lumenharbor.ini");
    g_setResolved = g_iniResolved = g_skinFolderResolved = false;
    g_versionPartCount = 2;
}

}  // namespace support_testing
