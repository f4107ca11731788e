// Device contexts, bitmaps and DIB sections, blits, pens, brushes, shapes, regions, palettes, fonts and text, icons.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"
