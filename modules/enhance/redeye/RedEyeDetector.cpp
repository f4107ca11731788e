/*
 * Finds a red eye near a clicked point and takes the red out of it. Detect checks the DIB, picks a
 * seed pixel, grows a region of matching colour around it and, if size and shape fit, stores the
 * enlarged bounds in box_. Fix then works on that box, so it must follow a successful Detect;
 * after a failed one the box is empty and nothing is changed. The detector keeps the DIB's handle
 * and locks it anew for each operation, so the DIB has to stay alive between the calls.
 */
#include "RedEyeDetector.h"

#include "DibReaders.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace enhance {

namespace {

constexpr double kTiny = 0.0001;

bool inRange(int v, int low, int high) { return v >= low && v <= high; }

// Hues near 0 are folded onto the top of the circle before two hues are compared.
int foldedHue(int hue) { return hue < 30 ? 360 - hue : hue; }

}  // namespace

// Gives hue in degrees and saturation and value in percent, all rounded. RGB(200, 40, 56) has a
// span of 160, so the hue is 60 * (-16 / 160) = -6, which wraps to 354, with saturation 80 and
// value 78. Greys get hue 0 and saturation 0, and rounding can yield a hue of 360, so the ranges
// below include it.
HsvTriple RgbToHsv(BYTE red, BYTE green, BYTE blue) {
    const double r = red / 255.0, g = green / 255.0, b = blue / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    double h = 0, s = 0;
    if (max >= kTiny) {
        s = (max - min) / max;
        if (s >= kTiny) {
            const double span = max - min;
            if (std::fabs(r - max) < kTiny)
                h = 60 * ((g - b) / span);
            else if (std::fabs(g - max) < kTiny)
                h = 60 * ((b - r) / span + 2);
            else
                h = 60 * ((r - g) / span + 4);
            if (h < 0)
                h += 360;
        }
    }
    return HsvTriple{static_cast<int>(h + 0.5), static_cast<int>(s * 100 + 0.5), static_cast<int>(max * 100 + 0.5)};
}

// A veto used for the seed and for every pixel that wants to join: hues from 20 to 320, dark
// pixels, and dull pixels that are also fairly dark.
bool IsNotRed(const HsvTriple& c) {
    return inRange(c.hue, 20, 320) || c.value <= 30 || (c.saturation <= 30 && c.value <= 40);
}

bool IsRedEyeColour(COLORREF colour, const HsvTriple& c) {
    if (colour == 0)
        return false;
    return (inRange(c.hue, 330, 360) && inRange(c.saturation, 30, 100) && inRange(c.value, 20, 100)) ||
           (inRange(c.hue, 0, 10) && inRange(c.saturation, 50, 100) && inRange(c.value, 60, 100));
}

// Stricter than the test for joining, since the whole region is measured against this one pixel.
bool IsSeedColour(COLORREF colour, const HsvTriple& c) {
    return IsRedEyeColour(colour, c) && !IsNotRed(c) && (c.hue > 340 || c.hue < 10) && c.saturation > 40 &&
           c.value > 30;
}

bool JoinsRegion(const HsvTriple& p, const HsvTriple& seed) {
    if (IsNotRed(p))
        return false;
    // Clearly red pixels join whatever the seed looks like. Above hue 0 the demand rises with the
    // distance from pure red: 60 up to hue 5, 70 up to 10 and 80 up to 12.
    const bool strong = (inRange(p.hue, 0, 5) && p.saturation >= 60 && p.value >= 60) ||
                        (inRange(p.hue, 6, 10) && p.saturation >= 70 && p.value >= 70) ||
                        (inRange(p.hue, 11, 12) && p.saturation >= 80 && p.value >= 80) ||
                        (inRange(p.hue, 340, 350) && p.saturation >= 60 && p.value >= 60) ||
                        (inRange(p.hue, 350, 360) && p.saturation > 54 && p.value > 54);
    if (strong)
        return true;
    const bool reddish = (inRange(p.hue, 0, 10) && p.saturation >= 50 && p.value >= 60) ||
                         (inRange(p.hue, 330, 360) && p.saturation >= 30 && inRange(p.value, 20, 100));
    if (!reddish)
        return false;
    // Weaker reds must resemble the seed. Hue 5 folds to 355, so beside a seed hue of 350 it
    // counts as 5 apart and not 345.
    return std::abs(foldedHue(p.hue) - foldedHue(seed.hue)) < 20 && std::abs(p.saturation - seed.saturation) < 20 &&
           std::abs(p.value - seed.value) < 25;
}

