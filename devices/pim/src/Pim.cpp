// The image side of print matching over the correction library and its two
// line readers.
#include "pim/Pim.h"

#include "orlo/OrloDLL.h"
#include "pim_epson/EpImageUtil.h"
#include "pim_epson/EpPim.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <memory>
#include <new>
#include <vector>

namespace {

// The correction library's answers 0 to 7 all count as success, so a caller must not test for 0
// alone. Line counts do not go through here, as a count of 8 would look like a failure.
bool Succeeded(int status) { return status >= 0 && status <= 7; }

// Rounds a row up to the 4-byte boundary that bitmaps need: 5 pixels take 15 bytes and become 16,
// while 640 pixels stay at 1920.
int64_t Padded(int64_t bytes) { return (bytes + 3) / 4 * 4; }

// The photo's lines as the correction takes them: rows of `stride` bytes,
// bottom row first.
struct Lines {
    // ReadTiff or ReadJpeg fills this, the preview may replace it with a smaller picture, and
    // Correct then feeds it on row by row. `ycc` records which colour form the rows have.
    int width = 0;
    int height = 0;
    int64_t stride = 0;
    bool ycc = false;
    std::vector<uint8_t> data;
};

bool ReadTiff(const char* path, Lines& out) {
    int width = 0, height = 0, kind = 0, orientation = 0;
    if (BeginTiffDecode(path, &width, &height, &kind, &orientation) != 0)
        return false;
    // Only kind 0 and sides from 1 to kEpMaxSide are accepted, before any memory is sized from
    // them.
    bool ok = kind == 0 && width >= 1 && height >= 1 && width <= kEpMaxSide && height <= kEpMaxSide;
    if (ok) {
        out.width = width;
        out.height = height;
        out.stride = Padded(int64_t(width) * 3);
        // Starts as zeros, so if the reader stops early the rows it did not deliver have a defined
        // value.
        out.data.assign(size_t(out.stride * height), 0);
        // Orientation 1 hands out the top row first: it goes last.
        for (int i = 0, more = 1; i < height && more; ++i) {
            int row = orientation == 1 ? height - 1 - i : i;
            if (GetTiffLine(out.data.data() + out.stride * row, &more) != 0)
                break;
        }
    }
    // Ends the decode on every path after a successful Begin, also when the size was refused.
    EndTiffDecode();
    return ok;
}

bool ReadJpeg(const char* path, Lines& out) {
    int width = 0, height = 0;
    if (BeginYccDecode(path, &width, &height) != 0)
        return false;
    bool ok = width >= 1 && height >= 1 && width <= kEpMaxSide && height <= kEpMaxSide;
    if (ok) {
        out.width = width;
        out.height = height;
        // Not padded, unlike the TIFF rows. Both work because rows are located through `stride`
        // and handed over one at a time.
        out.stride = int64_t(width) * 3;
        out.ycc = true;
        out.data.assign(size_t(out.stride * height), 0);
        for (int i = 0, more = 1; i < height && more; ++i)
            if (GetYccLine(out.data.data() + out.stride * (height - 1 - i), &more) != 0)
                break;
    }
    EndYccDecode();
    return ok;
}

// Compares four characters from the last dot, ignoring case, so ".tif", ".TIFF" and the like
// match. Everything else is read as a JPEG.
bool IsTiffExtension(const char* path) {
    const char* dot = std::strrchr(path, '.');
    return dot && strncasecmp(dot, ".tif", 4) == 0;
}

// The preview's size: the limiting side becomes 640 or 480.
void PreviewSize(int width, int height, int* newWidth, int* newHeight) {
    // The larger ratio wins so that both sides fit: 3000 x 1000 gives 4.69 and 2.08, hence 640 x
    // 213. A very thin picture would round down to 0 and is held at 1.
    double ratio = std::max(double(width) / kPimPreviewWidth, double(height) / kPimPreviewHeight);
    *newWidth = std::max(1, int(width / ratio));
    *newHeight = std::max(1, int(height / ratio));
}

// Closes the image on every return path. It is declared before all other work, so the handle stays
// open until the correction is done.
struct ImageCloser {
    EpPimHandle handle = nullptr;
    ~ImageCloser() {
        if (handle)
            EpPimCloseImage(handle);
    }
};

// Frees the bitmap on each early return of Correct; release() hands it to the caller and leaves
// nothing to free.
struct DibFree {
    HGLOBAL dib = nullptr;
    ~DibFree() {
        if (dib)
            GlobalFree(dib);
    }
    HGLOBAL release() {
        HGLOBAL d = dib;
        dib = nullptr;
        return d;
    }
};

// Runs the lines through the correction into a new bottom-up DIB.
HGLOBAL Correct(EpPimHandle handle, const Lines& lines, int quality) {
    // The structure is passed by address and read back: a line count other than the photo's ends
    // the run, since input and bitmap are both laid out for `height` lines.
    EpPimLines format = {lines.height, lines.width};
    if (!Succeeded(EpPimBeginCorrection(handle, &format, quality)) || format.lines != lines.height)
        return nullptr;
    for (int i = 0; i < lines.height; ++i)
        if (!Succeeded(EpPimWriteLine(handle, lines.data.data() + lines.stride * i)))
            return nullptr;
    // All input has to be in before output begins; the two phases do not overlap.
    if (!Succeeded(EpPimEndInput(handle)))
        return nullptr;
    // Filled again because the earlier call was given its address and may have changed it.
    format = {lines.height, lines.width};
    if (!Succeeded(EpPimBeginOutput(handle, &format, quality)))
        return nullptr;
    DibFree dib{OrloDibNew(lines.width, lines.height, 24, 720, 0)};
    if (!dib.dib)
        return nullptr;
    auto* base = static_cast<uint8_t*>(GlobalLock(dib.dib));
    if (!base)
        return nullptr;
    // A 24-bit bitmap has no colour table, so the pixels follow the header directly.
    uint8_t* bits = base + sizeof(BITMAPINFOHEADER);
    const int64_t dibStride = Padded(int64_t(lines.width) * 3);
    // Counts the bitmap rows filled, apart from `line`: one step may yield no row or several.
    int row = 0;
    bool ok = true;
    for (int line = 0; line < lines.height && ok; ++line) {
        int ready = EpPimReadLineCount(handle, line);
        // The answer is a count, so errors are picked out by their codes and by sign rather than
        // by Succeeded.
        if (ready == kEpPimErrorState || ready == kEpPimErrorNoLine || ready == kEpPimErrorBuffer || ready < 0) {
            ok = false;
            break;
        }
        // A library answering more lines than the bitmap has left fails the
        // decode instead of writing past the bitmap.
        if (ready > lines.height - row) {
            ok = false;
            break;
        }
        for (int k = 0; k < ready; ++k) {
            int status = EpPimGetLine(handle, bits + dibStride * row);
            if (status == kEpPimErrorState || status == kEpPimErrorBuffer || !Succeeded(status)) {
                ok = false;
                break;
            }
            ++row;
        }
    }
    if (ok)
        ok = Succeeded(EpPimEndOutput(handle));
    if (ok) {
        // The correction answers RGB; the bitmap stores BGR.
        for (int r = 0; r < lines.height; ++r) {
            uint8_t* p = bits + dibStride * r;
            for (int x = 0; x < lines.width; ++x)
                std::swap(p[x * 3], p[x * 3 + 2]);
        }
    }
    // Unlocked before the block is either handed out or freed by DibFree.
    GlobalUnlock(dib.dib);
    return ok ? dib.release() : nullptr;
}

}  // namespace

