// Window classes a library registers for its own windows. Classes go under
// the host's instance, so they outlive the library that registered them:
// its procedure would then point into unmapped code, and the library loaded
// again could not register the class anew. A library that can be unloaded
// takes its classes away in its detach.
#pragma once

#include "win32.h"

// Registers the class and keeps its name and instance; the atom, or 0.
ATOM RegisterLibraryClass(const WNDCLASSA& wc);
// Unregisters every class this library registered through RegisterLibraryClass.
void UnregisterLibraryClasses();
