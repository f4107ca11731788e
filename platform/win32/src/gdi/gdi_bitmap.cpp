// Bitmaps and DIB sections, DIB headers and conversions, pens, brushes and
// palettes.
#include "gdi_bitmap_p.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace lh::win32 {

namespace {

// The 16 colours of 4-bit device palettes.
const RGBQUAD kVga16[16] = {
    {0, 0, 0, 0},     {0, 0, 128, 0},   {0, 128, 0, 0},   {0, 128, 128, 0}, {128, 0, 0, 0},   {128, 0, 128, 0},
    {128, 128, 0, 0}, {128, 128, 128, 0}, {192, 192, 192, 0}, {0, 0, 255, 0}, {0, 255, 0, 0},   {0, 255, 255, 0},
    {255, 0, 0, 0},   {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0},
};

// Rows come back zeroed, so a new bitmap starts with pixel value 0 everywhere. Zero bytes are
// raised to one because calloc(0) may return null, which newBitmap would take for an allocation
// failure.
uint8_t* allocBits(std::size_t bytes) { return static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1)); }

// Get/SetDIBColorTable: runs copy(first entry, n) on entries [start, start + n) of the
// colour table of the DIB section selected into hdc and answers n; 0 when there is no
// such table or no caller's buffer.
template <class Copy>
UINT onColourTable(HDC hdc, UINT start, UINT count, bool haveBuffer, Copy copy) {
    // The DC lock is held while copy runs, so the bitmap selected into the DC cannot be swapped
    // between the checks and the copy by code that takes the same lock.
    auto dc = dcOf(hdc);
    if (!dc || !haveBuffer)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(dc->mutex);
    auto bm = bitmapOf(dc->state.bitmap);
    // The start test must come before the subtraction below, which is unsigned and would wrap for
    // a start past the end.
    if (!bm || !bm->dib || bm->bpp > 8 || start >= bm->colours.size())
        return 0;
    // A request that runs over the end is cut, not refused: start 250 and count 10 on a 256-entry
    // table give n = 6.
    UINT n = std::min<UINT>(count, static_cast<UINT>(bm->colours.size()) - start);
    copy(bm->colours.data() + start, n);
    return n;
}

// Wraps a finished bitmap in a handle, and the shared pointer goes to the handle table. Every
// field should be set before this call, since afterwards other code can reach the object through
// its handle.
HBITMAP insertBitmap(std::shared_ptr<BitmapObject> bm) {
    HBITMAP h = reinterpret_cast<HBITMAP>(handles().insert(bm));
    if (!h)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return h;
}

}  // namespace

// Palette given to a bitmap that brings no colours of its own. Depths other than 1, 4 and 8 get an
// empty table, and entries are in RGBQUAD order: blue, green, red.
std::vector<RGBQUAD> defaultColours(int bpp) {
    std::vector<RGBQUAD> c;
    if (bpp == 1) {
        c = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    } else if (bpp == 4) {
        c.assign(std::begin(kVga16), std::end(kVga16));
    } else if (bpp == 8) {
        // A colour cube of 6x6x6 then a ramp of greys, 256 entries in all.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    c.push_back({static_cast<BYTE>(b * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(r * 51), 0});
        // The cube fills entries 0 to 215 with index r * 36 + g * 6 + b, so pure red (r = 5) is
        // entry 180. These 40 greys take entries 216 to 255, running from 0 in steps of 6 or 7 up
        // to 255 at i = 39.
        for (int i = 0; i < 40; ++i) {
            BYTE v = static_cast<BYTE>(i * 255 / 39);
            c.push_back({v, v, v, 0});
        }
    }
    return c;
}

