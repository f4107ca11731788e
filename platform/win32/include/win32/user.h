// Window classes, windows, messages, timers, painting, input, capture, focus, hooks, system metrics.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"
