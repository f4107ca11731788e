/*
 * Draws a page into a view and makes the pictures that go with it, such as thumbnails and page
 * numbers. PaintPageView composes background, page, slot hints and number in a memory bitmap and
 * copies the result to the window in one go, which avoids flicker. Zooms that are whole multiples
 * or whole fractions go straight to the imaging library, while other zooms use a scaled picture
 * cached in PageViewState. That cache is renewed when the page-changed flag is set, so code that
 * alters the zoom must set the flag as well. Zoom and origin together turn page pixels into view
 * pixels.
 */
#include "project_engine/PageView.h"

#include "gdiplus/Gdiplus.h"
#include "orlo/OrloDLL.h"
#include "project_engine/DibCompositing.h"
#include "project_engine/DibText.h"
#include "project_engine/PageModel.h"
#include "project_engine/PageRoutines.h"
#include "project_engine/TextLayer.h"
#include "support/OrloExtention.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A null dc borrows the screen's and returns it afterwards. 96 is the fallback when no usable
// value comes back, so callers can scale by the result without checking it.
int screenDpiY(HDC dc) {
    HDC screen = dc ? dc : GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (!dc && screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

LOGFONTA arialOfHeight(int height) {
    LOGFONTA font{};
    font.lfHeight = height;
    font.lfWeight = FW_NORMAL;
    std::strcpy(font.lfFaceName, "Arial");
    return font;
}

// Bytes are widened one to one without a code page, so values above 127 come out as the Latin-1
// characters. A null text gives an empty string.
std::u16string utf16Of(const char* text) {
    std::u16string out;
    for (const char* p = text; p && *p; ++p)
        out.push_back(char16_t(static_cast<unsigned char>(*p)));
    return out;
}

// Anti-aliased centred text of the given point size in the layout box.
void drawCentredText(HDC dc, const char* text, double points, const Gdiplus::RectF& box) {
    using namespace Gdiplus;
    // Callers subtract 2 from a zoomed size, so small zooms can arrive here at or below zero: 32 *
    // 0.05 - 2 is -0.4.
    if (points <= 0)
        return;
    GpGraphics* g = nullptr;
    if (GdipCreateFromHDC(dc, &g) != Ok)
        return;
    GpFontFamily* family = nullptr;
    if (GdipCreateFontFamilyFromName(u"Arial", nullptr, &family) != Ok)
        GdipGetGenericFontFamilySansSerif(&family);
    GpFont* font = nullptr;
    GpStringFormat* format = nullptr;
    GpSolidFill* black = nullptr;
    // The chain stops at the first failure and leaves the later pointers null, which is why the
    // cleanup below tests them one by one.
    if (family && GdipCreateFont(family, REAL(points), FontStyleRegular, UnitPoint, &font) == Ok &&
        GdipCreateStringFormat(0, 0, &format) == Ok && GdipCreateSolidFill(0xFF000000, &black) == Ok) {
        GdipSetStringFormatAlign(format, StringAlignmentCenter);
        GdipSetTextRenderingHint(g, TextRenderingHintAntiAliasGridFit);
        const std::u16string wide = utf16Of(text);
        // Callers pass a box of height 0, which GDI+ takes as no limit on the height, so the text
        // is centred across the width and runs down from the box's top.
        GdipDrawString(g, wide.c_str(), int(wide.size()), font, &box, format, black);
    }
    if (black)
        GdipDeleteBrush(black);
    if (format)
        GdipDeleteStringFormat(format);
    if (font)
        GdipDeleteFont(font);
    if (family)
        GdipDeleteFontFamily(family);
    GdipDeleteGraphics(g);
}

// Height of the text in a GDI "Arial" of the pixel height.
int gdiTextHeight(HDC dc, const char* text, int height) {
    LOGFONTA lf = arialOfHeight(height);
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ was = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &size);
    // The old font must be selected back first, because GDI does not delete a font that is still
    // in use by a device context.
    SelectObject(dc, was);
    DeleteObject(font);
    return size.cy;
}

// The edges are rounded in the same way as the size in GetCachedPagePicture, so the cached picture
// is shown without further scaling. A page width of 333 at zoom 0.5 gives 167 in both places.
RECT pageOnView(const PageViewState& view, int pageW, int pageH) {
    return {view.origin.x, view.origin.y, LONG(view.origin.x + std::lround(pageW * view.zoom)),
            LONG(view.origin.y + std::lround(pageH * view.zoom))};
}

void drawPage(HDC dc, const RECT& client, HGLOBAL page, PageViewState& view, bool* pageChanged) {
    int pageW = 0, pageH = 0;
    GetLayeredImageSize(page, &pageH, &pageW);
    int step = 0;
    if (GetZoomStep(view.zoom, &step)) {
        // The library draws the page's visible part, page pixel (0, 0) at the origin.
        RECT at = {std::max<LONG>(client.left, view.origin.x), std::max<LONG>(client.top, view.origin.y), client.right,
                   client.bottom};
        // The part scrolled off to the left or top is passed in page pixels: an origin of -100 at
        // zoom 2 skips 50 of them. The target rectangle is cut to the client area to match.
        const int xOffset = view.origin.x < 0 ? int(-view.origin.x / view.zoom) : 0;
        const int yOffset = view.origin.y < 0 ? int(-view.origin.y / view.zoom) : 0;
        const int32_t display[3] = {1, int32_t(RGB(255, 255, 255)), int32_t(RGB(255, 255, 255))};
        OrloImageDisplay(dc, &at, page, -1, xOffset, yOffset, display, step, 0, 0);
        return;
    }
    // The picture remains the view's property and must not be freed here.
    HGLOBAL picture = GetCachedPagePicture(page, view, pageChanged);
    if (picture) {
        RECT at = pageOnView(view, pageW, pageH);
        OrloDibDisplay(dc, &at, picture, 0, 0, 0);
    }
}

void drawSlotHints(HDC dc, HGLOBAL page, const PageViewState& view) {
    LayeredImage doc{};
    if (!view.layers || !CopyLayeredImageBlock(page, &doc))
        return;
    const int dpi = screenDpiY(dc);
    // At 96 dpi 24 points are 32 pixels, so a ratio of 1 and zoom 0.5 give 16. The hint therefore
    // grows and shrinks with the page.
    const double height = MulDiv(24, dpi, 72) * view.hintFontRatio * view.zoom;
    const int lineHeight = gdiTextHeight(dc, view.hintText, int(std::lround(height)));
    // The second bound keeps the index inside the layer array even if the stored count is larger.
    for (int i = 0; i < doc.layerCount && i < kOrloLayerSlots; ++i) {
        if (!IsPhotoSlotName(doc.layers[i].name) || !IsSlotEmpty(page, view.layers, i))
            continue;
        RECT slot{};
        if (!GetLayerBounds(page, &slot, i))
            continue;
        const double left = view.origin.x + slot.left * view.zoom, top = view.origin.y + slot.top * view.zoom;
        const double w = (slot.right - slot.left) * view.zoom, h = (slot.bottom - slot.top) * view.zoom;
        // The text block is raised by half its height from the slot's middle: two rows of 18
        // pixels move it up by 18.
        const double textTop = top + h / 2 - view.textRowNum * (lineHeight / 2.0);
        drawCentredText(dc, view.hintText, height - 2, Gdiplus::RectF(float(left), float(textTop), float(w), 0));
    }
}

void drawPageNumber(HDC dc, HGLOBAL page, const PageViewState& view) {
    // Index 0 gets no number even when numbering is on.
    if (!view.numberPages || view.pageIndex <= 0)
        return;
    int pageW = 0, pageH = 0;
    GetLayeredImageSize(page, &pageH, &pageW);
    const RECT onView = pageOnView(view, pageW, pageH);
    char number[16];
    std::snprintf(number, sizeof number, "%d", view.pageIndex);
    const double points = MulDiv(24, screenDpiY(dc), 72) * view.zoom - 2;
    // The point size is turned back into pixels for measuring, and the minus sign asks GDI for a
    // character height instead of a cell height. The result lifts the number so that it ends at
    // the page's bottom edge.
    const int h = gdiTextHeight(dc, number, -int(std::lround(points * screenDpiY(dc) / 72.0)));
    drawCentredText(dc, number, points,
                    Gdiplus::RectF(float(onView.left), float(onView.bottom - h), float(onView.right - onView.left), 0));
}

}  // namespace

