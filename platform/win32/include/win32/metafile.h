// Enhanced and Windows metafiles: loading, playback onto a DC.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"
