// Libraries: LoadLibraryA, GetProcAddress, FreeLibrary, module handles and names.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"
