// Clipboard pictures: packed DIBs to and from PNG and BMP files.
#include "clipboard_p.h"

#include "win32/gdi.h"
#include "win32/structs.h"

#include <cstring>
#include <optional>
#include <png.h>

namespace lh::win32 {

namespace {

// Converts clipboard pictures between packed DIBs, PNG and BMP file bytes, DIBs with a 124-byte
// header and GDI bitmaps. Whatever takes a DIB or a BMP file first runs layoutOf, which checks the
// header against the byte count and yields offsets, stride and masks, and the pixels are then
// found through that layout. rgbaOf decodes them for the PNG writer, while the DIB and BMP
// conversions copy palette and pixel bytes unchanged. Failure is answered with an empty vector or
// a null bitmap, and no state is kept between calls.
constexpr DWORD kBiRgb = 0, kBiBitfields = 3;

// Offsets count from the first byte of the DIB. The height is positive here, with the row
// direction kept in bottomUp, and the masks stay zero for depths other than 16 and 32.
struct DibLayout {
    int width, height;
    bool bottomUp;
    int bpp;
    std::size_t paletteOffset, paletteEntries, pixelOffset, stride;
    uint32_t masks[3];
};

uint32_t get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// Returns a layout only when header, masks, colour table and all rows lie within size bytes, so
// callers can index the DIB without range checks of their own. Each read comes after the size test
// that covers it.
std::optional<DibLayout> layoutOf(const uint8_t* dib, std::size_t size) {
    if (!dib || size < sizeof(BITMAPINFOHEADER))
        return std::nullopt;
    // The header is copied out because the bytes may not be aligned for the struct.
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib, sizeof h);
    if ((h.biSize != 40 && h.biSize != 108 && h.biSize != 124) || h.biSize > size || h.biPlanes != 1)
        return std::nullopt;
    DibLayout l{};
    l.bpp = h.biBitCount;
    if (l.bpp != 1 && l.bpp != 4 && l.bpp != 8 && l.bpp != 16 && l.bpp != 24 && l.bpp != 32)
        return std::nullopt;
    bool bitfields = h.biCompression == kBiBitfields;
    if (h.biCompression != kBiRgb && !(bitfields && (l.bpp == 16 || l.bpp == 32)))
        return std::nullopt;
    // Widened to 64 bits before the sign is dropped: the lowest 32-bit height has no positive
    // counterpart in 32 bits.
    int64_t height = h.biHeight;
    l.width = h.biWidth;
    l.bottomUp = height > 0;
    height = height < 0 ? -height : height;
    if (l.width <= 0 || l.width > kMaxClipboardImageSide || height <= 0 || height > kMaxClipboardImageSide ||
        uint64_t(l.width) * uint64_t(height) > kMaxClipboardImagePixels)
        return std::nullopt;
    l.height = static_cast<int>(height);
    std::size_t at = h.biSize;
    // The masks start at byte 40 in either case. After a 40-byte header they are 12 extra bytes
    // that push the palette back; in the 108 and 124-byte headers they are fields, so nothing is
    // added.
    if (bitfields) {
        if (h.biSize == 40) {
            if (size < at + 12)
                return std::nullopt;
            at += 12;
        }
        for (int i = 0; i < 3; ++i)
            l.masks[i] = get32(dib + 40 + 4 * i);
    } else if (l.bpp == 16) {
        l.masks[0] = 0x7C00, l.masks[1] = 0x03E0, l.masks[2] = 0x001F;
    } else if (l.bpp == 32) {
        l.masks[0] = 0xFF0000, l.masks[1] = 0xFF00, l.masks[2] = 0xFF;
    }
    // A zero biClrUsed means the full table for indexed depths, so 4 bits give 16 entries. Above 8
    // bits the pixels do not use a table, but one that is declared must still be skipped to reach
    // them.
    l.paletteEntries = l.bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << l.bpp)) : h.biClrUsed;
    if (l.paletteEntries > 256 || (l.bpp <= 8 && l.paletteEntries == 0))
        return std::nullopt;
    l.paletteOffset = at;
    l.pixelOffset = at + l.paletteEntries * 4;
    // Rows are padded to whole 32-bit units: 3 pixels of 24 bits are 72 bits, which round up to 3
    // units or 12 bytes.
    l.stride = ((static_cast<std::size_t>(l.width) * l.bpp + 31) / 32) * 4;
    // The offset is tested first so that the subtraction cannot wrap below zero.
    if (l.pixelOffset > size || l.stride * static_cast<std::size_t>(l.height) > size - l.pixelOffset)
        return std::nullopt;
    return l;
}

