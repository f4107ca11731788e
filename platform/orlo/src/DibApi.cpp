// Memory and DIB calls.
#include "Memory.h"

#include "win32/memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace orlo;

namespace {

// Fill values of a new DIB: the colour itself, or its grey / nearest index.
uint8_t greyOf(COLORREF c) {
    // The weights add up to 1000 and the 500 rounds to nearest: white gives 255, pure red 76.
    return uint8_t((299 * GetRValue(c) + 587 * GetGValue(c) + 114 * GetBValue(c) + 500) / 1000);
}

// Unpacks the block, insists on the given depth and packs the widened picture into a new block.
// The source is not freed, and null means an unreadable block or another depth.
HGLOBAL convertFrom(HGLOBAL dib, int bits) {
    auto im = imageOf(dib);
    if (!im || im->bits != bits) return nullptr;
    return dibOf(toTrueColor(*im));
}

}  // namespace

extern "C" {

HGLOBAL BrxMemAlloc(UINT flags, SIZE_T size) { return GlobalAlloc(flags, size); }
void* BrxMemLock(HGLOBAL block) { return block ? GlobalLock(block) : nullptr; }
BOOL BrxMemUnlock(HGLOBAL block) { return block ? GlobalUnlock(block) : FALSE; }
// Passes on GlobalFree's answer, which is null on success, so a null block looks like a successful
// free.
HGLOBAL BrxMemFree(HGLOBAL block) { return block ? GlobalFree(block) : nullptr; }

// Reads a bare header with no length to check against, so the caller must supply at least 12 bytes
// for a core header and 36 for an info header. The fields are copied out because the pointer may
// be unaligned.
int DibNumColors(const void* header) {
    if (!header) return 0;
    auto h = static_cast<const uint8_t*>(header);
    uint32_t size;
    std::memcpy(&size, h, 4);
    uint16_t bits;
    if (size == 12) {
        std::memcpy(&bits, h + 10, 2);
    } else {
        std::memcpy(&bits, h + 14, 2);
        uint32_t used;
        std::memcpy(&used, h + 32, 4);
        // A count in the header takes precedence over the depth: 8 bits with 16 colours used gives
        // 16.
        if (bits <= 8 && used) return int(used);
    }
    switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

int OrloDibPaletteSize(const void* header) {
    if (!header) return 0;
    uint32_t size;
    std::memcpy(&size, header, 4);
    // Core headers hold 3-byte entries and the others 4-byte ones, so 256 colours take 768 or 1024
    // bytes.
    return DibNumColors(header) * (size == 12 ? 3 : 4);
}

// Note the order of the results: height comes before width. Either pointer may be null, and
// neither is written when the block is not a layered image.
int GetLayeredImageSize(HGLOBAL image, int* height, int* width) {
    Locked l(image);
    auto* doc = as<LayeredImage>(l);
    if (!doc) return 0;
    if (height) *height = doc->height;
    if (width) *width = doc->width;
    return 1;
}

HGLOBAL OrloDibNew(int width, int height, int bits, int resolution, COLORREF fill) {
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24) return nullptr;
    auto im = makeImage(width, height, bits);
    if (!im) return nullptr;
    // Index 1 is white, which is why a light fill below sets all bits to one.
    if (bits == 1) im->palette = {Rgb{0, 0, 0, 0}, Rgb{255, 255, 255, 0}};
    // Dots per inch to pixels per metre: 300 becomes 11811. Zero or a negative resolution is
    // stored as 0.
    int32_t ppm = resolution > 0 ? int32_t(std::lround(resolution * 10000.0 / 254.0)) : 0;
    im->resX = im->resY = ppm;
    uint8_t grey = greyOf(fill);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = im->row(y);
        switch (bits) {
        case 1: std::memset(row, grey >= 128 ? 0xFF : 0, size_t(im->stride())); break;
        // Two pixels share a byte, so the 4-bit index is repeated in both halves: grey 200 gives
        // index 12 and the byte 0xCC.
        case 4: std::memset(row, (grey >> 4) * 0x11, size_t(im->stride())); break;
        // The grey value itself is the index. No palette is set here for 8 bits, so the fill
        // relies on the one makeImage supplies.
        case 8: std::memset(row, grey, size_t(im->stride())); break;
        case 16: {
            // Five bits per channel with red on top: RGB(255, 128, 0) gives 31, 16 and 0, which is
            // 0x7E00. It is stored low byte first.
            uint16_t v = uint16_t((GetRValue(fill) >> 3) << 10 | (GetGValue(fill) >> 3) << 5 | (GetBValue(fill) >> 3));
            for (int x = 0; x < width; ++x) {
                row[2 * x] = uint8_t(v);
                row[2 * x + 1] = uint8_t(v >> 8);
            }
            break;
        }
        default:
            for (int x = 0; x < width; ++x) {
                row[3 * x] = GetBValue(fill);
                row[3 * x + 1] = GetGValue(fill);
                row[3 * x + 2] = GetRValue(fill);
            }
        }
    }
    // The ramp gives the indices from grey >> 4 their matching shades.
    if (bits == 4) im->palette = greyPalette(16);
    return dibOf(*im);
}

