// The handle/lock heap. Blocks come from the C allocator with a small header
// that records the size asked for; a handle is the block's own address, so
// locking answers the handle and unlocking does nothing.
#include "qim/qimpltfm.h"

#include <cstdlib>
#include <cstring>

namespace {

struct alignas(16) BlockHead {
    uint32_t size;
    uint32_t magic;
};
constexpr uint32_t kMagic = 0x51484550;  // 'QHEP'

BlockHead* headOf(QHANDLE h) { return reinterpret_cast<BlockHead*>(h) - 1; }

[[noreturn]] void outOfMemory() {
    RaiseException(STATUS_NO_MEMORY, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    __builtin_unreachable();
}

}  // namespace

extern "C" {

QHANDLE qimHeapAlloc(HANDLE, uint32_t size) {
    auto* b = static_cast<BlockHead*>(std::malloc(sizeof(BlockHead) + size));
    if (!b)
        outOfMemory();
    b->size = size;
    b->magic = kMagic;
    return b + 1;
}

int qimHeapFree(HANDLE, QHANDLE h) {
    if (!h)
        return 0;
    BlockHead* b = headOf(h);
    b->magic = 0;
    std::free(b);
    return 1;
}

uint32_t qimHeapSize(HANDLE, QHANDLE h) { return h ? headOf(h)->size : 0; }

QHANDLE qimHeapReAlloc(HANDLE heap, QHANDLE h, uint32_t size) {
    if (!h)
        return qimHeapAlloc(heap, size);
    auto* b = static_cast<BlockHead*>(std::realloc(headOf(h), sizeof(BlockHead) + size));
    if (!b)
        outOfMemory();
    b->size = size;
    return b + 1;
}

void* qimHeapLock(HANDLE, QHANDLE h) { return h; }
void qimHeapUnlock(HANDLE, QHANDLE) {}
void qimHeapUnregisterNotify(HANDLE, QHANDLE) {}
int qimHeapSection(HANDLE, QHANDLE) { return 0; }
int qimHeapRegisterNotify(HANDLE, QHANDLE) { return 0; }

}  // extern "C"
