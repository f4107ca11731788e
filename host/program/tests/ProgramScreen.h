// Finding things in pictures of the program's screen: where the main window
// stands, where a colour shows inside a rectangle, where a title band starts.
#pragma once

#include "MainWindow.h"
#include "ProgramRun.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace host::testing {

// The main window's top-left corner: it opens centred on the screen.
inline POINT mainOrigin(int screenWidth, int screenHeight) {
    return POINT{(screenWidth - std::min(host::kDefaultWidth, screenWidth)) / 2,
                 (screenHeight - std::min(host::kDefaultHeight, screenHeight)) / 2};
}

// The first point of the main window's command bar band (from its top-left
// corner `o`) showing the colour, or {-1, -1}: where a module button's mark is.
inline POINT findInBar(const Picture& s, POINT o, uint32_t colour) {
    constexpr int kBarTop = 26, kBarBottom = 68;
    for (int y = o.y + kBarTop; y < std::min(s.height, o.y + kBarBottom); ++y)
        for (int x = std::max<int>(0, o.x); x < std::min(s.width, int(o.x) + host::kDefaultWidth); ++x)
            if (s.at(x, y) == colour)
                return POINT{x, y};
    return POINT{-1, -1};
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

// Whether 0xRRGGBB `v` is within `tolerance` of `colour` in every channel.
inline bool channelsNear(uint32_t v, uint32_t colour, int tolerance) {
    for (int shift : {16, 8, 0})
        if (std::abs(int(v >> shift & 0xFF) - int(colour >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

// The skinned wizards and dialogs draw a title band of one gradient; its row 3
// is a long run of one colour. The corner above where the first run of at least
// `minRun` pixels starts is the window's top-left, x = -1 without one. A
// narrower dialog shows a shorter run.
inline POINT titleBandCorner(const Picture& s, int minRun = 300) {
    const double t = 0.25 + 0.4 * 3 / 32.0;
    auto lerp = [t](int u, int v) { return int(u + (v - u) * t + 0.5); };
    const uint32_t band = uint32_t(lerp(0x5A, 0x24) << 16 | lerp(0x7E, 0x3B) << 8 | lerp(0xC8, 0x55));
    for (int y = 0; y < s.height; ++y) {
        int run = 0;
        for (int x = 0; x < s.width; ++x) {
            run = channelsNear(s.at(x, y), band, 10) ? run + 1 : 0;
            if (run >= minRun)
                return POINT{x - run, y - 3};
        }
    }
    return POINT{-1, -1};
}

inline uint32_t grey(int v) { return static_cast<uint32_t>(v * 0x010101); }

// The folder tree's rows that show a folder's yellow icon inside a rectangle of
// the picture, top to bottom: the topmost pixel row of each icon.
inline std::vector<int> folderIconRows(const Picture& pic, int x0, int y0, int x1, int y1) {
    constexpr uint32_t kFolderYellow = 0xF0C850;
    std::vector<int> rows;
    int last = -100;
    for (int y = std::max(0, y0); y < std::min(y1, pic.height); ++y) {
        bool yellow = false;
        for (int x = std::max(0, x0); x < std::min(x1, pic.width) && !yellow; ++x)
            yellow = pic.at(x, y) == kFolderYellow;
        if (!yellow)
            continue;
        // An icon's pixel rows belong together; the next icon starts a row of the tree further down.
        if (y > last + 1)
            rows.push_back(y);
        last = y;
    }
    return rows;
}

}  // namespace host::testing
