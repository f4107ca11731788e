// The album library "Folioset.DLL": album files (".fls") of records kept byte
// for byte, the user's album folder and the list of albums in it.
//
// An album travels as an AlbumFileInfo: its title, a 16-bit value kept for the
// caller, the record count and a moveable global block (the record table) of
// 32-bit record handles, one per record in order; each record is a moveable
// global block whose bytes the library stores unchanged (FLS_GetFileNameList
// alone reads one: the path at offset 8). Reading gives the caller a new table
// and new records, which it frees with GlobalFree; writing leaves them with the
// caller. Files are written through a temporary file renamed over the old one;
// a damaged file is refused as a whole (docs/folioset.md gives the format).
#pragma once

#include "win32.h"

#include <cstddef>
#include <cstdint>

#define FOLIOSET_API extern "C" __attribute__((visibility("default")))

// Title bytes of an album (zero-terminated inside them).
constexpr std::size_t kAlbumTitleBytes = 126;
// Bytes per entry of the record table.
constexpr std::size_t kAlbumRecordRefBytes = 4;
// Limits of what the library reads and writes.
constexpr uint32_t kMaxAlbumRecords = 1u << 20;
constexpr uint32_t kMaxAlbumRecordBytes = 64u << 20;
// Offset of the photo's path in a record, and the most bytes of it that are read.
constexpr std::size_t kAlbumRecordPathOffset = 8;
constexpr std::size_t kAlbumRecordPathBytes = 260;

#pragma pack(push, 4)
struct AlbumFileInfo {
    char title[kAlbumTitleBytes];
    uint16_t flags;
    uint32_t count;
    HGLOBAL records;  // the record table
};
#pragma pack(pop)
static_assert(offsetof(AlbumFileInfo, flags) == 126);
static_assert(offsetof(AlbumFileInfo, count) == 128);
static_assert(offsetof(AlbumFileInfo, records) == 132);
static_assert(sizeof(AlbumFileInfo) == 132 + sizeof(HGLOBAL));

// One album record (the content modules call it AlbumItem) as the album files store it (little-endian; bytes not
// listed are 0). Records are built and read field by field at these offsets;
// the struct fixes the layout. A path of up to 255 characters is written at 8
// a second time after the caption and the three values, so a long path runs
// over 136-263; the relative-path mark at 264 is never touched by it.
#pragma pack(push, 1)
struct FoliosetAlbumItem {
    uint32_t fileSize;
    uint32_t modifiedTime;  // seconds since 1970
    char path[128];
    char caption[16];
    uint16_t flagA, flagB, flagC;
    uint8_t unused1[106];
    uint16_t relativePath;  // 1: the path is relative to the module's folder
    uint16_t bitCount;
    uint16_t width, height;
    uint8_t unused2[4];
    uint16_t thumbWidth, thumbHeight;
    uint32_t dibSize;
    uint8_t unused3[4];
    BITMAPINFOHEADER header;  // the packed thumbnail DIB starts here
};
#pragma pack(pop)
static_assert(offsetof(FoliosetAlbumItem, modifiedTime) == 4);
static_assert(offsetof(FoliosetAlbumItem, path) == 8);
static_assert(offsetof(FoliosetAlbumItem, caption) == 136);
static_assert(offsetof(FoliosetAlbumItem, flagA) == 152);
static_assert(offsetof(FoliosetAlbumItem, flagB) == 154);
static_assert(offsetof(FoliosetAlbumItem, flagC) == 156);
static_assert(offsetof(FoliosetAlbumItem, relativePath) == 264);
static_assert(offsetof(FoliosetAlbumItem, bitCount) == 266);
static_assert(offsetof(FoliosetAlbumItem, width) == 268);
static_assert(offsetof(FoliosetAlbumItem, height) == 270);
static_assert(offsetof(FoliosetAlbumItem, thumbWidth) == 276);
static_assert(offsetof(FoliosetAlbumItem, thumbHeight) == 278);
static_assert(offsetof(FoliosetAlbumItem, dibSize) == 280);
static_assert(offsetof(FoliosetAlbumItem, header) == 288);
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(FoliosetAlbumItem) == 328);
// Longest path a record holds (it must end before the relative-path mark).
constexpr std::size_t kAlbumItemMaxPath = offsetof(FoliosetAlbumItem, relativePath) - offsetof(FoliosetAlbumItem, path) - 1;

// Record table entries are 32-bit handle values (the layer's handles fit in 32 bits).
inline HGLOBAL FoliosetRecordHandle(uint32_t ref) { return reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(ref)); }
inline uint32_t FoliosetRecordRef(HGLOBAL record) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record)); }

// The album folder, "<My Documents>\My Albums" (made when missing, no trailing
// backslash), into a buffer of MAX_PATH bytes: 1, or 0 when it cannot be had.
FOLIOSET_API int FoliosetGetAlbumFolder(char* folder);
FOLIOSET_API int FLS_GetShareFolder(char* folder);

// Reads an album: nonzero when read; on failure info has count 0 and no table.
// reserved is 0.
FOLIOSET_API int FoliosetReadAlbum(int reserved, const char* albumFile, AlbumFileInfo* info);
FOLIOSET_API int FLS_OpenFile(int reserved, const char* albumFile, AlbumFileInfo* info);
// Writes an album; null entries of the table are left out. Nonzero when written.
FOLIOSET_API int FoliosetWriteAlbum(int reserved, const char* albumFile, const AlbumFileInfo* info);
FOLIOSET_API int FLS_SaveFile(int reserved, const char* albumFile, const AlbumFileInfo* info);

// The names of the albums in the album folder (file names without ".fls", in
// name order), each ended by a zero, an empty name last; never more than size
// bytes: the list stops at the last whole name that fits. Names that are not
// one clean path component, or whose album file path would reach MAX_PATH,
// are left out. Answers the number of names written.
FOLIOSET_API int FLS_GetAlbumList(char* buffer, int size);

// The photo paths of an album's records. With a null buffer *count receives the
// number of records. Otherwise *count gives how many entries of entrySize bytes
// the buffer holds; each gets the record's path (cut to entrySize - 1 bytes,
// zero-terminated) and *count the number written. Nonzero on success.
FOLIOSET_API int FLS_GetFileNameList(int reserved, const char* albumFile, int* count, char* buffer, int entrySize);

// For callers that load the library by name.
typedef int (*FLS_GetAlbumListProc)(char*, int);
typedef int (*FLS_GetShareFolderProc)(char*);
typedef int (*FLS_OpenFileProc)(int, const char*, AlbumFileInfo*);
typedef int (*FLS_SaveFileProc)(int, const char*, const AlbumFileInfo*);
typedef int (*FLS_GetFileNameListProc)(int, const char*, int*, char*, int);
