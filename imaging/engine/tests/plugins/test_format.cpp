// A format plug-in for the scheduler's tests, built several times with
// different extension lists and behaviours (see the CMake file):
//   TEST_ID          the number it stores as picture property 5000 on import
//   TEST_EXTENSIONS  its extension list
//   TEST_REFUSES     raise QERR_FORMAT for files that begin with "REFUSE"
//   TEST_NO_INFO     leave out qimInfoProc (a broken plug-in)
// Export writes "id <n>" and, when the picture has property 5001, raises
// QERR_EXPORT after writing; it records the path it was given as 5002.
#include "qim/qimplugin.h"

#include <cstdio>
#include <cstring>

extern "C" {

LH_EXPORT QimPluginInfo* qimIOCompProc(QimPluginInfo* info) {
    if (info) {
        info->version = 1;
        info->extensions = TEST_EXTENSIONS;
    }
    return info;
}

LH_EXPORT int32_t qimImportProc(QimView* view, HANDLE file) {
    QimPicture* pic = qimGetViewPicture(view);
    if (!pic || !file)
        qimThrow(QERR_NOOBJECT);
    char head[8] = {};
    qimFileRead(file, head, 6);
#ifdef TEST_REFUSES
    if (std::memcmp(head, "REFUSE", 6) == 0)
        qimThrow(QERR_FORMAT);
#endif
    int32_t id = TEST_ID;
    qimSetPictureProperty(pic, 5000, &id, 4);
    return 0;
}

LH_EXPORT int32_t qimExportProc(QimView* view, HANDLE file) {
    QimPicture* pic = qimGetViewPicture(view);
    char path[260] = {};
    qimGetPictureProperty(pic, QPP_PATH, path, 260);
    qimSetPictureProperty(pic, 5002, path, 260);
    char text[16];
    const int n = std::snprintf(text, sizeof text, "id %d", TEST_ID);
    qimFileWrite(file, text, uint32_t(n));
    if (qimGetPictureProperty(pic, 5001, nullptr, 0))
        qimThrow(QERR_EXPORT);
    return 0;
}

#ifndef TEST_NO_INFO
LH_EXPORT int32_t qimInfoProc(QimView*, HANDLE) { return 0; }
#endif

}  // extern "C"
