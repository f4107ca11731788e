// Where a project module's files are, its recent-project list and the
// hand-over of a chosen project file to the project manager.
#pragma once

#include "win32.h"

// Private clipboard format of the project path handed to the project manager.
inline constexpr UINT kProjectPathClipboardFormat = 0x2FF;
inline constexpr int kRecentProjectCount = 20;

// The module folder + "UI_Project\", computed once.
const char* GetUiFolder();
// The module folder + the resource library's file name; 1, or 0.
int GetResLibraryPath(char* out);
// The module's read-only settings file in the module folder.
void GetModuleSetPath(char* out);
// "Projects.ini" in the per-user "Projects" folder (created when missing).
void GetProjectsIniPath(char* out);
// 1 when the path's extension (or the text itself, with the flag) is ".gif".
int IsGifFile(const char* text, int isExtension);
// Moves the path to File0 of [Recent Project] in "Projects.ini" (File0..File19,
// most recent first); nothing for a path of no existing file.
void AddRecentProject(const char* path);
// Empties the clipboard and puts the path there under the private format;
// the block, or null when the clipboard cannot be opened.
HGLOBAL SetClipboardPath(const char* path);
