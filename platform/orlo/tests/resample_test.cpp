// The filtered resample against a direct two-pass reference: whole float
// intermediate, one weight list per position, libm rounding. Both must give
// the same bytes.
#include "Image.h"
#include "orlo/OrloDLL.h"

#include "win32/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using namespace orlo;

namespace {

// One output position's share of the source. weights[k] belongs to source index first + k, so the
// indices run on without gaps and the start alone is stored.
struct RefTap {
    int first = 0;
    std::vector<float> weights;
};

// Maps each of dst positions to the source pixels it draws on. Shrinking weighs by overlap: for 3
// to 2 the scale is 1.5, so output 0 covers 0 to 1.5 with overlaps 1 and 0.5, which become 2/3 and
// 1/3, and output 1 starts at source 1 with 1/3 and 2/3.
std::vector<RefTap> refTaps(int src, int dst) {
    std::vector<RefTap> t(static_cast<size_t>(dst));
    double scale = double(src) / dst;
    for (int i = 0; i < dst; ++i) {
        RefTap& tap = t[size_t(i)];
        if (scale > 1.0) {
            double a = i * scale, b = (i + 1) * scale;
            // ceil(b) - 1 leaves out a pixel that merely touches the end of the span, and the min
            // keeps a b that rounds past the last pixel from indexing beyond the row.
            int first = int(std::floor(a)), last = std::min(src - 1, int(std::ceil(b)) - 1);
            tap.first = first;
            double sum = 0;
            for (int s = first; s <= last; ++s) {
                double w = std::min<double>(b, s + 1) - std::max<double>(a, s);
                tap.weights.push_back(float(w));
                sum += w;
            }
            // Weights summing to one keep a flat area at its value. The division is done in double
            // and narrowed once, which matters because the comparison is byte for byte.
            for (float& w : tap.weights) w = float(w / sum);
        } else {
            // Growing maps pixel centres and blends two neighbours; the clamp repeats the edge
            // pixel. For 2 to 4 the scale is 0.5: output 0 lands at -0.25 and becomes 0, output 1
            // lands at 0.25 and takes 0.75 and 0.25.
            double c = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(src - 1));
            int f = int(std::floor(c));
            double frac = c - f;
            tap.first = f;
            // The second tap exists only when there is a next pixel and a fraction to give it. An
            // unchanged size has c equal to i, so each pixel is copied with weight 1.
            tap.weights = (f + 1 < src && frac > 0) ? std::vector<float>{float(1 - frac), float(frac)}
                                                    : std::vector<float>{1.0f};
        }
    }
    return t;
}

Image reference(const Image& src, int width, int height) {
    // Palette indices cannot be averaged as colours. Only an 8-bit picture whose palette is the
    // grey ramp stays one channel, since there index and brightness agree; the other palettes are
    // turned into true colour first.
    bool grey = src.bits == 8 && isGreyRamp(src.palette);
    Image im = (grey || src.bits == 24) ? src : toTrueColor(src);
    int ch = grey ? 1 : 3;
    auto tx = refTaps(im.width, width), ty = refTaps(im.height, height);
    // Holds the horizontal pass: new width, old height. It keeps the fractions, so a value is
    // rounded once, at the end of the vertical pass.
    std::vector<float> mid(size_t(width) * size_t(im.height) * size_t(ch));
    for (int y = 0; y < im.height; ++y) {
        const uint8_t* s = im.row(y);
        float* m = mid.data() + size_t(y) * size_t(width) * size_t(ch);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < ch; ++c) {
                float acc = 0;
                const RefTap& t = tx[size_t(x)];
                for (size_t k = 0; k < t.weights.size(); ++k) acc += t.weights[k] * s[(t.first + int(k)) * ch + c];
                m[x * ch + c] = acc;
            }
    }
    Image out = *makeImage(width, height, grey ? 8 : 24);
    for (int y = 0; y < height; ++y) {
        const RefTap& t = ty[size_t(y)];
        for (int x = 0; x < width * ch; ++x) {
            float acc = 0;
            for (size_t k = 0; k < t.weights.size(); ++k)
                acc += t.weights[k] * mid[size_t(t.first + int(k)) * size_t(width) * size_t(ch) + size_t(x)];
            // lround takes halves away from zero, so 127.5 becomes 128. The clamp comes before
            // narrowing, where 256 would wrap to 0.
            out.row(y)[x] = uint8_t(std::clamp(int(std::lround(acc)), 0, 255));
        }
    }
    return out;
}

