// INI files (GetPrivateProfileStringA and companions).
#pragma once

#include "win32/base.h"
#include "win32/structs.h"
