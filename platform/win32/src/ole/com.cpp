// The task allocator: blocks carry their size in a header so that IMalloc can
// answer GetSize and Realloc keeps the contents.
#include "win32/objbase.h"

#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
const IID IID_IMalloc = {0x00000002, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
}

namespace {

// Keeps the caller's block aligned as malloc's own blocks are.
constexpr std::size_t kHeader = alignof(std::max_align_t);

std::size_t& sizeOf(void* block) { return *reinterpret_cast<std::size_t*>(static_cast<char*>(block) - kHeader); }

class TaskAllocator final : public IMalloc {
public:
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IMalloc) {
            *out = static_cast<IMalloc*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void* Alloc(SIZE_T cb) override { return CoTaskMemAlloc(cb); }
    void* Realloc(void* pv, SIZE_T cb) override { return CoTaskMemRealloc(pv, cb); }
    void Free(void* pv) override { CoTaskMemFree(pv); }
    SIZE_T GetSize(void* pv) override { return pv ? sizeOf(pv) : SIZE_T(-1); }
    int DidAlloc(void* pv) override { return pv ? -1 : 0; }
    void HeapMinimize() override {}
};

}  // namespace

extern "C" {

LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb) {
    if (cb > SIZE_T(-1) - kHeader)
        return nullptr;
    char* raw = static_cast<char*>(std::malloc(cb + kHeader));
    if (!raw)
        return nullptr;
    *reinterpret_cast<std::size_t*>(raw) = cb;
    return raw + kHeader;
}

LPVOID WINAPI CoTaskMemRealloc(LPVOID pv, SIZE_T cb) {
    if (!pv)
        return CoTaskMemAlloc(cb);
    void* fresh = CoTaskMemAlloc(cb);
    if (!fresh)
        return nullptr;  // the old block stays valid, as realloc leaves it
    std::memcpy(fresh, pv, sizeOf(pv) < cb ? sizeOf(pv) : cb);
    CoTaskMemFree(pv);
    return fresh;
}

void WINAPI CoTaskMemFree(LPVOID pv) {
    if (pv)
        std::free(static_cast<char*>(pv) - kHeader);
}

HRESULT WINAPI CoGetMalloc(DWORD, IMalloc** out) {
    if (!out)
        return E_INVALIDARG;
    static TaskAllocator* allocator = new TaskAllocator;
    *out = allocator;
    return S_OK;
}

}  // extern "C"
