// Message boxes, dialogs and the answer hook of the headless display.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"
