#include "OrloFilePlugin.h"

#include "OrloFile.h"

extern "C" {

QimPluginInfo* qimIOCompProc(QimPluginInfo* info) {
    if (!info)
        return nullptr;
    info->version = 1;
    info->extensions = "bmp gif vlf png pcx tga fpx psd pcd tif tiff";
    return info;
}

// The library reads by path; the open file is left to its owner.
int32_t qimImportProc(QimView* view, HANDLE) {
    orlofile::OrloImport(view);
    return 0;
}

int32_t qimInfoProc(QimView* view, HANDLE) {
    orlofile::OrloInfo(view);
    return 0;
}

int32_t qimExportProc(QimView* view, HANDLE file) {
    orlofile::OrloExport(view, file);
    return 0;
}

}  // extern "C"
