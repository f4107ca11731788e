// The four entry points of the JPEG/Exif format plug-in. A path ending in
// ".jpg" or ".jpeg" (any case) takes the JPEG path; any other path, ".jpe"
// and no extension included, takes the TIFF path. Failures are raised as
// engine errors; a normal return means success.
#pragma once

#include "qim/qimplugin.h"

#include <cstdint>

extern "C" {
LH_EXPORT QimPluginInfo* qimIOCompProc(QimPluginInfo* info);
LH_EXPORT int32_t qimImportProc(QimView* view, HANDLE file);
LH_EXPORT int32_t qimInfoProc(QimView* view, HANDLE file);
LH_EXPORT int32_t qimExportProc(QimView* view, HANDLE file);
}

namespace qimexif {
// True when the picture's path selects the JPEG path.
bool PathIsJpeg(QimPicture* picture);
}  // namespace qimexif
