/*
 * Turns the index and the per-folder cache files between bytes and structures, refusing bytes
 * whose counts, lengths or offsets do not fit. parseCacheFile reads the header, then follows the
 * bands by file position and passes each buffer through bandIsSound before keeping it. It does not
 * read the thumbnail data, whose own header is tested by isPlausibleBlockData and
 * isPlausibleBlockHeader. parseIndex and serializeIndex share one entry layout, so a change to one
 * needs the other. Names made from folders and names read from disk both have to satisfy
 * isCleanCacheName.
 */
#include "CacheFormat.h"

#include <cstring>

namespace album {

namespace {

// A zero byte is caught by c < 32; strchr alone would also match it, against the list's own
// terminator.
bool isBadNameChar(unsigned char c) { return c < 32 || std::strchr("\\/:*?\"<>|", c) != nullptr; }

// Only `s` is folded, and only its ASCII letters, so `tail` must be given in lower case.
bool endsWithIgnoringCase(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char a = s[s.size() - n + i];
        if (a >= 'A' && a <= 'Z')
            a = char(a - 'A' + 'a');
        if (a != tail[i])
            return false;
    }
    return true;
}

}  // namespace

bool isCleanCacheName(const std::string& name) {
    if (name.empty() || name.size() > kMaxIndexField || name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (isBadNameChar(c))
            return false;
    // Windows drops trailing dots and spaces, and the cache's own scratch
    // files end in ".new".
    return name.back() != '.' && name.back() != ' ' && !endsWithIgnoringCase(name, ".new");
}

// For "C:\" the backslash goes, no other is found, and "C:" becomes "C_". Two folders can give the
// same name; CacheIndex::uniqueName tells them apart.
std::string cacheNameForFolder(const std::string& folder) {
    std::string f = folder;
    if (!f.empty() && f.back() == '\\')
        f.pop_back();
    const size_t slash = f.rfind('\\');
    std::string name = slash == std::string::npos ? f : f.substr(slash + 1);
    std::string clean;
    for (unsigned char c : name)
        clean.push_back(isBadNameChar(c) ? '_' : char(c));
    // Trimming comes before the ".new" test, so that "x.new." is first cut to "x.new" and then
    // becomes "x.new_".
    while (!clean.empty() && (clean.back() == '.' || clean.back() == ' '))
        clean.pop_back();
    if (endsWithIgnoringCase(clean, ".new"))
        clean.push_back('_');
    // Catches names that ended up empty, such as one made of dots alone, as well as long ones.
    if (clean.size() > 80 || !isCleanCacheName(clean))
        return "BrelvixAlbum";
    return clean;
}

std::vector<IndexEntryData> parseIndex(const uint8_t* data, size_t size) {
    std::vector<IndexEntryData> out;
    size_t at = 0;
    while (at < size) {
        if (size - at < 2)
            break;
        // Lengths are stored low byte first: bytes 44 and 1 give 44 + 256 = 300.
        const size_t n = size_t(data[at] | data[at + 1] << 8);
        if (size - at - 2 < n + 2)  // the folder and the name length
            break;
        const size_t m = size_t(data[at + 2 + n] | data[at + 3 + n] << 8);
        // The check above guarantees at least n + 4 bytes from `at`, so this unsigned subtraction
        // cannot wrap.
        if (size - at - 4 - n < m + 1)  // the name and the use count
            break;
        IndexEntryData e;
        e.folder.assign(reinterpret_cast<const char*>(data + at + 2), n);
        e.cacheName.assign(reinterpret_cast<const char*>(data + at + 4 + n), m);
        e.useCount = data[at + 4 + n + m];
        // Two lengths of 2 bytes and the use count make the 5: n = 3 and m = 4 advance by 12.
        // Moving on before the field checks lets a rejected entry be skipped without losing those
        // after it.
        at += n + m + 5;
        if (n == 0 || n > kMaxIndexField || e.folder.find('\0') != std::string::npos || !isCleanCacheName(e.cacheName))
            continue;
        out.push_back(std::move(e));
    }
    return out;
}

// Each length is written in two bytes, so a field must not exceed 65,535 bytes; parseIndex drops
// those above kMaxIndexField.
std::vector<uint8_t> serializeIndex(const std::vector<IndexEntryData>& entries) {
    std::vector<uint8_t> out;
    for (const auto& e : entries) {
        for (const std::string* s : {&e.folder, &e.cacheName}) {
            out.push_back(uint8_t(s->size()));
            out.push_back(uint8_t(s->size() >> 8));
            out.insert(out.end(), s->begin(), s->end());
        }
        out.push_back(e.useCount);
    }
    return out;
}

bool isPlausibleBlockData(const uint8_t* data, size_t size) {
    if (size < sizeof(QimBlockInfo))
        return false;
    QimBlockInfo info;
    // Copied out because `data` may have any alignment.
    std::memcpy(&info, data, sizeof info);
    return isPlausibleBlockHeader(info, size);
}

bool isPlausibleBlockHeader(const QimBlockInfo& info, size_t size) {
    if (size < sizeof(QimBlockInfo))
        return false;
    // Widened to 64 bits first, so that extreme coordinates cannot overflow the subtraction.
    const int64_t w = int64_t(info.rect.right) - info.rect.left, h = int64_t(info.rect.bottom) - info.rect.top;
    if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF)
        return false;
    if (info.depth != 8 && info.depth != 24 && info.depth != 32)
        return false;
    // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, giving 271 / 32 = 8 words, or
    // 32 bytes. Data longer than the rows need is accepted.
    const uint64_t stride = (uint64_t(w) * info.depth + 31) / 32 * 4;
    return stride * uint64_t(h) <= size - sizeof(QimBlockInfo);
}

