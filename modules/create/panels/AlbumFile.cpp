/*
 * Loads an album through the folioset library and hands out copies of what its items hold. Open
 * keeps the table of record references the library returns; item() turns one reference into a
 * handle, and the text, path and thumbnail getters read through it after checking the block's
 * size. Close frees the records first and then the table. A module-wide counter follows Open and
 * Close, so the two must stay paired.
 */
#include "AlbumFile.h"

#include "folioset/Folioset.h"
#include "support/Paths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Raised by Open even when the read fails, and lowered by the Close that follows, so a failed
// album counts until it is closed.
int g_openAlbums = 0;

// The cursor for the time a call runs.
class WaitCursor {
public:
    WaitCursor() : previous_(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(LoadCursorA(nullptr, IDC_ARROW)); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR previous_;
};

}  // namespace

HGLOBAL GlobalCopyRange(HGLOBAL destination, HGLOBAL source, size_t start, size_t length) {
    if (!source)
        return nullptr;
    const size_t size = GlobalSize(source);
    if (start > size)
        return nullptr;
    if (length == 0)
        length = size - start;
    // Compared by subtraction because start + length could wrap around. With a size of 300 and a
    // start of 288, a length of 0 has become 12, and 13 is refused.
    if (length > size - start)
        return nullptr;
    const auto* from = static_cast<const uint8_t*>(GlobalLock(source));
    if (!from)
        return nullptr;
    HGLOBAL to = destination;
    // At least one byte, since a movable block of size zero cannot be locked.
    if (!to)
        to = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, std::max<size_t>(length, 1));
    else if (GlobalSize(to) < length)
        to = nullptr;
    void* into = to ? GlobalLock(to) : nullptr;
    if (!into) {
        // Only a block allocated here is freed; the caller's destination stays the caller's.
        if (to && to != destination)
            GlobalFree(to);
        GlobalUnlock(source);
        return nullptr;
    }
    std::memcpy(into, from + start, length);
    GlobalUnlock(to);
    GlobalUnlock(source);
    return to;
}

int AlbumFile::OpenCount() { return g_openAlbums; }

int AlbumFile::Open(const char* path) {
    Close();
    ++g_openAlbums;
    open_ = true;
    std::snprintf(path_, sizeof path_, "%s", path ? path : "");
    AlbumFileInfo info{};
    int read = 0;
    {
        WaitCursor wait;
        read = path && *path ? FoliosetReadAlbum(0, path, &info) : 0;
    }
    if (!read) {
        // A failed read may still have left a table behind.
        if (info.records)
            GlobalFree(info.records);
        items_ = nullptr;
        count_ = 0;
        return 0;
    }
    // The table must hold every handle it promises.
    const size_t table = info.records ? GlobalSize(info.records) : 0;
    const size_t fits = table / kAlbumRecordRefBytes;
    items_ = info.records;
    // A count larger than the table is cut down: 12 promised items with room for 10 give 10.
    count_ = static_cast<int>(std::min<size_t>(info.count, fits));
    value_ = info.flags;
    // The precision stops the copy at the field's end, as the title may lack a closing zero.
    std::snprintf(title_, sizeof title_, "%.*s", int(kAlbumTitleBytes), info.title);
    return 1;
}

void AlbumFile::Close() {
    // Lets the destructor and Open call this freely without lowering the counter twice.
    if (!open_)
        return;
    open_ = false;
    --g_openAlbums;
    if (items_) {
        // The records go before the table, which holds the only references to them.
        if (auto* refs = static_cast<uint32_t*>(GlobalLock(items_))) {
            for (int i = 0; i < count_; ++i)
                if (HGLOBAL record = FoliosetRecordHandle(refs[i]))
                    GlobalFree(record);
            GlobalUnlock(items_);
        }
        GlobalFree(items_);
    }
    items_ = nullptr;
    count_ = 0;
}

// The handle still belongs to the album; callers must not free it.
HGLOBAL AlbumFile::item(int n) const {
    if (!items_ || n < 0 || n >= count_)
        return nullptr;
    auto* refs = static_cast<uint32_t*>(GlobalLock(items_));
    if (!refs)
        return nullptr;
    HGLOBAL record = FoliosetRecordHandle(refs[n]);
    GlobalUnlock(items_);
    return record;
}

HGLOBAL AlbumFile::GetThumbnail(int n) const {
    HGLOBAL record = item(n);
    // A block of exactly the offset's size has no picture bytes.
    if (!record || GlobalSize(record) <= kAlbumItemPictureOffset)
        return nullptr;
    return GlobalCopyRange(nullptr, record, kAlbumItemPictureOffset, 0);
}

int AlbumFile::readField(int n, size_t offset, char* buffer) const {
    // Emptied first, so each failure below leaves a valid string.
    buffer[0] = 0;
    HGLOBAL record = item(n);
    if (!record || GlobalSize(record) < offset + kAlbumItemTextChars)
        return 0;
    const auto* bytes = static_cast<const char*>(GlobalLock(record));
    if (!bytes)
        return 0;
    // The field need not end with a zero inside its 128 bytes.
    const size_t length = strnlen(bytes + offset, kAlbumItemTextChars - 1);
    std::memcpy(buffer, bytes + offset, length);
    buffer[length] = 0;
    GlobalUnlock(record);
    return 1;
}

int AlbumFile::GetItemText(int n, char* buffer) const { return readField(n, kAlbumItemTextOffset, buffer); }

int AlbumFile::GetItemName(int n, char* buffer) const { return readField(n, kAlbumItemNameOffset, buffer); }

int AlbumFile::GetItemPath(int n, char* buffer) const {
    if (!GetItemText(n, buffer))
        return 0;
    HGLOBAL record = item(n);
    int32_t flag = 0;
    if (GlobalSize(record) >= kAlbumItemFlagOffset + 4)
        if (const auto* bytes = static_cast<const uint8_t*>(GlobalLock(record))) {
            std::memcpy(&flag, bytes + kAlbumItemFlagOffset, 4);
            GlobalUnlock(record);
        }
    if (flag == 1) {
        char folder[MAX_PATH] = {};
        GetModuleFolder(folder);
        // Joined without a separator, so one of the two parts has to supply it. The result is cut
        // to MAX_PATH - 1 characters.
        const std::string full = std::string(folder) + buffer;
        const size_t length = std::min<size_t>(full.size(), MAX_PATH - 1);
        std::memcpy(buffer, full.data(), length);
        buffer[length] = 0;
    }
    return 1;
}
