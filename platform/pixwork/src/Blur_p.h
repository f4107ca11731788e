// Box blurs of 8-bit planes with one or three interleaved channels. Three
// boxes in a row approach a Gaussian; each box is a running sum, so the cost
// per pixel does not grow with the radius. Edges repeat the outer pixels.
#pragma once

#include "DibBlock.h"

#include <array>

namespace pixwork {

using BoxRadii = std::array<int, 3>;

// Three box radii whose passes approach a Gaussian of the given sigma.
BoxRadii RadiiForSigma(double sigma);
// Three box radii adding up to `reach`: the blur spreads a pixel at most
// `reach` pixels each way.
BoxRadii RadiiForReach(int reach);

// dst := src blurred by the three boxes, both directions. src and dst have
// the same size and depth (8 or 24 bits) and may be the same raster.
// False when working memory runs out.
bool BoxBlur(const Raster& src, const Raster& dst, const BoxRadii& radii);
// The same by the plain definition (every window summed anew), for tests.
bool BoxBlurPlain(const Raster& src, const Raster& dst, const BoxRadii& radii);

}  // namespace pixwork
