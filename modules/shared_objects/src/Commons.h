// Start-up of the shared-objects module: creates and registers its shared
// objects in their fixed order, once per process.
#pragma once

#include "win32/base.h"

// 1 when the objects were created (now or by an earlier call), 0 when this
// start-up failed or found the objects of another copy registered already.
extern "C" LH_EXPORT int LoadCommons();

// The module's instance handle, stored on process attach.
HINSTANCE CommonsInstance();
