/*
 * Copies a global memory block byte for byte into a new, slightly larger one.
 */
#include "dib/GlobalBlock.h"

#include "win32/dialog.h"

#include <cstring>

namespace {

// The spare bytes every bitmap block of the suite carries past its data.
constexpr SIZE_T kSpareBytes = 10;

}  // namespace

HGLOBAL DuplicateGlobalBlock(HGLOBAL block) {
    if (!block || (GlobalFlags(block) & GMEM_INVALID_HANDLE))
        return nullptr;
    SIZE_T size = GlobalSize(block);
    const void* src = nullptr;
    // An empty block is not locked: src stays null and the copy holds just the zeroed spare bytes.
    if (size) {
        src = GlobalLock(block);
        if (!src)
            return nullptr;
    }
    HGLOBAL copy = GlobalAlloc(GHND, size + kSpareBytes);
    if (!copy) {
        // The source's lock is given back before the message box waits for the user.
        if (src)
            GlobalUnlock(block);
        MessageBoxA(nullptr, "There is not enough memory.", "System message", MB_OK);
        return nullptr;
    }
    if (src) {
        std::memcpy(GlobalLock(copy), src, size);
        GlobalUnlock(copy);
        GlobalUnlock(block);
    }
    return copy;
}
