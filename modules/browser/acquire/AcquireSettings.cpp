/*
 * Keeps the acquisition's storage choices in one shared record, loads and saves it through a
 * section of the settings file, and checks a target folder before photos go there. Reading
 * replaces an unknown format or a missing folder, so later code need not test for them again.
 * Until that first read the record is empty, and its users load it themselves. The target check
 * makes missing folders with the same path walk that is offered on its own.
 */
#include "AcquireSettings.h"

#include "support/Paths.h"
#include "util/BrowserFolders.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace browser {

namespace {

constexpr const char* kSection = "Share Module";
const char* const kFormats[] = {"BMP", "JPEG", "TIF", "PNG"};

void myPictures(char* out) {
    char folder[MAX_PATH] = "";
    GetMyPicturesPath(folder);
    std::size_t n = std::strlen(folder);
    // Appended only while both the backslash and the terminator fit into the buffer.
    if (n && folder[n - 1] != '\\' && n + 1 < MAX_PATH) {
        folder[n] = '\\';
        folder[n + 1] = '\0';
    }
    lstrcpynA(out, folder, MAX_PATH);
}

}  // namespace

int CreateFolderPath(const char* folder) {
    std::string path = folder ? folder : "";
    // Stops at three characters, so a root such as "C:\" keeps its backslash.
    while (path.size() > 3 && path.back() == '\\')
        path.pop_back();
    if (path.size() < 2)
        return 0;
    // Starts behind the drive root and stops at each backslash and at the end: "C:\a\b" is made as
    // "C:\a" (i = 4), then "C:\a\b" (i = 6). A parent has to exist before its child can be
    // created.
    for (std::size_t i = 3; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '\\')
            continue;
        std::string part = path.substr(0, i);
        if (!PathIsDirectoryA(part.c_str()) && !CreateDirectoryA(part.c_str(), nullptr))
            return 0;
    }
    return 1;
}

AcquireSettings& ModuleAcquireSettings() {
    static AcquireSettings settings;
    return settings;
}

void ReadAcquireSettings(AcquireSettings* s) {
    if (!s)
        return;
    const char* ini = GetIniFilePath();
    GetPrivateProfileStringA(kSection, "Extend", "", s->Extend, MAX_PATH, ini);
    GetPrivateProfileStringA(kSection, "FilePath", "", s->FilePath, MAX_PATH, ini);
    if (!s->FilePath[0] || !PathFileExistsA(s->FilePath))
        myPictures(s->FilePath);
    bool known = false;
    for (const char* format : kFormats)
        known = known || !lstrcmpiA(s->Extend, format);
    if (!known)
        lstrcpynA(s->Extend, "JPEG", MAX_PATH);
    GetPrivateProfileStringA(kSection, "Prefix", "", s->Prefix, MAX_PATH, ini);
    s->UseCustomName = static_cast<int>(GetPrivateProfileIntA(kSection, "UseCustomName", 1, ini));
    s->UseTodayDate = static_cast<int>(GetPrivateProfileIntA(kSection, "UseTodayDate", 1, ini));
}

void WriteAcquireSettings(const AcquireSettings& s) {
    const char* ini = GetIniFilePath();
    WritePrivateProfileStringA(kSection, "Extend", s.Extend, ini);
    WritePrivateProfileStringA(kSection, "FilePath", s.FilePath, ini);
    WritePrivateProfileStringA(kSection, "Prefix", s.Prefix, ini);
    WritePrivateProfileStringA(kSection, "UseCustomName", s.UseCustomName ? "1" : "0", ini);
    WritePrivateProfileStringA(kSection, "UseTodayDate", s.UseTodayDate ? "1" : "0", ini);
}

// The answer points to a constant, never to `stored`, so it stays valid when the record changes.
const char* ShownFormat(const char* stored) {
    for (const char* format : kFormats)
        if (stored && !std::strcmp(stored, format))
            return format;
    return "JPEG";
}

void FormatTodayDate(char* buffer, const SYSTEMTIME* day) {
    if (!buffer)
        return;
    SYSTEMTIME now;
    if (!day) {
        GetLocalTime(&now);
        day = &now;
    }
    std::snprintf(buffer, 8, "%02u_%02u", static_cast<unsigned>(day->wMonth) % 100u,
                  static_cast<unsigned>(day->wDay) % 100u);
}

int CheckAcquireTarget(const AcquireNaming& naming, int* created) {
    if (created)
        *created = 0;
    std::size_t folder = std::strlen(naming.folder);
    // An empty prefix counts as 10 characters. With that and "JPEG", a folder of 242 characters
    // gives 242 + 10 + 4 + 3 = 259 and passes; one of 243 gives 260 and is refused.
    std::size_t prefix = naming.prefix[0] ? std::strlen(naming.prefix) : 10;
    if (folder < 2 || folder + prefix + std::strlen(naming.format) + 3 >= MAX_PATH)
        return 0;
    if (!PathIsDirectoryA(naming.folder)) {
        // A path that exists without being a directory is a file in the way, so no folder can be
        // made there.
        if (PathFileExistsA(naming.folder) || !CreateFolderPath(naming.folder))
            return 0;
        if (created)
            *created = 1;
        return 1;
    }
    return IsFolderWritable(naming.folder);
}

}  // namespace browser