// Builds the pixel storage behind every bitmap made here, without a handle; callers set the
// remaining fields and then call insertBitmap. Returns null with the last error set when a side is
// out of range, the size exceeds the limit or memory runs out.
std::shared_ptr<BitmapObject> newBitmap(int width, int height, int bpp, bool dib, bool topDown) {
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Rows are padded to whole 32-bit units: 10 pixels at 24 bpp are 240 bits, which round up to 8
    // units or 32 bytes. The sums are done in 64 bits so that the size limit is tested on the true
    // value before anything is narrowed to int.
    uint64_t stride = ((static_cast<uint64_t>(width) * bpp + 31) / 32) * 4;
    uint64_t bytes = stride * static_cast<uint64_t>(height);
    if (bytes > kMaxBitmapBytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto bm = std::make_shared<BitmapObject>();
    bm->width = width;
    bm->height = height;
    bm->bpp = bpp;
    bm->dib = dib;
    bm->topDown = topDown;
    bm->stride = static_cast<int>(stride);
    bm->bytes = static_cast<std::size_t>(bytes);
    bm->bits = allocBits(bm->bytes);
    if (!bm->bits) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (bpp <= 8)
        bm->colours = defaultColours(bpp);
    return bm;
}

// Checks a caller's BITMAPINFO and turns it into a DibFormat with positive height, stride, masks
// and colours. dc is needed only to look up palette indices and may be null. Use out only after a
// true result, because a late failure leaves it partly filled.
bool parseDibInfo(const BITMAPINFO* info, UINT usage, const DCObject* dc, DibFormat& out) {
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize != 40 && h.biSize != 52 && h.biSize != 56 && h.biSize != 108 && h.biSize != 124) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    int bpp = h.biBitCount;
    bool okDepth = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
    bool okCompression = h.biCompression == BI_RGB || (h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32));
    // Widened to 64 bits so that llabs is defined even for the most negative 32-bit height, which
    // the side limit then rejects.
    int64_t height = h.biHeight;
    if (!okDepth || !okCompression || h.biPlanes != 1 || h.biWidth <= 0 || height == 0 ||
        h.biWidth > kMaxBitmapSide || std::llabs(height) > kMaxBitmapSide) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    out = DibFormat{};
    out.width = h.biWidth;
    out.height = static_cast<int>(std::llabs(height));
    // A negative biHeight marks a DIB whose first stored row is the top one; the sign survives
    // only in this flag.
    out.topDown = height < 0;
    out.bpp = bpp;
    uint64_t stride = ((static_cast<uint64_t>(out.width) * bpp + 31) / 32) * 4;
    if (stride * static_cast<uint64_t>(out.height) > kMaxBitmapBytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    out.stride = static_cast<int>(stride);
    out.bitfields = h.biCompression == BI_BITFIELDS;
    const uint8_t* after = reinterpret_cast<const uint8_t*>(info) + h.biSize;
    if (out.bitfields) {
        // Masks follow a 40-byte header; larger headers carry them inside.
        const uint8_t* m = h.biSize == 40 ? after : reinterpret_cast<const uint8_t*>(info) + 40;
        // Three DWORD masks for red, green and blue. Both possible places lie 40 bytes from the
        // start of the structure; for the short header that is just past its end.
        std::memcpy(out.masks.data(), m, 12);
        if (!out.masks[0] && !out.masks[1] && !out.masks[2]) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
    } else if (bpp == 16) {
        // Without explicit masks, 16 bpp means 5-5-5 with the top bit unused, not 5-6-5.
        out.masks = {0x7C00, 0x03E0, 0x001F};
    } else if (bpp == 32) {
        out.masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
    }
    if (bpp <= 8) {
        uint32_t max = 1u << bpp;
        // biClrUsed of 0 stands for a full table, and larger counts are cut to what the depth can
        // address. An 8 bpp header with biClrUsed 20 gives 20 colours, with 0 or 300 it gives 256.
        uint32_t n = h.biClrUsed ? std::min<uint32_t>(h.biClrUsed, max) : max;
        const uint8_t* table = after + (out.bitfields && h.biSize == 40 ? 12 : 0);
        out.colours.resize(n);
        if (usage == DIB_PAL_COLORS) {
            // The table holds WORD indices into the DC's palette.
            std::shared_ptr<PaletteObject> pal = dc ? paletteOf(dc->state.palette) : nullptr;
            const WORD* idx = reinterpret_cast<const WORD*>(table);
            for (uint32_t i = 0; i < n; ++i) {
                // Without a palette, or for an index past its end, the entry stays black. The copy
                // below also reorders the channels, as PALETTEENTRY starts with red and RGBQUAD
                // with blue.
                PALETTEENTRY e{0, 0, 0, 0};
                if (pal && idx[i] < pal->entries.size())
                    e = pal->entries[idx[i]];
                out.colours[i] = {e.peBlue, e.peGreen, e.peRed, 0};
            }
        } else if (usage == DIB_RGB_COLORS) {
            std::memcpy(out.colours.data(), table, n * sizeof(RGBQUAD));
        } else {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
    }
    return true;
}

// Describes a DIB buffer as a PixelTarget in which row 0 is the top one, whatever the storage
// order. Nothing is copied: the target points at the caller's bits and at f.colours, so both must
// outlive it. The const is cast away because one type serves reading and writing; a target made
// from const bits must only be read.
PixelTarget dibTarget(const DibFormat& f, const void* bits) {
    PixelTarget t;
    t.width = f.width;
    t.height = f.height;
    t.bpp = f.bpp;
    auto* base = static_cast<uint8_t*>(const_cast<void*>(bits));
    // For bottom-up storage the top row is the last in memory, so the target starts there and
    // steps backwards. With height 3 and stride 8, rows 0, 1 and 2 lie at offsets 16, 8 and 0.
    t.bits = f.topDown ? base : base + static_cast<std::ptrdiff_t>(f.height - 1) * f.stride;
    t.stride = f.topDown ? f.stride : -f.stride;
    t.colours = f.colours.data();
    t.colourCount = static_cast<int>(f.colours.size());
    if (f.bpp == 16 || f.bpp == 32)
        t.masks = f.masks;
    return t;
}

// Copies rows between two targets, translating pixel values when the formats differ. It does no
// clipping: callers must keep the rows and the width inside both targets.
void convertRows(const PixelTarget& src, int srcY, const PixelTarget& dst, int dstY, int rows, int width) {
    // Formats are equal when pixel values mean the same on both sides: equal masks above 8 bpp,
    // otherwise colour tables with identical bytes. Two 8 bpp images with different tables
    // therefore go through colour matching.
    bool same = src.bpp == dst.bpp && (src.bpp > 8 ? src.masks == dst.masks
                                                   : src.colourCount == dst.colourCount &&
                                                         std::memcmp(src.colours, dst.colours,
                                                                     sizeof(RGBQUAD) * src.colourCount) == 0);
    for (int r = 0; r < rows; ++r) {
        int sy = srcY + r, dy = dstY + r;
        // Whole rows can be copied only when a pixel fills whole bytes. At 1 and 4 bpp src.bpp / 8
        // would be 0, so those depths go pixel by pixel even when the formats match.
        if (same && src.bpp >= 8) {
            std::memcpy(dst.row(dy), src.row(sy), static_cast<std::size_t>(width) * (src.bpp / 8));
            continue;
        }
        for (int x = 0; x < width; ++x) {
            uint32_t v = src.get(x, sy);
            // Equal formats keep the raw value, so duplicate palette entries keep their index.
            // Otherwise the value becomes a colour through the source and then a value the
            // destination can hold.
            dst.set(x, dy, same ? v : dst.valueOf(src.colourOf(v)));
        }
    }
}

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

// Picks the format from what the DC holds: a memory DC with a DIB section yields another DIB
// section, one with a monochrome bitmap that is no DIB yields 1 bpp, and the rest yields 32 bpp.
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height) {
    auto dc = dcOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool mono = false;
    std::shared_ptr<BitmapObject> current;
    {
        // The lock covers only the look at the selection. The shared pointer keeps that bitmap
        // alive after the block, even if another thread selects a different one.
        std::lock_guard<std::recursive_mutex> guard(dc->mutex);
        if (dc->dcKind == DCKind::Memory)
            current = bitmapOf(dc->state.bitmap);
        mono = current && current->bpp == 1 && !current->dib;
    }
    if (current && current->dib && width > 0 && height > 0) {
        // A DC holding a DIB section makes DIB sections of the same format.
        auto bm = newBitmap(width, height, current->bpp, true, current->topDown);
        if (!bm)
            return nullptr;
        // These replace the default colours that newBitmap filled in. The header is copied whole
        // and then corrected for the new size, with the height's sign following the row order.
        bm->colours = current->colours;
        bm->masks = current->masks;
        bm->bitfields = current->bitfields;
        bm->header = current->header;
        bm->header.biWidth = width;
        bm->header.biHeight = current->topDown ? -height : height;
        bm->header.biSizeImage = static_cast<DWORD>(bm->bytes);
        return insertBitmap(bm);
    }
    // A zero size gives a 1x1 monochrome bitmap, as on Windows.
    if (width == 0 || height == 0) {
        width = height = 1;
        mono = true;
    }
    // At this point the bitmap is no DIB section; it is stored top-down at either 1 or 32 bpp.
    auto bm = newBitmap(width, height, mono ? 1 : 32, false, true);
    return bm ? insertBitmap(bm) : nullptr;
}

