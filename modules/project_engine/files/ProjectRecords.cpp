/*
 * Translates the project file's records between structs and bytes, and parses a whole file held in
 * memory. Numbers are written byte by byte, lowest first, at fixed offsets, so neither struct
 * padding nor the machine's byte order reaches the file. Each Encode function has a Decode partner
 * with the same offsets, and the two must change together. ParseProjectBytes uses the decoders to
 * read the header, then the chain of page blocks, then the file table, and keeps what it could
 * read when a later part is damaged.
 */
#include "project_engine/ProjectRecords.h"

#include <cstring>

namespace {

// 0x1234 is stored as 34 12.
void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
void put64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t get64(const uint8_t* p) { return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32; }

// The bits are copied through an integer, because reading a double through another pointer type is
// undefined.
void putDouble(uint8_t* p, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    put64(p, bits);
}
double getDouble(const uint8_t* p) {
    uint64_t bits = get64(p);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// A name field is copied whole and made to end inside it.
template <std::size_t N>
void getName(char (&dst)[N], const uint8_t* p) {
    std::memcpy(dst, p, N);
    dst[N - 1] = '\0';
}
// Clears the whole field first, so nothing left in the buffer reaches the file behind a short
// name. At most N - 1 characters are copied, which leaves the ending zero in place.
template <std::size_t N>
void putName(uint8_t* p, const char (&src)[N]) {
    std::size_t n = strnlen(src, N - 1);
    std::memset(p, 0, N);
    std::memcpy(p, src, n);
}

}  // namespace

void EncodeSettings(const ProjectSettings& s, uint8_t* out) {
    out[0] = s.showPageNumbers;
    out[1] = s.showCaptions;
    out[2] = s.templateMode;
    std::memcpy(out + 3, s.reserved, sizeof s.reserved);
}

ProjectSettings DecodeSettings(const uint8_t* in) {
    ProjectSettings s;
    s.showPageNumbers = in[0];
    s.showCaptions = in[1];
    s.templateMode = in[2];
    std::memcpy(s.reserved, in + 3, sizeof s.reserved);
    return s;
}

// The description is copied as 32 raw bytes, with no ending zero forced; a reader that treats it
// as text must limit the length itself.
void EncodeHeader(const ProjectFileHeader& h, uint8_t* out) {
    put32(out + 0, h.magic);
    std::memcpy(out + 4, h.description, 32);
    put32(out + 36, h.version);
    put32(out + 40, h.moduleId);
    put32(out + 44, h.pageCount);
    put32(out + 48, h.fileTableOffset);
    put32(out + 52, h.firstPageOffset);
    EncodeSettings(h.settings, out + 56);
}

ProjectFileHeader DecodeHeader(const uint8_t* in) {
    ProjectFileHeader h;
    h.magic = get32(in);
    std::memcpy(h.description, in + 4, 32);
    h.version = get32(in + 36);
    h.moduleId = get32(in + 40);
    h.pageCount = get32(in + 44);
    h.fileTableOffset = get32(in + 48);
    h.firstPageOffset = get32(in + 52);
    h.settings = DecodeSettings(in + 56);
    return h;
}

// The reserved fields are carried along like the others, so a record read and written again keeps
// their bytes.
void EncodePageRecord(const ProjectPageRecord& r, uint8_t* out) {
    put16(out + 0, r.thumbnail);
    put16(out + 2, r.pageNumber);
    put32(out + 4, r.blockSize);
    put16(out + 8, r.layerCount);
    put16(out + 10, r.reserved10);
    put32(out + 12, r.resX);
    put32(out + 16, r.resY);
    std::memcpy(out + 20, r.reserved20, 8);
    put32(out + 28, r.width);
    put32(out + 32, r.height);
    put32(out + 36, r.reserved36);
}

ProjectPageRecord DecodePageRecord(const uint8_t* in) {
    ProjectPageRecord r;
    r.thumbnail = get16(in);
    r.pageNumber = get16(in + 2);
    r.blockSize = get32(in + 4);
    r.layerCount = get16(in + 8);
    r.reserved10 = get16(in + 10);
    r.resX = get32(in + 12);
    r.resY = get32(in + 16);
    std::memcpy(r.reserved20, in + 20, 8);
    r.width = get32(in + 28);
    r.height = get32(in + 32);
    r.reserved36 = get32(in + 36);
    return r;
}

// A plain page record with the name added at byte 40, so DecodePageRecord can read the front of
// either form.
void EncodeCalendarPageRecord(const CalendarPageRecord& r, uint8_t* out) {
    EncodePageRecord(r.base, out);
    putName(out + 40, r.name);
}

CalendarPageRecord DecodeCalendarPageRecord(const uint8_t* in) {
    CalendarPageRecord r;
    r.base = DecodePageRecord(in);
    getName(r.name, in + 40);
    return r;
}

void EncodeLayerRecord(const ProjectLayerRecord& r, uint8_t* out) {
    // Bytes 20..23 and 32..35 belong to no field; clearing the record first gives them a fixed
    // value.
    std::memset(out, 0, kLayerRecordBytes);
    put16(out + 0, r.fileIndex);
    put16(out + 2, uint16_t(r.sourceLayer));
    put32(out + 4, uint32_t(r.x));
    put32(out + 8, uint32_t(r.y));
    put32(out + 12, uint32_t(r.rotation));
    put32(out + 16, uint32_t(r.mirrored));
    putDouble(out + 24, r.zoom);
    putName(out + 36, r.name);
    out[296] = r.visible;
}

ProjectLayerRecord DecodeLayerRecord(const uint8_t* in) {
    ProjectLayerRecord r;
    r.fileIndex = get16(in);
    // The cast through int16_t brings the sign back: 0xFFFF is read as -1, not 65535.
    r.sourceLayer = int16_t(get16(in + 2));
    r.x = int32_t(get32(in + 4));
    r.y = int32_t(get32(in + 8));
    r.rotation = int32_t(get32(in + 12));
    r.mirrored = int32_t(get32(in + 16));
    r.zoom = getDouble(in + 24);
    getName(r.name, in + 36);
    r.visible = in[296];
    return r;
}

void EncodeFileEntry(const ProjectFileEntry& e, uint8_t* out) {
    out[0] = e.tried;
    out[1] = e.owned;
    put16(out + 2, e.reserved2);
    put32(out + 4, e.tag);
    putName(out + 8, e.name);
}

ProjectFileEntry DecodeFileEntry(const uint8_t* in) {
    ProjectFileEntry e;
    e.tried = in[0];
    e.owned = in[1];
    e.reserved2 = get16(in + 2);
    e.tag = get32(in + 4);
    getName(e.name, in + 8);
    return e;
}

// False only for missing data, a file shorter than the header or a wrong magic. Damage further on
// still gives true: `error` and `errorOffset` then tell the first fault, `pages` holds the pages
// before it, and `tableOk` tells whether the file table was read.
bool ParseProjectBytes(const uint8_t* data, std::size_t size, ParsedProject& out) {
    out = ParsedProject{};
    if (!data || size < kHeaderBytes)
        return false;
    out.header = DecodeHeader(data);
    if (out.header.magic != kProjectMagic)
        return false;
    auto fail = [&](const char* why, std::size_t at) {
        out.error = why;
        out.errorOffset = at;
    };

    std::size_t at = out.header.firstPageOffset;
    for (uint32_t p = 0; p < out.header.pageCount; ++p) {
        // `at > size` must be tested before the subtraction, which is unsigned and would wrap to a
        // huge number.
        if (at < kHeaderBytes || at > size || size - at < kPageRecordBytes) {
            fail("page record past the end of the file", at);
            break;
        }
        ParsedPage page;
        page.offset = at;
        page.record = DecodePageRecord(data + at);
        const uint32_t layers = page.record.layerCount;
        const uint64_t block = page.record.blockSize;
        if (block == 0 || layers == 0) {
            fail("page with block size 0 or no layer", at);
            break;
        }
        if (layers > uint32_t(kMaxPageLayers)) {
            fail("page with more than 100 layers", at);
            break;
        }
        const uint64_t layerBytes = uint64_t(layers) * kLayerRecordBytes;
        // The block size tells the two page forms apart. With 2 layers it must be two layer
        // records plus either a plain or a calendar page record; what remains after taking off the
        // layers is the record's own size, kept in `recordBytes`. An accepted page therefore
        // always moves `at` forward, and the loop ends within the file whatever `pageCount`
        // claims.
        if (block != kPageRecordBytes + layerBytes && block != kCalendarPageRecordBytes + layerBytes) {
            fail("block size does not match the layer count", at);
            break;
        }
        // From here on the whole block is known to lie in the file, so the layer reads below need
        // no check of their own.
        if (block > size - at) {
            fail("page block past the end of the file", at);
            break;
        }
        page.recordBytes = std::size_t(block - layerBytes);
        for (uint32_t l = 0; l < layers; ++l)
            page.layers.push_back(DecodeLayerRecord(data + at + page.recordBytes + l * kLayerRecordBytes));
        out.pages.push_back(std::move(page));
        at += std::size_t(block);
    }

    // The table has its own offset in the header, so it is read even when the page chain broke
    // off. An error from the pages is kept, not replaced by one from the table.
    const std::size_t table = out.header.fileTableOffset;
    if (table < kHeaderBytes || table > size || size - table < 4) {
        if (!out.error)
            fail("file table past the end of the file", table);
        return true;
    }
    const uint32_t count = uint32_t(data[table]) | uint32_t(data[table + 1]) << 8 | uint32_t(data[table + 2]) << 16 |
                           uint32_t(data[table + 3]) << 24;
    // The product is made in 64 bits so that a large count cannot wrap. The 4 taken off is the
    // count field itself, which the test above found to be present.
    if (count > uint32_t(kMaxFileEntries) || uint64_t(count) * kFileEntryBytes > size - table - 4) {
        if (!out.error)
            fail("file table count out of range", table);
        return true;
    }
    for (uint32_t i = 0; i < count; ++i) {
        ProjectFileEntry e = DecodeFileEntry(data + table + 4 + i * kFileEntryBytes);
        // The mark is ours in memory; a file's byte never counts as tried.
        e.tried = 0;
        out.entries.push_back(e);
    }
    // Set only after every entry is in; a table with count 0 is valid too.
    out.tableOk = true;
    return true;
}
