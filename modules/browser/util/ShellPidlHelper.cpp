/*
 * Measures, joins and copies shell item-id lists and turns an item into its display name. A list
 * is a run of items, each opening with a 2-byte size that counts itself, and a size of zero ends
 * it; the routines walk and cut lists by these sizes. New lists come from the shell allocator
 * taken in the constructor, so they must go back through Free while a helper exists.
 */
#include "ShellPidlHelper.h"

#include "win32/shell.h"

#include <algorithm>
#include <cstring>

namespace browser {

namespace {

constexpr unsigned kTerminatorSize = 2;

// Copied bytewise because an item may start at an odd address, where a direct USHORT read would be
// misaligned.
USHORT itemSize(const BYTE* item) {
    USHORT size;
    std::memcpy(&size, item, sizeof size);
    return size;
}

}  // namespace

ShellPidlHelper::ShellPidlHelper() : malloc_(nullptr) {
    // Without the allocator the helper still works for sizes and names; Concat and CopyItem then
    // answer null and Free does nothing.
    if (FAILED(SHGetMalloc(&malloc_)))
        malloc_ = nullptr;
}

ShellPidlHelper::~ShellPidlHelper() {
    if (malloc_)
        malloc_->Release();
}

unsigned ShellPidlHelper::ListSize(const ITEMIDLIST* list) {
    if (!list)
        return 0;
    const BYTE* at = reinterpret_cast<const BYTE*>(list);
    unsigned total = 0;
    while (USHORT size = itemSize(at)) {
        total += size;
        at += size;
    }
    return total + kTerminatorSize;
}

ITEMIDLIST* ShellPidlHelper::Concat(const ITEMIDLIST* first, const ITEMIDLIST* second) {
    if (!malloc_ || !second)
        return nullptr;
    // The first list loses its terminator, or readers would stop before the second. Items of 20
    // and 30 bytes give a head of 22 - 2 = 20 and a tail of 32, 52 bytes in all.
    unsigned head = first ? ListSize(first) - kTerminatorSize : 0;
    unsigned tail = ListSize(second);
    auto* out = static_cast<BYTE*>(malloc_->Alloc(head + tail));
    if (!out)
        return nullptr;
    if (head)
        std::memcpy(out, first, head);
    std::memcpy(out + head, second, tail);
    return reinterpret_cast<ITEMIDLIST*>(out);
}

ITEMIDLIST* ShellPidlHelper::CopyItem(const ITEMIDLIST* list) {
    if (!malloc_ || !list)
        return nullptr;
    const BYTE* item = reinterpret_cast<const BYTE*>(list);
    unsigned size = itemSize(item);
    auto* out = static_cast<BYTE*>(malloc_->Alloc(size + kTerminatorSize));
    if (!out)
        return nullptr;
    // The first item and the two bytes behind it: the terminator of a one-item list.
    std::memcpy(out, item, size + kTerminatorSize);
    return reinterpret_cast<ITEMIDLIST*>(out);
}

void ShellPidlHelper::Free(ITEMIDLIST* list) {
    if (malloc_ && list)
        malloc_->Free(list);
}

int ShellPidlHelper::GetDisplayName(IShellFolder* folder, const ITEMIDLIST* item, DWORD flags, char* out, int size) {
    if (out && size > 0)
        out[0] = '\0';
    if (!folder || !item || !out || size <= 0)
        return 0;
    STRRET name;
    std::memset(&name, 0, sizeof name);
    if (FAILED(folder->GetDisplayNameOf(item, flags, &name)))
        return 0;
    switch (name.uType) {
    case STRRET_WSTR: {
        // A name too long for `out` makes the conversion return 0 and the call fail, whereas the
        // other two kinds are cut to fit.
        int done = name.pOleStr ? WideCharToMultiByte(CP_ACP, 0, name.pOleStr, -1, out, size, nullptr, nullptr) : 0;
        // The shell allocated this string for the caller, so it is freed whether or not the
        // conversion worked.
        if (name.pOleStr) {
            if (malloc_)
                malloc_->Free(name.pOleStr);
            else
                CoTaskMemFree(name.pOleStr);
        }
        if (done <= 0) {
            out[0] = '\0';
            return 0;
        }
        return 1;
    }
    case STRRET_OFFSET: {
        unsigned itemBytes = itemSize(reinterpret_cast<const BYTE*>(item));
        // The offset counts from the start of the item; one at or behind its end points at no text
        // of this item.
        if (name.uOffset >= itemBytes)
            return 0;
        const char* text = reinterpret_cast<const char*>(item) + name.uOffset;
        // Bounded by the rest of the item as well as by `out`: at offset 30 of a 40-byte item at
        // most 9 characters and the terminator are copied.
        lstrcpynA(out, text, int(std::min<unsigned>(unsigned(size), itemBytes - name.uOffset)));
        return 1;
    }
    case STRRET_CSTR:
        name.cStr[MAX_PATH - 1] = '\0';
        lstrcpynA(out, name.cStr, size);
        return 1;
    default:
        return 0;
    }
}

}  // namespace browser