// Creates a bitmap of exactly the asked depth and optionally fills it. Only one plane is accepted.
HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (planes != 1 || width < 0 || height < 0 ||
        (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 &&
         bitsPerPixel != 32)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // An empty size becomes a 1x1 monochrome bitmap. The caller's bits are dropped as well, since
    // they do not describe that pixel.
    if (width == 0 || height == 0) {
        width = height = 1;
        bitsPerPixel = 1;
        bits = nullptr;
    }
    auto bm = newBitmap(width, height, static_cast<int>(bitsPerPixel), false, true);
    if (!bm)
        return nullptr;
    // The handle has to exist before the fill, because SetBitmapBits finds the bitmap through it.
    HBITMAP h = insertBitmap(bm);
    if (h && bits) {
        // Initial bits come with WORD-aligned rows.
        LONG rowBytes = ((width * static_cast<int>(bitsPerPixel) + 15) / 16) * 2;
        // Rows here are padded to 16 bits, not 32: 10 pixels at 1 bpp take 2 bytes in the caller's
        // buffer but 4 in the bitmap. SetBitmapBits steps through both layouts row by row.
        SetBitmapBits(h, static_cast<DWORD>(rowBytes) * static_cast<DWORD>(height), bits);
    }
    return h;
}

// Creates a bitmap whose pixel memory the caller may write directly. The result is cleared first,
// so bitsOut holds null after every failure.
HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bitsOut, HANDLE section, DWORD) {
    if (bitsOut)
        *bitsOut = nullptr;
    auto dc = hdc ? dcOf(hdc) : nullptr;
    // The DC matters only for looking up palette indices, so an unusable one is an error in that
    // mode alone.
    if (hdc && !dc && usage == DIB_PAL_COLORS) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (section) {
        // Sections backed by a file mapping are not offered.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DibFormat f;
    if (!parseDibInfo(info, usage, dc.get(), f))
        return nullptr;
    auto bm = newBitmap(f.width, f.height, f.bpp, true, f.topDown);
    if (!bm)
        return nullptr;
    if (f.bpp <= 8)
        bm->colours = f.colours;
    bm->masks = f.masks;
    bm->bitfields = f.bitfields;
    // The stored header is brought to a plain 40-byte form with real sizes. An 8 bpp request with
    // biClrUsed 0 is recorded as 256 colours.
    bm->header = info->bmiHeader;
    bm->header.biSize = sizeof(BITMAPINFOHEADER);
    bm->header.biSizeImage = static_cast<DWORD>(bm->bytes);
    bm->header.biClrUsed = f.bpp <= 8 ? static_cast<DWORD>(f.colours.size()) : 0;
    HBITMAP h = insertBitmap(bm);
    // The caller gets the bitmap's own buffer, not a copy, so the pointer is good only while the
    // bitmap object lives.
    if (h && bitsOut)
        *bitsOut = bm->bits;
    return h;
}

// Takes only the size from header; its depth is ignored and the DC decides between 1 and 32 bpp.
// The layout of the initial bits comes from info, which SetDIBits parses separately.
HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                              const BITMAPINFO* info, UINT usage) {
    auto dc = dcOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!header || header->biWidth <= 0 || header->biHeight == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    int width = header->biWidth, height = static_cast<int>(std::llabs(static_cast<int64_t>(header->biHeight)));
    if (width > kMaxBitmapSide || height > kMaxBitmapSide) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The bitmap takes the DC's format: a memory DC still holding its 1x1 bitmap makes a monochrome one.
    bool mono = false;
    {
        std::lock_guard<std::recursive_mutex> guard(dc->mutex);
        if (dc->dcKind == DCKind::Memory)
            if (auto cur = bitmapOf(dc->state.bitmap))
                mono = cur->bpp == 1;
    }
    auto bm = newBitmap(width, height, mono ? 1 : 32, false, true);
    if (!bm)
        return nullptr;
    HBITMAP h = insertBitmap(bm);
    // Without CBM_INIT, or with bits or info missing, the bitmap keeps its zeroed pixels and the
    // call still succeeds.
    if (h && (init & CBM_INIT) && bits && info) {
        if (SetDIBits(hdc, h, 0, static_cast<UINT>(height), bits, info, usage) == 0) {
            // The handle is already registered, so it must be deleted here; otherwise the caller
            // would get null and nobody could free the bitmap.
            DeleteObject(h);
            return nullptr;
        }
    }
    return h;
}

