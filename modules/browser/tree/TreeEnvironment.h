// What the folder tree takes from the module it is built into: the window
// its reports go to, the settings it reads and writes, and the flags other
// parts of the module set around it. The browser's answers live in
// TreeEnvironment.cpp; a module that builds the tree in provides its own.
#pragma once

#include "win32.h"

#include <atomic>

namespace browser {

// Where the tree's notifications and reports for the main screen go (the
// module window, which hands them on), or null while there is no main screen.
HWND TreeMainScreenWindow();
// The folder of the tree's icon files, ending in "\\"; 1.
int TreeIconFolder(char* out);
// The "NoGif" setting.
int TreeNoGifSetting();
// Source flag `slot` of the settings (the get-from combo's sources).
void TreeSetSourceFlag(int slot, int flag);
// Empties the module's path list (a new selection).
void TreeClearPathList();
// 1 while the photo list shows an album.
int TreeListShowsAlbum();
// The photo list's scan folder text is empty.
int TreeScanFolderEmpty();

// The photo list's scan folder text ("" when none).
const char* TreeScanFolder();
// Dragged photos: 1 when the path list holds a path that is no ".lnk" shortcut.
int TreePathListHasNonShortcut();
// Before photos are moved out of the shown folder, the path list forgets
// the entries of that folder.
void TreeForgetShownFolderPaths();
// A shortcut to the photo in the album folder (ending in "\").
void TreeAddAlbumShortcut(const char* photo, const char* albumFolder);
// Photos dropped onto the album working folder: the photo list saves the
// current photos as a new album through its save-to-album dialog. Answers
// non-zero when an album was made. Tests set a handler in its place.
int TreeSaveCurrentPhotosAsAlbum();
using TreeSaveAlbumHandler = int (*)();
void SetTreeSaveAlbumHandler(TreeSaveAlbumHandler handler);
// The path list now holds only `path` (a frame just saved into another folder).
void TreeSetPathListTo(const char* path);
// Message 2125 (switch to folder) through the screen set to the main screen.
void TreeSwitchToFolder(const char* folder);
// The acquire settings: Extend, FilePath and Prefix.
void TreeAcquireSettings(char* extend, char* filePath, char* prefix);

// Flags of the module that the tree reads and clears.
extern int g_SelectionSuppressed;   // a selection change does nothing
extern int g_KeepPathList;          // the main screen keeps the path list over the next selection
extern int g_AlbumAlreadySaved;     // the photo list wrote the album itself
extern int g_NotAFolderShown;       // the main screen shows no folder
extern int g_FindLookInFilled;      // the find panel's look-in list is filled
// The tree's current folder (the watched one) and the last path an item lookup made.
extern char g_TreeCurrentFolder[MAX_PATH];
extern char g_LastItemPath[MAX_PATH];
// The folder-changed flag the photo list's scan reads.
std::atomic<int>& TreeFolderChangedFlag();

}  // namespace browser