// One channel of a masked pixel, scaled to 8 bits.
uint8_t channel(uint32_t v, uint32_t mask) {
    // Without this exit the loop below would never find a set bit and would not end.
    if (!mask)
        return 0;
    int shift = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        v >>= 1;
        ++shift;
    }
    // After the shifts the mask is also the channel's largest value. Adding half of it rounds to
    // nearest: with mask 0x7C00 a value of 16 out of 31 gives (4080 + 15) / 31 = 132, and 31 gives
    // 255.
    uint32_t bits = v & mask, max = mask;
    return static_cast<uint8_t>((bits * 255 + max / 2) / max);
}

// RGBA rows, top row first.
std::vector<uint8_t> rgbaOf(const uint8_t* dib, const DibLayout& l, bool& hasAlpha) {
    std::vector<uint8_t> out(static_cast<std::size_t>(l.width) * l.height * 4);
    const uint8_t* palette = dib + l.paletteOffset;
    bool anyAlpha = false;
    for (int y = 0; y < l.height; ++y) {
        // Output row 0 of a bottom-up picture of 3 rows comes from stored row 2.
        int row = l.bottomUp ? l.height - 1 - y : y;
        const uint8_t* src = dib + l.pixelOffset + static_cast<std::size_t>(row) * l.stride;
        uint8_t* dst = out.data() + static_cast<std::size_t>(y) * l.width * 4;
        for (int x = 0; x < l.width; ++x, dst += 4) {
            uint32_t index = 0;
            switch (l.bpp) {
            // The leftmost pixel sits in the highest bit, so x = 10 reads bit 5 of byte 1. The
            // 4-bit case likewise takes the high half of the byte for even x.
            case 1: index = (src[x / 8] >> (7 - x % 8)) & 1; break;
            case 4: index = x % 2 ? src[x / 2] & 15 : src[x / 2] >> 4; break;
            case 8: index = src[x]; break;
            // Direct-colour cases end with continue, which goes on to the next pixel and skips the
            // palette lookup after the switch.
            case 16: {
                uint32_t v = src[2 * x] | (src[2 * x + 1] << 8);
                dst[0] = channel(v, l.masks[0]), dst[1] = channel(v, l.masks[1]), dst[2] = channel(v, l.masks[2]);
                dst[3] = 255;
                continue;
            }
            case 24:
                dst[0] = src[3 * x + 2], dst[1] = src[3 * x + 1], dst[2] = src[3 * x], dst[3] = 255;
                continue;
            // Only 32 bits get here, since layoutOf refuses other depths. The top byte is taken as
            // alpha whatever the masks say, and anyAlpha remembers whether one was ever non-zero.
            default: {
                uint32_t v = get32(src + 4 * x);
                dst[0] = channel(v, l.masks[0]), dst[1] = channel(v, l.masks[1]), dst[2] = channel(v, l.masks[2]);
                dst[3] = static_cast<uint8_t>(v >> 24);
                anyAlpha = anyAlpha || dst[3] != 0;
                continue;
            }
            }
            // A short palette may not cover each index the pixels can hold. With 16 entries an
            // 8-bit index of 200 shows entry 0 instead of reading past the table.
            if (index >= l.paletteEntries)
                index = 0;
            dst[0] = palette[4 * index + 2], dst[1] = palette[4 * index + 1], dst[2] = palette[4 * index];
            dst[3] = 255;
        }
    }
    hasAlpha = l.bpp == 32 && anyAlpha;
    if (l.bpp == 32 && !anyAlpha)
        for (std::size_t i = 3; i < out.size(); i += 4)
            out[i] = 255;  // a 32-bit DIB without alpha values is opaque
    return out;
}

}  // namespace

