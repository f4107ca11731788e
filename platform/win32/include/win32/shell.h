// Special folders and other shell calls.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"
