// The four entry points of a format plug-in (".fll" beside the scheduler).
//
// qimIOCompProc fills the plug-in's information once it is loaded. The three
// others take a view (its picture is the one to fill or write) and an open
// file; they report failure only by raising a QERR_ code through qimThrow.
#pragma once

#include "qim/qimengin.h"

struct QimPluginInfo {
    int32_t version;         // 1; the album cache reads 16 as a video format
    const char* extensions;  // lower-case words separated by single spaces, owned by the plug-in
};

typedef QimPluginInfo* (*QimIOCompProc)(QimPluginInfo* info);
typedef int32_t (*QimImportProc)(QimView* view, HANDLE file);
typedef int32_t (*QimExportProc)(QimView* view, HANDLE file);
typedef int32_t (*QimInfoProc)(QimView* view, HANDLE file);
