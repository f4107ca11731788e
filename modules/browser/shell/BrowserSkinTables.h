// The browser's skin image tables: the static data handed to the support
// library's image caches, and the step that fills the caches from the skin
// archive "UI\BUTTON\Default\ui.ufz".
#pragma once

namespace browser {

// Hands the tables over, opens the archive, fills both caches and closes it.
int LoadBrowserSkinTables();

}  // namespace browser

namespace browser {

// The host's skin style changed: the main image cache is emptied, so its
// images are built again from the current skin.
void OnBrowserSkinStyleChanged();

}  // namespace browser
