// The file-backed registry.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"
