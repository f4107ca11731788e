// Copies of global memory blocks.
#pragma once

#include "win32/memory.h"

// A new zero-initialised movable block of the source's GlobalSize plus ten
// spare bytes holding a byte copy of the whole source. Null for a null
// handle, a block that cannot be locked, or no memory; when memory runs out
// it first tells the user "There is not enough memory." (caption "System
// message", no owner). The caller owns the copy.
HGLOBAL DuplicateGlobalBlock(HGLOBAL block);