// Works in three ways. With biBitCount 0 and no buffer it only describes the bitmap; with a depth
// but no buffer it also fills the colour table or masks; with a buffer it copies scan lines too.
// The first two return the bitmap's height, the last the number of lines copied.
int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage) {
    auto dc = dcOf(hdc);
    auto bm = bitmapOf(hbm);
    if (!dc || !bm) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!info || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (h.biBitCount == 0) {
        // Describe the bitmap itself.
        h.biWidth = bm->width;
        h.biHeight = bm->height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(bm->bpp);
        h.biCompression = (bm->dib && bm->bitfields) ? BI_BITFIELDS : BI_RGB;
        h.biSizeImage = static_cast<DWORD>(((static_cast<uint64_t>(bm->width) * bm->bpp + 31) / 32) * 4 * bm->height);
        h.biXPelsPerMeter = h.biYPelsPerMeter = 0;
        h.biClrUsed = 0;
        h.biClrImportant = 0;
        // Given a buffer as well, the call goes on with the description just written as the
        // requested format.
        if (!bits)
            return bm->height;
    }
    // The colour table (and masks) of the requested format.
    int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (bits && (h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > kMaxBitmapSide ||
                 std::llabs(static_cast<int64_t>(h.biHeight)) > kMaxBitmapSide)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!bits) {
        // Without a buffer the caller's size is replaced by the real one, but the sign of the
        // height is kept: -1 for a bitmap 48 rows high becomes -48.
        h.biWidth = bm->width;
        if (h.biHeight >= 0)
            h.biHeight = bm->height;
        else
            h.biHeight = -bm->height;
    }
    h.biPlanes = 1;
    h.biSizeImage = static_cast<DWORD>(((h.biWidth * bpp + 31) / 32) * 4 * std::llabs(static_cast<int64_t>(h.biHeight)));
    std::vector<RGBQUAD> colours;
    if (bpp <= 8) {
        if (usage == DIB_PAL_COLORS) {
            // Pixels become indexes into the DC's palette.
            std::shared_ptr<PaletteObject> pal = paletteOf(dc->state.palette);
            for (std::size_t i = 0; pal && i < pal->entries.size() && i < (1u << bpp); ++i)
                colours.push_back({pal->entries[i].peBlue, pal->entries[i].peGreen, pal->entries[i].peRed, 0});
        } else {
            // The bitmap's own colours are used only at an equal depth, where indices can be
            // carried over unchanged; any other source is matched to the default palette.
            colours = (bm->bpp == bpp && !bm->colours.empty()) ? bm->colours : defaultColours(bpp);
        }
        // Missing entries become black, and the full table is written back. The caller needs room
        // behind the header for all of it: 256 entries at 8 bpp, RGBQUADs or WORDs depending on
        // usage.
        colours.resize(1u << bpp);
        if (usage == DIB_RGB_COLORS)
            std::memcpy(info->bmiColors, colours.data(), colours.size() * sizeof(RGBQUAD));
        else
            for (std::size_t i = 0; i < colours.size(); ++i)
                reinterpret_cast<WORD*>(info->bmiColors)[i] = static_cast<WORD>(i);
        h.biClrUsed = 0;
    } else if (h.biCompression == BI_BITFIELDS) {
        DWORD* m = reinterpret_cast<DWORD*>(info->bmiColors);
        // Masks the caller supplied are respected; only an all-zero set is filled in, as 5-6-5 at
        // 16 bpp.
        if (m[0] == 0 && m[1] == 0 && m[2] == 0) {
            if (bpp == 16) {
                m[0] = 0xF800;
                m[1] = 0x07E0;
                m[2] = 0x001F;
            } else {
                m[0] = 0x00FF0000;
                m[1] = 0x0000FF00;
                m[2] = 0x000000FF;
            }
        }
    }
    if (!bits)
        return bm->height;

    DibFormat f;
    f.width = h.biWidth;
    f.height = static_cast<int>(std::llabs(static_cast<int64_t>(h.biHeight)));
    f.topDown = h.biHeight < 0;
    f.bpp = bpp;
    f.stride = ((f.width * bpp + 31) / 32) * 4;
    f.colours = colours;
    if (bpp == 16)
        f.masks = {0x7C00, 0x03E0, 0x001F};
    else if (bpp == 32)
        f.masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
    // Must follow the defaults above so that the caller's masks, or those filled in earlier, win
    // over 5-5-5 and 8-8-8.
    if (h.biCompression == BI_BITFIELDS)
        std::memcpy(f.masks.data(), info->bmiColors, 12);
    // Scan lines count from the bottom of the bitmap; the buffer holds `lines` of them from `start`.
    if (start >= static_cast<UINT>(bm->height))
        return 0;
    int n = static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(bm->height) - start));
    int width = std::min(f.width, bm->width);
    DibFormat band = f;
    // The buffer holds just the n requested lines. With the full height, dibTarget would place the
    // top of a bottom-up buffer beyond its end.
    band.height = n;
    PixelTarget dst = dibTarget(band, bits);
    PixelTarget src = targetOf(*bm);
    for (int i = 0; i < n; ++i) {
        // Bottom-up buffers count scan lines from the bottom and store the lowest first;
        // top-down buffers count them from the top.
        int scan = static_cast<int>(start) + i;
        // For a 48-row bitmap, start 10 and 4 lines into a bottom-up buffer, the first pass reads
        // row 37 and writes target row 3, which is the first row in memory.
        int srcRow = f.topDown ? scan : bm->height - 1 - scan;
        int dstRow = f.topDown ? i : n - 1 - i;
        convertRows(src, srcRow, dst, dstRow, 1, width);
    }
    return n;
}

