// Special folders over the XDG folders, the Windows folders, shell path tests;
// opening targets, starting programs and the texts of system error codes.
#include "file_p.h"
#include "win32/shell.h"
#include "win32/memory.h"
#include "win32/process.h"
#include "win32/system.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lh::win32 {

namespace {

// A value that doesn't start with a slash is ignored, which covers an empty one as well, so a
// relative setting can't make the result depend on the current directory. The fallback then counts
// as if the variable were not set.
std::string envFolder(const char* name, const std::string& fallback) {
    if (const char* v = std::getenv(name); v && v[0] == '/')
        return v;
    return fallback;
}

std::string configHome() { return envFolder("XDG_CONFIG_HOME", homeFolder() + "/.config"); }

// A user folder: $XDG_<key>_DIR, else its entry in user-dirs.dirs, else ~/<name>.
std::string userFolder(const std::string& key, const char* name) {
    // The sources are tried in order and the first absolute path wins. With the key MUSIC the
    // variable is XDG_MUSIC_DIR, looked up first in the environment and then as a line of the same
    // name in the file.
    std::string var = "XDG_" + key + "_DIR";
    if (const char* v = std::getenv(var.c_str()); v && v[0] == '/')
        return v;
    // A file that can't be opened needs no check of its own: the first getline fails, the loop is
    // skipped and the default under the home folder is used.
    std::ifstream in(configHome() + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        // The comparison takes in the equals sign, so a longer variable name with the same
        // beginning doesn't match. It also starts at column 0, so commented-out or indented lines
        // are passed over.
        if (line.compare(0, var.size() + 1, var + "=") != 0)
            continue;
        std::string value = line.substr(var.size() + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Only a leading $HOME/ is expanded. Six characters are compared but five are cut, which
        // keeps the slash: with the home folder /home/u, "$HOME/Music" becomes /home/u plus
        // /Music. An entry that is neither this nor absolute is skipped, and the search goes on
        // with the next line.
        if (value.compare(0, 6, "$HOME/") == 0)
            return homeFolder() + value.substr(5);
        if (!value.empty() && value[0] == '/')
            return value;
    }
    return homeFolder() + "/" + name;
}

struct Folder {
    std::string host;
    // Settings, data and cache folders use 0700, so that a newly made one is closed to other
    // users. The mode has no effect on a folder that already exists.
    mode_t mode;  // for creating it
};

// The host folder of a special folder, or nullopt for one without a file-system path.
std::optional<Folder> specialFolder(int csidl) {
    // The number must arrive without its CSIDL flag bits, since the cases compare it whole; lookup
    // strips them first. CSIDL_DESKTOP and CSIDL_PERSONAL share their folder with the file-system
    // variant of the same place.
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
        // GetSystemDirectoryA answers 0 on failure and the needed size when the buffer is too
        // small, so only a count from 1 to below the buffer size means that the buffer holds a
        // whole path. Anything else ends as a folder without a path.
        auto host = n && n < sizeof system ? toHostPath(system) : std::nullopt;
        if (!host)
            return std::nullopt;
        return Folder{*host, 0777};
    }
    default:
        return std::nullopt;  // virtual folders and unknown numbers
    }
}

// The two callers translate these into their own error styles. Missing means that the folder is
// known but not on disk, NoPath that the number has no folder here, and Failed that creating it
// failed or its path is too long.
enum class Lookup { Found, Missing, NoPath, Failed };

