// Image-list internals the tree view and the shell's icon lists share.
#pragma once

#include "win32/commctrl.h"

#include <cstdint>
#include <vector>

namespace lh::win32 {

// Draws ARGB pixels (straight alpha) scaled into the rectangle: over `bk` when it is a
// colour (CLR_NONE: over what is there), mixed with `blendWith` for ILD_BLEND25/50,
// black and white for ILD_MASK.
void drawArgb(HDC hdc, int x, int y, int w, int h, int srcW, int srcH, const std::vector<uint32_t>& px, UINT style,
              COLORREF bk, COLORREF blendWith);
// A copy of image i of the list; false for a bad list or index.
bool imageListImage(HIMAGELIST himl, int i, int& w, int& h, std::vector<uint32_t>& px);
// Marks a list that lives as long as the process (the system lists): ImageList_Destroy
// leaves it alone, as callers of SHGetFileInfoA may not destroy what they were lent.
void keepImageList(HIMAGELIST himl);
// A new one-image list holding the pixels (drag images).
HIMAGELIST imageListFromPixels(int w, int h, std::vector<uint32_t> px);

}  // namespace lh::win32
