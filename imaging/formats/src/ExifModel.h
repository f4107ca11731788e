// The Exif/TIFF metadata model: a TIFF structure in memory (byte-order
// header, IFD0, the thumbnail IFD, the Exif, GPS and interoperability
// directories), read from and written to an engine file in either byte order.
//
// Reading never trusts the file: every count, type and offset is checked
// against the end of the data it may come from (the APP1 segment or the
// file), sizes are computed in 64 bits, and values are capped. Operations
// answer false on bad data; only the platform layer's own errors are raised.
// Values are kept in the host's byte order.
#pragma once

#include "qim/qimengin.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qimexif {

// TIFF field types.
enum : uint16_t {
    TT_BYTE = 1, TT_ASCII = 2, TT_SHORT = 3, TT_LONG = 4, TT_RATIONAL = 5, TT_SBYTE = 6,
    TT_UNDEFINED = 7, TT_SSHORT = 8, TT_SLONG = 9, TT_SRATIONAL = 10, TT_FLOAT = 11, TT_DOUBLE = 12,
};

// Pointer tags to the sub-directories.
constexpr uint16_t TAG_EXIF_IFD = 0x8769;
constexpr uint16_t TAG_GPS_IFD = 0x8825;
constexpr uint16_t TAG_INTEROP_IFD = 0xA005;

// Largest single value the reader accepts (a maker note is the usual big one).
constexpr uint64_t kMaxTiffValueBytes = 16u << 20;
// Largest thumbnail the readers decode, in either direction.
constexpr int32_t kMaxThumbnailSide = 1024;

// Bytes per value of a type, 0 for unknown types.
uint32_t tiffTypeSize(uint16_t type);

class CTiffEntry {
public:
    void SetHeader(uint16_t tag, uint16_t type, uint32_t count);
    // Copies Size() bytes from bytes; null (or a zero size) frees the value.
    void SetValue(const void* bytes);
    void GetValue(void* destination) const;
    const uint8_t* Value() const { return hasValue_ ? value_.data() : nullptr; }
    bool HasValue() const { return hasValue_; }
    uint16_t Tag() const { return tag_; }
    uint16_t Type() const { return type_; }
    uint32_t Count() const { return count_; }
    uint32_t ValuePosition() const { return position_; }
    void SetValuePosition(uint32_t p) { position_ = p; }
    // Value size in 64 bits: count x type size may exceed 32 bits in a bad file.
    uint64_t Size() const { return uint64_t(count_) * tiffTypeSize(type_); }
    bool OutOfLine() const { return Size() > 4; }
    void SwapValue();
    // Reads the entry at the current position; limit is the absolute end of
    // the data the value may come from.
    bool Read(HANDLE file, bool swap, uint32_t base, uint64_t limit);
    bool Write(HANDLE file, bool swap, uint32_t base);

private:
    std::vector<uint8_t> value_;  // at least 4 bytes when present
    bool hasValue_ = false;
    uint16_t tag_ = 0;
    uint16_t type_ = 0;
    uint32_t count_ = 0;
    uint32_t position_ = 0;
};

class CTiffIfd {
public:
    virtual ~CTiffIfd() = default;

    uint32_t offset = 0;  // relative to the base
    uint32_t nextOffset = 0;

    void Clear() { entries_.clear(); }
    uint16_t EntryCount() const { return uint16_t(entries_.size()); }
    const std::vector<std::unique_ptr<CTiffEntry>>& Entries() const { return entries_; }
    uint32_t Size() const;
    bool Read(HANDLE file, bool swap, uint32_t base, uint64_t limit);
    bool Write(HANDLE file, bool swap, uint32_t base);
    bool RewriteTag(uint16_t tag, HANDLE file, bool swap, uint32_t base);

    void Add(uint16_t tag, uint16_t type, uint32_t count, const void* bytes);
    bool SetTagValue(uint16_t tag, uint32_t count, const void* bytes);
    bool RemoveTag(uint16_t tag);
    CTiffEntry* Find(uint16_t tag) const;
    // The first value of a SHORT or LONG entry; false when missing or empty.
    bool GetUnsigned(uint16_t tag, uint32_t* out) const;
    void SetPointer(uint16_t tag, uint32_t v);
    uint32_t GetPointer(uint16_t tag) const;

    // Entries through the tag map; false stops at an entry without a value.
    bool ApplyToPicture(QimPicture* picture) const;
    // kind 1: IFD0 tags, 2: Exif tags, 4: GPS tags, 255: all three.
    bool BuildFromPicture(QimPicture* picture, int kind);

private:
    std::vector<std::unique_ptr<CTiffEntry>> entries_;
};

class CTiffThumbIfd : public CTiffIfd {
public:
    ~CTiffThumbIfd() override;
    uint32_t dataSize = 0;
    QimBlockInfo* thumbnail = nullptr;  // owned
};

class CExifTiff {
public:
    uint32_t base = 0;
    bool littleEndian = true;
    uint64_t limit = 0;  // absolute end of the data; 0: the file's size
    std::unique_ptr<CTiffIfd> ifd0, exif, gps, interop;
    std::unique_ptr<CTiffThumbIfd> thumb;

    bool Read(HANDLE file, bool withThumbnail);
    bool Write(HANDLE file, QimView* view);
    uint32_t Size() const;
    bool ApplyToPicture(QimPicture* picture) const;
    void BuildFromPicture(QimPicture* picture);
    bool SetTagValue(uint16_t tag, uint32_t count, const void* bytes);
    bool RewriteTag(uint16_t tag, HANDLE file);
    void SetThumbnail(const QimBlockInfo* block);
    QimBlockInfo* GetThumbnail() const;
    void FixPointers();

private:
    void LoadThumbnail(HANDLE file);
};

class CExifApp1 {
public:
    uint32_t markerPosition = 0;
    uint32_t segmentEnd = 0;
    CExifTiff tiff;
};

class CExifApp1Ref {
public:
    bool FindAndRead(HANDLE file);
    bool ApplyToPicture(QimPicture* picture) const;
    QimBlockInfo* GetThumbnail() const;
    CExifApp1* Get() const { return app1_.get(); }

private:
    std::unique_ptr<CExifApp1> app1_;
};

// A copy of a thumbnail block (descriptor and padded rows).
QimBlockInfo* CopyThumbnailBlock(const QimBlockInfo* block);

}  // namespace qimexif
