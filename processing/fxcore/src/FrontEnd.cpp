/*
 * Turns an effect code and slider values into a call of one effect routine. DoEnhanceAndEffect
 * splits the packed code and, unless the caller brings a finished parameter block, has PackParams
 * build one by mapping each slider through kSliderTable. DoEE then finds the routine, checks the
 * DIB through Input and runs it. A null result means that no image was made, whatever the cause.
 */
#include "Engine_p.h"

#include "fxcore/fxcore.h"

#include "support/DibUtils.h"

#include <new>

namespace fx {

// Stored as code, sub-code, value at 0, value at 100, value at 50.
const SliderRow kSliderTable[kSliderRows] = {
    {1, 0, 0, 100, 50},   {2, 0, -128, 127, 0}, {3, 1, -180, 180, 0}, {3, 2, 100, -100, 0},
    {4, 0, -200, 200, 0}, {5, 0, 0, 0, 0},      {6, 0, 0, 0, 0},      {7, 0, 1, 0, 0},
    {8, 0, 0, 0, 0},      {9, 0, 1, 40, 20},    {10, 0, 80, 500, 200}, {11, 0, 0, 0, 0},
    {12, 0, 2, 32, 17},   {13, 0, 0, 0, 0},     {14, 0, 1, 100, 50},  {15, 0, 20, 225, 128},
    {16, 0, 0, 0, 0},     {17, 0, 0, 0, 0},     {18, 0, 0, 0, 0},     {81, 0, 0, 10, 3},
    {82, 1, 1, 100, 50},  {82, 2, 1, 100, 50},  {83, 0, 1, 100, 50},  {84, 0, 1, 100, 20},
    {85, 0, 1, 100, 50},  {86, 0, 1, 100, 50},  {87, 0, 1, 100, 20},  {88, 0, 1, 100, 50},
    {89, 0, 0, 100, 30},  {90, 1, 1, 5, 3},     {90, 3, 1, 5, 3},     {91, 0, 0, 50, 20},
    {92, 0, 1, 100, 50},  {93, 0, 1, 100, 30},  {94, 0, 1, 100, 50},  {95, 0, 1, 100, 20},
    {96, 0, 1, 100, 10},  {97, 0, 1, 100, 30},  {98, 0, 1, 100, 30},  {99, 0, 0, 0, 0},
    {100, 0, 0, 0, 0},
};

namespace {

constexpr int kNeutralSlider = 50;
constexpr int kWhite = 0xFFFFFF;

// How many slider values a code reads.
int valuesRead(int code) {
    // At most 3, the size of the array that PackParams fills.
    switch (code) {
    case 2:
    case 3:
        return 2;
    case 4:
        return 3;
    default:
        return 1;
    }
}

}  // namespace

int MapSlider(int code, int subCode, int slider) {
    for (const SliderRow& row : kSliderTable) {
        if (row.code != code || row.subCode != subCode)
            continue;
        int64_t m = row.at50;
        int64_t e = slider < kNeutralSlider ? row.at0 : row.at100;
        int64_t distance = slider < kNeutralSlider ? int64_t(kNeutralSlider) - slider : int64_t(slider) - kNeutralSlider;
        // C++ division truncates toward zero, as the mapping asks.
        int64_t v = m + distance * (e - m) / kNeutralSlider;
        return clampInt(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    }
    return 0;
}

void PackParams(int code, int s, const int* values, int count, int* p) {
    int m[3] = {0, 0, 0};
    int n = valuesRead(code);
    for (int i = 0; i < n; ++i) {
        int slider = values && i < count ? values[i] : kNeutralSlider;
        // Code 3 has a row of its own for each of its two sliders, so the position picks the row
        // and the caller's sub-code is ignored.
        m[i] = MapSlider(code, code == 3 ? i + 1 : s, slider);
    }
    for (int i = 0; i < kParamCount; ++i)
        p[i] = 0;
    switch (code) {
    case 1:
        // At the neutral slider m[0] is 50 and the block becomes 245, 950, 10, 10, 2.
        p[0] = 255 - m[0] / 5;
        p[1] = clampInt(1000 - int64_t(m[0]), std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        p[2] = m[0] / 5;
        p[3] = m[0] / 5;
        p[4] = m[0] / 25;
        break;
    case 2:
        p[0] = 1, p[1] = m[0], p[2] = m[1];
        break;
    case 3:
        p[0] = m[0], p[1] = m[1];
        break;
    case 4:
        p[0] = 1, p[1] = m[0], p[2] = m[1], p[3] = m[2];
        break;
    case 9:
        // SoftBlur takes a window of m[0] and adds the centre sample with weight 2, so slider 50
        // sums 20 by 20 samples as row means and divides by 22.
        p[0] = m[0], p[1] = 2;
        break;
    case 10:
        p[0] = 3, p[1] = m[0], p[2] = 0;
        break;
    case 12:
    case 14:
    case 81:
    case 83:
    case 84:
    case 85:
    case 86:
    case 88:
    case 97:
        p[0] = m[0];
        break;
    case 15:
        p[0] = 1, p[1] = 1, p[2] = m[0];
        break;
    case 82:
        // The sub-code is passed on as the style. One without a table row maps to 0 but still
        // reaches the routine, which rejects styles it does not know.
        p[0] = s, p[1] = m[0];
        break;
    case 87:
        p[0] = m[0], p[1] = kWhite;
        break;
    case 89:
        // A quarter of the mapped value, rounded up: 30 gives 33 / 4 = 8, and 0 stays 0.
        p[0] = p[1] = static_cast<int>((int64_t(m[0]) + 3) / 4);
        break;
    case 90:
        p[0] = s, p[1] = m[0], p[2] = 6, p[3] = kWhite;
        break;
    case 91:
        // Direction 4 averages each pixel with those to its right. Slider 0 maps to length 0, for
        // which MotionBlur returns null.
        p[0] = m[0], p[1] = 4;
        break;
    case 92:
        // Codes 92 to 94 share Lens, and 95 and 96 share Swirl; p[0] is what tells them apart.
        p[0] = 2, p[1] = m[0];
        break;
    case 93:
        p[0] = 0, p[1] = m[0];
        break;
    case 94:
        p[0] = 1, p[1] = m[0];
        break;
    case 95:
        p[0] = 4, p[1] = m[0];
        break;
    case 96:
        p[0] = 3, p[1] = m[0];
        break;
    case 98:
        p[0] = 25, p[1] = m[0], p[2] = kWhite;
        break;
    // Codes 6, 7, 16, 17 and 100 have routines but get an all-zero block.
    default:
        break;
    }
}

Routine RoutineFor(int code) {
    switch (code) {
    case 1: return AutoTone;
    case 2: return BrightnessContrast;
    case 3: return HueSaturation;
    case 4: return LevelsGamma;
    case 6: return Equalize;
    case 7: return Negative;
    case 9: return SoftBlur;
    case 10: return UnsharpMask;
    case 12: return Median;
    case 14: return RandomPixels;
    case 15: return ContourLevel;
    case 16: return Solarize;
    case 17: return LogCurve;
    case 81: return ModeFilter;
    case 82: return EdgeDetect;
    case 83: return UniformNoise;
    case 84: return Scatter;
    case 85: return Drip;
    case 86: return Ripple;
    case 87: return Jitter;
    case 88: return BevelTiles;
    case 89: return Mosaic;
    case 90: return Relief;
    case 91: return MotionBlur;
    case 92:
    case 93:
    case 94: return Lens;
    case 95:
    case 96: return Swirl;
    case 97: return Cylinder;
    case 98: return Wave;
    case 100: return GrayToHeat;
    default: return nullptr;
    }
}

}  // namespace fx

extern "C" {

// The block carries no length, so it must hold every value the routine reads; kParamCount ints are
// enough for a block built here.
void* DoEE(void* dib, int code, int* params) {
    if (!dib || !params)
        return nullptr;
    fx::Routine routine = fx::RoutineFor(code);
    if (!routine)
        return nullptr;
    fx::Input in(static_cast<HGLOBAL>(dib));
    if (!in.ok())
        return nullptr;
    // Keeps an allocation failure from crossing the C interface as an exception; unwinding also
    // frees an output block already made.
    try {
        return routine(in, params);
    } catch (const std::bad_alloc&) {
        // Working memory of a routine ran out: the same answer as a failed
        // output block.
        GlobalAllocOrWarn(-1);
        return nullptr;
    }
}

void* DoEnhanceAndEffect(void* dib, int code, const int* values, int count, void* params) {
    // The low byte is the effect and the next one the sub-code: 0x035A is effect 90, sub-code 3.
    // Higher bits are dropped.
    int effect = code & 0xFF;
    int subCode = (code >> 8) & 0xFF;
    // A caller's own block bypasses the sliders, and the sub-code then has no effect.
    if (params)
        return DoEE(dib, effect, static_cast<int*>(params));
    int block[fx::kParamCount];
    fx::PackParams(effect, subCode, values, count, block);
    return DoEE(dib, effect, block);
}

}  // extern "C"
