// Global and local memory blocks behind table handles, heaps, virtual memory.
#include "win32/memory.h"

#include "handles_p.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace lh::win32 {
namespace {

// Single requests above this are refused rather than handed to the allocator,
// which under the sanitizers aborts instead of failing.
constexpr SIZE_T kMaxBlock = SIZE_T(1) << 32;

// ---- global memory ----

class GlobalBlock : public HandleObject {
public:
    GlobalBlock() : HandleObject(HandleKind::Global) {}
    // Runs when the last shared_ptr goes, which may be after GlobalFree if another thread is still
    // using the block.
    ~GlobalBlock() override { std::free(data); }
    std::mutex mutex;
    void* data = nullptr;  // null when discarded
    // Bytes the caller last asked for; at most capacity.
    SIZE_T size = 0;
    // Bytes last requested from the allocator. Shrinking lowers size but not this, so the block
    // can grow back in place.
    SIZE_T capacity = 0;
    bool movable = false;
    bool discardable = false;
    LONG locks = 0;  // movable blocks only
};

// Address of each fixed or movable block's data -> its handle, for GlobalHandle.
struct AddressIndex {
    // Taken while a block's mutex is held, so code holding this one must not lock a block.
    std::mutex mutex;
    std::unordered_map<const void*, HGLOBAL> map;
};

// Allocated once and not destroyed, so blocks freed during static destruction still find it.
AddressIndex& addresses() {
    static auto* index = new AddressIndex;
    return *index;
}

void indexAddress(const void* data, HGLOBAL h) {
    // A discarded block has no address; storing null would make all such blocks share one key.
    if (!data)
        return;
    std::lock_guard lock(addresses().mutex);
    addresses().map[data] = h;
}

void unindexAddress(const void* data) {
    if (!data)
        return;
    std::lock_guard lock(addresses().mutex);
    addresses().map.erase(data);
}

void* allocate(SIZE_T bytes, bool zero) {
    if (bytes > kMaxBlock)
        return nullptr;
    // A request for 0 bytes takes one, since malloc(0) may return null and would look like a
    // failure.
    SIZE_T n = bytes ? bytes : 1;
    return zero ? std::calloc(n, 1) : std::malloc(n);
}

std::shared_ptr<GlobalBlock> globalBlock(HGLOBAL h) {
    auto b = handleObject<GlobalBlock>(h, HandleKind::Global);
    // Set here, so callers only have to return when they get null.
    if (!b)
        SetLastError(ERROR_INVALID_HANDLE);
    return b;
}

// ---- heaps ----

class HeapObject : public HandleObject {
public:
    HeapObject(DWORD options, SIZE_T maximum) : HandleObject(HandleKind::Heap), options(options), maximum(maximum) {}
    ~HeapObject() override {
        // No lock is taken, as the last reference is gone by now.
        for (auto& [p, n] : blocks)
            std::free(p);
    }
    std::mutex mutex;
    // Start address and requested size of each live block. A pointer that is not in here is
    // refused, so one heap cannot free another's block.
    std::unordered_map<void*, SIZE_T> blocks;
    // Added to the flags of each HeapAlloc and HeapReAlloc call.
    DWORD options;
    SIZE_T maximum;  // 0: growable
    // The sum of the sizes in blocks, which the maximum is checked against.
    SIZE_T total = 0;
    bool isProcessHeap = false;
};

// Leaves the last error alone, unlike globalBlock(), so callers set it themselves.
std::shared_ptr<HeapObject> heapOf(HANDLE h) { return handleObject<HeapObject>(h, HandleKind::Heap); }

// Refuses a heap request: raises or answers null.
LPVOID heapRefuse(DWORD flags, DWORD error) {
    // The exception carries STATUS_NO_MEMORY whatever error was passed, and the last error then
    // stays as it was.
    if (flags & HEAP_GENERATE_EXCEPTIONS)
        throw StructuredException(STATUS_NO_MEMORY);
    SetLastError(error);
    return nullptr;
}

// ---- virtual memory ----

constexpr SIZE_T kPage = 4096;
// Reservations start on multiples of 64 KiB, as on Windows, while commits work on single pages.
constexpr SIZE_T kGranularity = 65536;

struct Reservation {
    // A multiple of kPage, so protect has size / kPage entries.
    SIZE_T size;
    // The value given when reserving; later commits and protection changes leave it alone.
    DWORD allocationProtect;
    // hostProtection() refuses 0, so a committed page cannot be mistaken for a reserved one.
    std::vector<DWORD> protect;  // per page; 0 = reserved, not committed
};

struct VirtualSpace {
    // Held across the mapping calls and the bookkeeping, so that regions stays in step with the
    // host mappings. find() expects it to be held.
    std::mutex mutex;
    std::map<uintptr_t, Reservation> regions;
    // The reservation holding [a, a+n), or end().
    std::map<uintptr_t, Reservation>::iterator find(uintptr_t a, SIZE_T n) {
        // This is the first region that starts after a, so the one before it is the only
        // candidate. With a region at 0x10000 of size 0x3000, a = 0x12000 fits with n = 0x1000,
        // but not with n = 0x2000, which would end at 0x14000.
        auto it = regions.upper_bound(a);
        if (it == regions.begin())
            return regions.end();
        --it;
        // The last test refuses a range that wraps past the top of the address space.
        if (a < it->first || a + n > it->first + it->second.size || a + n < a)
            return regions.end();
        return it;
    }
};

VirtualSpace& space() {
    static auto* s = new VirtualSpace;
    return *s;
}

// The host protection of a page protection value, or -1 when not supported.
int hostProtection(DWORD protect) {
    // PAGE_GUARD has no effect on the host mapping, but callers record the full value and
    // VirtualQuery reports it.
    switch (protect & ~PAGE_GUARD) {
    case PAGE_NOACCESS:
        // PROT_NONE is 0, which is why callers test for a negative result and not for zero.
        return PROT_NONE;
    case PAGE_READONLY:
    case PAGE_EXECUTE_READ:
    case PAGE_EXECUTE:
        // No case asks for PROT_EXEC, so the execute kinds give data access only.
        return PROT_READ;
    case PAGE_READWRITE:
    case PAGE_WRITECOPY:
    case PAGE_EXECUTE_READWRITE:
        return PROT_READ | PROT_WRITE;
    default:
        return -1;
    }
}

// roundUp(4097, 4096) is 8192 / 4096 * 4096 = 8192, while 4096 stays 4096.
SIZE_T roundUp(SIZE_T n, SIZE_T to) { return (n + to - 1) / to * to; }

// Reserves address space (at the hint, 64 KiB aligned, when given).
void* reserve(uintptr_t hint, SIZE_T size) {
    if (hint) {
        // PROT_NONE with MAP_NORESERVE claims addresses only; access comes later through mprotect.
        // MAP_FIXED_NOREPLACE fails on an occupied range instead of replacing what is mapped
        // there.
        void* p = mmap(reinterpret_cast<void*>(hint), size, PROT_NONE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
        if (p == MAP_FAILED)
            return nullptr;
        // Kernels that do not know MAP_FIXED_NOREPLACE take the address as a mere hint and may map
        // elsewhere; such a mapping is given back.
        if (reinterpret_cast<uintptr_t>(p) != hint) {
            munmap(p, size);
            return nullptr;
        }
        return p;
    }
    // mmap aligns to pages only, so 64 KiB more is mapped and both ends are trimmed. For size
    // 0x3000 and a start ending in 0x13000, the aligned start ends in 0x20000; 0xD000 bytes go in
    // front and 0x3000 behind.
    SIZE_T span = size + kGranularity;
    void* p = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    auto start = reinterpret_cast<uintptr_t>(p);
    uintptr_t aligned = roundUp(start, kGranularity);
    if (aligned > start)
        munmap(p, aligned - start);
    uintptr_t end = start + span;
    if (end > aligned + size)
        munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    return reinterpret_cast<void*>(aligned);
}

// Whether [p, p+n) lies in mappings with the given host permission ('r' or 'w').
BOOL rangeMapped(const void* pointer, UINT_PTR bytes, char permission) {
    // An empty range passes even with a null pointer.
    if (bytes == 0)
        return TRUE;
    if (!pointer)
        return FALSE;
    auto begin = reinterpret_cast<uintptr_t>(pointer);
    uintptr_t end = begin + bytes;
    if (end < begin)
        return FALSE;
    FILE* maps = std::fopen("/proc/self/maps", "r");
    // If the list cannot be opened the range counts as unmapped, and the IsBad functions answer
    // TRUE.
    if (!maps)
        return FALSE;
    // Mappings are listed in address order; walk them while they cover the range.
    uintptr_t covered = begin;
    char line[512];
    // For 0x1800 to 0x3800 over readable mappings 0x1000-0x2000 and 0x2000-0x4000, covered goes
    // from 0x1800 to 0x2000 to 0x4000, and the range passes.
    while (covered < end && std::fgets(line, sizeof line, maps)) {
        unsigned long lo = 0, hi = 0;
        char perms[5] = {};
        // A line longer than the buffer arrives in pieces; pieces that do not parse as a mapping
        // are skipped.
        if (std::sscanf(line, "%lx-%lx %4s", &lo, &hi, perms) != 3)
            continue;
        if (hi <= covered)
            continue;
        // A gap in front of this mapping leaves covered short of end, so the answer is FALSE.
        if (lo > covered)
            break;
        bool ok = permission == 'r' ? perms[0] == 'r' : perms[1] == 'w';
        if (!ok)
            break;
        covered = hi;
    }
    std::fclose(maps);
    return covered >= end;
}

}  // namespace
}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