PIM_API int CheckIsPIM(const char* path) {
    ImageCloser image;
    // The handle is tested besides the status, because some answers that count as success might
    // still come without an image.
    if (!path || !Succeeded(EpPimOpenImage(path, &image.handle)) || !image.handle)
        return 0;
    EpPimInfo info{};
    if (!Succeeded(EpPimGetInfo(image.handle, &info)))
        return 0;
    return info.kind == 2 || info.kind == 4 || info.kind == 6 ? 1 : 0;
}

PIM_API uint8_t* ShrinkRgb24(int width, int height, int newWidth, int newHeight, const uint8_t* source,
                             int sourceStride) {
    if (!source || width < 1 || height < 1 || newWidth < 1 || newHeight < 1 || int64_t(sourceStride) < int64_t(width) * 3)
        return nullptr;
    const int64_t stride = Padded(int64_t(newWidth) * 3);
    auto* out = new (std::nothrow) uint8_t[size_t(stride * newHeight)]();
    if (!out)
        return nullptr;
    // Steps are 16.16 fixed point: from 1280 to 640 pixels the step is 131072, exactly 2.0. The
    // widening to 64 bits keeps the shift from overflowing.
    const uint64_t stepX = (uint64_t(width) << 16) / uint64_t(newWidth);
    const uint64_t stepY = (uint64_t(height) << 16) / uint64_t(newHeight);
    uint64_t fy = 0;
    for (int r = 0; r < newHeight; ++r, fy += stepY) {
        int64_t y = int64_t(fy >> 16);
        // The next row or column inward of the sample, held inside the
        // source so that a picture 1 or 2 pixels across reads nothing past it.
        int64_t sy = std::min<int64_t>(y <= height / 2 ? y + 1 : y, height - 1);
        const uint8_t* from = source + sy * sourceStride;
        uint8_t* to = out + stride * r;
        uint64_t fx = 0;
        for (int c = 0; c < newWidth; ++c, fx += stepX) {
            int64_t x = int64_t(fx >> 16);
            // For 1280 to 640, output column 1 lands on x = 2 and reads column 3, while column 639
            // lands on 1278 and reads that. In a source 1 pixel wide, x + 1 is held back to 0.
            int64_t sx = std::min<int64_t>(x <= width / 2 ? x + 1 : x, width - 1);
            // Moves three bytes without interpreting them, so the same code serves RGB and the YCC
            // rows of a JPEG.
            std::memcpy(to + c * 3, from + sx * 3, 3);
        }
    }
    return out;
}

