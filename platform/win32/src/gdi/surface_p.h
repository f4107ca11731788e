// Surfaces and the presenter hooks.
//
// A Surface is a top-down 32-bit pixel buffer, each pixel 0x00RRGGBB (the
// byte order of a 32-bit top-down DIB). Each top-level window owns one of its
// full size; window DCs draw into it. The window manager creates, resizes and
// drops surfaces and tells the presenter through the hooks below, which the
// headless display uses to compose the screen (and a later on-screen
// presenter to push pixels).
#pragma once

#include "win32/structs.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace lh::win32 {

struct LHW32_API Surface {
    Surface() = default;
    Surface(int w, int h, uint32_t fill = 0x00FFFFFF) { resize(w, h, fill); }

    // Sizes below 0 count as 0. Old pixels are kept where both sizes overlap.
    void resize(int w, int h, uint32_t fill = 0x00FFFFFF);
    uint32_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width); }
    const uint32_t* row(int y) const {
        return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    }
    uint32_t pixel(int x, int y) const { return (x >= 0 && y >= 0 && x < width && y < height) ? row(y)[x] : 0; }

    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    // Held while drawing into the surface or reading it for the screen.
    std::recursive_mutex lock;
};

// Largest side and pixel count of a window surface. A top-level window asking for more is
// refused (CreateWindowExA, SetWindowPos fail) rather than allocating gigabytes.
constexpr int kMaxSurfaceSide = 1 << 15;
constexpr int64_t kMaxSurfacePixels = int64_t(1) << 27;
inline bool surfaceSizeAllowed(int w, int h) {
    return w <= kMaxSurfaceSide && h <= kMaxSurfaceSide && int64_t(w) * h <= kMaxSurfacePixels;
}

// Presenter hooks, called by the window manager for top-level windows.
// `position` is the screen position of the window's top-left corner (the
// surface covers the whole window, non-client area included).
LHW32_API void topLevelShown(HWND hwnd, const std::shared_ptr<Surface>& surface, POINT position);
LHW32_API void topLevelHidden(HWND hwnd);
LHW32_API void topLevelMoved(HWND hwnd, POINT position);
// The window now draws into `surface` (a new or resized one).
LHW32_API void topLevelResized(HWND hwnd, const std::shared_ptr<Surface>& surface, POINT position);
LHW32_API void topLevelDestroyed(HWND hwnd);
// The stacking order of the top-level windows, topmost first; called whenever it changes.
// Windows not listed are stacked below the listed ones in the order they were shown.
LHW32_API void topLevelZOrder(const std::vector<HWND>& topFirst);
// Pixels of the window's surface changed inside `rect` (surface coordinates).
LHW32_API void surfaceDirty(HWND hwnd, const RECT& rect);

// The screen's size in pixels (LH_SCREEN="WxH" or setScreenSize; default 1280x1024).
LHW32_API SIZE screenSize();

// The screen-sized overlay that GetDC(NULL) draws into; it is combined with
// the windows by XOR when the screen is composed, so XOR drawing on it looks as
// it would on the windows and drawing twice erases.
LHW32_API std::shared_ptr<Surface> screenOverlay();

}  // namespace lh::win32
