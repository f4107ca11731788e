// The album source: the albums of the album library "Folioset.DLL" shown as
// folders of shortcuts under the album working folder, one folder per album,
// written back into the album files when they changed. The library is
// loaded by its absolute path beside the plug-in and its functions are
// looked up at each use. Process-wide state, called from one thread.
#pragma once

#include <string>
#include <vector>

namespace album_source {

// The most bytes FLS_GetAlbumList may fill.
inline constexpr int kAlbumListBytes = 30000;
// Bytes per entry of the photo list an album gives.
inline constexpr int kFileNameEntryBytes = 256;
// The most photos of one album put into its folder.
inline constexpr int kMaxAlbumPhotos = 65536;
// How many numbered names ("_0" ...) a shortcut may try before the photo is left out.
inline constexpr int kMaxShortcutNumber = 99;
// FindAlbum's answers besides an index.
inline constexpr int kNoAlbum = -1, kSourceNode = -99;

// The exports' work (the plug-in's entry points answer these).
int Register();
int UnRegister();
int HaveSubFolder();
int FindChild();
int FindNextChild(char* name);
int ItemSelected(const char* text, char* folder);
int SaveAlbum(const char* text);

// The album list as Register read it.
const std::vector<std::string>& Albums();
// The names of a list buffer of `size` bytes: names ended by a zero, an
// empty name or the buffer's end ends the list (a name without its zero is
// dropped); names that cannot name a folder are left out.
std::vector<std::string> ParseAlbumList(const char* buffer, int size);
// The index of the album whose name and ".fls" is `text`, kSourceNode for the
// source's display name, else kNoAlbum.
int FindAlbum(const char* text);
// 1 when file a was last written strictly before file b (to the second).
int FileOlderThan(const char* a, const char* b);
int AlbumFolderChanged(const char* folder, const char* albumFile);
// Fills the album's folder again when it is new or changed; `name` is the
// album name and ".fls".
int RebuildAlbumFolder(const char* name);
// Deletes the plain files directly inside an album's folder; 0 (nothing
// deleted) unless the folder lies directly inside the album working folder
// and is not a link. Links inside are removed as links.
int EmptyAlbumFolder(const char* folder);
// Writes the folder (no trailing "\") back into the album of its name.
int WriteBackAlbum(const char* folder);
int WriteBackChangedAlbums();

// The album working folder with "\" ("" when unknown).
std::string BaseFolder();

// Tests load another album library (null: the one beside the plug-in) and
// forget the loaded one.
void SetLibraryPathForTesting(const char* path);
void ResetForTesting();

}  // namespace album_source
