/*
 * Moves Exif metadata between files, a tree of directories in memory and the properties of a
 * picture. Reading finds the APP1 segment, takes the byte order from the TIFF header and follows
 * offsets from IFD0 to the Exif, GPS and thumbnail directories, turning values to host order on
 * the way in. Writing first settles the pointer entries so that sizes are final, then lays out the
 * offsets, then writes the directories. A fixed tag map links entries to picture properties in
 * both directions. Offsets in the tree count from base, while limits are absolute file positions.
 */
#include "ExifModel.h"

#include "FileIo_p.h"
#include "JpegPath.h"
#include "TiffPath.h"

#include <algorithm>
#include <cstring>

namespace qimexif {

namespace {

// One row of the fixed map between tags and the picture's Exif properties.
struct TagMapRow {
    uint16_t tag;
    int32_t property;
    uint16_t type;
};

// Ascending tag order, which is also the order directories are built in.
constexpr TagMapRow kTagMap[] = {
    {0x010E, 202, TT_ASCII},     {0x010F, 200, TT_ASCII},     {0x0110, 201, TT_ASCII},
    {0x0112, 203, TT_SHORT},     {0x0131, 204, TT_ASCII},     {0x0132, 205, TT_ASCII},
    {0x013B, 206, TT_ASCII},     {0x8298, 207, TT_ASCII},     {0x829A, 208, TT_RATIONAL},
    {0x829D, 209, TT_RATIONAL},  {0x8822, 210, TT_SHORT},     {0x8824, 211, TT_ASCII},
    {0x8827, 212, TT_SHORT},     {0x9003, 213, TT_ASCII},     {0x9004, 214, TT_ASCII},
    {0x9201, 215, TT_SRATIONAL}, {0x9202, 216, TT_RATIONAL},  {0x9203, 217, TT_SRATIONAL},
    {0x9204, 218, TT_SRATIONAL}, {0x9205, 219, TT_RATIONAL},  {0x9206, 220, TT_RATIONAL},
    {0x9207, 221, TT_SHORT},     {0x9208, 222, TT_SHORT},     {0x9209, 223, TT_SHORT},
    {0x920A, 224, TT_RATIONAL},  {0x927C, 225, TT_UNDEFINED}, {0x9286, 226, TT_UNDEFINED},
    {0xA004, 227, TT_ASCII},     {0xA20B, 228, TT_RATIONAL},  {0xA214, 229, TT_SHORT},
    {0xA215, 230, TT_RATIONAL},  {0xA217, 231, TT_SHORT},     {0xA300, 232, TT_UNDEFINED},
    {0xA301, 233, TT_UNDEFINED},
};

const TagMapRow* findMapRow(uint16_t tag) {
    for (const TagMapRow& r : kTagMap)
        if (r.tag == tag)
            return &r;
    return nullptr;
}

// The bounds are tag numbers in decimal: 0x0112 is 274 and falls under kind 1, 0x9003 is 36867 and
// falls under kind 2.
bool inKind(uint16_t tag, int kind) {
    switch (kind) {
    case 1: return (tag >= 256 && tag <= 532) || tag == 33432;
    case 2: return tag >= 33434 && tag <= 41730;
    case 4: return tag <= 26;
    default: return false;
    }
}

// The caller makes sure the entry has a value, since Value() is null without one. Tags without a
// map row, such as the directory pointers, are passed over silently.
void setFromEntry(QimPicture* picture, const CTiffEntry& e) {
    const TagMapRow* row = findMapRow(e.Tag());
    if (!row)
        return;
    const uint64_t size = e.Size();
    if ((row->type == TT_RATIONAL || row->type == TT_SRATIONAL) && size != 8)
        return;
    if (size == 0 || size > kMaxTiffValueBytes)
        return;
    uint32_t n = uint32_t(size);
    // An ASCII value whose terminator is missing gets one; the entry keeps a
    // zero byte behind its value for that.
    if (e.Type() == TT_ASCII && e.Value()[n - 1] != 0)
        ++n;
    qimSetPictureProperty(picture, row->property, e.Value(), int32_t(n));
}

}  // namespace

uint32_t tiffTypeSize(uint16_t type) {
    switch (type) {
    case TT_BYTE: case TT_ASCII: case TT_SBYTE: case TT_UNDEFINED: return 1;
    case TT_SHORT: case TT_SSHORT: return 2;
    case TT_LONG: case TT_SLONG: case TT_FLOAT: return 4;
    case TT_RATIONAL: case TT_SRATIONAL: case TT_DOUBLE: return 8;
    // Size 0 makes an entry of unknown type count as inline, so Read keeps its four raw bytes and
    // follows no offset.
    default: return 0;
    }
}

// ---- CTiffEntry

void CTiffEntry::SetHeader(uint16_t tag, uint16_t type, uint32_t count) {
    // Zero keeps the present value, for each of the three arguments; SetTagValue relies on that to
    // change only the count.
    if (tag)
        tag_ = tag;
    if (type)
        type_ = type;
    if (count)
        count_ = count;
}

void CTiffEntry::SetValue(const void* bytes) {
    const uint64_t size = Size();
    if (!bytes || size == 0 || size > kMaxTiffValueBytes) {
        value_.clear();
        hasValue_ = false;
        return;
    }
    // One zero byte follows the value, for setFromEntry to use as a missing ASCII terminator, and
    // at least 4 bytes are held because Write copies a whole 4-byte field. A SHORT of 2 bytes gets
    // 4, a RATIONAL of 8 gets 9.
    value_.assign(std::max<size_t>(size_t(size) + 1, 4), 0);
    std::memcpy(value_.data(), bytes, size_t(size));
    hasValue_ = true;
}

void CTiffEntry::GetValue(void* destination) const {
    if (hasValue_)
        std::memcpy(destination, value_.data(), size_t(Size()));
}

// Works by type_, so the header must be in host order before the call. Applying it twice restores
// the value, which Write uses to swap in place.
void CTiffEntry::SwapValue() {
    if (!hasValue_)
        return;
    const uint64_t size = std::min<uint64_t>(Size(), value_.size());
    uint8_t* v = value_.data();
    switch (type_) {
    case TT_SHORT: case TT_SSHORT:
        for (uint64_t i = 0; i + 2 <= size; i += 2)
            std::swap(v[i], v[i + 1]);
        break;
    // A rational is two 4-byte numbers, so it is swapped in halves and not as one 8-byte unit: 00
    // 00 00 01 00 00 00 02 becomes 01 00 00 00 02 00 00 00.
    case TT_LONG: case TT_SLONG: case TT_FLOAT: case TT_RATIONAL: case TT_SRATIONAL:
        for (uint64_t i = 0; i + 4 <= size; i += 4) {
            std::swap(v[i], v[i + 3]);
            std::swap(v[i + 1], v[i + 2]);
        }
        break;
    case TT_DOUBLE:
        for (uint64_t i = 0; i + 8 <= size; i += 8)
            std::reverse(v + i, v + i + 8);
        break;
    default: break;
    }
}

// Expects the file at a 12-byte record and on success leaves it just after that record, even if
// the value lay elsewhere, so that the directory loop can go straight on.
bool CTiffEntry::Read(HANDLE file, bool swap, uint32_t base, uint64_t limit) {
    value_.clear();
    hasValue_ = false;
    uint8_t rec[12];
    const uint32_t at = fileTell(file);
    if (uint64_t(at) + 12 > limit || !fileReadAll(file, rec, 12))
        return false;
    // Kept as raw bytes at first, since it holds either an offset to swap as one number or an
    // inline value to swap by its type.
    uint32_t field;
    std::memcpy(&tag_, rec, 2);
    std::memcpy(&type_, rec + 2, 2);
    std::memcpy(&count_, rec + 4, 4);
    std::memcpy(&field, rec + 8, 4);
    if (swap) {
        tag_ = swap16(tag_);
        type_ = swap16(type_);
        count_ = swap32(count_);
    }
    const uint64_t size = Size();
    const uint32_t after = at + 12;
    if (size > 4) {
        if (swap)
            field = swap32(field);
        const uint64_t start = uint64_t(base) + field;
        if (size > kMaxTiffValueBytes || start + size > limit)
            return false;
        value_.assign(size_t(size) + 1, 0);
        if (!fileSeek(file, start) || !fileReadAll(file, value_.data(), uint32_t(size))) {
            value_.clear();
            return false;
        }
        fileSeek(file, after);
        position_ = field;
    } else {
        // Up to 4 bytes sit in the field itself. A SHORT 1 from a big-endian file arrives as 00 01
        // 00 00 and SwapValue turns it into 01 00 00 00.
        value_.assign(5, 0);
        std::memcpy(value_.data(), &field, 4);
        position_ = after - base - 4;
    }
    hasValue_ = true;
    if (swap)
        SwapValue();
    return true;
}

// The file must stand at the entry's slot, with position_ already set. An out-of-line value is
// written first, then the slot is revisited for the record.
bool CTiffEntry::Write(HANDLE file, bool swap, uint32_t base) {
    const uint32_t slot = fileTell(file);
    uint32_t field = position_;
    const bool outOfLine = OutOfLine();
    if (hasValue_) {
        if (swap)
            SwapValue();
        bool ok = true;
        if (outOfLine) {
            ok = Size() <= 0xFFFFFFFFu && fileSeek(file, uint64_t(base) + position_) &&
                 fileWriteAll(file, value_.data(), uint32_t(Size()));
        } else {
            std::memcpy(&field, value_.data(), 4);
        }
        // Back to host order before the failure return, so that a failed write does not leave the
        // entry swapped in memory.
        if (swap)
            SwapValue();
        if (!ok)
            return false;
    }
    uint16_t tag = tag_, type = type_;
    uint32_t count = count_;
    if (swap) {
        tag = swap16(tag);
        type = swap16(type);
        count = swap32(count);
        // An inline value was already swapped by type, and swapping the whole field again would
        // move a SHORT to the wrong half. Only a position is swapped as a number.
        if (outOfLine || !hasValue_)
            field = swap32(field);
    }
    uint8_t rec[12];
    std::memcpy(rec, &tag, 2);
    std::memcpy(rec + 2, &type, 2);
    std::memcpy(rec + 4, &count, 4);
    std::memcpy(rec + 8, &field, 4);
    fileSeek(file, slot);
    return fileWriteAll(file, rec, 12);
}

// ---- CTiffIfd

uint32_t CTiffIfd::Size() const {
    if (entries_.empty())
        return 0;
    // 2 bytes of count, 12 per entry and 4 of next offset, then the values that do not fit inline.
    // Two entries, one of them a single RATIONAL, give 24 + 6 + 8 = 38.
    uint64_t s = 12 * uint64_t(entries_.size()) + 6;
    for (const auto& e : entries_)
        if (e->OutOfLine())
            s += e->Size();
    return uint32_t(std::min<uint64_t>(s, 0xFFFFFFFFu));
}

// On failure the file returns to where it stood, but entries read before the bad one stay and
// nextOffset keeps its old value.
bool CTiffIfd::Read(HANDLE file, bool swap, uint32_t base, uint64_t limit) {
    Clear();
    const uint32_t pos = fileTell(file);
    auto fail = [&] {
        fileSeek(file, pos);
        return false;
    };
    const uint64_t start = uint64_t(base) + offset;
    uint16_t count;
    if (start + 2 > limit || !fileSeek(file, start) || !fileReadAll(file, &count, 2))
        return fail();
    if (swap)
        count = swap16(count);
    for (uint32_t i = 0; i < count; ++i) {
        auto e = std::make_unique<CTiffEntry>();
        if (!e->Read(file, swap, base, limit))
            return fail();
        entries_.push_back(std::move(e));
    }
    uint32_t next;
    if (uint64_t(fileTell(file)) + 4 > limit || !fileReadAll(file, &next, 4))
        return fail();
    nextOffset = swap ? swap32(next) : next;
    return true;
}

bool CTiffIfd::Write(HANDLE file, bool swap, uint32_t base) {
    const uint32_t pos = fileTell(file);
    const uint32_t n = uint32_t(entries_.size());
    // Out-of-line values are packed in entry order behind the next offset. With offset 8 and two
    // entries they start at 8 + 2 + 24 + 4 = 38, and one 8-byte value ends the directory at 46,
    // which is offset plus Size(). CExifTiff::Write depends on that match to place the following
    // directory.
    uint32_t outside = offset + 2 + 12 * n + 4;
    for (uint32_t i = 0; i < n; ++i) {
        CTiffEntry& e = *entries_[i];
        if (e.OutOfLine()) {
            e.SetValuePosition(outside);
            outside += uint32_t(e.Size());
        } else {
            e.SetValuePosition(offset + 2 + 12 * i + 8);
        }
    }
    uint16_t count = uint16_t(n);
    uint32_t next = nextOffset;
    if (swap) {
        count = swap16(count);
        next = swap32(next);
    }
    bool ok = fileSeek(file, uint64_t(base) + offset) && fileWriteAll(file, &count, 2);
    for (uint32_t i = 0; ok && i < n; ++i)
        ok = fileSeek(file, uint64_t(base) + offset + 2 + 12 * i) && entries_[i]->Write(file, swap, base);
    ok = ok && fileSeek(file, uint64_t(base) + offset + 2 + 12 * n) && fileWriteAll(file, &next, 4);
    if (!ok)
        fileSeek(file, pos);
    return ok;
}

// The index in memory serves as the slot number in the file, so no entry may have been added or
// removed since the directory was read or written. The value goes to its recorded position and
// must not need more room than the old one. Duplicates of the tag are rewritten too.
bool CTiffIfd::RewriteTag(uint16_t tag, HANDLE file, bool swap, uint32_t base) {
    bool any = false;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i]->Tag() != tag)
            continue;
        if (!fileSeek(file, uint64_t(base) + offset + 2 + 12 * i) || !entries_[i]->Write(file, swap, base))
            return false;
        any = true;
    }
    return any;
}