std::vector<uint8_t> dibFromPng(const uint8_t* data, std::size_t size) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    // libpng checks the version before it does anything else with the struct, so it must be set
    // after the clearing and before the first call.
    img.version = PNG_IMAGE_VERSION;
    if (!data || !png_image_begin_read_from_memory(&img, data, size))
        return {};
    // Only the PNG header has been read at this point, so an oversized picture is refused before
    // its pixel buffer is allocated.
    if (img.width == 0 || img.height == 0 || img.width > uint32_t(kMaxClipboardImageSide) ||
        img.height > uint32_t(kMaxClipboardImageSide) || uint64_t(img.width) * img.height > kMaxClipboardImagePixels) {
        png_image_free(&img);
        return {};
    }
    // Set before PNG_IMAGE_SIZE, which computes the buffer size from it. libpng converts any PNG
    // colour type to this format, whose byte order is the one a DIB stores.
    img.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> bgra(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, bgra.data(), 0, nullptr)) {
        png_image_free(&img);
        return {};
    }
    int w = static_cast<int>(img.width), h = static_cast<int>(img.height);
    // One pixel with alpha below 255 is enough for the 32-bit form, and the scan stops there.
    bool opaque = true;
    for (std::size_t i = 3; i < bgra.size() && opaque; i += 4)
        opaque = bgra[i] == 255;
    int bpp = opaque ? 24 : 32;
    // The same rounding as in layoutOf, which must agree for the result to be readable again. The
    // padding bytes stay zero from the vector's fill.
    std::size_t stride = ((static_cast<std::size_t>(w) * bpp + 31) / 32) * 4;
    std::vector<uint8_t> dib(sizeof(BITMAPINFOHEADER) + stride * h, 0);
    BITMAPINFOHEADER hdr{};
    hdr.biSize = sizeof hdr;
    hdr.biWidth = w;
    hdr.biHeight = h;
    hdr.biPlanes = 1;
    hdr.biBitCount = static_cast<WORD>(bpp);
    hdr.biCompression = kBiRgb;
    hdr.biSizeImage = static_cast<DWORD>(stride * h);
    hdr.biXPelsPerMeter = hdr.biYPelsPerMeter = 2835;  // 72 dpi
    std::memcpy(dib.data(), &hdr, sizeof hdr);
    // PNG rows come top first and a positive biHeight means bottom first, so row 0 is written last
    // in the buffer. Copying 3 of the 4 bytes drops the alpha for the 24-bit form.
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = bgra.data() + static_cast<std::size_t>(y) * w * 4;
        uint8_t* dst = dib.data() + sizeof hdr + static_cast<std::size_t>(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x)
            std::memcpy(dst + x * (bpp / 8), src + 4 * x, bpp / 8);
    }
    return dib;
}

std::vector<uint8_t> dibFromBmpFile(const uint8_t* data, std::size_t size) {
    if (!data || size < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) || data[0] != 'B' || data[1] != 'M')
        return {};
    BITMAPFILEHEADER fh;
    std::memcpy(&fh, data, sizeof fh);
    const uint8_t* dib = data + sizeof fh;
    std::size_t dibSize = size - sizeof fh;
    auto l = layoutOf(dib, dibSize);
    // The upper bound on bfOffBits also keeps the subtraction in the next size test from wrapping.
    if (!l || fh.bfOffBits < sizeof fh || fh.bfOffBits > size)
        return {};
    // The pixels are where the file says; the packed form puts them right after the colours.
    std::size_t pixels = l->stride * static_cast<std::size_t>(l->height);
    if (size - fh.bfOffBits < pixels)
        return {};
    // Header, masks and palette come first, then the pixels from bfOffBits, so a gap between them
    // in the file disappears. With a 40-byte header and no palette, pixels at 64 instead of 54
    // lose a gap of 10 bytes.
    std::vector<uint8_t> out(dib, dib + l->pixelOffset);
    out.insert(out.end(), data + fh.bfOffBits, data + fh.bfOffBits + pixels);
    return out;
}

