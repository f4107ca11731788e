// Byte layouts of the cache folder's files and their checked readers.
//
// "index.dat": entries of {u16 n, n bytes folder, u16 m, m bytes cache name,
// u8 use count}, nothing else. The per-folder cache file: a 332-byte header,
// then bands of a 131,072-byte buffer (band header, record offset table,
// record slots) each followed by its thumbnail data. Readers check every
// count, length and offset against the file's size before using it.
#pragma once

#include "qim/records.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace album {

constexpr char kCacheVersion[] = "1.0.0.21";
constexpr uint32_t kHeaderBytes = 332;
constexpr uint32_t kBandBytes = 0x20000;
constexpr int32_t kBandRecords = 1024;
constexpr int32_t kBandFirstSlot = 4124;
constexpr int32_t kBandFullAt = 0x1FC00;
constexpr int32_t kRecordHeaderBytes = 40;
constexpr int32_t kCaptionRoom = 255;
constexpr int32_t kMaxThumbPixels = 19200;
constexpr size_t kMaxIndexField = MAX_PATH - 1;  // folder and cache-name bytes

struct CacheFileHeader {
    char version[20];
    char folder[MAX_PATH];
    uint8_t reserved[40];
    int32_t bandCount;
    int32_t itemCount;
    int32_t droppedCount;
};
static_assert(sizeof(CacheFileHeader) == kHeaderBytes);
static_assert(offsetof(CacheFileHeader, folder) == 20);
static_assert(offsetof(CacheFileHeader, bandCount) == 320);
static_assert(offsetof(CacheFileHeader, itemCount) == 324);
static_assert(offsetof(CacheFileHeader, droppedCount) == 328);

struct BandHeader {
    int32_t id;
    int32_t offset;
    int32_t nextOffset;
    int32_t used;
    int32_t count;
    int32_t reserved;
    int32_t extent;
    int32_t recordOffsets[kBandRecords];
};
static_assert(sizeof(BandHeader) == kBandFirstSlot);
static_assert(offsetof(BandHeader, extent) == 24);
static_assert(offsetof(BandHeader, recordOffsets) == 28);

// Record slots are 555 bytes for short names, so records sit at any byte
// offset: the struct is packed (its layout has no padding either way).
struct __attribute__((packed)) CacheRecord {
    int32_t valid;
    int32_t nameOffset;
    uint32_t fileTimeLow;
    uint32_t fileTimeHigh;
    int32_t width;
    int32_t height;
    int32_t recordLength;
    int32_t dataOffset;
    int32_t dataSize;
    uint32_t loadedData;  // always 0 on disk; the loaded data lives beside the band in memory
};
static_assert(sizeof(CacheRecord) == kRecordHeaderBytes);
static_assert(offsetof(CacheRecord, fileTimeLow) == 8);
static_assert(offsetof(CacheRecord, dataOffset) == 28);
static_assert(offsetof(CacheRecord, loadedData) == 36);

// The slot a record of a name of `nameLength` bytes takes in its band.
constexpr int32_t slotBytes(size_t nameLength) {
    return kRecordHeaderBytes + int32_t(nameLength + 1 > MAX_PATH ? nameLength + 1 : MAX_PATH) + kCaptionRoom;
}

struct IndexEntryData {
    std::string folder;
    std::string cacheName;
    uint8_t useCount = 0;
};

// Whether a cache name is one clean component of a Windows file name.
bool isCleanCacheName(const std::string& name);
// The cleaned last component of a folder path: the cache name to start from.
std::string cacheNameForFolder(const std::string& folder);

// Parses "index.dat"; stops at a truncated entry and skips entries whose
// fields are too long or whose cache name is not a clean component.
std::vector<IndexEntryData> parseIndex(const uint8_t* data, size_t size);
std::vector<uint8_t> serializeIndex(const std::vector<IndexEntryData>& entries);

// A cache file checked whole: the header, each band in the chain and each
// record slot, name, caption and thumbnail data lie inside the file and
// agree with each other. Any disagreement makes the file unusable (ok false):
// the caller discards it and starts again.
struct ParsedCache {
    bool ok = false;
    CacheFileHeader header{};
    std::vector<std::vector<uint8_t>> bands;  // kBandBytes each
};
// Reads n bytes at an offset; false when they cannot all be had.
using CacheReader = std::function<bool(uint64_t offset, void* buffer, size_t n)>;
ParsedCache parseCacheFile(const CacheReader& read, uint64_t size);

// The thumbnail data of a record is an engine block (descriptor and rows):
// true when its rectangle, depth and row bytes agree with `size`.
bool isPlausibleBlockData(const uint8_t* data, size_t size);
// The same test from the block's header alone, for data of `size` bytes.
bool isPlausibleBlockHeader(const QimBlockInfo& info, size_t size);

inline CacheRecord* recordAt(std::vector<uint8_t>& band, int32_t offset) {
    return reinterpret_cast<CacheRecord*>(band.data() + offset);
}
inline BandHeader* bandHeader(std::vector<uint8_t>& band) { return reinterpret_cast<BandHeader*>(band.data()); }

}  // namespace album
