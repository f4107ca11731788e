// The capture library as an in-process server: its class factory, and the
// registration of its classes in the user's registry (shared with the other
// filter libraries).
#include "Filters_p.h"

#include "win32/module.h"
#include "win32/registry.h"

#include <new>
#include <span>
#include <string>

namespace {

// Turns a class id into a COM object in two steps: DllGetClassObject finds the matching entry of
// kClasses and gives back a Factory holding its maker, and CreateInstance then runs that maker.
// The same table drives registration, which writes one registry key per class pointing at the
// module that holds kInThisLibrary, and unregistration, which deletes those keys. serveClass,
// registerServer and unregisterServer take the table as a parameter, so another library can pass
// its own.
constexpr DWORD kMaxLibraryPath = 1024;

// An address inside this library: exported names may resolve to another
// server's copy, so the registration looks its path up from this one.
const char kInThisLibrary = 0;

const lh::dshow::ServerClass kClasses[] = {
    {&CLSID_SystemDeviceEnum, "System Device Enumerator", lh::dshow::createDeviceEnumerator},
    {&CLSID_FilterGraph, "Filter Graph", lh::dshow::createFilterGraph},
    {&CLSID_CaptureGraphBuilder, "Capture Graph Builder", lh::dshow::createCaptureGraphBuilder},
    {&CLSID_AVIDec, "AVI Decompressor", lh::dshow::createDecompressor},
    {&CLSID_Colour, "Color Space Converter", lh::dshow::createColourConverter},
    {&CLSID_VideoRenderer, "Video Renderer", lh::dshow::createVideoRenderer},
    {&CLSID_VideoProcAmpPropertyPage, "Video Proc Amp Property Page", lh::dshow::createProcAmpPage},
    {&CLSID_VideoStreamConfigPropertyPage, "Video Stream Format Property Page", lh::dshow::createStreamConfigPage},
};

class Factory final : public lh::dshow::Counted<IClassFactory> {
public:
    explicit Factory(lh::dshow::ServerClass::Maker make) : make_(make) {}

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
    // Aggregation is refused, and *out is nulled before that test so that the refusal also leaves
    // a null pointer behind.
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
    lh::dshow::ServerClass::Maker make_;
};

std::string classKey(const CLSID& clsid) {
    // The braced GUID text has 38 characters, 39 with its terminator, so 40 bytes hold it.
    char text[40] = {};
    LhStringFromGUIDA(clsid, text, sizeof text);
    return std::string("CLSID\\") + text;
}

LSTATUS setText(const std::string& key, const char* name, const std::string& value) {
    HKEY k = nullptr;
    LSTATUS e = RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
    if (e != ERROR_SUCCESS)
        return e;
    // A null name writes the key's default value. The stored size counts the terminating zero, as
    // REG_SZ data should.
    e = RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    RegCloseKey(k);
    return e;
}

}  // namespace

namespace lh::dshow {

HRESULT serveClass(std::span<const ServerClass> classes, REFCLSID clsid, REFIID riid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    for (const ServerClass& c : classes) {
        if (!(*c.clsid == clsid))
            continue;
        auto* factory = new (std::nothrow) Factory(c.make);
        if (!factory)
            return E_OUTOFMEMORY;
        HRESULT hr = factory->QueryInterface(riid, out);
        // Drops the reference held since construction. After a successful query the caller's is
        // the one left; after a refused riid the factory goes away here.
        factory->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT registerServer(std::span<const ServerClass> classes, const void* inLibrary) {
    // The library's own path, whether it was loaded by name or linked.
    HMODULE self = nullptr;
    // The address flag makes the call read inLibrary as a location inside a module, not as a name.
    // The reference count stays unchanged, so no FreeLibrary is due.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(inLibrary), &self))
        return E_FAIL;
    char path[kMaxLibraryPath + 1] = {};
    DWORD n = GetModuleFileNameA(self, path, kMaxLibraryPath);
    // A return equal to the buffer size means the path was cut, so the longest path accepted has
    // 1023 characters.
    if (n == 0 || n >= kMaxLibraryPath)
        return E_FAIL;
    for (const ServerClass& c : classes) {
        std::string key = classKey(*c.clsid);
        // The first failed write ends the registration; classes written before it keep their keys.
        if (setText(key, nullptr, c.name) != ERROR_SUCCESS ||
            setText(key + "\\InprocServer32", nullptr, path) != ERROR_SUCCESS ||
            setText(key + "\\InprocServer32", "ThreadingModel", "Both") != ERROR_SUCCESS)
            return E_FAIL;
    }
    return S_OK;
}

HRESULT unregisterServer(std::span<const ServerClass> classes) {
    for (const ServerClass& c : classes) {
        std::string key = classKey(*c.clsid);
        // The subkey goes first because RegDeleteKeyA does not delete a key that still has
        // subkeys. Results are ignored, so unregistering an absent class also succeeds.
        RegDeleteKeyA(HKEY_CLASSES_ROOT, (key + "\\InprocServer32").c_str());
        RegDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
    }
    return S_OK;
}

}  // namespace lh::dshow

extern "C" {

LH_EXPORT HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
    return lh::dshow::serveClass(kClasses, clsid, riid, out);
}

LH_EXPORT HRESULT WINAPI DllCanUnloadNow() {
    return lh::dshow::gLiveObjects == 0 ? S_OK : S_FALSE;
}

LH_EXPORT HRESULT WINAPI DllRegisterServer() {
    return lh::dshow::registerServer(kClasses, &kInThisLibrary);
}

LH_EXPORT HRESULT WINAPI DllUnregisterServer() { return lh::dshow::unregisterServer(kClasses); }

}  // extern "C"
