// Translation of X keysyms to the layer's virtual-key codes.
#pragma once

#include "win32/base.h"

namespace lh::display::x11 {

// The virtual key of a key, from its keysym without modifiers (the first
// keysym of its keycode: 'a' for the A key, '1' for the 1/! key); 0 when the
// layer has no virtual key for it.
UINT vkFromKeysym(unsigned long keysym);

}  // namespace lh::display::x11