void CTiffIfd::Add(uint16_t tag, uint16_t type, uint32_t count, const void* bytes) {
    auto e = std::make_unique<CTiffEntry>();
    e->SetHeader(tag, type, count);
    e->SetValue(bytes);
    // Inserting before the first larger tag keeps an ascending list ascending; an equal tag goes
    // behind those already there, and Find still returns the first.
    auto at = std::find_if(entries_.begin(), entries_.end(), [&](const auto& x) { return x->Tag() > tag; });
    entries_.insert(at, std::move(e));
}

bool CTiffIfd::SetTagValue(uint16_t tag, uint32_t count, const void* bytes) {
    CTiffEntry* e = Find(tag);
    if (!e)
        return false;
    e->SetHeader(0, 0, count);
    e->SetValue(bytes);
    return true;
}

bool CTiffIfd::RemoveTag(uint16_t tag) {
    auto at = std::find_if(entries_.begin(), entries_.end(), [&](const auto& x) { return x->Tag() == tag; });
    if (at == entries_.end())
        return false;
    entries_.erase(at);
    return true;
}

CTiffEntry* CTiffIfd::Find(uint16_t tag) const {
    for (const auto& e : entries_)
        if (e->Tag() == tag)
            return e.get();
    return nullptr;
}

bool CTiffIfd::GetUnsigned(uint16_t tag, uint32_t* out) const {
    const CTiffEntry* e = Find(tag);
    if (!e || !e->HasValue() || e->Count() == 0)
        return false;
    if (e->Type() == TT_SHORT) {
        uint16_t v;
        std::memcpy(&v, e->Value(), 2);
        *out = v;
        return true;
    }
    if (e->Type() == TT_LONG) {
        std::memcpy(out, e->Value(), 4);
        return true;
    }
    return false;
}

