// Video capture interfaces: the system device enumerator, device monikers and
// their property bags, with the automation strings and variants they hand out
// (docs/platform-capture.md). Interfaces are abstract classes whose methods
// come in the documented order.
#pragma once

#include "win32/objbase.h"
#include "win32/structs.h"

#if defined(LH_DSHOW_BUILD)
#define LHDSHOW_API LH_EXPORT
#else
#define LHDSHOW_API
#endif

// ---- automation strings and variants ------------------------------------------------------

// A length-prefixed wide string: the byte count sits in the 4 bytes before the
// characters, which end with a zero. Made and freed by the calls below.
typedef WCHAR* BSTR;
typedef uint16_t VARTYPE;

enum : VARTYPE { VT_EMPTY = 0, VT_I4 = 3, VT_BSTR = 8 };

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1, wReserved2, wReserved3;
    union {
        LONG lVal;
        BSTR bstrVal;
        void* byref;
        int64_t llVal;
    };
};

extern "C" {
LHDSHOW_API BSTR WINAPI SysAllocString(const WCHAR* text);
LHDSHOW_API BSTR WINAPI SysAllocStringLen(const WCHAR* text, UINT length);
LHDSHOW_API void WINAPI SysFreeString(BSTR text);
LHDSHOW_API UINT WINAPI SysStringLen(BSTR text);
LHDSHOW_API void WINAPI VariantInit(VARIANT* v);
// Frees what the variant owns (a BSTR) and leaves it VT_EMPTY.
LHDSHOW_API HRESULT WINAPI VariantClear(VARIANT* v);
}

// ---- monikers and property bags ---------------------------------------------------------

struct IBindCtx;
struct IStream;
struct IErrorLog;
struct IEnumString;

struct IPersist : IUnknown {
    virtual HRESULT GetClassID(CLSID* out) = 0;

protected:
    ~IPersist() = default;
};

struct IPersistStream : IPersist {
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* stream) = 0;
    virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
    virtual HRESULT GetSizeMax(uint64_t* size) = 0;

protected:
    ~IPersistStream() = default;
};

struct IEnumMoniker;

struct IMoniker : IPersistStream {
    virtual HRESULT BindToObject(IBindCtx* bc, IMoniker* left, REFIID riid, void** out) = 0;
    virtual HRESULT BindToStorage(IBindCtx* bc, IMoniker* left, REFIID riid, void** out) = 0;
    virtual HRESULT Reduce(IBindCtx* bc, DWORD howFar, IMoniker** toLeft, IMoniker** reduced) = 0;
    virtual HRESULT ComposeWith(IMoniker* right, BOOL onlyIfNotGeneric, IMoniker** composite) = 0;
    virtual HRESULT Enum(BOOL forward, IEnumMoniker** out) = 0;
    virtual HRESULT IsEqual(IMoniker* other) = 0;
    virtual HRESULT Hash(DWORD* hash) = 0;
    virtual HRESULT IsRunning(IBindCtx* bc, IMoniker* left, IMoniker* newlyRunning) = 0;
    virtual HRESULT GetTimeOfLastChange(IBindCtx* bc, IMoniker* left, FILETIME* time) = 0;
    virtual HRESULT Inverse(IMoniker** out) = 0;
    virtual HRESULT CommonPrefixWith(IMoniker* other, IMoniker** prefix) = 0;
    virtual HRESULT RelativePathTo(IMoniker* other, IMoniker** path) = 0;
    virtual HRESULT GetDisplayName(IBindCtx* bc, IMoniker* left, LPOLESTR* name) = 0;
    virtual HRESULT ParseDisplayName(IBindCtx* bc, IMoniker* left, LPOLESTR name, ULONG* eaten, IMoniker** out) = 0;
    virtual HRESULT IsSystemMoniker(DWORD* kind) = 0;

protected:
    ~IMoniker() = default;
};

struct IEnumMoniker : IUnknown {
    // Up to count monikers (each AddRef'd); S_OK when all came, S_FALSE when fewer.
    virtual HRESULT Next(ULONG count, IMoniker** out, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumMoniker** out) = 0;

protected:
    ~IEnumMoniker() = default;
};

struct IPropertyBag : IUnknown {
    // VT_EMPTY asks for the property's own type; VT_BSTR a string the caller frees.
    virtual HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) = 0;
    virtual HRESULT Write(LPCOLESTR name, VARIANT* value) = 0;

protected:
    ~IPropertyBag() = default;
};

// ---- the system device enumerator -------------------------------------------------------

struct ICreateDevEnum : IUnknown {
    // S_OK with an enumerator; S_FALSE and a null enumerator when the category is
    // unknown or holds no device.
    virtual HRESULT CreateClassEnumerator(REFCLSID category, IEnumMoniker** out, DWORD flags) = 0;

protected:
    ~ICreateDevEnum() = default;
};

extern "C" {
LHDSHOW_API extern const CLSID CLSID_SystemDeviceEnum;
LHDSHOW_API extern const CLSID CLSID_VideoInputDeviceCategory;
LHDSHOW_API extern const CLSID CLSID_AudioInputDeviceCategory;
LHDSHOW_API extern const IID IID_ICreateDevEnum;
LHDSHOW_API extern const IID IID_IEnumMoniker;
LHDSHOW_API extern const IID IID_IMoniker;
LHDSHOW_API extern const IID IID_IPersist;
LHDSHOW_API extern const IID IID_IPersistStream;
LHDSHOW_API extern const IID IID_IPropertyBag;
LHDSHOW_API extern const IID IID_IBaseFilter;
}
