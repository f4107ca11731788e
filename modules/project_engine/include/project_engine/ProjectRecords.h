// The records of a ".prj" project file, as they lie in the file: little-endian,
// no padding beyond the reserved bytes named here. Each record is encoded and
// decoded field by field (never copied as a struct), so the file's bytes do
// not depend on the compiler.
//
// Layout: header (80) at 0; page blocks from offset 80, each a page record
// (40 bytes; 304 in calendar files) and one 304-byte layer record per layer;
// then the file table: a u32 count and 272-byte entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint32_t kProjectMagic = 0x41504446;  // "FDPA"
inline constexpr char kProjectDescription[] = "Brelvix Project Description File";
inline constexpr uint32_t kProjectVersionWord = 1000;
inline constexpr uint32_t kFirstPageOffset = 80;

inline constexpr std::size_t kHeaderBytes = 80;
inline constexpr std::size_t kSettingsBytes = 24;
inline constexpr std::size_t kPageRecordBytes = 40;
inline constexpr std::size_t kCalendarPageRecordBytes = 304;
inline constexpr std::size_t kLayerRecordBytes = 304;
inline constexpr std::size_t kFileEntryBytes = 272;

// Readers accept file tables of 0..4095 entries and pages of 1..100 layers.
inline constexpr int kMaxFileEntries = 4095;
inline constexpr int kMaxPageLayers = 100;
inline constexpr std::size_t kLayerNameBytes = 260;
inline constexpr std::size_t kEntryNameBytes = 264;

// Location tags of file entries.
inline constexpr uint32_t kTagCurrent = 0x63757220;   // 'cur ': inside the companion folder
inline constexpr uint32_t kTagProgram = 0x61707020;   // 'app ': under the program folder
inline constexpr uint32_t kTagAbsolute = 0x61627320;  // 'abs ': a full path

inline constexpr uint32_t kModulePhotoBook = 13;
inline constexpr uint32_t kModuleCalendar = 12;

struct ProjectSettings {
    uint8_t showPageNumbers = 0;  // 0
    uint8_t showCaptions = 0;     // 1
    uint8_t templateMode = 0;     // 2: 0 theme-based, 1 custom
    uint8_t reserved[21] = {};    // 3
};
static_assert(sizeof(ProjectSettings) == kSettingsBytes);

struct ProjectFileHeader {
    uint32_t magic = kProjectMagic;       // 0
    char description[32] = {};            // 4: no terminating zero
    uint32_t version = kProjectVersionWord;  // 36
    uint32_t moduleId = 0;                // 40
    uint32_t pageCount = 0;               // 44
    uint32_t fileTableOffset = 0;         // 48
    uint32_t firstPageOffset = kFirstPageOffset;  // 52
    ProjectSettings settings;             // 56
};
static_assert(sizeof(ProjectFileHeader) == kHeaderBytes);
static_assert(offsetof(ProjectFileHeader, description) == 4);
static_assert(offsetof(ProjectFileHeader, version) == 36);
static_assert(offsetof(ProjectFileHeader, moduleId) == 40);
static_assert(offsetof(ProjectFileHeader, pageCount) == 44);
static_assert(offsetof(ProjectFileHeader, fileTableOffset) == 48);
static_assert(offsetof(ProjectFileHeader, firstPageOffset) == 52);
static_assert(offsetof(ProjectFileHeader, settings) == 56);

struct ProjectPageRecord {
    uint16_t thumbnail = 0;    // 0: file-table index, 0 none
    uint16_t pageNumber = 0;   // 2: 1-based
    uint32_t blockSize = 0;    // 4: record + 304 per layer
    uint16_t layerCount = 0;   // 8
    uint16_t reserved10 = 0;   // 10
    uint32_t resX = 0;         // 12
    uint32_t resY = 0;         // 16
    uint8_t reserved20[8] = {};  // 20
    uint32_t width = 0;        // 28
    uint32_t height = 0;       // 32
    uint32_t reserved36 = 0;   // 36
};
static_assert(sizeof(ProjectPageRecord) == kPageRecordBytes);
static_assert(offsetof(ProjectPageRecord, blockSize) == 4);
static_assert(offsetof(ProjectPageRecord, layerCount) == 8);
static_assert(offsetof(ProjectPageRecord, resX) == 12);
static_assert(offsetof(ProjectPageRecord, resY) == 16);
static_assert(offsetof(ProjectPageRecord, width) == 28);
static_assert(offsetof(ProjectPageRecord, height) == 32);
static_assert(offsetof(ProjectPageRecord, reserved36) == 36);

