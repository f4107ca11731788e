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
const IID IID_IShellCopyHookA = {0x000214EF, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
}

namespace lh::win32 {

namespace {

constexpr const char* kHandlersKey = "Directory\\shellex\\CopyHookHandlers";

DWORD attributesOf(const char* path) {
    if (!path || !*path)
        return 0;
    const DWORD a = GetFileAttributesA(path);
    return a == INVALID_FILE_ATTRIBUTES ? 0 : a;
}

struct FileOperationListeners {
    std::mutex lock;
    std::map<DWORD, std::pair<LHFILEOPLISTENER, void*>> byCookie;
    DWORD next = 1;
};

FileOperationListeners& fileOperationListeners() {
    static auto* l = new FileOperationListeners;
    return *l;
}

}  // namespace

void tellFileOperationListeners(bool starting) {
    auto& l = fileOperationListeners();
    std::vector<std::pair<LHFILEOPLISTENER, void*>> now;
    {
        std::lock_guard g(l.lock);
        for (const auto& [cookie, entry] : l.byCookie)
            now.push_back(entry);
    }
    for (const auto& [listener, context] : now)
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
        if (RegQueryValueA(handlers, name, text, &size) != ERROR_SUCCESS || !LhGUIDFromStringA(text, &clsid))
            continue;
        void* hook = nullptr;
        if (CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IShellCopyHookA, &hook) == S_OK && hook)
            hooks_.push_back(static_cast<ICopyHookA*>(hook));
    }
    RegCloseKey(handlers);
}

CopyHooks::~CopyHooks() {
    for (ICopyHookA* hook : hooks_)
        hook->Release();
    if (comStarted_)
        CoUninitialize();
}

UINT CopyHooks::ask(HWND owner, UINT func, UINT flags, const char* source, const char* destination) {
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
    if (!listener)
        return 0;
    auto& l = fileOperationListeners();
    std::lock_guard g(l.lock);
    const DWORD cookie = l.next++;
    l.byCookie[cookie] = {listener, context};
    return cookie;
}

BOOL WINAPI LhRemoveFileOperationListener(DWORD cookie) {
    auto& l = fileOperationListeners();
    std::lock_guard g(l.lock);
    return l.byCookie.erase(cookie) ? TRUE : FALSE;
}

}  // extern "C"
