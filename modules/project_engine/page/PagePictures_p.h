// Picture helpers the page edit window's files share.
#pragma once

#include "win32.h"

namespace page_pictures {

// 8-bit pictures become 24-bit; the old one is freed. False when the
// conversion fails (the picture is then left as it was).
bool makeTrueColour(HGLOBAL* picture);
void freeDib(HGLOBAL dib);
// The picture and mask a placement takes from an opened file: the given
// layer copied, the only layer taken over, or all layers merged.
bool takePicture(HGLOBAL image, int sourceLayer, HGLOBAL* picture, HGLOBAL* mask, int* usedLayer);

}  // namespace page_pictures
