// Tone effects: aged photograph (101), wash to white (105), high and low key (106).
#include "Effects_p.h"

#include "pixwork/Pixwork.h"

#include <algorithm>

namespace createfx {

// Levels 1 to 5 would give a width of 0 or 1, which the caller treats as no border, so they count
// as 6 and give 2. Level 0 stays 0, and from 96 up the width is 32.
int AgedPhotoBorder(int level) {
    if (level >= 1 && level <= 5)
        level = 6;
    return std::min(level / 3, 32);
}

// Mode 2 whitens the dark end and mode 1 the bright end. The amount falls from 99 at level 0 to 0
// at 33, stays 0 at 34 and climbs back to 99 at 100.
void HighLowKeyMode(int level, int* mode, int* amount) {
    if (level <= 33) {
        *mode = 2;
        *amount = (33 - level) * 3;
    } else {
        *mode = 1;
        *amount = (3 * level - 102) / 2;
    }
}

}  // namespace createfx

using namespace createfx;

namespace {

// The ragged white border: a white-inside mask, shrunk, scattered, enlarged
// and blurred, then used to whiten the edges of a copy of `working`. Null
// when a step fails; the caller then goes on without a border.
HGLOBAL AgedBorder(HGLOBAL working, int border) {
    DibAccessor work(working);
    const int w = work.Width(), h = work.Height();
    OwnedDib result(NewDibLike(work, Pixels::Copy));
    OwnedDib mask(CreateDib(w, h, 8, work.Header()->biXPelsPerMeter, 0));
    if (!result || !mask)
        return nullptr;
    {
        DibAccessor m(mask.get());
        for (int y = border; y < h - border; ++y)
            std::fill(m.Row(y) + border, m.Row(y) + (w - border), BYTE(255));
    }
    // At a seventh of the size, moving a pixel by one shifts the edge by about seven pixels once
    // enlarged, so the raggedness comes out coarse.
    OwnedDib small(ResampleDibMitchell(mask.get(), w / 7, h / 7, EndAligned::No));
    if (!small)
        return nullptr;
    OwnedDib scattered(ScatterPixels(small.get(), {2.5, 2.5}));
    if (!scattered)
        return nullptr;
    OwnedDib large(ResampleDibMitchell(scattered.get(), w, h, EndAligned::No));
    if (!large)
        return nullptr;
    // The blur grows with the border, so a wider border also gets a softer edge.
    OwnedDib soft(GaussianBlurDib(large.get(), border, 20));
    if (!soft)
        return nullptr;
    DibAccessor target(result.get()), blurred(soft.get());
    if (!WhitenOutsideMask(target, blurred))
        return nullptr;
    return result.release();
}

// Sepia: desaturate, lift the blacks and cut the whites, then warm the shadows.
HGLOBAL AgedSepia(HGLOBAL working) {
    // Each step reads the previous image and yields a new one, so `working` stays as it was. A
    // failed step ends the whole effect, unlike in the border.
    OwnedDib grey(DesaturateDib(working));
    if (!grey)
        return nullptr;
    OwnedDib levels(LevelsDib(grey.get(), {0, -20, -40}));
    if (!levels)
        return nullptr;
    return ColorBalanceGrey(levels.get(), {0, true, 30, 0, -30});
}

// Grain: blurred noise on white multiplied into a copy of `working`.
HGLOBAL AgedGrain(HGLOBAL working) {
    DibAccessor work(working);
    OwnedDib grain(CreateDib(work.Width(), work.Height(), 8, work.Header()->biXPelsPerMeter, RGB(255, 255, 255)));
    if (!grain)
        return nullptr;
    // Noise and blur are optional: on null the grain keeps its last good state, at worst the plain
    // white sheet.
    if (HGLOBAL noisy = ProcessAddNoise(grain.get(), 7))
        grain.reset(noisy);
    if (HGLOBAL soft = GaussianBlurDib(grain.get(), 9, 80))
        grain.reset(soft);
    if (IsEffectCancelled())
        return nullptr;
    OwnedDib result(NewDibLike(work, Pixels::Copy));
    if (!result)
        return nullptr;
    DibAccessor target(result.get()), g(grain.get());
    if (!MultiplyByGrey(target, g))
        return nullptr;
    return result.release();
}

}  // namespace

