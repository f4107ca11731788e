// One open photo of a canvas: its path, its layered image, its undo history,
// its view state and its print-matching state. Records are copied whole when
// the open photos are handed to another editing module in this process; the
// image travels with the copy, the undo manager and transform list do not.
#pragma once

#include "editing/DocumentOps.h"
#include "editing/LayerTransform.h"
#include "editing/UndoManager.h"
#include "win32.h"

#include <cstdint>
#include <vector>

struct EditDocument {
    char path[MAX_PATH] = {};
    HGLOBAL image = nullptr;  // owned
    int32_t modified = 0;     // an undoable step since opening or saving
    int32_t scrollX = 0;
    int32_t scrollY = 0;
    int32_t viewMode = 0;  // 0 fit, 1 actual size, 2 explicit zoom
    LayerTransformList* transforms = nullptr;  // owned
    UndoManager* undo = nullptr;               // owned
    int32_t hasPim = 0;
    int32_t pimIntact = 0;
    PimStep* pimSteps = nullptr;
};

class ThumbListWnd;

// The open photos handed from one module to the next (key 0 of the shared
// values): the owner module's id, the current index, the owner's records
// and the thumbnail strip its file list used (its maker keeps it), or null.
// The owner frees an item when it is sent 0x8000000e with the item's id.
struct HandOverRecord {
    long owner = 0;
    long current = -1;
    std::vector<EditDocument*> items;
    ThumbListWnd* strip = nullptr;
};

// How a path is saved: -1 no path, 1 the layered format (".vlf"), 2 formats
// that are never written in place (".psd", ".pcd", ".emf", ".wmf"), 0 any
// other (flat) format.
int GetSaveKind(const char* path);