// Callers pass 0 to reserve the entry, which makes Size() count its 12 bytes, and set the real
// offset once it is known.
void CTiffIfd::SetPointer(uint16_t tag, uint32_t v) {
    if (tag != TAG_EXIF_IFD && tag != TAG_GPS_IFD && tag != TAG_INTEROP_IFD)
        return;
    if (!SetTagValue(tag, 1, &v))
        Add(tag, TT_LONG, 1, &v);
}

uint32_t CTiffIfd::GetPointer(uint16_t tag) const {
    uint32_t v = 0;
    const CTiffEntry* e = Find(tag);
    if (e && e->HasValue() && tiffTypeSize(e->Type()) == 4)
        std::memcpy(&v, e->Value(), 4);
    return v;
}

bool CTiffIfd::ApplyToPicture(QimPicture* picture) const {
    for (const auto& e : entries_) {
        if (!e->HasValue())
            return false;
        setFromEntry(picture, *e);
    }
    return true;
}

bool CTiffIfd::BuildFromPicture(QimPicture* picture, int kind) {
    if (kind == 255) {
        BuildFromPicture(picture, 1);
        BuildFromPicture(picture, 2);
        BuildFromPicture(picture, 4);
        return !entries_.empty();
    }
    for (const TagMapRow& row : kTagMap) {
        if (!inKind(row.tag, kind))
            continue;
        const int32_t size = qimGetPictureProperty(picture, row.property, nullptr, 0);
        if (size <= 0)
            continue;
        std::vector<uint8_t> buf(static_cast<size_t>(size));
        qimGetPictureProperty(picture, row.property, buf.data(), size);
        // The property size is in bytes but an entry counts values: 8 bytes make 1 RATIONAL or 4
        // SHORTs. A single byte for a SHORT gives 0 and no entry.
        uint32_t count = uint32_t(size);
        if (row.type == TT_SHORT)
            count /= 2;
        else if (row.type == TT_RATIONAL || row.type == TT_SRATIONAL)
            count /= 8;
        if (count)
            Add(row.tag, row.type, count, buf.data());
    }
    return !entries_.empty();
}

