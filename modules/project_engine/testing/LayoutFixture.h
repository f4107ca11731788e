// Layout pages for tests, examples and benchmarks: layered ".vlf" files whose
// layers are named as layout slots ("My Photo-N" with its "Mask-N" above it,
// "Caption-N", "background"), as the page engine expects to load them.
#pragma once

#include "win32.h"

#include <string>
#include <vector>

namespace layout_fixture {

struct Slot {
    RECT rect;            // top-down page pixels
    bool caption = false;  // a caption strip under the slot
};

struct LayoutPage {
    int width = 400;
    int height = 300;
    COLORREF background = RGB(240, 236, 228);
    std::vector<Slot> slots;
};

// A new page image of the layout (owned by the caller): for each slot from the
// first, its caption, its mask (clipping, white) and its grey sample picture,
// then the background at the bottom.
HGLOBAL MakeLayoutImage(const LayoutPage& layout);
// The layout written as a ".vlf" file; true on success.
bool WriteLayoutPage(const char* path, const LayoutPage& layout);
// Two slots side by side with captions, on a landscape page of that size.
LayoutPage TwoSlotLayout(int width, int height);

}  // namespace layout_fixture
