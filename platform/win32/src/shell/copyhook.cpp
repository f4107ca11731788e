// Copy hooks: the classes under Directory\shellex\CopyHookHandlers, asked by
// SHFileOperationA before each folder it works on.
#include "copyhook_p.h"

#include "win32/dialog.h"
#include "win32/file.h"
#include "win32/registry.h"
#include "win32/user.h"

#include <map>
#include <mutex>
#include <string>

extern "C" {
// Creates the copy-hook COM objects listed in the registry, holds them for the life of one
// CopyHooks object and asks them in turn about a folder. Beside them it keeps two process-wide
// lists of callbacks, filled and emptied through the exported functions: one hears that an
// operation starts or has ended, the other hears of each folder put to ask() before the hooks do.
// The callbacks have no vote; only a hook's IDNO or IDCANCEL changes the answer.
const IID IID_IShellCopyHookA = {0x000214EF, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
}

namespace lh::win32 {

namespace {

constexpr const char* kHandlersKey = "Directory\\shellex\\CopyHookHandlers";

DWORD attributesOf(const char* path) {
    if (!path || !*path)
        return 0;
    // INVALID_FILE_ATTRIBUTES has all bits set and would look like a folder with every attribute,
    // so a path that cannot be read gives 0, the same as no path.
    const DWORD a = GetFileAttributesA(path);
    return a == INVALID_FILE_ATTRIBUTES ? 0 : a;
}

template <class Listener>
struct Listeners {
    std::mutex lock;
    std::map<DWORD, std::pair<Listener, void*>> byCookie;
    // Cookies start at 1, which leaves 0 free as the answer for a null listener.
    DWORD next = 1;

    DWORD add(Listener listener, void* context) {
        if (!listener)
            return 0;
        std::lock_guard g(lock);
        const DWORD cookie = next++;
        byCookie[cookie] = {listener, context};
        return cookie;
    }
    BOOL remove(DWORD cookie) {
        std::lock_guard g(lock);
        return byCookie.erase(cookie) ? TRUE : FALSE;
    }
    // The listeners as they stand, called without the lock.
    std::vector<std::pair<Listener, void*>> now() {
        std::lock_guard g(lock);
        // Working on a copy lets a listener add or remove listeners from inside its own call
        // without blocking on the lock. One removed meanwhile can still be called from a copy
        // taken earlier.
        std::vector<std::pair<Listener, void*>> out;
        for (const auto& [cookie, entry] : byCookie)
            out.push_back(entry);
        return out;
    }
};

Listeners<LHFILEOPLISTENER>& fileOperationListeners() {
    // Allocated once and not freed, so the list stays usable while static objects are destroyed at
    // exit.
    static auto* l = new Listeners<LHFILEOPLISTENER>;
    return *l;
}

Listeners<LHFILEOPFOLDERLISTENER>& folderListeners() {
    static auto* l = new Listeners<LHFILEOPFOLDERLISTENER>;
    return *l;
}

}  // namespace

void tellFileOperationListeners(bool starting) {
    for (const auto& [listener, context] : fileOperationListeners().now())
        listener(starting ? TRUE : FALSE, context);
}

CopyHooks::CopyHooks() {
    HKEY handlers = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kHandlersKey, 0, KEY_READ, &handlers) != ERROR_SUCCESS)
        return;
    // The operation may run on a thread that never started COM.
    comStarted_ = SUCCEEDED(CoInitialize(nullptr));
    char name[256];
    for (DWORD i = 0; RegEnumKeyA(handlers, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
        char text[64] = "";
        LONG size = sizeof text;
        GUID clsid;
        // The default value of each subkey must hold the hook's class id as text; a subkey without
        // one is passed over and the rest still load.
        if (RegQueryValueA(handlers, name, text, &size) != ERROR_SUCCESS || !LhGUIDFromStringA(text, &clsid))
            continue;
        void* hook = nullptr;
        if (CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IShellCopyHookA, &hook) == S_OK && hook)
            hooks_.push_back(static_cast<ICopyHookA*>(hook));
    }
    RegCloseKey(handlers);
}

CopyHooks::~CopyHooks() {
    // The hooks are released while COM is still up. CoUninitialize must pair with every successful
    // CoInitialize, including S_FALSE on a thread that had COM already.
    for (ICopyHookA* hook : hooks_)
        hook->Release();
    if (comStarted_)
        CoUninitialize();
}

UINT CopyHooks::ask(HWND owner, UINT func, UINT flags, const char* source, const char* destination) {
    for (const auto& [listener, context] : folderListeners().now())
        listener(func, source, destination, context);
    const DWORD sourceAttributes = attributesOf(source);
    const DWORD destinationAttributes = attributesOf(destination);
    for (ICopyHookA* hook : hooks_) {
        const UINT answer = hook->CopyCallback(owner, func, flags, source, sourceAttributes,
                                               destination ? destination : "", destinationAttributes);
        if (answer == IDNO || answer == IDCANCEL)
            return answer;
    }
    return IDYES;
}

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

DWORD WINAPI LhAddFileOperationListener(LHFILEOPLISTENER listener, void* context) {
    return fileOperationListeners().add(listener, context);
}

BOOL WINAPI LhRemoveFileOperationListener(DWORD cookie) { return fileOperationListeners().remove(cookie); }

DWORD WINAPI LhAddFileOperationFolderListener(LHFILEOPFOLDERLISTENER listener, void* context) {
    return folderListeners().add(listener, context);
}

BOOL WINAPI LhRemoveFileOperationFolderListener(DWORD cookie) { return folderListeners().remove(cookie); }

}  // extern "C"
