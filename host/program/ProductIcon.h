// The program's icon, drawn in code: the build writes it as a PNG beside the
// program (for the desktop entry) and the main window shows it to the window
// manager.
#pragma once

#include "win32.h"

#include <cstdint>
#include <vector>

namespace host {

// A size x size picture, 0xAARRGGBB, top row first.
std::vector<uint32_t> productIcon(int size);
// The same as an icon handle (null when it cannot be made).
HICON createProductIcon(int size);

}  // namespace host