// Resolves a special folder to its Windows path, creating it when asked.
Lookup lookup(int csidl, bool create, bool verify, std::string& out) {
    // Emptied first, so that each outcome but Found leaves an empty string. The callers copy it
    // out without looking at the result and rely on this.
    out.clear();
    auto folder = specialFolder(csidl & ~CSIDL_FLAG_MASK);
    if (!folder)
        return Lookup::NoPath;
    struct stat st;
    // stat follows symbolic links, so a link to a folder counts as the folder. A plain file in
    // that place counts as not existing.
    bool exists = stat(folder->host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (!exists && create && !makeFolders(folder->host, folder->mode))
        return Lookup::Failed;
    // Without create and without verify, a folder that doesn't exist still gets its path and the
    // answer Found. That is how CSIDL_FLAG_DONT_VERIFY takes effect.
    if (!exists && !create && verify)
        return Lookup::Missing;
    std::string path = toWindowsPath(folder->host);
    if (path.size() >= kMaxWindowsPath)
        return Lookup::Failed;  // refused rather than cut short
    out = path;
    return Lookup::Found;
}

// Copies the terminating zero too and knows nothing of the target's size. The callers therefore
// refuse paths of kMaxWindowsPath characters or more beforehand, and the caller's buffer must hold
// that many.
void copyPath(const std::string& path, LPSTR out) { std::memcpy(out, path.c_str(), path.size() + 1); }

// Resolves "." and ".." in a path without looking at the disk; ".." stops at the root.
std::string canonical(const std::string& path) {
    // The prefix is the part that ".." can never remove: a drive, a leading backslash or both. For
    // "C:\a\..\..\b" it is "C:\"; a is pushed and popped, the second ".." finds nothing to pop,
    // and the result is "C:\b".
    std::string prefix;
    std::size_t start = 0;
    if (path.size() >= 2 && path[1] == ':')
        start = 2;
    if (start < path.size() && path[start] == '\\')
        ++start;
    prefix = path.substr(0, start);
    std::vector<std::string> parts;
    std::size_t i = start;
    // The bound includes path.size() so that the last part, which has no backslash after it, goes
    // through the same code. There j becomes the size and i ends one past it, which stops the
    // loop.
    while (i <= path.size()) {
        std::size_t j = path.find('\\', i);
        if (j == std::string::npos)
            j = path.size();
        std::string part = path.substr(i, j - i);
        if (part == "..") {
            // Empty parts and "." are dropped in the branch below, so doubled backslashes inside
            // the path shrink to one.
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out = prefix;
    // The prefix brings its own backslash if it has one, so a separator goes only between parts. A
    // drive-relative "C:a\b" thus stays relative.
    for (std::size_t k = 0; k < parts.size(); ++k)
        out += (k ? "\\" : "") + parts[k];
    // A closing backslash is kept only when parts remain; otherwise the root "C:\" would come out
    // with two.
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
    // Creation can be asked for by the argument or by the flag inside the number; either is
    // enough.
    bool create = fCreate || (csidl & CSIDL_FLAG_CREATE);
    Lookup r = lookup(csidl, create, true, path);
    // Done before the result is checked, so on failure the caller's buffer holds an empty string
    // and not old content.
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
    // The create flag and the don't-verify flag travel inside csidl. A missing folder answers
    // S_FALSE, which passes a SUCCEEDED test although the buffer is then empty, so callers that
    // need the path must compare with S_OK.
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
    // The null test comes first and short-circuits. Files and folders both count, since the test
    // is only whether attributes can be read.
    return pszPath && GetFileAttributesA(pszPath) != INVALID_FILE_ATTRIBUTES;
}

BOOL WINAPI PathAppendA(LPSTR pszPath, LPCSTR pszMore) {
    if (!pszPath || !pszMore)
        return FALSE;
    // All work is done on copies, so a refusal for length leaves the caller's path as it was.
    std::string path = pszPath;
    std::string more = pszMore;
    // Leading backslashes are removed so that the second path is always taken as relative to the
    // first: "C:\a" with "\b" gives "C:\a\b". With an empty first path, "\b" becomes plain "b".
    while (!more.empty() && more[0] == '\\')
        more.erase(0, 1);
    if (!path.empty() && path.back() != '\\' && !more.empty())
        path += '\\';
    // Joining before resolving lets ".." in the second path climb into the first: "C:\a" with
    // "..\b" gives "C:\b". The length is checked afterwards, so a long join that shrinks enough
    // still passes.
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
    // The true answer is the attribute bit itself and not 1, so callers must test for nonzero and
    // not compare with TRUE.
    return (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) ? FILE_ATTRIBUTE_DIRECTORY : FALSE;
}

}  // extern "C"

// ---- programs, addresses and system messages ----

namespace lh::win32 {

namespace {

// Atomic because one thread may set the hook while another is inside ShellExecuteA. Null means
// that no hook is set.
std::atomic<LHSHELLEXECUTEHOOK> shellExecuteHook{nullptr};

// A URL-like target: a scheme of two or more characters and a colon ("C:" is a drive).
bool isAddress(const std::string& target) {
    auto colon = target.find(':');
    // A colon at position 1 is a drive, so "C:\x" is a path, while "mailto:x" has its colon at
    // position 6 and is an address.
    if (colon == std::string::npos || colon < 2)
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        char c = target[i];
        // Digits, plus, minus and dot are allowed from the second character on, as in the URI
        // syntax; the first must be a letter.
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i && ((c >= '0' && c <= '9') || c == '+' ||
                                                                              c == '-' || c == '.'));
        if (!ok)
            return false;
    }
    return true;
}

// Starts a command line; answers a ShellExecute code.
uintptr_t startLine(const std::string& line, LPCSTR directory) {
    // CreateProcessA takes a writable command line, so it gets a private copy and not the caller's
    // const string.
    std::string buf = line;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, buf.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        directory && *directory ? directory : nullptr, &si, &pi)) {
        DWORD e = GetLastError();
        // Zero stands for every other failure and is no final answer: the caller replaces it with
        // the code that suits its own case.
        return e == ERROR_DIRECTORY ? SE_ERR_PNF : e == ERROR_ACCESS_DENIED ? SE_ERR_ACCESSDENIED : 0;
    }
    // Closing the handles doesn't end the program. Nobody waits for it here, and keeping them open
    // would leak two handles for each start.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // ShellExecute reports success with a value above 32; the exact number carries no meaning.
    return 42;
}