// ---- global memory ----

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
    auto b = std::make_shared<GlobalBlock>();
    b->movable = (flags & GMEM_MOVEABLE) != 0;
    b->discardable = (flags & GMEM_DISCARDABLE) != 0;
    // A movable block of 0 bytes starts out discarded, without data; a fixed one still gets an
    // address.
    if (!(b->movable && bytes == 0)) {
        b->data = allocate(bytes, (flags & GMEM_ZEROINIT) != 0);
        if (!b->data) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        b->size = b->capacity = bytes;
    }
    // Fixed blocks get a table handle too, so their data is reached through GlobalLock. If the
    // table is full, the block's destructor frees the data.
    HGLOBAL h = handles().insert(b);
    if (!h) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    indexAddress(b->data, h);
    return h;
}

HGLOBAL WINAPI GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
    auto b = globalBlock(mem);
    if (!b)
        return nullptr;
    std::lock_guard lock(b->mutex);
    // Changes attributes only: bytes is ignored, and a fixed block can become movable but not the
    // other way round.
    if (flags & GMEM_MODIFY) {
        if (flags & GMEM_MOVEABLE)
            b->movable = true;
        b->discardable = (flags & GMEM_DISCARDABLE) != 0;
        return mem;
    }
    if (bytes > kMaxBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const bool locked = b->locks > 0;
    if (b->movable && bytes == 0) {
        // An unlocked movable block reallocated to nothing is discarded.
        if (locked) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        unindexAddress(b->data);
        std::free(b->data);
        b->data = nullptr;
        b->size = b->capacity = 0;
        return mem;
    }
    // Within capacity the block stays put, locked or not. A block of 100 bytes cut to 40 and then
    // raised to 80 keeps its address, and GMEM_ZEROINIT clears bytes 40 to 79.
    if (b->data && bytes <= b->capacity) {
        if ((flags & GMEM_ZEROINIT) && bytes > b->size)
            std::memset(static_cast<char*>(b->data) + b->size, 0, bytes - b->size);
        b->size = bytes;
        return mem;
    }
    // Growing moves the data: allowed for an unlocked movable block, or when the caller says so.
    bool mayMove = b->movable ? (!locked || (flags & GMEM_MOVEABLE)) : (flags & GMEM_MOVEABLE) != 0;
    // A discarded block has no address to preserve, so it can be filled again whatever mayMove
    // says.
    if (b->data && !mayMove) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Acts as malloc for a discarded block. bytes is above 0 here, so null means failure, and the
    // old data is then untouched and mem stays usable.
    void* grown = std::realloc(b->data, bytes);
    if (!grown) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Clears from size and not from capacity, as the bytes between them may hold data from before
    // a shrink.
    if (flags & GMEM_ZEROINIT)
        std::memset(static_cast<char*>(grown) + b->size, 0, bytes - b->size);
    unindexAddress(b->data);
    b->data = grown;
    b->size = b->capacity = bytes;
    indexAddress(grown, mem);
    return mem;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL mem) {
    // The handle itself signals failure and null success, so freeing null succeeds.
    if (!mem)
        return nullptr;
    // The lock count is not looked at: a locked block is freed too.
    auto o = handles().remove(mem, HandleKind::Global);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return mem;
    }
    auto* b = static_cast<GlobalBlock*>(o.get());
    // Declared after o, so the mutex is unlocked before o can destroy the block that contains it.
    std::lock_guard lock(b->mutex);
    // Done while the block still owns its data; once freed, the address could already belong to
    // another block's entry.
    unindexAddress(b->data);
    return nullptr;
}

