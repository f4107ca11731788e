/*
 * Builds new DIBs out of existing ones: grey and 24-bit conversions from lower or higher depths,
 * and a left-to-right mirror. Each entry point checks its source through DibView or Dib16,
 * allocates a result block, then fills it row by row in the source's row order. The source block
 * is only read, so the caller keeps it and also receives a new global handle, or null when the
 * depth is not handled or memory runs out. Sixteen-bit sources take their own route, Dib16 and
 * from16, because channel masks may stand before their rows.
 */
#include "editing/DibConvert.h"

#include "EngineInternal.h"
#include "dib/PackedDib.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

// A new DIB with a 40-byte header copied from `like` and the given depth and
// colour-table size; rows zeroed. Null when too large or out of memory.
HGLOBAL newDib(const BITMAPINFOHEADER& like, int bitCount, int colours) {
    const int w = like.biWidth, h = like.biHeight;
    // The sides are tested before the product, and the product is taken in 64 bits so that it
    // cannot wrap. A negative height, which marks a top-down DIB, is refused here as well.
    if (w <= 0 || h <= 0 || w > kDibMaxDimension || h > kDibMaxDimension || int64_t(w) * h > kDibMaxPixels)
        return nullptr;
    const SIZE_T rows = SIZE_T(DibRowBytes(w, bitCount)) * SIZE_T(h);
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + SIZE_T(colours) * 4 + rows);
    if (!dib)
        return nullptr;
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    // Only the first 40 bytes of `like` are taken, which carries over size, planes and resolution.
    // The fields set below must follow this copy, or the source's depth, compression and colour
    // count would describe the new rows.
    std::memcpy(header, &like, sizeof(BITMAPINFOHEADER));
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biBitCount = static_cast<WORD>(bitCount);
    header->biCompression = BI_RGB;
    header->biSizeImage = static_cast<DWORD>(rows);
    header->biClrUsed = static_cast<DWORD>(colours);
    header->biClrImportant = 0;
    GlobalUnlock(dib);
    return dib;
}

// Pixel `x` of a palette row.
int paletteIndex(const BYTE* row, int x, int bitCount) {
    // Leftmost pixels sit in the highest bits. With 4 bits, x = 3 is the low half of byte 1; with
    // 1 bit, x = 10 is byte 1 shifted right by 5.
    switch (bitCount) {
    case 8:
        return row[x];
    case 4:
        return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    default:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    }
}

// Lookup tables for the weighted grey sum. The weights 76, 150 and 29 add up to 255, so white
// gives 76 + 150 + 29 = 255 and black gives 0.
struct GreyShares {
    std::array<int, 256> red, green, blue;
    GreyShares() {
        for (int v = 0; v < 256; ++v) {
            // Adding 127 before the division rounds to the nearest whole share. Each share is
            // rounded on its own, so an even grey can land one level away: 4 gives 1 + 2 + 0 = 3.
            red[v] = (76 * v + 127) / 255;
            green[v] = (150 * v + 127) / 255;
            blue[v] = (29 * v + 127) / 255;
        }
    }
    int grey(int r, int g, int b) const { return std::min(255, red[r] + green[g] + blue[b]); }
};

// The used colour-table entries as a full 256-entry table: indices beyond the
// table read black.
std::array<RGBQUAD, 256> paletteOf(const DibView& view) {
    // The zeroed full-size table lets the pixel loops index it with any 8-bit value and no bounds
    // test.
    std::array<RGBQUAD, 256> table{};
    for (int i = 0; i < view.colourCount && i < 256; ++i)
        table[static_cast<size_t>(i)] = view.colours[i];
    return table;
}

// A 16-bit DIB whose rows may follow channel masks the checked view does not
// take: its header, masks and rows are checked against the block here.
struct Dib16 {
    HGLOBAL handle = nullptr;
    // Stays null until every check has passed, and is what operator bool tests. `block` is set
    // earlier, as soon as the memory is locked.
    const BITMAPINFOHEADER* header = nullptr;
    const BYTE* block = nullptr;
    const BYTE* bits = nullptr;
    int width = 0, height = 0, rowBytes = 0;

