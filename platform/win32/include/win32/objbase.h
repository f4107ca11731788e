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
LHW32_API HRESULT WINAPI CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** out);

LHW32_API LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb);
LHW32_API LPVOID WINAPI CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
LHW32_API void WINAPI CoTaskMemFree(LPVOID pv);
// The process's task allocator (one object for the whole process; AddRef/Release count nothing).
LHW32_API HRESULT WINAPI CoGetMalloc(DWORD context, IMalloc** out);
}
