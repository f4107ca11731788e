// Shell links: the shell-link object (CoCreateInstance(CLSID_ShellLink)) with
// its IShellLinkA and IPersistFile interfaces, reading ".lnk" files.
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
#include "win32/structs.h"

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16);
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFIID;
typedef const GUID& REFCLSID;
typedef const WCHAR* LPCOLESTR;

inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}

#define CLSCTX_INPROC_SERVER 0x1u
#define COINIT_APARTMENTTHREADED 0x2u
#define STGM_READ 0x0u
#define SLGP_SHORTPATH 0x1u
#define SLGP_UNCPRIORITY 0x2u
#define SLGP_RAWPATH 0x4u
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0L)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110L)

constexpr DWORD kMaxShellLinkBytes = 1u << 20;

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IPersistFile : IUnknown {
    virtual HRESULT Load(LPCOLESTR fileName, DWORD mode) = 0;

protected:
    ~IPersistFile() = default;
};

struct IShellLinkA : IUnknown {
    // The target path (at most `cch` bytes with the zero) and, when `findData`
    // is given, its attributes, times, size and name.
    virtual HRESULT GetPath(LPSTR file, int cch, WIN32_FIND_DATAA* findData, DWORD flags) = 0;

protected:
    ~IShellLinkA() = default;
};

extern "C" {
LHW32_API extern const CLSID CLSID_ShellLink;
LHW32_API extern const IID IID_IUnknown;
LHW32_API extern const IID IID_IShellLinkA;
LHW32_API extern const IID IID_IPersistFile;

LHW32_API HRESULT WINAPI CoInitialize(LPVOID reserved);
LHW32_API HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD coInit);
LHW32_API void WINAPI CoUninitialize(void);
LHW32_API HRESULT WINAPI CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** out);

// Layer extension: TRUE when the path names an existing regular file, symbolic
// links followed (FALSE for folders, devices, FIFOs, sockets and missing files).
LHW32_API BOOL WINAPI LhIsRegularFileA(LPCSTR path);
}
