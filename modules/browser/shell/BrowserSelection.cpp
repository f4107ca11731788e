/*
 * Forwards the selection calls to the shared path list; a null path is added as empty text.
 */
#include "BrowserUtilities.h"

namespace browser {

int SelectionCount() { return ThePathList().Count(); }

const char* SelectionPath(int index) { return ThePathList().At(index); }

void ClearSelection() { ThePathList().Clear(); }

void AddSelection(const char* path) { ThePathList().Add(path ? path : ""); }

}  // namespace browser
