// Shell links: the shell-link object (CoCreateInstance(CLSID_ShellLink)) with
// its IShellLinkA and IPersistFile interfaces, reading and writing ".lnk" files
// (docs/platform-shell.md).
//
// IPersistFile::Load accepts a ".lnk" file or a host symbolic link (so a Linux
// user's links behave like shortcuts). IShellLinkA::GetPath answers S_OK only
// when the target is an existing regular file; folders, devices, FIFOs and
// missing targets fail, so callers never open anything but a plain file.
// Every length and offset of a ".lnk" file is checked against the file's size;
// files larger than kMaxShellLinkBytes are refused.
#pragma once

#include "win32/base.h"
#include "win32/file.h"
#include "win32/objbase.h"
#include "win32/structs.h"

#define STGM_READ 0x0u
#define STGM_WRITE 0x1u
#define STGM_READWRITE 0x2u
#define SLGP_SHORTPATH 0x1u
#define SLGP_UNCPRIORITY 0x2u
#define SLGP_RAWPATH 0x4u
#define SLR_NO_UI 0x1u
#define HOTKEYF_SHIFT 0x01
#define HOTKEYF_CONTROL 0x02
#define HOTKEYF_ALT 0x04
#define HOTKEYF_EXT 0x08

constexpr DWORD kMaxShellLinkBytes = 1u << 20;

struct IPersistFile : IUnknown {
    virtual HRESULT GetClassID(CLSID* clsid) = 0;
    // S_OK when the object changed since it was last loaded or saved, else S_FALSE.
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(LPCOLESTR fileName, DWORD mode) = 0;
    // Writes a ".lnk" file (a null name: the file last loaded or saved) through a
    // temporary file renamed into place, so a failure leaves the old file whole.
    // With `remember` the name becomes the object's current file.
    virtual HRESULT Save(LPCOLESTR fileName, BOOL remember) = 0;
    virtual HRESULT SaveCompleted(LPCOLESTR fileName) = 0;
    // The current file as a task-allocator string (CoTaskMemFree); S_FALSE with
    // the default name "*.lnk" when there is none.
    virtual HRESULT GetCurFile(LPOLESTR* fileName) = 0;

protected:
    ~IPersistFile() = default;
};

struct IShellLinkA : IUnknown {
    // The target path (at most `cch` bytes with the zero) and, when `findData`
    // is given, its attributes, times, size and name.
    virtual HRESULT GetPath(LPSTR file, int cch, WIN32_FIND_DATAA* findData, DWORD flags) = 0;
    // Text getters copy at most `cch` bytes with the zero, cut on a whole UTF-8 character.
    virtual HRESULT GetDescription(LPSTR name, int cch) = 0;
    virtual HRESULT SetDescription(LPCSTR name) = 0;
    virtual HRESULT GetWorkingDirectory(LPSTR dir, int cch) = 0;
    virtual HRESULT SetWorkingDirectory(LPCSTR dir) = 0;
    virtual HRESULT GetArguments(LPSTR args, int cch) = 0;
    virtual HRESULT SetArguments(LPCSTR args) = 0;
    // Low byte the virtual key, high byte HOTKEYF_* modifiers.
    virtual HRESULT GetHotkey(WORD* hotkey) = 0;
    virtual HRESULT SetHotkey(WORD hotkey) = 0;
    virtual HRESULT GetShowCmd(int* showCmd) = 0;
    virtual HRESULT SetShowCmd(int showCmd) = 0;
    virtual HRESULT GetIconLocation(LPSTR iconPath, int cch, int* index) = 0;
    virtual HRESULT SetIconLocation(LPCSTR iconPath, int index) = 0;
    // S_OK when the target exists, else E_FAIL (no search, no UI).
    virtual HRESULT Resolve(HWND hwnd, DWORD flags) = 0;
    // The target: made a full Windows path; E_INVALIDARG for a malformed one or
    // one of MAX_PATH bytes or more. It need not exist.
    virtual HRESULT SetPath(LPCSTR file) = 0;

protected:
    ~IShellLinkA() = default;
};

extern "C" {
LHW32_API extern const CLSID CLSID_ShellLink;
LHW32_API extern const IID IID_IShellLinkA;
LHW32_API extern const IID IID_IPersistFile;

// Layer extension: TRUE when the path names an existing regular file, symbolic
// links followed (FALSE for folders, devices, FIFOs, sockets and missing files).
LHW32_API BOOL WINAPI LhIsRegularFileA(LPCSTR path);
}
