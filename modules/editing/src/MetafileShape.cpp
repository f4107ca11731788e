// Clip-art playback: loading, the two smoothed renderings and their
// combination into an image and a mask.
#include "editing/MetafileShape.h"

#include "dib/OrloExtention.h"
#include "gdiplus/Gdiplus.h"
#include "metaplay/SmoothPlayback.h"
#include "orlo/OrloDLL.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace Gdiplus;

// A placeable metafile carries a 22-byte header, opened by this key, ahead of the standard 18-byte
// one.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr long kPlaceableHeaderSize = 22;
constexpr std::size_t kWmfHeaderSize = 18;

// Loads an old-style Windows metafile and converts it to an enhanced one, which the caller must
// delete. A failure at any step, from opening the file to the conversion, gives null.
HENHMETAFILE readWindowsMetafile(const char* path) {
    // Read as the system's file (paths are Windows paths like every other).
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return nullptr;
    HENHMETAFILE result = nullptr;
    DWORD high = 0;
    const DWORD low = GetFileSize(f, &high);
    const uint64_t fileSize = (uint64_t(high) << 32) | low;
    auto readAt = [&](uint64_t at, void* to, std::size_t n) {
        DWORD got = 0;
        return SetFilePointer(f, LONG(at), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
               ReadFile(f, to, DWORD(n), &got, nullptr) && got == n;
    };
    uint32_t key = 0;
    if (low != INVALID_FILE_SIZE && high == 0 && readAt(0, &key, 4)) {
        const uint64_t start = key == kPlaceableKey ? kPlaceableHeaderSize : 0;
        BYTE header[kWmfHeaderSize];
        if (fileSize >= start && readAt(start, header, sizeof header)) {
            uint16_t kind;
            uint32_t words;
            // The type is at byte 0 and the total size, counted in 16-bit words, at byte 6. A
            // count of 500 stands for 1000 bytes.
            std::memcpy(&kind, header, 2);
            std::memcpy(&words, header + 6, 4);
            // The byte count is figured in 64 bits and must lie within the file.
            uint64_t bytes = uint64_t(words) * 2;
            uint64_t room = fileSize - start;
            // The standard types are 1 for memory and 2 for disk metafiles. The size must also
            // cover the header itself and stay within the file, so a bad count is refused before
            // it sizes the buffer.
            if ((kind == 1 || kind == 2) && bytes >= kWmfHeaderSize && bytes <= room) {
                std::vector<BYTE> data(static_cast<std::size_t>(bytes));
                if (readAt(start, data.data(), data.size()))
                    result = SetWinMetaFileBits(static_cast<UINT>(data.size()), data.data(), nullptr, nullptr);
            }
        }
    }
    CloseHandle(f);
    return result;
}

// Keeps a global block locked for the length of a scope. It does not own the handle, and p is null
// when the handle is null or the lock fails, so users test p first.
struct LockedDib {
    explicit LockedDib(HGLOBAL h) : handle(h), p(h ? static_cast<BYTE*>(GlobalLock(h)) : nullptr) {}
    ~LockedDib() {
        if (p)
            GlobalUnlock(handle);
    }
    BITMAPINFOHEADER* header() const { return reinterpret_cast<BITMAPINFOHEADER*>(p); }
    HGLOBAL handle;
    BYTE* p;
};

std::size_t rowBytes(LONG width, int bits) {
    // DIB rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, which gives 16 bytes.
    return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32) * 4;
}

// Alpha from the difference W - B of the deciding channel (index d + 255),
// figured in doubles and truncated exactly as the rule states, then clamped.
struct CombineTables {
    BYTE alpha[511];
    // quotient[a][b] = min(255, b * 255 / a); row 0 is unused.
    BYTE quotient[256][256];
    CombineTables() {
        constexpr double kInv255 = 1.0 / 255.0;
        for (int d = -255; d <= 255; ++d) {
            int a = static_cast<int>((1.0 - d * kInv255) * 255.0);
            alpha[d + 255] = static_cast<BYTE>(a < 0 ? 0 : a > 255 ? 255 : a);
        }
        std::memset(quotient[0], 0, sizeof quotient[0]);
        for (int a = 1; a < 256; ++a)
            for (int b = 0; b < 256; ++b) {
                // With a at 100, a b of 50 gives 127, while a b of 200 would give 510 and is held
                // at 255.
                int v = b * 255 / a;
                quotient[a][b] = static_cast<BYTE>(v > 255 ? 255 : v);
            }
    }
};

