// ".prj" project files and their companion folders (the project C:\Books\Trip.prj
// keeps its own pictures in C:\Books\Trip). Record layout: ProjectRecords.h.
//
// Saving is all or nothing: the writer puts the new file and every picture it
// owns in scratch names beside the project ("Trip.prj.saving~",
// "Trip.saving~"), checks them, and only then swaps them in by renames; the
// old project is deleted last. A failed save leaves the old project as it was
// and no scratch file behind; a save cut short (a crash) is finished or
// undone the next time the project is opened (RecoverProjectSave), so an open
// finds the old or the new project whole.
//
// Readers take project files as outside bytes: every count and offset is
// checked against the file; a file entry can only name a file inside the
// companion folder when it is owned ('cur ', one plain name), and crafted
// entries read as missing files.
#pragma once

#include "project_engine/ProjectRecords.h"
#include "win32.h"

#include <functional>

#include <memory>
#include <string>
#include <vector>

class LayerInfoList;

// Resolves an entry against the project path: 'abs ' the name, 'app ' the
// program folder and the name, 'cur ' the companion folder and the name.
// Empty for other tags, an empty project path, a 'cur ' name that is not one
// plain file name, and an owned entry that is not 'cur '.
std::string ResolveProjectFileEntry(const ProjectFileEntry& entry, const char* projectPath);
// The companion folder of a project path (the path without its extension).
std::string ProjectCompanionFolder(const char* projectPath);
// True for one plain file name: no separator, no drive, not "." or "..".
bool IsPlainFileName(const char* name);

class ProjectFileWriter {
public:
    ProjectFileWriter(const char* path, int moduleId, bool thumbnails, bool copyFiles);
    ~ProjectFileWriter();
    ProjectFileWriter(const ProjectFileWriter&) = delete;
    ProjectFileWriter& operator=(const ProjectFileWriter&) = delete;

    // False once anything failed; the save then ends without touching the
    // old project.
    bool ok() const { return ok_ && file_ != INVALID_HANDLE_VALUE; }

    void SetSettings(const ProjectSettings* settings);
    // 1 on success, 0 when the page image cannot be read or a write failed.
    // With `calendarLayout` (calendar files) the page record is the 304-byte
    // one naming that layout file ('abs '; an empty name for none).
    int WritePage(HGLOBAL page, const LayerInfoList* list, int pageNumber, int preview, int keepImages,
                  const char* calendarLayout = nullptr);
    // Page n (1-based) of the project at `source` as this file's page.
    int CopyPage(const char* source, int sourcePage, int newPageNumber, int preview);
    // Writes the file table and header, checks every owned file and swaps the
    // new project in; 1 on success. On failure nothing of the old project has
    // changed and the scratch files are gone.
    int Close();
    // Saves the thumbnail of page p and appends its entry; its index, or 0.
    int AddThumbnail(HGLOBAL picture, int pageNumber, int preview);
    // Index of the first entry of that name (case-insensitive), or -1.
    int FindEntry(const char* name) const;

    int EntryCount() const { return int(entries_.size()); }
    const ProjectFileEntry& Entry(int index) const { return entries_[index]; }

private:
    bool writeBytes(const void* data, std::size_t size);
    bool writeAt(uint32_t offset, const void* data, std::size_t size);
    int appendEntry(const ProjectFileEntry& entry);
    int findOrAppend(const std::string& path);
    std::string scratchPathOf(const char* name) const;
    int copyThumbnail(const std::string& from, int pageNumber, int preview);
    int appendThumbnailEntry(const char* name, int preview);
    bool storeLayerAsImage(const LayeredImage& page, int index, const LayerInfoList* list, int* fileIndex);
    void discard();
    bool commit();

    bool ok_ = true;
    bool thumbnails_;
    bool copyFiles_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    int pageCount_ = 0;
    uint32_t offset_ = 0;
    std::string path_;          // the project file
    std::string companion_;     // its companion folder
    std::string scratchFile_;   // where the new file is written
    std::string scratchFolder_;  // where its owned files are written
    int imageCounter_ = 1;
    std::vector<ProjectFileEntry> entries_;
    ProjectSettings settings_;
    uint32_t moduleId_;
    bool closed_ = false;
};

// Finishes or undoes a save of the project at `path` that was cut short.
void RecoverProjectSave(const char* path);

// Readers. Each opens the file, reads it, closes it again.
bool ReadProjectHeader(const char* path, ProjectFileHeader* header);
int GetProjectPageCount(const char* path);
bool ReadProjectSettings(const char* path, ProjectSettings* settings);
int ReadProjectFileCount(const char* path);
// Page n (1-based) as a new page image owned by the caller; `list`, when
// given, gets one node per loaded layer. Null on failure.
HGLOBAL LoadProjectPage(const char* path, LayerInfoList* list, int page);
HGLOBAL LoadPageThumbnail(const char* path, int page);
HGLOBAL LoadProjectPreview(const char* path);
// The photos of the photo slots of all pages into `paths` (capacity entries
// of MAX_PATH bytes); `numbers`, when given, gets field 2 of owned ones.
// Answers how many were listed, never more than `capacity`.
int ListProjectPhotos(const char* path, char (*paths)[MAX_PATH], int* numbers, int capacity);
// The same list of a module whose photo slots `isSlot` names, with the place
// of every owned photo decided by `owned`: its layer name in, the path out
// (MAX_PATH bytes, preset empty).
using OwnedPhotoRule = std::function<void(const char* layerName, char* out)>;
int ListProjectPhotos(const char* path, char (*paths)[MAX_PATH], int capacity, int (*isSlot)(const char* name),
                      const OwnedPhotoRule& owned);
// Calendar files: the layout file of page n resolved into `buffer` (MAX_PATH).
bool ReadCalendarPageFile(const char* path, char* buffer, int page);
// Deletes the owned files (plain names inside the companion folder only) and
// the project file; DeleteProjectAndFolder also the emptied companion folder.
int DeleteProjectFiles(const char* path);
int DeleteProjectAndFolder(const char* path);

// Path `index` of the photo list handed to the project module into `buffer`;
// 1, or 0 without a list or outside it.
int GetHandedPhotoPath(int index, char* buffer);
// How many photos the project manager handed over; -1 without a list.
int HandedPhotoCount();

// What the loader opens files with; tests and fuzz targets stand in for the
// utility library. Null restores it.
struct ProjectFileAccess {
    bool (*exists)(const char* path);
    HGLOBAL (*openImage)(const char* path);
};
void SetProjectFileAccess(const ProjectFileAccess* access);