LPVOID WINAPI GlobalLock(HGLOBAL mem) {
    auto b = globalBlock(mem);
    if (!b)
        return nullptr;
    std::lock_guard lock(b->mutex);
    if (!b->data) {
        SetLastError(ERROR_DISCARDED);
        return nullptr;
    }
    // A fixed block's locks are not counted, and GlobalUnlock answers FALSE with NO_ERROR for it.
    if (b->movable)
        ++b->locks;
    return b->data;
}

BOOL WINAPI GlobalUnlock(HGLOBAL mem) {
    auto b = globalBlock(mem);
    if (!b)
        return FALSE;
    std::lock_guard lock(b->mutex);
    if (!b->movable) {
        SetLastError(NO_ERROR);
        return FALSE;
    }
    if (b->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    // TRUE means still locked. When the count reaches 0 the answer is FALSE, and NO_ERROR tells it
    // from a failure.
    if (--b->locks > 0)
        return TRUE;
    SetLastError(NO_ERROR);
    return FALSE;
}

SIZE_T WINAPI GlobalSize(HGLOBAL mem) {
    auto b = globalBlock(mem);
    if (!b)
        return 0;
    std::lock_guard lock(b->mutex);
    // A discarded block gives 0 as well, without setting an error.
    return b->size;
}

UINT WINAPI GlobalFlags(HGLOBAL mem) {
    auto b = globalBlock(mem);
    if (!b)
        return GMEM_INVALID_HANDLE;
    std::lock_guard lock(b->mutex);
    // The count fills the low byte, so it is capped to stay out of the flag bits: 300 locks read
    // as 255.
    UINT f = static_cast<UINT>(b->locks > 255 ? 255 : b->locks);
    if (b->discardable)
        f |= GMEM_DISCARDABLE;
    if (b->movable && !b->data)
        f |= GMEM_DISCARDED;
    return f;
}

HGLOBAL WINAPI GlobalHandle(LPCVOID pointer) {
    std::lock_guard lock(addresses().mutex);
    // Matches start addresses only; a pointer into the middle of a block is not found.
    auto it = addresses().map.find(pointer);
    if (it == addresses().map.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second;
}

// Local and global memory are the same thing here, so a handle from one family works with the
// other's functions.
HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) { return GlobalAlloc(flags, bytes); }
HLOCAL WINAPI LocalReAlloc(HLOCAL mem, SIZE_T bytes, UINT flags) { return GlobalReAlloc(mem, bytes, flags); }
HLOCAL WINAPI LocalFree(HLOCAL mem) { return GlobalFree(mem); }
LPVOID WINAPI LocalLock(HLOCAL mem) { return GlobalLock(mem); }
BOOL WINAPI LocalUnlock(HLOCAL mem) { return GlobalUnlock(mem); }
SIZE_T WINAPI LocalSize(HLOCAL mem) { return GlobalSize(mem); }

// ---- heaps ----

HANDLE WINAPI GetProcessHeap(void) {
    // Made on the first call; C++ runs the initialiser once even when several threads arrive
    // together.
    static HANDLE heap = [] {
        auto h = std::make_shared<HeapObject>(0, 0);
        h->isProcessHeap = true;
        return handles().insert(h);
    }();
    return heap;
}

HANDLE WINAPI HeapCreate(DWORD options, SIZE_T, SIZE_T maximumSize) {
    // The other options are dropped and the initial size is not used.
    HANDLE h = handles().insert(std::make_shared<HeapObject>(options & HEAP_GENERATE_EXCEPTIONS, maximumSize));
    if (!h)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return h;
}

BOOL WINAPI HeapDestroy(HANDLE heap) {
    auto h = heapOf(heap);
    if (!h || h->isProcessHeap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The heap's blocks go with it (its destructor frees them).
    handles().remove(heap, HandleKind::Heap);
    // A thread still inside a call on this heap holds its own reference, so the blocks are freed
    // when the last such call returns.
    return TRUE;
}

LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
    auto h = heapOf(heap);
    if (!h)
        return heapRefuse(flags, ERROR_INVALID_HANDLE);
    // An unknown handle has no options, so up to here only the call's own flags decide between
    // throwing and null.
    flags |= h->options;
    std::lock_guard lock(h->mutex);
    // Subtracting avoids an overflowing sum, and the first test keeps maximum - bytes from
    // wrapping. With maximum 1000 and total 900, a request for 200 is refused because 900 > 800.
    if (h->maximum && (bytes > h->maximum || h->total > h->maximum - bytes))
        return heapRefuse(flags, ERROR_NOT_ENOUGH_MEMORY);
    void* p = allocate(bytes, (flags & HEAP_ZERO_MEMORY) != 0);
    if (!p)
        return heapRefuse(flags, ERROR_NOT_ENOUGH_MEMORY);
    h->blocks.emplace(p, bytes);
    h->total += bytes;
    return p;
}

LPVOID WINAPI HeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes) {
    auto h = heapOf(heap);
    if (!h)
        return heapRefuse(flags, ERROR_INVALID_HANDLE);
    flags |= h->options;
    std::lock_guard lock(h->mutex);
    auto it = h->blocks.find(mem);
    // A null mem ends up here as well. This failure answers null even when exceptions are asked
    // for.
    if (it == h->blocks.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SIZE_T old = it->second;
    // Only the growth is charged: raising a block from 100 to 300 bytes needs total to be at most
    // maximum - 200.
    if (h->maximum && bytes > old && (bytes - old > h->maximum || h->total > h->maximum - (bytes - old)))
        return heapRefuse(flags, ERROR_NOT_ENOUGH_MEMORY);
    if (bytes <= old) {
        // Shrinking keeps the block where it is.
        it->second = bytes;
        h->total -= old - bytes;
        return mem;
    }
    // realloc may move the block, so growth is refused outright when it has to stay in place.
    if ((flags & HEAP_REALLOC_IN_PLACE_ONLY) || bytes > kMaxBlock)
        return heapRefuse(flags, ERROR_NOT_ENOUGH_MEMORY);
    void* p = std::realloc(mem, bytes);
    if (!p)
        return heapRefuse(flags, ERROR_NOT_ENOUGH_MEMORY);
    // old is the size last asked for, so bytes given up by an earlier shrink are cleared too.
    if (flags & HEAP_ZERO_MEMORY)
        std::memset(static_cast<char*>(p) + old, 0, bytes - old);
    // Entered anew because the address is the key and may have changed.
    h->blocks.erase(it);
    h->blocks.emplace(p, bytes);
    h->total += bytes - old;
    return p;
}

BOOL WINAPI HeapFree(HANDLE heap, DWORD, LPVOID mem) {
    auto h = heapOf(heap);
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!mem)
        return TRUE;
    std::lock_guard lock(h->mutex);
    auto it = h->blocks.find(mem);
    if (it == h->blocks.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Has to come before the erase, which invalidates the iterator.
    h->total -= it->second;
    h->blocks.erase(it);
    std::free(mem);
    return TRUE;
}

SIZE_T WINAPI HeapSize(HANDLE heap, DWORD, LPCVOID mem) {
    auto h = heapOf(heap);
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        // Failure is -1 because 0 is a valid block size.
        return static_cast<SIZE_T>(-1);
    }
    std::lock_guard lock(h->mutex);
    auto it = h->blocks.find(const_cast<void*>(mem));
    if (it == h->blocks.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<SIZE_T>(-1);
    }
    return it->second;
}

