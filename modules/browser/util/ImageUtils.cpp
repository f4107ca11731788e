/*
 * Works out fitted sizes and hands depth conversion, display and blending to the Orlo and
 * image-pair routines. Painting draws its shadow into a duplicate, so the caller's DIB keeps its
 * own pixels.
 */
#include "ImageUtils.h"

#include "orlo/OrloDLL.h"
#include "project_engine/DibText.h"
#include "support/ImagePair.h"

#include <cmath>

namespace browser {

void FitSizeKeepingAspect(int* outWidth, int* outHeight, int width, int height, int boxWidth, int boxHeight) {
    if (!outWidth || !outHeight)
        return;
    double w = width, h = height, bw = boxWidth, bh = boxHeight;
    // Compares the aspects by cross-multiplying, so a zero size divides nothing here. 400 x 300
    // into 100 x 100 gives 40000 against 30000: the width takes the box's 100 and the height
    // becomes 300 * 100 / 400 = 75.
    if (w * bh < h * bw) {
        *outHeight = boxHeight;
        *outWidth = h != 0 ? int(std::ceil(w * bh / h)) : 0;
    } else {
        *outWidth = boxWidth;
        *outHeight = w != 0 ? int(std::ceil(h * bw / w)) : 0;
    }
}

HGLOBAL ConvertDibToTrueColor(HGLOBAL dib) {
    switch (OrloDibGetType(dib)) {
    case ORLO_DIB_GREY8:
    case ORLO_DIB_PALETTE8:
        return OrloDibConvert8BitToTrueColor(dib);
    case ORLO_DIB_PALETTE4:
        return OrloDibConvert4BitToTrueColor(dib);
    case ORLO_DIB_MONO1:
        return OrloDibConvert1BitToTrueColor(dib);
    case ORLO_DIB_HIGHCOLOR16:
        return OrloDibConvert16BitToTrueColor(dib);
    // Null also answers a DIB that is 24-bit already, so it does not by itself mean a failed
    // conversion.
    default:
        return nullptr;
    }
}

int PaintProcessedDib(HDC dc, HGLOBAL dib, const RECT* shadow, COLORREF color, int intensity, int flags) {
    HGLOBAL copy = dib ? OrloDibDuplicate(dib) : nullptr;
    if (!copy)
        return 0;
    DibDrawPhotoShadow(copy, shadow, color, intensity, flags);
    int width = 0, height = 0;
    OrloDibGetSize(copy, &width, &height);
    RECT at = {0, 0, width, height};
    OrloDibDisplay(dc, &at, copy, 0, 0, 0);
    GlobalFree(copy);
    return 1;
}

int BlendImagePairAtOrigin(HDC dc, HGLOBAL image, HGLOBAL mask) {
    if (!dc)
        return 0;
    return BlendImagePairToDC(dc, image, mask, nullptr);
}

}  // namespace browser
