// File, folder and picture utilities of the project modules.
#pragma once

#include "win32.h"

// Fills `buffer` (MAX_PATH) with a special folder: 0 found by the system,
// 1 built from a fallback and created, 2 the program folder given instead
// of an application-data folder, 3 built from a fallback but not created,
// -1 a folder id without a fallback.
int GetShellFolderPath(char* buffer, int csidl, int create);
// Scales width and height (in place, truncated) by the factor that fits them
// in the box, enlarging small sizes; the factor, or 0 for a zero size.
double ScaleToFit(int* width, int* height, int maxWidth, int maxHeight);
// The part after the last backslash or colon; the whole path when there is
// none or when the path ends in a backslash.
const char* FileNamePart(const char* path);
// The path before the separator of FileNamePart, in a module-wide buffer;
// null for an empty path or one without a folder part.
const char* FolderPart(const char* path);
// Folder, a backslash unless it ends in one, and the name; module-wide buffer.
const char* JoinPath(const char* folder, const char* name);
// This module's folder without its trailing backslash.
void GetModuleFolderOf(char* buffer);
void GetModuleFilePath(char* buffer, const char* name);
// Copies the source's pixels into the destination with its top-left corner
// at (x, y), y from the top; 0 without copying when a picture is missing or
// of another depth, x or y is negative, or the source does not fit.
int CopySubDib(HGLOBAL destination, HGLOBAL source, int x, int y);

namespace project_engine_testing {
// Stands in for a shell without (false) or with its folder functions.
void SetShellFolderFunctionsAvailable(bool available);
}  // namespace project_engine_testing
