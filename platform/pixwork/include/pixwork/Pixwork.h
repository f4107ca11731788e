// The DIB-processing library "Pixwork.dll".
//
// Pictures are packed DIBs in movable global blocks (a BITMAPINFOHEADER, the
// colour table, bottom-up rows padded to 4 bytes). Every input is checked
// against the block that holds it first (header, table and rows inside the
// block, sizes within kDibMaxDimension and kDibMaxPixels); a DIB that fails
// gives null (or 0). A call never changes its inputs and answers a new block
// that belongs to the caller (GlobalFree).
//
// Images are 24-bit colour or 8-bit grey; masks are 8-bit (0 clear, 255 set)
// or 1-bit (set = 1). Other depths give null unless a call says otherwise.
// Points and rectangles are the DIB's pixels with y counted from the bottom
// row. Angles in degrees turn counter-clockwise.
#pragma once

#include "win32.h"

#include <cstdint>

#define PIXWORK_API LH_EXPORT

// Width and height of a DIB; 1, or 0 (and 0 stored) for a missing or broken
// one. Either output may be null.
PIXWORK_API int GetDibSize(HGLOBAL dib, int* width, int* height);

// The DIB turned counter-clockwise by a multiple of 90 degrees (negative and
// full turns reduced; 0 gives a copy), 1-, 4-, 8-, 16-, 24- or 32-bit. Null
// for other angles.
PIXWORK_API HGLOBAL ProcessExactRotate(HGLOBAL dib, int degrees);

// ---- Parameter records ----

// Shadow of a mask: offsets (y up), shadow colour, blur reach in pixels,
// darkness (carried), opacity percent.
struct tagParamShadow {
    int32_t offsetX;
    int32_t offsetY;
    int32_t colour;
    int32_t blur;
    int32_t darkness;
    int32_t opacity;
};
struct tagParamSoftEdge {
    int32_t width;  // feather reach in pixels
    int32_t crop;   // carried
};
struct tagParamBrightnessContrast {
    int32_t mode;        // 0
    int32_t brightness;  // -100..100
    int32_t contrast;    // -100..100
};
struct tagParamHueSaturation {
    int32_t hue;                 // degrees -180..180
    int32_t saturationDecrease;  // -100..100: 100 grey, -100 doubled
};
struct tagParamColorTone {
    int32_t tone;  // -128 cool .. 127 warm, 0 none
};
struct tagParamUnsharpMask {
    int32_t radius;     // blur reach, 2 x sigma
    int32_t amount;     // percent of the detail added back
    int32_t threshold;  // detail at or below this level is left alone
};
struct tagParamBlur {
    int32_t radius;  // 2 x sigma in pixels
    int32_t reserved;
};
struct tagParamAutoLevel {
    int32_t mode;   // 0
    int32_t level;  // 1..9: 5 plain stretch, lower darker, higher lighter
    int32_t reserved;
};
struct tagParamScratch {
    int32_t threshold;  // a pixel further than this from its median is replaced
    int32_t radius;     // median window 2r+1 square, 1..16
};
struct tagParamWrinkle {
    int32_t amplitude;   // pixels
    int32_t wavelength;  // pixels
};

// Largest blur radius and median radius taken; larger values are cut.
inline constexpr int kPixworkMaxBlurRadius = 400;
inline constexpr int kPixworkMaxScratchRadius = 16;

// ---- Reports ----

// Whether long calls give up (null) when Escape is held down, and whether they
// report progress; both start on. Each answers its previous setting.
PIXWORK_API int EnableAbort(int on);
PIXWORK_API int EnableProgressMeter(int on);

// ---- Geometry ----