// Clearing both handles lets the view be used or released again. The layer list is borrowed by the
// view and is left alone.
void ReleasePageView(PageViewState& view) {
    if (view.cachedPicture)
        GlobalFree(view.cachedPicture);
    if (view.background)
        GlobalFree(view.background);
    view.cachedPicture = view.background = nullptr;
}

int GetZoomStep(double zoom, int* step) {
    if (zoom >= 1) {
        const long long percent = (long long)(zoom * 100 + 0.005);
        if (percent % 100 == 0) {
            if (step)
                *step = int(percent / 100 - 1);
            return 1;
        }
    } else if (zoom > 0) {
        const long long inverse = (long long)(100 / zoom + 0.005);
        if (inverse % 100 == 0) {
            if (step)
                *step = int(1 - inverse / 100);
            return 1;
        }
    }
    return 0;
}

double FitViewZoom(int boxWidth, int boxHeight, int pageWidth, int pageHeight) {
    if (pageWidth <= 0 || pageHeight <= 0)
        return 1;
    // The smaller factor keeps the page inside both sides. A box narrower than its two margins
    // makes the factor negative, and the clamp then raises it to the smallest zoom.
    const double zoom = std::min(double(boxWidth - 2 * kFitMargin) / pageWidth, double(boxHeight - 2 * kFitMargin) / pageHeight);
    return std::clamp(zoom, kMinViewZoom, kMaxViewZoom);
}