// The DIB's rows while it is locked; coordinates clamp to the image.
class RedEyeDetector::Pixels {
public:
    explicit Pixels(const RedEyeDetector& d)
        : handle_(d.dib_), w_(d.width_), h_(d.height_), stride_(d.stride_) {
        if (!handle_ || w_ <= 0 || h_ <= 0)
            return;
        if (auto* header = static_cast<BYTE*>(GlobalLock(handle_)))
            bits_ = const_cast<BYTE*>(DibBitsPtr(header));
    }
    // The lock lasts as long as the object and is released once, which is why copying is ruled
    // out.
    ~Pixels() {
        if (bits_)
            GlobalUnlock(handle_);
    }
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;
    explicit operator bool() const { return bits_ != nullptr; }

    BYTE* at(int x, int y) const {
        x = std::clamp(x, 0, w_ - 1);
        y = std::clamp(y, 0, h_ - 1);
        // Rows are stored bottom-up while y counts from the top: in an image 10 rows high, y = 0
        // is stored row 9.
        return bits_ + static_cast<size_t>(h_ - 1 - y) * stride_ + 3 * static_cast<size_t>(x);
    }
    COLORREF get(int x, int y) const {
        const BYTE* p = at(x, y);
        return RGB(p[2], p[1], p[0]);
    }
    HsvTriple hsv(int x, int y) const {
        const BYTE* p = at(x, y);
        return RgbToHsv(p[2], p[1], p[0]);
    }

private:
    HGLOBAL handle_;
    BYTE* bits_ = nullptr;
    int w_, h_, stride_;
};

