/*
 * Moves pictures and bytes between global memory blocks, files and the library's own types. Locked
 * holds a block's lock for its own lifetime, and imageOf, dibOf and blockOf reach the bytes
 * through it. A DIB block is either copied into an Image by imageOf or, for simple layouts, viewed
 * in place by rowsInPlace; dibOf goes the other way. New blocks are handed out unlocked, to be
 * released with freeBlock.
 */
#include "Memory.h"

#include "win32/file.h"
#include "win32/memory.h"

#include <cstring>
#include <sys/mman.h>

namespace orlo {

Locked::Locked(HGLOBAL h) : h_(h) {
    if (!h) return;
    data = static_cast<uint8_t*>(GlobalLock(h));
    if (data) size = GlobalSize(h);
}

Locked::~Locked() {
    if (data) GlobalUnlock(h_);
}

HGLOBAL newBlock(size_t bytes) { return bytes ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes) : nullptr; }
// The bytes start out undefined, so the caller must fill them.
HGLOBAL newUnclearedBlock(size_t bytes) {
    HGLOBAL h = bytes ? GlobalAlloc(GMEM_MOVEABLE, bytes) : nullptr;
    // A whole photo's block is faulted in 2-MB pages where the system allows
    // it: a fraction of the page faults of its first writes.
    constexpr size_t kHuge = size_t(2) << 20;
    if (h && bytes >= 4 * kHuge) {
        if (auto* p = static_cast<uint8_t*>(GlobalLock(h))) {
            // Only whole 2-MB pages inside the block are advised. A 10-MB block starting 1 MB past
            // a boundary gets the 8 MB between 2 and 10.
            auto from = (reinterpret_cast<uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
            auto to = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kHuge - 1);
            if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
            GlobalUnlock(h);
        }
    }
    return h;
}

HGLOBAL blockOf(std::span<const uint8_t> bytes) {
    HGLOBAL h = newUnclearedBlock(bytes.size());
    if (!h) return nullptr;
    Locked l(h);
    if (!l) {
        GlobalFree(h);
        return nullptr;
    }
    std::memcpy(l.data, bytes.data(), bytes.size());
    return h;
}

void freeBlock(HGLOBAL h) {
    if (h) GlobalFree(h);
}

std::optional<Image> imageOf(HGLOBAL dib) {
    Locked l(dib);
    if (!l) return std::nullopt;
    return unpackDib(std::span<const uint8_t>(l.data, l.size));
}

// A view, not a copy: the pointers in the answer hold only while l keeps its lock. An 8-bit
// picture with a coloured palette is still accepted, with greyRamp false.
std::optional<DibRows> rowsInPlace(const Locked& l) {
    if (!l || l.size < 40) return std::nullopt;
    const uint8_t* h = l.data;
    auto rd32 = [h](size_t at) {
        return uint32_t(h[at]) | uint32_t(h[at + 1]) << 8 | uint32_t(h[at + 2]) << 16 | uint32_t(h[at + 3]) << 24;
    };
    const int bits = h[14] | h[15] << 8;
    // 64 bits wide so that negating a height of -2^31 cannot overflow.
    const int64_t width = int32_t(rd32(4)), rawHeight = int32_t(rd32(8));
    const int64_t height = rawHeight < 0 ? -rawHeight : rawHeight;
    if (rd32(0) != 40 || rd32(16) != 0 || (bits != 24 && bits != 8) || !sizeAllowed(width, height)) return std::nullopt;
    DibRows rows;
    size_t pos = 40;
    if (bits == 8) {
        const uint32_t used = rd32(32);
        if ((used != 0 && used != 256) || l.size < pos + 1024) return std::nullopt;
        rows.greyRamp = true;
        for (size_t i = 0; i < 256 && rows.greyRamp; ++i)
            rows.greyRamp = h[pos + 4 * i] == i && h[pos + 4 * i + 1] == i && h[pos + 4 * i + 2] == i;
        pos += 1024;
    }
    const size_t stride = size_t(rowBytesFor(int(width), bits));
    // Dividing avoids an overflow in height * stride. 5 pixels of 24 bits make a stride of 16, so
    // 3 rows need 48 bytes.
    if ((l.size - pos) / stride < size_t(height)) return std::nullopt;
    rows.width = int(width);
    rows.height = int(height);
    rows.bits = bits;
    rows.resX = int32_t(rd32(24));
    rows.resY = int32_t(rd32(28));
    const uint8_t* first = h + pos;
    rows.top = rawHeight < 0 ? first : first + (size_t(height) - 1) * stride;
    rows.step = rawHeight < 0 ? ptrdiff_t(stride) : -ptrdiff_t(stride);
    return rows;
}

HGLOBAL dibOf(const Image& image) {
    HGLOBAL h = newUnclearedBlock(packedDibBytes(image));
    Locked l(h);
    if (!l) {
        freeBlock(h);
        return nullptr;
    }
    packDibInto(image, l.data);
    return h;
}

std::optional<Bytes> readFile(const char* path) {
    if (!path || !*path) return std::nullopt;
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return std::nullopt;
    DWORD high = 0;
    DWORD low = GetFileSize(f, &high);
    std::optional<Bytes> out;
    // An empty file succeeds with empty bytes; one of about 2 GB or more, or a short read, gives
    // nullopt.
    if (low != INVALID_FILE_SIZE && high == 0 && low < 0x7FFFFFFFu) {
        Bytes b(low);
        DWORD got = 0;
        if (low == 0 || (ReadFile(f, b.data(), low, &got, nullptr) && got == low)) out = std::move(b);
    }
    CloseHandle(f);
    return out;
}

// Writes a sibling file and renames it over path at the end, so a failed write leaves the old file
// as it was.
bool writeFile(const char* path, std::span<const uint8_t> bytes) {
    if (!path || !*path) return false;
    std::string temp = std::string(path) + ".orlo~";
    HANDLE f = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        DWORD chunk = DWORD(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD wrote = 0;
        ok = WriteFile(f, bytes.data() + done, chunk, &wrote, nullptr) && wrote == chunk;
        done += wrote;
    }
    // CloseHandle stands first so that it runs even after a failed write.
    ok = CloseHandle(f) && ok;
    if (ok) ok = MoveFileExA(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING);
    if (!ok) DeleteFileA(temp.c_str());
    return ok;
}

}  // namespace orlo
