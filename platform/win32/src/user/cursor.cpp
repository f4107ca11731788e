// LoadCursorA and DestroyCursor: system cursors and shared cursors from a
// module's resources.
#include "cursor_p.h"

#include "module_p.h"
#include "resource_p.h"
#include "win32/resources.h"

#include <map>
#include <mutex>
#include <string>

namespace lh::win32 {

namespace {

// Turns a cursor name into a handle and answers repeated requests for the same cursor with the
// same handle. LoadCursorA picks the path: a number given without a module, or with the layer's
// own module, is looked up in a fixed table, and the rest is read from the module's resources.
// Both paths remember their handles in one process-wide cache behind a mutex, while the cursor
// objects are reached through the handle table. When a module unloads, a listener removes its
// handles and cache entries together, so a later module at the same address doesn't meet stale
// ones.
struct SystemCursor {
    int id;
    POINT hotSpot;
};

// The system cursors with the hot spots of 32x32 pointer images.
constexpr SystemCursor kSystemCursors[] = {
    {32512, {0, 0}},   {32513, {15, 15}}, {32514, {15, 15}}, {32515, {15, 15}}, {32516, {15, 0}},
    {32642, {15, 15}}, {32643, {15, 15}}, {32644, {15, 15}}, {32645, {15, 15}}, {32646, {15, 15}},
    {32648, {15, 15}}, {32649, {5, 0}},   {32650, {0, 0}},   {32651, {0, 0}},
};

struct Cache {
    std::mutex mutex;
    std::map<int, HCURSOR> system;
    // (module, resource key) -> shared cursor
    std::map<std::pair<HMODULE, std::string>, HCURSOR> loaded;
};

// Allocated on first use and not deleted, so an unload that happens while the process's static
// objects are being destroyed still finds a live mutex and maps.
Cache& cache() {
    static auto* c = new Cache;
    return *c;
}

// Folding a-z to capitals makes the cache ignore case as resource names do: "Hand" and "HAND"
// share one entry. A numeric key 5 becomes "#5".
std::string keyText(const res::Key& key) {
    if (!key.text.empty()) {
        std::string upper = key.text;
        for (auto& ch : upper)
            if (ch >= 'a' && ch <= 'z')
                ch = static_cast<char>(ch - 32);
        return upper;
    }
    std::string text = "#";
    text += std::to_string(key.number);
    return text;
}

// Shared cursors of a module die with it.
void dropModuleCursors(HMODULE module) {
    auto& c = cache();
    std::lock_guard lock(c.mutex);
    for (auto it = c.loaded.begin(); it != c.loaded.end();) {
        if (it->first.first == module) {
            // The handle goes first, while the entry that holds it still exists; erase then
            // supplies the next valid iterator.
            handles().remove(it->second, HandleKind::Cursor);
            it = c.loaded.erase(it);
        } else {
            ++it;
        }
    }
}

HCURSOR systemCursor(uintptr_t id) {
    for (auto& sc : kSystemCursors) {
        if (static_cast<uintptr_t>(sc.id) != id)
            continue;
        auto& c = cache();
        // Held from the lookup to the insertion, so two threads asking for the same id at once
        // can't create two handles.
        std::lock_guard lock(c.mutex);
        if (auto it = c.system.find(sc.id); it != c.system.end())
            return it->second;
        auto cursor = std::make_shared<CursorObject>();
        cursor->systemId = sc.id;
        cursor->hotSpot = sc.hotSpot;
        auto h = static_cast<HCURSOR>(handles().insert(cursor));
        if (h)
            c.system.emplace(sc.id, h);
        else
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return h;
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

// Searches the cache, reads the image with the lock released, then searches again before
// inserting.
HCURSOR moduleCursor(HMODULE module, LPCSTR name) {
    // Registered outside the cache's lock: unloading calls it under the loader lock.
    static const int listener = addModuleUnloadListener(dropModuleCursors);
    (void)listener;
    auto key = std::make_pair(module, keyText(resourceKey(name)));
    auto& c = cache();
    {
        std::lock_guard lock(c.mutex);
        if (auto it = c.loaded.find(key); it != c.loaded.end())
            return it->second;
    }
    auto image = loadImageResource(module, RT_CURSOR, name);
    if (!image)
        return nullptr;
    auto cursor = std::make_shared<CursorObject>();
    cursor->width = static_cast<int>(image->width);
    cursor->height = static_cast<int>(image->height);
    cursor->hotSpot = {image->hotX, image->hotY};
    cursor->pixels = std::move(image->pixels);
    cursor->owner = module;
    {
        std::lock_guard lock(c.mutex);
        // Another thread may have loaded the same cursor meanwhile. Its handle is returned and the
        // object built here is dropped before it gets a handle, which keeps one handle per key.
        if (auto it = c.loaded.find(key); it != c.loaded.end())
            return it->second;
        auto h = static_cast<HCURSOR>(handles().insert(cursor));
        if (!h) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        c.loaded.emplace(key, h);
        return h;
    }
}

}  // namespace

std::shared_ptr<CursorObject> cursorObject(HCURSOR cursor) {
    return handleObject<CursorObject>(cursor, HandleKind::Cursor);
}

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
    if (!lpCursorName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!hInstance) {
        if (!IS_INTRESOURCE(lpCursorName)) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        return systemCursor(reinterpret_cast<uintptr_t>(lpCursorName));
    }
    auto module = moduleObject(hInstance);
    if (!module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // The layer stands for the system library that holds the system cursors.
    if (module->origin == ModuleOrigin::Layer && IS_INTRESOURCE(lpCursorName))
        return systemCursor(reinterpret_cast<uintptr_t>(lpCursorName));
    return moduleCursor(hInstance, lpCursorName);
}

// Shared cursors report success but stay valid, because other callers hold the same handle.
BOOL WINAPI DestroyCursor(HCURSOR hCursor) {
    auto cursor = cursorObject(hCursor);
    if (!cursor) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    if (!cursor->shared)
        handles().remove(hCursor, HandleKind::Cursor);
    return TRUE;
}

}  // extern "C"