    // maskBytes: the bytes of channel masks between the header and the rows
    // when the compression is 3.
    Dib16(HGLOBAL dib, SIZE_T maskBytes) : handle(dib) {
        SIZE_T size = dib ? GlobalSize(dib) : 0;
        // A block shorter than a header is not locked at all, so the header fields can be read
        // below without a further size test.
        block = size >= sizeof(BITMAPINFOHEADER) ? static_cast<const BYTE*>(GlobalLock(dib)) : nullptr;
        if (!block)
            return;
        const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(block);
        if (h->biSize != sizeof(BITMAPINFOHEADER) || h->biBitCount != 16 || h->biPlanes != 1 || h->biWidth <= 0 ||
            h->biHeight <= 0 || h->biWidth > kDibMaxDimension || h->biHeight > kDibMaxDimension ||
            int64_t(h->biWidth) * h->biHeight > kDibMaxPixels ||
            (h->biCompression != BI_RGB && h->biCompression != BI_BITFIELDS) || h->biClrUsed > 256)
            return;
        // The rows follow the header, or the masks behind it.
        SIZE_T offset = sizeof(BITMAPINFOHEADER) + (h->biCompression == BI_BITFIELDS ? maskBytes : 0);
        const int stride = DibRowBytes(h->biWidth, 16);
        // The last row must end inside the block. This also covers the masks, as they lie before
        // the rows, so mask16 and mask32 need no test while the index stays within the `maskBytes`
        // given.
        if (offset + SIZE_T(stride) * SIZE_T(h->biHeight) > size)
            return;
        header = h;
        bits = block + offset;
        width = h->biWidth;
        height = h->biHeight;
        rowBytes = stride;
    }
    ~Dib16() {
        // Tests `block` and not `header`, since a DIB refused by the constructor's checks has been
        // locked too.
        if (block)
            GlobalUnlock(handle);
    }
    Dib16(const Dib16&) = delete;
    Dib16& operator=(const Dib16&) = delete;
    explicit operator bool() const { return header != nullptr; }
    // Row 0 is the first stored row, the bottom one, as only positive heights are accepted. The
    // two bytes are joined low byte first.
    uint16_t pixel(int row, int x) const {
        const BYTE* p = bits + SIZE_T(row) * rowBytes + SIZE_T(x) * 2;
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
    // Meaningful only when the compression is BI_BITFIELDS; otherwise these bytes already belong
    // to the rows.
    uint32_t mask32(int i) const {
        uint32_t m = 0;
        std::memcpy(&m, block + sizeof(BITMAPINFOHEADER) + SIZE_T(i) * 4, 4);
        return m;
    }
    uint16_t mask16(int i) const {
        uint16_t m = 0;
        std::memcpy(&m, block + sizeof(BITMAPINFOHEADER) + SIZE_T(i) * 2, 2);
        return m;
    }
};

// A 24-bit DIB of the 16-bit one, each pixel through `convert`, which fills
// blue, green and red.
template <class Convert>
HGLOBAL from16(const Dib16& source, Convert convert) {
    // The 16-bit header serves as the pattern; newDib overwrites its depth and compression and
    // leaves no masks before the 24-bit rows.
    HGLOBAL out = newDib(*source.header, 24, 0);
    if (!out)
        return nullptr;
    DibView target(out);
    for (int y = 0; y < source.height; ++y) {
        BYTE* row = target.row(y);
        for (int x = 0; x < source.width; ++x)
            convert(source.pixel(y, x), row + x * 3);
    }
    return out;
}

}  // namespace

