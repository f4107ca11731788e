/*
 * Treats the folders directly inside "My Pictures" as collections: lists them, proposes and checks
 * names, and imports photos into one. An import checks the name first, then makes the folder, and
 * only then hands the photos to the copy job, so a refused name leaves the disk untouched. Nothing
 * is cached; the listing and the proposed name read the disk at each call.
 */
#include "Collections.h"

#include "AcquireSettings.h"
#include "GetPhotos.h"
#include "util/PathTests.h"
#include "win32.h"

#include <cstdio>
#include <cstring>

namespace browser {

namespace {

std::string folderOf(const char* myPictures) {
    std::string folder = myPictures ? myPictures : "";
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder;
}

}  // namespace

std::vector<std::string> ListCollections(const char* myPictures) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folderOf(myPictures) + "*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && std::strcmp(entry.cFileName, ".") &&
            std::strcmp(entry.cFileName, ".."))
            names.push_back(entry.cFileName);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return names;
}

std::string NewCollectionName(const char* myPictures, const char* base) {
    std::string folder = folderOf(myPictures);
    std::string name = base ? base : "";
    // With "Trip" and "Trip (1)" present, the first two tests succeed and "Trip (2)" is returned.
    for (int n = 1; n < 10000 && PathIsDirectoryA((folder + name).c_str()); ++n) {
        char numbered[MAX_PATH];
        std::snprintf(numbered, sizeof numbered, "%s (%d)", base ? base : "", n);
        name = numbered;
    }
    return name;
}

int CollectionNameLimit(const char* myPictures) {
    // A 30-character folder leaves 180 characters. A folder longer than 210 gives 0, which refuses
    // every name.
    int limit = 210 - static_cast<int>(myPictures ? std::strlen(myPictures) : 0);
    return limit < 0 ? 0 : limit;
}

int IsCleanCollectionName(const char* myPictures, const char* name) {
    if (!name || !*name || !std::strcmp(name, ".") || !std::strcmp(name, ".."))
        return 0;
    std::size_t length = std::strlen(name);
    if (static_cast<int>(length) > CollectionNameLimit(myPictures))
        return 0;
    // Windows drops trailing blanks and dots when it makes a folder, so such a name would end up
    // as a different one on disk.
    if (name[0] == ' ' || name[length - 1] == ' ' || name[length - 1] == '.')
        return 0;
    for (const char* p = name; *p; ++p)
        if (IsInvalidFileNameChar(static_cast<unsigned char>(*p)) || static_cast<unsigned char>(*p) < 32)
            return 0;
    return 1;
}

int ImportIntoCollection(const std::vector<std::string>& photos, const char* myPictures, const char* name, int* copied) {
    if (copied)
        *copied = 0;
    if (!IsCleanCollectionName(myPictures, name))
        return 0;
    std::string folder = folderOf(myPictures) + name + "\\";
    // The length test also ensures that the copy into the job's MAX_PATH buffer below cuts nothing
    // off.
    if (folder.size() >= MAX_PATH || !CreateFolderPath(folder.c_str()))
        return 0;
    ImportJob job;
    lstrcpynA(job.targetFolder, folder.c_str(), MAX_PATH);
    for (const std::string& photo : photos)
        job.Add(photo.c_str(), 1);
    int n = CopyCheckedPhotos(job, [](int, int) { return true; });
    if (copied)
        *copied = n;
    // Success means the folder was ready; `copied` tells how many photos arrived, which may be
    // fewer than were passed.
    return 1;
}

}  // namespace browser