// Calendar pages: the first 36 bytes as above, then the layout file's
// location tag and name.
struct CalendarPageRecord {
    ProjectPageRecord base;    // 0 (its reserved36 is the tag's place)
    char name[kEntryNameBytes] = {};  // 40
};
static_assert(sizeof(CalendarPageRecord) == kCalendarPageRecordBytes);
static_assert(offsetof(CalendarPageRecord, name) == 40);

struct ProjectLayerRecord {
    uint16_t fileIndex = 0;    // 0
    int16_t sourceLayer = 0;   // 2: negative: all layers merged
    int32_t x = 0;             // 4
    int32_t y = 0;             // 8: bottom-up
    int32_t rotation = 0;      // 12
    int32_t mirrored = 0;      // 16
    uint8_t reserved20[4] = {};  // 20
    double zoom = 1.0;         // 24
    uint8_t reserved32[4] = {};  // 32
    char name[kLayerNameBytes] = {};  // 36
    uint8_t visible = 0;       // 296
    uint8_t reserved297[7] = {};  // 297
};
static_assert(sizeof(ProjectLayerRecord) == kLayerRecordBytes);
static_assert(offsetof(ProjectLayerRecord, sourceLayer) == 2);
static_assert(offsetof(ProjectLayerRecord, x) == 4);
static_assert(offsetof(ProjectLayerRecord, y) == 8);
static_assert(offsetof(ProjectLayerRecord, rotation) == 12);
static_assert(offsetof(ProjectLayerRecord, mirrored) == 16);
static_assert(offsetof(ProjectLayerRecord, zoom) == 24);
static_assert(offsetof(ProjectLayerRecord, name) == 36);
static_assert(offsetof(ProjectLayerRecord, visible) == 296);

struct ProjectFileEntry {
    uint8_t tried = 0;        // 0: 0 in the file; readers mark opened entries
    uint8_t owned = 0;        // 1: lives in the companion folder, deleted with the project
    uint16_t reserved2 = 0;   // 2
    uint32_t tag = 0;         // 4
    char name[kEntryNameBytes] = {};  // 8
};
static_assert(sizeof(ProjectFileEntry) == kFileEntryBytes);
static_assert(offsetof(ProjectFileEntry, owned) == 1);
static_assert(offsetof(ProjectFileEntry, tag) == 4);
static_assert(offsetof(ProjectFileEntry, name) == 8);

// Encoders write exactly the record's size at `out`; decoders read it from
// `in` and make every name end inside its field.
void EncodeHeader(const ProjectFileHeader& h, uint8_t* out);
ProjectFileHeader DecodeHeader(const uint8_t* in);
void EncodePageRecord(const ProjectPageRecord& r, uint8_t* out);
ProjectPageRecord DecodePageRecord(const uint8_t* in);
void EncodeCalendarPageRecord(const CalendarPageRecord& r, uint8_t* out);
CalendarPageRecord DecodeCalendarPageRecord(const uint8_t* in);
void EncodeLayerRecord(const ProjectLayerRecord& r, uint8_t* out);
ProjectLayerRecord DecodeLayerRecord(const uint8_t* in);
void EncodeFileEntry(const ProjectFileEntry& e, uint8_t* out);
ProjectFileEntry DecodeFileEntry(const uint8_t* in);
void EncodeSettings(const ProjectSettings& s, uint8_t* out);
ProjectSettings DecodeSettings(const uint8_t* in);

// A project file read whole and checked: the header, every page's record and
// layer records, and the file table, each inside the file. Readers build on
// it so that no count or offset from the file is used unchecked.
struct ParsedPage {
    ProjectPageRecord record;
    std::size_t offset = 0;        // of the page record
    std::size_t recordBytes = 0;   // 40, or 304 for a calendar record
    std::vector<ProjectLayerRecord> layers;
};

struct ParsedProject {
    ProjectFileHeader header;
    std::vector<ParsedPage> pages;     // the pages that could be walked
    std::vector<ProjectFileEntry> entries;
    bool tableOk = false;              // the file table was read whole
    // Where reading stopped, for a damaged file; empty when the whole file read.
    const char* error = nullptr;
    std::size_t errorOffset = 0;
};

// Parses the bytes of a project file; false when they are not a project file
// (no 80-byte header or another magic). A damaged page walk or file table is
// reported in `error` with the pages read so far kept.
bool ParseProjectBytes(const uint8_t* data, std::size_t size, ParsedProject& out);
