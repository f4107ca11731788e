// Finding things in pictures of the program's screen: where the main window
// stands, and where a colour shows inside a rectangle.
#pragma once

#include "MainWindow.h"
#include "ProgramRun.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace host::testing {

// The main window's top-left corner: it opens centred on the screen.
inline POINT mainOrigin(int screenWidth, int screenHeight) {
    return POINT{(screenWidth - std::min(host::kDefaultWidth, screenWidth)) / 2,
                 (screenHeight - std::min(host::kDefaultHeight, screenHeight)) / 2};
}

// Where a colour shows inside a rectangle of a picture: its bounding box, empty when it does not.
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool empty() const { return right < left; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    POINT centre() const { return POINT{(left + right) / 2, (top + bottom) / 2}; }
};

// Looks at x0 <= x < x1, y0 <= y < y1, cut to the picture.
inline Box boxOf(const Picture& pic, uint32_t colour, int x0, int y0, int x1, int y1) {
    Box b;
    for (int y = y0; y < std::min(y1, pic.height); ++y)
        for (int x = x0; x < std::min(x1, pic.width); ++x)
            if (pic.at(x, y) == colour) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

// As boxOf, for the colours within `tolerance` of it in each channel (what
// JPEG coding and scaling leave of a flat colour).
inline Box nearBoxOf(const Picture& pic, uint32_t colour, int x0, int y0, int x1, int y1, int tolerance) {
    Box b;
    for (int y = std::max(0, y0); y < std::min(y1, pic.height); ++y)
        for (int x = std::max(0, x0); x < std::min(x1, pic.width); ++x) {
            const uint32_t v = pic.at(x, y);
            bool near = true;
            for (int shift : {16, 8, 0})
                near = near && std::abs(int(v >> shift & 0xFF) - int(colour >> shift & 0xFF)) <= tolerance;
            if (near) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
        }
    return b;
}

inline uint32_t grey(int v) { return static_cast<uint32_t>(v * 0x010101); }

}  // namespace host::testing
