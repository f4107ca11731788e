/*
 * Keeps a table of 32-bit references to separately allocated records, and builds, checks,
 * refreshes and stores those records. Open takes records from the album library, lets through
 * those that pass IsSoundAlbumItem and appends them with AddItem; MakeItem produces records in the
 * same layout from a picture, and Refresh swaps them in for outdated ones. The album owns what its
 * table refers to, so a record leaving the table has to be freed, and a replaced one only after
 * its successor is stored. Table and records are movable global blocks, locked just while their
 * bytes are used.
 */
#include "ContentAlbum.h"

#include "TemplateEntry.h"

#include "dib/PackedDib.h"
#include "orlo/OrloDLL.h"
#include "project_engine/ProjectDialogs.h"
#include "support/Paths.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace folivra {

namespace {

// The header offset is where a record's thumbnail starts as a packed DIB; its pixels follow the
// fixed fields, so header and pixels can be checked and copied as one run of bytes.
constexpr std::size_t kHeaderOffset = offsetof(AlbumItem, header);
constexpr std::size_t kFixedBytes = sizeof(AlbumItem);
constexpr std::size_t kPathOffset = offsetof(AlbumItem, path);

// Restores the earlier cursor when the scope ends, which also covers the early returns of the
// methods that use it.
class WaitCursor {
public:
    WaitCursor() : previous_(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(previous_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR previous_;
};

// The album library, loaded for one call and freed after it.
class Library {
public:
    // The wait cursor covers just the loading here; Save keeps one of its own for the whole write.
    Library() {
        WaitCursor wait;
        module_ = LoadLibraryA("Folioset.DLL");
        // Module values under 32 are error codes by the old Windows convention. They become null,
        // so that Find answers null and the destructor has nothing to free.
        if (reinterpret_cast<uintptr_t>(module_) < 32)
            module_ = nullptr;
    }
    ~Library() {
        if (module_)
            FreeLibrary(module_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    // The address is valid only while this object keeps the library loaded, so callers hold the
    // Library in a local until their call is done.
    FARPROC Find(const char* name) const { return module_ ? GetProcAddress(module_, name) : nullptr; }

private:
    HMODULE module_ = nullptr;
};

// The low byte goes first and each byte is written on its own, so the field needs no alignment.
// Just the low 16 bits are kept: 70000 would be stored as 4464.
void put16(uint8_t* r, std::size_t at, uint32_t v) {
    r[at] = uint8_t(v);
    r[at + 1] = uint8_t(v >> 8);
}
void put32(uint8_t* r, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        r[at + i] = uint8_t(v >> (8 * i));
}
uint32_t get16(const uint8_t* r, std::size_t at) { return uint32_t(r[at]) | uint32_t(r[at + 1]) << 8; }
uint32_t get32(const uint8_t* r, std::size_t at) {
    return uint32_t(r[at]) | uint32_t(r[at + 1]) << 8 | uint32_t(r[at + 2]) << 16 | uint32_t(r[at + 3]) << 24;
}

// Size and modification time (seconds since 1970) of a file; false when it cannot be had.
bool fileFacts(const char* path, uint32_t* size, uint32_t* time) {
    // On failure neither output is written, so callers set both to 0 beforehand. Of the size only
    // the low 32 bits are reported.
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!path || !*path || !GetFileAttributesExA(path, GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    *size = data.nFileSizeLow;
    // File times count 100-nanosecond ticks from 1601. Taking off the ticks up to 1970 and
    // dividing by ten million gives whole seconds; an earlier time becomes 0 instead of wrapping
    // around.
    const uint64_t ticks = (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    const uint64_t epoch = 116444736000000000ull;
    *time = ticks > epoch ? uint32_t((ticks - epoch) / 10000000ull) : 0u;
    return true;
}

// The source pixel (x, y in stored order) as blue, green, red.
void sourcePixel(const DibView& v, int x, int y, uint8_t out[3]) {
    const BYTE* row = v.row(y);
    int index = 0;
    switch (v.bitCount) {
    case 24:
    case 32:
        // Both depths store blue, green and red first; the fourth byte of a 32-bit pixel is
        // skipped.
        std::memcpy(out, row + x * (v.bitCount / 8), 3);
        return;
    case 16: {
        // Five bits per colour with blue lowest. The shift by 3 widens each to a byte, so the
        // brightest value 31 becomes 248.
        const uint32_t p = uint32_t(row[x * 2]) | uint32_t(row[x * 2 + 1]) << 8;
        out[0] = uint8_t((p & 0x1F) << 3);
        out[1] = uint8_t(((p >> 5) & 0x1F) << 3);
        out[2] = uint8_t(((p >> 10) & 0x1F) << 3);
        return;
    }
    case 8:
        index = row[x];
        break;
    case 4:
        // The left pixel of each pair is in the high half of the byte.
        index = (x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
        break;
    case 1:
        // The leftmost pixel is the highest bit: x = 10 reads byte 1, bit 5.
        index = (row[x / 8] >> (7 - x % 8)) & 1;
        break;
    default:
        break;
    }
    // An index past the colour table gives black instead of reading beyond the table. An unlisted
    // depth arrives here with index 0.
    if (index < v.colourCount) {
        out[0] = v.colours[index].rgbBlue;
        out[1] = v.colours[index].rgbGreen;
        out[2] = v.colours[index].rgbRed;
    } else {
        out[0] = out[1] = out[2] = 0;
    }
}

// The thumbnail size of a W x H picture.
SIZE thumbSize(int w, int h) {
    // Small pictures keep their size; nothing is enlarged.
    if (std::max(w, h) <= kContentThumbSide)
        return SIZE{w, h};
    // The longer side becomes 120 and the other is scaled with rounding: 4000 x 3000 gives (2000 +
    // 360000) / 4000 = 90. The lower bound of 1 keeps a very flat picture, such as 10000 x 10,
    // from getting a height of 0.
    if (w >= h)
        return SIZE{kContentThumbSide, std::max(1, (w / 2 + h * kContentThumbSide) / w)};
    return SIZE{std::max(1, (h / 2 + w * kContentThumbSide) / h), kContentThumbSide};
}

std::string lowered(const char* s) {
    std::string out = s ? s : "";
    // The cast matters for letters above 127, which may be negative as char and are then not valid
    // input for tolower.
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string iniPath() {
    char ini[MAX_PATH] = "";
    GetModuleIniPath(ini);
    return ini;
}

}  // namespace

bool IsSoundAlbumItem(HGLOBAL record) {
    if (!record)
        return false;
    const SIZE_T size = GlobalSize(record);
    // Has to come before the offsets are used: it ensures that the path field lies inside the
    // block and that size - kHeaderOffset cannot wrap.
    if (size < kFixedBytes)
        return false;
    const auto* r = static_cast<const uint8_t*>(GlobalLock(record));
    if (!r)
        return false;
    const bool ended = std::memchr(r + kPathOffset, 0, kAlbumItemMaxPath + 1) != nullptr;
    const bool dib = CheckPackedDib(r + kHeaderOffset, size - kHeaderOffset);
    GlobalUnlock(record);
    return ended && dib;
}

ContentAlbum::~ContentAlbum() { Clear(); }

int ContentAlbum::Open(const char* albumPath) {
    Library library;
    auto open = reinterpret_cast<FLS_OpenFileProc>(library.Find("FLS_OpenFile"));
    if (!open)
        return 0;
    Clear();
    AlbumFileInfo info{};
    if (!albumPath || !open(0, albumPath, &info)) {
        // A failed read may still have set the table handle, which is then freed here.
        if (info.records)
            GlobalFree(info.records);
        return 0;
    }
    // Only the handles the table really holds count; unsound records are dropped.
    const SIZE_T tableBytes = info.records ? GlobalSize(info.records) : 0;
    const uint32_t count = std::min<uint32_t>(info.count, uint32_t(tableBytes / kAlbumRecordRefBytes));
    flags_ = info.flags;
    if (auto* refs = info.records ? static_cast<uint32_t*>(GlobalLock(info.records)) : nullptr) {
        for (uint32_t i = 0; i < count; ++i) {
            HGLOBAL record = FoliosetRecordHandle(refs[i]);
            if (IsSoundAlbumItem(record)) {
                // From here on the album owns the record through its own table.
                AddItem(record);
            } else {
                if (record)
                    GlobalFree(record);
                ++dropped_;
            }
        }
        GlobalUnlock(info.records);
    }
    // Just the outer table of the library goes; the records added above live on, referenced from
    // table_.
    if (info.records)
        GlobalFree(info.records);
    SetName(albumPath);
    return 1;
}

int ContentAlbum::Save(const char* albumPath) {
    WaitCursor wait;
    Library library;
    auto save = reinterpret_cast<FLS_SaveFileProc>(library.Find("FLS_SaveFile"));
    if (!save)
        return 0;
    AlbumFileInfo info{};
    info.flags = flags_;
    info.count = uint32_t(count_);
    // The live table is lent, not a copy, and stays with the album. The count tells how many
    // references are in use, because the block is larger than they need.
    info.records = table_;
    save(0, albumPath, &info);
    return 1;
}

// The records go first, since their handles are found only in the table. Name and flags keep their
// values. A second call finds a null table and just resets the counters.
void ContentAlbum::Clear() {
    if (table_) {
        if (auto* refs = static_cast<uint32_t*>(GlobalLock(table_))) {
            for (int i = 0; i < count_; ++i)
                if (HGLOBAL record = FoliosetRecordHandle(refs[i]))
                    GlobalFree(record);
            GlobalUnlock(table_);
        }
        GlobalFree(table_);
    }
    table_ = nullptr;
    count_ = 0;
    dropped_ = 0;
}

HGLOBAL ContentAlbum::ItemAt(int index) const {
    if (!table_ || index < 0 || index >= count_)
        return nullptr;
    auto* refs = static_cast<uint32_t*>(GlobalLock(table_));
    if (!refs)
        return nullptr;
    HGLOBAL record = FoliosetRecordHandle(refs[index]);
    GlobalUnlock(table_);
    return record;
}

// Does no range check and does not free the reference it overwrites: AddItem grows the table
// before calling it, and Refresh frees the old record afterwards.
int ContentAlbum::setItemAt(int index, HGLOBAL record) {
    auto* refs = static_cast<uint32_t*>(GlobalLock(table_));
    if (!refs)
        return 0;
    refs[index] = FoliosetRecordRef(record);
    GlobalUnlock(table_);
    return 1;
}

HGLOBAL ContentAlbum::GetThumbnail(int index) const {
    HGLOBAL record = ItemAt(index);
    if (!record)
        return nullptr;
    // Records were checked when read or made; the copy is checked again so a
    // record changed behind the album never hands out a DIB past its block.
    const SIZE_T size = GlobalSize(record);
    // The size test comes before the lock so that the subtraction below cannot wrap on a block
    // that is too short.
    const auto* r = size > kHeaderOffset ? static_cast<const uint8_t*>(GlobalLock(record)) : nullptr;
    if (!r)
        return nullptr;
    HGLOBAL dib = nullptr;
    if (CheckPackedDib(r + kHeaderOffset, size - kHeaderOffset)) {
        // The copy runs to the end of the block, spare bytes included, so it can be larger than
        // the DIB itself. The caller has to free it.
        dib = GlobalAlloc(GMEM_MOVEABLE, size - kHeaderOffset);
        if (void* to = dib ? GlobalLock(dib) : nullptr) {
            std::memcpy(to, r + kHeaderOffset, size - kHeaderOffset);
            GlobalUnlock(dib);
        }
    }
    GlobalUnlock(record);
    return dib;
}

int ContentAlbum::FindPath(const char* path) const {
    if (!path || count_ == 0)
        return -1;
    // The wanted path is lowered once, then compared with each record in turn until the first
    // match.
    const std::string wanted = lowered(path);
    char buffer[MAX_PATH];
    for (int i = 0; i < count_; ++i)
        if (GetItemPath(i, buffer) && lowered(buffer) == wanted)
            return i;
    return -1;
}

int ContentAlbum::GetItemPath(int index, char* buffer) const {
    if (!buffer)
        return 0;
    *buffer = '\0';
    HGLOBAL record = ItemAt(index);
    const auto* r = record ? static_cast<const uint8_t*>(GlobalLock(record)) : nullptr;
    if (!r)
        return 0;
    const char* path = reinterpret_cast<const char*>(r + kPathOffset);
    // The length is capped, so even a record that lost its terminator puts at most
    // kAlbumItemMaxPath + 1 bytes into the buffer.
    const std::size_t n = strnlen(path, kAlbumItemMaxPath);
    std::memcpy(buffer, path, n);
    buffer[n] = '\0';
    GlobalUnlock(record);
    return 1;
}

int ContentAlbum::GetItemInfo(int index, TemplateEntry* entry) const {
    HGLOBAL record = ItemAt(index);
    const auto* r = record && entry ? static_cast<const uint8_t*>(GlobalLock(record)) : nullptr;
    if (!r)
        return 0;
    // The stored sizes are unsigned 16-bit values, so they arrive as 0 to 65535 and never
    // negative. Other fields of the entry are left alone.
    entry->sourceWidth = int32_t(get16(r, offsetof(AlbumItem, width)));
    entry->sourceHeight = int32_t(get16(r, offsetof(AlbumItem, height)));
    entry->fileSize = get32(r, offsetof(AlbumItem, fileSize));
    GlobalUnlock(record);
    return 1;
}

int ContentAlbum::AddItem(HGLOBAL record) {
    if (!record)
        return -1;
    // Four bytes per reference plus 10 spare: the third record asks for 22 bytes.
    const SIZE_T bytes = 4 * SIZE_T(count_ + 1) + 10;
    HGLOBAL table = table_ ? GlobalReAlloc(table_, bytes, GMEM_MOVEABLE | GMEM_ZEROINIT)
                           : GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    // A failed GlobalReAlloc leaves the old block valid, so table_ is replaced only after success.
    // On -1 the record has not been taken and remains the caller's.
    if (!table)
        return -1;
    table_ = table;
    if (!setItemAt(count_, record))
        return -1;
    // The count rises only once the reference is stored, so a counted slot is always filled.
    return count_++;
}

int ContentAlbum::RemoveItem(int index) {
    if (count_ == 0 || !table_)
        return 0;
    // Out-of-range values pick an end: with five records, 99 removes the last and -3 the first.
    index = std::clamp(index, 0, count_ - 1);
    auto* refs = static_cast<uint32_t*>(GlobalLock(table_));
    if (!refs)
        return 0;
    if (HGLOBAL record = FoliosetRecordHandle(refs[index]))
        GlobalFree(record);
    // Closes the gap, so later records move down one index. Removing index 1 of five moves three
    // references, 12 bytes.
    std::memmove(refs + index, refs + index + 1, sizeof(uint32_t) * std::size_t(count_ - index - 1));
    refs[count_ - 1] = 0;
    GlobalUnlock(table_);
    if (--count_ == 0) {
        // An emptied album gives up its table, and the next AddItem allocates a new one.
        GlobalFree(table_);
        table_ = nullptr;
    }
    return 1;
}

void ContentAlbum::SetName(const char* path) {
    // Only a backslash separates: "C:\a\b.fls" becomes "b.fls", and a path without one is used
    // whole. A name too long for the field is cut.
    const char* slash = path ? std::strrchr(path, '\\') : nullptr;
    std::snprintf(name_, sizeof name_, "%s", slash ? slash + 1 : (path ? path : ""));
}

HGLOBAL ContentAlbum::MakeItem(HGLOBAL dib, const char* path, const char* caption, int a, int b, int c) {
    if (!dib || !path)
        return nullptr;
    // A longer path would run into the relative-path mark: such a file gets no record.
    const std::size_t pathLength = std::strlen(path);
    if (pathLength > kAlbumItemMaxPath)
        return nullptr;
    DibView source(dib);
    // Width and height are stored in 16 bits, so a larger picture could not be described and gets
    // no record.
    if (!source || source.width > 65535 || source.height > 65535)
        return nullptr;
    const int w = source.width, h = source.height;
    const SIZE t = thumbSize(w, h);
    const int rowBytes = DibRowBytes(t.cx, 24);
    const uint32_t pixelBytes = uint32_t(rowBytes) * uint32_t(t.cy);
    // Zeroed memory matters: fields not written below, such as the relative-path mark and the
    // compression of the DIB header, rely on being 0.
    HGLOBAL record = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kFixedBytes + pixelBytes + kAlbumItemSpareBytes);
    auto* r = record ? static_cast<uint8_t*>(GlobalLock(record)) : nullptr;
    if (!r) {
        if (record)
            GlobalFree(record);
        return nullptr;
    }
    char thumbSource[MAX_PATH];
    // Size and time describe the file the thumbnail comes from, which may be the "Thumb" picture.
    // Refresh compares against the same source, so both have to choose it the same way. If the
    // facts cannot be had, both stay 0.
    AlbumThumbSource(path, thumbSource);
    uint32_t size = 0, time = 0;
    fileFacts(thumbSource, &size, &time);
    put32(r, offsetof(AlbumItem, fileSize), size);
    put32(r, offsetof(AlbumItem, modifiedTime), time);
    std::memcpy(r + kPathOffset, path, std::min<std::size_t>(pathLength, sizeof(AlbumItem::path) - 1));
    if (caption && *caption)
        std::memcpy(r + offsetof(AlbumItem, caption), caption,
                    std::min<std::size_t>(std::strlen(caption), sizeof(AlbumItem::caption) - 1));
    put16(r, offsetof(AlbumItem, flagA), uint32_t(a));
    put16(r, offsetof(AlbumItem, flagB), uint32_t(b));
    put16(r, offsetof(AlbumItem, flagC), uint32_t(c));
    put16(r, offsetof(AlbumItem, bitCount), uint32_t(source.bitCount));
    put16(r, offsetof(AlbumItem, width), uint32_t(w));
    put16(r, offsetof(AlbumItem, height), uint32_t(h));
    put16(r, offsetof(AlbumItem, thumbWidth), uint32_t(t.cx));
    put16(r, offsetof(AlbumItem, thumbHeight), uint32_t(t.cy));
    // Counts header and pixels but not the spare bytes: a 120 x 90 thumbnail has rows of 360
    // bytes, so 32400 + 40 = 32440.
    put32(r, offsetof(AlbumItem, dibSize), 40 + pixelBytes);
    put32(r, kHeaderOffset + 0, 40);
    put32(r, kHeaderOffset + 4, uint32_t(t.cx));
    put32(r, kHeaderOffset + 8, uint32_t(t.cy));
    put16(r, kHeaderOffset + 12, 1);
    put16(r, kHeaderOffset + 14, 24);
    put32(r, kHeaderOffset + 20, pixelBytes);
    put32(r, kHeaderOffset + 24, uint32_t(source.header->biXPelsPerMeter));
    put32(r, kHeaderOffset + 28, uint32_t(source.header->biYPelsPerMeter));
    // The whole path last: a long one runs over the caption and the values.
    std::memcpy(r + kPathOffset, path, pathLength + 1);
    uint8_t* out = r + kFixedBytes;
    for (int y = 0; y < t.cy; ++y) {
        // Picks the nearest source row without blending. As y stays below t.cy, sy stays below h:
        // for 3000 rows cut to 90, the last is 89 * 3000 / 90 = 2966. Columns work the same way.
        const int sy = y * h / t.cy;
        for (int x = 0; x < t.cx; ++x)
            sourcePixel(source, x * w / t.cx, sy, out + std::size_t(y) * rowBytes + std::size_t(x) * 3);
    }
    GlobalUnlock(record);
    return record;
}

int ContentAlbum::Refresh() {
    WaitCursor wait;
    char folder[MAX_PATH] = "";
    GetModuleFolder(folder);
    int changed = 0;
    for (int i = 0; i < count_; ++i) {
        HGLOBAL record = ItemAt(i);
        auto* r = record ? static_cast<uint8_t*>(GlobalLock(record)) : nullptr;
        if (!r)
            continue;
        char path[MAX_PATH] = "";
        const char* stored = reinterpret_cast<const char*>(r + kPathOffset);
        // The buffer starts zeroed, which supplies the terminator for this capped copy.
        std::memcpy(path, stored, strnlen(stored, kAlbumItemMaxPath));
        if (get16(r, offsetof(AlbumItem, relativePath)) == 1) {
            const std::size_t n = std::strlen(folder);
            // The backslash is added only if the folder does not already end in one.
            std::string absolute = std::string(folder) + (n && folder[n - 1] == '\\' ? "" : "\\") + path;
            if (absolute.size() > kAlbumItemMaxPath) {
                // The record cannot hold the absolute path: it goes rather than keep a cut one.
                GlobalUnlock(record);
                // Removal frees the record and shifts the next one into this slot, so the index
                // steps back to visit it. The unlock has to come first.
                RemoveItem(i--);
                changed = 1;
                continue;
            }
            std::memcpy(r + kPathOffset, absolute.c_str(), absolute.size() + 1);
            put16(r, offsetof(AlbumItem, relativePath), 0);
            std::snprintf(path, sizeof path, "%s", absolute.c_str());
            changed = 1;
        }
        const uint32_t size = get32(r, offsetof(AlbumItem, fileSize));
        const uint32_t time = get32(r, offsetof(AlbumItem, modifiedTime));
        const uint32_t tw = get16(r, offsetof(AlbumItem, thumbWidth));
        const uint32_t th = get16(r, offsetof(AlbumItem, thumbHeight));
        // All needed values are copied out by now; the record must be unlocked before it can be
        // replaced and freed.
        GlobalUnlock(record);

        char source[MAX_PATH];
        AlbumThumbSource(path, source);
        uint32_t nowSize = 0, nowTime = 0;
        // A file whose facts cannot be read does not count as stale.
        const bool stale = fileFacts(source, &nowSize, &nowTime) && (nowSize != size || nowTime != time);
        // A record that is not stale is kept only if one side of its thumbnail is exactly 120;
        // other sizes go on to be rebuilt.
        if (!stale && (tw == uint32_t(kContentThumbSide) || th == uint32_t(kContentThumbSide)))
            continue;
        HGLOBAL picture = OrloOpenFile(source, 0, 0);
        // When the "Thumb" picture exists but does not open, the content file itself is tried.
        if (!picture && std::strcmp(source, path) != 0)
            picture = OrloOpenFile(path, 0, 0);
        // A file that cannot be opened keeps its old record.
        HGLOBAL fresh = picture ? MakeItem(picture, path, "", 1, 1, 1) : nullptr;
        if (picture)
            GlobalFree(picture);
        if (!fresh)
            continue;
        if (!setItemAt(i, fresh)) {
            GlobalFree(fresh);
            continue;
        }
        // The old record goes only after the table refers to the new one, so the table never holds
        // a freed handle.
        GlobalFree(record);
        changed = 1;
    }
    return changed;
}

void WriteAlbumPos(int index, const char* key) {
    if (!key || !*key)
        return;
    const std::string ini = iniPath();
    char value[16];
    std::snprintf(value, sizeof value, "%d", index);
    // Both keys are written on either name, so ReadAlbumPos needs no special case and finds the
    // same value under each.
    if (lstrcmpiA(key, "Land.fls") == 0 || lstrcmpiA(key, "Port.fls") == 0) {
        WritePrivateProfileStringA("ALBUMPOS", "Land.fls", value, ini.c_str());
        WritePrivateProfileStringA("ALBUMPOS", "Port.fls", value, ini.c_str());
        return;
    }
    WritePrivateProfileStringA("ALBUMPOS", key, value, ini.c_str());
}

int ReadAlbumPos(const char* key) {
    if (!key || !*key)
        return 0;
    // A missing entry reads as 0, the first item.
    return int(GetPrivateProfileIntA("ALBUMPOS", key, 0, iniPath().c_str()));
}

int GetAlbumThumbPath(const char* path, char* buffer) {
    if (!buffer)
        return 0;
    *buffer = '\0';
    if (!path || !*path)
        return 0;
    char drive[MAX_PATH] = "", dir[MAX_PATH] = "", name[MAX_PATH] = "";
    // The extension is not asked for because the thumbnail is a ".jpg" whatever the content file
    // is: "C:\a\b.vlf" gives "C:\a\Thumb\b.jpg".
    SplitPath(path, drive, dir, name, nullptr);
    const int n = std::snprintf(buffer, MAX_PATH, "%s%s%s\\%s.jpg", drive, dir, "Thumb", name);
    if (n < 0 || n >= MAX_PATH) {
        *buffer = '\0';
        return 0;
    }
    return 1;
}

void AlbumThumbSource(const char* path, char* buffer) {
    char thumb[MAX_PATH];
    if (GetAlbumThumbPath(path, thumb) && FileExists(thumb))
        std::snprintf(buffer, MAX_PATH, "%s", thumb);
    else
        std::snprintf(buffer, MAX_PATH, "%s", path ? path : "");
}

}  // namespace folivra
