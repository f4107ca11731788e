// The full view's zoom and pan arithmetic, apart from any window: zoom steps
// -16..16 (17x down to 1/17), best fit, the overflow bits and the picture's
// offsets in the client area. Scaled sizes are 64-bit: 17 x a 3508-pixel
// page does not fit the sizes a DIB may have, and its products must not wrap.
#pragma once

#include <cstdint>

namespace fullview {

inline constexpr int kMinStep = -16;
inline constexpr int kMaxStep = 16;
// The "Zoom" bar shows step n at n + 16 and runs 0..33.
inline constexpr int kBarOffset = 16;
inline constexpr int kBarMaximum = 33;
// Overflow bits: the scaled picture is wider / taller than the client area.
inline constexpr int kOverflowWidth = 2;
inline constexpr int kOverflowHeight = 1;

// n + 1 for n >= 0, 1 / (1 - n) below.
double StepFactor(int step);
// The factor times the size, truncated toward zero.
int64_t ScaledExtent(int64_t size, int step);

struct ZoomState {
    int step = 0;
    // Fit mode: the picture is drawn fitted to the window at fitScale (< 1).
    bool fit = false;
    double fitScale = 0;
    // Where the picture's top-left corner lies in the client area.
    int64_t x = 0;
    int64_t y = 0;
    int pictureWidth = 0;
    int pictureHeight = 0;
    int clientWidth = 0;
    int clientHeight = 0;

    bool HasPicture() const { return pictureWidth > 0 && pictureHeight > 0; }
    int64_t ScaledWidth() const { return ScaledExtent(pictureWidth, step); }
    int64_t ScaledHeight() const { return ScaledExtent(pictureHeight, step); }

    // The largest step whose scaled size is strictly inside the client area
    // (the step stays when none is); fit mode when the picture is larger than
    // the window; centred. False without a picture.
    bool BestFit();
    // Changes the step by delta (held to -16..16). Out of fit mode, a step
    // out lands first on the best-fit step itself. Zooming out centres the
    // picture; zooming in keeps its centre. False without a picture.
    bool Zoom(int delta);
    // -1 without a picture, else the overflow bits.
    int Overflow() const;
    // Offsets held so an overflowing picture leaves no gap at either edge,
    // and a picture smaller than the window on the other axis is centred.
    // Without any overflow the offsets stay.
    void Clamp();
    // Moves the picture by (dx, dy) on the axes where it overflows, then
    // clamps. True when it moved.
    bool Pan(int64_t dx, int64_t dy);
    void Centre();
};

// Where the visible part of an overflowing picture comes from and goes to:
// page pixels [srcX, srcX + srcWidth) x [srcY, srcY + srcHeight) (rows from
// the top) drawn at the client rectangle [dstX, dstX + dstWidth) x ...
struct VisiblePart {
    int srcX = 0, srcY = 0, srcWidth = 0, srcHeight = 0;
    int dstX = 0, dstY = 0, dstWidth = 0, dstHeight = 0;
};
// False when nothing of the picture is inside the client area.
bool ComputeVisiblePart(const ZoomState& state, VisiblePart* out);

// The page number's font height: max(width, height) / 25 of the picture,
// times the step's factor, held to the font layer's largest size (larger
// fonts are refused there).
inline constexpr int kMaxNumberFontHeight = 4096;
int NumberFontHeight(int pictureWidth, int pictureHeight, int step);

}  // namespace fullview
