// Apartments and object creation: CoInitialize(Ex), CoUninitialize,
// CoCreateInstance and CoGetClassObject over the layer's own classes and the
// in-process servers registered under HKEY_CLASSES_ROOT\CLSID.
//
// A server library stays loaded from its first use until a sweep
// (CoFreeUnusedLibraries, or a thread's last CoUninitialize) finds its
// DllCanUnloadNow answering S_OK, so objects it made never outlive its code.
#include "com_p.h"

#include "win32/module.h"
#include "win32/registry.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
const IID IID_IClassFactory = {0x00000001, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
}

namespace {

thread_local int t_comInits = 0;

struct Server {
    std::string path;  // as registered, compared without regard to case
    HMODULE module;
    LPFNCANUNLOADNOW canUnloadNow;  // null: the library never asks to stay
};

// Re-entrant: a server's DllMain or class factory may create objects itself.
std::recursive_mutex& serverLock() {
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

// Never destroyed: other static destructors may still release objects.
std::vector<Server>& servers() {
    static auto* list = new std::vector<Server>;
    return *list;
}

bool sameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The library registered for a class, or "" when the class has none.
std::string registeredLibrary(REFCLSID clsid) {
    char id[40];
    LhStringFromGUIDA(clsid, id, sizeof id);
    const std::string key = std::string("CLSID\\") + id + "\\InprocServer32";
    char path[MAX_PATH * 4] = "";
    LONG size = sizeof path;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), path, &size) != ERROR_SUCCESS)
        return {};
    path[sizeof path - 1] = '\0';
    return path;
}

// The class-object entry of a registered server, loading the library on first use.
HRESULT serverEntry(const std::string& path, LPFNGETCLASSOBJECT& entry) {
    std::lock_guard lock(serverLock());
    for (const Server& s : servers()) {
        if (sameText(s.path, path)) {
            entry = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(s.module, "DllGetClassObject"));
            return entry ? S_OK : CO_E_ERRORINDLL;
        }
    }
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module)
        return CO_E_DLLNOTFOUND;
    entry = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
    if (!entry) {
        FreeLibrary(module);
        return CO_E_ERRORINDLL;
    }
    servers().push_back({path, module, reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, "DllCanUnloadNow"))});
    return S_OK;
}

HRESULT classObject(REFCLSID clsid, DWORD context, REFIID riid, void** out) {
    if (!(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    const std::string path = registeredLibrary(clsid);
    if (path.empty())
        return REGDB_E_CLASSNOTREG;
    LPFNGETCLASSOBJECT entry = nullptr;
    if (HRESULT hr = serverEntry(path, entry); hr != S_OK)
        return hr;
    const HRESULT hr = entry(clsid, riid, out);
    if (hr != S_OK)
        *out = nullptr;
    return hr;
}

void freeUnusedLibraries() {
    std::lock_guard lock(serverLock());
    auto& list = servers();
    for (size_t i = 0; i < list.size();) {
        if (list[i].canUnloadNow && list[i].canUnloadNow() == S_OK) {
            const HMODULE module = list[i].module;
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            FreeLibrary(module);
        } else {
            ++i;
        }
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

extern "C" {

HRESULT WINAPI CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

HRESULT WINAPI CoInitializeEx(LPVOID, DWORD) { return t_comInits++ == 0 ? S_OK : S_FALSE; }

void WINAPI CoUninitialize(void) {
    if (t_comInits > 0 && --t_comInits == 0)
        freeUnusedLibraries();
}

HRESULT WINAPI OleInitialize(LPVOID reserved) { return CoInitialize(reserved); }

void WINAPI OleUninitialize(void) { CoUninitialize(); }

HRESULT WINAPI CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (t_comInits == 0)
        return CO_E_NOTINITIALIZED;
    if (context & CLSCTX_INPROC_SERVER) {
        const HRESULT builtin = lh::win32::createBuiltinObject(clsid, outer, riid, out);
        if (builtin != REGDB_E_CLASSNOTREG)
            return builtin;
    }
    IClassFactory* factory = nullptr;
    if (HRESULT hr = classObject(clsid, context, IID_IClassFactory, reinterpret_cast<void**>(&factory)); hr != S_OK)
        return hr;
    const HRESULT hr = factory->CreateInstance(outer, riid, out);
    factory->Release();
    if (hr != S_OK)
        *out = nullptr;
    return hr;
}

HRESULT WINAPI CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID, REFIID riid, LPVOID* out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (t_comInits == 0)
        return CO_E_NOTINITIALIZED;
    return classObject(clsid, context, riid, out);
}

void WINAPI CoFreeUnusedLibraries(void) { freeUnusedLibraries(); }

int WINAPI LhStringFromGUIDA(REFIID g, LPSTR buffer, int size) {
    if (!buffer || size < 39)
        return 0;
    std::snprintf(buffer, static_cast<size_t>(size), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  unsigned(g.Data1), unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2],
                  g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return 39;
}

BOOL WINAPI LhGUIDFromStringA(LPCSTR text, GUID* out) {
    if (!text || !out || std::strlen(text) != 38 || text[0] != '{' || text[37] != '}')
        return FALSE;
    // Positions of the dashes; every other inner character is a hex digit.
    unsigned char bytes[16];
    int n = 0;
    for (int i = 1; i < 37;) {
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (text[i] != '-')
                return FALSE;
            ++i;
            continue;
        }
        const int hi = hexValue(text[i]), lo = hexValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            return FALSE;
        bytes[n++] = static_cast<unsigned char>(hi * 16 + lo);
        i += 2;
    }
    out->Data1 = DWORD(bytes[0]) << 24 | DWORD(bytes[1]) << 16 | DWORD(bytes[2]) << 8 | bytes[3];
    out->Data2 = WORD(bytes[4] << 8 | bytes[5]);
    out->Data3 = WORD(bytes[6] << 8 | bytes[7]);
    std::memcpy(out->Data4, bytes + 8, 8);
    return TRUE;
}

}  // extern "C"
