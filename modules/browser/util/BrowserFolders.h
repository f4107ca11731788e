// The browser's folders and the folder routines its parts share. Paths are
// ANSI (UTF-8) Windows paths; every `out` buffer holds MAX_PATH bytes unless
// said. Values marked "kept" are worked out on first use and kept for the
// life of the module.
#pragma once

#include "win32.h"

namespace browser {

// The module's folder followed by "UI\" (kept).
const char* GetUiFolder();
// The UI folder followed by "ICON\"; 1.
int GetIconFolder(char* out);
// The host's data folder (object 22, message 1, sub-code 1) with "\" appended;
// 1 when the host answered 0, else 0.
int GetDataFolder(char* out);
// The module's folder followed by "LhRes.dll"; 0 without a module folder.
int GetResLibraryPath(char* out);
// My Pictures (created when missing) with "\" appended; 0 when it cannot be had.
int GetMyPicturesPath(char* out);
// Drive and folder part of a path, ending in "\".
void SplitFolderOfPath(const char* path, char* out);

// The album working folder: "Albums" under the layer's private temp folder,
// without a trailing "\" (kept). Every caller that names this folder, in
// whatever letter case, takes it from here. 1, or 0 for a null buffer or when
// no temp folder is known.
int GetAlbumsTempFolder(char* out);
// 200 minus the length of the album working folder's path, at most 126 (kept).
int GetMaxAlbumNameLength();
// The album library "Folioset.DLL" by its absolute path in the module's
// folder; 0 when the module folder cannot be had. The library is never
// looked up by bare name, so no other folder's copy is picked up.
int GetFoliosetLibraryPath(char* out);
// The album library's shared album folder ("FLS_GetShareFolder") with "\"
// appended. The library is loaded by its absolute path in the module's folder
// and unloaded again. 0 when the library or the entry is missing or the entry
// answers 0.
int GetAlbumShareFolder(char* out);
// The subfolders of "My Pictures\" under My Documents, in directory order:
// their count; `out` (of `size` bytes) receives the names that fit whole,
// each followed by "\", one after another, zero-ended.
int ListMyPicturesSubfolders(char* out, int size);

// Camera folder naming: 1 when the drive holds "\DCIM\" with a subfolder of
// exactly 8 characters whose first three read as 100..999; `out` then holds
// the "\DCIM\" path followed by that name from its fifth character on
// ("G:\DCIM\BCDE" for 100ABCDE). Else 0.
int FindDcimFolder(const char* driveRoot, char* out);
// 1 when the folder exists and a scratch file can be created in it (deleted at once).
int IsFolderWritable(const char* folder);
// Deletes every file of the folder (read-only ones too) and every subfolder,
// and the folder itself when `removeSelf` is non-zero. A symbolic link is
// removed as a link: what it points at is never entered or deleted. 1 when
// everything went, else 0.
int DeleteFolderTree(const char* folder, int removeSelf);
// A path under the Network Places folder whose folder holds "target.lnk" is
// replaced (in place, MAX_PATH bytes) by that shortcut's target; 1 when replaced.
int ResolveNetworkPlace(char* path);

}  // namespace browser

namespace browser_testing {
// Tests point the album library's path at a library of their own (null
// restores the module folder's).
void SetFoliosetLibraryPath(const char* path);
// Forgets the kept folders and lengths, so they are worked out again.
void ForgetKeptFolders();
}  // namespace browser_testing
