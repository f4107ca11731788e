/*
 * Draws text blocks and rectangle shadows straight into a caller's DIB. Text is rendered to a
 * picture and mask pair, placed in the box by its style, clipped at the left and top edges and
 * blended in; the pair and the text object are freed before returning. The photo shadow works out
 * an offset and transparency and passes them to the general shadow routine.
 */
#include "project_engine/DibText.h"

#include "orlo/OrloDLL.h"
#include "support/Dib.h"
#include "support/DibUtils.h"
#include "support/OrloExtention.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Justification bits of the text record's flags: bit 0 centres the lines.
constexpr std::size_t kTextFlagsOffset = 80;
constexpr uint32_t kJustifyBits = 0xF;
constexpr uint32_t kJustifyCentred = 0x1;

void centreLines(HGLOBAL text) {
    auto* record = static_cast<unsigned char*>(GlobalLock(text));
    if (!record)
        return;
    uint32_t flags;
    std::memcpy(&flags, record + kTextFlagsOffset, sizeof flags);
    // Clears the whole alignment field first so no other alignment stays set; the remaining flags
    // are kept.
    flags = (flags & ~kJustifyBits) | kJustifyCentred;
    std::memcpy(record + kTextFlagsOffset, &flags, sizeof flags);
    GlobalUnlock(text);
}

// The part of the pair that lies right of and below (x, y) when either is
// negative, so the blend, which takes only positions from 0 up, places it.
bool clipPairToOrigin(ImagePair* pair, int* x, int* y) {
    if (*x >= 0 && *y >= 0)
        return true;
    int w = 0, h = 0;
    GetSkinImageSize(pair, &w, &h);
    // For a 40 by 20 pair at (-5, 3), left is 5 and top 0, so the columns from 5 on are kept and
    // drawn at (0, 3).
    int left = std::max(0, -*x), top = std::max(0, -*y);
    if (left >= w || top >= h)
        return false;
    RECT keep = {left, top, w, h};
    HGLOBAL image = CropDibClipped(pair->image, &keep);
    HGLOBAL mask = CropDibClipped(pair->mask, &keep);
    if (!image || !mask) {
        if (image)
            GlobalFree(image);
        if (mask)
            GlobalFree(mask);
        return false;
    }
    // The old pair goes only once both crops exist; on failure it stays whole for the caller to
    // free.
    FreeImagePair(pair);
    pair->image = image;
    pair->mask = mask;
    *x = std::max(0, *x);
    *y = std::max(0, *y);
    return true;
}

}  // namespace

HGLOBAL DibDrawTextBlock(HGLOBAL dib, const char* text, const LOGFONTA* font, const TextBlockStyle* style,
                         int onePixel) {
    if (!dib)
        return nullptr;
    TextBlockStyle defaults;
    if (!style) {
        GetDefaultTextStyle(&defaults);
        style = &defaults;
    }
    int width = 0, height = 0;
    // From here on the same handle is returned whether or not text was drawn, so the result does
    // not tell success.
    if (!OrloDibGetSize(dib, &width, &height) || !text || !*text)
        return dib;
    HGLOBAL object = OrloTextNew(0, 0, text, 24, font, style->colour);
    if (!object)
        return dib;
    // A wrap width of -1 leaves the text unwrapped.
    if (style->wrapWidth != -1) {
        OrloTextSetWrapping(object, 1);
        OrloTextSetWrappingWidth(object, style->wrapWidth);
    }
    if ((style->format & 3) == kTextAlignCentre)
        centreLines(object);
    ImagePair pair;
    RECT bounds;
    int rendered = RenderTextPair(&pair, object, &bounds);
    // The pair holds the finished pixels, so the text object can go whether rendering succeeded or
    // not.
    OrloTextDelete(object);
    if (!rendered)
        return dib;
    int textWidth = 0, textHeight = 0;
    GetSkinImageSize(&pair, &textWidth, &textHeight);
    POINT at = PlaceTextInBox(width, height, textWidth, textHeight, style);
    int x = at.x + (onePixel ? 1 : 0), y = at.y + (onePixel ? 1 : 0);
    if (clipPairToOrigin(&pair, &x, &y))
        COrloExtention::ConvertByHollowMask(dib, &pair, x, y);
    FreeImagePair(&pair);
    return dib;
}

int DibDrawSoftShadow(HGLOBAL dib, int x, int y, int w, int h, int dx, int dy, COLORREF colour, int transparency,
                      int flags) {
    DibView view(dib);
    if (!view || (view.bitCount != 24 && view.bitCount != 8) || w < 1 || h < 1)
        return 0;
    DrawRectShadow(dib, x, y, w, h, dx, dy, colour, transparency, flags & kShadowTopDown, 0);
    return 1;
}

int DibDrawPhotoShadow(HGLOBAL dib, const RECT* rect, COLORREF colour, int intensity, int flags) {
    if (!rect)
        return 0;
    // The shadow lies half its falloff to the side and below.
    constexpr int kOffset = 4;
    const int dx = (flags & kShadowMirrored) ? -kOffset : kOffset;
    // Intensity is turned into transparency: 30 gives 70, and 120 is clamped to 100 and gives 0.
    // Mirroring changes just the sign of the sideways offset.
    return DibDrawSoftShadow(dib, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, dx,
                             kOffset, colour, 100 - std::clamp(intensity, 0, 100), kShadowTopDown);
}
