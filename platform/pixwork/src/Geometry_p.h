// The turning loops behind ProcessExactRotate: a plain per-pixel loop and the
// tiled one the library uses, which must give the same bytes.
#pragma once

#include "DibBlock.h"

#include <vector>

namespace pixwork {

// dst (already sized) := src turned counter-clockwise by quarter * 90 degrees.
void TurnPlain(const Raster& src, const Raster& dst, int quarter);
void TurnFast(const Raster& src, const Raster& dst, int quarter);

// Weights of each output pixel of one axis of a resample, in fixed point
// (kTapOne is 1): output i reads `count[i]` source pixels from `first[i]`
// with weight[offset[i] + k]. Outputs whose centre lies outside the source
// read nothing (0).
inline constexpr int kTapOne = 1 << 14;
struct Taps {
    std::vector<int> first, count, offset, weight;
};
// The taps of `outLen` outputs over [rectStart, rectStart + rectLen) of a
// source `srcLen` long: area averages when shrinking, linear when enlarging,
// taps folded onto the part of the rectangle inside the source.
void BuildTaps(int srcLen, int rectStart, int rectLen, int outLen, Taps& taps);

}  // namespace pixwork