// The reverse of GetDIBits: the caller's format is parsed, and n lines are converted into whatever
// format the bitmap has. hdc may be null; palette indices then resolve to black.
int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
                     UINT usage) {
    auto dc = hdc ? dcOf(hdc) : nullptr;
    auto bm = bitmapOf(hbm);
    if (!bm || (hdc && !dc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!bits) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DibFormat f;
    if (!parseDibInfo(info, usage, dc.get(), f))
        return 0;
    if (start >= static_cast<UINT>(f.height))
        return 0;
    int n = static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(f.height) - start));
    DibFormat band = f;
    // As in GetDIBits, the buffer begins at line start and holds n rows, so the target must be
    // built on that height.
    band.height = n;
    PixelTarget src = dibTarget(band, bits);
    PixelTarget dst = targetOf(*bm);
    int width = std::min(f.width, bm->width);
    for (int i = 0; i < n; ++i) {
        int scan = static_cast<int>(start) + i;
        // Bottom-up: scan lines from the bottom, the buffer's first row is the lowest.
        int dstRow = f.topDown ? scan : f.height - 1 - scan;
        int srcRow = f.topDown ? i : n - 1 - i;
        // Scan lines are placed by the DIB's height, which may exceed the bitmap's. Rows that fall
        // outside are skipped, yet they count in the returned number.
        if (dstRow < 0 || dstRow >= bm->height)
            continue;
        convertRows(src, srcRow, dst, dstRow, 1, width);
    }
    return n;
}

