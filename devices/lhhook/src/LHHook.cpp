// The folder copy hook: class factory, hook object, registration and the
// notices it sends for each shell folder operation.
#include "lhhook/LHHook.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr const char* kClassKey = "CLSID\\{E8244BEF-0200-4A1A-BE4E-35A4A9F51C3F}";
constexpr const char* kServerKey = "CLSID\\{E8244BEF-0200-4A1A-BE4E-35A4A9F51C3F}\\InprocServer32";
constexpr const char* kHandlerKey = "directory\\shellex\\CopyHookHandlers\\LHDirectoryHook";
constexpr const char* kClassText = "{E8244BEF-0200-4A1A-BE4E-35A4A9F51C3F}";
// "LH5 " and "directory hook" in the GBK code page, as the shell shows the class.
constexpr const char kClassName[] = "LH5 \xC4\xBF\xC2\xBC\xB9\xB3";
// The longest a path may take from DllRegisterServer.
constexpr DWORD kMaxLibraryPath = 1024;
// A receiver that does not answer within this time is given up on, so that a
// hung window never holds up the shell's operation.
constexpr UINT kNoticeTimeoutMs = 5000;

// Set by DllMain on process attach and read by DllRegisterServer, so that the registered path is
// this library's and not that of the program that loaded it.
HINSTANCE g_instance = nullptr;
// The receiver of the notices: one value for the whole process.
std::atomic<HWND> g_notifyWindow{nullptr};
// Live class factories and hook objects.
std::atomic<int> g_objects{0};

// One object behind two interfaces: ICopyHookA is its base, and IHookNotifyWindow is the member
// notify_, which forwards its IUnknown calls back here. A caller can therefore get from either
// interface to the other, and the object lives until the references taken through both are
// released.
class HookObject final : public ICopyHookA {
public:
    HookObject() { ++g_objects; }

    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IShellCopyHookA)
            *out = static_cast<ICopyHookA*>(this);
        else if (riid == IID_IHookNotifyWindow)
            *out = &notify_;
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        // Both interfaces share refs_, so one AddRef here serves whichever pointer was handed out.
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // The new count is kept in a local because refs_ is gone after the delete. g_objects drops
        // only once the destructor has run, so DllCanUnloadNow still counts an object that is
        // being destroyed.
        const ULONG left = --refs_;
        if (left == 0) {
            delete this;
            --g_objects;
        }
        return left;
    }

    UINT CopyCallback(HWND window, UINT operation, UINT, LPCSTR source, DWORD, LPCSTR destination, DWORD) override;

private:
    // The second interface: its IUnknown calls act on the object's one count.
    struct Notify final : IHookNotifyWindow {
        explicit Notify(HookObject* owner) : owner_(owner) {}
        HRESULT QueryInterface(REFIID riid, void** out) override { return owner_->QueryInterface(riid, out); }
        ULONG AddRef() override { return owner_->AddRef(); }
        ULONG Release() override { return owner_->Release(); }
        HRESULT SetNotifyWindow(HWND window) override {
            g_notifyWindow = window;
            return S_OK;
        }

    private:
        HookObject* owner_;
    };

    ~HookObject() = default;
    std::atomic<ULONG> refs_{1};
    Notify notify_{this};
};