// The block belongs to this directory, which is why SetThumbnail and GetThumbnail of CExifTiff
// work with copies.
CTiffThumbIfd::~CTiffThumbIfd() { qimDeleteBlock(thumbnail); }

// ---- CExifTiff

bool CExifTiff::Read(HANDLE file, bool withThumbnail) {
    ifd0.reset();
    exif.reset();
    gps.reset();
    interop.reset();
    thumb.reset();
    const uint32_t pos = fileTell(file);
    const uint64_t lim = limit ? std::min<uint64_t>(limit, fileSize(file)) : fileSize(file);
    uint8_t header[8];
    if (uint64_t(base) + 8 > lim || !fileSeek(file, base) || !fileReadAll(file, header, 8)) {
        fileSeek(file, pos);
        return false;
    }
    if (header[0] == 'I' && header[1] == 'I')
        littleEndian = true;
    else if (header[0] == 'M' && header[1] == 'M')
        littleEndian = false;
    else {
        fileSeek(file, pos);
        return false;
    }
    const bool swap = !littleEndian;
    uint32_t first;
    std::memcpy(&first, header + 4, 4);
    if (swap)
        first = swap32(first);
    if (first == 0) {
        fileSeek(file, pos);
        return false;
    }
    ifd0 = std::make_unique<CTiffIfd>();
    ifd0->offset = first;
    // The result is not checked: a damaged directory keeps the entries before the damage, and its
    // next offset stays 0, so no thumbnail directory is then looked for.
    ifd0->Read(file, swap, base, lim);
    if (uint32_t p = ifd0->GetPointer(TAG_EXIF_IFD)) {
        exif = std::make_unique<CTiffIfd>();
        exif->offset = p;
        exif->Read(file, swap, base, lim);
    }
    if (uint32_t p = ifd0->GetPointer(TAG_GPS_IFD)) {
        gps = std::make_unique<CTiffIfd>();
        gps->offset = p;
        gps->Read(file, swap, base, lim);
    }
    if (ifd0->nextOffset) {
        thumb = std::make_unique<CTiffThumbIfd>();
        thumb->offset = ifd0->nextOffset;
        thumb->Read(file, swap, base, lim);
        if (withThumbnail)
            LoadThumbnail(file);
    }
    return true;
}