const CombineTables& combineTables() {
    static const CombineTables tables;
    return tables;
}

// Combines `height` rows of the white and the black rendering (24-bit rows
// `srcRow` bytes apart) into image rows of the same layout and 8-bit mask
// rows `maskRow` apart. Every byte of the output rows is written: pixels
// transparent on both passes become white and 0, row padding 0.
void combineRows(const BYTE* wp, const BYTE* bp, std::size_t srcRow, BYTE* ip, BYTE* mp, std::size_t maskRow,
                 int width, int height) {
    const CombineTables& t = combineTables();
    const std::size_t w = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
        const BYTE* W = wp + srcRow * static_cast<std::size_t>(y);
        const BYTE* B = bp + srcRow * static_cast<std::size_t>(y);
        BYTE* I = ip + srcRow * static_cast<std::size_t>(y);
        BYTE* M = mp + maskRow * static_cast<std::size_t>(y);
        for (std::size_t x = 0; x < w; ++x, W += 3, B += 3, I += 3) {
            // A pixel that looks the same over white and over black hides its background
            // completely, so it is opaque and needs no correction.
            if (W[0] == B[0] && W[1] == B[1] && W[2] == B[2]) {
                I[0] = B[0], I[1] = B[1], I[2] = B[2];
                M[x] = 255;
                continue;
            }
            // Looks for the first channel whose white value is neither 0 nor 255; that channel
            // alone decides alpha for the pixel.
            int c = 0;
            while (c < 3 && (W[c] == 0 || W[c] == 255))
                ++c;
            // The passes differ, yet the white one holds only extremes, as with 255 against 0 on
            // untouched background. Such a pixel counts as fully transparent.
            if (c == 3) {
                I[0] = I[1] = I[2] = 255;
                M[x] = 0;
                continue;
            }
            // Over white a channel holds its covered part plus 255 minus alpha, over black only
            // the covered part, so the difference is 255 minus alpha. White 128 against black 0
            // gives about 127.
            const int alpha = t.alpha[W[c] - B[c] + 255];
            M[x] = static_cast<BYTE>(alpha);
            if (alpha == 0) {
                I[0] = B[0], I[1] = B[1], I[2] = B[2];
                continue;
            }
            // A black channel above alpha would exceed 255: the table clamps it.
            const BYTE* q = t.quotient[alpha];
            // The black pass holds the colour already scaled by alpha; the table undoes that, so
            // 50 at alpha 100 is stored as 127.
            I[0] = q[B[0]], I[1] = q[B[1]], I[2] = q[B[2]];
        }
        std::memset(I, 0, srcRow - 3 * w);
        std::memset(M + w, 0, maskRow - w);
    }
}

// A new packed DIB at 1000 dpi with header and colour table as OrloDibNew
// makes them, its rows left for the caller to write in full.
HGLOBAL newUnfilledDib(int width, int height, int bits) {
    // A 1 by 1 DIB supplies the header and colour table, so the full-size rows are not filled
    // twice.
    HGLOBAL model = OrloDibNew(1, 1, bits, 1000, 0);
    if (!model)
        return nullptr;
    HGLOBAL block = nullptr;
    {
        LockedDib m(model);
        if (m.p) {
            BITMAPINFOHEADER head = *m.header();
            const std::size_t table = static_cast<std::size_t>(DibNumColors(&head)) * sizeof(RGBQUAD);
            const uint64_t image = uint64_t(rowBytes(width, bits)) * uint64_t(height);
            if (image <= 0xFFFFFFFFu && (block = GlobalAlloc(GMEM_MOVEABLE, head.biSize + table + image)) != nullptr) {
                LockedDib out(block);
                if (out.p) {
                    head.biWidth = width;
                    head.biHeight = height;
                    head.biSizeImage = static_cast<DWORD>(image);
                    std::memcpy(out.p, &head, sizeof head);
                    std::memcpy(out.p + head.biSize, m.p + head.biSize, table);
                } else {
                    GlobalFree(block);
                    block = nullptr;
                }
            }
        }
    }
    GlobalFree(model);
    return block;
}

