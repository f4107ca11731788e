/*
 * Keeps a process-wide table that turns handles into shared objects and back, and holds the
 * per-thread last error and the exception that RaiseException throws. insert() picks a slot and
 * packs it with the slot's generation into the handle; lookup() and remove() unpack a handle and
 * compare both parts before they touch the object. The slots, the free queue and the per-kind
 * index change together under one mutex, which readers take in shared mode. snapshot() copies the
 * live objects under that lock and runs the callback after releasing it.
 */
#include "handles_p.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <vector>

namespace lh::win32 {

namespace {

// A handle value: generation in bits 22..31, slot in bits 2..21; the low two
// bits stay clear as on Windows, and a value is never 0.
constexpr uint32_t kSlotBits = 20;
// The highest slot number, 1048575, which also serves as the mask that cuts the slot out of a
// shifted handle.
constexpr uint32_t kMaxSlots = (1u << kSlotBits) - 1;
constexpr uint32_t kGenerationMask = 0x3FF;

uint32_t packHandle(uint32_t slot, uint32_t generation) {
    // Slot 1 in generation 1 gives (1 << 22) | (1 << 2) = 0x400004.
    return (generation << (kSlotBits + 2)) | (slot << 2);
}

}  // namespace

struct HandleTable::Impl {
    struct Slot {
        std::shared_ptr<HandleObject> object;
        uint32_t generation = 1;
    };
    mutable std::shared_mutex mutex;
    std::vector<Slot> slots{1};  // slot 0 is never used, so no handle is 0
    std::deque<uint32_t> freeSlots;
    // The live slots of each kind in slot order, so that walking one kind (the DCs
    // that DeleteObject looks through) costs what that kind holds, not the table.
    std::map<HandleKind, std::set<uint32_t>> byKind;

    // Slot of a live handle, or 0.
    uint32_t slotOf(HANDLE h) const {
        // The caller must hold the mutex, shared or exclusive.
        auto v = reinterpret_cast<uintptr_t>(h);
        if (v == 0 || v > 0xFFFFFFFFu || (v & 3) != 0)
            return 0;
        uint32_t slot = (static_cast<uint32_t>(v) >> 2) & kMaxSlots;
        uint32_t gen = static_cast<uint32_t>(v) >> (kSlotBits + 2);
        // An empty slot is refused even when the generation matches, since remove() has already
        // given it the generation its next handle will carry.
        if (slot == 0 || slot >= slots.size() || !slots[slot].object || slots[slot].generation != gen)
            return 0;
        return slot;
    }
};

HandleTable::HandleTable() : impl_(std::make_unique<Impl>()) {}

HandleTable& HandleTable::instance() {
    // Never destroyed: objects may be released by other libraries' static
    // destructors after this one would have run.
    static HandleTable* table = new HandleTable;
    return *table;
}

HANDLE HandleTable::insert(std::shared_ptr<HandleObject> object) {
    if (!object)
        return nullptr;
    std::unique_lock lock(impl_->mutex);
    uint32_t slot;
    if (!impl_->freeSlots.empty()) {
        slot = impl_->freeSlots.back();
        impl_->freeSlots.pop_back();
    } else {
        // The size counts slot 0, so the last slot handed out is kMaxSlots itself.
        if (impl_->slots.size() > kMaxSlots)
            return nullptr;
        slot = static_cast<uint32_t>(impl_->slots.size());
        impl_->slots.emplace_back();
    }
    auto& s = impl_->slots[slot];
    HANDLE h = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(packHandle(slot, s.generation)));
    object->handle_ = h;
    // kind() has to be read before the move below empties object.
    impl_->byKind[object->kind()].insert(slot);
    s.object = std::move(object);
    return h;
}

std::shared_ptr<HandleObject> HandleTable::lookup(HANDLE h) const {
    std::shared_lock lock(impl_->mutex);
    uint32_t slot = impl_->slotOf(h);
    return slot ? impl_->slots[slot].object : nullptr;
}

std::shared_ptr<HandleObject> HandleTable::lookup(HANDLE h, HandleKind kind) const {
    std::shared_lock lock(impl_->mutex);
    uint32_t slot = impl_->slotOf(h);
    if (!slot || impl_->slots[slot].object->kind() != kind)
        return nullptr;
    return impl_->slots[slot].object;
}

std::shared_ptr<HandleObject> HandleTable::remove(HANDLE h, HandleKind kind) {
    std::unique_lock lock(impl_->mutex);
    uint32_t slot = impl_->slotOf(h);
    if (!slot || (kind != HandleKind::None && impl_->slots[slot].object->kind() != kind))
        return nullptr;
    auto& s = impl_->slots[slot];
    // Moved out so that the caller drops the reference after the lock is gone; a destructor that
    // used the table would otherwise block on this mutex.
    auto object = std::move(s.object);
    s.object.reset();
    impl_->byKind[object->kind()].erase(slot);
    // Runs from 1 to 1023 and back to 1 (1023 % 1023 + 1), so a stale handle can match again only
    // after its slot has been freed 1023 times.
    s.generation = (s.generation % kGenerationMask) + 1;  // never 0
    // insert() takes from the back, so the slot that was freed first is also used again first.
    impl_->freeSlots.push_front(slot);  // reuse the oldest slot last
    return object;
}

std::shared_ptr<HandleObject> HandleTable::remove(HANDLE h) { return remove(h, HandleKind::None); }

void HandleTable::snapshot(HandleKind kind, void (*cb)(void*, HANDLE, const std::shared_ptr<HandleObject>&),
                           void* ctx) const {
    std::vector<std::shared_ptr<HandleObject>> live;
    {
        std::shared_lock lock(impl_->mutex);
        if (auto it = impl_->byKind.find(kind); it != impl_->byKind.end())
            for (uint32_t slot : it->second)
                live.push_back(impl_->slots[slot].object);
    }
    // The callback may see an object that was removed after the copy was made; its handle() still
    // gives the old value.
    for (const auto& o : live)
        cb(ctx, o->handle(), o);
}

std::size_t HandleTable::liveCount(HandleKind kind) const {
    std::shared_lock lock(impl_->mutex);
    auto it = impl_->byKind.find(kind);
    return it == impl_->byKind.end() ? 0 : it->second.size();
}

// ---- last error and structured exceptions ----

namespace {
// One value per thread, so a failure in one thread does not overwrite the error another is about
// to read.
thread_local DWORD t_lastError = 0;
}

StructuredException::StructuredException(DWORD code, DWORD flags, DWORD argCount, const ULONG_PTR* args)
    : code_(code), flags_(flags), argCount_(argCount > EXCEPTION_MAXIMUM_PARAMETERS ? EXCEPTION_MAXIMUM_PARAMETERS : argCount) {
    // Cleared first because args may be null or shorter than the array; with null args the clipped
    // count is kept and the values read as zero.
    std::memset(args_, 0, sizeof args_);
    if (args)
        std::memcpy(args_, args, argCount_ * sizeof(ULONG_PTR));
    std::snprintf(text_, sizeof text_, "structured exception 0x%08X", static_cast<unsigned>(code_));
}

const char* StructuredException::what() const noexcept { return text_; }

}  // namespace lh::win32

extern "C" {

DWORD WINAPI GetLastError(void) { return lh::win32::t_lastError; }
void WINAPI SetLastError(DWORD code) { lh::win32::t_lastError = code; }

void WINAPI RaiseException(DWORD code, DWORD flags, DWORD argCount, const ULONG_PTR* args) {
    throw lh::win32::StructuredException(code, flags, argCount, args);
}
}
