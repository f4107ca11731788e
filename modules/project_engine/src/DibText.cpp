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
    FreeImagePair(pair);
    pair->image = image;
    pair->mask = mask;
    *x = std::max(0, *x);
    *y = std::max(0, *y);
    return true;
}

}  // namespace

HGLOBAL DibDrawTextBlock(HGLOBAL dib, const char* text, const LOGFONTA* font, const TextBlockStyle* style) {
    if (!dib)
        return nullptr;
    TextBlockStyle defaults;
    if (!style) {
        GetDefaultTextStyle(&defaults);
        style = &defaults;
    }
    int width = 0, height = 0;
    if (!OrloDibGetSize(dib, &width, &height) || !text || !*text)
        return dib;
    HGLOBAL object = OrloTextNew(0, 0, text, 24, font, style->colour);
    if (!object)
        return dib;
    if (style->wrapWidth != -1) {
        OrloTextSetWrapping(object, 1);
        OrloTextSetWrappingWidth(object, style->wrapWidth);
    }
    if ((style->format & 3) == kTextAlignCentre)
        centreLines(object);
    ImagePair pair;
    RECT bounds;
    int rendered = RenderTextPair(&pair, object, &bounds);
    OrloTextDelete(object);
    if (!rendered)
        return dib;
    int textWidth = 0, textHeight = 0;
    GetSkinImageSize(&pair, &textWidth, &textHeight);
    POINT at = PlaceTextInBox(width, height, textWidth, textHeight, style);
    int x = at.x, y = at.y;
    if (clipPairToOrigin(&pair, &x, &y))
        COrloExtention::ConvertByHollowMask(dib, &pair, x, y);
    FreeImagePair(&pair);
    return dib;
}

namespace {

constexpr int kShadowFalloff = 8;
// The shadow lies this far to the side and below the rectangle.
constexpr int kShadowOffset = kShadowFalloff / 2;

// Coverage 0..256 of a pixel by the shadow of `body`: full inside, falling
// linearly to nothing kShadowFalloff pixels out.
int shadowCoverage(int x, int y, const RECT& body) {
    int dx = x < body.left ? body.left - x : (x >= body.right ? x - body.right + 1 : 0);
    int dy = y < body.top ? body.top - y : (y >= body.bottom ? y - body.bottom + 1 : 0);
    int distance = std::max(dx, dy);
    if (distance >= kShadowFalloff)
        return 0;
    return 256 * (kShadowFalloff - distance) / kShadowFalloff;
}

}  // namespace

int DibDrawSoftShadow(HGLOBAL dib, const RECT* rect, COLORREF color, int intensity, int flags) {
    DibView view(dib);
    if (!view || !rect || (view.bitCount != 24 && view.bitCount != 8))
        return 0;
    intensity = std::clamp(intensity, 0, 100);
    const int shift = (flags & kShadowMirrored) ? -kShadowOffset : kShadowOffset;
    const RECT body = {rect->left + shift, rect->top + kShadowOffset, rect->right + shift,
                       rect->bottom + kShadowOffset};
    const int grey = (GetRValue(color) * 30 + GetGValue(color) * 59 + GetBValue(color) * 11) / 100;
    const int top = std::max(0, int(body.top) - kShadowFalloff);
    const int bottom = std::min(view.height, int(body.bottom) + kShadowFalloff);
    const int left = std::max(0, int(body.left) - kShadowFalloff);
    const int right = std::min(view.width, int(body.right) + kShadowFalloff);
    for (int y = top; y < bottom; ++y) {
        BYTE* row = view.rowFromTop(y);
        for (int x = left; x < right; ++x) {
            // The rectangle itself holds the photo; only what is around it darkens.
            if (x >= rect->left && x < rect->right && y >= rect->top && y < rect->bottom)
                continue;
            int a = shadowCoverage(x, y, body) * intensity / 100;
            if (!a)
                continue;
            auto mix = [a](BYTE old, int to) { return BYTE((to * a + old * (256 - a)) / 256); };
            if (view.bitCount == 24) {
                BYTE* p = row + 3 * x;
                p[0] = mix(p[0], GetBValue(color));
                p[1] = mix(p[1], GetGValue(color));
                p[2] = mix(p[2], GetRValue(color));
            } else {
                row[x] = mix(row[x], grey);
            }
        }
    }
    return 1;
}
