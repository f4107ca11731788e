/*
 * Keeps the template albums, the .fls files that list the designs of a content folder together
 * with a picture of each. TemplateAlbumOf maps a calendar type and orientation to an album file
 * and its content folder. RecordTemplateAlbumPosition has BuildTemplateAlbum create that album
 * when it is absent, then looks the template up in it and stores its index as the album's
 * position. The order of the records follows ContentFiles, which sorts by name.
 */
#include "calendar/CalendarAlbums.h"

#include "ContentAlbum.h"
#include "calendar/CalendarDates.h"
#include "calendar/CalendarDocument.h"
#include "orlo/OrloDLL.h"
#include "project_engine/ProjectDialogs.h"
#include "project_engine/ProjectFolders.h"
#include "support/Paths.h"

#include <algorithm>
#include <string>
#include <vector>

namespace calendar {

namespace {

bool fileExists(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The per-user "Projects\Calendar\" folder the albums live in.
std::string albumFolder() {
    char ini[MAX_PATH] = "";
    GetProjectsIniPath(ini);
    std::string folder = ini;
    // Keeps the INI path up to and including its last backslash, then adds the subfolder. Without
    // a backslash, npos + 1 wraps to 0 and the kept part is empty.
    folder = folder.substr(0, folder.rfind('\\') + 1) + "Calendar\\";
    CreateFolderChain(folder.c_str());
    return folder;
}

// The picture a template's record shows: its "Thumb" picture, else the file.
HGLOBAL recordPicture(const std::string& path) {
    char source[MAX_PATH] = "";
    folivra::AlbumThumbSource(path.c_str(), source);
    HGLOBAL picture = OrloOpenFile(source, 0, 0);
    // The file itself is tried only when the thumbnail source was a different path, so one failed
    // file is not opened twice.
    if (!picture && path != source)
        picture = OrloOpenFile(path.c_str(), 0, 0);
    return picture;
}

std::string iniPath() {
    char ini[MAX_PATH] = "";
    GetModuleIniPath(ini);
    return ini;
}

}  // namespace

// `folder` must end in a backslash because the mask is appended directly. Names sort byte by byte,
// so "10.vlf" comes before "2.vlf". No match gives an empty list.
std::vector<std::string> ContentFiles(const std::string& folder, const char* mask) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found{};
    HANDLE h = FindFirstFileA((folder + mask).c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.emplace_back(found.cFileName);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

// A nonzero `landscape` means "Land" here. A type that is neither twelve-month nor yearly is
// treated as monthly, so a monthly landscape calendar gets "Monthly_Land.fls" and "Monthly\Land\".
TemplateAlbum TemplateAlbumOf(int type, int landscape) {
    char content[MAX_PATH] = "";
    GetCalendarContentFolder(content);
    TemplateAlbum album;
    if (type == kTwelveMonth) {
        album.file = "12month.fls";
        album.folder = std::string(content) + "12Month\\Thumb\\";
    } else {
        const char* kind = type == kYearly ? "Yearly" : "Monthly";
        album.file = std::string(kind) + "_" + (landscape ? "Land" : "Port") + ".fls";
        album.folder = std::string(content) + kind + "\\" + (landscape ? "Land" : "Port") + "\\";
    }
    album.path = albumFolder() + album.file;
    return album;
}

int BuildTemplateAlbum(const char* albumPath, const char* folder, int twelveMonth) {
    std::string from = folder ? folder : "";
    if (!from.empty() && from.back() != '\\')
        from += '\\';
    const std::vector<std::string> names = ContentFiles(from, twelveMonth ? "*.jpg" : "*.vlf");
    // With no design to list, the album is neither opened nor saved, and the caller finds no new
    // file.
    if (names.empty())
        return 0;
    folivra::ContentAlbum album;
    album.Open(albumPath);
    int added = 0;
    for (const std::string& name : names) {
        const std::string path = from + name;
        HGLOBAL picture = recordPicture(path);
        // A file whose picture can't be opened gets no record, so album positions count records
        // and not files in the folder.
        if (!picture)
            continue;
        HGLOBAL record = folivra::ContentAlbum::MakeItem(picture, path.c_str(), "", 1, 1, 1);
        GlobalFree(picture);
        if (record && album.AddItem(record) >= 0)
            ++added;
    }
    album.Save(albumPath);
    return added;
}

int RecordTemplateAlbumPosition(int type, int landscape, const char* templatePath, void (*notify)(int type)) {
    if (!templatePath || !*templatePath)
        return 0;
    const TemplateAlbum where = TemplateAlbumOf(type, landscape);
    if (!fileExists(where.path)) {
        // CalendarPreviewSource::Load reads this entry to find the album, under the same file name
        // as key.
        WritePrivateProfileStringA("FILEPATH", where.file.c_str(), where.path.c_str(), iniPath().c_str());
        BuildTemplateAlbum(where.path.c_str(), where.folder.c_str(), type == kTwelveMonth);
    }
    folivra::ContentAlbum album;
    if (!album.Open(where.path.c_str()))
        return 0;
    std::string item = templatePath;
    if (type == kTwelveMonth) {
        // The design's thumbnail stands for its twelve templates.
        char design[MAX_PATH] = "";
        // A path outside the twelve-month designs has no thumbnail to look for. It still counts as
        // handled, but no position is stored.
        if (!DesignOfTemplate(templatePath, design))
            return 1;
        // "12Month\Rose\3.VLF" gives the design "Rose" and so "12Month\Thumb\Rose.jpg", the form
        // in which BuildTemplateAlbum stored the paths.
        item = where.folder + design + ".jpg";
    }
    const int index = album.FindPath(item.c_str());
    // A template that is not in the album leaves the stored position as it was, and `notify` is
    // not called. The result is 1 either way, so it does not tell whether a position was written.
    if (index >= 0) {
        folivra::WriteAlbumPos(index, where.file.c_str());
        if (notify)
            notify(type);
    }
    return 1;
}

}  // namespace calendar
