// Where things are: the module's own folders, the host program's folder, the
// per-user data folder and the shell's special folders; the two product-wide
// settings files "Lumenharbor.set" (beside the host, read only) and
// "Lumenharbor.ini" (per user). Paths are ANSI (UTF-8) Windows paths of at
// most MAX_PATH bytes; every `out` buffer holds MAX_PATH bytes.
#pragma once

#include "win32.h"

#include <cstdint>

// The module's skin folder name, relative to the module file's folder and
// ending in a backslash (the create module's is "UI_Create\"). Set by the
// module before anything asks for its skin folder.
void SetModuleSkinFolderName(const char* name);

void GetFolderOfPath(const char* fullPath, char* out);
const char* GetModuleSkinFolder();
void GetButtonFolder(char* out);
void GetAlbumFolder(char* out);
void GetExeFolder(char* out);
int GetAppFolder(char* out);
// The folder of the module file this library is linked into, with a trailing backslash.
void GetModuleFolder(char* out);
int PathExists(const char* path);
int FileExists(const char* path);

const char* GetSetFilePath();
const char* GetIniFilePath();
int ResolveSetPath(char* buf);
int ResolveIniPath(char* buf);

void SetVersionPartCount(int n);
int GetVersionPartCount();
int BuildUserDataFolder(char* out);
int GetUserDataFolder(char* out);
int GetCompanyName(char* out);
int GetProductName(char* out);
int GetProductVersion(char* out);
void CutVersionText(char* text);

int GetSpecialFolder(char* out, int csidl, int create);
int GetMyDocumentsFolder(char* out, int create);
int GetMyPicturesFolder(char* out, int create);

int SplitPath(const char* path, char* drive, char* dir, char* name, char* ext);
int CreateFolderChain(const char* path);
uint64_t GetDiskFreeBytes(const char* path);

namespace support_testing {
// Tests stand in for a shell without its folder functions.
void SetShellFolderFunctionsAvailable(bool available);
// Forgets the cached paths, so a test can resolve them again.
void ResetPathCaches();
}  // namespace support_testing
