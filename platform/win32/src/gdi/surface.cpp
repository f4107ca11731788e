/*
 * Resizes a surface's pixel buffer under its recursive lock; an unchanged size returns early and
 * ignores `fill`.
 */
#include "surface_p.h"

#include <algorithm>

namespace lh::win32 {

void Surface::resize(int w, int h, uint32_t fill) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (w == width && h == height)
        return;
    std::vector<uint32_t> next(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill);
    int cw = std::min(w, width), ch = std::min(h, height);
    // row() computes with the old width, so copying must finish before width changes.
    for (int y = 0; y < ch; ++y)
        std::copy_n(row(y), cw, next.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w));
    pixels.swap(next);
    width = w;
    height = h;
}

}  // namespace lh::win32
