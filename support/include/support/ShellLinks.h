// Shell links as the modules resolve them: a shortcut handed over in place of
// a photo stands for its target.
#pragma once

#include "win32.h"

// Replaces a shortcut's path (in place, MAX_PATH bytes) by its target; 1 when
// replaced, 0 (path unchanged) when it is no shortcut or cannot be resolved.
int ResolveShortcut(char* path);