Image noise(int w, int h, int bits, uint32_t seed) {
    Image im = *makeImage(w, h, bits);
    if (bits == 8) im.palette = greyPalette();
    // These 16 colours go behind whatever entries makeImage has set, which is why the packed DIB
    // test takes 16 off the front before packing.
    if (bits == 4)
        for (int i = 0; i < 16; ++i) im.palette.push_back(Rgb{uint8_t(i * 16), uint8_t(255 - i * 9), uint8_t(i * 5)});
    std::mt19937 rng(seed);
    // Runs of the extremes as well as noise, so clamping at 0 and 255 and
    // exact halves are reached.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (bits == 4) {
                im.setIndex(x, y, int(rng() % 16));
                continue;
            }
            uint8_t* p = im.row(y) + size_t(x) * size_t(bits / 8);
            for (int c = 0; c < bits / 8; ++c) {
                // One case in eight is 0, one is 255, one follows a checkerboard of 0 and 255, and
                // the other five take a fresh random byte.
                const uint32_t r = rng() % 8;
                p[c] = r == 0 ? 0 : r == 1 ? 255 : r == 2 ? uint8_t((x + y) & 1 ? 255 : 0) : uint8_t(rng());
            }
        }
    return im;
}

// A packed DIB of the picture in a movable block, its rows top-down when asked.
HGLOBAL blockOfPicture(const Image& im, bool topDown) {
    Bytes bytes = packDib(im);
    if (topDown) {
        // The height sits at byte 8 of the header, and a negative one marks rows stored from the
        // top. Changing the sign alone would turn the picture over, so the rows are swapped as
        // well.
        const int32_t h = -im.height;
        std::memcpy(bytes.data() + 8, &h, 4);
        // The pixels come last, so taking their size off the total gives the length of header and
        // colour table at any depth.
        const size_t head = bytes.size() - size_t(im.stride()) * size_t(im.height), stride = size_t(im.stride());
        // Swaps pairs from the outside in: with 5 rows, 0 with 4 and 1 with 3, while the middle
        // row stays.
        for (int y = 0; y < im.height / 2; ++y)
            std::swap_ranges(bytes.begin() + ptrdiff_t(head + size_t(y) * stride),
                             bytes.begin() + ptrdiff_t(head + size_t(y + 1) * stride),
                             bytes.begin() + ptrdiff_t(head + size_t(im.height - 1 - y) * stride));
    }
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

struct Case {
    // Source width and height, then the wanted width and height.
    int sw, sh, dw, dh;
};
const Case kCases[] = {
    {1, 1, 1, 1},     {1, 1, 7, 5},    {7, 5, 1, 1},     {2, 1, 1, 1},     {600, 400, 300, 200},
    {601, 401, 300, 200}, {37, 23, 19, 11}, {37, 23, 74, 46}, {37, 23, 111, 7}, {5, 300, 3, 1},
    {300, 5, 1, 299}, {1000, 3, 7, 3},  {13, 17, 13, 18}, {64, 64, 63, 65}, {999, 17, 10, 17},
};

}  // namespace

// The block the DIB call answers, byte for byte (header, grey table, row
// padding, resolution), is the reference's picture packed, whichever way the
// source's rows run and whether they are read in place or converted first.
TEST(OrloResample, DibCallGivesThePackedReference) {
    uint32_t seed = 100;
    for (int bits : {24, 8, 4})
        for (bool topDown : {false, true})
            for (const Case& c : kCases) {
                Image src = noise(c.sw, c.sh, bits, seed++);
                // The resolution differs with the source size, so a constant or a dropped value in
                // the answered block shows up.
                src.resX = 2835 + c.sw, src.resY = 3780 + c.sh;
                // A 4-bit file holds 16 entries: the coloured ones.
                if (bits == 4) src.palette.erase(src.palette.begin(), src.palette.begin() + 16);
                HGLOBAL dib = blockOfPicture(src, topDown);
                HGLOBAL out = OrloDibResampleHQ(dib, c.dw, c.dh);
                ASSERT_NE(out, nullptr);
                // The reference is made from the source before its rows were turned, so both row
                // orders must lead to the same block.
                Image plain = reference(src, c.dw, c.dh);
                plain.resX = src.resX, plain.resY = src.resY;
                const Bytes want = packDib(plain);
                const auto* got = static_cast<const uint8_t*>(GlobalLock(out));
                // The sizes are compared first, so memcmp does not read past a shorter block.
                EXPECT_TRUE(GlobalSize(out) == want.size() && std::memcmp(got, want.data(), want.size()) == 0)
                    << bits << "-bit " << (topDown ? "top-down " : "") << c.sw << "x" << c.sh << " -> " << c.dw
                    << "x" << c.dh;
                GlobalUnlock(out);
                GlobalFree(out);
                GlobalFree(dib);
            }
}

TEST(OrloResample, FilteredMatchesTwoPassReference) {
    uint32_t seed = 1;
    for (int bits : {24, 8, 4})
        for (const Case& c : kCases) {
            const Image src = noise(c.sw, c.sh, bits, seed++);
            const Image fast = resampleFiltered(src, c.dw, c.dh), plain = reference(src, c.dw, c.dh);
            // Depth and size must agree before the pixel comparison says anything; a 4-bit source
            // comes out at 24 bits in the reference.
            ASSERT_EQ(fast.bits, plain.bits);
            ASSERT_EQ(fast.width, c.dw);
            ASSERT_EQ(fast.height, c.dh);
            EXPECT_EQ(fast.pixels, plain.pixels)
                << bits << "-bit " << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
        }
}