void CExifTiff::LoadThumbnail(HANDLE file) {
    const uint64_t lim = limit ? std::min<uint64_t>(limit, fileSize(file)) : fileSize(file);
    QimBlockInfo* block = nullptr;
    uint32_t compression = 0, where = 0;
    // Compression 6 means JPEG data, which is decoded from its own offset; other thumbnails are
    // read through the TIFF structure from base.
    if (thumb->GetUnsigned(0x0103, &compression) && compression == 6) {
        thumb->GetUnsigned(0x0202, &where);
        thumb->GetUnsigned(0x0201, &where);
        if (where && uint64_t(base) + where < lim && fileSeek(file, uint64_t(base) + where))
            block = JpegDecodeThumbnail(nullptr, file, false);
    } else if (fileSeek(file, base)) {
        block = TiffReadThumbnailBounded(nullptr, file, false, lim);
    }
    qimDeleteBlock(thumb->thumbnail);
    thumb->thumbnail = block;
}

uint32_t CExifTiff::Size() const {
    if (!ifd0)
        return 8;
    uint64_t s = 8 + uint64_t(ifd0->Size());
    if (exif)
        s += exif->Size();
    if (gps)
        s += gps->Size();
    if (interop)
        s += interop->Size();
    if (thumb)
        s += uint64_t(thumb->Size()) + thumb->dataSize;
    return uint32_t(std::min<uint64_t>(s, 0xFFFFFFFFu));
}

