#include "ProductIcon.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

uint32_t blend(uint32_t under, uint32_t over, double a) {
    auto ch = [&](int shift) {
        double u = (under >> shift) & 0xFF, o = (over >> shift) & 0xFF;
        return static_cast<uint32_t>(std::lround(u + (o - u) * a)) << shift;
    };
    return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

// How much of the pixel at (x, y) lies inside a rounded square of the given corner radius (4 x 4 samples).
double roundedCover(int x, int y, int size, double radius) {
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
            double cx = std::clamp(px, radius, size - radius), cy = std::clamp(py, radius, size - radius);
            inside += std::hypot(px - cx, py - cy) <= radius;
        }
    return inside / 16.0;
}

}  // namespace

std::vector<uint32_t> productIcon(int size) {
    std::vector<uint32_t> px(static_cast<std::size_t>(size) * size, 0);
    const double s = size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double cover = roundedCover(x, y, size, s * 0.18);
            if (cover <= 0)
                continue;
            // A night-blue plate, lighter towards the top, with a harbour line of water at the bottom.
            double t = y / s;
            uint32_t sky = blend(0xFF3A5A86u, 0xFF1C2940u, t);
            uint32_t colour = y > s * 0.74 ? blend(sky, 0xFF2F7FB8u, 0.8) : sky;
            // The beam: a pale wedge from the light to the upper right.
            double lx = s * 0.36, ly = s * 0.30;
            double angle = std::atan2(ly - (y + 0.5), (x + 0.5) - lx);
            if (x > lx && angle > 0.05 && angle < 0.45)
                colour = blend(colour, 0xFFF4E7A1u, 0.55);
            // The tower: a white column, narrowing upwards, with its lamp.
            double half = s * (0.055 + 0.045 * (y / s - 0.3) / 0.45);
            if (y >= s * 0.30 && y <= s * 0.75 && std::abs(x + 0.5 - lx) <= half)
                colour = ((static_cast<int>(y / (s * 0.09))) % 2) ? 0xFFE8EEF5u : 0xFFD24B3Cu;
            if (std::hypot(x + 0.5 - lx, y + 0.5 - ly) <= s * 0.075)
                colour = 0xFFFFF3B0u;
            uint32_t alpha = static_cast<uint32_t>(std::lround(cover * 255));
            px[static_cast<std::size_t>(y) * size + x] = (alpha << 24) | (colour & 0x00FFFFFF);
        }
    return px;
}

HICON createProductIcon(int size) {
    std::vector<uint32_t> px = productIcon(size);
    HBITMAP colour = CreateBitmap(size, size, 1, 32, px.data());
    HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = colour && mask ? CreateIconIndirect(&info) : nullptr;
    if (colour)
        DeleteObject(colour);
    if (mask)
        DeleteObject(mask);
    return icon;
}

}  // namespace host