// Answers the height without its sign, or 0 on failure, and reads the header alone without
// unpacking pixels. Twelve bytes are enough for the size fields of either header kind.
int OrloDibGetSize(HGLOBAL dib, int* width, int* height) {
    Locked l(dib);
    if (!l || l.size < 12) return 0;
    int32_t w, h;
    uint32_t hs;
    std::memcpy(&hs, l.data, 4);
    if (hs == 12) {
        uint16_t w16, h16;
        std::memcpy(&w16, l.data + 4, 2);
        std::memcpy(&h16, l.data + 6, 2);
        w = w16;
        // Core widths are unsigned but the height is taken as signed, as readBmp does.
        h = int16_t(h16);
    } else {
        if (l.size < 12) return 0;
        std::memcpy(&w, l.data + 4, 4);
        std::memcpy(&h, l.data + 8, 4);
    }
    h = h < 0 ? -h : h;
    if (width) *width = w;
    if (height) *height = h;
    return h;
}

int OrloDibGetInfo(HGLOBAL dib, OrloDibInfo* info) {
    if (!info) return 0;
    Locked l(dib);
    if (!l) return 0;
    // Unpacking doubles as validation: the header is read, and info filled in, only after it
    // succeeds. On failure info is left untouched.
    auto im = unpackDib(std::span<const uint8_t>(l.data, l.size));
    if (!im) return 0;
    uint16_t bits = 0;
    uint32_t hs;
    std::memcpy(&hs, l.data, 4);
    // The depth comes from the block because a 32-bit one unpacks as 24 bits; the row size below
    // has to match the stored rows.
    std::memcpy(&bits, l.data + (hs == 12 ? 10 : 14), 2);
    info->width = im->width;
    info->height = im->height;
    info->bitCount = bits;
    info->type = dibType(*im);
    info->colors = DibNumColors(l.data);
    info->rowBytes = rowBytesFor(im->width, bits);
    info->resX = im->resX;
    info->resY = im->resY;
    info->bytes = uint32_t(l.size);
    return 1;
}

int OrloDibGetType(HGLOBAL dib) {
    auto im = imageOf(dib);
    if (!im) return ORLO_DIB_INVALID;
    // 32-bit blocks unpack as 24 bits; report what the block holds.
    Locked l(dib);
    uint32_t hs = 0;
    uint16_t bits = 0;
    std::memcpy(&hs, l.data, 4);
    std::memcpy(&bits, l.data + (hs == 12 ? 10 : 14), 2);
    // These depths must be answered from the header first, since dibType sees only the unpacked
    // picture, whose depth can differ.
    if (bits == 32) return ORLO_DIB_TRUECOLOR32;
    if (bits == 16) return ORLO_DIB_HIGHCOLOR16;
    return dibType(*im);
}

