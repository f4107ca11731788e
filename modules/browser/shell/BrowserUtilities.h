// What the shell uses of the browser's utilities, model and service
// libraries, and the selection path list as the shell reads it.
#pragma once

#include "model/AlbumStorage.h"
#include "model/PathList.h"
#include "photo_book/ModuleWindowNames.h"
#include "util/BrowserFolders.h"
#include "util/PathTests.h"
#include "util/ShellOps.h"
#include "win32.h"

namespace browser {

int SelectionCount();
// The path at `index`, or null outside the list.
const char* SelectionPath(int index);
void ClearSelection();
void AddSelection(const char* path);

}  // namespace browser
