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
#include "win32/objbase.h"

#include <cstdarg>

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

// ---- The shell namespace (docs/platform-shell.md) ----
//
// Item-id lists are the layer's own bytes in the 2-byte size convention: each
// SHITEMID is its size (with the two size bytes) and its data; an id of size 0
// ends the list. The same item always has the same bytes, so lists may be
// compared and joined byte by byte. Lists handed out come from the task
// allocator (SHGetMalloc's Free or CoTaskMemFree frees them).
//
// The desktop holds My Documents, My Computer (one item per drive of the drive
// table), Network (empty), Recycle Bin and Internet, then the entries of the
// desktop folder.

#pragma pack(push, 1)
struct SHITEMID {
    USHORT cb;
    BYTE abID[1];
};
struct ITEMIDLIST {
    SHITEMID mkid;
};
#pragma pack(pop)
static_assert(sizeof(SHITEMID) == 3);
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;

#define STRRET_WSTR 0x0000
#define STRRET_OFFSET 0x0001
#define STRRET_CSTR 0x0002
struct STRRET {
    UINT uType;
    union {
        LPWSTR pOleStr;  // STRRET_WSTR: task-allocator string the caller frees
        UINT uOffset;    // STRRET_OFFSET: narrow text at this offset in the item id
        char cStr[MAX_PATH];
    };
};
static_assert(offsetof(STRRET, pOleStr) == sizeof(void*) && sizeof(STRRET) == (sizeof(void*) == 8 ? 272 : 264));

typedef DWORD SHCONTF;
#define SHCONTF_FOLDERS 0x0020
#define SHCONTF_NONFOLDERS 0x0040
#define SHCONTF_INCLUDEHIDDEN 0x0080

typedef DWORD SHGDNF;
#define SHGDN_NORMAL 0x0000
#define SHGDN_INFOLDER 0x0001
#define SHGDN_FOREDITING 0x1000
#define SHGDN_FORADDRESSBAR 0x4000
#define SHGDN_FORPARSING 0x8000

typedef ULONG SFGAOF;
#define SFGAO_CANCOPY 0x00000001UL
#define SFGAO_CANMOVE 0x00000002UL
#define SFGAO_CANLINK 0x00000004UL
#define SFGAO_CANRENAME 0x00000010UL
#define SFGAO_CANDELETE 0x00000020UL
#define SFGAO_DROPTARGET 0x00000100UL
#define SFGAO_LINK 0x00010000UL
#define SFGAO_READONLY 0x00040000UL
#define SFGAO_HIDDEN 0x00080000UL
#define SFGAO_STREAM 0x00400000UL
#define SFGAO_REMOVABLE 0x02000000UL
#define SFGAO_BROWSABLE 0x08000000UL
#define SFGAO_FILESYSANCESTOR 0x10000000UL
#define SFGAO_FOLDER 0x20000000UL
#define SFGAO_FILESYSTEM 0x40000000UL
#define SFGAO_HASSUBFOLDER 0x80000000UL

#define SHCIDS_COLUMNMASK 0x0000FFFFL

struct IBindCtx;  // bind contexts are accepted and ignored

struct IEnumIDList : IUnknown {
    // Up to `celt` single-id lists (the caller frees each); S_FALSE when fewer were left.
    virtual HRESULT Next(ULONG celt, LPITEMIDLIST* rgelt, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumIDList** out) = 0;

protected:
    ~IEnumIDList() = default;
};

struct IShellFolder : IUnknown {
    // A path ("C:\a\b", or a name relative to this folder) or "::{class id}" of a
    // desktop item to a list relative to this folder; the item must exist.
    virtual HRESULT ParseDisplayName(HWND owner, IBindCtx* bc, LPWSTR name, ULONG* eaten, LPITEMIDLIST* pidl,
                                     ULONG* attributes) = 0;
    // A snapshot of the folder's items; S_FALSE with a null enumerator for a
    // folder that cannot be listed (a drive that is not there).
    virtual HRESULT EnumObjects(HWND owner, SHCONTF flags, IEnumIDList** out) = 0;
    virtual HRESULT BindToObject(LPCITEMIDLIST pidl, IBindCtx* bc, REFIID riid, void** out) = 0;
    virtual HRESULT BindToStorage(LPCITEMIDLIST pidl, IBindCtx* bc, REFIID riid, void** out) = 0;
    // The order of two relative lists in the low 16 bits (negative, 0, positive):
    // desktop items first in their fixed order, drives by letter, then folders
    // before files, names without regard to case.
    virtual HRESULT CompareIDs(LPARAM lParam, LPCITEMIDLIST a, LPCITEMIDLIST b) = 0;
    virtual HRESULT CreateViewObject(HWND owner, REFIID riid, void** out) = 0;
    // *inOut: the SFGAO_* asked on entry, those that all the items have on return.
    virtual HRESULT GetAttributesOf(UINT cidl, LPCITEMIDLIST* apidl, SFGAOF* inOut) = 0;
    virtual HRESULT GetUIObjectOf(HWND owner, UINT cidl, LPCITEMIDLIST* apidl, REFIID riid, UINT* reserved,
                                  void** out) = 0;
    virtual HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, SHGDNF flags, STRRET* name) = 0;
    virtual HRESULT SetNameOf(HWND owner, LPCITEMIDLIST pidl, LPCWSTR name, SHGDNF flags, LPITEMIDLIST* out) = 0;

