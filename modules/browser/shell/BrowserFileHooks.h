// What the module hands the photo list and the views at start: the views'
// file commands, the recorder screen's runner and the numbered copy behind
// the list's copy to a folder.
#pragma once

#include <string>
#include <vector>

namespace browser {

void InstallBrowserFileHooks();
void RemoveBrowserFileHooks();

// The list's copy to a folder: the numbered copy of the sources into the folder.
int CopyListedPhotos(const std::vector<std::string>& sources, const char* folder, int asynchronous);

}  // namespace browser
