// The in-memory album of a content folder: one record per content file with
// its size, time, path and a 24-bit thumbnail of at most 120 x 120, read from
// and written to an ".fls" file through the album library, which is loaded by
// name for each read or write. Also the remembered album positions of the
// module's settings file.
#pragma once

#include "folioset/Folioset.h"
#include "win32.h"

#include <cstdint>

namespace folivra {

using AlbumItem = ::FoliosetAlbumItem;

// Longest side of a record's thumbnail.
inline constexpr int kContentThumbSide = 120;
// Spare bytes behind a record's pixels.
inline constexpr std::size_t kAlbumItemSpareBytes = 10;

struct TemplateEntry;

class ContentAlbum {
public:
    ContentAlbum() = default;
    // Frees every record the album still holds and its table.
    virtual ~ContentAlbum();
    ContentAlbum(const ContentAlbum&) = delete;
    ContentAlbum& operator=(const ContentAlbum&) = delete;

    // Reads the album file; 0 (album unchanged) when the library or its entry
    // is missing, 0 with an empty album when the file cannot be read. Records
    // that are not sound (too short, path not ended, thumbnail not a packed
    // DIB inside the record) are dropped and counted in DroppedRecords().
    int Open(const char* albumPath);
    // Writes the album; 1 when the library and its entry were found.
    int Save(const char* albumPath);
    void Clear();

    // A new packed DIB copied from the record's thumbnail; null out of range.
    HGLOBAL GetThumbnail(int index) const;
    // Index of the first record with that path (letter case aside), or -1.
    int FindPath(const char* path) const;
    // Brings stale records up to date; 1 when one was rebuilt or made absolute.
    int Refresh();
    // A new record of the DIB (which stays the caller's): null for a null or
    // unsound DIB, no memory, or a path longer than the record can hold.
    static HGLOBAL MakeItem(HGLOBAL dib, const char* path, const char* caption, int a, int b, int c);
    // Source width, height and file size of a record into a grid entry.
    int GetItemInfo(int index, TemplateEntry* entry) const;
    // Appends a record (the album takes it) and answers its index; -1 for null.
    int AddItem(HGLOBAL record);
    // The record's path into a MAX_PATH buffer; 0 with "" out of range.
    int GetItemPath(int index, char* buffer) const;
    // Frees the record at the index clamped into range; 0 when empty.
    int RemoveItem(int index);
    void SetName(const char* path);

    int Count() const { return count_; }
    const char* Name() const { return name_; }
    uint16_t Flags() const { return flags_; }
    HGLOBAL Table() const { return table_; }
    // Records the last Open left out as unsound.
    int DroppedRecords() const { return dropped_; }
    // The record handle at the index, still the album's; null out of range.
    HGLOBAL ItemAt(int index) const;

private:
    int setItemAt(int index, HGLOBAL record);

    char name_[MAX_PATH] = "";
    int count_ = 0;
    uint16_t flags_ = 0;
    HGLOBAL table_ = nullptr;
    int dropped_ = 0;
};

// True when the record block is sound: it holds the fixed fields, its path
// ends inside its field and a packed DIB fills the bytes from the header on.
bool IsSoundAlbumItem(HGLOBAL record);

// "ALBUMPOS" of the module's settings file; the two layout albums "Land.fls"
// and "Port.fls" share one value.
void WriteAlbumPos(int index, const char* key);
int ReadAlbumPos(const char* key);

// "<drive><dir>Thumb\<name>.jpg" of a content file; 0 for an empty path.
int GetAlbumThumbPath(const char* path, char* buffer);

// The file a content file's record is made from: its "Thumb" picture when
// that exists, the file itself otherwise.
void AlbumThumbSource(const char* path, char* buffer);

}  // namespace folivra