HGLOBAL AgedPhotoEffect(HGLOBAL dib, int level) {
    if (DibAccessor(dib).BitsPerPixel() != 24)
        return nullptr;
    const int border = AgedPhotoBorder(level);
    // The order matters: the border goes on before the sepia and grain, so its white is toned and
    // grained along with the picture.
    OwnedDib working(GaussianBlurDib(dib, 5, 0));
    if (!working)
        return nullptr;
    int w, h;
    {
        // The accessor's scope ends before `working` may be replaced below.
        DibAccessor a(working.get());
        w = a.Width();
        h = a.Height();
    }
    // A border narrower than the blur's least size is left out (level 0).
    if (w > 40 && h > 40 && border >= 2) {
        if (HGLOBAL bordered = AgedBorder(working.get(), border))
            working.reset(bordered);
    }
    // A null from the border step is not taken as a stop, so cancelling is checked separately
    // here.
    if (IsEffectCancelled())
        return nullptr;
    OwnedDib sepia(AgedSepia(working.get()));
    if (!sepia)
        return nullptr;
    OwnedDib result(AgedGrain(sepia.get()));
    if (!result)
        return nullptr;
    SetEffectProgress(100);
    return result.release();
}

HGLOBAL WashToWhiteEffect(HGLOBAL dib, int level) {
    DibAccessor src(dib);
    int bits = src.BitsPerPixel();
    if (bits != 8 && bits != 24)
        return nullptr;
    const int amount = std::clamp(level, 0, 100);
    OwnedDib out(NewDibLike(src, Pixels::Copy));
    if (!out)
        return nullptr;
    DibAccessor dst(out.get());
    // Works on bytes rather than pixels, so grey and colour share one loop; the row's padding is
    // left out.
    const int bytes = dst.Width() * bits / 8, h = dst.Height();
    for (int y = 0; y < h; ++y) {
        if (IsEffectCancelled())
            return nullptr;
        if (y % 16 == 0)
            SetEffectProgress(100 * y / h);
        BYTE* p = dst.Row(y);
        // Moves each byte by `amount` percent of its distance to 255: 55 at 25 becomes 55 + 200 *
        // 25 / 100 = 105. At 0 nothing changes, at 100 all is white.
        for (int i = 0; i < bytes; ++i)
            p[i] = BYTE(std::min(255, p[i] + (255 - p[i]) * amount / 100));
    }
    SetEffectProgress(100);
    return out.release();
}

// The first pass finds the picture's own brightness range, the second whitens pixels beyond a
// threshold placed within it. The threshold thus adapts to dull pictures.
HGLOBAL HighLowKeyEffect(HGLOBAL dib, int level) {
    DibAccessor src(dib);
    int bits = src.BitsPerPixel();
    if (bits != 8 && bits != 24)
        return nullptr;
    int mode, amount;
    HighLowKeyMode(level, &mode, &amount);
    const int w = src.Width(), h = src.Height(), ch = bits / 8;
    auto brightness = [&](const BYTE* p) { return ch == 1 ? int(p[0]) : (p[0] + p[1] + p[2]) / 3; };
    // Starting from a real pixel keeps both bounds within values that occur in the picture.
    int lowest = brightness(src.Row(0)), highest = lowest;
    for (int y = 0; y < h; ++y) {
        if (IsEffectCancelled())
            return nullptr;
        if (y % 16 == 0)
            SetEffectProgress(20 * y / h);
        const BYTE* p = src.Row(y);
        for (int x = 0; x < w; ++x, p += ch) {
            int v = brightness(p);
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
    }
    // Squaring the amount makes the effect set in gently. Level 68 gives amount 51; with
    // brightness 0 to 200 the spread is 2601 * 200 / 10000 = 52 and t is 149, so 150 and up turn
    // white.
    const int spread = amount * amount * (highest - lowest) / 10000;
    // The offset of one puts t just outside the range when the spread is 0, so levels 33 and 34,
    // or a picture of one brightness, come back unchanged.
    const int t = mode == 1 ? highest - spread + 1 : lowest + spread - 1;
    OwnedDib out(NewDibLike(src, Pixels::Copy));
    if (!out)
        return nullptr;
    DibAccessor dst(out.get());
    for (int y = 0; y < h; ++y) {
        if (IsEffectCancelled())
            return nullptr;
        if (y % 16 == 0)
            SetEffectProgress(20 + 80 * y / h);
        BYTE* p = dst.Row(y);
        for (int x = 0; x < w; ++x, p += ch) {
            // Each pixel is judged before it is written, so reading from the copy gives the
            // source's brightness.
            int v = brightness(p);
            bool whiten = mode == 1 ? v > t : v < t;
            if (whiten)
                std::fill(p, p + ch, BYTE(255));
        }
    }
    SetEffectProgress(100);
    return out.release();
}