// Copies raw pixel values without conversion, rows packed to 16 bits. With a null buffer it
// returns the bytes needed: 3 pixels at 24 bpp take 10 per row, though the bitmap's own stride is
// 12.
LONG WINAPI GetBitmapBits(HBITMAP hbm, LONG size, LPVOID bits) {
    auto bm = bitmapOf(hbm);
    if (!bm) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    LONG rowBytes = ((bm->width * bm->bpp + 15) / 16) * 2;
    LONG total = rowBytes * bm->height;
    if (!bits)
        return total;
    if (size <= 0)
        return 0;
    LONG done = 0;
    auto* out = static_cast<uint8_t*>(bits);
    for (int y = 0; y < bm->height && done < size; ++y) {
        // The last row may be cut: with 10-byte rows and a size of 15, one full row and 5 bytes of
        // the next are copied.
        LONG n = std::min(rowBytes, size - done);
        std::memcpy(out + done, bm->rowPtr(y), static_cast<std::size_t>(n));
        done += n;
    }
    return done;
}

// Mirrors GetBitmapBits, with the same 16-bit row packing. Too little data leaves the remaining
// rows as they were, and surplus data is ignored; the result is the number of bytes taken.
LONG WINAPI SetBitmapBits(HBITMAP hbm, DWORD size, const void* bits) {
    auto bm = bitmapOf(hbm);
    if (!bm) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!bits)
        return 0;
    LONG rowBytes = ((bm->width * bm->bpp + 15) / 16) * 2;
    LONG done = 0;
    auto* in = static_cast<const uint8_t*>(bits);
    for (int y = 0; y < bm->height && static_cast<DWORD>(done) < size; ++y) {
        LONG n = std::min<LONG>(rowBytes, static_cast<LONG>(size) - done);
        std::memcpy(bm->rowPtr(y), in + done, static_cast<std::size_t>(n));
        done += n;
    }
    return done;
}

