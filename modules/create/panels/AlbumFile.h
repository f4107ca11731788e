// The create module's album reader: an ".fls" album read through the album
// library, its items (a file text, a name, a flag and a thumbnail each) and
// the copies the option panels take of them.
//
// Every item is a movable block laid out as kAlbumItem* below; the album
// library keeps its bytes unchanged. An album that cannot be read has no
// items; every accessor answers 0 or null for a missing item instead of
// reading past a block. The caller owns the blocks GetThumbnail answers.
#pragma once

#include "win32.h"

#include <cstddef>
#include <cstdint>

// Offsets inside an album item block.
inline constexpr size_t kAlbumItemTextOffset = 8;      // file name or relative path
inline constexpr size_t kAlbumItemNameOffset = 136;    // display name; effects: "NNN//..."
inline constexpr size_t kAlbumItemFlagOffset = 264;    // int32: 1 = text relative to the module folder
inline constexpr size_t kAlbumItemPictureOffset = 288; // packed DIB to the end of the block
inline constexpr size_t kAlbumItemTextChars = 128;

// Copies `length` bytes of `source` from `start` (length 0: to the end) into
// `destination`, or into a new zeroed movable block when it is null. Null
// when the source is null or cannot be locked, or the range does not lie in
// the source (or does not fit a given destination).
HGLOBAL GlobalCopyRange(HGLOBAL destination, HGLOBAL source, size_t start, size_t length);

class AlbumFile {
public:
    AlbumFile() = default;
    ~AlbumFile() { Close(); }
    AlbumFile(const AlbumFile&) = delete;
    AlbumFile& operator=(const AlbumFile&) = delete;

    // Reads the album at `path` (a Windows path); 1 when read. On failure the
    // album is empty. An album open before is closed first.
    int Open(const char* path);
    // Frees every item and the item table.
    void Close();

    int Count() const { return count_; }
    const char* Path() const { return path_; }
    const char* Title() const { return title_; }
    uint16_t Value() const { return value_; }

    // Item n's picture as a new movable block; null without it.
    HGLOBAL GetThumbnail(int n) const;
    // 1 with the item's text (at most 127 characters) in `buffer` (MAX_PATH
    // bytes), else 0 with an empty buffer.
    int GetItemText(int n, char* buffer) const;
    // As GetItemText, but a text flagged relative follows the module's folder.
    int GetItemPath(int n, char* buffer) const;
    int GetItemName(int n, char* buffer) const;

    // The number of albums open in the module.
    static int OpenCount();

private:
    HGLOBAL item(int n) const;
    int readField(int n, size_t offset, char* buffer) const;

    HGLOBAL items_ = nullptr;
    int count_ = 0;
    uint16_t value_ = 0;
    bool open_ = false;
    char path_[MAX_PATH] = {};
    char title_[MAX_PATH] = {};
};
