// SkinPackage: the skin archive "ui.ufz" of a module's button folder.
//
// The whole file is read into one movable global block; Extract hands out a
// private copy of an entry by name. An archive that cannot be read, or whose
// directory or any entry runs past the end of the file, loads empty: every
// Extract then answers null. Layout (little-endian): entry count at 108,
// directory of 268-byte entries (name[260], offset, size) from 120.
#pragma once

#include "win32.h"

#include <vector>

class SkinPackage {
public:
    static constexpr int kCountOffset = 108;
    static constexpr int kDirectoryOffset = 120;
    static constexpr int kEntrySize = 268;
    static constexpr int kNameSize = 260;

    struct Entry {
        char name[kNameSize];
        DWORD offset;
        DWORD size;
    };
    static_assert(sizeof(Entry) == kEntrySize);

    explicit SkinPackage(const char* path);
    virtual ~SkinPackage();
    SkinPackage(const SkinPackage&) = delete;
    SkinPackage& operator=(const SkinPackage&) = delete;

    int Lock();
    int Unlock();
    // A new movable block holding a copy of the entry; the caller frees it.
    HGLOBAL Extract(const char* name);
    int Close();

    bool IsSorted() const { return sorted_ != 0; }
    int EntryCount() const { return static_cast<int>(directory_.size()); }

private:
    void Load(const char* path);
    const Entry* Find(const char* name) const;

    HGLOBAL file_ = nullptr;
    BYTE* header_ = nullptr;
    BYTE* data_ = nullptr;
    DWORD fileSize_ = 0;
    std::vector<Entry*> directory_;
    int sorted_ = 1;
};
