// A list of owned path entries with the combined text of all of them, and
// the binding to the album library with the album names it answered.
#pragma once

#include "win32.h"

#include <string>
#include <vector>

// Entries of MAX_PATH bytes, each a zero-ended text of at most 259 bytes; the
// combined text holds every entry's text one after another, no separators.
// The combined text grows as needed.
class AlbumItemList {
public:
    AlbumItemList() = default;
    AlbumItemList(const AlbumItemList&) = delete;
    AlbumItemList& operator=(const AlbumItemList&) = delete;
    ~AlbumItemList();

    // Deletes every entry, the last first, and empties the combined text; 1.
    int Clear();

    int Count() const { return int(entries_.size()); }
    // Entry `index`, or null outside the list.
    const char* At(int index) const;
    const char* CombinedText() const { return combined_.c_str(); }

protected:
    std::vector<char*> entries_;
    std::string combined_;
};

// The album library's module handle and the album names read from it, each a
// zero-ended text of at most 519 bytes.
class AlbumLibBinding {
public:
    static constexpr int kNameSize = 520;

    AlbumLibBinding() = default;
    AlbumLibBinding(const AlbumLibBinding&) = delete;
    AlbumLibBinding& operator=(const AlbumLibBinding&) = delete;
    ~AlbumLibBinding() { Unload(); }

    // Frees the library when one is loaded, clears the handle and empties the names.
    void Unload();

    HMODULE Library() const { return library_; }
    int NameCount() const { return int(names_.size()); }
    const char* Name(int index) const;

protected:
    HMODULE library_ = nullptr;
    std::vector<std::string> names_;
};
