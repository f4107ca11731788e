// Threads, critical sections, events, mutexes, waits, interlocked operations, tick counts.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"
