/*
 * Scales, rotates, pastes, shades and draws device-independent bitmaps held in global memory
 * blocks, and builds the short texts that go with print sizes. Pixel work goes through a scoped
 * lock that checks the block first, so a routine asks whether the lock succeeded before touching a
 * row. Routines that build a bitmap copy the source's header and colour table into a fresh block
 * and return an unlocked handle for the caller to free; the pasting, filling and shadow routines
 * change the caller's block in place. Rows lie bottom-up in memory while most coordinates count
 * from the top, hence the repeated height - 1 - y. The shadow corner tables and the measurement
 * system are worked out once and then kept for the process.
 */
#include "PrintBitmap.h"

#include "orlo/OrloDLL.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace print {

namespace {

// Rounds up for n >= 0 and d > 0: 7 / 3 gives (7 + 2) / 3 = 3.
int64_t CeilDiv(int64_t n, int64_t d) { return (n + d - 1) / d; }

// Narrows a 64-bit result to int by saturating, so an oversized product becomes the nearest limit
// instead of wrapping.
int ClampInt(int64_t v) {
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(v);
}

// DIB rows are padded to a multiple of four bytes. Five pixels at 24 bits are 120 bits: (120 + 31)
// / 32 = 4 words, so 16 bytes rather than 15.
int64_t RowBytes(int width, int bits) { return ((int64_t(width) * bits + 31) / 32) * 4; }

// A locked DIB whose header, colour table and rows all lie inside its
// block; anything else (top-down rows, an odd depth, a short block) is
// refused with ok() false.
class LockedDib {
public:
    // Each early return leaves ok_ false. The order matters: the block must hold a full header
    // before the header is read, and the size fields must pass before they enter the row
    // arithmetic.
    explicit LockedDib(HGLOBAL dib) : dib_(dib) {
        if (!dib)
            return;
        SIZE_T blockSize = GlobalSize(dib);
        if (blockSize < sizeof(BITMAPINFOHEADER))
            return;
        base_ = static_cast<BYTE*>(GlobalLock(dib));
        if (!base_)
            return;
        DWORD headerSize = 0;
        std::memcpy(&headerSize, base_, sizeof headerSize);
        if (headerSize != sizeof(BITMAPINFOHEADER))
            return;
        const auto* info = reinterpret_cast<const BITMAPINFOHEADER*>(base_);
        width_ = info->biWidth;
        height_ = info->biHeight;
        bits_ = info->biBitCount;
        if (width_ < 1 || height_ < 1 || (bits_ != 1 && bits_ != 4 && bits_ != 8 && bits_ != 24 && bits_ != 32))
            return;
        // Refuses larger colour tables before DibPaletteSize is asked for the table's length.
        if (info->biClrUsed > 256)
            return;
        stride_ = RowBytes(width_, bits_);
        // Offset from the block's start to the bottom row; row() builds on it.
        headerBytes_ = int64_t(headerSize) + enhance::DibPaletteSize(base_);
        if (headerBytes_ + stride_ * height_ > int64_t(blockSize))
            return;
        ok_ = true;
    }
    // Unlocks whenever the lock was taken, including for a block that was locked and then refused.
    ~LockedDib() {
        if (base_)
            GlobalUnlock(dib_);
    }
    // A copy would unlock the same handle a second time.
    LockedDib(const LockedDib&) = delete;
    LockedDib& operator=(const LockedDib&) = delete;