// Makes the pointer tags agree with the directories that exist. It must run before sizes are
// taken, because each pointer adds 12 bytes to its directory, and it needs ifd0 to exist.
void CExifTiff::FixPointers() {
    // Interoperability comes first: its pointer may create the Exif directory or be the last entry
    // removed from it, and the Exif test below must see the outcome.
    if (interop) {
        if (!exif)
            exif = std::make_unique<CTiffIfd>();
        exif->SetPointer(TAG_INTEROP_IFD, 0);
    } else if (exif) {
        exif->RemoveTag(TAG_INTEROP_IFD);
    }
    if (exif && exif->EntryCount() > 0) {
        ifd0->SetPointer(TAG_EXIF_IFD, 0);
    } else {
        exif.reset();
        ifd0->RemoveTag(TAG_EXIF_IFD);
    }
    if (gps && gps->EntryCount() > 0) {
        ifd0->SetPointer(TAG_GPS_IFD, 0);
    } else {
        gps.reset();
        ifd0->RemoveTag(TAG_GPS_IFD);
    }
}

bool CExifTiff::Write(HANDLE file, QimView* view) {
    if (!ifd0)
        return false;
    const bool swap = !littleEndian;
    ifd0->offset = 8;
    FixPointers();
    uint8_t header[8] = {uint8_t(littleEndian ? 'I' : 'M'), uint8_t(littleEndian ? 'I' : 'M')};
    uint16_t version = swap ? swap16(42) : 42;
    uint32_t first = swap ? swap32(8) : 8;
    std::memcpy(header + 2, &version, 2);
    std::memcpy(header + 4, &first, 4);
    if (!fileSeek(file, base) || !fileWriteAll(file, header, 8))
        return false;
    // Offsets are laid out before any directory is written. SetPointer now only replaces values,
    // so sizes no longer change. With three inline entries ifd0 takes 42 bytes and the next
    // directory starts at 8 + 42 = 50.
    uint32_t e = 8 + ifd0->Size();
    if (exif) {
        ifd0->SetPointer(TAG_EXIF_IFD, e);
        exif->offset = e;
        e += exif->Size();
    }
    if (gps) {
        ifd0->SetPointer(TAG_GPS_IFD, e);
        gps->offset = e;
        e += gps->Size();
    }
    if (interop && exif) {
        exif->SetPointer(TAG_INTEROP_IFD, e);
        interop->offset = e;
        e += interop->Size();
    }
    // The thumbnail comes last because its length is known only after it is written.
    ifd0->nextOffset = thumb ? e : 0;
    if (thumb)
        thumb->offset = e;
    if (!ifd0->Write(file, swap, base))
        return false;
    for (CTiffIfd* d : {exif.get(), gps.get(), interop.get()})
        if (d && !d->Write(file, swap, base))
            return false;
    if (thumb) {
        if (!fileSeek(file, uint64_t(base) + thumb->offset))
            return false;
        const uint32_t n = TiffWriteThumbnail(view, file, thumb->thumbnail, base);
        if (n == 0)
            return false;
        thumb->dataSize = n;
    }
    return true;
}

bool CExifTiff::ApplyToPicture(QimPicture* picture) const {
    for (const CTiffIfd* d : {ifd0.get(), exif.get(), gps.get()})
        if (d && !d->ApplyToPicture(picture))
            return false;
    return true;
}

void CExifTiff::BuildFromPicture(QimPicture* picture) {
    if (!ifd0)
        ifd0 = std::make_unique<CTiffIfd>();
    gps = std::make_unique<CTiffIfd>();
    if (!gps->BuildFromPicture(picture, 4))
        gps.reset();
    exif = std::make_unique<CTiffIfd>();
    if (!exif->BuildFromPicture(picture, 2))
        exif.reset();
    // A placeholder until Write fills in the offset. Pointers also count as entries, so ifd0
    // survives when the picture has only Exif properties.
    if (gps)
        ifd0->SetPointer(TAG_GPS_IFD, 0);
    if (exif)
        ifd0->SetPointer(TAG_EXIF_IFD, 0);
    if (!ifd0->BuildFromPicture(picture, 1) && ifd0->EntryCount() == 0)
        ifd0.reset();
}

bool CExifTiff::SetTagValue(uint16_t tag, uint32_t count, const void* bytes) {
    for (CTiffIfd* d : {ifd0.get(), exif.get(), gps.get()})
        if (d && d->Find(tag))
            return d->SetTagValue(tag, count, bytes);
    return false;
}