UINT WINAPI GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colours) {
    return onColourTable(hdc, start, count, colours != nullptr, [&](RGBQUAD* table, UINT n) {
        std::memcpy(colours, table, n * sizeof(RGBQUAD));
    });
}

// Changes the bitmap's live table while pixels keep their indices, so existing pixels take on the
// new colours. The table never grows; entries past its end are ignored.
UINT WINAPI SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colours) {
    return onColourTable(hdc, start, count, colours != nullptr, [&](RGBQUAD* table, UINT n) {
        std::memcpy(table, colours, n * sizeof(RGBQUAD));
    });
}

// ---- pens and brushes -----------------------------------------------------------------------

HPEN WINAPI CreatePen(int style, int width, COLORREF colour) {
    // Only the style bits are kept, any other flags in the argument are dropped. A negative width
    // becomes 0 further down, and 0 counts as thin, so it may keep a dash style.
    int s = style & PS_STYLE_MASK;
    if (s > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_shared<PenObject>();
    p->style = s;
    p->width = std::max(width, 0);
    p->colour = colour & 0x00FFFFFF;
    // Styled lines exist only for thin pens; wider ones draw solid.
    if (p->width > 1 && s >= PS_DASH && s <= PS_DASHDOTDOT)
        p->style = PS_SOLID;
    return reinterpret_cast<HPEN>(handles().insert(p));
}

HPEN WINAPI CreatePenIndirect(const LOGPEN* pen) {
    if (!pen) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only the x part of lopnWidth is the pen width; y is not read.
    return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HBRUSH WINAPI CreateSolidBrush(COLORREF colour) {
    auto b = std::make_shared<BrushObject>();
    b->style = BS_SOLID;
    b->colour = colour & 0x00FFFFFF;
    return reinterpret_cast<HBRUSH>(handles().insert(b));
}

HBRUSH WINAPI CreateHatchBrush(int hatch, COLORREF colour) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto b = std::make_shared<BrushObject>();
    b->style = BS_HATCHED;
    b->hatch = hatch;
    b->colour = colour & 0x00FFFFFF;
    return reinterpret_cast<HBRUSH>(handles().insert(b));
}

HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm) {
    auto bm = bitmapOf(hbm);
    if (!bm) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The brush keeps a copy: the bitmap may be deleted afterwards.
    auto b = std::make_shared<BrushObject>();
    // The handle is stored beside the copied pixels, but it does not keep the bitmap alive and may
    // go stale.
    b->style = BS_PATTERN;
    b->patternBitmap = hbm;
    b->patWidth = bm->width;
    b->patHeight = bm->height;
    b->monoPattern = bm->bpp == 1;
    b->pattern.resize(static_cast<std::size_t>(bm->width) * bm->height);
    PixelTarget t = targetOf(*bm);
    for (int y = 0; y < bm->height; ++y)
        for (int x = 0; x < bm->width; ++x) {
            uint32_t v = t.get(x, y);
            COLORREF c = t.colourOf(v);
            // Monochrome patterns keep the raw bit, leaving its colour open until painting. Others
            // are stored as 0x00RRGGBB, the reverse of COLORREF: RGB(255, 128, 0) is 0x000080FF
            // there and 0x00FF8000 here.
            b->pattern[static_cast<std::size_t>(y) * bm->width + x] =
                b->monoPattern ? v : ((uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c));
        }
    return reinterpret_cast<HBRUSH>(handles().insert(b));
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    switch (brush->lbStyle) {
    case BS_SOLID:
        return CreateSolidBrush(brush->lbColor);
    case BS_NULL:
        // This hands out the shared stock brush, not a new object.
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED:
        return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
    case BS_PATTERN:
        // lbHatch has two roles: a hatch number for BS_HATCHED, a bitmap handle for BS_PATTERN.
        return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

// ---- palettes -------------------------------------------------------------------------------

HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette) {
    if (!palette || palette->palNumEntries == 0 || palette->palVersion != 0x300) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_shared<PaletteObject>();
    // The entries are copied, so the caller may free its LOGPALETTE. The array must really hold
    // palNumEntries items.
    p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return reinterpret_cast<HPALETTE>(handles().insert(p));
}

// Only records the handle and returns the previous one; no pixels change. The palette takes effect
// where the DC's palette is read, such as for DIB_PAL_COLORS.
HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE palette, BOOL) {
    auto dc = dcOf(hdc);
    if (!dc || !paletteOf(palette)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(dc->mutex);
    HPALETTE old = dc->state.palette;
    dc->state.palette = palette;
    return old;
}

UINT WINAPI RealizePalette(HDC hdc) {
    // A true-colour display maps no palette entries.
    if (!dcOf(hdc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return GDI_ERROR;
    }
    return 0;
}

UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY out) {
    auto p = paletteOf(palette);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // A null buffer asks for the palette's size, regardless of start and count.
    if (!out)
        return static_cast<UINT>(p->entries.size());
    if (start >= p->entries.size())
        return 0;
    UINT n = std::min<UINT>(count, static_cast<UINT>(p->entries.size()) - start);
    std::memcpy(out, p->entries.data() + start, n * sizeof(PALETTEENTRY));
    return n;
}

// Overwrites entries in place and never resizes the palette. Stock palettes are shared, so they
// are refused with the same error as a bad handle.
UINT WINAPI SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
    auto p = paletteOf(palette);
    if (!p || p->stock || !entries) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (start >= p->entries.size())
        return 0;
    UINT n = std::min<UINT>(count, static_cast<UINT>(p->entries.size()) - start);
    std::memcpy(p->entries.data() + start, entries, n * sizeof(PALETTEENTRY));
    return n;
}

