// Drawing DIBs and documents onto device contexts.
#include "Document.h"
#include "Memory.h"

#include "win32/gdi.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <optional>
#include <span>
#include <vector>

using namespace orlo;

namespace {

int draw(HDC dc, int x, int y, int w, int h, const Image& im) {
    Bytes packed = packDib(im);
    auto* info = reinterpret_cast<const BITMAPINFO*>(packed.data());
    const uint8_t* bits = packed.data() + 40 + im.palette.size() * 4;
    if (w == im.width && h == im.height)
        return SetDIBitsToDevice(dc, x, y, DWORD(w), DWORD(h), 0, 0, 0, UINT(im.height), bits, info, DIB_RGB_COLORS) >
               0;
    SetStretchBltMode(dc, COLORONCOLOR);
    return StretchDIBits(dc, x, y, w, h, 0, 0, im.width, im.height, bits, info, DIB_RGB_COLORS, SRCCOPY) > 0;
}

// Same sampling as a nearest-pixel stretch: the centre of destination pixel i.
int sampleIndex(int i, int dstLen, int srcLen) {
    return int((int64_t(2 * i + 1) * srcLen) / (2 * int64_t(dstLen)));
}

// The rows of a layer's picture read in place: 24-bit pictures and 8-bit
// masks of plain bottom-up DIBs whose sizes fit their block; any other
// picture is unpacked once.
class PixelRows {
public:
    explicit PixelRows(HGLOBAL dib) : lock_(dib) {
        if (!lock_ || lock_.size < 40) return;
        const uint8_t* h = lock_.data;
        auto rd32 = [&](int at) { return int32_t(uint32_t(h[at]) | uint32_t(h[at + 1]) << 8 | uint32_t(h[at + 2]) << 16 |
                                                 uint32_t(h[at + 3]) << 24); };
        const int32_t size = rd32(0), width = rd32(4), height = rd32(8);
        const int bits = h[14] | h[15] << 8;
        const int32_t compression = rd32(16), used = rd32(32);
        if (size == 40 && compression == 0 && width > 0 && height > 0 && (bits == 24 || bits == 8) && used >= 0 &&
            used <= 256) {
            const size_t colours = bits == 8 ? size_t(used ? used : 256) : 0;
            const size_t offset = 40 + colours * 4;
            const size_t stride = size_t(rowBytesFor(width, bits));
            if (offset + stride * size_t(height) <= lock_.size) {
                bits_ = lock_.data + offset;
                stride_ = stride;
                width_ = width;
                height_ = height;
                depth_ = bits;
                palette_ = lock_.data + 40;
                colours_ = colours;
                return;
            }
        }
        copy_ = unpackDib(std::span<const uint8_t>(lock_.data, lock_.size));
        if (copy_) {
            width_ = copy_->width;
            height_ = copy_->height;
            depth_ = copy_->bits;
        }
    }
    bool valid() const { return bits_ || copy_; }
    // The block's header and pixels when it is read in place, else null.
    const BITMAPINFO* info() const { return bits_ ? reinterpret_cast<const BITMAPINFO*>(lock_.data) : nullptr; }
    const uint8_t* bits() const { return bits_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int depth() const { return depth_; }
    bool bits24() const { return bits_ && depth_ == 24; }
    const uint8_t* row(int fromBottom) const {
        return bits_ ? bits_ + size_t(fromBottom) * stride_ : copy_->row(fromBottom);
    }
    Rgb at(int x, int fromBottom) const {
        if (!bits_)
            return copy_->at(x, fromBottom);
        const uint8_t* p = row(fromBottom);
        if (depth_ == 24)
            return Rgb{p[3 * x], p[3 * x + 1], p[3 * x + 2], 0};
        // 8 bits: through the colour table, as an unpacked picture would.
        const size_t i = p[x];
        if (i >= colours_)
            return Rgb{};
        const uint8_t* e = palette_ + 4 * i;
        return Rgb{e[0], e[1], e[2], 0};
    }

private:
    Locked lock_;
    const uint8_t* palette_ = nullptr;
    size_t colours_ = 0;
    const uint8_t* bits_ = nullptr;
    size_t stride_ = 0;
    int width_ = 0, height_ = 0, depth_ = 0;
    std::optional<Image> copy_;
};

}  // namespace

extern "C" {

int OrloDibDisplay(HDC dc, const RECT* rect, HGLOBAL dib, int, int, int) {
    if (!dc || !rect) return 0;
    int w = rect->right - rect->left, h = rect->bottom - rect->top;
    if (w <= 0 || h <= 0) return 0;
    {
        // A plain DIB is drawn from its own block, without a copy.
        PixelRows view(dib);
        if (const BITMAPINFO* info = view.info()) {
            const int iw = view.width(), ih = view.height();
            if (w == iw && h == ih)
                return SetDIBitsToDevice(dc, rect->left, rect->top, DWORD(w), DWORD(h), 0, 0, 0, UINT(ih),
                                         view.bits(), info, DIB_RGB_COLORS) > 0;
            SetStretchBltMode(dc, COLORONCOLOR);
            return StretchDIBits(dc, rect->left, rect->top, w, h, 0, 0, iw, ih, view.bits(), info, DIB_RGB_COLORS,
                                 SRCCOPY) > 0;
        }
    }
    auto im = imageOf(dib);
    if (!im) return 0;
    return draw(dc, rect->left, rect->top, w, h, *im);
}

int OrloImageDisplay(HDC dc, const RECT* rect, HGLOBAL image, int layer, int xOffset, int yOffset,
                     const void* display, int zoom, int, int) {
    if (!dc || !rect) return 0;
    COLORREF background = RGB(255, 255, 255);
    if (display) background = static_cast<const COLORREF*>(display)[1];
    Locked l(image);
    auto* doc = as<LayeredImage>(l);
    if (!doc || doc->width <= 0 || doc->height <= 0) return 0;
    const int n = usedSlots(*doc);
    if (layer >= n) return 0;
    zoom = std::clamp(zoom, -15, 15);
    // Zoom steps: n > 0 enlarges (n + 1) times, n < 0 shrinks (1 - n) times.
    int num = zoom > 0 ? zoom + 1 : 1, den = zoom < 0 ? 1 - zoom : 1;
    int rw = rect->right - rect->left, rh = rect->bottom - rect->top;
    if (rw <= 0 || rh <= 0) return 0;
    // The part of the document that shows, in document pixels (top-down).
    const int64_t W = doc->width, H = doc->height;
    int64_t sx = std::max(0, xOffset), sy = std::max(0, yOffset);
    int64_t sw = std::min<int64_t>(W - sx, (int64_t(rw) * den + num - 1) / num);
    int64_t sh = std::min<int64_t>(H - sy, (int64_t(rh) * den + num - 1) / num);
    if (sw <= 0 || sh <= 0) return 1;
    const int dw = int(sw * num / den), dh = int(sh * num / den);
    if (dw <= 0 || dh <= 0) return 1;
    // Only the part of the view inside the clip box of a screen or memory DC
    // is built (a pixel wider each side for mapping modes' rounding); every
    // pixel there comes out as the whole view gives it.
    int ox0 = 0, oy0 = 0, ox1 = dw, oy1 = dh;
    if (const DWORD kind = GetObjectType(dc); kind == OBJ_DC || kind == OBJ_MEMDC) {
        RECT box{};
        const int complexity = GetClipBox(dc, &box);
        if (complexity == NULLREGION) return 1;
        if (complexity != ERROR) {
            ox0 = int(std::clamp<int64_t>(int64_t(box.left) - rect->left - 1, 0, dw));
            ox1 = int(std::clamp<int64_t>(int64_t(box.right) - rect->left + 1, ox0, dw));
            oy0 = int(std::clamp<int64_t>(int64_t(box.top) - rect->top - 1, 0, dh));
            oy1 = int(std::clamp<int64_t>(int64_t(box.bottom) - rect->top + 1, oy0, dh));
            if (ox0 >= ox1 || oy0 >= oy1) return 1;
        }
    }
    // The built window: cw x ch output pixels from (ox0, oy0) of the view.
    const int cw = ox1 - ox0, ch = oy1 - oy0;
    // Only the displayed pixels are composited, each from the document pixel
    // a nearest-pixel stretch of the visible part would show there.
    std::vector<int> columns(static_cast<size_t>(cw)), rows(static_cast<size_t>(ch));
    for (int i = 0; i < cw; ++i)
        columns[size_t(i)] = int(sx) + (dw == sw ? ox0 + i : sampleIndex(ox0 + i, dw, int(sw)));
    for (int i = 0; i < ch; ++i)
        rows[size_t(i)] = int(sy) + (dh == sh ? oy0 + i : sampleIndex(oy0 + i, dh, int(sh)));
    // The result is built as a packed bottom-up DIB and drawn from there.
    const size_t stride = size_t(rowBytesFor(cw, 24));
    std::vector<uint8_t> packed(40 + stride * size_t(ch));
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(packed.data());
    header->biSize = 40;
    header->biWidth = cw;
    header->biHeight = ch;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biCompression = BI_RGB;
    header->biSizeImage = DWORD(stride * size_t(ch));
    uint8_t* pixels = packed.data() + 40;
    auto outRow = [&](int fromBottom) { return pixels + size_t(fromBottom) * stride; };
    {
        uint8_t* first = outRow(0);
        for (int x = 0; x < cw; ++x) {
            first[3 * x] = GetBValue(background);
            first[3 * x + 1] = GetGValue(background);
            first[3 * x + 2] = GetRValue(background);
        }
        for (int y = 1; y < ch; ++y) std::memcpy(outRow(y), first, stride);
    }
    // Enlarged, neighbouring output pixels show the same document pixel: each
    // is blended once, at the first column and row of its run, and copied after.
    std::vector<int> firstColumns, firstRows;
    for (int ox = 0; ox < cw; ++ox)
        if (ox == 0 || columns[size_t(ox)] != columns[size_t(ox - 1)]) firstColumns.push_back(ox);
    for (int oy = 0; oy < ch; ++oy)
        if (oy == 0 || rows[size_t(oy)] != rows[size_t(oy - 1)]) firstRows.push_back(oy);
    // The layers that show, bottom layer (highest index) first.
    struct Shown {
        std::unique_ptr<PixelRows> im, mask;
        bool useMask = false;
        int opacity = 0, x = 0, y = 0;
        size_t first = 0, last = 0;  // the run starts on the layer
    };
    std::vector<Shown> shown;
    for (int i = n - 1; i >= 0; --i) {
        const tagLAYER& s = doc->layers[i];
        if (layer >= 0 ? i != layer : !s.visible) continue;
        Shown v;
        v.im = std::make_unique<PixelRows>(OrloHandleFromField(s.image));
        if (!v.im->valid()) continue;
        v.mask = std::make_unique<PixelRows>(OrloHandleFromField(s.mask));
        v.useMask = v.mask->valid() && v.mask->depth() == 8 && v.mask->width() == v.im->width() &&
                    v.mask->height() == v.im->height();
        v.opacity = std::clamp(s.opacity, 0, 100);
        if (!v.opacity) continue;
        v.x = s.x;
        v.y = s.y;
        v.last = firstColumns.size();
        while (v.first < v.last && columns[size_t(firstColumns[v.first])] - s.x < 0) ++v.first;
        while (v.last > v.first && columns[size_t(firstColumns[v.last - 1])] - s.x >= v.im->width()) --v.last;
        shown.push_back(std::move(v));
    }
    // Blends every layer into the output rows firstRows[from..to).
    auto blendRows = [&](size_t from, size_t to) {
        std::vector<uint32_t> alpha3;
        for (const Shown& v : shown) {
            const PixelRows& im = *v.im;
            const int opacity = v.opacity;
            for (size_t ri = from; ri < to; ++ri) {
                const int oy = firstRows[ri];
                const int64_t r = (H - 1 - rows[size_t(oy)]) - v.y;  // the layer's bottom-up row
                if (r < 0 || r >= im.height()) continue;
                uint8_t* d = outRow(ch - 1 - oy);
                const uint8_t* m = v.useMask ? v.mask->row(int(r)) : nullptr;
                const uint8_t* direct = im.bits24() ? im.row(int(r)) : nullptr;
                if (direct && dw == sw && v.first < v.last) {
                    // 1:1 over 24 bits: one blend per byte in a loop the compiler
                    // can vectorise (the same sums as below; 0 and full cover included).
                    const int ox0 = firstColumns[v.first], c0 = columns[size_t(ox0)] - v.x;
                    const size_t len = v.last - v.first, bytes = 3 * len;
                    alpha3.resize(std::max(alpha3.size(), bytes));
                    for (size_t k = 0; k < len; ++k) {
                        const uint32_t a = uint32_t(m ? m[c0 + int(k)] : 255) * uint32_t(opacity);
                        alpha3[3 * k] = alpha3[3 * k + 1] = alpha3[3 * k + 2] = a;
                    }
                    const uint8_t* src = direct + 3 * size_t(c0);
                    uint8_t* dst = d + 3 * size_t(ox0);
                    const uint32_t* al = alpha3.data();
                    for (size_t j = 0; j < bytes; ++j)
                        dst[j] = uint8_t((src[j] * al[j] + dst[j] * (25500u - al[j]) + 12750u) / 25500u);
                    continue;
                }
                for (size_t k = v.first; k < v.last; ++k) {
                    const int ox = firstColumns[k];
                    const int c = columns[size_t(ox)] - v.x;
                    const int a = (m ? m[c] : 255) * opacity;  // out of 255 * 100
                    if (!a) continue;
                    uint8_t* q = d + 3 * ox;
                    Rgb p = direct ? Rgb{direct[3 * c], direct[3 * c + 1], direct[3 * c + 2], 0} : im.at(c, int(r));
                    if (a == 25500) {
                        q[0] = p.b, q[1] = p.g, q[2] = p.r;
                        continue;
                    }
                    q[0] = uint8_t((p.b * a + q[0] * (25500 - a) + 12750) / 25500);
                    q[1] = uint8_t((p.g * a + q[1] * (25500 - a) + 12750) / 25500);
                    q[2] = uint8_t((p.r * a + q[2] * (25500 - a) + 12750) / 25500);
                }
            }
        }
    };
    // Large views are blended in bands of rows on a few threads; each band
    // writes only its own rows.
    const size_t work = firstRows.size() * firstColumns.size() * std::max<size_t>(shown.size(), 1);
    const size_t bands = std::min<size_t>({4, std::max(1u, std::thread::hardware_concurrency()), firstRows.size(),
                                           work / 400000 + 1});
    if (bands <= 1) {
        blendRows(0, firstRows.size());
    } else {
        std::vector<std::thread> helpers;
        const size_t per = (firstRows.size() + bands - 1) / bands;
        for (size_t b = 1; b < bands; ++b)
            helpers.emplace_back(blendRows, std::min(firstRows.size(), b * per),
                                 std::min(firstRows.size(), (b + 1) * per));
        blendRows(0, std::min(firstRows.size(), per));
        for (std::thread& t : helpers) t.join();
    }
    if (firstColumns.size() < size_t(cw) || firstRows.size() < size_t(ch)) {
        for (int oy : firstRows) {
            uint8_t* d = outRow(ch - 1 - oy);
            for (int ox = 1; ox < cw; ++ox)
                if (columns[size_t(ox)] == columns[size_t(ox - 1)]) std::memcpy(d + 3 * ox, d + 3 * (ox - 1), 3);
        }
        for (int oy = 1; oy < ch; ++oy)
            if (rows[size_t(oy)] == rows[size_t(oy - 1)]) std::memcpy(outRow(ch - 1 - oy), outRow(ch - oy), stride);
    }
    return SetDIBitsToDevice(dc, rect->left + ox0, rect->top + oy0, DWORD(cw), DWORD(ch), 0, 0, 0, UINT(ch), pixels,
                             reinterpret_cast<const BITMAPINFO*>(packed.data()), DIB_RGB_COLORS) > 0;
}

}  // extern "C"