// The pixels of a packed DIB, past its header and colour table.
BYTE* dibBits(BYTE* p) {
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(p);
    return p + h->biSize + static_cast<std::size_t>(DibNumColors(h)) * sizeof(RGBQUAD);
}

// Combines white and black rows into a new image and mask; false leaves both null.
bool combineInto(const BYTE* white, const BYTE* black, int width, int height, HGLOBAL* image, HGLOBAL* mask) {
    HGLOBAL outImage = newUnfilledDib(width, height, 24);
    HGLOBAL outMask = outImage ? newUnfilledDib(width, height, 8) : nullptr;
    bool ok = false;
    if (outMask) {
        LockedDib oi(outImage), om(outMask);
        if (oi.p && om.p) {
            combineRows(white, black, rowBytes(width, 24), dibBits(oi.p), dibBits(om.p), rowBytes(width, 8), width,
                        height);
            ok = true;
        }
    }
    // On failure whichever block was allocated is freed, and the caller's handles are not written.
    if (!ok) {
        if (outImage)
            GlobalFree(outImage);
        if (outMask)
            GlobalFree(outMask);
        return false;
    }
    *image = outImage;
    *mask = outMask;
    return true;
}

}  // namespace

MetafileShape::MetafileShape() = default;

// The object owns the metafile and the two cached bitmaps; GetImage and GetMask hand out
// duplicates, which stay valid after it is gone.
MetafileShape::~MetafileShape() {
    if (metafile_)
        DeleteEnhMetaFile(metafile_);
    if (image_)
        GlobalFree(image_);
    if (mask_)
        GlobalFree(mask_);
}

// Replaces the current metafile; a null or empty path unloads it. After a failed load path_ is
// empty, so the same path is tried again on the next call.
void MetafileShape::Load(const char* path) {
    if (!path)
        path = "";
    // The same path keeps the metafile and the cached rendering, even if the file has changed on
    // disk.
    if (std::strcmp(path, path_) == 0)
        return;
    if (metafile_) {
        DeleteEnhMetaFile(metafile_);
        metafile_ = nullptr;
    }
    // A path that does not fit the stored name is refused rather than cut.
    if (std::strlen(path) < kMaxPath && *path) {
        metafile_ = GetEnhMetaFileA(path);
        if (!metafile_)
            metafile_ = readWindowsMetafile(path);
    }
    if (metafile_)
        std::strcpy(path_, path);
    else
        path_[0] = '\0';
    dirty_ = 1;
}

int MetafileShape::GetNativeSize(SIZE* size) const {
    if (!metafile_ || !size)
        return 0;
    // The GDI+ object only borrows the handle, since its constructor does not take ownership by
    // default, so metafile_ stays valid.
    Metafile image(metafile_);
    size->cx = static_cast<LONG>(image.GetWidth());
    size->cy = static_cast<LONG>(image.GetHeight());
    return 1;
}

// Renders only when the size differs from the cached one or dirty_ is set. The caller gets a
// duplicate and must free it.
HGLOBAL MetafileShape::GetImage(int width, int height) {
    if (!metafile_)
        return nullptr;
    if (width != width_ || height != height_ || dirty_) {
        int oldW = width_, oldH = height_;
        width_ = width;
        height_ = height;
        if (!Render()) {
            // The cache still holds the old rendering: keep its size with it.
            width_ = oldW;
            height_ = oldH;
            return nullptr;
        }
    }
    return DuplicateDib(image_);
}

// Has no size of its own: the mask matches the size last rendered through GetImage, which
// therefore has to be called first for a new size.
HGLOBAL MetafileShape::GetMask() {
    if (!metafile_)
        return nullptr;
    if (dirty_ && !Render())
        return nullptr;
    return DuplicateDib(mask_);
}

void MetafileShape::playInto(HDC dc) {
    lh::metaplay::playSmoothed(dc, metafile_, width_, height_, playback_);
}

