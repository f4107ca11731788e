/*
 * Adapts the plug-in's C entry points to the dib functions: a null file handle raises
 * QERR_NOOBJECT, the view is passed on unchecked, and 0 is returned once the call comes back.
 */
#include "DibPlugin.h"

#include "BmpFormat.h"

extern "C" {

QimPluginInfo* qimIOCompProc(QimPluginInfo* info) {
    if (!info)
        return nullptr;
    info->version = 1;
    info->extensions = "bmp,dib";
    return info;
}

int32_t qimImportProc(QimView* view, HANDLE file) {
    if (!file)
        qimThrow(QERR_NOOBJECT);
    dib::BmpImport(view, file);
    return 0;
}

int32_t qimInfoProc(QimView* view, HANDLE file) {
    if (!file)
        qimThrow(QERR_NOOBJECT);
    dib::BmpInfo(view, file);
    return 0;
}

int32_t qimExportProc(QimView* view, HANDLE file) {
    if (!file)
        qimThrow(QERR_NOOBJECT);
    dib::BmpExport(view, file);
    return 0;
}

}  // extern "C"
