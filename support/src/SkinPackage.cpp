/*
 * Reads a whole skin archive into one global memory block and hands out copies of its entries by
 * name. Load checks the directory against the file size and notes whether the names are in order,
 * which decides how Find searches. The block stays locked from Load until Unlock or Close, and
 * Extract locks it again when needed.
 */
#include "support/SkinPackage.h"

#include <cstring>

namespace {

// Names compare as the archive writer sorts them: locale 1033, case ignored.
int compareNames(const char* a, const char* b) {
    // CompareStringA answers 1, 2 or 3, and taking off CSTR_EQUAL, which is 2, turns that into -1,
    // 0 or 1.
    return CompareStringA(1033, NORM_IGNORECASE, a, -1, b, -1) - CSTR_EQUAL;
}

// The value is little-endian and is put together byte by byte, so p needs no alignment.
DWORD readU32(const BYTE* p) {
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

}  // namespace

SkinPackage::SkinPackage(const char* path) { Load(path); }

SkinPackage::~SkinPackage() { Close(); }

void SkinPackage::Load(const char* path) {
    sorted_ = 1;
    HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    if (size == INVALID_FILE_SIZE || high != 0 || size == 0) {
        CloseHandle(file);
        return;
    }
    file_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!file_) {
        CloseHandle(file);
        return;
    }
    Lock();
    DWORD read = 0;
    BOOL ok = ReadFile(file, data_, size, &read, nullptr);
    CloseHandle(file);
    fileSize_ = size;
    if (!ok || read != size || size < DWORD(kDirectoryOffset)) {
        Close();
        return;
    }

    // The directory and every entry must lie inside the file; otherwise the
    // archive is refused as a whole rather than read past its end.
    LONG count = static_cast<LONG>(readU32(data_ + kCountOffset));
    // An archive without entries stays loaded, but Extract finds the directory empty and returns
    // null.
    if (count <= 0)
        return;
    // The sum is done in 64 bits, since a large count times the entry size could wrap in 32 bits
    // and pass the test.
    if (uint64_t(kDirectoryOffset) + uint64_t(count) * kEntrySize > size) {
        Close();
        return;
    }
    directory_.reserve(count);
    for (LONG i = 0; i < count; ++i) {
        const BYTE* raw = data_ + kDirectoryOffset + uint64_t(i) * kEntrySize;
        auto* e = new Entry;
        std::memcpy(e->name, raw, kNameSize);
        // A name that fills its field has no terminator of its own, so the last byte is given up
        // for one.
        e->name[kNameSize - 1] = '\0';
        e->offset = readU32(raw + kNameSize);
        e->size = readU32(raw + kNameSize + 4);
        // The entry joins the directory before its range is checked, so that Close deletes it too
        // when the archive is refused.
        directory_.push_back(e);
        if (uint64_t(e->offset) + e->size > size) {
            Close();
            return;
        }
        // One pair out of order is enough to make Find walk the whole directory; equal neighbours
        // still count as sorted.
        if (i > 0 && sorted_ && compareNames(directory_[i - 1]->name, e->name) > 0)
            sorted_ = 0;
    }
}

int SkinPackage::Lock() {
    if (!data_ && file_) {
        data_ = static_cast<BYTE*>(GlobalLock(file_));
        header_ = data_;
    }
    return data_ != nullptr;
}

int SkinPackage::Unlock() {
    if (data_) {
        GlobalUnlock(file_);
        data_ = header_ = nullptr;
    }
    return 1;
}

const SkinPackage::Entry* SkinPackage::Find(const char* name) const {
    const int n = static_cast<int>(directory_.size());
    if (sorted_) {
        int base = 0;
        int count = n;
        while (count > 0) {
            // With four records the probe is index 1. A greater name goes on with indices 2 and 3,
            // a smaller one with 0 and 1.
            int step = (count - 1) / 2;
            int c = compareNames(name, directory_[base + step]->name);
            if (c == 0)
                return directory_[base + step];
            if (count < 2)
                return nullptr;
            if (c > 0)
                base += step + 1;
            // Below an even count the range keeps the probed record; it only
            // compares unequal again, so the search still ends.
            count -= step + 1;
        }
        return nullptr;
    }
    for (Entry* e : directory_)
        if (lstrcmpiA(e->name, name) == 0)
            return e;
    return nullptr;
}

HGLOBAL SkinPackage::Extract(const char* name) {
    if (!name || !file_ || directory_.empty() || !Lock())
        return nullptr;
    const Entry* e = Find(name);
    if (!e)
        return nullptr;
    // The caller owns the copy and frees it; it stays valid after Close.
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, e->size);
    if (!copy)
        return nullptr;
    // A moveable block of zero bytes cannot be locked, so an empty entry returns its handle
    // without copying.
    if (e->size) {
        void* dst = GlobalLock(copy);
        std::memcpy(dst, data_ + e->offset, e->size);
        GlobalUnlock(copy);
    }
    return copy;
}

int SkinPackage::Close() {
    for (Entry* e : directory_)
        delete e;
    directory_.clear();
    // The block is unlocked before it is freed, and the cleared fields make a second Close, such
    // as the destructor's after a refused Load, do nothing.
    Unlock();
    if (file_) {
        GlobalFree(file_);
        file_ = nullptr;
    }
    fileSize_ = 0;
    return 1;
}