std::vector<uint8_t> pngFromDib(const uint8_t* dib, std::size_t size) {
    auto l = layoutOf(dib, size);
    if (!l)
        return {};
    bool hasAlpha = false;
    std::vector<uint8_t> rgba = rgbaOf(dib, *l, hasAlpha);
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(l->width);
    img.height = static_cast<png_uint_32>(l->height);
    img.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> out;
    std::vector<uint8_t> rgb;
    const void* source = rgba.data();
    // Without alpha the PNG is written as RGB, so each group of 4 bytes is squeezed to 3. Rows
    // stay tightly packed, which the stride of 0 passed to libpng stands for.
    if (!hasAlpha) {
        img.format = PNG_FORMAT_RGB;
        rgb.resize(rgba.size() / 4 * 3);
        for (std::size_t i = 0, j = 0; i < rgba.size(); i += 4, j += 3)
            std::memcpy(rgb.data() + j, rgba.data() + i, 3);
        source = rgb.data();
    }
    // The first call has no buffer and only reports the size needed; the second writes and sets
    // bytes to the length really used.
    png_alloc_size_t bytes = 0;
    if (!png_image_write_to_memory(&img, nullptr, &bytes, 0, source, 0, nullptr))
        return {};
    out.resize(bytes);
    if (!png_image_write_to_memory(&img, out.data(), &bytes, 0, source, 0, nullptr))
        return {};
    out.resize(bytes);
    return out;
}

std::vector<uint8_t> bmpFileFromDib(const uint8_t* dib, std::size_t size) {
    auto l = layoutOf(dib, size);
    if (!l)
        return {};
    // Bytes after the last row, which a clipboard block may carry, are left out of the file.
    std::size_t used = l->pixelOffset + l->stride * static_cast<std::size_t>(l->height);
    BITMAPFILEHEADER fh{};
    // Stored low byte first, this is 'B' then 'M', the mark dibFromBmpFile looks for.
    fh.bfType = 0x4D42;
    fh.bfSize = static_cast<DWORD>(sizeof fh + used);
    fh.bfOffBits = static_cast<DWORD>(sizeof fh + l->pixelOffset);
    std::vector<uint8_t> out(sizeof fh);
    std::memcpy(out.data(), &fh, sizeof fh);
    out.insert(out.end(), dib, dib + used);
    return out;
}

namespace {

constexpr std::size_t kV5HeaderSize = 124;
constexpr DWORD kLcsSrgb = 0x73524742;  // 'sRGB'
constexpr DWORD kLcsGmImages = 4;

// Writes low byte first, one byte at a time, so the offset needs no alignment. The vector must
// already reach at + 4.
void put32(std::vector<uint8_t>& v, std::size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

}  // namespace

std::vector<uint8_t> dibV5FromDib(const uint8_t* dib, std::size_t size) {
    auto l = layoutOf(dib, size);
    if (!l)
        return {};
    const std::size_t pixels = l->stride * static_cast<std::size_t>(l->height);
    const std::size_t palette = l->paletteEntries * 4;
    std::vector<uint8_t> out(kV5HeaderSize + palette + pixels, 0);
    // The first 40 bytes mean the same in all accepted header sizes; only the size field has to be
    // replaced. Header fields that are not written below stay zero.
    std::memcpy(out.data(), dib, 40);
    put32(out, 0, kV5HeaderSize);
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib, sizeof h);
    // Masks go inside the long header, so the palette follows at byte 124 even when the source
    // kept them behind a 40-byte header.
    if (h.biCompression == kBiBitfields)
        for (int i = 0; i < 3; ++i)
            put32(out, 40 + 4 * i, l->masks[i]);
    put32(out, 56, kLcsSrgb);    // colour space
    put32(out, 108, kLcsGmImages);  // rendering intent
    std::memcpy(out.data() + kV5HeaderSize, dib + l->paletteOffset, palette);
    std::memcpy(out.data() + kV5HeaderSize + palette, dib + l->pixelOffset, pixels);
    return out;
}

