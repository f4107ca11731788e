/*
 * Decodes BMP bytes into a pixel buffer, encodes one back, and draws by blending or copying
 * between buffers. decodeBmp checks the header fields, the colour table and the pixel range
 * against the given size before it reads a row. The drawing steps clip to the target, so callers
 * may pass rectangles that hang over its edges. drawNineSlice only computes boundaries and hands
 * each piece to blendStretched, which, like fill, mixes each pixel through over. copyRect is the
 * one that replaces pixels without blending.
 */
#include "Pixmap.h"

#include <algorithm>
#include <cstring>

namespace trl {

namespace {

// The top byte is widened to unsigned first, because shifting an int by 24 could run into its sign
// bit.
uint32_t rd32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t rd16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
void wr32(std::vector<uint8_t>& o, uint32_t v) {
    for (int i = 0; i < 4; ++i) o.push_back(uint8_t(v >> (8 * i)));
}
void wr16(std::vector<uint8_t>& o, uint16_t v) {
    o.push_back(uint8_t(v));
    o.push_back(uint8_t(v >> 8));
}

// Colours are not premultiplied, and adding 127 before dividing by 255 rounds to nearest. White at
// alpha 128 over opaque black gives (255 * 128 + 127) / 255 = 128 per channel and alpha 128 + 127
// = 255, so 0xFF808080.
uint32_t over(uint32_t d, uint32_t s) {
    uint32_t a = s >> 24;
    if (a == 255)
        return s;
    if (a == 0)
        return d;
    uint32_t da = d >> 24;
    auto mix = [&](int shift) {
        uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
        return ((sc * a + dc * (255 - a) + 127) / 255) << shift;
    };
    uint32_t oa = a + (da * (255 - a) + 127) / 255;
    return (oa << 24) | mix(16) | mix(8) | mix(0);
}

}  // namespace

std::optional<Pixmap> decodeBmp(const uint8_t* data, std::size_t size) {
    if (!data || size < 54 || data[0] != 'B' || data[1] != 'M')
        return std::nullopt;
    uint32_t pixelOffset = rd32(data + 10);
    uint32_t headerSize = rd32(data + 14);
    // The size is at least 54 here, so size - 14 cannot wrap.
    if (headerSize < 40 || headerSize > size - 14)
        return std::nullopt;
    int32_t width = int32_t(rd32(data + 18));
    int32_t height = int32_t(rd32(data + 22));
    uint16_t bits = rd16(data + 28);
    uint32_t compression = rd32(data + 30);
    uint32_t used = rd32(data + 46);
    bool topDown = height < 0;
    // This value has no positive counterpart in 32 bits, so it must be refused before the negation
    // below.
    if (height == INT32_MIN)
        return std::nullopt;
    int32_t h = topDown ? -height : height;
    if (width < 1 || h < 1 || width > kMaxImageSide || h > kMaxImageSide)
        return std::nullopt;
    if (compression != 0 && !(compression == 3 && bits == 32))
        return std::nullopt;
    if (bits != 8 && bits != 24 && bits != 32)
        return std::nullopt;
    // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, rounded up to 3 words, so 12
    // bytes for 9 bytes of colour.
    std::size_t stride = ((std::size_t(width) * bits + 31) / 32) * 4;
    // The offset is tested first so that the subtraction cannot wrap. The side limit keeps stride
    // * h at 2^28 or less, which fits a 32-bit size_t too.
    if (pixelOffset > size || stride * std::size_t(h) > size - pixelOffset)
        return std::nullopt;
    std::vector<uint32_t> palette;
    if (bits == 8) {
        // Zero in the header stands for a full table of 256 entries.
        uint32_t count = used ? used : 256;
        std::size_t at = 14 + headerSize;
        // The table sits between the header and the pixels, so it must end at or before
        // pixelOffset.
        if (count > 256 || at + std::size_t(count) * 4 > pixelOffset)
            return std::nullopt;
        for (uint32_t i = 0; i < count; ++i)
            palette.push_back(0xFF000000u | (rd32(data + at + 4 * i) & 0xFFFFFF));
    }
    Pixmap p(width, h);
    bool anyAlpha = false;
    for (int y = 0; y < h; ++y) {
        // A positive height means the last row is stored first, so file rows are flipped into the
        // top-down buffer.
        const uint8_t* row = data + pixelOffset + stride * std::size_t(topDown ? y : h - 1 - y);
        for (int x = 0; x < width; ++x) {
            uint32_t v;
            if (bits == 8) {
                uint8_t i = row[x];
                // An index past a short colour table becomes opaque black instead of reading
                // beyond the palette.
                v = i < palette.size() ? palette[i] : 0xFF000000u;
            } else if (bits == 24) {
                const uint8_t* q = row + 3 * x;
                v = 0xFF000000u | (q[2] << 16) | (q[1] << 8) | q[0];
            } else {
                v = rd32(row + 4 * x);
                anyAlpha |= (v >> 24) != 0;
            }
            p.at(x, y) = v;
        }
    }
    if (bits == 32 && !anyAlpha)
        for (auto& v : p.px) v |= 0xFF000000u;
    return p;
}

std::vector<uint8_t> encodeBmp(const Pixmap& p) {
    std::vector<uint8_t> o;
    uint32_t imageSize = uint32_t(p.width) * uint32_t(p.height) * 4;
    o.push_back('B');
    o.push_back('M');
    wr32(o, 54 + imageSize);
    wr32(o, 0);
    wr32(o, 54);
    wr32(o, 40);
    wr32(o, uint32_t(p.width));
    // The positive height declares bottom-up rows, which is why the loop below starts at the last
    // one. Four-byte pixels need no row padding.
    wr32(o, uint32_t(p.height));
    wr16(o, 1);
    wr16(o, 32);
    wr32(o, 0);
    wr32(o, imageSize);
    wr32(o, 2835);
    wr32(o, 2835);
    wr32(o, 0);
    wr32(o, 0);
    for (int y = p.height - 1; y >= 0; --y)
        for (int x = 0; x < p.width; ++x) wr32(o, p.at(x, y));
    return o;
}

// Blends instead of overwriting: an opaque pixel replaces what is there, and one with alpha 0
// changes nothing.
void fill(Pixmap& dst, int x, int y, int w, int h, uint32_t pixel) {
    int x0 = std::max(0, x), y0 = std::max(0, y);
    int x1 = std::min(dst.width, x + w), y1 = std::min(dst.height, y + h);
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) dst.at(xx, yy) = over(dst.at(xx, yy), pixel);
}

