// The four entry points of the utility-library format plug-in
// ("QimOrloFile.fll"): BMP, GIF, PNG, PCX, TGA, TIFF, Photoshop and the
// layered ".vlf" documents, read and written through "OrloDll.dll".
//
// Import reads the file named by the picture's path (the open file is not
// used) flattened into new layers; GIF files are refused with QERR_LAYOUT
// unless the picture's QPP_REFUSE_GIF is present and 0; a file the library
// cannot read raises QERR_FORMAT. Export writes the picture's layers (with
// masks and text blocks) by path; a picture of more than 100 layers raises
// QERR_LAYOUT and a failed save QERR_WRITE. The caller owns the open file:
// no entry point closes it, and exports write through it.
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
