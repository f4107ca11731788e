// The folder tree as the drop target of photos dragged from the browser's
// views: the object the main screen hands out on message 2043.
#pragma once

#include "views/AlbumView.h"

namespace browser {

// The module's adapter over the current tree window (CurrentFolderTree);
// every call does nothing while there is no tree.
PhotoDragTarget* FolderTreePhotoDragTarget();

}  // namespace browser