// The DIB turned counter-clockwise by `degrees` with bilinear sampling, on a
// canvas enlarged to hold it all; new corners take `fill` (a COLORREF; its
// red byte for 8-bit DIBs). 8 or 24 bits.
PIXWORK_API HGLOBAL ProcessRotate(HGLOBAL dib, int degrees, COLORREF fill);
// The rectangle (x, y its bottom-left, y up) of `dib` resized to
// newWidth x newHeight, area-averaged when shrinking, bilinear when
// enlarging. The part of the rectangle outside the DIB reads as 0. 8 and
// 24 bits; 1-bit masks come back 1-bit (half set and more is set).
PIXWORK_API HGLOBAL ProcessPartialResample(HGLOBAL dib, int x, int y, int width, int height, int newWidth,
                                           int newHeight);
// The whole DIB resized as above.
PIXWORK_API HGLOBAL ProcessResample(HGLOBAL dib, int newWidth, int newHeight);
// The mask's rectangle of `dib` with the mask's bottom-left at (x, y): pixels
// under set mask pixels are kept, the rest (and the part outside the DIB)
// take `fill`.
PIXWORK_API HGLOBAL ProcessCrop(HGLOBAL dib, HGLOBAL mask, int x, int y, COLORREF fill);
// A 24-bit copy of a 1-, 4-, 8-, 16- (5-5-5), 24- or 32-bit DIB.
PIXWORK_API HGLOBAL ProcessConvertTo24BitColor(HGLOBAL dib);
// An 8-bit grey copy (0.299 R + 0.587 G + 0.114 B) of the same depths.
PIXWORK_API HGLOBAL ProcessConvertToGrayScale(HGLOBAL dib);
// 1 for an 8-bit DIB whose colour table is grey (or absent), else 0.
PIXWORK_API int IsDibGray(HGLOBAL dib);

// ---- Masks and fills ----

// Operation 1: set where both are set, over `other`'s rectangle placed with
// its bottom-left at (x, y) of `mask`. Operation 0: set where either is set,
// over the union of both rectangles (origin at the union's bottom-left).
// Operation 3: `mask` less what the placed `other` sets, over `mask`'s
// rectangle. 8-bit values combine as min, max and min(a, 255 - b). The result
// has `mask`'s depth; other operations give null.
PIXWORK_API HGLOBAL ProcessMaskOperation(HGLOBAL mask, HGLOBAL other, int x, int y, int operation);
// A copy of `dib` painted with `colour` (flag 1) inside the set pixels of
// `mask` placed with its bottom-left at `at`, or (flag 0) everywhere else;
// 8-bit mask values blend.
PIXWORK_API HGLOBAL ProcessFillColor(HGLOBAL dib, HGLOBAL mask, POINT at, COLORREF colour, int flag);
// Grows the region of pixels whose channels each lie within the tolerance of
// the seed's (mode 1: contiguous, four neighbours) over the pixels `mask`
// sets (all when null). Answers a full-size copy of the image with the region
// painted in `colour` and a full-size 1-bit mask of it; nonzero on success.
PIXWORK_API int ProcessSeedFill(HGLOBAL image, HGLOBAL mask, int x, int y, int mode, int redTolerance,
                                int greenTolerance, int blueTolerance, COLORREF colour, HGLOBAL* fillImage,
                                HGLOBAL* fillMask);
// The region ProcessSeedFill grows, as its 1-bit full-size mask alone (no
// painted copy); null where ProcessSeedFill fails to grow one.
PIXWORK_API HGLOBAL ProcessSeedRegion(HGLOBAL image, HGLOBAL mask, int x, int y, int mode, int redTolerance,
                                      int greenTolerance, int blueTolerance);
// The 1-bit full-size mask of the region grown from (x, y) as above.
PIXWORK_API HGLOBAL CreateMagicMaskFromDib(HGLOBAL dib, int x, int y, int mode, int redTolerance,
                                           int greenTolerance, int blueTolerance);
// The image's size filled with a linear gradient from `first` at `start` to
// `second` at `end`, clamped past both; laid over the image with
// `transparency` percent of the image showing through. Settings s1, s2, s4
// and s5 are carried.
PIXWORK_API HGLOBAL ProcessGradientFill(HGLOBAL image, POINT start, POINT end, int s1, int s2, int transparency,
                                        int s4, int s5, COLORREF first, COLORREF second);