// Copies `text` into the notice buffer, cut to fit and never inside a character.
size_t putText(char* buffer, size_t at, const char* text) {
    // Leaves one byte for the end mark, so `at` must not exceed 999. At 999 the room is 0 and only
    // the end mark is written again.
    const size_t room = kHookNoticeBuffer - 1 - at;
    size_t n = std::strlen(text);
    if (n > room) {
        n = room;
        // text[n] is the first byte left out. While it is a UTF-8 continuation byte (10xxxxxx),
        // the cut moves back to the start of that character. With a three-byte character at bytes
        // 997 to 999, n goes from 999 to 997 and the whole character is dropped.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(buffer + at, text, n);
    buffer[at + n] = '\0';
    return at + n;
}

UINT HookObject::CopyCallback(HWND window, UINT operation, UINT, LPCSTR source, DWORD, LPCSTR destination, DWORD) {
    // Read once, so the checks and the send below use the same window even if SetNotifyWindow
    // changes it meanwhile.
    const HWND receiver = g_notifyWindow;
    // No notice goes out when the operation names the receiver itself as its window. IDYES, here
    // and on the other paths, lets the shell go ahead.
    if (!receiver || window == receiver || !IsWindow(receiver))
        return IDYES;
    ULONG_PTR kind = 0;
    switch (operation) {
    case FO_COPY: kind = kHookNoticeCopy; break;
    case FO_DELETE: kind = kHookNoticeDelete; break;
    case FO_MOVE: kind = kHookNoticeMove; break;
    case FO_RENAME: kind = kHookNoticeRename; break;
    default: return IDYES;
    }
    char text[kHookNoticeBuffer];
    size_t length = putText(text, 0, source ? source : "");
    // Copying "C:\A" to "D:\B" gives "C:\A***D:\B", 11 characters, so cbData is 12. Deleting
    // "C:\A" gives the source alone and cbData 5.
    if (kind != kHookNoticeDelete) {
        length = putText(text, length, "***");
        length = putText(text, length, destination ? destination : "");
    }
    COPYDATASTRUCT data{kind, DWORD(length + 1), text};
    DWORD_PTR result = 0;
    // The send waits for the answer, so `text` can live on this stack frame. The result is not
    // looked at: a timeout or a refusal by the receiver does not change what the shell is told.
    SendMessageTimeoutA(receiver, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                        kNoticeTimeoutMs, &result);
    return IDYES;
}

class Factory final : public IClassFactory {
public:
    Factory() { ++g_objects; }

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
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0) {
            delete this;
            --g_objects;
        }
        return left;
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* hook = new (std::nothrow) HookObject;
        if (!hook)
            return E_OUTOFMEMORY;
        // The hook starts with a count of 1. A successful QueryInterface makes it 2 and the
        // Release below leaves the caller's one; if the interface is unknown, that Release
        // destroys the hook.
        const HRESULT hr = hook->QueryInterface(riid, out);
        hook->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    ~Factory() = default;
    std::atomic<ULONG> refs_{1};
};

// Creates the key if it is absent and writes one string value; a null `name` means the key's
// default value. `size` is in bytes and includes the end mark.
LSTATUS setText(const char* key, const char* name, const char* value, DWORD size) {
    HKEY k = nullptr;
    LSTATUS e = RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
    if (e != ERROR_SUCCESS)
        return e;
    e = RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), size);
    RegCloseKey(k);
    return e;
}

// Deletes a key with everything below it, deepest first.
LSTATUS deleteKeyTree(HKEY parent, const char* name) {
    HKEY key = nullptr;
    LSTATUS e = RegOpenKeyExA(parent, name, 0, KEY_ALL_ACCESS, &key);
    if (e != ERROR_SUCCESS)
        return e;
    char child[LH_REG_MAX_KEY_NAME + 1];
    // Index 0 each time, because deleting a child moves the next one into its place. A child that
    // cannot be deleted would come up forever, hence the break.
    while (RegEnumKeyA(key, 0, child, sizeof child) == ERROR_SUCCESS) {
        e = deleteKeyTree(key, child);
        if (e != ERROR_SUCCESS)
            break;
    }
    RegCloseKey(key);
    if (e != ERROR_SUCCESS)
        return e;
    // Reached only when no child is left, since RegDeleteKeyA refuses a key that still has
    // subkeys.
    return RegDeleteKeyA(parent, name);
}

}  // namespace

extern "C" {

LH_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        g_instance = instance;
    return TRUE;
}

LH_EXPORT HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!(clsid == CLSID_LHHook))
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) Factory;
    if (!factory)
        return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(riid, out);
    factory->Release();
    return hr;
}

LH_EXPORT HRESULT WINAPI DllCanUnloadNow() { return g_objects == 0 ? S_OK : S_FALSE; }

LH_EXPORT HRESULT WINAPI DllRegisterServer() {
    char path[kMaxLibraryPath + 1];
    const DWORD n = GetModuleFileNameA(g_instance, path, kMaxLibraryPath);
    // GetModuleFileNameA returns 0 on failure and the full buffer size when it cuts the path, so
    // 1023 characters is the longest accepted. Nothing has been written to the registry at this
    // point.
    if (n == 0 || n >= kMaxLibraryPath)
        return S_FALSE;
    setText(kClassKey, nullptr, kClassName, sizeof kClassName);
    // `n` leaves out the end mark, hence the + 1.
    setText(kServerKey, nullptr, path, n + 1);
    setText(kServerKey, "ThreadingModel", "Apartment", sizeof "Apartment");
    // The handler key holds the class id as text, which leads the shell to the class key and its
    // InprocServer32 path.
    setText(kHandlerKey, nullptr, kClassText, DWORD(std::strlen(kClassText) + 1));
    return S_OK;
}

// Succeeds even if the keys are already gone, so it can be called repeatedly.
LH_EXPORT HRESULT WINAPI DllUnregisterServer() {
    deleteKeyTree(HKEY_CLASSES_ROOT, kClassKey);
    deleteKeyTree(HKEY_CLASSES_ROOT, kHandlerKey);
    return S_OK;
}

}  // extern "C"
