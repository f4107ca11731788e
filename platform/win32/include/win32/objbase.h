// COM basics: GUIDs, IUnknown, apartments, object creation and the task
// allocator. Objects are in-process C++ objects; their interfaces are abstract
// classes whose methods come in the documented order.
//
// CoCreateInstance needs CoInitialize(Ex) on the calling thread first
// (CO_E_NOTINITIALIZED otherwise) and knows the classes the layer implements
// (REGDB_E_CLASSNOTREG for others). Memory that an interface hands out for the
// caller to free (wide display names, item-id lists) comes from the task
// allocator: CoTaskMemFree or the shell's IMalloc frees it.
#pragma once

#include "win32/base.h"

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
typedef WCHAR* LPOLESTR;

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
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0L)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110L)

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

// The task allocator's interface (SHGetMalloc, CoGetMalloc).
struct IMalloc : IUnknown {
    virtual void* Alloc(SIZE_T cb) = 0;
    virtual void* Realloc(void* pv, SIZE_T cb) = 0;
    virtual void Free(void* pv) = 0;
    // The size of a block from this allocator; (SIZE_T)-1 for a null pointer.
    virtual SIZE_T GetSize(void* pv) = 0;
    // 1 when the block comes from this allocator, 0 when not, -1 when unknown.
    virtual int DidAlloc(void* pv) = 0;
    virtual void HeapMinimize() = 0;

protected:
    ~IMalloc() = default;
};

extern "C" {
LHW32_API extern const IID IID_IUnknown;
LHW32_API extern const IID IID_IMalloc;

LHW32_API HRESULT WINAPI CoInitialize(LPVOID reserved);
LHW32_API HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD coInit);
LHW32_API void WINAPI CoUninitialize(void);
// OLE on top of COM: the thread's apartment as CoInitialize makes it (the
// layer has no clipboard or drag-and-drop apartments of its own); each
// successful OleInitialize is ended by one OleUninitialize.
LHW32_API HRESULT WINAPI OleInitialize(LPVOID reserved);
LHW32_API void WINAPI OleUninitialize(void);
LHW32_API HRESULT WINAPI CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** out);

LHW32_API LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb);
LHW32_API LPVOID WINAPI CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
LHW32_API void WINAPI CoTaskMemFree(LPVOID pv);
// The process's task allocator (one object for the whole process; AddRef/Release count nothing).
LHW32_API HRESULT WINAPI CoGetMalloc(DWORD context, IMalloc** out);
}

// ---- In-process servers (com_server.cpp, docs/platform-com.md) ----
//
// CoCreateInstance and CoGetClassObject find a class the layer does not
// implement under HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32: its default
// value is the Windows path of the library, which is loaded once and asked
// through its exported DllGetClassObject. CoFreeUnusedLibraries, and the last
// CoUninitialize of a thread, unload the libraries whose DllCanUnloadNow
// answers S_OK.
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111L)
#define CO_E_DLLNOTFOUND ((HRESULT)0x8004015FL)
#define CO_E_ERRORINDLL ((HRESULT)0x800401F9L)
#define CLSCTX_INPROC_HANDLER 0x2u
#define CLSCTX_LOCAL_SERVER 0x4u
#define CLSCTX_ALL 0x17u

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** out) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

// The exports of an in-process server.
typedef HRESULT(WINAPI* LPFNGETCLASSOBJECT)(REFCLSID clsid, REFIID riid, LPVOID* out);
typedef HRESULT(WINAPI* LPFNCANUNLOADNOW)(void);

extern "C" {
LHW32_API extern const IID IID_IClassFactory;

LHW32_API HRESULT WINAPI CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID serverInfo, REFIID riid, LPVOID* out);
LHW32_API void WINAPI CoFreeUnusedLibraries(void);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (39 bytes with the zero); answers the
// characters written with the zero, or 0 when the buffer is too small.
LHW32_API int WINAPI LhStringFromGUIDA(REFIID guid, LPSTR buffer, int size);
// Reads the braced form above (hex digits in either case); FALSE for anything else.
LHW32_API BOOL WINAPI LhGUIDFromStringA(LPCSTR text, GUID* out);
}