// The pattern tiled over the image from its bottom-left corner and laid over
// it at `strength` percent (100 the pattern alone). Mode and shape flag are
// carried.
PIXWORK_API HGLOBAL ProcessFillPattern(HGLOBAL image, HGLOBAL pattern, int mode, int strength, int shape);
// A feathered 8-bit copy of the mask, softened over `width` pixels; never
// the input itself.
PIXWORK_API HGLOBAL ProcessSoftEdge(HGLOBAL mask, const tagParamSoftEdge* params);
// A shadow of the mask: an 8-bit shadow mask grown by the blur reach on
// every side and softened over it, and a solid 24-bit image of that size in
// the shadow colour. Nonzero on success.
PIXWORK_API int GetShadowDib(HGLOBAL mask, HGLOBAL* image, HGLOBAL* shadowMask, const tagParamShadow* params);

// ---- Adjustments (24- or 8-bit images) ----

PIXWORK_API HGLOBAL ProcessBrightnessAndContrast(HGLOBAL dib, const tagParamBrightnessContrast* params);
PIXWORK_API HGLOBAL ProcessHueAndSaturation(HGLOBAL dib, const tagParamHueSaturation* params);
PIXWORK_API HGLOBAL ProcessColorTone(HGLOBAL dib, const tagParamColorTone* params);
PIXWORK_API HGLOBAL ProcessUnsharpMask(HGLOBAL dib, const tagParamUnsharpMask* params);
// Gaussian-like blur whose cost does not depend on the radius.
PIXWORK_API HGLOBAL ProcessBlur(HGLOBAL dib, const tagParamBlur* params);
// Stretches the levels (the darkest and lightest 0.05 % cut) to 0..255, then
// darkens (levels 1..4) or lightens (6..9) by a gamma step per level.
PIXWORK_API HGLOBAL ProcessAutoLevel(HGLOBAL dib, const tagParamAutoLevel* params);
// Replaces each pixel that differs from the median of its window by more
// than the threshold (in any channel) with that median.
PIXWORK_API HGLOBAL ProcessScratch(HGLOBAL dib, const tagParamScratch* params);
// A copy with uniform noise of +-amount levels added (the same for the three
// channels of a pixel); the same amount always gives the same noise.
PIXWORK_API HGLOBAL ProcessAddNoise(HGLOBAL dib, int amount);

// ---- Effects ----

// Effect codes of EnhanceAndEffects; other codes give null.
enum PixworkEffect : unsigned {
    kPixworkInvert = 1,      // parameter unused
    kPixworkGrey = 2,        // grey look, depth kept
    kPixworkBrightness = 3,  // parameter -100..100
    kPixworkContrast = 4,    // parameter -100..100
    kPixworkBlur = 8,        // parameter: radius
    kPixworkSharpen = 9,     // parameter: amount percent
    kPixworkNoise = 16,      // parameter: amount
    kPixworkMedian = 17,     // parameter: radius
    kPixworkSplash = 35,     // parameter: reach
    kPixworkMelting = 39,    // image and mask together: null here, ProcessMelting runs it
};
PIXWORK_API HGLOBAL EnhanceAndEffects(HGLOBAL dib, unsigned code, long parameter);
// Image and mask moved alike (the mask 8-bit of the image's size); 1 on
// success with both outputs set, else 0 and both null.
// Melting: columns run down by up to `amount` pixels.
PIXWORK_API int ProcessMelting(HGLOBAL image, HGLOBAL mask, int amount, HGLOBAL* newImage, HGLOBAL* newMask);
// Splash: every pixel taken from a random place up to `amount` pixels away.
PIXWORK_API int ProcessSplash(HGLOBAL image, HGLOBAL mask, int amount, HGLOBAL* newImage, HGLOBAL* newMask);
// Wrinkle: rows and columns bent by sine waves.
PIXWORK_API int ProcessWrinkle(HGLOBAL image, HGLOBAL mask, const tagParamWrinkle* params, HGLOBAL* newImage,
                               HGLOBAL* newMask);
