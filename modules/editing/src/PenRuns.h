// What a solid pen draws for one line on a memory bitmap, computed directly
// as runs of set pixels rather than stamped through the device context.
#pragma once

#include "win32.h"

#include <vector>

// Each row's one run of set pixels (rows from the top, inclusive ends; a row
// with lo > hi is empty).
struct PenRuns {
    int width = 0, height = 0;
    std::vector<int> lo, hi;
    bool empty(int y) const { return lo[size_t(y)] > hi[size_t(y)]; }
};

// The pixels a solid pen `penWidth` wide sets drawing the line a-b into a
// w x h bitmap (no transform, the whole bitmap as clip): the pen's own line
// steps with a round stamp on each for wide pens, the end point capped; a
// 1-pixel pen leaves the end point out. False where the pen's shape does not
// give one run a row (the caller then draws with the pen itself).
bool PenLineRuns(POINT a, POINT b, int penWidth, int w, int h, PenRuns* out);

// A packed bottom-up 1-bit DIB's header and black-and-white colours, w x h.
struct MonoDibInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
};
MonoDibInfo MonoDibHeader(int w, int h);

// The runs as a packed bottom-up 1-bit DIB of w x h, as the pen would leave
// a black-and-white DIB section.
HGLOBAL PenRunsToMonoDib(const PenRuns& runs);
