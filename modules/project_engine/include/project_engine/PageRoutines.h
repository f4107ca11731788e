// Page-level routines shared by the page editor, the screens and the project
// file code, and the one-page working project files of the photo-book module.
#pragma once

#include "win32.h"

// All layers merged, shrunk (never enlarged) to fit the box; a new DIB or null.
HGLOBAL RenderImageToFit(HGLOBAL page, int maxWidth, int maxHeight);
// The largest rectangle of the ratio centred in the box; 0 for a null
// pointer, a zero ratio term or an empty box.
int FitAspectInRect(const RECT* box, int ratioWidth, int ratioHeight, RECT* out);
int IsLandscapePage(HGLOBAL page);
// The picture and mask a placement takes from an opened layered file: the
// given layer copied, the only layer taken over, or all layers merged (used
// layer -1). False when there is none.
bool TakeLayerPicture(HGLOBAL image, int sourceLayer, HGLOBAL* picture, HGLOBAL* mask, int* usedLayer);
int IsLayerVisible(HGLOBAL page, int index);
int IsMaskLayer(HGLOBAL page, int index);
int IsPhotoSlotLayer(HGLOBAL page, int index);
int GetActivePhotoSlot(HGLOBAL page);
int FindFirstPhotoSlot(HGLOBAL page);
// Deletes the files directly in the folder; 0 when it cannot be listed.
int DeleteFilesInFolder(const char* folder);
// The first dropped ".prj" file into `buffer` (MAX_PATH); 1, or 0 for none.
int FindDroppedProject(HDROP drop, char* buffer);
// The status bar shows "<module name> - <project name or Untitled>"; 1.
int ShowProjectTitle();
// The modal wizard over the project screen; 0 when that screen is not open.
int RunProjectWizard();

// Working files of slot n under the module's per-user working folder.
void GetWorkProjectPath(char* buffer, int slot);
void GetWorkPreviewPath(char* buffer, int slot);
// "temp_project.prj" in the working folder.
void GetTempProjectPath(char* buffer);
// Deletes slots 0..count-1 (-1: every slot): preview, page file with its
// owned files, companion folder. Missing files are ignored.
void DeleteWorkProjects(int count);
void DeleteWorkProject(int slot);
