// The capture library as an in-process server: its class factory, and the
// registration of its classes in the user's registry.
#include "DeviceEnum.h"

#include "win32/module.h"
#include "win32/registry.h"

#include <new>
#include <string>

namespace {

constexpr DWORD kMaxLibraryPath = 1024;

typedef HRESULT (*Maker)(REFIID riid, void** out);

struct ClassEntry {
    const CLSID* clsid;
    const char* name;
    Maker make;
};

const ClassEntry kClasses[] = {
    {&CLSID_SystemDeviceEnum, "System Device Enumerator", lh::dshow::createDeviceEnumerator},
};

class Factory final : public lh::dshow::Counted<IClassFactory> {
public:
    explicit Factory(Maker make) : make_(make) {}

    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return make_(riid, out);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    Maker make_;
};

std::string classKey(const CLSID& clsid) {
    char text[40] = {};
    LhStringFromGUIDA(clsid, text, sizeof text);
    return std::string("CLSID\\") + text;
}

LSTATUS setText(const std::string& key, const char* name, const std::string& value) {
    HKEY k = nullptr;
    LSTATUS e = RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
    if (e != ERROR_SUCCESS)
        return e;
    e = RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    RegCloseKey(k);
    return e;
}

}  // namespace

extern "C" {

LH_EXPORT HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    for (const ClassEntry& c : kClasses) {
        if (!(*c.clsid == clsid))
            continue;
        auto* factory = new (std::nothrow) Factory(c.make);
        if (!factory)
            return E_OUTOFMEMORY;
        HRESULT hr = factory->QueryInterface(riid, out);
        factory->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

LH_EXPORT HRESULT WINAPI DllCanUnloadNow() {
    return lh::dshow::gLiveObjects == 0 ? S_OK : S_FALSE;
}

LH_EXPORT HRESULT WINAPI DllRegisterServer() {
    // The library's own path, whether it was loaded by name or linked.
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&DllRegisterServer), &self))
        return E_FAIL;
    char path[kMaxLibraryPath + 1] = {};
    DWORD n = GetModuleFileNameA(self, path, kMaxLibraryPath);
    if (n == 0 || n >= kMaxLibraryPath)
        return E_FAIL;
    for (const ClassEntry& c : kClasses) {
        std::string key = classKey(*c.clsid);
        if (setText(key, nullptr, c.name) != ERROR_SUCCESS ||
            setText(key + "\\InprocServer32", nullptr, path) != ERROR_SUCCESS ||
            setText(key + "\\InprocServer32", "ThreadingModel", "Both") != ERROR_SUCCESS)
            return E_FAIL;
    }
    return S_OK;
}

LH_EXPORT HRESULT WINAPI DllUnregisterServer() {
    for (const ClassEntry& c : kClasses) {
        std::string key = classKey(*c.clsid);
        RegDeleteKeyA(HKEY_CLASSES_ROOT, (key + "\\InprocServer32").c_str());
        RegDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
    }
    return S_OK;
}

}  // extern "C"
