/*
 * Turns metafile bytes into a picture plus a plane telling which pixels were drawn. readMetafile
 * checks the leading bytes, gets an enhanced metafile handle for any of the accepted forms,
 * derives a pixel size from its header and plays it twice, once on white and once on black. The
 * white play becomes the picture, and both plays together decide the alpha.
 */
#include "MetafileImage.h"

#include "win32.h"

#include <algorithm>
#include <cstring>

namespace orlo {

namespace {

uint32_t u32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr uint32_t kEmfSignature = 0x464D4520u;  // " EMF"

// The length test comes first, so the reads at offsets 0 and 40 stay inside the data.
bool isEmf(const Bytes& d) { return d.size() >= 88 && u32(d.data()) == 1 && u32(d.data() + 40) == kEmfSignature; }
bool isPlaceable(const Bytes& d) { return d.size() >= 22 + 18 && u32(d.data()) == kPlaceableKey; }
bool isPlainWmf(const Bytes& d) {
    return d.size() >= 18 && (u16(d.data()) == 1 || u16(d.data()) == 2) && u16(d.data() + 2) == 9 &&
           (u16(d.data() + 4) == 0x100 || u16(d.data() + 4) == 0x300);
}

// The natural size: the header's frame (0.01 mm) at the screen's resolution.
SIZE naturalSize(HENHMETAFILE mf) {
    ENHMETAHEADER h{};
    if (!GetEnhMetaFileHeader(mf, sizeof h, &h))
        return {0, 0};
    HDC screen = GetDC(nullptr);
    const int hres = GetDeviceCaps(screen, HORZRES), vres = GetDeviceCaps(screen, VERTRES);
    const int hsize = GetDeviceCaps(screen, HORZSIZE), vsize = GetDeviceCaps(screen, VERTSIZE);
    ReleaseDC(nullptr, screen);
    if (hsize <= 0 || vsize <= 0)
        return {0, 0};
    // Edges are hundredths of a millimetre, hence the factor 100. On a screen 1920 pixels and 508
    // mm wide, an edge at 2540 lands on 2540 * 1920 / 50800 = 96.
    auto px = [](int64_t v, int res, int mm) { return v * res / (int64_t(mm) * 100); };
    int64_t w = px(h.rclFrame.right, hres, hsize) - px(h.rclFrame.left, hres, hsize);
    int64_t t = px(h.rclFrame.bottom, vres, vsize) - px(h.rclFrame.top, vres, vsize);
    // An empty frame falls back to the bounds, whose edges are inclusive: 0 to 99 is 100 pixels.
    if (w <= 0 || t <= 0) {
        w = int64_t(h.rclBounds.right) - h.rclBounds.left + 1;
        t = int64_t(h.rclBounds.bottom) - h.rclBounds.top + 1;
    }
    if (w <= 0 || t <= 0)
        return {0, 0};
    // Both sides shrink by one factor to keep the proportions: 8192 x 2048 becomes 4096 x 1024.
    // The lower limit of 1 keeps a very thin picture from losing a side.
    if (w > kMaxMetafileSide || t > kMaxMetafileSide) {
        const double f = double(kMaxMetafileSide) / std::max(w, t);
        w = std::max<int64_t>(1, int64_t(w * f));
        t = std::max<int64_t>(1, int64_t(t * f));
    }
    return {LONG(w), LONG(t)};
}

// The metafile played on a background of one colour; 24-bit rows, bottom-up.
std::optional<Image> playOn(HENHMETAFILE mf, SIZE size, COLORREF background) {
    auto image = makeImage(size.cx, size.cy, 24);
    if (!image)
        return std::nullopt;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = size.cx;
    // A positive height makes the section bottom-up, the order in which the picture stores its
    // rows.
    bi.bmiHeader.biHeight = size.cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP section = dc ? CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (!section || !bits) {
        if (dc)
            DeleteDC(dc);
        return std::nullopt;
    }
    HGDIOBJ old = SelectObject(dc, section);
    RECT r{0, 0, size.cx, size.cy};
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    PlayEnhMetaFile(dc, mf, &r);
    // GDI may batch drawing calls, so they must be finished before the section's memory is read
    // directly.
    GdiFlush();
    std::memcpy(image->pixels.data(), bits, image->pixels.size());
    // The section has to be deselected before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(section);
    DeleteDC(dc);
    return image;
}

}  // namespace

bool looksLikeMetafile(const Bytes& data) { return isEmf(data) || isPlaceable(data) || isPlainWmf(data); }

std::optional<Decoded> readMetafile(const Bytes& data) {
    // The length is passed on as a 32-bit UINT, so anything longer is refused before the cast.
    if (data.size() > 0xFFFFFFFFu || !looksLikeMetafile(data))
        return std::nullopt;
    HENHMETAFILE mf = isEmf(data) ? SetEnhMetaFileBits(UINT(data.size()), data.data())
                                  : SetWinMetaFileBits(UINT(data.size()), data.data(), nullptr, nullptr);
    if (!mf)
        return std::nullopt;
    const SIZE size = naturalSize(mf);
    std::optional<Image> white, black;
    if (size.cx > 0 && size.cy > 0) {
        // One background is not enough: white drawing is invisible on white and black drawing on
        // black, but each shows on the other.
        white = playOn(mf, size, RGB(255, 255, 255));
        black = playOn(mf, size, RGB(0, 0, 0));
    }
    DeleteEnhMetaFile(mf);
    // Also catches a metafile without a size, for which neither play was made.
    if (!white || !black)
        return std::nullopt;
    // Drawn where either background changed: such pixels are the metafile's.
    Decoded out{std::move(*white), Bytes(size_t(size.cx) * size.cy, 0)};
    for (int y = 0; y < size.cy; ++y) {
        const uint8_t* w = out.image.row(y);
        const uint8_t* b = black->row(y);
        for (int x = 0; x < size.cx; ++x) {
            const uint8_t* pw = w + 3 * x;
            const uint8_t* pb = b + 3 * x;
            const bool drawn = pw[0] != 255 || pw[1] != 255 || pw[2] != 255 || pb[0] || pb[1] || pb[2];
            out.alpha[size_t(y) * size.cx + x] = drawn ? 255 : 0;
        }
    }
    return out;
}

}  // namespace orlo
