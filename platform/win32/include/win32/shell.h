// Special folders, the Windows folders and small path tests of the shell.
//
// Special folders map to the user's XDG folders (docs/platform-files.md):
// application data to $XDG_CONFIG_HOME (~/.config), local application data to
// $XDG_DATA_HOME (~/.local/share), Documents, Pictures, Music, Videos, Desktop and
// Templates to $XDG_<NAME>_DIR, else the user-dirs.dirs entry, else ~/<Name>;
// fonts to /usr/share/fonts; the system folder is GetSystemDirectoryA's; the
// Windows, program-files and shared folders lie under the layer's data folder ($XDG_DATA_HOME/lumenharbor). Answers are
// Windows paths. Folders of the shell namespace that are no file-system folders
// (My Computer, Network, Recycle Bin, ...) have no path.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"

#define CSIDL_DESKTOP 0x0000
#define CSIDL_INTERNET 0x0001
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_CONTROLS 0x0003
#define CSIDL_PRINTERS 0x0004
#define CSIDL_PERSONAL 0x0005
#define CSIDL_FAVORITES 0x0006
#define CSIDL_RECENT 0x0008
#define CSIDL_BITBUCKET 0x000A
#define CSIDL_MYDOCUMENTS 0x000C
#define CSIDL_MYMUSIC 0x000D
#define CSIDL_MYVIDEO 0x000E
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_DRIVES 0x0011
#define CSIDL_NETWORK 0x0012
#define CSIDL_NETHOOD 0x0013
#define CSIDL_FONTS 0x0014
#define CSIDL_TEMPLATES 0x0015
#define CSIDL_APPDATA 0x001A
#define CSIDL_LOCAL_APPDATA 0x001C
#define CSIDL_INTERNET_CACHE 0x0020
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_MYPICTURES 0x0027
#define CSIDL_FLAG_DONT_VERIFY 0x4000
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_MASK 0xFF00

#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

extern "C" {

// TRUE with the folder's path in `pszPath` (MAX_PATH bytes); FALSE, with `pszPath`
// empty, when the folder has no path or does not exist and fCreate is FALSE.
LHW32_API BOOL WINAPI SHGetSpecialFolderPathA(HWND hwnd, LPSTR pszPath, int csidl, BOOL fCreate);
// S_OK with the path; S_FALSE (path empty) when the folder does not exist and neither
// CSIDL_FLAG_CREATE nor CSIDL_FLAG_DONT_VERIFY is given; E_INVALIDARG for a folder
// without a path; E_FAIL when it cannot be created or its path is too long.
LHW32_API HRESULT WINAPI SHGetFolderPathA(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPSTR pszPath);

// The Windows folder (under the layer's data folder): the length copied, or the
// size needed (with the zero) when the buffer is too small. The system folder
// (GetSystemDirectoryA, win32/system.h) is the folder that holds the layer.
LHW32_API UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);

LHW32_API BOOL WINAPI PathFileExistsA(LPCSTR pszPath);
// FILE_ATTRIBUTE_DIRECTORY for a folder, else FALSE.
LHW32_API BOOL WINAPI PathIsDirectoryA(LPCSTR pszPath);
// Appends `pszMore` to the path in `pszPath` (MAX_PATH bytes) with one backslash
// between them, then resolves "." and ".."; FALSE, the path unchanged, when the
// result would not fit.
LHW32_API BOOL WINAPI PathAppendA(LPSTR pszPath, LPCSTR pszMore);

}  // extern "C"

// ---- File information and icons (shell_fileinfo.cpp, icon.cpp) ----

#define SHGFI_LARGEICON 0x0000
#define SHGFI_SMALLICON 0x0001
#define SHGFI_OPENICON 0x0002
#define SHGFI_SHELLICONSIZE 0x0004
#define SHGFI_PIDL 0x0008
#define SHGFI_USEFILEATTRIBUTES 0x0010
#define SHGFI_ICON 0x0100
#define SHGFI_DISPLAYNAME 0x0200
#define SHGFI_TYPENAME 0x0400
#define SHGFI_SYSICONINDEX 0x4000

typedef struct _SHFILEINFOA {
    HICON hIcon;
    int iIcon;
    DWORD dwAttributes;
    CHAR szDisplayName[MAX_PATH];
    CHAR szTypeName[80];
} SHFILEINFOA;

static_assert(sizeof(void*) != 8 || sizeof(SHFILEINFOA) == 360, "SHFILEINFOA keeps its documented layout");

extern "C" {

// With SHGFI_SYSICONINDEX: the system image list (small with SHGFI_SMALLICON, else large)
// and the item's index in it (iIcon); otherwise nonzero for success. Icons: drive kinds
// for drive roots, special-folder icons for the desktop, documents and pictures folders,
// folders (open with SHGFI_OPENICON), an ".ico" file's own picture (read once per file),
// pictures by extension, and the generic file. 0 for a path that does not exist (unless
// SHGFI_USEFILEATTRIBUTES) or a bad record. SHGFI_PIDL takes an item-id list once the
// shell namespace registers its resolver.
LHW32_API DWORD_PTR WINAPI SHGetFileInfoA(LPCSTR pszPath, DWORD dwFileAttributes, SHFILEINFOA* psfi, UINT cbFileInfo,
                                          UINT uFlags);
// The icon of an ".ico" file (index 0; -1 asks how many: 1 or 0); null otherwise.
LHW32_API HICON WINAPI ExtractIconA(HINSTANCE hInst, LPCSTR pszExeFileName, UINT nIconIndex);

}  // extern "C"