struct SystemText {
    DWORD code;
    const char* text;
};

// Our texts for the error codes the layer sets.
constexpr SystemText kSystemTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "The function is not available here."},
    {ERROR_FILE_NOT_FOUND, "The file could not be found."},
    {ERROR_PATH_NOT_FOUND, "The folder could not be found."},
    {ERROR_TOO_MANY_OPEN_FILES, "Too many files are open."},
    {ERROR_ACCESS_DENIED, "Access was refused."},
    {ERROR_INVALID_HANDLE, "The handle is not valid."},
    {ERROR_NOT_ENOUGH_MEMORY, "There is not enough memory to finish this."},
    {ERROR_BAD_FORMAT, "The file is not a program that can be started."},
    {ERROR_INVALID_DATA, "The data are not valid."},
    {ERROR_OUTOFMEMORY, "There is not enough memory to finish this."},
    {ERROR_INVALID_DRIVE, "The drive could not be found."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_PROTECT, "The medium is write-protected."},
    {ERROR_NOT_READY, "The drive is not ready."},
    {ERROR_SHARING_VIOLATION, "The file is in use by another program."},
    {ERROR_LOCK_VIOLATION, "A part of the file is locked by another program."},
    {ERROR_HANDLE_EOF, "The end of the file was reached."},
    {ERROR_HANDLE_DISK_FULL, "The disk is full."},
    {ERROR_NOT_SUPPORTED, "This request is not supported."},
    {ERROR_FILE_EXISTS, "The file already exists."},
    {ERROR_INVALID_PARAMETER, "A parameter is not valid."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not available here."},
    {ERROR_INSUFFICIENT_BUFFER, "The buffer is too small for the data."},
    {ERROR_INVALID_NAME, "The file name, folder name or volume label is not valid."},
    {ERROR_MOD_NOT_FOUND, "The library could not be found."},
    {ERROR_PROC_NOT_FOUND, "The library does not offer the function asked for."},
    {ERROR_NEGATIVE_SEEK, "The position would lie before the start of the file."},
    {ERROR_DIR_NOT_EMPTY, "The folder is not empty."},
    {ERROR_BAD_PATHNAME, "The path is not valid."},
    {ERROR_ALREADY_EXISTS, "A file or folder of that name already exists."},
    {ERROR_ENVVAR_NOT_FOUND, "The environment variable is not set."},
    {ERROR_FILENAME_EXCED_RANGE, "The file name or path is too long."},
    {ERROR_MORE_DATA, "More data are available."},
    {ERROR_NO_MORE_ITEMS, "There are no more items."},
    {ERROR_DIRECTORY, "The folder name is not valid."},
    {ERROR_NOT_OWNER, "The lock is not held by the caller."},
    {ERROR_MR_MID_NOT_FOUND, "There is no text for this message number."},
    {ERROR_INVALID_ADDRESS, "The memory address is not valid."},
    {ERROR_ARITHMETIC_OVERFLOW, "The result is too large."},
    {ERROR_NOACCESS, "The memory could not be reached."},
    {ERROR_BADDB, "The settings store is damaged."},
    {ERROR_BADKEY, "The settings key is not valid."},
    {ERROR_CANTOPEN, "The settings key could not be opened."},
    {ERROR_CANTREAD, "The settings key could not be read."},
    {ERROR_CANTWRITE, "The settings key could not be written."},
    {ERROR_INVALID_FLAGS, "The flags are not valid."},
    {ERROR_KEY_DELETED, "The settings key was deleted."},
    {ERROR_DLL_INIT_FAILED, "The library could not start."},
    {ERROR_INVALID_WINDOW_HANDLE, "The window handle is not valid."},
    {ERROR_INVALID_MENU_HANDLE, "The menu handle is not valid."},
    {ERROR_INVALID_CURSOR_HANDLE, "The cursor handle is not valid."},
    {ERROR_INVALID_HOOK_HANDLE, "The hook handle is not valid."},
    {ERROR_CANNOT_FIND_WND_CLASS, "The window class could not be found."},
    {ERROR_WINDOW_OF_OTHER_THREAD, "The window belongs to another thread."},
    {ERROR_CLASS_ALREADY_EXISTS, "The window class already exists."},
    {ERROR_CLASS_DOES_NOT_EXIST, "The window class does not exist."},
    {ERROR_CLASS_HAS_WINDOWS, "The window class still has windows."},
    {ERROR_INVALID_INDEX, "The index is not valid."},
    {ERROR_NOT_CHILD_WINDOW, "The window is not a child window."},
    {ERROR_INVALID_THREAD_ID, "The thread number is not valid."},
    {ERROR_RESOURCE_DATA_NOT_FOUND, "The file holds no resource data."},
    {ERROR_RESOURCE_TYPE_NOT_FOUND, "The file holds no resource of that type."},
    {ERROR_RESOURCE_NAME_NOT_FOUND, "The file holds no resource of that name."},
    {ERROR_RESOURCE_LANG_NOT_FOUND, "The file holds no resource in that language."},
    {ERROR_INVALID_PIXEL_FORMAT, "The pixel format is not valid."},
};

