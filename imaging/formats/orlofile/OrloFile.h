// The import, information and export paths of the utility-library plug-in
// and the pieces its tests reach directly.
#pragma once

#include "orlo/OrloDLL.h"
#include "qim/qimengin.h"

#include <cstdint>
#include <string>

namespace orlofile {

constexpr int32_t kThumbBoxW = 160;
constexpr int32_t kThumbBoxH = 120;
// Bytes of a text block's string read for a text object, zero included.
constexpr int32_t kTextBytes = 1026;

void OrloImport(QimView* view);
void OrloInfo(QimView* view);
// Writes to the caller's open file when one is given, else to the path.
void OrloExport(QimView* view, HANDLE file);

// True when the path's extension (behind a '.' among its last five
// characters, any case) is "gif".
bool IsGifPath(const char* path);
// Fits a thumbnail size into 160 x 120 keeping the aspect; smaller sizes stay.
void FitThumbnail(int32_t& w, int32_t& h);
// A new block of w x h (rows padded to 4 bytes, top-down) sampled from an 8-
// or 24-bit DIB: bilinear for 24 bits and grey, nearest for palettes.
QimBlockInfo* ResampleDib(HGLOBAL dib, int32_t w, int32_t h, bool grey);
// Opacity between the engine (0..255) and the library (percent).
inline int32_t OpacityToPercent(int32_t v) { return v * 100 / 255; }
inline int32_t PercentToOpacity(int32_t v) { return v * 255 / 100; }

// Text objects and text blocks.
QimBlockInfo* TextBlockFromObject(HGLOBAL text, int32_t docW, int32_t docH);
HGLOBAL TextObjectFromBlock(QimBlockInfo* block);
// UTF-8 (the system's 8-bit code page) and the engine's UTF-16 strings.
std::u16string Utf8ToUtf16(const std::string& s);
std::string Utf16ToUtf8(const std::u16string& s);

}  // namespace orlofile