bool CExifTiff::RewriteTag(uint16_t tag, HANDLE file) {
    CTiffIfd* d = nullptr;
    // The two pointer tags are tested here because 0x8769 is 34665 and 0x8825 is 34853, which the
    // Exif range below would otherwise claim, though both live in IFD0.
    if ((tag >= 256 && tag <= 532) || tag == 33432 || tag == TAG_EXIF_IFD || tag == TAG_GPS_IFD)
        d = ifd0.get();
    else if (tag >= 33434 && tag <= 41730)
        d = exif.get();
    else if (tag <= 26)
        d = gps.get();
    return d && d->RewriteTag(tag, file, !littleEndian, base);
}

void CExifTiff::SetThumbnail(const QimBlockInfo* block) {
    if (!block)
        return;
    if (!thumb)
        thumb = std::make_unique<CTiffThumbIfd>();
    // Copying before deleting keeps this right when block is the thumbnail already held.
    QimBlockInfo* copy = CopyThumbnailBlock(block);
    qimDeleteBlock(thumb->thumbnail);
    thumb->thumbnail = copy;
}

QimBlockInfo* CExifTiff::GetThumbnail() const {
    return thumb && thumb->thumbnail ? CopyThumbnailBlock(thumb->thumbnail) : nullptr;
}

QimBlockInfo* CopyThumbnailBlock(const QimBlockInfo* block) {
    if (!block)
        return nullptr;
    const int32_t size = qimGetBlockSize(const_cast<QimBlockInfo*>(block));
    QimBlockInfo* copy = qimCreateBlock(size, 0);
    std::memcpy(copy, block, size_t(size));
    return copy;
}

// ---- CExifApp1Ref

bool CExifApp1Ref::FindAndRead(HANDLE file) {
    const uint32_t size = fileSize(file);
    fileSeek(file, 0);
    uint32_t marker = 0;
    for (;;) {
        // Markers with no branch below, such as the start of image FF D8, are taken to have no
        // length, and the walk goes on with the next two bytes.
        uint8_t m[2];
        if (!fileReadAll(file, m, 2) || m[0] != 0xFF)
            return false;
        const uint8_t b = m[1];
        if (b == 0xC0 || b == 0xC4 || b == 0xD9 || b == 0xDA || b == 0xDB || b == 0xDD)
            return false;
        if (b == 0xE1) {
            marker = fileTell(file) - 2;
            break;
        }
        if (b == 0xE0 || (b >= 0xE2 && b <= 0xEF) || b == 0xFE) {
            uint8_t l[2];
            if (!fileReadAll(file, l, 2))
                return false;
            const uint32_t length = uint32_t(l[0]) << 8 | l[1];
            // The length includes its own two bytes, already read. For a segment at 2 with length
            // 16 the position is now 6 and the next marker is at 6 + 16 - 2 = 20.
            const uint64_t next = uint64_t(fileTell(file)) + length - 2;
            if (length < 2 || next > size || !fileSeek(file, next))
                return false;
        }
    }
    if (!app1_)
        app1_ = std::make_unique<CExifApp1>();
    app1_->markerPosition = marker;
    // 2 bytes of marker, 2 of length and 6 of signature precede the TIFF header, so a marker at 20
    // gives base 30.
    app1_->tiff.base = marker + 10;
    auto fail = [&] {
        fileSeek(file, marker);
        app1_.reset();
        return false;
    };
    uint8_t head[10];
    if (!fileSeek(file, marker) || !fileReadAll(file, head, 10))
        return fail();
    if (head[0] != 0xFF || head[1] != 0xE1 || std::memcmp(head + 4, "Exif\0\0", 6) != 0)
        return fail();
    // The length counts from behind the marker: at 20 with length 256 the segment ends at 20 + 2 +
    // 256 = 278. A cut-off file ends sooner, hence the smaller of the two as limit.
    app1_->segmentEnd = marker + 2 + (uint32_t(head[2]) << 8 | head[3]);
    app1_->tiff.limit = std::min<uint64_t>(app1_->segmentEnd, size);
    if (!app1_->tiff.Read(file, true))
        return fail();
    return true;
}

bool CExifApp1Ref::ApplyToPicture(QimPicture* picture) const {
    return app1_ && app1_->tiff.ApplyToPicture(picture);
}

QimBlockInfo* CExifApp1Ref::GetThumbnail() const { return app1_ ? app1_->tiff.GetThumbnail() : nullptr; }

}  // namespace qimexif
