// What the tree's program tests read off the screen: where the main window,
// its tree panel and its photo area stand, the box a colour covers, and the
// rows of folder icons in a part of the X screen.
// Included after the other headers: Xlib defines macros such as None.
#pragma once

#include "MainWindow.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tree_screen {

// From the main window's top-left corner: the work area, and in it the tree
// panel (the main screen's "treeviewwnd") and the photo area.
constexpr int kWorkLeft = 6, kWorkTop = 70;
constexpr RECT kTreePanel = {6, 6, 206, 543};
constexpr RECT kPhotoArea = {212, 36, 776, 575};
// The system image list's folder yellow and the desktop root's blue screen.
constexpr uint32_t kFolderYellow = 0xF0C850, kDesktopBlue = 0x4F9CE0;
constexpr uint32_t kPhotoGrey = 0x606060;

// The main window opens centred on the screen.
inline POINT mainOrigin(int screenWidth, int screenHeight) {
    return POINT{(screenWidth - std::min(host::kDefaultWidth, screenWidth)) / 2,
                 (screenHeight - std::min(host::kDefaultHeight, screenHeight)) / 2};
}

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool empty() const { return right < left; }
};
template <typename Pixel>
Box boxOf(Pixel at, uint32_t colour, int x0, int y0, int x1, int y1) {
    Box b;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (at(x, y) == colour) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

// The rows of folder icons in a part of the screen, top to bottom, as [top,
// bottom] bands relative to it, with the icons' right edge (-1 without icons).
using Rows = std::vector<std::pair<int, int>>;
inline std::pair<Rows, int> folderRows(Display* dpy, int x0, int y0, int width, int height) {
    Rows out;
    int right = -1;
    XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), x0, y0, width, height, AllPlanes, ZPixmap);
    if (!img)
        return {out, right};
    for (int y = 0; y < height; ++y) {
        bool any = false;
        for (int x = 0; x < width; ++x)
            if ((static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFF) == kFolderYellow) {
                any = true;
                right = std::max(right, x);
            }
        if (any && (out.empty() || out.back().second != y - 1))
            out.push_back({y, y});
        else if (any)
            out.back().second = y;
    }
    XDestroyImage(img);
    return {out, right};
}

}  // namespace tree_screen
