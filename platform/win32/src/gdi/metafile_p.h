// Metafile internals: the object behind HENHMETAFILE, the two record readers
// and what a playback reports.
#pragma once

#include "handles_p.h"
#include "win32/gdi.h"
#include "win32/metafile.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace lh::win32 {

// Largest metafile read from a file or memory; larger ones are refused before reading.
constexpr std::size_t kMaxMetafileBytes = std::size_t(256) << 20;
// Largest object table a metafile may ask for.
constexpr std::size_t kMaxMetafileObjects = 65535;
// Saved states kept at once (SaveDC records); deeper saves are ignored.
constexpr std::size_t kMaxMetafileSaves = 1024;

enum class MetafileFormat { Enhanced, Windows };

class EnhMetaFileObject : public HandleObject {
public:
    EnhMetaFileObject() : HandleObject(HandleKind::EnhMetaFile) {}
    MetafileFormat format = MetafileFormat::Enhanced;
    std::vector<uint8_t> bytes;  // enhanced records, or a Windows metafile from its 18-byte header
    ENHMETAHEADER header{};      // the header record, or the one made up for a Windows metafile
    UINT headerSize = sizeof(ENHMETAHEADER);
    // Windows metafiles: the window rectangle (logical units) the frame stands for.
    RECT wmfWindow{0, 0, 0, 0};
    bool wmfHasWindow = false;
};

struct PlaybackStats {
    unsigned played = 0;
    unsigned skipped = 0;       // records not played: unknown kinds, or too short for their fields
    bool truncated = false;     // the record stream ended on a damaged size before its end record
};

// Checks an enhanced metafile's bytes: a header record whose size, signature and byte count
// fit the data. Fills the object's header (nBytes is cut to the data's length).
bool parseEnhancedHeader(const uint8_t* data, std::size_t size, EnhMetaFileObject& out);
// Checks a Windows metafile (optionally behind a placeable header) and fills the object.
bool parseWindowsMetafile(const uint8_t* data, std::size_t size, const METAFILEPICT* picture,
                          EnhMetaFileObject& out);

// A DIB carried in a record, checked and copied to aligned memory: the header with room for a
// full colour table, and exactly the rows its header describes.
struct RecordDib {
    std::vector<uint32_t> info;
    std::vector<uint32_t> bits;
    const BITMAPINFO* bitmapInfo() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
    const BITMAPINFOHEADER& header() const { return bitmapInfo()->bmiHeader; }
};
// False when the header is not a plain 40-byte-or-longer one of 1 to 32 bits, uncompressed (or bit
// fields), within the bitmap size limits, or when the table or the rows do not fit their spans.
bool readRecordDib(const uint8_t* info, std::size_t infoSize, const uint8_t* bits, std::size_t bitsSize, UINT usage,
                   RecordDib& out);

class MetaCanvas;
// Called with each record (its bytes, within the metafile) instead of playing it; false ends.
using RecordVisitor = std::function<bool(const uint8_t* record, std::size_t size)>;
void playEnhancedRecords(MetaCanvas& canvas, const EnhMetaFileObject& mf, PlaybackStats& stats,
                         const RecordVisitor* visit = nullptr);
// Plays one enhanced record of `size` bytes; false when it is not played.
bool playEnhancedRecord(MetaCanvas& canvas, const uint8_t* record, std::size_t size);
// Sets up the canvas for a metafile on hdc and plays it (through `visit` when given).
void playMetafile(HDC hdc, const EnhMetaFileObject& mf, const RECT& rect, PlaybackStats& stats,
                  const std::function<void(MetaCanvas&)>& run);
// With a visitor, shape records are handed to it as the enhanced records that draw the same
// (so a record callback can take them over) and every other record is played through `direct`.
void playWindowsRecords(MetaCanvas& canvas, const EnhMetaFileObject& mf, PlaybackStats& stats,
                        const RecordVisitor* visit = nullptr,
                        const std::function<void(const std::function<void()>&)>* direct = nullptr);

std::shared_ptr<EnhMetaFileObject> enhMetafileOf(HENHMETAFILE h);

// What the last PlayEnhMetaFile on this thread played and skipped (tests and diagnostics).
LHW32_API PlaybackStats lastMetafilePlayback();

}  // namespace lh::win32
