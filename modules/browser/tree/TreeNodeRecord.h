// TreeNodeRecord: the data of a tree item that stands for a shell folder,
// kept in the item's pointer-sized parameter and allocated from the shell's
// allocator with sizeof(TreeNodeRecord). The record owns one reference on
// the folder and both item-id lists; DeleteTreeItem frees them.
#pragma once

#include "win32.h"

namespace browser {

struct TreeNodeRecord {
    IShellFolder* parentFolder;  // the folder that contains the item
    LPITEMIDLIST relative;       // the item's single id inside that folder
    LPITEMIDLIST absolute;       // the full list from the desktop
};

// The record of a tree item, or null (the desktop root, plug-in items).
TreeNodeRecord* RecordOf(HWND tree, HTREEITEM item);
// A record over copies of the two lists with one more reference on the
// folder; null when the allocator fails.
TreeNodeRecord* NewNodeRecord(IShellFolder* folder, LPCITEMIDLIST relative, LPCITEMIDLIST absolute);
// Releases the folder and frees both lists and the record.
void FreeNodeRecord(TreeNodeRecord* record);

}  // namespace browser
