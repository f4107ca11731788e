/*
 * Keeps two separate lists of paths. The selection lives in entries_, one heap block per path,
 * with the same paths run together in combined_; adding and removing change both, so they stay in
 * step. The clipboard is one fixed buffer that AddToClipboard fills from the front. Its closing
 * double zero is not written but left over from the zeroed buffer, so a new list has to begin with
 * ResetClipboard.
 */
#include "model/PathList.h"

#include "crt/crt.h"
#include "util/PathTests.h"

#include <cstring>
#include <string>

namespace browser {

namespace {

// Drive and directory part of a path, compared as they stand.
std::string folderOf(const char* path) {
    char drive[MAX_PATH] = "", dir[MAX_PATH] = "";
    _splitpath(path, drive, dir, nullptr, nullptr);
    return std::string(drive) + dir;
}

}  // namespace

PathList::PathList() : clipboard_(new char[kClipboardSize]()) {}

PathList::~PathList() {
    Clear();
    delete[] clipboard_;
}

int PathList::Add(const char* path) {
    // The block is zero-filled, so a null path still gives a valid, empty entry, and the combined
    // text then gains nothing.
    auto* entry = new char[MAX_PATH]();
    if (path)
        lstrcpynA(entry, path, MAX_PATH);
    entries_.push_back(entry);
    combined_ += entry;
    return 1;
}

int PathList::Remove(const char* path) {
    if (!path)
        return 1;
    for (std::size_t i = entries_.size(); i-- > 0;) {
        if (std::strcmp(entries_[i], path) != 0)
            continue;
        std::string text = entries_[i];
        delete[] entries_[i];
        entries_.erase(entries_.begin() + std::ptrdiff_t(i));
        // The first occurrence goes, which with repeated entries need not be
        // this entry's own piece.
        if (!text.empty()) {
            std::size_t at = combined_.find(text);
            if (at != std::string::npos)
                combined_.erase(at, text.size());
        }
        break;
    }
    return 1;
}

int PathList::RemoveFolder(const char* path) {
    if (!path)
        return 1;
    // The folder is worked out before the loop, so path may even point into an entry that the loop
    // deletes.
    const std::string folder = folderOf(path);
    for (std::size_t i = entries_.size(); i-- > 0;) {
        if (folderOf(entries_[i]) != folder)
            continue;
        std::string text = entries_[i];
        delete[] entries_[i];
        entries_.erase(entries_.begin() + std::ptrdiff_t(i));
        if (!text.empty()) {
            std::size_t at = combined_.find(text);
            if (at != std::string::npos)
                combined_.erase(at, text.size());
        }
    }
    return 1;
}

int PathList::HasNonShortcut() const {
    for (std::size_t i = entries_.size(); i-- > 0;)
        if (!IsShortcutFile(entries_[i]))
            return 1;
    return 0;
}

int PathList::ResetClipboard() {
    std::memset(clipboard_, 0, kClipboardSize);
    return 1;
}

int PathList::AddToClipboard(const char* path) {
    if (!path || !*path)
        return 0;
    int end = 0;
    // Stops at the zero that ends the last path: 0 for an empty buffer, 4 after the four bytes of
    // "C:\a", so the next path starts at 5. The size test below keeps one more zero free behind
    // the new path's own terminator.
    while (end < kClipboardSize - 1 && !(clipboard_[end] == '\0' && clipboard_[end + 1] == '\0'))
        ++end;
    const int length = int(std::strlen(path));
    if (kClipboardSize - 2 - end <= length)
        return 0;
    int at = end == 0 ? 0 : end + 1;
    std::memcpy(clipboard_ + at, path, std::size_t(length) + 1);
    return 1;
}

int PathList::IsClipboardEmpty() const { return clipboard_[0] == '\0' ? 1 : 0; }

int PathList::ClipboardHasNonShortcut() const {
    const char* entry = clipboard_;
    const char* end = clipboard_ + kClipboardSize;
    while (entry < end && *entry) {
        if (!IsShortcutFile(entry))
            return 1;
        entry += std::strlen(entry) + 1;
    }
    return 0;
}

PathList& ThePathList() {
    static PathList list;
    return list;
}

}  // namespace browser