HGLOBAL OrloDibConvert1BitToTrueColor(HGLOBAL dib) { return convertFrom(dib, 1); }
HGLOBAL OrloDibConvert4BitToTrueColor(HGLOBAL dib) { return convertFrom(dib, 4); }
HGLOBAL OrloDibConvert8BitToTrueColor(HGLOBAL dib) { return convertFrom(dib, 8); }

HGLOBAL OrloDibConvert16BitToTrueColor(HGLOBAL dib) {
    // Bit-field 16-bit blocks unpack straight to 24 bits; plain ones as 5-5-5.
    auto im = imageOf(dib);
    // The header's depth is tested rather than the picture's: a bit-field block already unpacked
    // to 24 bits would fail the test in convertFrom.
    if (!im || OrloDibGetType(dib) != ORLO_DIB_HIGHCOLOR16) return nullptr;
    return dibOf(toTrueColor(*im));
}

HGLOBAL OrloDibConvertTrueColorToGrayScale(HGLOBAL dib) {
    auto im = imageOf(dib);
    return im ? dibOf(toGrey(*im)) : nullptr;
}

HGLOBAL OrloDibConvertGrayScaleTo1Bit(HGLOBAL dib, int threshold) {
    auto im = imageOf(dib);
    if (!im || im->bits != 8) return nullptr;
    return dibOf(toMono(*im, threshold));
}

// Copies the block byte for byte without unpacking it, so header, palette and pixel format stay as
// they are.
HGLOBAL OrloDibDuplicate(HGLOBAL dib) {
    Locked l(dib);
    if (!l) return nullptr;
    return blockOf(std::span<const uint8_t>(l.data, l.size));
}

HGLOBAL OrloDibCrop(HGLOBAL dib, int x, int y, int width, int height) {
    auto im = imageOf(dib);
    if (!im) return nullptr;
    auto part = crop(*im, x, y, width, height);
    return part ? dibOf(*part) : nullptr;
}

// The last argument is ignored; sampling is always nearest-pixel.
HGLOBAL OrloDibResample(HGLOBAL dib, int width, int height, int) {
    auto im = imageOf(dib);
    if (!im || !sizeAllowed(width, height)) return nullptr;
    return dibOf(resampleNearest(*im, width, height));
}

// Takes one of two routes: 24-bit and grey-ramp blocks are resampled in place, and whatever
// rowsInPlace does not offer in those forms is unpacked and repacked at the end.
HGLOBAL OrloDibResampleHQ(HGLOBAL dib, int width, int height) {
    if (!sizeAllowed(width, height)) return nullptr;
    {
        // Grey and 24-bit rows are read in place and resampled straight into
        // the new block: neither the source nor the result is copied whole.
        Locked source(dib);
        auto rows = rowsInPlace(source);
        if (rows && (rows->bits == 24 || rows->greyRamp)) {
            const bool grey = rows->bits == 8;
            const RowsView view{rows->width, rows->height, grey, rows->resX, rows->resY, rows->top, rows->step};
            const int bits = grey ? 8 : 24;
            const std::vector<Rgb> palette = grey ? greyPalette() : std::vector<Rgb>{};
            const size_t stride = size_t(rowBytesFor(width, bits));
            // The size has to cover exactly what is written below: a grey 100 x 50 result takes 40
            // + 1024 + 5000 = 6064 bytes. The block starts uncleared, so nothing may count on
            // zeros in it.
            HGLOBAL out = newUnclearedBlock(40 + palette.size() * 4 + stride * size_t(height));
            Locked o(out);
            if (!o) {
                // The block has no other owner yet, so it must be released here when it cannot be
                // locked.
                freeBlock(out);
                return nullptr;
            }
            const size_t head = writeDibHead(o.data, width, height, bits, palette, rows->resX, rows->resY);
            resampleFilteredInto(view, width, height, o.data + head, ptrdiff_t(stride));
            return out;
        }
    }
    auto im = imageOf(dib);
    if (!im || !sizeAllowed(width, height)) return nullptr;
    return dibOf(resampleFiltered(*im, width, height));
}

}  // extern "C"
