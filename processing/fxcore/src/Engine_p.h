// Inside the effects engine: the checked input view, the output block, the
// small arithmetic helpers every routine shares, and the routines by code.
#pragma once

#include "processing/DibKind.h"

#include "win32/memory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace fx {

// Parameter block: five values p0..p4 per effect code.
inline constexpr int kParamCount = 5;

// A locked input DIB that passed the engine's checks: a 40-byte header,
// width and height above 0, 1, 4, 8 or 24 bits, no more colours used than
// the depth can index, table and rows inside the block.
class Input {
public:
    explicit Input(HGLOBAL dib);
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    bool ok() const { return ok_; }
    HGLOBAL handle() const { return view_.handle; }
    int kind() const { return kind_; }
    bool trueColor() const { return kind_ == kDibKindTrueColor; }
    bool gray() const { return kind_ == kDibKindGray; }
    // Palette images in the engine's sense: 8-bit non-gray and 4-bit.
    bool palette() const { return kind_ == kDibKindPalette8 || kind_ == kDibKindPalette4; }
    // Bytes per pixel of the kinds that the pixel routines take (3 or 1).
    int channels() const { return trueColor() ? 3 : 1; }

    int width() const { return view_.width; }
    int height() const { return view_.height; }
    int bitCount() const { return view_.bitCount; }
    int stride() const { return view_.rowBytes; }
    int tableCount() const { return view_.colourCount; }
    const RGBQUAD* table() const { return view_.colours; }
    const BYTE* row(int y) const { return view_.row(y); }
    const BYTE* bits() const { return view_.bits; }
    const BYTE* base() const { return reinterpret_cast<const BYTE*>(view_.header); }
    // Header and colour table bytes, where the rows start.
    int headerBytes() const { return view_.headerBytes; }
    SIZE_T pixelBytes() const { return SIZE_T(view_.rowBytes) * SIZE_T(view_.height); }

private:
    DibView view_;
    int kind_ = kDibKindNone;
    bool ok_ = false;
};

// A new output block: zero-filled, ten spare bytes, the input's header and
// colour table copied. Freed on destruction unless released to the caller.
class Output {
public:
    static Output like(const Input& in);
    // A block of `bytes` bytes (plus the spare ones), nothing copied.
    static Output ofSize(SIZE_T bytes);
    Output() = default;
    Output(Output&& o) noexcept;
    Output& operator=(Output&& o) noexcept;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output();

    explicit operator bool() const { return base_ != nullptr; }
    BYTE* base() const { return base_; }
    BYTE* bits() const { return bits_; }
    BYTE* row(int y) const { return bits_ + SIZE_T(y) * SIZE_T(stride_); }
    RGBQUAD* table() const { return reinterpret_cast<RGBQUAD*>(base_ + sizeof(BITMAPINFOHEADER)); }
    BITMAPINFOHEADER* header() const { return reinterpret_cast<BITMAPINFOHEADER*>(base_); }
    HGLOBAL release();

private:
    HGLOBAL handle_ = nullptr;
    BYTE* base_ = nullptr;
    BYTE* bits_ = nullptr;
    int stride_ = 0;
};

// Float to int by truncation toward zero, with NaN as 0 and values beyond
// the int range held at its ends, so no parameter can make it undefined.
inline int truncToInt(double v) {
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

inline BYTE clampByte(int64_t v) { return static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v); }
inline int clampIndex(int64_t v, int n) { return static_cast<int>(v < 0 ? 0 : v >= n ? n - 1 : v); }
inline int clampInt(int64_t v, int lo, int hi) { return static_cast<int>(v < lo ? lo : v > hi ? hi : v); }

// The gray level nearest to a COLORREF: round(0.30 red + 0.59 green + 0.11 blue).
inline BYTE nearestGray(uint32_t colour) {
    double r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    return static_cast<BYTE>(std::min(255.0, 0.30 * r + 0.59 * g + 0.11 * b + 0.5));
}

// One draw of the per-thread generator (0..32767) and its remainder by n.
int draw();
inline int drawMod(int n) { return draw() % n; }

// The routines by code; each takes a checked input and the parameter block.
using Routine = HGLOBAL (*)(const Input&, const int* p);

// Tone and colour maps.
HGLOBAL AutoTone(const Input& in, const int* p);
HGLOBAL BrightnessContrast(const Input& in, const int* p);
HGLOBAL HueSaturation(const Input& in, const int* p);
HGLOBAL LevelsGamma(const Input& in, const int* p);
HGLOBAL Equalize(const Input& in, const int* p);
HGLOBAL Negative(const Input& in, const int* p);
HGLOBAL Solarize(const Input& in, const int* p);
HGLOBAL LogCurve(const Input& in, const int* p);
HGLOBAL GrayToHeat(const Input& in, const int* p);

// Neighbourhood filters.
HGLOBAL SoftBlur(const Input& in, const int* p);
HGLOBAL UnsharpMask(const Input& in, const int* p);
HGLOBAL Median(const Input& in, const int* p);
HGLOBAL ContourLevel(const Input& in, const int* p);
HGLOBAL ModeFilter(const Input& in, const int* p);
HGLOBAL EdgeDetect(const Input& in, const int* p);
HGLOBAL Relief(const Input& in, const int* p);
HGLOBAL MotionBlur(const Input& in, const int* p);

// Geometric distortions.
HGLOBAL Scatter(const Input& in, const int* p);
HGLOBAL Ripple(const Input& in, const int* p);
HGLOBAL Jitter(const Input& in, const int* p);
HGLOBAL Lens(const Input& in, const int* p);
HGLOBAL Swirl(const Input& in, const int* p);
HGLOBAL Cylinder(const Input& in, const int* p);
HGLOBAL Wave(const Input& in, const int* p);

// Noise and texture.
HGLOBAL RandomPixels(const Input& in, const int* p);
HGLOBAL UniformNoise(const Input& in, const int* p);
HGLOBAL Drip(const Input& in, const int* p);
HGLOBAL BevelTiles(const Input& in, const int* p);
HGLOBAL Mosaic(const Input& in, const int* p);

// The front end. One row of the slider table.
struct SliderRow {
    int code;
    int subCode;
    int at0;
    int at100;
    int at50;
};
inline constexpr int kSliderRows = 41;
extern const SliderRow kSliderTable[kSliderRows];

// A slider value mapped through the first row for (code, sub-code); 0 when
// no row matches.
int MapSlider(int code, int subCode, int slider);
// The parameter block for an effect code from `count` slider values; values
// a code reads beyond `count` are the neutral slider 50.
void PackParams(int code, int subCode, const int* values, int count, int* block);
// The routine of a code, or null for codes without one.
Routine RoutineFor(int code);

}  // namespace fx