    bool ok() const { return ok_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int bits() const { return bits_; }
    int64_t stride() const { return stride_; }
    int64_t headerBytes() const { return headerBytes_; }
    BYTE* base() const { return base_; }
    // Memory row r counts from the bottom.
    BYTE* row(int r) const { return base_ + headerBytes_ + stride_ * r; }

    // Returns the raw stored value: a palette index up to 8 bits, or the colour bytes with blue
    // lowest at 24. x and r are not range checked, so callers keep them inside the bitmap.
    uint32_t get(int x, int r) const {
        const BYTE* p = row(r);
        switch (bits_) {
        // The leftmost pixel sits in the highest bit: x = 10 reads byte 1, shifted right by 5.
        case 1: return (p[x >> 3] >> (7 - (x & 7))) & 1u;
        // Even columns use the high half of the byte, odd columns the low half.
        case 4: return (x & 1) ? (p[x >> 1] & 0x0Fu) : (p[x >> 1] >> 4);
        case 8: return p[x];
        case 24: return uint32_t(p[x * 3]) | uint32_t(p[x * 3 + 1]) << 8 | uint32_t(p[x * 3 + 2]) << 16;
        default: {
            uint32_t v;
            std::memcpy(&v, p + x * 4, 4);
            return v;
        }
        }
    }
    // Mirror of get(). Below 8 bits the neighbouring pixels share the byte, so only this pixel's
    // bits are replaced. It is const because it changes the block, not the object.
    void set(int x, int r, uint32_t v) const {
        BYTE* p = row(r);
        switch (bits_) {
        case 1: {
            BYTE mask = BYTE(0x80u >> (x & 7));
            p[x >> 3] = BYTE(v ? (p[x >> 3] | mask) : (p[x >> 3] & ~mask));
            break;
        }
        case 4:
            if (x & 1)
                p[x >> 1] = BYTE((p[x >> 1] & 0xF0u) | (v & 0x0Fu));
            else
                p[x >> 1] = BYTE((p[x >> 1] & 0x0Fu) | ((v & 0x0Fu) << 4));
            break;
        case 8: p[x] = BYTE(v); break;
        case 24:
            p[x * 3] = BYTE(v);
            p[x * 3 + 1] = BYTE(v >> 8);
            p[x * 3 + 2] = BYTE(v >> 16);
            break;
        default: std::memcpy(p + x * 4, &v, 4); break;
        }
    }

private:
    HGLOBAL dib_;
    BYTE* base_ = nullptr;
    bool ok_ = false;
    int width_ = 0, height_ = 0, bits_ = 0;
    int64_t stride_ = 0, headerBytes_ = 0;
};

// A new DIB of the source's header and colour table at width x height.
HGLOBAL NewLike(const LockedDib& source, int width, int height) {
    // Recomputed because the row padding depends on the new width.
    int64_t stride = RowBytes(width, source.bits());
    HGLOBAL out = AllocBitmapBlock(source.headerBytes() + stride * height);
    if (!out)
        return nullptr;
    auto* p = static_cast<BYTE*>(GlobalLock(out));
    // The header and colour table are copied whole, then the size fields are overwritten. The
    // pixel rows stay zero from the allocation until the caller fills them.
    std::memcpy(p, source.base(), size_t(source.headerBytes()));
    auto* info = reinterpret_cast<BITMAPINFOHEADER*>(p);
    info->biWidth = width;
    info->biHeight = height;
    info->biSizeImage = DWORD(stride * height);
    GlobalUnlock(out);
    return out;
}

// A quarter of the old value plus three quarters of 255 (765 = 3 * 255): 0 becomes 191, 100
// becomes 216 and 255 stays 255.
BYTE Whiten(BYTE v) { return BYTE((v + 765) / 4); }

// Blends every 24-bit pixel for which `dim` answers true three quarters
// toward white into a copy.
template <class Dim>
HGLOBAL WhitenedCopy(HGLOBAL dib, Dim dim) {
    // `dim` receives the column and the memory row, so its r counts from the bottom. The source is
    // left unchanged.
    LockedDib source(dib);
    if (!source.ok() || source.bits() != 24)
        return nullptr;
    HGLOBAL out = NewLike(source, source.width(), source.height());
    if (!out)
        return nullptr;
    LockedDib target(out);
    for (int r = 0; r < source.height(); ++r) {
        const BYTE* s = source.row(r);
        BYTE* t = target.row(r);
        for (int x = 0; x < source.width(); ++x) {
            bool d = dim(x, r);
            for (int c = 0; c < 3; ++c)
                t[x * 3 + c] = d ? Whiten(s[x * 3 + c]) : s[x * 3 + c];
        }
    }
    return out;
}

// Width in pixels of the shadow's fade. With full opacity at 256, distance 0 gives 256, distance 4
// gives 128 and distance 8 would give 0.
constexpr int kShadowBand = 8;
constexpr int kFullOpacity = 256;

// Opacity of the straight edges, 256 beside the rectangle falling to clear.
int EdgeOpacity(int d) { return kFullOpacity * (kShadowBand - d) / kShadowBand; }

// Opacities for the areas diagonal to the rectangle's corners, indexed by the vertical and
// horizontal distance from the corner.
struct CornerTables {
    int round[kShadowBand][kShadowBand];
    int square[kShadowBand][kShadowBand];
};

const CornerTables& Corners() {
    // Built on first use; C++ makes the initialisation of a local static happen once even with
    // several threads.
    static const CornerTables tables = [] {
        CornerTables t{};
        for (int i = 0; i < kShadowBand; ++i) {
            for (int j = 0; j < kShadowBand; ++j) {
                double dist = std::sqrt(double(i) * i + double(j) * j);
                // Fades with the straight-line distance: at (3, 4) the distance is 5, so 256 * (1
                // - 5/8) = 96. Far cells such as (7, 7) lie beyond 8 and come out negative, which
                // the next step turns into 0.
                int r = int(kFullOpacity * (1.0 - dist / kShadowBand));
                t.round[i][j] = r < 0 ? 0 : r;
                // Multiplies the two edge fades, which gives a squarer corner: at (3, 4) it is 160
                // * 128 / 256 = 80.
                t.square[i][j] = EdgeOpacity(i) * EdgeOpacity(j) / kFullOpacity;
            }
        }
        return t;
    }();
    return tables;
}

// Weighted mean in 256ths: colour 0 over 200 at opacity 128 gives 100.
BYTE Blend(int colour, int old, int opacity) {
    if (opacity >= kFullOpacity)
        return BYTE(colour);
    return BYTE((colour * opacity + old * (kFullOpacity - opacity)) / kFullOpacity);
}

std::string LoadPrintString(UINT id, const char* fallback) {
    char text[256] = {};
    // Only looks the module up and does not load it, so the fallback text serves when the DLL is
    // not already in the process or lacks the string.
    HMODULE res = GetModuleHandleA("PrintRes.dll");
    if (res && LoadStringA(res, id, text, sizeof text) > 0)
        return text;
    return fallback;
}

// Fills the first two "%s" of a resource format with the texts; nothing
// else in the format is interpreted.
std::string FillTwo(const std::string& format, const std::string& a, const std::string& b) {
    std::string out;
    int used = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (used < 2 && format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            // The increment follows the test, so the first marker takes a and the second takes b;
            // a third "%s" is copied as plain text.
            out += used++ == 0 ? a : b;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

// Cuts the text to size - 1 characters and always terminates it: "10.5" into four bytes becomes
// "10.". An unusable buffer is left alone.
void CopyOut(char* buffer, int size, const std::string& text) {
    if (!buffer || size < 1)
        return;
    size_t n = text.size() < size_t(size - 1) ? text.size() : size_t(size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

}  // namespace

// Shrinks only: a picture that already fits the c x d box keeps its size.
SIZE FitWithin(int a, int b, int c, int d) {
    if (a > c || b > d)
        return FitInside(a, b, c, d);
    return {a, b};
}

// Largest a:b shape inside c x d, enlarging if need be. The cross products compare the aspects
// without division. 300 x 200 into 100 x 100 has 30000 against 20000, so the width is the limit
// and the height is 20000 / 300 rounded up to 67. Rounding up cannot leave the box, because the
// exact value is no larger than the whole-number limit.
SIZE FitInside(int a, int b, int c, int d) {
    if (a <= 0 || b <= 0)
        return {0, 0};
    if (int64_t(a) * d < int64_t(b) * c)
        return {ClampInt(CeilDiv(int64_t(a) * d, b)), d};
    return {c, ClampInt(CeilDiv(int64_t(b) * c, a))};
}

// Counterpart of FitInside: the smallest a:b shape that covers c x d, with the overhang on one
// axis. 300 x 200 over 100 x 100 gives 150 x 100. Rounding down still covers the box, because the
// exact value is at least the box side.
SIZE FitCover(int a, int b, int c, int d) {
    if (a <= 0 || b <= 0)
        return {0, 0};
    if (int64_t(a) * d < int64_t(b) * c)
        return {c, ClampInt(int64_t(b) * c / a)};
    return {ClampInt(int64_t(a) * d / b), d};
}

// Largest centred c:d rectangle in the picture. 300 x 200 cropped to 1:1 keeps the height, takes
// width 200 and starts at left 50.
RECT CropToAspect(int width, int height, int c, int d) {
    if (width <= 0 || height <= 0 || c <= 0 || d <= 0)
        return {0, 0, 0, 0};
    int64_t w = width, h = height;
    // The picture is wider than the target shape, so the width is cut; otherwise the height is.
    // Doubling both terms rounds the quotient to nearest using integers.
    if (int64_t(width) * d > int64_t(height) * c)
        w = (2 * int64_t(height) * c + d) / (2 * int64_t(d));
    else
        h = (2 * int64_t(width) * d + c) / (2 * int64_t(c));
    LONG left = LONG((width - w) >> 1);
    LONG top = LONG((height - h) >> 1);
    return {left, top, LONG(left + w), LONG(top + h)};
}

// Arguments are aspect ratios, and exactly 1 is neither orientation, so a square never differs
// from anything.
int OrientationDiffers(double r1, double r2) { return (r1 > 1 && r2 < 1) || (r2 > 1 && r1 < 1) ? 1 : 0; }

int RoundAtLeastOne(double x) {
    double v = std::trunc(x + 0.5);
    // Written as a negated test so that NaN also yields 1.
    if (!(v >= 1))
        return 1;
    return v > INT32_MAX ? INT32_MAX : int(v);
}

// Returns a movable, zero-filled block with ten bytes beyond the requested size. On a negative
// size, one above 2 GB or a failed allocation it shows the memory message itself, so a null result
// has already been reported to the user.
HGLOBAL AllocBitmapBlock(int64_t size) {
    constexpr int64_t kMaxBlock = int64_t(1) << 31;
    HGLOBAL block = nullptr;
    if (size >= 0 && size <= kMaxBlock)
        block = GlobalAlloc(GHND, SIZE_T(size + 10));
    if (block)
        return block;
    // The active window is disabled while the message is up, then enabled again.
    HWND owner = GetActiveWindow();
    if (owner)
        EnableWindow(owner, FALSE);
    std::string text = LoadPrintString(54, "There is not enough memory.");
    std::string caption = LoadPrintString(51, "Lumenharbor");
    MessageBoxA(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
    if (owner)
        EnableWindow(owner, TRUE);
    return nullptr;
}

HGLOBAL ResampleBitmap(HGLOBAL dib, int width, int height) {
    if (!dib || width < 1 || height < 1)
        return nullptr;
    int w = 0, h = 0;
    if (!OrloDibGetSize(dib, &w, &h))
        return nullptr;
    // One short side is enough for the high-quality path: 4000 x 1000 takes it, 4000 x 3000 does
    // not.
    if (w <= 1200 || h <= 1200)
        return OrloDibResampleHQ(dib, width, height);
    return OrloDibResample(dib, width, height);
}

// Turns clockwise into a new bitmap and optionally reports its bounds through `out`, which is
// written only on success. Pixels move as raw values, so palette indexes stay valid with the
// copied colour table.
HGLOBAL RotateBitmap(HGLOBAL dib, int angle, RECT* out) {
    if (angle != 90 && angle != 180 && angle != 270)
        return nullptr;
    LockedDib source(dib);
    if (!source.ok() || source.bits() == 32)
        return nullptr;
    int w = source.width(), h = source.height();
    int nw = angle == 180 ? w : h;
    int nh = angle == 180 ? h : w;
    HGLOBAL result = NewLike(source, nw, nh);
    if (!result)
        return nullptr;
    LockedDib target(result);
    // Coordinates from the top: (x, y) of the source lands at (tx, ty).
    for (int y = 0; y < h; ++y) {
        int r = h - 1 - y;
        for (int x = 0; x < w; ++x) {
            int tx, ty;
            // In a 3 x 2 source the top-left pixel goes to (1, 0), the top right of the 2 x 3
            // result.
            if (angle == 90) {
                tx = h - 1 - y;
                ty = x;
            } else if (angle == 180) {
                tx = w - 1 - x;
                ty = h - 1 - y;
            } else {
                tx = y;
                ty = w - 1 - x;
            }
            target.set(tx, nh - 1 - ty, source.get(x, r));
        }
    }
    if (out)
        *out = {0, 0, nw, nh};
    return result;
}

// Copies the source with its top-left at rect.left, rect.top and drops whatever falls outside; the
// rectangle's right and bottom play no part. The return value is the target handle itself, not a
// new block. For palette depths the indexes are copied without matching the two colour tables.
HGLOBAL PasteDibAt(HGLOBAL target, HGLOBAL source, const RECT& rect) {
    LockedDib t(target);
    LockedDib s(source);
    if (!t.ok() || !s.ok() || t.bits() != s.bits())
        return nullptr;
    for (int y = 0; y < s.height(); ++y) {
        // Added in 64 bits so that an extreme offset cannot wrap back into range.
        int64_t ty = int64_t(rect.top) + y;
        if (ty < 0 || ty >= t.height())
            continue;
        for (int x = 0; x < s.width(); ++x) {
            int64_t tx = int64_t(rect.left) + x;
            if (tx < 0 || tx >= t.width())
                continue;
            t.set(int(tx), t.height() - 1 - int(ty), s.get(x, s.height() - 1 - y));
        }
    }
    return target;
}

// Here y counts from the bottom, since it is added straight to the memory row. That lets whole
// rows be copied at once.
int PasteRgb24(HGLOBAL target, HGLOBAL source, int x, int y) {
    LockedDib t(target);
    LockedDib s(source);
    if (!t.ok() || !s.ok() || t.bits() != 24 || s.bits() != 24)
        return 0;
    // Callers keep the source inside; one that does not gets 0 rather than
    // a write past the target.
    if (x < 0 || y < 0 || int64_t(x) + s.width() > t.width() || int64_t(y) + s.height() > t.height())
        return 0;
    for (int r = 0; r < s.height(); ++r)
        std::memcpy(t.row(y + r) + int64_t(x) * 3, s.row(r), size_t(s.width()) * 3);
    return 1;
}

// `inside` names the pixels to keep: 1 paints everything outside the rectangle, 0 paints the
// rectangle itself. The rectangle counts from the top, excludes its right and bottom edges, and
// must be non-empty and within the bitmap.
int FillByRectTest(HGLOBAL dib, const RECT& rect, COLORREF colour, int inside) {
    LockedDib d(dib);
    if (!d.ok() || d.bits() != 24)
        return 0;
    if (rect.right <= rect.left || rect.bottom <= rect.top || rect.left < 0 || rect.top < 0 ||
        rect.right > d.width() || rect.bottom > d.height())
        return 0;
    // COLORREF keeps red in its low byte while the DIB stores blue first, so the channels are
    // swapped: RGB(1, 2, 3) becomes 0x010203.
    uint32_t bgr = uint32_t(GetBValue(colour)) | uint32_t(GetGValue(colour)) << 8 | uint32_t(GetRValue(colour)) << 16;
    for (int y = 0; y < d.height(); ++y) {
        for (int x = 0; x < d.width(); ++x) {
            int in = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom ? 1 : 0;
            if (in != inside)
                d.set(x, d.height() - 1 - y, bgr);
        }
    }
    return 1;
}

// Blends a fading band around the rectangle moved by (dx, dy), directly into the bitmap; parts
// beyond the bitmap are clipped. A nonzero shape picks the square corners.
int DrawSoftShadow(HGLOBAL dib, int x, int y, int width, int height, int dx, int dy, COLORREF colour,
                   int strength, int mirror, int shape) {
    LockedDib d(dib);
    if (!d.ok() || (d.bits() != 24 && d.bits() != 8))
        return 0;
    if (strength > 100)
        strength = 100;
    const auto& corner = shape ? Corners().square : Corners().round;
    int64_t left = int64_t(x) + dx, top = int64_t(y) + dy;
    int64_t right = left + width, bottom = top + height;
    // Brightness for 8-bit bitmaps, whose bytes are blended as grey levels. The weights add up to
    // 255, so white stays 255.
    int grey = (76 * GetRValue(colour) + 150 * GetGValue(colour) + 29 * GetBValue(colour)) / 255;
    for (int64_t py = top - kShadowBand; py < bottom + kShadowBand; ++py) {
        if (py < 0 || py >= d.height())
            continue;
        // Distance from the nearest horizontal edge, 0 to 7, or -1 between them. With top at 20,
        // row 19 gives 0 and row 12 gives 7.
        int ry = py < top ? int(top - py - 1) : py >= bottom ? int(py - bottom) : -1;
        // Bit 0 of mirror takes py as a memory row, which flips the shadow vertically.
        int r = (mirror & 1) ? int(py) : d.height() - 1 - int(py);
        for (int64_t px = left - kShadowBand; px < right + kShadowBand; ++px) {
            if (px < 0 || px >= d.width())
                continue;
            int rx = px < left ? int(left - px - 1) : px >= right ? int(px - right) : -1;
            // Inside the rectangle on both axes: left untouched, as only the surround is shaded.
            if (rx < 0 && ry < 0)
                continue;
            // Outside on both axes is a corner; otherwise the one non-negative distance sets the
            // fade.
            int opacity = rx >= 0 && ry >= 0 ? corner[ry][rx] : EdgeOpacity(rx >= 0 ? rx : ry);
            // A percentage: strength 50 turns 256 into 128. Zero or less skips the scaling.
            if (strength > 0)
                opacity = opacity * strength / 100;
            if (opacity <= 0)
                continue;
            BYTE* p = d.row(r);
            if (d.bits() == 8) {
                p[px] = Blend(grey, p[px], opacity);
            } else {
                BYTE* q = p + px * 3;
                q[0] = Blend(GetBValue(colour), q[0], opacity);
                q[1] = Blend(GetGValue(colour), q[1], opacity);
                q[2] = Blend(GetRValue(colour), q[2], opacity);
            }
        }
    }
    return 0;
}

// `right` is a column, the first one dimmed again, whereas the top and bottom values are margins.
// The result is a new bitmap.
HGLOBAL DimOutsideRect(HGLOBAL dib, int left, int bottomMargin, int right, int topMargin) {
    int height = 0;
    {
        // The inner scope only reads the height and drops its lock before the copy takes its own.
        LockedDib d(dib);
        if (!d.ok() || d.bits() != 24) {
            SetCursor(LoadCursorA(nullptr, IDC_ARROW));
            return nullptr;
        }
        height = d.height();
    }
    // With height 100 and a top margin of 10, memory rows 90 to 99 are dimmed.
    int firstRow = bottomMargin, lastRow = height - topMargin;  // bottom-up, last exclusive
    return WhitenedCopy(dib, [&](int x, int r) { return x < left || x >= right || r < firstRow || r >= lastRow; });
}

HGLOBAL LightenBitmap(HGLOBAL dib) {
    return WhitenedCopy(dib, [](int, int) { return true; });
}

std::vector<DrawBand> BitmapBands(int64_t pixels, int sourceHeight, int destHeight) {
    // One band more than the whole multiples of kBandPixels, but no more than the source has rows,
    // so no band is left without a source row.
    int64_t n = pixels >= kBandPixels ? pixels / kBandPixels + 1 : 1;
    if (n > sourceHeight && sourceHeight > 0)
        n = sourceHeight;
    if (n < 1)
        n = 1;
    std::vector<DrawBand> bands;
    for (int64_t i = 0; i < n; ++i) {
        // Each band starts where the previous one ended, so rounding leaves neither gaps nor
        // overlaps. Ten source rows to seven in three bands split at 0, 3, 6, 10 and 0, 2, 4, 7.
        int64_t s0 = sourceHeight * i / n, s1 = sourceHeight * (i + 1) / n;
        int64_t d0 = destHeight * i / n, d1 = destHeight * (i + 1) / n;
        // Bands climb from the bottom of the source, while the destination counts from the top: in
        // that example the first band starts at 7 - 2 = 5.
        bands.push_back({int(s0), int(s1 - s0), int(destHeight - d1), int(d1 - d0)});
    }
    return bands;
}

int DrawBitmapBanded(HDC dc, HGLOBAL dib, int x, int y, int width, int height, int sourceX, int sourceY,
                     int mode) {
    (void)sourceX;
    (void)sourceY;
    if (!dc || !dib)
        return 0;
    // This mode leaves the whole drawing to the library, without bands.
    if (mode == 1) {
        RECT r = {x, y, x + width, y + height};
        return OrloDibDisplay(dc, &r, dib, 0, 0, 0) ? 1 : 0;
    }
    LockedDib d(dib);
    if (!d.ok())
        return 0;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(d.base());
    // Every band passes the same start of the pixel rows and selects its part through the source
    // offset.
    const BYTE* bits = d.row(0);
    for (const DrawBand& b : BitmapBands(int64_t(d.width()) * d.height(), d.height(), height)) {
        // A bottom-up DIB's source origin is its bottom row.
        StretchDIBits(dc, x, y + b.destTop, width, b.destHeight, 0, b.sourceBottom, d.width(), b.sourceRows, bits,
                      info, DIB_RGB_COLORS, SRCCOPY);
    }
    return 1;
}

int FormatTwoDecimals(char* buffer, double value) {
    if (!buffer)
        return 0;
    int n = std::snprintf(buffer, 32, "%.2f", value);
    // Without a point in the text, as under a locale with a decimal comma, it stays as printed.
    if (n <= 0 || n >= 32 || !std::strchr(buffer, '.'))
        return 1;
    char* end = buffer + std::strlen(buffer);
    while (end > buffer && end[-1] == '0')
        *--end = 0;
    if (end > buffer && end[-1] == '.')
        *--end = 0;
    return 1;
}

// Returns 1 for metric, 0 for the other system and -1 if Windows gives no answer, so callers
// should compare with 1.
int IsMetricLocale() {
    static std::atomic<int> remembered{-1};
    int known = remembered.load();
    if (known >= 0)
        return known;
    char value[8] = {};
    // A failure is not remembered, so the next call asks again.
    if (GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_IMEASURE, value, sizeof value) <= 0)
        return -1;
    // Windows reports "0" for the metric system.
    int metric = std::strcmp(value, "0") == 0 ? 1 : 0;
    remembered.store(metric);
    return metric;
}

// Reads an optional minus and digits up to the first other character, then clamps; low must not
// exceed high. Null or digitless text counts as 0 before clamping, so a range of 1 to 100 gives 1.
int ParseClampedDecimal(const char* text, int low, int high) {
    const char* p = text ? text : "";
    bool negative = *p == '-';
    if (negative)
        ++p;
    // Past this magnitude the clamped answer cannot change, so the sum stops
    // growing there.
    const int64_t cap = std::max(std::llabs(int64_t(low)), std::llabs(int64_t(high))) + 1;
    int64_t value = 0;
    // For "250" in 1 to 100 the cap is 101: the sum goes 2, 25, 101 and the clamp returns 100.
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min<int64_t>(value * 10 + (*p - '0'), cap);
    if (negative)
        value = -value;
    return int(std::clamp<int64_t>(value, low, high));
}

// Without a height the text is the bare width with no unit. An unknown measurement system is
// treated as inches.
int FormatPrintSize(char* buffer, int size, int width, const int* height, int percentage) {
    if (!buffer || size < 1)
        return 0;
    bool metric = IsMetricLocale() == 1;
    auto length = [&](int v) {
        // At 100 percent, 600 units make one inch: 2400 gives 4 inches, or 10.16 cm.
        double inches = double(v) * percentage / 60000.0;
        char text[32];
        FormatTwoDecimals(text, metric ? inches * 2.54 : inches);
        return std::string(text);
    };
    std::string w = length(width);
    if (!height) {
        CopyOut(buffer, size, w);
        return 1;
    }
    std::string format = metric ? LoadPrintString(314, "%s x %s cm") : LoadPrintString(315, "%s x %s in");
    CopyOut(buffer, size, FillTwo(format, w, length(*height)));
    return 1;
}

// The extension keeps its dot, as in ".jpg". No extension or a null path gives an empty string and
// still returns 1.
int GetPathExtension(const char* path, char* buffer, int size) {
    if (!buffer || size < 1)
        return 0;
    buffer[0] = 0;
    if (!path)
        return 1;
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '\\');
    const char* fslash = std::strrchr(path, '/');
    if (fslash > slash)
        slash = fslash;
    // A dot before the last separator belongs to a folder: "a.b\c" has no extension.
    if (dot && (!slash || dot > slash))
        CopyOut(buffer, size, dot);
    return 1;
}

int IsWindows2000OrLater() {
    OSVERSIONINFOA info = {};
    // Windows requires the structure size to be set before the call.
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info))
        return 0;
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion >= 5 ? 1 : 0;
}

}  // namespace print
