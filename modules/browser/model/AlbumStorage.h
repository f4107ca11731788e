// The album library binding of the module and the folder counters the
// browser reports to the shared string variables.
#pragma once

#include "project_engine/AlbumItemList.h"

namespace browser {

// Size of the buffer handed to "FLS_GetAlbumList".
inline constexpr int kAlbumListBufferSize = 30000;

// The module's binding to the album library, loaded by its absolute path in
// the module's folder (GetFoliosetLibraryPath) with the busy signal around
// the load. A missing library leaves the handle empty.
class FoliosetLoader : public AlbumLibBinding {
public:
    FoliosetLoader();
    ~FoliosetLoader();

    // Reads the album names ("FLS_GetAlbumList") and appends them to the
    // names; the number read, 0 when the library or its entry is missing.
    int GetAlbumList();
};

// The module's instance: made when the module library is loaded, before the
// module registers, and destroyed when it is unloaded. Null in between.
FoliosetLoader* TheFoliosetLoader();
void CreateFoliosetLoader();
void DestroyFoliosetLoader();

// GetAlbumList of the module's instance (0 without one).
int CountAlbums();
// Subfolders (not "." or "..") of a folder; 0 for a path that is no folder.
int CountSubfolders(const char* folder);
int CountMyPicturesSubfolders();
// Subfolders of "My Collections\" under My Documents.
int CountMyCollectionsSubfolders();
// Entries of "Brelvix Internet Files" under My Documents whose names pass
// IsDownloadFolderName (the first also only when it is a folder).
int CountDownloadFolders();
// 1 when the name has a "(", ends in ")" and the text from the "(" on holds a ".".
int IsDownloadFolderName(const char* name);

}  // namespace browser
