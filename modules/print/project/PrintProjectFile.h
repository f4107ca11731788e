// Print project files (".ppd"): the chosen printer and paper, the layout
// switches and the photos placed in the cells, saved and opened again.
//
// A file is a 124-byte header and the layout block: an 828-byte block
// header and then one 272-byte item per photo. Integers are little-endian,
// texts zero-terminated and padded with zeros to their width. The block
// travels in a movable global block, as the frame builds and applies it.
#pragma once

#include "win32.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

namespace print {

class LayoutCanvas;
class PrinterModel;

static_assert(std::endian::native == std::endian::little, "the file's integers are written as they lie in memory");

inline constexpr uint32_t kProjectHeaderSize = 124;
inline constexpr uint32_t kLayoutHeaderSize = 828;
inline constexpr uint32_t kLayoutItemSize = 272;
inline constexpr uint32_t kProjectReaderVersion = 0x05000000;  // 5.0.0.0
inline constexpr char kProjectSignature[] = "Lumenharbor Print Project Document.";
// The generic brand as the file holds it; shown under its localised name.
inline constexpr char kStoredGenericBrand[] = "Generic";
inline constexpr char kProjectExtension[] = ".ppd";

struct PrintProjectHeader {
    uint32_t headerSize;
    char maker[50];
    char signature[50];
    uint32_t minimumVersion;
    uint32_t writerVersion;
    uint32_t blockSize;
    uint32_t reserved[2];
};

struct PrintLayoutHeader {
    uint32_t headerSize;
    char printer[MAX_PATH];
    int32_t portrait;
    int32_t autoRotate;
    int32_t cropToFill;
    int32_t actualSize;
    int32_t sizeChoice;  // 0 layouts by photo size, 1 by photo count with a percentage
    int32_t distinct;
    int32_t percentage;
    char brand[MAX_PATH];
    char paper[MAX_PATH];
    int32_t layoutIndex;
    int32_t itemCount;
    int32_t reserved[2];
};

struct PrintLayoutItem {
    char path[MAX_PATH];
    int32_t rotation;
    int32_t panX;  // millionths of the cell image's width; 1000001 unset
    int32_t panY;
};

static_assert(sizeof(PrintProjectHeader) == kProjectHeaderSize);
static_assert(offsetof(PrintProjectHeader, minimumVersion) == 104 && offsetof(PrintProjectHeader, blockSize) == 112);
static_assert(sizeof(PrintLayoutHeader) == kLayoutHeaderSize);
static_assert(offsetof(PrintLayoutHeader, brand) == 292 && offsetof(PrintLayoutHeader, layoutIndex) == 812 &&
              offsetof(PrintLayoutHeader, itemCount) == 816);
static_assert(sizeof(PrintLayoutItem) == kLayoutItemSize);

// The print window's current project: its file (empty while unnamed) and
// whether the layout changed since it was last saved, opened or reset.
struct PrintDocument {
    char path[MAX_PATH] = "";
    int32_t modified = 0;
    void Reset() {
        path[0] = '\0';
        modified = 0;
    }
};

// What the reader and writer take from the running module: the maker name
// of the header, the localised name of the generic brand and the module's
// packed version (a reader refuses files that need a newer one).
struct ProjectEnvironment {
    std::string maker;
    std::string genericBrand;
    uint32_t version = 0;
    // The host's maker name, print string 107 and the print module's version.
    static ProjectEnvironment Running();
};

// Writes the header and the block to `newPath`, or to the document's path
// when it is null. The file is written beside the target under a temporary
// name, flushed and renamed over it, so a failed save leaves an existing
// file as it was. A block brand equal to the localised generic name is
// stored as "Generic". On success the document is not modified and takes
// `newPath` as its path. 1 on success, 0 on failure.
int SavePrintProject(PrintDocument* document, HGLOBAL block, const char* newPath, const ProjectEnvironment& env);

// Reads the file at `path` (the document's own path when null): a new
// zero-initialised movable block holding the layout block, which the caller
// frees, or null when the file is not a print project this module can read.
// On success the document is not modified and takes `path` as its path.
HGLOBAL LoadPrintProject(PrintDocument* document, const char* path, const ProjectEnvironment& env);

// 1 when `header` (the first 124 bytes of a file of `fileSize` bytes) is one
// this module reads.
int CheckProjectHeader(const PrintProjectHeader& header, uint64_t fileSize, const ProjectEnvironment& env);
// 1 when `size` bytes at `data` make a whole layout block: its header and
// as many items as it claims. Its texts are terminated at their width.
int CheckLayoutBlock(void* data, size_t size);

// The layout of the canvas and the printer model's settings as a new block
// (the caller frees it); null when no memory is left.
HGLOBAL BuildLayoutBlock(const PrinterModel& model, const LayoutCanvas& canvas);
// Puts a checked block's settings into the model and the canvas and adds its
// photos to the cleared canvas in order; an item's photo that cannot be
// loaded is reported by the canvas and the next photos take the next cells.
// "Generic" comes back as `genericBrand`. 0 for a block that does not check.
int ApplyLayoutBlock(HGLOBAL block, PrinterModel& model, LayoutCanvas& canvas, const char* genericBrand);
// The header's printer, paper, layout and switches put into the model and
// the canvas, the photos left as they are.
void ApplyLayoutSettings(const PrintLayoutHeader& layout, PrinterModel& model, LayoutCanvas& canvas);

// The file dialogs: nonzero when a path was chosen into `path` (260
// bytes). The owner is disabled while the dialog shows. The folder of the
// last chosen file is offered next time. The save dialog accepts only the
// ".ppd" extension: another one shows a message and answers 0.
int ShowSavePrintProjectDialog(HWND owner, char* path);
int ShowOpenPrintProjectDialog(HWND owner, char* path);
// Forgets the remembered folder.
void ResetPrintProjectFolder();

}  // namespace print
