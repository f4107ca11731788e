// Named events and mutexes inside the process: a registry of names to the
// objects, which the handle table keeps alive.
#include "handles_p.h"
#include "sync_p.h"

#include "win32/base.h"

#include <map>
#include <mutex>
#include <string>

namespace lh::win32 {

namespace {

// Gives each name one object for the process through weak references, so the registry never keeps
// an object alive: createNamedObject looks up, makes and hands out handles under one mutex.
struct NamedRegistry {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<HandleObject>> objects;
};

NamedRegistry& registry() {
    // Allocated once and not freed, so it stays usable while static destructors run.
    static auto* r = new NamedRegistry;
    return *r;
}

}  // namespace

HANDLE createNamedObject(const char* name, HandleKind kind,
                         const std::function<std::shared_ptr<HandleObject>()>& make) {
    if (!name || !*name || std::char_traits<char>::length(name) >= MAX_PATH) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    NamedRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    auto& slot = r.objects[name];
    std::shared_ptr<HandleObject> object = slot.lock();
    bool existed = object != nullptr;
    if (existed && object->kind() != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!existed) {
        object = make();
        slot = object;
    }
    HANDLE h = handles().insert(object);
    // Set last, so nothing that make() or insert() does can replace the code that tells the caller
    // whether the name existed.
    SetLastError(!h ? ERROR_NOT_ENOUGH_MEMORY : existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

}  // namespace lh::win32