// The page sits at the box's top-left, and the margin is added on the right and bottom alone.
// Nothing here marks the cached picture as outdated, so the caller has to do that.
void LayoutFitView(PageViewState& view, const RECT& box, int pageWidth, int pageHeight) {
    view.zoom = FitViewZoom(box.right - box.left, box.bottom - box.top, pageWidth, pageHeight);
    view.origin = {0, 0};
    view.margin = {kFitMargin, kFitMargin};
    view.pageRect = {box.left, box.top, LONG(box.left + std::lround(pageWidth * view.zoom)),
                     LONG(box.top + std::lround(pageHeight * view.zoom))};
    view.viewRect = {view.pageRect.left, view.pageRect.top, view.pageRect.right + kFitMargin,
                     view.pageRect.bottom + kFitMargin};
}

HGLOBAL BuildViewBackground(HGLOBAL screenPicture, const RECT& viewRect, const RECT& pageRect) {
    if (!screenPicture)
        return nullptr;
    HGLOBAL part = COrloExtention::OrloTiledDibCrop(screenPicture, &viewRect);
    if (!part)
        return nullptr;
    // The crop starts at the view rectangle's corner, so the page position is made relative to it.
    // The returned picture belongs to the caller.
    DibDrawSoftShadow(part, pageRect.left - viewRect.left, pageRect.top - viewRect.top, pageRect.right - pageRect.left,
                      pageRect.bottom - pageRect.top, kFitMargin, kFitMargin, 0, 0, kShadowTopDown);
    return part;
}

HGLOBAL GetCachedPagePicture(HGLOBAL page, PageViewState& view, bool* pageChanged) {
    const bool changed = pageChanged && *pageChanged;
    // A null pageChanged counts as unchanged, so an existing picture is then reused whatever the
    // zoom.
    if (view.cachedPicture && !changed)
        return view.cachedPicture;
    int pageW = 0, pageH = 0;
    if (!GetLayeredImageSize(page, &pageH, &pageW))
        return nullptr;
    const int w = std::max(1, int(std::lround(pageW * view.zoom))), h = std::max(1, int(std::lround(pageH * view.zoom)));
    HGLOBAL picture = nullptr;
    if (view.highQuality) {
        // High quality merges the layers at full size and scales the result, which needs memory
        // for the whole page; the other branch has the library scale while it merges.
        HGLOBAL merged = OrloImageCropToDib(page, -1, nullptr, nullptr);
        picture = merged ? OrloDibResampleHQ(merged, w, h) : nullptr;
        if (merged)
            GlobalFree(merged);
    } else {
        picture = OrloImageResampleToDib(page, -1, w, h, nullptr, 0);
    }
    // If scaling fails, the older picture is still returned, or null if there is none. This is why
    // the old one is freed after the new one exists.
    if (!picture)
        return view.cachedPicture;
    if (view.cachedPicture)
        GlobalFree(view.cachedPicture);
    view.cachedPicture = picture;
    if (pageChanged)
        *pageChanged = false;
    return picture;
}

// The caller frees the thumbnail, whose sides are at most 50 pixels.
HGLOBAL MakeFilmThumbnail(HGLOBAL page) { return RenderImageToFit(page, 50, 50); }

