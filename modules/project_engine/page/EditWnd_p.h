// Small picture helpers the page edit window's sources share.
#pragma once

#include "win32.h"

#include <cstdint>

namespace edit_wnd {

// Whether the first name field is one the Delete key refuses.
bool isProtectedName(const char* name);
bool hasExtension(const char* path, const char* ext);
// The size of the picture in a layer field (0 x 0 without one).
SIZE dibSize(uint32_t field);
// 8-bit pictures become 24-bit; the old one is freed. False when the
// conversion fails (the picture is then left as it was).
bool makeTrueColour(HGLOBAL* picture);
void freeDib(HGLOBAL dib);
// The picture and mask a placement takes from an opened file: the given
// layer copied, the only layer taken over, or all layers merged.
bool takePicture(HGLOBAL image, int sourceLayer, HGLOBAL* picture, HGLOBAL* mask, int* usedLayer);
// A new 8-bit mask of that size, every pixel opaque; null on failure.
HGLOBAL opaqueMask(int width, int height);

}  // namespace edit_wnd
