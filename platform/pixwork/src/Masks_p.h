// The region growing behind the seed fill and the magic wand.
#pragma once

#include "DibBlock.h"

namespace pixwork {

// Sets in the 1-bit `region` (the image's size, cleared) the pixels joined to
// (x, y) through four-neighbours whose channels lie within the tolerances
// (red, green, blue; the first for 8 bits) of the seed's, over the pixels
// `mask` sets when given. False when the seed lies outside the image.
bool GrowRegion(const Raster& image, const Raster* mask, int x, int y, const int tolerance[3], const Raster& region);

}  // namespace pixwork
