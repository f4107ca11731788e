// The browser's module-wide path list: the selection paths in the order they
// were selected, with their combined text, and the file clipboard in the
// form SHFileOperationA takes (zero-separated, ended by two zeros).
#pragma once

#include "project_engine/AlbumItemList.h"

namespace browser {

class PathList : public AlbumItemList {
public:
    // The clipboard's bytes; its entries, separators and closing double zero
    // stay within them with one byte to spare.
    static constexpr int kClipboardSize = 260000;

    PathList();
    ~PathList();

    // Appends the path (cut to 259 bytes) as a new entry and to the combined text; 1.
    int Add(const char* path);
    // Removes the last entry equal to the path (case-sensitive) and, when one
    // was found, the first occurrence of the path in the combined text; 1.
    int Remove(const char* path);
    // Removes every entry whose drive and folder equal those of the path
    // (case-sensitive), the last first; 1.
    int RemoveFolder(const char* path);
    // 1 when an entry has an extension other than ".lnk" (any case).
    int HasNonShortcut() const;

    // Zeroes the whole clipboard; 1.
    int ResetClipboard();
    // Appends the path to the clipboard; 0 for an empty path or one that does not fit.
    int AddToClipboard(const char* path);
    int IsClipboardEmpty() const;
    int ClipboardHasNonShortcut() const;
    const char* Clipboard() const { return clipboard_; }

    // Puts a shortcut to the target into the album folder (a path with a
    // trailing backslash) under the first free "Shortcut to <name>[_<n>].lnk";
    // nothing when a shortcut there already leads to the same file (with
    // warn, a message says so). Always 1.
    int AddShortcut(const char* target, const char* albumFolder, int warn);

private:
    char* clipboard_;
};

// The module's one path list.
PathList& ThePathList();

// 1 when the path lies inside the album working folder ("Albums\" under the
// temp folder; letter case counts).
int IsInAlbumsFolder(const char* path);

}  // namespace browser
