// Lookups on the names of a page's layers, and the question a project module
// asks before it throws unsaved work away.
#pragma once

#include "orlo/OrloDLL.h"
#include "win32.h"

// Base name (field 1) and the third field, cut after its last digit, of layer
// `index` (-1: the active layer); 1, or 0 for a null page or an index outside it.
int GetLayerNameParts(const LayeredImage* page, int index, char* baseName, char* third);
// The first layer from the front named "background" (any case), or -1.
int FindBackgroundLayer(HGLOBAL page);
// 1 for the calendar's date layers "Days", "Month", "Year" and the background (any case).
int IsReservedLayer(HGLOBAL page, int index);

// Answers of the save question.
enum : int {
    kSaveCancelled = 0,
    kSaveNothingToAsk = 1,
    kSaveHandled = 2,
};

// Asks whether to save the modified project (owner: the window given, else
// the module's main window). Yes saves it, to a path asked for when the
// project is untitled; a failed or cancelled save answers kSaveCancelled with
// the project, its path and its mark kept. No answers kSaveHandled. Without
// the workspace's page edit window, or with nothing modified, nothing is asked.
int QuerySaveProject(HWND owner);
// The question itself, also where no page edit window exists (then Yes cannot save).
int AskSaveProject(HWND owner);
