// Anti-aliased playback of enhanced metafiles through the drawing library: the
// records that draw lines, curves and filled shapes are taken over and drawn
// again as smoothed paths, with pens and brushes converted from the GDI
// objects the metafile selected; every other record plays unchanged. Clip-art
// shapes render this way, and the drawing library's tests and demo use it.
// The drawing library must be started before anything plays.
#pragma once

#include "win32.h"

namespace Gdiplus {
class Metafile;
}

namespace lh::metaplay {

// What the record handlers work with while a metafile plays.
struct PlaybackContext {
    Gdiplus::Metafile* metafile = nullptr;
    int spare = 0;
    // 1 between a begin-path and an end-path record: shapes then go into the
    // DC's path as GDI puts them.
    int insidePath = 0;
    HDC dc = nullptr;
};

// Plays `emf` onto (0, 0)-(width, height) of `dc`. `context` holds the
// metafile and the DC while it plays and neither afterwards. With `every`
// above 1 only every n-th shape record outside a path is taken over; the
// others play unchanged, so both ways meet in one picture.
void playSmoothed(HDC dc, HENHMETAFILE emf, int width, int height, PlaybackContext& context, int every = 1);
void playSmoothed(HDC dc, HENHMETAFILE emf, int width, int height, int every = 1);

}  // namespace lh::metaplay