namespace {

// One band buffer's records agree with the band and the file.
bool bandIsSound(std::vector<uint8_t>& band, int32_t position, uint64_t fileSize) {
    const BandHeader* b = bandHeader(band);
    // These bounds come first because the loop below indexes the offset table by `count` and
    // limits each slot by `used`.
    if (b->used < kBandFirstSlot || b->used > int32_t(kBandBytes) || b->count < 0 || b->count > kBandRecords)
        return false;
    // The extent counts the band buffer itself plus the thumbnail data after it.
    if (b->extent < int32_t(kBandBytes) || uint64_t(position) + uint64_t(b->extent) > fileSize)
        return false;
    const uint64_t dataStart = uint64_t(position) + kBandBytes, dataEnd = uint64_t(position) + uint64_t(b->extent);
    for (int32_t j = 0; j < b->count; ++j) {
        const int32_t off = b->recordOffsets[j];
        // A zero offset is a table entry without a record.
        if (off == 0)
            continue;
        // The whole fixed header must lie in the used part before recordAt's result is read.
        if (off < kBandFirstSlot || off > b->used - kRecordHeaderBytes)
            return false;
        const CacheRecord* r = recordAt(band, off);
        if (r->nameOffset != kRecordHeaderBytes)
            return false;
        // The name and the caption are terminated inside the record's slot.
        // A name made unfindable by a later record of the same file starts
        // with a zero; its length still follows from the record length.
        const char* name = reinterpret_cast<const char*>(band.data() + off + kRecordHeaderBytes);
        const int64_t room = int64_t(b->used) - off - kRecordHeaderBytes;
        // The 41 is the 40-byte record header plus the name's terminator: a record length of 49
        // means a name of 8 bytes.
        const int64_t nameLength = int64_t(r->recordLength) - 41;
        if (nameLength < 0 || nameLength >= room || name[nameLength] != 0)
            return false;
        if (name[0] != 0 && strnlen(name, size_t(nameLength) + 1) != size_t(nameLength))
            return false;
        const int32_t slot = slotBytes(size_t(nameLength));
        if (off + slot > b->used)
            return false;
        // What the slot has left after the name: for 8 bytes, 555 - 40 - 8 - 1 = 506. strnlen
        // returning all of it means no terminator was found.
        const size_t captionRoom = size_t(slot - kRecordHeaderBytes) - size_t(nameLength) - 1;
        if (strnlen(name + nameLength + 1, captionRoom) == captionRoom)
            return false;
        if (r->valid != 0 && r->valid != 1)
            return false;
        // Offsets are read as unsigned, since a band starting below 2 GiB can have data beyond it.
        // The size is tested first, so it is positive when widened.
        if (r->dataSize < int32_t(sizeof(QimBlockInfo)) || uint64_t(uint32_t(r->dataOffset)) < dataStart ||
            uint64_t(uint32_t(r->dataOffset)) + uint64_t(r->dataSize) > dataEnd)
            return false;
    }
    return true;
}

}  // namespace

// `ok` is set only at the very end. An early return can leave the header and some bands filled in,
// so test `ok` before using them.
ParsedCache parseCacheFile(const CacheReader& read, uint64_t size) {
    ParsedCache p;
    if (size < kHeaderBytes || !read(0, &p.header, kHeaderBytes))
        return p;  // a new (empty) file: no bands, not trusted for anything else
    const int32_t bands = p.header.bandCount;
    // Limits the count by what the file could hold, before any band is allocated: 262,476 bytes
    // allow (262,476 - 332) / 131,072 = 2.
    if (bands < 0 || uint64_t(bands) > (size - kHeaderBytes) / kBandBytes)
        return p;
    if (p.header.droppedCount < 0)
        return p;
    uint64_t position = kHeaderBytes;
    for (int32_t i = 0; i < bands; ++i) {
        // Testing position > size first keeps the subtraction from wrapping; the last limit keeps
        // the position within the int32_t that bandIsSound takes.
        if (position > size || size - position < kBandBytes || position > 0x7FFFFFFF)
            return p;
        std::vector<uint8_t> band(kBandBytes);
        if (!read(position, band.data(), kBandBytes))
            return p;
        const BandHeader* b = bandHeader(band);
        if (b->id != i || uint64_t(uint32_t(b->offset)) != position || !bandIsSound(band, int32_t(position), size))
            return p;
        const uint64_t next = position + uint64_t(b->extent);
        // Bands must follow each other without gaps, which also rules out loops in the chain. Only
        // the last may have 0 as its next offset instead of its own end.
        const bool last = i == bands - 1;
        if ((last && b->nextOffset != 0 && uint64_t(uint32_t(b->nextOffset)) != next) ||
            (!last && uint64_t(uint32_t(b->nextOffset)) != next))
            return p;
        p.bands.push_back(std::move(band));
        position = next;
    }
    p.ok = true;
    return p;
}

}  // namespace album