protected:
    ~IShellFolder() = default;
};

// Layer extension: told the Windows path of every file-system folder whose
// items are listed (IShellFolder::EnumObjects), on the listing thread.
typedef void(CALLBACK* LHFOLDERLISTENER)(LPCSTR folderPath, void* context);

extern "C" {
LHW32_API extern const IID IID_IShellFolder;
LHW32_API extern const IID IID_IEnumIDList;

LHW32_API HRESULT WINAPI SHGetMalloc(IMalloc** out);
LHW32_API HRESULT WINAPI SHGetDesktopFolder(IShellFolder** out);
// The absolute list of a special folder: an empty list for the desktop, one
// item for My Documents, My Computer, Network, Recycle Bin and Internet, the
// path's list (My Computer, drive, names) for other folders that exist.
LHW32_API HRESULT WINAPI SHGetSpecialFolderLocation(HWND owner, int csidl, LPITEMIDLIST* out);
// The file-system path of an absolute list (MAX_PATH bytes); FALSE with an empty
// path for items without one or a path that would not fit.
LHW32_API BOOL WINAPI SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR path);

// Layer extension: listeners of folder listings; the answer is a cookie for
// removal (0 when `listener` is null).
LHW32_API DWORD WINAPI LhAddFolderListener(LHFOLDERLISTENER listener, void* context);
LHW32_API BOOL WINAPI LhRemoveFolderListener(DWORD cookie);
}

// ---- File operations (docs/platform-shell.md) ----
//
// SHFileOperationA copies, moves, renames or deletes the items of a list of
// paths (each ended by a zero, the list by one more). It answers 0 only when
// every item was done; fAnyOperationsAborted is set when the user cancelled or
// declined something. Symbolic links are copied, moved and deleted as links,
// never followed; a copy or move into the source's own subfolder changes
// nothing and fails (DE_DESTSUBTREE); a copied file appears under its name
// only once it is whole; a path that would reach MAX_PATH bytes fails
// (DE_FILENAMETOOLONG). With FOF_ALLOWUNDO deletions go to the freedesktop
// trash; an item the trash cannot take is deleted only when the user agrees.
#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004

typedef WORD FILEOP_FLAGS;
#define FOF_MULTIDESTFILES 0x0001
#define FOF_CONFIRMMOUSE 0x0002
#define FOF_SILENT 0x0004
#define FOF_RENAMEONCOLLISION 0x0008
#define FOF_NOCONFIRMATION 0x0010
#define FOF_WANTMAPPINGHANDLE 0x0020
#define FOF_ALLOWUNDO 0x0040
#define FOF_FILESONLY 0x0080
#define FOF_SIMPLEPROGRESS 0x0100
#define FOF_NOCONFIRMMKDIR 0x0200
#define FOF_NOERRORUI 0x0400

#ifndef ERROR_CANCELLED
#define ERROR_CANCELLED 1223L
#endif
#define DE_SAMEFILE 0x71
#define DE_DIFFDIR 0x73
#define DE_DESTSUBTREE 0x76
#define DE_INVALIDFILES 0x7C
#define DE_FLDDESTISFILE 0x7E
#define DE_FILEDESTISFLD 0x80
#define DE_FILENAMETOOLONG 0x81

struct SHFILEOPSTRUCTA {
    HWND hwnd;
    UINT wFunc;
    LPCSTR pFrom;
    LPCSTR pTo;
    FILEOP_FLAGS fFlags;
    BOOL fAnyOperationsAborted;
    LPVOID hNameMappings;
    LPCSTR lpszProgressTitle;
};
static_assert(offsetof(SHFILEOPSTRUCTA, wFunc) == sizeof(void*) &&
              offsetof(SHFILEOPSTRUCTA, pFrom) == 2 * sizeof(void*) &&
              offsetof(SHFILEOPSTRUCTA, fFlags) == 4 * sizeof(void*) &&
              offsetof(SHFILEOPSTRUCTA, fAnyOperationsAborted) == 4 * sizeof(void*) + 4 &&
              offsetof(SHFILEOPSTRUCTA, hNameMappings) == 5 * sizeof(void*) &&
              sizeof(SHFILEOPSTRUCTA) == (sizeof(void*) == 8 ? 56 : 32));
typedef SHFILEOPSTRUCTA* LPSHFILEOPSTRUCTA;

extern "C" {
LHW32_API int WINAPI SHFileOperationA(LPSHFILEOPSTRUCTA op);
}

// ---- Copy hooks (copyhook.cpp) ----
//
// SHFileOperationA creates every class listed under the key
// HKEY_CLASSES_ROOT\Directory\shellex\CopyHookHandlers (each subkey's default
// value is a class id in braces) and asks it before each folder it copies, moves, deletes or
// renames: IDYES goes on, IDNO skips that folder, IDCANCEL ends the operation.
struct ICopyHookA : IUnknown {
    virtual UINT CopyCallback(HWND hwnd, UINT wFunc, UINT wFlags, LPCSTR pszSrcFile, DWORD dwSrcAttribs,
                              LPCSTR pszDestFile, DWORD dwDestAttribs) = 0;

protected:
    ~ICopyHookA() = default;
};