// Linear search by squared RGB distance. For RGB(250, 10, 10), a red entry (255, 0, 0) scores 25 +
// 100 + 100 = 225 and black 62700, so red wins.
UINT WINAPI GetNearestPaletteIndex(HPALETTE palette, COLORREF colour) {
    auto p = paletteOf(palette);
    if (!p || p->entries.empty()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return CLR_INVALID;
    }
    UINT best = 0;
    long bestD = -1;
    for (std::size_t i = 0; i < p->entries.size(); ++i) {
        const PALETTEENTRY& e = p->entries[i];
        long dr = long(e.peRed) - GetRValue(colour), dg = long(e.peGreen) - GetGValue(colour),
             db = long(e.peBlue) - GetBValue(colour);
        long d = dr * dr + dg * dg + db * db;
        // A negative bestD means nothing has been compared yet. The strict comparison gives ties
        // to the lowest index.
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = static_cast<UINT>(i);
        }
    }
    return best;
}

COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF colour) {
    DrawContext ctx;
    if (!beginDraw(hdc, ctx))
        return CLR_INVALID;
    if (!ctx.target.bits)
        return colour & 0x00FFFFFF;
    // Converting to a pixel value and back yields the colour the surface would really show; on a 1
    // bpp bitmap that is one of its two table colours.
    return ctx.target.colourOf(ctx.target.valueOf(colour));
}

}  // extern "C"