PIM_API HGLOBAL GetEnhanceDibFromPIMFile(const char* path, int mode) {
    ImageCloser image;
    if (!path || !Succeeded(EpPimOpenImage(path, &image.handle)) || !image.handle)
        return nullptr;
    EpPimInfo info{};
    if (!Succeeded(EpPimGetInfo(image.handle, &info)))
        return nullptr;
    // Kind 2 keeps mode 2; every other kind, 4 included, runs in mode 6.
    EpPimSetMode(image.handle, info.kind == 2 ? 2 : 6);
    if (EpPimQuery(image.handle, kEpPimQueryYcc) != kEpPimReady)
        return nullptr;
    Lines lines;
    if (!(IsTiffExtension(path) ? ReadTiff(path, lines) : ReadJpeg(path, lines)))
        return nullptr;
    // Asked again for the colour form the reader really delivered. Here only a negative answer
    // stops the work, whereas the query above demands kEpPimReady.
    if (EpPimQuery(image.handle, lines.ycc ? kEpPimQueryYcc : kEpPimQueryRgb) < 0)
        return nullptr;
    // Photos that already fit are not enlarged. Any mode other than 0 keeps the full size.
    if (mode == 0 && (lines.width > kPimPreviewWidth || lines.height > kPimPreviewHeight)) {
        int w = 0, h = 0;
        PreviewSize(lines.width, lines.height, &w, &h);
        // ShrinkRgb24 allocates with new[], which the array form of unique_ptr matches.
        std::unique_ptr<uint8_t[]> small(
            ShrinkRgb24(lines.width, lines.height, w, h, lines.data.data(), int(lines.stride)));
        if (!small)
            return nullptr;
        int64_t stride = Padded(int64_t(w) * 3);
        lines.data.assign(small.get(), small.get() + stride * h);
        // Size and stride must change together with the data, since Correct derives every row
        // address and the bitmap from them.
        lines.width = w;
        lines.height = h;
        lines.stride = stride;
    }
    // Only mode 1 gets 200; any other value, even one that keeps the full size, gets 100.
    return Correct(image.handle, lines, mode == 1 ? 200 : 100);
}
