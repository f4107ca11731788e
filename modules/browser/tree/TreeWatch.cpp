/*
 * Hands a folder to the current tree's watch; without a tree the request is dropped.
 */
#include "TreeWatch.h"

#include "FolderTree.h"

namespace browser {

void TreeWatchFolder(const char* folder) {
    FolderTree* tree = CurrentFolderTree();
    if (!tree)
        return;
    if (folder && folder[0])
        tree->StartWatching(folder);
    else
        tree->StopWatching();
}

}  // namespace browser