// Returns 1 with box_ set when a red eye was found near (x, y), and 0 otherwise. The earlier
// result is cleared first, so no failure leaves an old box behind.
int RedEyeDetector::Detect(int x, int y, HGLOBAL dib) {
    dib_ = nullptr;
    width_ = height_ = stride_ = bitCount_ = 0;
    box_ = RECT{};
    if (!dib)
        return 0;
    {
        const SIZE_T blockSize = GlobalSize(dib);
        const auto* header = static_cast<const BYTE*>(GlobalLock(dib));
        if (!header)
            return 0;
        DWORD headerSize = 0;
        // The size field is read only when the block can hold at least the smallest header;
        // otherwise it stays 0 and the DIB is refused below.
        if (blockSize >= sizeof(BITMAPCOREHEADER))
            std::memcpy(&headerSize, header, sizeof headerSize);
        const bool core = headerSize == sizeof(BITMAPCOREHEADER);
        if (core || (headerSize >= sizeof(BITMAPINFOHEADER) && blockSize >= headerSize)) {
            width_ = DibWidth(header);
            height_ = DibHeight(header);
            bitCount_ = core ? reinterpret_cast<const BITMAPCOREHEADER*>(header)->bcBitCount
                             : reinterpret_cast<const BITMAPINFOHEADER*>(header)->biBitCount;
        }
        // Only bottom-up 24-bit rows that fit their block are read.
        bool usable = bitCount_ == 24 && width_ > 0 && height_ > 0 && width_ <= (1 << 24) / 3;
        if (usable) {
            // Rows are padded to 4 bytes: a width of 5 needs 15 bytes and gets 16. The width limit
            // above keeps 24 * width within an int.
            stride_ = (bitCount_ * width_ + 31) / 32 * 4;
            const size_t rowsStart = static_cast<size_t>(DibBitsPtr(header) - header);
            // Checking rowsStart first keeps the subtraction from wrapping below zero.
            usable = rowsStart <= blockSize &&
                     static_cast<size_t>(stride_) * static_cast<size_t>(height_) <= blockSize - rowsStart;
        }
        GlobalUnlock(dib);
        if (!usable) {
            width_ = height_ = stride_ = bitCount_ = 0;
            return 0;
        }
    }
    dib_ = dib;
    Pixels pixels(*this);
    if (!pixels)
        return 0;

    // The seed: the strongest seed-coloured pixel near the click.
    int seedX = -1, seedY = -1, best = -1;
    HsvTriple seed{};
    // The search square is clipped to the image, so a click far outside it finds nothing. Strength
    // is saturation plus value, and of equal pixels the first one met stays the seed.
    for (int sx = std::max(0, x - kSeedRadius); sx <= std::min(width_ - 1, x + kSeedRadius); ++sx) {
        for (int sy = std::max(0, y - kSeedRadius); sy <= std::min(height_ - 1, y + kSeedRadius); ++sy) {
            const HsvTriple c = pixels.hsv(sx, sy);
            if (IsSeedColour(pixels.get(sx, sy), c) && c.saturation + c.value > best) {
                best = c.saturation + c.value;
                seedX = sx;
                seedY = sy;
                seed = c;
            }
        }
    }
    if (best < 0)
        return 0;

    // Growth over 8-connected neighbours inside the window around the seed.
    const int windowLeft = seedX - (kMaxRegionSide - 1);
    // A region that contains the seed and stays narrower than kMaxRegionSide cannot reach farther
    // left or up than this, so the visited map need not cover the whole image.
    const int windowTop = seedY - (kMaxRegionSide - 1);
    // Right and bottom are exclusive, so the seed alone is a region of 1 x 1.
    int left = seedX, right = seedX + 1, top = seedY, bottom = seedY + 1;
    try {
        std::vector<BYTE> visited(static_cast<size_t>(kWindowSide) * kWindowSide, 0);
        std::vector<POINT> stack;
        stack.reserve(1024);
        // Valid only for points inside the window, so callers test inWindow first or rely on the
        // size check having passed.
        auto seen = [&](int px, int py) -> BYTE& {
            return visited[static_cast<size_t>(py - windowTop) * kWindowSide + static_cast<size_t>(px - windowLeft)];
        };
        seen(seedX, seedY) = 1;
        stack.push_back(POINT{seedX, seedY});
        while (!stack.empty()) {
            const POINT p = stack.back();
            stack.pop_back();
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = p.x + dx, ny = p.y + dy;
                    if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= width_ || ny >= height_)
                        continue;
                    const bool inWindow = nx >= windowLeft && nx < windowLeft + kWindowSide && ny >= windowTop &&
                                          ny < windowTop + kWindowSide;
                    if (inWindow && seen(nx, ny))
                        continue;
                    // Refused pixels are marked as well, so that each is judged only once although
                    // several neighbours lead to it.
                    if (!JoinsRegion(pixels.hsv(nx, ny), seed)) {
                        if (inWindow)
                            seen(nx, ny) = 1;
                        continue;
                    }
                    // The bounds grow before the size check, so a region that gets too large is
                    // refused as a whole and not cut off at the limit.
                    left = std::min(left, nx);
                    right = std::max(right, nx + 1);
                    top = std::min(top, ny);
                    bottom = std::max(bottom, ny + 1);
                    // A joining pixel outside the window always ends here.
                    if (right - left >= kMaxRegionSide || bottom - top >= kMaxRegionSide)
                        return 0;
                    seen(nx, ny) = 1;
                    stack.push_back(POINT{nx, ny});
                }
            }
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory counts as nothing found; box_ is still empty at this point.
        return 0;
    }

    // Shape: neither flat nor thin nor badly proportioned.
    const int w = right - left, h = bottom - top;
    if (h == 0 || w <= 1)
        return 0;
    // Proportions are tested only from a width of 9 up: 12 x 50 gives 0.24 and is refused, 12 x 30
    // gives 0.4 and passes.
    if (w > 8) {
        const double ratio = static_cast<double>(w) / h;
        if (ratio <= 0.3 || ratio >= 3)
            return 0;
    }
    // The margin may carry the box past the image's edge; Pixels::at clamps such coordinates when
    // they are used.
    box_ = RECT{left - kBoxMargin, top - kBoxMargin, right + kBoxMargin, bottom + kBoxMargin};
    return 1;
}