// Plays the metafile over white and then over black and derives colour and alpha from the
// difference. The cache is replaced and dirty_ cleared only on success, so a failure leaves the
// earlier rendering intact.
int MetafileShape::Render() {
    if (width_ <= 0 || height_ <= 0 || !metafile_)
        return 0;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width_;
    // A positive height makes the rows bottom-up, the same order as the packed DIBs that
    // combineInto writes.
    bi.bmiHeader.biHeight = height_;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    // One section a pass: the combination reads both in place, so neither is
    // copied out into a packed DIB first.
    HDC screen = GetDC(nullptr);
    void* bits[2] = {nullptr, nullptr};
    HBITMAP bitmaps[2] = {CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits[0], nullptr, 0), nullptr};
    if (bitmaps[0])
        bitmaps[1] = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits[1], nullptr, 0);
    HDC dc = bitmaps[1] && bits[0] && bits[1] ? CreateCompatibleDC(screen) : nullptr;
    ReleaseDC(nullptr, screen);
    int ok = 0;
    HGLOBAL image = nullptr, mask = nullptr;
    if (dc) {
        const std::size_t bytes = rowBytes(width_, 24) * static_cast<std::size_t>(height_);
        const int stock[2][2] = {{WHITE_PEN, WHITE_BRUSH}, {BLACK_PEN, BLACK_BRUSH}};
        for (int i = 0; i < 2; ++i) {
            HGDIOBJ oldBitmap = SelectObject(dc, bitmaps[i]);
            HGDIOBJ oldPen = SelectObject(dc, GetStockObject(stock[i][0]));
            HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(stock[i][1]));
            // The pass's background: what a rectangle over the whole bitmap
            // with this stock pen and brush paints, every pixel white or black.
            std::memset(bits[i], i == 0 ? 0xFF : 0x00, bytes);
            playInto(dc);
            // The original objects go back in each pass, as GDI will not delete a bitmap that is
            // still selected into a DC.
            SelectObject(dc, oldPen);
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldBitmap);
        }
        // GDI may batch drawing, so it has to be flushed before the section memory is read
        // directly.
        GdiFlush();
        ok = combineInto(static_cast<const BYTE*>(bits[0]), static_cast<const BYTE*>(bits[1]), width_, height_, &image,
                         &mask);
        DeleteDC(dc);
    }
    // Deleting a section also releases its pixels, so this waits until combineInto has read them.
    for (HBITMAP b : bitmaps)
        if (b)
            DeleteObject(b);
    if (!ok)
        return 0;
    setCache(image, mask);
    dirty_ = 0;
    return 1;
}

void MetafileShape::setCache(HGLOBAL image, HGLOBAL mask) {
    if (image_)
        GlobalFree(image_);
    if (mask_)
        GlobalFree(mask_);
    image_ = image;
    mask_ = mask;
}

HGLOBAL MetafileShape::DuplicateDib(HGLOBAL dib) {
    if (!dib)
        return nullptr;
    LockedDib src(dib);
    if (!src.p)
        return nullptr;
    std::size_t have = GlobalSize(dib);
    if (have < sizeof(BITMAPINFOHEADER))
        return nullptr;
    const BITMAPINFOHEADER* h = src.header();
    if (h->biSize < sizeof(BITMAPINFOHEADER) || h->biWidth <= 0 || h->biHeight == 0)
        return nullptr;
    // biClrUsed and biSizeImage may both legally be 0: the table and the rows
    // are sized from the depth and the dimensions instead.
    std::size_t table = static_cast<std::size_t>(DibNumColors(h)) * sizeof(RGBQUAD);
    // The height is negative for a top-down DIB, so its absolute value is used; 10 by 10 at 24
    // bits needs 10 rows of 32 bytes.
    uint64_t rows = uint64_t(rowBytes(h->biWidth, h->biBitCount)) * uint64_t(std::llabs(h->biHeight));
    uint64_t total = uint64_t(h->biSize) + table + rows;
    // A header that claims more than the block holds is refused, as the copy would read past its
    // end.
    if (total > have)
        return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<std::size_t>(total) + 10);
    if (!copy)
        return nullptr;
    LockedDib dst(copy);
    if (!dst.p) {
        GlobalFree(copy);
        return nullptr;
    }
    std::memcpy(dst.p, src.p, static_cast<std::size_t>(total));
    return copy;
}

