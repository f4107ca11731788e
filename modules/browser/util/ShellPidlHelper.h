// Shell item-id lists: display names, joining and copying, with the shell's
// allocator (taken when the helper is made, released when it goes). Lists
// handed out are the caller's, freed with Free.
#pragma once

#include "win32.h"

struct ITEMIDLIST;
struct IShellFolder;
struct IMalloc;

namespace browser {

class ShellPidlHelper {
public:
    ShellPidlHelper();
    ~ShellPidlHelper();
    ShellPidlHelper(const ShellPidlHelper&) = delete;
    ShellPidlHelper& operator=(const ShellPidlHelper&) = delete;

    // The item's display name (IShellFolder::GetDisplayNameOf, any kind of
    // answer) into `out` of `size` bytes; 1, or 0 on failure or a null folder or item.
    int GetDisplayName(IShellFolder* folder, const ITEMIDLIST* item, DWORD flags, char* out, int size);
    // A new list: `first` (or nothing) without its terminator, then `second`
    // with its terminator; null when the allocation fails.
    ITEMIDLIST* Concat(const ITEMIDLIST* first, const ITEMIDLIST* second);
    // A new one-item list holding the first item of `list` and a terminator.
    ITEMIDLIST* CopyItem(const ITEMIDLIST* list);
    void Free(ITEMIDLIST* list);
    // Sum of the item sizes plus the 2-byte terminator; 0 for null.
    static unsigned ListSize(const ITEMIDLIST* list);

private:
    IMalloc* malloc_;
};

}  // namespace browser