BOOL WINAPI HeapValidate(HANDLE heap, DWORD, LPCVOID mem) {
    auto h = heapOf(heap);
    if (!h)
        return FALSE;
    // With a null mem only the handle is checked; the blocks are not walked.
    if (!mem)
        return TRUE;
    std::lock_guard lock(h->mutex);
    return h->blocks.count(const_cast<void*>(mem)) ? TRUE : FALSE;
}

// ---- virtual memory ----

LPVOID WINAPI VirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protect) {
    int prot = hostProtection(protect);
    // The upper bound is 64 TiB, tested before the per-page vector is sized from the request.
    if (size == 0 || size > (SIZE_T(1) << 46) || prot < 0 || !(type & (MEM_COMMIT | MEM_RESERVE))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto& vs = space();
    std::lock_guard lock(vs.mutex);
    auto a = reinterpret_cast<uintptr_t>(address);
    // Without an address there is no reservation to commit into, so MEM_COMMIT alone reserves as
    // well.
    if ((type & MEM_RESERVE) || !address) {
        // A new reservation (committed at once when asked).
        uintptr_t base = a / kGranularity * kGranularity;
        // For address 0x12345678 and size 0x1000, base is 0x12340000 and 0x5678 + 0x1000 = 0x6678
        // is rounded up to 0x7000.
        SIZE_T span = roundUp(a + size - base, kPage);
        void* p = reserve(base, span);
        if (!p) {
            SetLastError(address ? ERROR_INVALID_ADDRESS : ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        Reservation r{span, protect, std::vector<DWORD>(span / kPage, 0)};
        if (type & MEM_COMMIT) {
            if (mprotect(p, span, prot) != 0) {
                // Nothing is recorded yet, so the range has to be given back here or no later call
                // could release it.
                munmap(p, span);
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
            std::fill(r.protect.begin(), r.protect.end(), protect);
        }
        vs.regions.emplace(reinterpret_cast<uintptr_t>(p), std::move(r));
        return p;
    }
    // Commit pages of an existing reservation; committed pages keep their contents.
    uintptr_t first = a / kPage * kPage;
    // Each page the range touches counts: address 0x20FFF with size 2 gives first = 0x20000 and a
    // span of 0x2000.
    SIZE_T span = roundUp(a + size - first, kPage);
    auto it = vs.find(first, span);
    if (it == vs.regions.end()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return nullptr;
    }
    // Committing a page again gives it the new protection. The record below changes only once the
    // host call has succeeded.
    if (mprotect(reinterpret_cast<void*>(first), span, prot) != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Page index within the reservation: a region at 0x10000 and first = 0x13000 give 3.
    SIZE_T page = (first - it->first) / kPage;
    for (SIZE_T i = 0; i < span / kPage; ++i)
        it->second.protect[page + i] = protect;
    return reinterpret_cast<void*>(first);
}

BOOL WINAPI VirtualFree(LPVOID address, SIZE_T size, DWORD freeType) {
    auto& vs = space();
    std::lock_guard lock(vs.mutex);
    auto a = reinterpret_cast<uintptr_t>(address);
    // Compared as a whole value, so a mix of free types is refused further down.
    if (freeType == MEM_RELEASE) {
        auto it = vs.regions.find(a);
        // A reservation is released as a whole: size must be 0 and address its exact start.
        if (size != 0 || it == vs.regions.end()) {
            SetLastError(size != 0 ? ERROR_INVALID_PARAMETER : ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        munmap(address, it->second.size);
        vs.regions.erase(it);
        return TRUE;
    }
    if (freeType != MEM_DECOMMIT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    uintptr_t first = a / kPage * kPage;
    auto whole = vs.regions.find(a);
    SIZE_T span = (size == 0 && whole != vs.regions.end()) ? whole->second.size : roundUp(a + size - first, kPage);
    // Size 0 stands for the whole reservation and needs its exact start; another address leaves
    // this at end() and the call fails.
    auto it = size == 0 ? whole : vs.find(first, span);
    if (it == vs.regions.end() || span == 0) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    // Decommitted pages read as zero when committed again.
    void* p = reinterpret_cast<void*>(first);
    // Drops the contents of the private pages. PROT_NONE alone would only hide the old data until
    // the next commit.
    madvise(p, span, MADV_DONTNEED);
    mprotect(p, span, PROT_NONE);
    SIZE_T page = (first - it->first) / kPage;
    for (SIZE_T i = 0; i < span / kPage; ++i)
        it->second.protect[page + i] = 0;
    return TRUE;
}

BOOL WINAPI VirtualProtect(LPVOID address, SIZE_T size, DWORD newProtect, PDWORD oldProtect) {
    int prot = hostProtection(newProtect);
    if (prot < 0 || !oldProtect || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& vs = space();
    std::lock_guard lock(vs.mutex);
    auto a = reinterpret_cast<uintptr_t>(address);
    uintptr_t first = a / kPage * kPage;
    SIZE_T span = roundUp(a + size - first, kPage);
    auto it = vs.find(first, span);
    if (it == vs.regions.end()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    SIZE_T page = (first - it->first) / kPage;
    // The whole range is checked before anything changes, so a refused call leaves it as it was.
    for (SIZE_T i = 0; i < span / kPage; ++i)
        if (it->second.protect[page + i] == 0) {
            SetLastError(ERROR_INVALID_ADDRESS);  // not committed
            return FALSE;
        }
    if (mprotect(reinterpret_cast<void*>(first), span, prot) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *oldProtect = it->second.protect[page];
    // oldProtect received the first page's value only, even if later pages had a different one.
    for (SIZE_T i = 0; i < span / kPage; ++i)
        it->second.protect[page + i] = newProtect;
    return TRUE;
}

SIZE_T WINAPI VirtualQuery(LPCVOID address, PMEMORY_BASIC_INFORMATION info, SIZE_T length) {
    if (!info || length < sizeof(MEMORY_BASIC_INFORMATION)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& vs = space();
    std::lock_guard lock(vs.mutex);
    uintptr_t page = reinterpret_cast<uintptr_t>(address) / kPage * kPage;
    *info = MEMORY_BASIC_INFORMATION{};
    info->BaseAddress = reinterpret_cast<void*>(page);
    // One byte is enough to find the reservation, as regions consist of whole pages.
    auto it = vs.find(page, 1);
    if (it == vs.regions.end()) {
        // Outside the layer's reservations: reported free up to the next one.
        auto next = vs.regions.upper_bound(page);
        info->RegionSize = next == vs.regions.end() ? kPage : next->first - page;
        info->State = MEM_FREE;
        info->Protect = PAGE_NOACCESS;
        return sizeof(MEMORY_BASIC_INFORMATION);
    }
    const auto& r = it->second;
    SIZE_T i = (page - it->first) / kPage;
    DWORD p = r.protect[i];
    SIZE_T n = 1;
    // Counts forward from the queried page only. With two read-write pages followed by two
    // reserved ones, page 1 reports 4096 bytes committed and page 2 reports 8192 reserved.
    while (i + n < r.protect.size() && r.protect[i + n] == p)
        ++n;
    info->AllocationBase = reinterpret_cast<void*>(it->first);
    info->AllocationProtect = r.allocationProtect;
    info->RegionSize = n * kPage;
    info->State = p ? MEM_COMMIT : MEM_RESERVE;
    info->Protect = p;
    info->Type = MEM_PRIVATE;
    return sizeof(MEMORY_BASIC_INFORMATION);
}

// Inverted, as TRUE means bad here. The answer holds for the moment of the call; mappings can
// change right after.
BOOL WINAPI IsBadReadPtr(const void* pointer, UINT_PTR bytes) { return !rangeMapped(pointer, bytes, 'r'); }
BOOL WINAPI IsBadWritePtr(LPVOID pointer, UINT_PTR bytes) { return !rangeMapped(pointer, bytes, 'w'); }

}  // extern "C"
