// Page-granular, zero-filled buffers for pixels and large tables. Each buffer
// is a whole number of pages; a table of live buffers answers qimMemSize and
// refuses to free an address it did not hand out.
#include "qim/qimpltfm.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

constexpr size_t kPage = 4096;

std::mutex& tableLock() {
    static std::mutex m;
    return m;
}

// The live buffers and their sizes, under tableLock(). Made on first use and
// deleted again when its last buffer is freed, so a library unloaded with no
// buffer left behind leaves no table behind either.
std::unordered_map<void*, uint32_t>* g_table = nullptr;

std::unordered_map<void*, uint32_t>& table() {
    if (!g_table)
        g_table = new std::unordered_map<void*, uint32_t>();
    return *g_table;
}

void* allocPages(uint32_t size) {
    // A request of 0 still gets a page, so every buffer has an address.
    uint64_t rounded = (uint64_t(size) + kPage - 1) / kPage * kPage;
    if (rounded == 0)
        rounded = kPage;
    if (rounded > 0xFFFFF000u)
        return nullptr;
    void* p = std::aligned_alloc(kPage, rounded);
    if (!p)
        return nullptr;
    std::memset(p, 0, rounded);
    try {
        std::lock_guard<std::mutex> g(tableLock());
        table().emplace(p, uint32_t(rounded));
    } catch (...) {
        std::free(p);
        return nullptr;
    }
    return p;
}

// Answers false when p is not a live buffer.
bool freePages(void* p) {
    {
        std::lock_guard<std::mutex> g(tableLock());
        if (!g_table)
            return false;
        auto it = g_table->find(p);
        if (it == g_table->end())
            return false;
        g_table->erase(it);
        if (g_table->empty()) {
            delete g_table;
            g_table = nullptr;
        }
    }
    std::free(p);
    return true;
}

}  // namespace

extern "C" {

void* qimMemAlloc(uint32_t size) {
    void* p = allocPages(size);
    if (!p)
        qimThrow(QERR_NOMEMORY);
    return p;
}

void qimMemFree(void* p) {
    if (p)
        freePages(p);
}

uint32_t qimMemSize(void* p) {
    if (!p)
        return 0;
    std::lock_guard<std::mutex> g(tableLock());
    if (!g_table)
        return 0;
    auto it = g_table->find(p);
    return it == g_table->end() ? 0 : it->second;
}

void* qimMemReAlloc(void* p, uint32_t size) {
    void* n = qimMemAlloc(size);
    uint32_t old = qimMemSize(p);
    if (old == 0) {
        freePages(n);
        qimThrow(QERR_NOMEMORY);
    }
    std::memcpy(n, p, size < old ? size : old);
    if (!freePages(p)) {
        freePages(n);
        qimThrow(QERR_FAIL);
    }
    return n;
}

void qimMemZero(void* p, uint32_t n) {
    if (n)
        std::memset(p, 0, n);
}

void* qimMemCopy(void* dst, const void* src, uint32_t n) {
    if (n)
        std::memmove(dst, src, n);
    return dst;
}

}  // extern "C"
