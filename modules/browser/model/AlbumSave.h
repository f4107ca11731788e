// Saving photos as an album of the album library: one record per photo with
// a small thumbnail, written to "<album folder>\<name>.fls", and the album
// shown at once as a folder of shortcuts in the album working folder.
#pragma once

#include "folioset/Folioset.h"
#include "win32.h"

#include <cstddef>
#include <cstdint>

namespace browser {

// The name the save-to-album dialog left ("" after cancel).
extern char g_SaveAlbumName[MAX_PATH];
// Set when a whole list (not a selection) was saved as an album.
extern int g_SavedWholeList;

// Longest side of an album record's thumbnail.
inline constexpr int kAlbumThumbSide = 100;
// More photos than this are saved under the progress dialog.
inline constexpr int kAlbumProgressThreshold = 20;

// The byte layout of an album item record: the album library's own.
using AlbumItemRecord = ::FoliosetAlbumItem;
// The record block holds the thumbnail DIB's size plus this many bytes.
inline constexpr std::size_t kAlbumRecordExtraBytes = 298;

// 1 when `name` can name an album file and its folder: not empty, no path
// separator, reserved or control character, not dots only, and no longer
// than GetMaxAlbumNameLength(). Every path an album name enters is built
// only from names that pass.
int IsValidAlbumName(const char* name);

// The thumbnail size of a source picture: the larger side becomes at most 100.
SIZE AlbumThumbnailSize(int width, int height);

// The album item record of one photo (a moveable block the caller frees), or
// null for a null or unreadable DIB, or a path that does not fit its field
// (127 bytes at most). The caption is cut to 15 bytes on a whole character.
HGLOBAL BuildAlbumItem(HGLOBAL dib, const char* path, const char* caption, int flagA, int flagB, int flagC);

// The progress dialog's worker: builds the records of the block's list.
void SaveAlbumWorker(void* block);

}  // namespace browser
