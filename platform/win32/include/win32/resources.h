// Resources compiled into libraries: strings, cursors, dialogs, version information.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"