int PaintPageView(HDC dc, const RECT& client, HGLOBAL page, PageViewState& view, bool* pageChanged,
                  HGLOBAL* thumbnail) {
    const int w = client.right - client.left, h = client.bottom - client.top;
    if (!dc || w <= 0 || h <= 0)
        return 0;
    // Remembered here because GetCachedPagePicture may clear the flag during drawing, and the
    // thumbnail at the end depends on its earlier value.
    const bool changedAtStart = pageChanged && *pageChanged;
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, w, h) : nullptr;
    if (!bitmap) {
        if (memory)
            DeleteDC(memory);
        return 0;
    }
    HGDIOBJ was = SelectObject(memory, bitmap);
    const RECT local = {0, 0, w, h};
    if (view.fullScreen) {
        FillRect(memory, &local, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    } else if (view.background) {
        OrloDibDisplay(memory, &local, view.background, 0, 0, 0);
    } else {
        HBRUSH fill = CreateSolidBrush(kNoPageColour);
        FillRect(memory, &local, fill);
        DeleteObject(fill);
    }
    if (page) {
        drawPage(memory, local, page, view, pageChanged);
        drawSlotHints(memory, page, view);
        drawPageNumber(memory, page, view);
    }
    BitBlt(dc, client.left, client.top, w, h, memory, 0, 0, SRCCOPY);
    // The bitmap has to leave the device context before it can be deleted.
    SelectObject(memory, was);
    DeleteObject(bitmap);
    DeleteDC(memory);
    if (changedAtStart && page) {
        if (pageChanged)
            *pageChanged = false;
        // thumbnail is written when the page had changed and is otherwise left as it was, so the
        // caller should set it to null beforehand and free the result.
        if (thumbnail)
            *thumbnail = MakeFilmThumbnail(page);
    }
    return 1;
}

int AddPageNumberLayer(HGLOBAL page, int number) {
    int pageW = 0, pageH = 0;
    if (!GetLayeredImageSize(page, &pageH, &pageW))
        return -1;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", number);
    const LOGFONTA font = arialOfHeight(-MulDiv(24, screenDpiY(nullptr), 72));
    HGLOBAL text = OrloTextNew(0, 0, digits, 24, &font, RGB(0, 0, 0));
    if (!text)
        return -1;
    tagLAYER layer{};
    layer.text = OrloFieldFromHandle(text);
    layer.visible = 1;
    layer.flag288 = 3;
    layer.opacity = 100;
    layer.type = ORLO_LAYER_TEXT;
    // Rendering fills the layer's image and mask, and the picture size read below is needed for
    // centring.
    if (!RenderTextLayer(&layer, pageW)) {
        FreeTextObject(text);
        return -1;
    }
    int w = 0, h = 0;
    OrloDibGetSize(OrloHandleFromField(layer.image), &w, &h);
    layer.x = (pageW - w) / 2;
    // Layer positions count from the page's bottom, so a page 3200 pixels high puts the number 100
    // pixels above the lower edge.
    layer.y = pageH / 32;
    const int index = InsertImageLayer(layer, page, 0);
    // Handles pass to the page when the insertion succeeds; on failure they are still ours to
    // free.
    if (index < 0) {
        GlobalFree(OrloHandleFromField(layer.image));
        GlobalFree(OrloHandleFromField(layer.mask));
        FreeTextObject(text);
    }
    return index;
}

int StampPageNumber(HGLOBAL dib, int number) {
    int width = 0, height = 0;
    if (!OrloDibGetSize(dib, &width, &height))
        return 0;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", number);
    TextBlockStyle style;
    GetDefaultTextStyle(&style);
    style.colour = RGB(0, 0, 0);
    style.reserved[0] = 11;
    // The font shrinks, a pixel at a time, until the whole number fits in the
    // picture; the digits themselves stay as they are.
    constexpr int kSmallestHeight = 4;
    LOGFONTA font = arialOfHeight(-MulDiv(24, screenDpiY(nullptr), 72));
    // At 96 dpi the search runs from 32 pixels down to 4. If the number is too wide even then, the
    // picture stays unmarked and the result is 0.
    for (int size = -font.lfHeight; size >= kSmallestHeight; --size) {
        font.lfHeight = -size;
        if (MeasureTextWidth(digits, &font) <= width) {
            DibDrawTextBlock(dib, digits, &font, &style);
            return 1;
        }
    }
    return 0;
}
