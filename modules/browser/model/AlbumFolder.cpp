// The album working folder: albums open as folders of shortcuts under the
// temp folder's "Albums".
#include "model/PathList.h"

#include "support/ModuleShell.h"
#include "util/ShellOps.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace browser {

namespace {

// Existence is tested by opening, without FILE_FLAG_BACKUP_SEMANTICS, so a folder of that name
// counts as absent.
bool fileExists(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

// ResolveShortcut works in place, so the path is first copied to a local buffer, cut to 259 bytes.
std::string resolved(const char* path) {
    char buffer[MAX_PATH];
    lstrcpynA(buffer, path, MAX_PATH);
    ResolveShortcut(buffer);
    return buffer;
}

}  // namespace

// `albumFolder` must end in a separator, because the shortcut's name is appended to it directly.
// The result is 1 on every path, even when no shortcut is made.
int PathList::AddShortcut(const char* target, const char* albumFolder, int warn) {
    if (!target || !target[0] || !albumFolder || !albumFolder[0])
        return 1;
    std::string t(target);
    size_t slash = t.find_last_of("\\/:");
    std::string name = slash == std::string::npos ? t : t.substr(slash + 1);
    size_t dot = name.rfind('.');
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    if (!PathIsDirectoryA(albumFolder))
        CreateDirectoryA(albumFolder, nullptr);
    // A target that is itself a shortcut keeps its stem: "cat.jpg" gives "Shortcut to cat.lnk",
    // but "cat.lnk" gives "cat.lnk".
    const std::string base = lstrcmpiA(ext.c_str(), ".lnk") == 0 ? stem : "Shortcut to " + stem;
    std::string candidate = std::string(albumFolder) + base + ".lnk";
    const std::string wanted = resolved(target);
    // Taken names are tried in turn as base.lnk, base_0.lnk, base_1.lnk. One that already resolves
    // to the same target ends the search, so a photo gets no second shortcut.
    for (int counter = 0; fileExists(candidate); ++counter) {
        if (lstrcmpiA(resolved(candidate.c_str()).c_str(), wanted.c_str()) == 0) {
            if (warn) {
                char format[MAX_PATH] = "", caption[MAX_PATH] = "", text[2 * MAX_PATH] = "";
                ResLibrary::LoadString(7012, format, MAX_PATH);
                ResLibrary::LoadString(51, caption, MAX_PATH);
                std::snprintf(text, sizeof text, format, wanted.c_str());
                MessageBoxA(g_BrowserFrame, text, caption, MB_OK);
            }
            return 1;
        }
        char numbered[MAX_PATH * 2];
        std::snprintf(numbered, sizeof numbered, "%s_%d", base.c_str(), counter);
        candidate = std::string(albumFolder) + numbered + ".lnk";
        // Past the longest path no free name can be made.
        if (candidate.size() >= MAX_PATH)
            return 1;
    }
    // The loop checks only the names it numbers, so a first name that is too long is caught here.
    if (candidate.size() < MAX_PATH)
        CreateShortcut(target, candidate.c_str());
    return 1;
}

int IsInAlbumsFolder(const char* path) {
    if (!path)
        return 0;
    // The added backslash lets the Albums folder itself match, since `root` ends in one.
    std::string p(path);
    if (p.empty() || p.back() != '\\')
        p += '\\';
    char temp[MAX_PATH] = "";
    DWORD n = GetTempPathA(MAX_PATH, temp);
    // A result of MAX_PATH or more is the size needed, and the buffer then holds no path.
    if (n == 0 || n >= MAX_PATH)
        return 0;
    std::string root = std::string(temp) + "Albums\\";
    return p.find(root) != std::string::npos ? 1 : 0;
}

}  // namespace browser
