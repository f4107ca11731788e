// The album library's calls over the platform layer: the album folder, reading
// and writing album files, the album list and the record paths.
#include "folioset/Folioset.h"

#include "AlbumFile.h"
#include "fileio/WholeFile.h"

#include <algorithm>
#include <optional>
#include <cstring>
#include <string>
#include <vector>

namespace {

using folioset::AlbumData;

// Largest album file read (thumbnails of a few hundred thousand photos).
constexpr uint64_t kMaxAlbumFileBytes = uint64_t(1) << 30;

// Finds the album folder below the user's documents and creates it when it is missing. out is
// assigned only on success.
bool albumFolder(std::string& out) {
    char documents[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, documents)))
        return false;
    std::string folder = documents;
    // A documents path that is a drive root ends in a backslash: "Z:\" has to become "Z:\My
    // Albums", with one separator.
    if (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    folder += "\\My Albums";
    // Leaves room for the terminating zero in a MAX_PATH buffer, which FoliosetGetAlbumFolder
    // relies on when it copies.
    if (folder.size() >= MAX_PATH)
        return false;
    DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES && !CreateDirectoryA(folder.c_str(), nullptr))
        return false;
    // An existing plain file of that name gets past the creation step and is refused here.
    if (!(GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    out = folder;
    return true;
}

bool readWholeFile(const char* path, std::vector<uint8_t>& out) {
    return fileio::ReadWholeFile(path, kMaxAlbumFileBytes, out);
}

// Writes the bytes to a temporary file beside the album and renames it over
// the album, so a failed write leaves the old album whole.
bool replaceFile(const char* path, const std::vector<uint8_t>& bytes) {
    return fileio::ReplaceFileThroughTemporary(path, bytes, "fls");
}

// Leaves count 0 and a null table, so a caller can tell from the struct alone that there is
// nothing to free.
void clearInfo(AlbumFileInfo* info) {
    std::memset(info, 0, sizeof *info);
}

// A null path, an unreadable file and a damaged one all end as nullopt, so callers cannot tell
// them apart.
std::optional<AlbumData> readAlbum(const char* albumFile) {
    std::vector<uint8_t> bytes;
    if (!albumFile || !readWholeFile(albumFile, bytes))
        return std::nullopt;
    return folioset::decodeAlbum(bytes.data(), bytes.size());
}

// A name that is one clean path component of an album.
bool cleanName(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    // The unsigned type matters: as signed chars, bytes from 0x80 up would be negative and fail
    // the control character test.
    for (unsigned char c : name)
        if (c < 0x20 || std::strchr("\\/:*?\"<>|", c))
            return false;
    return true;
}

}  // namespace

// The caller's buffer must hold MAX_PATH bytes, as no size is passed.
FOLIOSET_API int FoliosetGetAlbumFolder(char* folder) {
    std::string f;
    if (!folder || !albumFolder(f))
        return 0;
    std::memcpy(folder, f.c_str(), f.size() + 1);
    return 1;
}

FOLIOSET_API int FLS_GetShareFolder(char* folder) { return FoliosetGetAlbumFolder(folder); }

// Decodes the whole file first, then gives each record its own global block and stores the
// references in a table block. On success the caller owns the table and every record block; on
// failure all of them are freed and info stays cleared.
FOLIOSET_API int FoliosetReadAlbum(int, const char* albumFile, AlbumFileInfo* info) {
    if (!info)
        return 0;
    clearInfo(info);
    auto album = readAlbum(albumFile);
    if (!album)
        return 0;
    // The extra bytes also keep the request above zero for an album without records.
    HGLOBAL table = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, album->records.size() * kAlbumRecordRefBytes + 10);
    auto* refs = table ? static_cast<uint8_t*>(GlobalLock(table)) : nullptr;
    if (!refs) {
        GlobalFree(table);
        return 0;
    }
    for (std::size_t i = 0; i < album->records.size(); ++i) {
        const auto& r = album->records[i];
        // A movable request of 0 bytes yields a block that cannot be locked, so an empty record
        // gets one zero byte.
        HGLOBAL record = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, std::max<std::size_t>(r.size(), 1));
        void* p = record ? GlobalLock(record) : nullptr;
        if (!p) {
            GlobalFree(record);
            // Slot i has not been stored yet, so only the earlier ones are undone: a failure at i
            // = 2 frees the records in slots 0 and 1.
            for (std::size_t k = 0; k < i; ++k) {
                uint32_t ref;
                std::memcpy(&ref, refs + k * kAlbumRecordRefBytes, 4);
                GlobalFree(FoliosetRecordHandle(ref));
            }
            GlobalUnlock(table);
            GlobalFree(table);
            return 0;
        }
        if (!r.empty())  // an empty record has no bytes to copy (and no data pointer)
            std::memcpy(p, r.data(), r.size());
        GlobalUnlock(record);
        uint32_t ref = FoliosetRecordRef(record);
        std::memcpy(refs + i * kAlbumRecordRefBytes, &ref, 4);
    }
    GlobalUnlock(table);
    // decodeAlbum keeps the title below kAlbumTitleBytes, so the copy with its zero takes at most
    // that many bytes. info is filled only now, when nothing can fail any more.
    std::memcpy(info->title, album->title.c_str(), album->title.size() + 1);
    info->flags = album->flags;
    info->count = static_cast<uint32_t>(album->records.size());
    info->records = table;
    return 1;
}

FOLIOSET_API int FLS_OpenFile(int reserved, const char* albumFile, AlbumFileInfo* info) {
    return FoliosetReadAlbum(reserved, albumFile, info);
}

