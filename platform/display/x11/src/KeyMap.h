// Translation of X keysyms to the layer's virtual-key codes.
#pragma once

#include "win32/base.h"

#include <string>

namespace lh::display::x11 {

// The virtual key of a key, from its keysym without modifiers (the first
// keysym of its keycode: 'a' for the A key, '1' for the 1/! key); 0 when the
// layer has no virtual key for it.
UINT vkFromKeysym(unsigned long keysym);

// The character a keysym types, as UTF-8 (the layer's ANSI code page): Latin-1,
// the legacy national keysyms and the Unicode keysyms alike. Empty for keysyms
// that type nothing and for control characters (Return, BackSpace, Delete).
std::string textOfKeysym(unsigned long keysym);

}  // namespace lh::display::x11
