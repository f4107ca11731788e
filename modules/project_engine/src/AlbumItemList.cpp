/*
 * Owns a list of character arrays and a loaded library with its names, and hands entries out by
 * index, giving null when out of range.
 */
#include "project_engine/AlbumItemList.h"

AlbumItemList::~AlbumItemList() { Clear(); }

int AlbumItemList::Clear() {
    while (!entries_.empty()) {
        delete[] entries_.back();
        entries_.pop_back();
    }
    combined_.clear();
    return 1;
}

const char* AlbumItemList::At(int index) const {
    return index >= 0 && index < Count() ? entries_[std::size_t(index)] : nullptr;
}

void AlbumLibBinding::Unload() {
    if (library_)
        FreeLibrary(library_);
    library_ = nullptr;
    names_.clear();
    // Clearing alone would keep the vector's memory.
    names_.shrink_to_fit();
}

const char* AlbumLibBinding::Name(int index) const {
    return index >= 0 && index < NameCount() ? names_[std::size_t(index)].c_str() : nullptr;
}
