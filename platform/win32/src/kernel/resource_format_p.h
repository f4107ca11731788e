// The compiled form of a library's resources: one position-independent byte
// block that the resource compiler writes into the library (exported as
// `lh_resource_directory`, in the ELF section ".lh_resources") and the layer
// reads back, from memory for a loaded module or from the file for version
// queries. docs/platform-resources.md describes the text it is compiled from.
//
// Block layout, little-endian, offsets from the block's start:
//   header  "LHRS", u32 format version, u32 entry count, u32 block size
//   entries u32 type, u32 type name offset (0: numeric type), u32 id,
//           u32 name offset (0: numeric id), u32 data offset, u32 data size,
//           u32 language id (0: neutral); blocks of format 1 have no language
//           field (24-byte entries) and read as neutral
//   then names (zero-terminated) and data.
// This file only uses the standard library: the compiler tool builds it too.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace lh::win32::res {

constexpr uint32_t kFormatVersion = 2;
constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kEntrySize = 28;
constexpr std::size_t kEntrySizeV1 = 24;
constexpr const char* kDirectorySymbol = "lh_resource_directory";
constexpr const char* kSectionName = ".lh_resources";
// Exports by ordinal: entries of this named type, the ordinal as id, the
// exported name as data (GetProcAddress with MAKEINTRESOURCE).
constexpr const char* kExportsType = "LHEXPORT";
// Bounds checked before anything is allocated from a block's numbers.
constexpr uint32_t kMaxImageSide = 1024;
constexpr uint32_t kMaxMenuDepth = 16;

// Resource types, numbered as Windows numbers them.
enum Type : uint32_t {
    TypeCursor = 1,
    TypeBitmap = 2,
    TypeIcon = 3,
    TypeMenu = 4,
    TypeDialog = 5,
    TypeString = 6,
    TypeData = 10,
    TypeVersion = 16,
};

// A resource's type or name: a number, or a text compared without regard to case.
struct Key {
    uint32_t number = 0;
    std::string text;  // used when not empty
    bool matches(const Key& other) const;
};

struct Entry {
    Key type;
    Key name;
    std::span<const uint8_t> data;
    uint16_t language = 0;
};

// Reads a block; nullopt when it is not one or an entry lies outside it.
std::optional<std::vector<Entry>> readBlock(std::span<const uint8_t> block);
// The size the header of a block at `block` claims (0 when not a block header).
uint32_t blockSizeAt(const uint8_t* block);

struct WrittenEntry {
    Key type;
    Key name;
    std::vector<uint8_t> data;
    uint16_t language = 0;
};
std::vector<uint8_t> writeBlock(const std::vector<WrittenEntry>& entries);

// Images (cursors, icons, bitmaps): 32-bit 0xAARRGGBB pixels, top row first.
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t hotX = 0;
    int32_t hotY = 0;
    std::vector<uint32_t> pixels;
};
std::vector<uint8_t> encodeImage(const Image& image);
std::optional<Image> decodeImage(std::span<const uint8_t> data);

// Extra named properties keep the dialog model open for controls and uses to come.
using Properties = std::vector<std::pair<std::string, std::string>>;

struct DialogControl {
    std::string className;  // "BUTTON", "STATIC", "EDIT", "LISTBOX", "COMBOBOX", ... or a registered class
    int32_t id = -1;
    std::string text;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int32_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    Properties properties;
};

struct Dialog {
    std::string caption;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int32_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    std::string fontName;
    int32_t fontSize = 0;  // points; 0: no font given
    std::string menu;
    std::string className;
    Properties properties;
    std::vector<DialogControl> controls;
};
std::vector<uint8_t> encodeDialog(const Dialog& dialog);
std::optional<Dialog> decodeDialog(std::span<const uint8_t> data);

// Menu item flags, Windows' MF_* values.
constexpr uint32_t kMenuGrayed = 0x0001;
constexpr uint32_t kMenuDisabled = 0x0002;
constexpr uint32_t kMenuChecked = 0x0008;
constexpr uint32_t kMenuPopup = 0x0010;
constexpr uint32_t kMenuSeparator = 0x0800;

struct MenuItem {
    std::string text;
    uint32_t id = 0;
    uint32_t flags = 0;
    std::vector<MenuItem> items;  // of a popup
};
struct Menu {
    std::vector<MenuItem> items;
};
std::vector<uint8_t> encodeMenu(const Menu& menu);
std::optional<Menu> decodeMenu(std::span<const uint8_t> data);

// Version information: the fixed numbers and string tables, compiled into the
// block that GetFileVersionInfoA hands out (see the version reader).
struct VersionStrings {
    uint16_t language = 0x0409;
    uint16_t codePage = 0x04b0;
    std::vector<std::pair<std::string, std::string>> values;
};
struct VersionInfo {
    uint32_t fileVersion[4] = {};
    uint32_t productVersion[4] = {};
    uint32_t fileFlagsMask = 0x3F;
    uint32_t fileFlags = 0;
    uint32_t fileOS = 0x00040004;  // VOS_NT_WINDOWS32
    uint32_t fileType = 2;         // VFT_DLL
    uint32_t fileSubtype = 0;
    std::vector<VersionStrings> tables;
    std::vector<std::pair<uint16_t, uint16_t>> translations;  // empty: those of the tables
};
std::vector<uint8_t> encodeVersion(const VersionInfo& info);

}  // namespace lh::win32::res