HGLOBAL ConvertDibToGray8(HGLOBAL dib) {
    DibView source(dib);
    if (!source || (source.bitCount != 24 && source.bitCount != 8 && source.bitCount != 4 && source.bitCount != 1))
        return nullptr;
    WaitCursor wait;
    HGLOBAL out = newDib(*source.header, 8, 256);
    if (!out)
        return nullptr;
    // Built once, on the first conversion that gets this far, and shared by later calls.
    static const GreyShares shares;
    DibView target(out);
    // An even grey ramp: the index of a pixel is its brightness. An 8-bit source is therefore
    // remapped too, since its own colour table may be in any order.
    for (int i = 0; i < 256; ++i)
        target.colours[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    std::array<BYTE, 256> greys{};
    // With a colour table the grey of each index is worked out once here, so the pixel loop needs
    // only a lookup.
    if (source.bitCount != 24) {
        std::array<RGBQUAD, 256> palette = paletteOf(source);
        for (int i = 0; i < 256; ++i)
            greys[static_cast<size_t>(i)] = static_cast<BYTE>(
                shares.grey(palette[static_cast<size_t>(i)].rgbRed, palette[static_cast<size_t>(i)].rgbGreen,
                            palette[static_cast<size_t>(i)].rgbBlue));
    }
    for (int y = 0; y < source.height; ++y) {
        const BYTE* in = source.row(y);
        BYTE* row = target.row(y);
        for (int x = 0; x < source.width; ++x)
            row[x] = source.bitCount == 24
                         ? static_cast<BYTE>(shares.grey(in[x * 3 + 2], in[x * 3 + 1], in[x * 3]))
                         : greys[static_cast<size_t>(paletteIndex(in, x, source.bitCount))];
    }
    return out;
}

HGLOBAL ConvertDibTo24(HGLOBAL dib) {
    {
        // The inner scope ends this view before Dib16 looks at the same block. Sources of 24 or 32
        // bits match neither route and give null.
        DibView source(dib);
        if (source && (source.bitCount == 8 || source.bitCount == 4 || source.bitCount == 1)) {
            WaitCursor wait;
            HGLOBAL out = newDib(*source.header, 24, 0);
            if (!out)
                return nullptr;
            std::array<RGBQUAD, 256> palette = paletteOf(source);
            DibView target(out);
            for (int y = 0; y < source.height; ++y) {
                const BYTE* in = source.row(y);
                BYTE* row = target.row(y);
                for (int x = 0; x < source.width; ++x) {
                    const RGBQUAD& c = palette[static_cast<size_t>(paletteIndex(in, x, source.bitCount))];
                    row[x * 3] = c.rgbBlue;
                    row[x * 3 + 1] = c.rgbGreen;
                    row[x * 3 + 2] = c.rgbRed;
                }
            }
            return out;
        }
    }
    // The 16-bit path: with compression 3, three 16-bit masks behind the header
    // tell 5-6-5 from 5-5-5.
    Dib16 source(dib, 6);
    if (!source || source.header->biClrUsed == 256)
        return nullptr;
    bool wide = false;  // green in six bits
    if (source.header->biCompression == BI_BITFIELDS) {
        // The masks come in the order blue, green, red. 0x1F with 0x7E0, or 0xF800 as the third
        // mask alone, selects 5-6-5; otherwise all three must spell 5-5-5.
        uint16_t m0 = source.mask16(0), m1 = source.mask16(1), m2 = source.mask16(2);
        if ((m0 == 0x1F && m1 == 0x7E0) || m2 == 0xF800)
            wide = true;
        else if (!(m0 == 0x1F && m1 == 0x3E0 && m2 == 0x7C00))
            return nullptr;
    }
    WaitCursor wait;
    return from16(source, [wide](uint16_t v, BYTE* out) {
        // Channels are moved to the top of the byte and the low bits stay zero, so full blue is 31
        // << 3 = 248 and full six-bit green is 0x7E0 >> 3 = 252. ConvertDib16To24Masks stretches
        // to 255 instead.
        out[0] = static_cast<BYTE>((v & 0x1F) << 3);
        out[1] = static_cast<BYTE>(wide ? (v & 0x7E0) >> 3 : (v & 0x3E0) >> 2);
        out[2] = static_cast<BYTE>(wide ? (v & 0xF800) >> 8 : (v & 0x7C00) >> 7);
    });
}

HGLOBAL ConvertDib32To24(HGLOBAL dib) {
    DibView source(dib);
    if (!source || source.bitCount != 32)
        return nullptr;
    WaitCursor wait;
    HGLOBAL out = newDib(*source.header, 24, 0);
    if (!out)
        return nullptr;
    DibView target(out);
    for (int y = 0; y < source.height; ++y) {
        const BYTE* in = source.row(y);
        BYTE* row = target.row(y);
        // The first three bytes of each pixel are copied as they stand and the fourth is dropped
        // without any blending.
        for (int x = 0; x < source.width; ++x)
            std::memcpy(row + x * 3, in + x * 4, 3);
    }
    return out;
}

HGLOBAL ConvertDib16To24Masks(HGLOBAL dib) {
    // Twelve bytes are three 32-bit masks, unlike the three 16-bit ones ConvertDibTo24 reads.
    Dib16 source(dib, 12);
    if (!source)
        return nullptr;
    // Red, green and blue of 5-5-5, which hold when the header announces no masks.
    uint32_t masks[3] = {0x7C00, 0x3E0, 0x1F};
    if (source.header->biCompression == BI_BITFIELDS)
        for (int i = 0; i < 3; ++i)
            masks[i] = source.mask32(i);
    struct Channel {
        int shift = 0, width = 0;
    } channels[3];
    for (int i = 0; i < 3; ++i) {
        // A mask past the pixel's 16 bits, or none, names no channel.
        if (masks[i] == 0 || masks[i] > 0xFFFF)
            return nullptr;
        // The mask's lowest set bit gives the shift and its number of set bits the width, which
        // describes a mask whose bits are adjacent. For 0x7E0 that is shift 5 and width 6.
        channels[i].shift = std::countr_zero(masks[i]);
        channels[i].width = std::popcount(masks[i] >> channels[i].shift);
    }
    auto widen = [](uint32_t value, const Channel& c) {
        uint32_t bits = (value >> c.shift) & ((1u << c.width) - 1);
        // A narrow channel moves up to the top of the byte; one wider than 8 bits keeps its
        // highest eight.
        uint32_t top = c.width <= 8 ? (bits << (8 - c.width)) & 0xFF : bits >> (c.width - 8);
        // The top bits are repeated below to fill the gap, so full intensity reaches 255: a 5-bit
        // 31 becomes 248, and 248 | 7 = 255. From 8 bits up the shift yields zero and nothing
        // changes.
        return static_cast<BYTE>((top | (top >> c.width)) & 0xFF);
    };
    WaitCursor wait;
    return from16(source, [&](uint16_t v, BYTE* out) {
        out[2] = widen(v & masks[0], channels[0]);
        out[1] = widen(v & masks[1], channels[1]);
        out[0] = widen(v & masks[2], channels[2]);
    });
}

HGLOBAL MirrorDib(HGLOBAL dib) {
    DibView source(dib);
    if (!source || (source.bitCount != 24 && source.bitCount != 8 && source.bitCount != 4 && source.bitCount != 1))
        return nullptr;
    WaitCursor wait;
    const SIZE_T bytes = GlobalSize(dib);
    HGLOBAL out = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!out)
        return nullptr;
    {
        void* to = GlobalLock(out);
        // The whole block is copied first, so the header and colour table keep their place and
        // only the rows have to be rewritten.
        std::memcpy(to, source.header, bytes);
        GlobalUnlock(out);
    }
    DibView target(out);
    const int w = source.width;
    for (int y = 0; y < source.height; ++y) {
        const BYTE* in = source.row(y);
        BYTE* row = target.row(y);
        // The copied pixels must go, because the 4- and 1-bit cases below only OR bits into the
        // row.
        std::memset(row, 0, static_cast<size_t>(target.rowBytes));
        for (int x = 0; x < w; ++x) {
            const int from = w - 1 - x;
            switch (source.bitCount) {
            case 24:
                std::memcpy(row + x * 3, in + from * 3, 3);
                break;
            case 8:
                row[x] = in[from];
                break;
            case 4: {
                int v = paletteIndex(in, from, 4);
                row[x >> 1] = static_cast<BYTE>(row[x >> 1] | ((x & 1) ? v : v << 4));
                break;
            }
            default:
                // Clear pixels need no write in the zeroed row. In a row 10 wide, x = 0 reads bit
                // 0x40 of byte 1 and sets bit 0x80 of byte 0.
                if (paletteIndex(in, from, 1))
                    row[x >> 3] = static_cast<BYTE>(row[x >> 3] | (0x80 >> (x & 7)));
            }
        }
    }
    return out;
}
