/*
 * Builds small packed DIBs in movable global memory and reads them back one pixel at a time. The
 * solid, grey and random makers hand a pixel function to Make, which writes header, colour table
 * and rows into one block; Pixel undoes the same packing, so the two must agree on bit and channel
 * order. The comparisons rest on Pixel and the size readers, which signal an unusable block by a
 * reserved value. The caller owns the handles the makers return.
 */
#include "TestDibs.h"

#include "dib/PackedDib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

namespace pixtest {

HGLOBAL Make(int w, int h, int bits, const std::function<uint32_t(int, int)>& f) {
    const int colours = bits <= 8 ? (1 << bits) : 0;
    const int stride = DibRowBytes(w, bits);
    const size_t size = sizeof(BITMAPINFOHEADER) + size_t(colours) * 4 + size_t(stride) * size_t(h);
    // The zero fill matters: 1- and 4-bit pixels are ORed into their bytes below, and row padding
    // is not written at all.
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* base = static_cast<BYTE*>(GlobalLock(dib));
    auto* hdr = reinterpret_cast<BITMAPINFOHEADER*>(base);
    hdr->biSize = sizeof(BITMAPINFOHEADER);
    hdr->biWidth = w;
    // A positive height means bottom-up rows, so y = 0 comes first in memory and lowest in the
    // picture.
    hdr->biHeight = h;
    hdr->biPlanes = 1;
    hdr->biBitCount = WORD(bits);
    hdr->biCompression = BI_RGB;
    hdr->biClrUsed = DWORD(colours);
    hdr->biXPelsPerMeter = 3780;
    hdr->biYPelsPerMeter = 2835;
    auto* table = reinterpret_cast<RGBQUAD*>(base + sizeof(BITMAPINFOHEADER));
    for (int i = 0; i < colours; ++i) {
        // Spreads the indices over 0..255: at 4 bits index 15 gives 15 * 17 = 255.
        const int level = bits == 8 ? i : (bits == 4 ? i * 17 : i * 255);
        table[i] = RGBQUAD{BYTE(level), BYTE(level), BYTE(level), 0};
    }
    BYTE* rows = base + sizeof(BITMAPINFOHEADER) + size_t(colours) * 4;
    for (int y = 0; y < h; ++y) {
        BYTE* r = rows + size_t(y) * stride;
        for (int x = 0; x < w; ++x) {
            const uint32_t v = f(x, y);
            switch (bits) {
            case 1:
                if (v & 1)
                    r[x >> 3] |= BYTE(0x80 >> (x & 7));
                break;
            case 4:
                // Even x takes the high nibble: 0xA at x = 0 and 0x5 at x = 1 share the byte 0xA5.
                r[x >> 1] |= BYTE((x & 1) ? (v & 15) : ((v & 15) << 4));
                break;
            case 8:
                r[x] = BYTE(v);
                break;
            case 24:
                r[x * 3] = BYTE(v);
                r[x * 3 + 1] = BYTE(v >> 8);
                r[x * 3 + 2] = BYTE(v >> 16);
                break;
            case 32:
                std::memcpy(r + x * 4, &v, 4);
                break;
            }
        }
    }
    GlobalUnlock(dib);
    return dib;
}

HGLOBAL Solid(int w, int h, uint32_t rgb) {
    return Make(w, h, 24, [&](int, int) { return rgb; });
}
HGLOBAL Grey(int w, int h, int level) {
    return Make(w, h, 8, [&](int, int) { return uint32_t(level); });
}

HGLOBAL Random(int w, int h, int bits, uint32_t seed) {
    std::mt19937 rng(seed);
    // One draw per pixel, bottom row first and left to right, of which lower depths keep the low
    // bits. The standard fixes mt19937's sequence, so a seed gives the same picture everywhere.
    return Make(w, h, bits, [&](int, int) { return uint32_t(rng()); });
}

uint32_t Pixel(HGLOBAL dib, int x, int y) {
    DibView v(dib);
    if (!v || x < 0 || y < 0 || x >= v.width || y >= v.height)
        return 0xFFFFFFFFu;
    const BYTE* r = v.row(y);
    switch (v.bitCount) {
    case 1:
        return (r[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        return (x & 1) ? (r[x >> 1] & 15) : (r[x >> 1] >> 4);
    case 8:
        return r[x];
    case 24:
        return uint32_t(r[x * 3]) | uint32_t(r[x * 3 + 1]) << 8 | uint32_t(r[x * 3 + 2]) << 16;
    case 32: {
        uint32_t v32;
        std::memcpy(&v32, r + x * 4, 4);
        return v32;
    }
    default:
        return 0xFFFFFFFFu;
    }
}

int Width(HGLOBAL dib) {
    DibView v(dib);
    return v ? v.width : -1;
}
int Height(HGLOBAL dib) {
    DibView v(dib);
    return v ? v.height : -1;
}
int Bits(HGLOBAL dib) {
    DibView v(dib);
    return v ? v.bitCount : -1;
}

bool SamePixels(HGLOBAL a, HGLOBAL b) {
    // Two unusable blocks would agree on -1 throughout; the last test keeps them from counting as
    // equal.
    if (Width(a) != Width(b) || Height(a) != Height(b) || Bits(a) != Bits(b) || Width(a) < 0)
        return false;
    for (int y = 0; y < Height(a); ++y)
        for (int x = 0; x < Width(a); ++x)
            if (Pixel(a, x, y) != Pixel(b, x, y))
                return false;
    return true;
}

int MaxDifference(HGLOBAL a, HGLOBAL b) {
    if (Width(a) != Width(b) || Height(a) != Height(b) || Bits(a) != Bits(b) || Width(a) < 0)
        return -1;
    // At 32 bits the top byte is left out here, though SamePixels compares it.
    const int channels = Bits(a) >= 24 ? 3 : 1;
    int worst = 0;
    for (int y = 0; y < Height(a); ++y)
        for (int x = 0; x < Width(a); ++x) {
            const uint32_t p = Pixel(a, x, y), q = Pixel(b, x, y);
            for (int c = 0; c < channels; ++c)
                worst = std::max(worst, std::abs(int((p >> (8 * c)) & 255) - int((q >> (8 * c)) & 255)));
        }
    return worst;
}

int Count(HGLOBAL dib, const std::function<bool(uint32_t)>& pred) {
    int n = 0;
    for (int y = 0; y < Height(dib); ++y)
        for (int x = 0; x < Width(dib); ++x)
            n += pred(Pixel(dib, x, y)) ? 1 : 0;
    return n;
}

std::vector<uint8_t> Bytes(HGLOBAL dib) {
    // GlobalSize may exceed the size asked for, so the copy can end with bytes past the last row.
    std::vector<uint8_t> out(GlobalSize(dib));
    const void* p = GlobalLock(dib);
    std::memcpy(out.data(), p, out.size());
    GlobalUnlock(dib);
    return out;
}

HGLOBAL FromBytes(const std::vector<uint8_t>& bytes) {
    // A movable block of 0 bytes would lock to null; asking for at least 1 keeps empty input
    // lockable.
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, std::max<size_t>(bytes.size(), 1));
    void* p = GlobalLock(dib);
    if (!bytes.empty())
        std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(dib);
    return dib;
}

}  // namespace pixtest
