// The main screen's word on watching: once a folder is shown complete, the
// folder tree watches it, so that files added, removed or renamed there from
// outside (or by the browser's own file operations) show in the views.
#pragma once

namespace browser {

// Watches `folder` with the current folder tree; a null or empty folder stops watching.
void TreeWatchFolder(const char* folder);

}  // namespace browser
