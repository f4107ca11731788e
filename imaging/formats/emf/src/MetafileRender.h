// Metafiles turned into pixels: loading an enhanced or Windows metafile with
// its natural size, and rendering it into packed DIBs.
//
// loadMetafile answers nothing for an empty path, a file that is neither kind,
// or a natural size that is empty; the caller owns the metafile it answers
// (DeleteEnhMetaFile). Natural sizes above kMaxMetafileSide are scaled down to
// fit it. The render calls answer a packed DIB in movable global memory owned by
// the caller, or null; they delete the metafile they are given.
#pragma once

#include "win32.h"

#include <cstdint>
#include <optional>

namespace emf {

// Largest side a metafile is rendered at, whatever its frame or placeable box says.
constexpr int32_t kMaxMetafileSide = 16384;

struct LoadedMetafile {
    HENHMETAFILE metafile = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

std::optional<LoadedMetafile> loadMetafile(const char* path);

// A 24-bit packed DIB of `size` with the metafile played on a background of `colour` (COLORREF).
HGLOBAL renderOnColour(HENHMETAFILE metafile, SIZE size, COLORREF colour);
// An 8-bit packed DIB of `size`, grey table, 255 where the metafile drew, 0 where the background shows.
HGLOBAL renderMask(HENHMETAFILE metafile, SIZE size);

// The thumbnail size of a picture of w x h: at most 160 x 120.
SIZE thumbnailSize(int32_t w, int32_t h);

// Whether the last render found OpenGL records but could not set up OpenGL (played without it).
bool lastRenderLackedPixelFormat();

}  // namespace emf
