// The create module's own artistic effects (codes 101..111), the image
// operations they share, and the runner that applies any effect code.
//
// Every effect takes a packed DIB in a movable global block and a level
// 0..100 and returns a new DIB of the source's size, depth, header and
// colour table, or null (unsupported depth, an unsound block, a failed
// allocation, or a cancel seen at one of the effect's polls). The source is
// never changed; the caller frees the result with GlobalFree.
#pragma once

#include "win32.h"

#include <cstdint>

// Effect codes handled by the module itself.
inline constexpr int kFirstBuiltInEffect = 101;
inline constexpr int kLastBuiltInEffect = 111;
inline constexpr int kBuiltInEffectCount = kLastBuiltInEffect - kFirstBuiltInEffect + 1;

using EffectFunction = HGLOBAL (*)(HGLOBAL dib, int level);

// The effect table in code order, entry k for code 101 + k. Each entry maps
// the level to the effect's own parameters and runs it.
extern const EffectFunction kEffectTable[kBuiltInEffectCount];

HGLOBAL AgedPhotoEffect(HGLOBAL dib, int level);       // 101
HGLOBAL HoneycombEffect(HGLOBAL dib, int level);       // 102
HGLOBAL EdgeBleedEffect(HGLOBAL dib, int level);       // 103
HGLOBAL WindEffect(HGLOBAL dib, int level);            // 104
HGLOBAL WashToWhiteEffect(HGLOBAL dib, int level);     // 105
HGLOBAL HighLowKeyEffect(HGLOBAL dib, int level);      // 106
HGLOBAL OilPaintEffect(HGLOBAL dib, int level);        // 107
HGLOBAL PencilSketchEffect(HGLOBAL dib, int level);    // 108
HGLOBAL CrystallizeEffect(HGLOBAL dib, int level);     // 109
HGLOBAL PointillismEffect(HGLOBAL dib, int level);     // 110
HGLOBAL CrossStrokesEffect(HGLOBAL dib, int level);    // 111

// Shared image operations. All return a new DIB or null and leave their
// input alone, except the two in-place blends.

// A new DIB of `bits` 1, 8 (grey table) or 24, both resolutions `resolution`,
// filled with `fill` (1 bit: ones when nonzero; 8 bits: its grey value).
HGLOBAL CreateDib(int width, int height, int bits, int resolution, COLORREF fill);

struct LevelsParams {
    int mode;    // 0 all channels, 1 red, 2 green, 3 blue
    int offset;  // -128..127
    int clip;    // -128..127
};
// The levels table for `offset` and `clip` (already clamped by the caller).
void BuildLevelsTable(int offset, int clip, BYTE table[256]);
HGLOBAL LevelsDib(HGLOBAL dib, const LevelsParams& params);

// Separable Gaussian of `size` 2..32 taps on 24-bit or grey 8-bit images;
// progress runs from `progressBase` to progressBase + 20.
HGLOBAL GaussianBlurDib(HGLOBAL dib, int size, int progressBase);

enum class EndAligned { No, Yes };
HGLOBAL ResampleDibMitchell(HGLOBAL dib, int newWidth, int newHeight, EndAligned endAligned);

struct ColorBalanceParams {
    int range;  // 0 shadows, 1 midtones, 2 highlights
    bool keepLightness;
    double cyanRed;
    double magentaGreen;
    double yellowBlue;
};
// Colour balance of a grey-looking 24-bit image (each output pixel is the
// table entry of its red channel); refuses 8-bit images and bad values.
HGLOBAL ColorBalanceGrey(HGLOBAL dib, const ColorBalanceParams& params);

// 24-bit: each pixel becomes (max + min) / 2 of its channels in all three.
HGLOBAL DesaturateDib(HGLOBAL dib);

struct ScatterParams {
    double spreadX;
    double spreadY;
};
// Swaps pixels with random neighbours; seeds the thread's generator from
// the layer's clock first.
HGLOBAL ScatterPixels(HGLOBAL dib, const ScatterParams& params);

class DibAccessor;
// In-place blends of a 24-bit target with an 8-bit image of the same size;
// false when the sizes or depths do not fit.
bool MultiplyByGrey(DibAccessor& target, const DibAccessor& grey);
bool WhitenOutsideMask(DibAccessor& target, const DibAccessor& mask);

// The runner.

// Applies effect `code` at `level`. Codes 101..111 are the module's own;
// every other code goes to the effects engine. With `threaded` the built-in
// effects and engine codes 85 and 12 run on a worker while the progress
// screen is up. The caller keeps `dib` and owns the result.
HGLOBAL RunEffect(HGLOBAL dib, int code, int level, int threaded);

// 1 once the running job has been cancelled, else 0 (polled by the effects).
int IsEffectCancelled();
// Passes a percentage to the progress screen when one is up; values outside
// 0..100 and values not above the last are ignored.
void SetEffectProgress(int percent);

// The leading effect code of an album item name "NNN//...", -1 without one.
int ParseEffectCode(const char* itemName);