std::vector<uint8_t> dibFromDibV5(const uint8_t* dib, std::size_t size) {
    auto l = layoutOf(dib, size);
    if (!l)
        return {};
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib, sizeof h);
    const bool bitfields = h.biCompression == kBiBitfields;
    const std::size_t pixels = l->stride * static_cast<std::size_t>(l->height);
    const std::size_t palette = l->paletteEntries * 4;
    // The short header has no mask fields, so bit-field pictures need 12 bytes after it: the
    // palette starts at 52 instead of 40, as layoutOf expects.
    const std::size_t head = 40 + (bitfields ? 12 : 0);
    std::vector<uint8_t> out(head + palette + pixels, 0);
    std::memcpy(out.data(), dib, 40);
    put32(out, 0, 40);
    if (bitfields)
        for (int i = 0; i < 3; ++i)
            put32(out, 40 + 4 * i, l->masks[i]);
    std::memcpy(out.data() + head, dib + l->paletteOffset, palette);
    std::memcpy(out.data() + head + palette, dib + l->pixelOffset, pixels);
    return out;
}

// The caller owns the returned bitmap and must delete it.
HBITMAP bitmapFromDib(const uint8_t* dib, std::size_t size) {
    auto l = layoutOf(dib, size);
    if (!l)
        return nullptr;
    // The header is copied so that the colour table or masks sit right after it, aligned.
    std::vector<uint8_t> info(dib, dib + l->pixelOffset);
    // A full-colour bitmap, as the screen's (a bare memory DC would make a monochrome one).
    HBITMAP bm = CreateBitmap(l->width, l->height, 1, 32, nullptr);
    if (!bm)
        return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    // The copied header keeps the sign of biHeight, from which GDI learns the row direction, while
    // the row count passed is the positive one. The bitmap must not be selected into a DC during
    // this call.
    int rows = SetDIBits(dc, bm, 0, static_cast<UINT>(l->height), dib + l->pixelOffset,
                         reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
    DeleteDC(dc);
    if (rows != l->height) {
        DeleteObject(bm);
        return nullptr;
    }
    return bm;
}

std::vector<uint8_t> dibFromBitmap(HBITMAP bitmap) {
    BITMAP bm{};
    // The type test turns away null and handles of other GDI objects before their size is asked
    // for.
    if (GetObjectType(bitmap) != OBJ_BITMAP || !GetObjectA(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 ||
        bm.bmHeight <= 0 || bm.bmWidth > kMaxClipboardImageSide || bm.bmHeight > kMaxClipboardImageSide)
        return {};
    // 32 bits keep every pixel of any bitmap; the alpha byte comes along.
    const std::size_t stride = static_cast<std::size_t>(bm.bmWidth) * 4;
    std::vector<uint8_t> out(40 + stride * static_cast<std::size_t>(bm.bmHeight), 0);
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = bm.bmWidth;
    h.biHeight = bm.bmHeight;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = kBiRgb;
    h.biSizeImage = static_cast<DWORD>(out.size() - 40);
    std::memcpy(out.data(), &h, sizeof h);
    HDC screen = CreateCompatibleDC(nullptr);
    // The positive biHeight asks for bottom-up rows. Uncompressed 32-bit pixels have neither masks
    // nor palette, so they start right after the 40 header bytes.
    int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(bm.bmHeight), out.data() + 40,
                         reinterpret_cast<BITMAPINFO*>(out.data()), DIB_RGB_COLORS);
    DeleteDC(screen);
    if (rows != bm.bmHeight)
        return {};
    std::memcpy(out.data(), &h, sizeof h);  // GetDIBits may have filled in the header's fields
    return out;
}

}  // namespace lh::win32
