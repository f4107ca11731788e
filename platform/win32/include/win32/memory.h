// Global, local, heap and virtual memory.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"