// Copies the title and all records into memory before touching the disk, so a bad table or handle
// leaves an existing album as it was. The caller keeps ownership of its blocks.
FOLIOSET_API int FoliosetWriteAlbum(int, const char* albumFile, const AlbumFileInfo* info) {
    if (!albumFile || !*albumFile || !info || info->count > kMaxAlbumRecords)
        return 0;
    AlbumData album;
    // The bounded length lets a title without a terminating zero stop at the limit.
    album.title.assign(info->title, strnlen(info->title, kAlbumTitleBytes - 1));
    album.flags = info->flags;
    if (info->count) {
        // The table must hold every handle the count promises.
        if (!info->records || GlobalSize(info->records) < std::size_t(info->count) * kAlbumRecordRefBytes)
            return 0;
        const auto* refs = static_cast<const uint8_t*>(GlobalLock(info->records));
        if (!refs)
            return 0;
        bool ok = true;
        for (uint32_t i = 0; i < info->count && ok; ++i) {
            uint32_t ref;
            std::memcpy(&ref, refs + std::size_t(i) * kAlbumRecordRefBytes, 4);
            if (!ref)
                continue;  // a photo that did not open leaves an empty slot
            HGLOBAL record = FoliosetRecordHandle(ref);
            // GlobalSize gives 0 for an invalid handle, so the one test below covers bad handles
            // as well as records above the size limit.
            SIZE_T size = GlobalSize(record);
            const void* p = size && size <= kMaxAlbumRecordBytes ? GlobalLock(record) : nullptr;
            if (!p) {
                ok = false;  // a stale or foreign handle: nothing is written
                break;
            }
            album.records.emplace_back(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + size);
            GlobalUnlock(record);
        }
        // Reached after a bad record too, so the table never stays locked.
        GlobalUnlock(info->records);
        if (!ok)
            return 0;
    }
    return replaceFile(albumFile, folioset::encodeAlbum(album)) ? 1 : 0;
}

FOLIOSET_API int FLS_SaveFile(int reserved, const char* albumFile, const AlbumFileInfo* info) {
    return FoliosetWriteAlbum(reserved, albumFile, info);
}

// Fills buffer with zero-terminated names followed by one more zero, and returns how many names
// fit. Names that do not fit are dropped whole.
FOLIOSET_API int FLS_GetAlbumList(char* buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    std::string folder;
    std::vector<std::string> names;
    if (albumFolder(folder)) {
        WIN32_FIND_DATAA fd;
        HANDLE find = FindFirstFileA((folder + "\\*.fls").c_str(), &fd);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                std::string name = fd.cFileName;
                // The pattern also matches a file called just ".fls", which has no name left once
                // the 4 extension characters are removed.
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY || name.size() <= 4)
                    continue;
                name.resize(name.size() - 4);
                // Counts the folder, a backslash, the name and ".fls", so the path rebuilt from a
                // listed name stays below MAX_PATH.
                if (cleanName(name) && folder.size() + 1 + name.size() + 4 < MAX_PATH)
                    names.push_back(name);
            } while (FindNextFileA(find, &fd));
            FindClose(find);
        }
    }
    // The listing already comes in name order.
    std::size_t at = 0, room = static_cast<std::size_t>(size);
    int written = 0;
    for (auto& n : names) {
        // The name, its zero and the list's final zero must all fit.
        if (at + n.size() + 2 > room)
            break;
        // With size 6, "alps" fits as 0 + 4 + 2 = 6 and moves at to 5. "Beach" would then need 5 +
        // 5 + 2 = 12.
        std::memcpy(buffer + at, n.c_str(), n.size() + 1);
        at += n.size() + 1;
        ++written;
    }
    // Always in range: size is at least 1, and the loop keeps one byte free after each name.
    buffer[at] = '\0';
    return written;
}

// Meant for two calls: a null buffer stores the number of records in count, then a second call
// takes count as the number of entries in buffer and returns the number filled. Each entry is
// entrySize bytes.
FOLIOSET_API int FLS_GetFileNameList(int, const char* albumFile, int* count, char* buffer, int entrySize) {
    if (!count)
        return 0;
    auto album = readAlbum(albumFile);
    if (!album)
        return 0;
    if (!buffer) {
        *count = static_cast<int>(album->records.size());
        return 1;
    }
    // An entry needs at least one byte for its zero, and a negative count would turn into a huge
    // capacity.
    if (entrySize <= 0 || *count < 0)
        return 0;
    std::size_t capacity = static_cast<std::size_t>(*count);
    std::size_t n = std::min(capacity, album->records.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto& r = album->records[i];
        char* entry = buffer + i * static_cast<std::size_t>(entrySize);
        // A record too short to reach the path (an empty one included) gives an empty entry.
        std::size_t len = 0;
        if (r.size() > kAlbumRecordPathOffset) {
            const char* path = reinterpret_cast<const char*>(r.data()) + kAlbumRecordPathOffset;
            // The path may lack a zero, so the scan stops at the end of the record or of the path
            // field, whichever is nearer. The next line also cuts it to the entry, less one byte
            // for the zero.
            len = strnlen(path, std::min(r.size() - kAlbumRecordPathOffset, kAlbumRecordPathBytes - 1));
            len = std::min(len, static_cast<std::size_t>(entrySize - 1));
            std::memcpy(entry, path, len);
        }
        entry[len] = '\0';
    }
    *count = static_cast<int>(n);
    return 1;
}
