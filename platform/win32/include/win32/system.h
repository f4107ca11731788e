// Version, system and local time, file times.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"
