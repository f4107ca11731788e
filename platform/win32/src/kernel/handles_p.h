// The layer's handle tables: every handle it gives out (windows, GDI objects,
// global memory, files, keys, libraries, events, ...) is a slot index plus a
// generation, packed into a value that fits in 32 bits. A freed handle's slot
// gets a new generation when reused, so a stale handle is refused rather than
// confused with a live one; a handle of another kind is refused too.
//
// Objects are held by shared_ptr: a caller that looked an object up keeps it
// alive even if another thread closes the handle meanwhile.
#pragma once

#include "win32/base.h"

#include <memory>
#include <utility>

namespace lh::win32 {

enum class HandleKind : uint8_t {
    None = 0,
    // kernel objects (CloseHandle)
    File,
    FindFile,
    FileMapping,
    Event,
    Mutex,
    Semaphore,
    Thread,
    Process,
    // other kernel-side handles
    Global,
    Heap,
    Module,
    Key,
    // USER
    Window,
    Menu,
    Icon,
    Cursor,
    Hook,
    Accel,
    // GDI
    DC,
    Bitmap,
    Pen,
    Brush,
    Font,
    Region,
    Palette,
    EnhMetaFile,
    MetaFile,
    GLContext,
    // kernel objects of change notifications and completion ports
    ChangeNotification,
    CompletionPort,
    Other,
};

inline bool isGdiKind(HandleKind k) { return k >= HandleKind::DC && k <= HandleKind::MetaFile; }

// Base of every object that lives behind a handle.
class HandleObject {
public:
    explicit HandleObject(HandleKind kind) : kind_(kind) {}
    virtual ~HandleObject() = default;
    HandleObject(const HandleObject&) = delete;
    HandleObject& operator=(const HandleObject&) = delete;
    HandleKind kind() const { return kind_; }
    // The handle this object was registered under (null before).
    HANDLE handle() const { return handle_; }

private:
    friend class HandleTable;
    HandleKind kind_;
    HANDLE handle_ = nullptr;
};

class LHW32_API HandleTable {
public:
    static HandleTable& instance();

    // Registers the object and answers its new handle (null when the table is full).
    HANDLE insert(std::shared_ptr<HandleObject> object);
    // The live object of any kind behind the handle, or null.
    std::shared_ptr<HandleObject> lookup(HANDLE h) const;
    // The live object behind the handle when it has the given kind, or null.
    std::shared_ptr<HandleObject> lookup(HANDLE h, HandleKind kind) const;
    // Takes the object out of the table; the handle is dead from now on.
    // Answers the object (so the caller can finish it), or null when the handle
    // was not live or not of the kind.
    std::shared_ptr<HandleObject> remove(HANDLE h, HandleKind kind);
    std::shared_ptr<HandleObject> remove(HANDLE h);

    template <class T>
    std::shared_ptr<T> get(HANDLE h, HandleKind kind) const {
        return std::static_pointer_cast<T>(lookup(h, kind));
    }

    // Calls fn(handle, object) for every live object of the kind, in slot order,
    // on a snapshot (fn may insert or remove).
    template <class Fn>
    void forEach(HandleKind kind, Fn&& fn) const;

    std::size_t liveCount(HandleKind kind) const;

private:
    HandleTable();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    void snapshot(HandleKind kind, void (*cb)(void*, HANDLE, const std::shared_ptr<HandleObject>&), void* ctx) const;
};

template <class Fn>
void HandleTable::forEach(HandleKind kind, Fn&& fn) const {
    snapshot(
        kind,
        [](void* ctx, HANDLE h, const std::shared_ptr<HandleObject>& o) { (*static_cast<Fn*>(ctx))(h, o); },
        &fn);
}

// Shorthands.
inline HandleTable& handles() { return HandleTable::instance(); }

template <class T, class H>
std::shared_ptr<T> handleObject(H h, HandleKind kind) {
    return handles().get<T>(reinterpret_cast<HANDLE>(h), kind);
}

}  // namespace lh::win32