// Searches the table from the top, so with equal codes the first entry would win. Null tells
// FormatMessageA that there is no text for the code.
const char* systemText(DWORD code) {
    for (auto& t : kSystemTexts)
        if (t.code == code)
            return t.text;
    return nullptr;
}

// Expands %1..%99, %n, %0 and %% of a message; false for an insert that cannot be filled.
bool expandInserts(const std::string& in, DWORD flags, va_list* args, std::string& out) {
    bool ignore = flags & FORMAT_MESSAGE_IGNORE_INSERTS;
    for (std::size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        // A percent sign at the very end has nothing to introduce and is copied as it is.
        if (c != '%' || i + 1 >= in.size()) {
            out += c;
            continue;
        }
        char d = in[i + 1];
        // "%0" ends the message at once: whatever follows is dropped, a closing line break
        // included.
        if (d == '0')
            return true;
        if (d == 'n') {
            out += "\r\n";
            ++i;
            continue;
        }
        // Any other character after the percent sign stands for itself, so "%%" gives "%" and "%!"
        // gives "!". This and "%n" apply even when inserts are ignored.
        if (d < '1' || d > '9') {
            out += d;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        int number = 0;
        // At most two digits are read, so "%123" is insert 12 followed by a plain "3". The number
        // is at least 1, because the first digit was tested above.
        while (j < in.size() && in[j] >= '0' && in[j] <= '9' && j < i + 3)
            number = number * 10 + (in[j++] - '0');
        std::size_t end = j;
        std::string format;
        // An optional format stands between exclamation marks. For "%1!s!" at position 0, end
        // moves from 2 to 5 and the format is "s". A missing closing mark fails the whole message,
        // even when inserts are ignored.
        if (end < in.size() && in[end] == '!') {
            auto close = in.find('!', end + 1);
            if (close == std::string::npos)
                return false;
            format = in.substr(end + 1, close - end - 1);
            end = close + 1;
        }
        if (ignore) {
            out += in.substr(i, end - i);
        } else {
            // Only strings can be inserted, since value is read as a string pointer below; a
            // number format such as "d" is refused before an argument is touched.
            if (!args || (!format.empty() && format != "s"))
                return false;
            LPCSTR value;
            if (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) {
                // With this flag the caller passes an array of pointer-sized values in place of a
                // va_list, so the number, counted from 1, serves directly as an index.
                value = reinterpret_cast<LPCSTR>(reinterpret_cast<const DWORD_PTR*>(args)[number - 1]);
            } else {
                va_list copy;
                // A va_list can only move forward, so each insert walks a fresh copy from the
                // first argument. That allows "%2 %1" and repeated inserts, and leaves the
                // caller's list where it was. Skipped arguments are read as pointers too.
                va_copy(copy, *args);
                for (int k = 1; k < number; ++k)
                    (void)va_arg(copy, LPCSTR);
                value = va_arg(copy, LPCSTR);
                va_end(copy);
            }
            out += value ? value : "";
        }
        // The loop's own increment then lands on the first character after the insert.
        i = end - 1;
    }
    return true;
}

}  // namespace

}  // namespace lh::win32

