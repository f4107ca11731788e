// An in-process server for the COM tests: one class whose objects are copy
// hooks. A folder named "skip" is refused (IDNO), one named "stop" ends the
// operation (IDCANCEL); every call is recorded as "hook <func> <source>".
#include "recorder.h"
#include "win32.h"

#include <cstring>
#include <string>

namespace {

// {5D6C1E2A-8B3F-4C71-9A0E-2F4B6D8C1A35}
const CLSID kClass = {0x5D6C1E2A, 0x8B3F, 0x4C71, {0x9A, 0x0E, 0x2F, 0x4B, 0x6D, 0x8C, 0x1A, 0x35}};

// Live Hook objects: raised by the constructor, lowered by the last Release, and read by
// DllCanUnloadNow to decide whether the library may go.
int g_objects = 0;

// A new object holds one reference for its creator. The private destructor leaves Release as the
// way to destroy it, so it must live on the heap.
class Hook final : public ICopyHookA {
public:
    Hook() { ++g_objects; }
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IUnknown || riid == IID_IShellCopyHookA) {
            *out = static_cast<ICopyHookA*>(this);
            // The pointer handed out carries its own reference, which the caller must release.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // The count is copied first because refs_ no longer exists after the delete.
        const ULONG left = --refs_;
        if (left == 0) {
            --g_objects;
            delete this;
        }
        return left;
    }
    UINT CopyCallback(HWND, UINT func, UINT, LPCSTR source, DWORD, LPCSTR, DWORD) override {
        // Recorded before the answer is chosen, so refused folders appear in the log too.
        lhRecord("hook " + std::to_string(func) + " " + source);
        // Compares the last path component: "Z:\src\skip" gives "skip", and a path without a
        // backslash is used whole.
        const char* name = std::strrchr(source, '\\');
        name = name ? name + 1 : source;
        if (std::strcmp(name, "skip") == 0)
            return IDNO;
        if (std::strcmp(name, "stop") == 0)
            return IDCANCEL;
        return IDYES;
    }

private:
    ~Hook() = default;
    ULONG refs_ = 1;
};

class Factory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // The new hook starts at one reference and a successful QueryInterface makes it two. The
        // Release then leaves one for the caller, or destroys the hook if the interface was
        // refused.
        Hook* hook = new Hook;
        const HRESULT hr = hook->QueryInterface(riid, out);
        hook->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    ~Factory() = default;
    ULONG refs_ = 1;
};

}  // namespace

extern "C" LH_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    lhRecord(reason == DLL_PROCESS_ATTACH ? "server attach" : "server detach");
    return TRUE;
}

extern "C" LH_EXPORT HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
    *out = nullptr;
    if (!(clsid == kClass))
        return CLASS_E_CLASSNOTAVAILABLE;
    // Same pattern as CreateInstance: after the Release, the caller holds the one reference or the
    // factory is gone.
    Factory* factory = new Factory;
    const HRESULT hr = factory->QueryInterface(riid, out);
    factory->Release();
    return hr;
}

extern "C" LH_EXPORT HRESULT WINAPI DllCanUnloadNow() { return g_objects == 0 ? S_OK : S_FALSE; }