// Converts a device bitmap into a packed DIB owned by the caller. A depth of 0 keeps the bitmap's
// own planes times bits per pixel.
HGLOBAL DdbToPackedDib(HBITMAP bitmap, HPALETTE palette, HDC dc, int depth) {
    BITMAP bm{};
    if (!bitmap || GetObjectA(bitmap, sizeof bm, &bm) == 0 || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return nullptr;
    BITMAPINFOHEADER head{};
    head.biCompression = BI_RGB;
    InitBitmapInfoHeader(&head, bm.bmWidth, bm.bmHeight, depth ? depth : bm.bmPlanes * bm.bmBitsPixel);
    // Depths up to 8 bits carry a table, 256 entries for 8 bits unless biClrUsed gives a count;
    // deeper ones have none.
    const std::size_t table =
        head.biBitCount <= 8 ? std::size_t(head.biClrUsed ? head.biClrUsed : 1u << head.biBitCount) * sizeof(RGBQUAD) : 0;
    const std::size_t image = rowBytes(bm.bmWidth, head.biBitCount) * static_cast<std::size_t>(bm.bmHeight);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof head + table + image + 10);
    if (!block)
        return nullptr;
    BYTE* p = static_cast<BYTE*>(GlobalLock(block));
    if (!p) {
        GlobalFree(block);
        return nullptr;
    }
    // GetDIBits reads the wanted format from this header, so it must be in place before the call.
    std::memcpy(p, &head, sizeof head);
    HDC screen = dc ? nullptr : GetDC(nullptr);
    HDC on = dc ? dc : screen;
    HPALETTE old = palette ? SelectPalette(on, palette, FALSE) : nullptr;
    if (palette)
        RealizePalette(on);
    const int got = GetDIBits(on, bitmap, 0, static_cast<UINT>(bm.bmHeight), p + sizeof head + table,
                              reinterpret_cast<BITMAPINFO*>(p), DIB_RGB_COLORS);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(p);
    h->biClrUsed = static_cast<DWORD>(table / sizeof(RGBQUAD));
    // Converts dots per inch to pixels per metre, rounded to nearest: 96 dpi gives 3780.
    const LONG ppm = (GetDeviceCaps(on, LOGPIXELSX) * 10000 + 127) / 254;
    h->biXPelsPerMeter = ppm;
    h->biYPelsPerMeter = ppm;
    if (old)
        SelectPalette(on, old, FALSE);
    if (screen)
        ReleaseDC(nullptr, screen);
    GlobalUnlock(block);
    if (got == 0) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

HGLOBAL MetafileShape::BitmapToDib(HDC dc, HBITMAP bitmap, HPALETTE palette) {
    return DdbToPackedDib(bitmap, palette, dc, 0);
}

// Does for two packed DIBs what Render does with its own sections. On success the caller owns the
// new image and mask.
int MetafileShape::CombinePasses(HGLOBAL white, HGLOBAL black, HGLOBAL* image, HGLOBAL* mask) {
    if (!image || !mask)
        return 0;
    LockedDib w(white), b(black);
    if (!w.p || !b.p)
        return 0;
    const BITMAPINFOHEADER* wh = w.header();
    const BITMAPINFOHEADER* bh = b.header();
    // combineRows walks both inputs with one row size, so depth and dimensions must agree; a
    // top-down DIB with its negative height is refused.
    if (wh->biBitCount != 24 || bh->biBitCount != 24 || wh->biWidth != bh->biWidth ||
        wh->biHeight != bh->biHeight || wh->biWidth <= 0 || wh->biHeight <= 0)
        return 0;
    int width = wh->biWidth, height = wh->biHeight;
    std::size_t srcRow = rowBytes(width, 24);
    std::size_t need = wh->biSize + DibNumColors(wh) * sizeof(RGBQUAD) + srcRow * static_cast<std::size_t>(height);
    if (GlobalSize(white) < need || GlobalSize(black) < need)
        return 0;
    const BYTE* wp = w.p + wh->biSize + DibNumColors(wh) * sizeof(RGBQUAD);
    const BYTE* bp = b.p + bh->biSize + DibNumColors(bh) * sizeof(RGBQUAD);
    return combineInto(wp, bp, width, height, image, mask) ? 1 : 0;
}