void blendStretched(Pixmap& dst, int dx, int dy, int dw, int dh, const Pixmap& src, int sx, int sy, int sw, int sh) {
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || src.empty())
        return;
    int x0 = std::max(0, dx), y0 = std::max(0, dy);
    int x1 = std::min(dst.width, dx + dw), y1 = std::min(dst.height, dy + dh);
    for (int y = y0; y < y1; ++y) {
        // Measured from dy, not from the clipped y0, so clipping does not shift the image. With sh
        // = 2 and dh = 4, rows 0 to 3 read source rows 0, 0, 1, 1. The 64-bit product avoids
        // overflow.
        int syy = sy + int((int64_t(y - dy) * sh) / dh);
        if (syy < 0 || syy >= src.height)
            continue;
        for (int x = x0; x < x1; ++x) {
            int sxx = sx + int((int64_t(x - dx) * sw) / dw);
            if (sxx < 0 || sxx >= src.width)
                continue;
            dst.at(x, y) = over(dst.at(x, y), src.at(sxx, syy));
        }
    }
}

void drawNineSlice(Pixmap& dst, int x, int y, int w, int h, const Pixmap& src, const Margins& m) {
    if (src.empty() || w <= 0 || h <= 0)
        return;
    if (!m.any()) {
        blendStretched(dst, x, y, w, h, src, 0, 0, src.width, src.height);
        return;
    }
    // Source and target column and row boundaries; margins are clamped to both images.
    auto edges = [](int total, int a, int b, int srcTotal, int out[4], int sout[4]) {
        a = std::min(a, srcTotal);
        // The second margin gets only what the first leaves, so the source bands cannot overlap.
        b = std::min(b, srcTotal - a);
        int ta = a, tb = b;
        if (ta + tb > total) {
            // Shrinks both margins in proportion: a = 8 and b = 12 on a target of 10 give 4 and 6.
            // The middle band is then empty, and blendStretched returns at once for it.
            ta = total * a / std::max(1, a + b);
            tb = total - ta;
        }
        out[0] = 0, out[1] = ta, out[2] = total - tb, out[3] = total;
        sout[0] = 0, sout[1] = a, sout[2] = srcTotal - b, sout[3] = srcTotal;
    };
    int cx[4], scx[4], cy[4], scy[4];
    edges(w, m.left, m.right, src.width, cx, scx);
    edges(h, m.top, m.bottom, src.height, cy, scy);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            blendStretched(dst, x + cx[c], y + cy[r], cx[c + 1] - cx[c], cy[r + 1] - cy[r], src, scx[c], scy[r],
                           scx[c + 1] - scx[c], scy[r + 1] - scy[r]);
}

// Each row and pixel is tested against both images, so parts outside either one are skipped and
// dst keeps its pixels there.
void copyRect(Pixmap& dst, int dx, int dy, const Pixmap& src, int sx, int sy, int w, int h) {
    for (int y = 0; y < h; ++y) {
        int ty = dy + y, fy = sy + y;
        if (ty < 0 || ty >= dst.height || fy < 0 || fy >= src.height)
            continue;
        for (int x = 0; x < w; ++x) {
            int tx = dx + x, fx = sx + x;
            if (tx < 0 || tx >= dst.width || fx < 0 || fx >= src.width)
                continue;
            dst.at(tx, ty) = src.at(fx, fy);
        }
    }
}

}  // namespace trl
