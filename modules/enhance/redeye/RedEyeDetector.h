// Automatic red-eye removal on one layer image: Detect finds the red pupil
// around a click and Fix takes the red out of it with a soft elliptical
// fall-off, in place.
//
// The image is a packed bottom-up DIB in a movable block (a 40-byte or an old
// 12-byte core header), 24 bits per pixel; other depths, top-down rows and
// blocks shorter than their rows are refused (Detect answers 0, the pixel
// calls do nothing). The detector keeps the handle, not the pixels: the
// caller keeps the DIB alive between Detect and Fix.
#pragma once

#include "win32.h"

namespace enhance {

struct HsvTriple {
    int hue;         // 0..360 degrees
    int saturation;  // 0..100
    int value;       // 0..100
};

// Rounded HSV of a pixel; hue can round up to 360.
HsvTriple RgbToHsv(BYTE red, BYTE green, BYTE blue);

// The colour tests of the detection.
bool IsNotRed(const HsvTriple& c);
bool IsRedEyeColour(COLORREF colour, const HsvTriple& c);
bool IsSeedColour(COLORREF colour, const HsvTriple& c);
// Whether `pixel` joins the region grown from `seed`.
bool JoinsRegion(const HsvTriple& pixel, const HsvTriple& seed);

class RedEyeDetector {
public:
    // Radius of the square searched around the click for a seed.
    static constexpr int kSeedRadius = 5;
    // A region this many pixels across (either way) is no pupil.
    static constexpr int kMaxRegionSide = 100;
    // Growth never leaves this square around the seed: any pixel farther
    // away would make the region kMaxRegionSide across.
    static constexpr int kWindowSide = 2 * kMaxRegionSide - 1;
    // The box grows by this on every side once a region is found.
    static constexpr int kBoxMargin = 2;

    RedEyeDetector() = default;
    virtual ~RedEyeDetector() = default;

    // 1 when a red pupil was found around (x, y) (rows from the top) and the
    // box set; 0 otherwise (no seed, too large, a bad shape, an unusable DIB).
    int Detect(int x, int y, HGLOBAL dib);
    // Three passes of the correction over the box; 1.
    int Fix();

    // The pixel as 0x00BBGGRR, coordinates clamped to the image, rows from
    // the top; -1 (all bits set) without a usable DIB.
    COLORREF GetPixel(int x, int y) const;
    void SetPixel(int x, int y, COLORREF colour);

    // The region to correct, right and bottom exclusive; it may reach past
    // the image's edges by the margin (those pixels clamp to the edge).
    const RECT& Box() const { return box_; }

private:
    class Pixels;
    int fixPass(Pixels& pixels);

    RECT box_ = {};
    HGLOBAL dib_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    int bitCount_ = 0;
};

}  // namespace enhance
