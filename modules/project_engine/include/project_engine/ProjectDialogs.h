// The project modules' file dialogs: open a project (with a preview of the
// selected one), save a project, save a page as a picture (with the format's
// compression and quality), the folder last used in any of them (kept in
// "Projects.ini" as "LastPhotoPath"), and the page-as-picture writer.
#pragma once

#include "win32.h"

#include <cstdint>

// Ids of the module's resource library the dialogs use.
inline constexpr int kStringProjectFilter = 1525;
inline constexpr int kStringImageFilter = 1526;
inline constexpr int kStringQualityLabel = 1540;
inline constexpr int kStringInvalidFileName = 1617;
inline constexpr int kDialogImageOptions = 5903;
inline constexpr int kDialogProjectPreview = 5904;
inline constexpr int kControlCompress = 6011;
inline constexpr int kControlQuality = 6012;
inline constexpr int kControlQualityLabel = 6013;

// The save-as-image dialog's file types, 1-based as in its filter.
enum ImageFileType : int {
    kImageBmp = 1,
    kImageTif = 2,
    kImagePcx = 3,
    kImageTga = 4,
    kImageJpg = 5,
    kImageFpx = 6,
    kImageLayered = 7,
};

// What the picture writer is handed: JPEG quality 1..100, a word kept for the
// writer, the compress flag and the bit depth of the page being saved.
struct ImageSaveOptions {
    int32_t quality = 90;
    int32_t reserved = 1;
    int32_t compress = 0;
    int32_t bitDepth = 8;
};

// 1 with the chosen path in `path` (MAX_PATH bytes), else 0.
int BrowseOpenProject(HWND owner, char* path);
// Accepts a name ending in a four-character extension whose last letter is
// "j" and whose path and folder fit the project's companion files; else
// "Invalid file name." and 0.
int BrowseSaveProject(HWND owner, char* path);
int BrowseSaveImage(HWND owner, char* path, int noOverwritePrompt);
// Saves the page in the format of the path's extension; 0 on success, 1 on failure.
int SaveImageFile(const char* path, HGLOBAL page);

// Reads "LastPhotoPath" (default: the My Pictures folder) with a trailing
// backslash, and builds the default-extension table.
void LoadLastPhotoPath();
void SaveLastPhotoPath();
const char* GetLastPhotoFolder();
void SetLastPhotoFolder(const char* folder);

// The resource string with its line feeds turned into zeros (a dialog filter),
// in a module buffer of 520 bytes.
const char* LoadDialogFilter(int id);
// 1 on shells with explorer-style dialogs.
int IsNewShell();
// The dialog of an explorer-style hook window.
HWND GetDialogParent(HWND hook);
// A warning box with the string over the workspace screen.
void ShowWarningString(int id);

// The save-as-image dialog's remembered state.
int GetLastImageFormat();
void SetLastImageFormat(int type);
int GetDialogQuality();
int GetDialogCompress();
ImageSaveOptions& GetImageSaveOptions();
// The default extension of file type n (1-based), "" outside the table.
const char* GetDefaultExtension(int type);
// The module's per-user settings file: the data folder + "Fv\" + the module's
// ini name (the folder is made when missing).
void GetModuleIniPath(char* out);
