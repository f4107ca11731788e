// State of the headless presenter: the shown top-level windows, their
// surfaces and positions, in stacking order.
#pragma once

#include "surface_p.h"

#include <memory>
#include <vector>

namespace lh::win32::presenter {

struct TopLevel {
    HWND hwnd;
    std::shared_ptr<Surface> surface;
    POINT position;
};

// Shown top-level windows, bottom first (the order they are painted onto the screen).
std::vector<TopLevel> visibleBottomFirst();
// The surface of a top-level window known to the presenter (shown or hidden), or null.
std::shared_ptr<Surface> surfaceOf(HWND hwnd, POINT* position = nullptr);
// The screen position of the top-level window drawing into the surface; false when none does.
bool positionOfSurface(const Surface* surface, POINT& position);
// The top-level window drawing into the surface; false when none does.
bool windowOfSurface(const Surface* surface, HWND& hwnd);

}  // namespace lh::win32::presenter