// Layer extension: told on the operation's thread when an SHFileOperationA call
// starts (TRUE) and when it has ended (FALSE), so that watchers of the file
// system can tell the layer's own changes from those of other programs.
typedef void(CALLBACK* LHFILEOPLISTENER)(BOOL starting, void* context);
// Layer extension: told on the operation's thread before SHFileOperationA works on
// a folder, where the copy hooks are asked: the operation (FO_COPY ...), the folder
// and where it goes (null for a delete), so that watchers can tell which changes
// the operation itself makes.
typedef void(CALLBACK* LHFILEOPFOLDERLISTENER)(UINT func, LPCSTR source, LPCSTR destination, void* context);

extern "C" {
LHW32_API extern const IID IID_IShellCopyHookA;
// Answers a cookie for LhRemoveFileOperationListener (0 when `listener` is null).
LHW32_API DWORD WINAPI LhAddFileOperationListener(LHFILEOPLISTENER listener, void* context);
LHW32_API BOOL WINAPI LhRemoveFileOperationListener(DWORD cookie);
// Answers a cookie for LhRemoveFileOperationFolderListener (0 when `listener` is null).
LHW32_API DWORD WINAPI LhAddFileOperationFolderListener(LHFILEOPFOLDERLISTENER listener, void* context);
LHW32_API BOOL WINAPI LhRemoveFileOperationFolderListener(DWORD cookie);
}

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
// SHGFI_USEFILEATTRIBUTES) or a bad record. With SHGFI_PIDL `pszPath` is an absolute
// item-id list: virtual folders get their own icons, other items answer as their path.
LHW32_API DWORD_PTR WINAPI SHGetFileInfoA(LPCSTR pszPath, DWORD dwFileAttributes, SHFILEINFOA* psfi, UINT cbFileInfo,
                                          UINT uFlags);
// The icon of an ".ico" file (index 0; -1 asks how many: 1 or 0); null otherwise.
LHW32_API HICON WINAPI ExtractIconA(HINSTANCE hInst, LPCSTR pszExeFileName, UINT nIconIndex);

}  // extern "C"

// ---- Programs, addresses and system messages (docs/platform-shell.md) ----
//
// ShellExecuteA opens a target with the desktop's program for it: "xdg-open"
// with the target as one argument, started without a shell, so blanks, quotes
// and "&" in an address or path stay part of it. A target that is an
// executable file is started itself, with lpParameters as its command-line
// arguments. Which addresses a caller may open is the caller's rule.
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_STRING 0x00000400u
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000u
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FFu
#ifndef ERROR_BAD_FORMAT
#define ERROR_BAD_FORMAT 11L
#endif
#ifndef ERROR_MR_MID_NOT_FOUND
#define ERROR_MR_MID_NOT_FOUND 317L
#endif

// Layer extension: a test's stand-in for starting programs. When set,
// ShellExecuteA hands it the call (verb, target, parameters, folder, show)
// and answers what it answers, starting nothing.
typedef HINSTANCE(CALLBACK* LHSHELLEXECUTEHOOK)(LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                                                INT show);

extern "C" {

// Verbs "open" (or none) and "explore"; others answer SE_ERR_NOASSOC. Above 32
// when the program was started; SE_ERR_FNF for a file that does not exist,
// SE_ERR_NOASSOC when no opener is installed.
LHW32_API HINSTANCE WINAPI ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                                         LPCSTR lpDirectory, INT nShowCmd);
LHW32_API void WINAPI LhSetShellExecuteHook(LHSHELLEXECUTEHOOK hook);
// CreateProcessA of the command line (the program path quoted when it holds
// blanks): above 31 when started, else ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND
// or ERROR_BAD_FORMAT.
LHW32_API UINT WINAPI WinExecA(LPCSTR lpCmdLine, UINT uCmdShow);
// FORMAT_MESSAGE_FROM_SYSTEM: our text for the Win32 error codes the layer
// sets, ended by CR LF, in any language asked for; FORMAT_MESSAGE_FROM_STRING:
// lpSource. Inserts %1..%99 (as strings: "!s!" or none) come from Arguments
// (a va_list*, or with FORMAT_MESSAGE_ARGUMENT_ARRAY an array of pointers)
// unless FORMAT_MESSAGE_IGNORE_INSERTS; %n is a line break, %0 ends the text.
// With FORMAT_MESSAGE_ALLOCATE_BUFFER *(LPSTR*)lpBuffer receives a fixed local
// block's address, freed with LocalFree(GlobalHandle(p)). Answers the length
// written without the terminator; 0 with ERROR_MR_MID_NOT_FOUND for a code
// without a text, ERROR_INSUFFICIENT_BUFFER when nSize is too small.
LHW32_API DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                                      LPSTR lpBuffer, DWORD nSize, va_list* Arguments);

}  // extern "C"