extern "C" {

void WINAPI LhSetShellExecuteHook(LHSHELLEXECUTEHOOK hook) { shellExecuteHook = hook; }

HINSTANCE WINAPI ShellExecuteA(HWND, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory,
                               INT nShowCmd) {
    auto answer = [](uintptr_t v) { return reinterpret_cast<HINSTANCE>(v); };
    std::string verb = lpOperation ? lpOperation : "";
    // A null or empty verb counts as "open", and "explore" is handled no differently.
    if (!verb.empty() && !namesEqualIgnoringCase(verb, "open") && !namesEqualIgnoringCase(verb, "explore"))
        return answer(SE_ERR_NOASSOC);
    if (!lpFile || !*lpFile)
        return answer(SE_ERR_FNF);
    // The hook is loaded once into a local, so clearing it meanwhile can't turn the call into one
    // through null. Its answer is returned unchanged and nothing below runs; the verb and the
    // empty-file checks above have already been made.
    if (LHSHELLEXECUTEHOOK hook = shellExecuteHook)
        return hook(lpOperation, lpFile, lpParameters, lpDirectory, nShowCmd);
    std::string target = lpFile;
    if (!isAddress(target)) {
        auto host = toHostPath(lpFile);
        struct stat st;
        if (!host || stat(host->c_str(), &st) != 0)
            return answer(SE_ERR_FNF);
        // A program is started itself, with the caller's parameters.
        if (S_ISREG(st.st_mode) && access(host->c_str(), X_OK) == 0) {
            // The line uses the caller's path and not the host path, because it goes to
            // CreateProcessA. Only the program name is quoted; the parameters are appended as
            // given, so the caller must have quoted them.
            std::string line = quoteArgument(lpFile);
            if (lpParameters && *lpParameters)
                line += std::string(" ") + lpParameters;
            uintptr_t r = startLine(line, lpDirectory);
            return answer(r ? r : SE_ERR_FNF);
        }
        // Documents, and folders too since they aren't regular files, are handed to xdg-open. It
        // is a host program, so it needs the host path; an address goes to it unchanged.
        target = *host;
    }
    uintptr_t r = startLine("xdg-open " + quoteArgument(target), lpDirectory);
    return answer(r ? r : SE_ERR_NOASSOC);
}

UINT WINAPI WinExecA(LPCSTR lpCmdLine, UINT) {
    if (!lpCmdLine || !*lpCmdLine)
        return ERROR_FILE_NOT_FOUND;
    std::string line = lpCmdLine;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        DWORD e = GetLastError();
        // WinExec reports errors as values below 32, so only a few codes are passed on. A refused
        // start is reported as a bad program file, and anything unexpected as a file not found.
        return e == ERROR_PATH_NOT_FOUND ? ERROR_PATH_NOT_FOUND
               : e == ERROR_ACCESS_DENIED ? ERROR_BAD_FORMAT
                                          : ERROR_FILE_NOT_FOUND;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // Any value above 31 means success to callers of WinExec.
    return 33;
}

DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD, LPSTR lpBuffer, DWORD nSize,
                            va_list* Arguments) {
    std::string message;
    // The string source is tested first and wins when both source flags are set. The message
    // number is then not used.
    if (dwFlags & FORMAT_MESSAGE_FROM_STRING) {
        if (!lpSource) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        message = static_cast<LPCSTR>(lpSource);
    } else if (dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) {
        const char* text = systemText(dwMessageId);
        if (!text) {
            SetLastError(ERROR_MR_MID_NOT_FOUND);
            return 0;
        }
        // The table texts carry no line break; it is added here, as callers of FormatMessage
        // expect one at the end of system messages.
        message = std::string(text) + "\r\n";
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string out;
    if (!expandInserts(message, dwFlags, Arguments, out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Only the full mask value has an effect: it strips the line breaks at the end, while those
    // inside the text stay. Other widths are ignored.
    if ((dwFlags & FORMAT_MESSAGE_MAX_WIDTH_MASK) == FORMAT_MESSAGE_MAX_WIDTH_MASK)
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
    if (!lpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // Here nSize is a minimum and not a limit: a text of 5 characters with nSize 0 gets 6
        // bytes, with nSize 100 it gets 100.
        std::size_t size = std::max<std::size_t>(nSize, out.size() + 1);
        HLOCAL h = LocalAlloc(LMEM_FIXED, size);
        auto* p = h ? static_cast<char*>(LocalLock(h)) : nullptr;
        if (!p) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        // In this mode lpBuffer is really the address of a pointer, which receives the new block.
        // The block then belongs to the caller, who frees it with LocalFree.
        std::memcpy(p, out.c_str(), out.size() + 1);
        *reinterpret_cast<LPSTR*>(lpBuffer) = p;
        return static_cast<DWORD>(out.size());
    }
    // The terminating zero must fit as well, so 10 characters need an nSize of 11. A text that is
    // too long is refused whole and the buffer stays untouched; the count returned on success
    // leaves the zero out.
    if (out.size() + 1 > nSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpBuffer, out.c_str(), out.size() + 1);
    return static_cast<DWORD>(out.size());
}

}  // extern "C"
