// The main window's background picture that host object 8 lends the bars and
// modules: they cut the pieces behind their windows out of it at main-window
// coordinates, so it spans the largest main window there can be.
#pragma once

#include "win32.h"

#include <string>

namespace host {

// The framework skin's tile, "background.bmp" (24 bits) in `skinFolder` (a
// Windows path), repeated from the top-left corner over `size` as a packed
// 24-bit DIB in movable memory; the main window's background colour where
// the skin has no such tile. Null only when the memory runs out.
HGLOBAL makeHostBackground(const std::string& skinFolder, SIZE size);

}  // namespace host
