// The pieces of the adjustments that tests reach: the hue and saturation
// matrix with its plain and table-driven application, the levels table and
// the median filter.
#pragma once

#include "DibBlock.h"

#include <cstdint>

namespace pixwork {

inline constexpr int kMatrixShift = 16;
inline constexpr int kMatrixOne = 1 << kMatrixShift;
// Rows red, green, blue of output; columns red, green, blue of input.
struct ColourMatrix {
    int m[3][3];
};
ColourMatrix HueSaturationMatrix(int hue, int saturationDecrease);
void ApplyMatrixPlain(const Raster& src, const Raster& dst, const ColourMatrix& m);
void ApplyMatrixFast(const Raster& src, const Raster& dst, const ColourMatrix& m);

// The auto-level table for a histogram of `samples` channel values.
void LevelsTable(const uint32_t histogram[256], uint64_t samples, int level, BYTE table[256]);

// dst := src with each pixel that differs from its (2r+1)-square median by
// more than `threshold` in any channel replaced by the median.
void MedianFilter(const Raster& src, const Raster& dst, int radius, int threshold);

}  // namespace pixwork