// Lowers the red of each pixel by its place in an ellipse around the box's centre, strongest in
// the middle. The ellipse reaches farther below the centre than above it. Green and blue stay
// unchanged.
int RedEyeDetector::fixPass(Pixels& pixels) {
    const int width = box_.right - box_.left;
    const int height = box_.bottom - box_.top;
    const int cx = box_.left + width / 2;
    const int cy = box_.top + height / 2;
    const double fx = width * 2.0 / 3.0;
    for (int x = box_.left; x < box_.right; ++x) {
        for (int y = box_.top; y < box_.bottom; ++y) {
            const double fy = y <= cy ? height / 2.0 : height * 0.625;
            double d = double(y - cy) * (y - cy) / (fy * fy) + double(x - cx) * (x - cx) / (fx * fx);
            if (d > 1) {
                // Outside the ellipse a wide box is left alone, while a box of up to 9 pixels is
                // treated into its corners with the weight for 0.8.
                if (width > 9)
                    continue;
                d = 0.8;
            }
            // Even at the rim a weight of 13 out of 255 remains.
            d = std::min(d, 0.95);
            BYTE* p = pixels.at(x, y);
            const int b = p[0], g = p[1], r = p[2];
            // Pixels whose red does not exceed the mean of green and blue are not red and keep
            // their colour, which also ends the effect of repeated passes.
            if ((g + b) / 2 >= r)
                continue;
            const int f = static_cast<int>((1 - d) * 255 + 0.5);
            // Blends red with a grey that counts green twice; adding 127 rounds the division. At
            // the centre, where f is 255, a pixel of red 200, green 40 and blue 60 gets (200 + 80
            // + 60) / 4 = 85.
            p[2] = static_cast<BYTE>((f * ((r + 2 * g + b) / 4) + (255 - f) * r + 127) / 255);
        }
    }
    return 1;
}

int RedEyeDetector::Fix() {
    Pixels pixels(*this);
    if (!pixels || box_.right <= box_.left || box_.bottom <= box_.top)
        return 1;
    // Each pass starts from the red left by the one before: the centre pixel with green 40 and
    // blue 60 goes from 200 to 85, 56 and 49.
    for (int pass = 0; pass < 3; ++pass)
        fixPass(pixels);
    return 1;
}

// Without a usable DIB the result is -1, which no real pixel can give because RGB leaves the top
// byte 0.
COLORREF RedEyeDetector::GetPixel(int x, int y) const {
    Pixels pixels(*this);
    return pixels ? pixels.get(x, y) : static_cast<COLORREF>(-1);
}

void RedEyeDetector::SetPixel(int x, int y, COLORREF colour) {
    Pixels pixels(*this);
    if (!pixels)
        return;
    // Coordinates outside the image are clamped, so such a call writes to the nearest edge pixel.
    // The bytes are stored as blue, green, red.
    BYTE* p = pixels.at(x, y);
    p[0] = GetBValue(colour);
    p[1] = GetGValue(colour);
    p[2] = GetRValue(colour);
}

}  // namespace enhance
