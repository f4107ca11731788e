// The four entry points of the BMP format plug-in ("dib.fll").
//
// Import reads uncompressed BMPs of 1, 2, 4, 8, 16, 24 and 32 bits, RLE8,
// RLE4 and 16/32-bit files with colour masks, with a 40-byte information
// header or a 12-byte core header, into layer 1 of the view's picture (grey
// or 24 bits). Refused with QERR_FORMAT: files not starting with "BM", other
// header sizes, a width or height of 0, a colour count above 2^bits, bit
// counts outside the list, sizes above dibLimits(). A file that ends inside
// the headers, masks or colour table raises QERR_READ; one that ends inside
// the pixels keeps what was read. The caller owns the open file: no entry
// point closes it. Export writes the composed picture as a 24-bit BMP.
#pragma once

#include "qim/qimengin.h"

#include <cstdint>

#ifndef QIM_PLUGIN_INFO_DEFINED
#define QIM_PLUGIN_INFO_DEFINED
struct QimPluginInfo {
    int32_t version;
    const char* extensions;
};
#endif

extern "C" {
LH_EXPORT QimPluginInfo* qimIOCompProc(QimPluginInfo* info);
LH_EXPORT int32_t qimImportProc(QimView* view, HANDLE file);
LH_EXPORT int32_t qimInfoProc(QimView* view, HANDLE file);
LH_EXPORT int32_t qimExportProc(QimView* view, HANDLE file);
}
