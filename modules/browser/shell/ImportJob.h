// The photos the get-photos wizard found, collected for the transfer: one
// ImportItem per photo with its checked flag, each referring to an entry of
// an album of the album cache (or to a bare path). The job owns its items and,
// through them, the albums they were read from: an album is closed when the
// last of its neighbouring items goes.
#pragma once

#include "qim/qimalbum.h"
#include "win32.h"

#include <cstdint>
#include <vector>

namespace browser {

// The form in which the wizard hands a photo to a new item.
struct ImportItemRecord {
    HGLOBAL picture = nullptr;  // a packed DIB, or null
    int32_t checked = 1;
    char title[MAX_PATH] = "";
    char path[MAX_PATH] = "";
    Album* album = nullptr;
    int32_t index = 0;
};

class ImportItem : public ImportItemRecord {
public:
    explicit ImportItem(const ImportItemRecord& record);
    // 1 when a thumbnail was made from the picture; without a picture, 1 when one exists.
    virtual int MakeThumbnail();
    virtual ~ImportItem();
    ImportItem(const ImportItem&) = delete;
    ImportItem& operator=(const ImportItem&) = delete;

    // Asks the album cache once for the entry's thumbnail; later calls answer the kept result.
    int LoadContent();

    int32_t contentLoaded = 0;
    HGLOBAL thumbnail = nullptr;
    int32_t thumbWidth = 0, thumbHeight = 0;
    int32_t contentResult = 0;
};

class ImportJob {
public:
    ImportJob() = default;
    virtual ~ImportJob();
    ImportJob(const ImportJob&) = delete;
    ImportJob& operator=(const ImportJob&) = delete;

    // Takes the item (0 for null): it gets the job's thumbnail size; a checked one becomes current.
    int Add(ImportItem* item);
    // An item of a bare path (no album), checked or not.
    int Add(const char* path, int checked);
    ImportItem* GetAt(int n) const;
    int Count() const { return static_cast<int>(items_.size()); }
    // Deletes item n; its album is closed unless a neighbour refers to it too.
    int RemoveAt(int n);
    int Clear();
    int RemoveUnchecked();
    int AnyChecked() const { return CountChecked() > 0; }
    int CountChecked() const;
    void SetAllChecked(int flag);

    int32_t thumbWidth = 0, thumbHeight = 0;
    int32_t currentIndex = -1;
    char targetFolder[MAX_PATH] = "";
    // What the last transfer achieved: photos copied (-1 none yet) and copies that failed.
    int copiedCount = -1;
    int failedCount = 0;

private:
    std::vector<ImportItem*> items_;
};

}  // namespace browser

namespace browser_testing {
// Replaces the album cache's close call seen by import jobs (null restores it).
void SetImportAlbumCloser(void (*closer)(Album*));
}  // namespace browser_testing
