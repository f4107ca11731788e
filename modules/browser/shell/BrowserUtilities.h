// What the shell uses of the browser's utilities, model and service libraries.
#pragma once

#include "win32.h"

#ifndef SEM_FAILCRITICALERRORS
#define SEM_FAILCRITICALERRORS 0x0001
inline UINT SetErrorMode(UINT) { return 0; }
#endif

namespace browser {

int GetMyPicturesPath(char* out);
int GetAlbumsTempFolder(char* out);
void DeleteFolderTree(const char* folder, int removeFolder);
void ResolveShortcut(char* path, int inPlace);
int IsShortcutFile(const char* path);
int GetResLibraryPath(char* out);
void LoadModuleWindowNames(char* className, char* title);
int CountAlbums();
int CountMyCollectionsSubfolders();
int CountMyPicturesSubfolders();
int CountDownloadFolders();

// The selection path list.
int SelectionCount();
const char* SelectionPath(int index);
void ClearSelection();
void AddSelection(const char* path);

}  // namespace browser
