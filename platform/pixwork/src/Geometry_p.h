// The turning loops behind ProcessExactRotate: a plain per-pixel loop and the
// tiled one the library uses, which must give the same bytes.
#pragma once

#include "DibBlock.h"

namespace pixwork {

// dst (already sized) := src turned counter-clockwise by quarter * 90 degrees.
void TurnPlain(const Raster& src, const Raster& dst, int quarter);
void TurnFast(const Raster& src, const Raster& dst, int quarter);

}  // namespace pixwork
