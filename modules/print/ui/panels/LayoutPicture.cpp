/*
 * Builds the small page pictures and captions that stand for paper layouts. RenderLayoutThumbnail
 * scales the page to the space given, paints shadow, paper and frame in that order, and passes the
 * paper rectangle to DrawLayoutCells for the photos. LayoutCaption works from the model alone and
 * needs no picture.
 */
#include "LayoutPicture.h"

#include "PrintBitmap.h"
#include "PrinterModel.h"

#include "support/DibUtils.h"
#include "support/ModuleShell.h"

#include <vector>

namespace print {

namespace {

// "per page", after a layout's photo count.
constexpr int kStringPerPage = 278;

}  // namespace

int DrawLayoutCells(HGLOBAL bitmap, const RECT& page, const PaperLayout* layout, int portrait,
                    const TemplatePictures& pictures) {
    if (!bitmap || !layout || layout->groupCount <= 0)
        return 0;
    std::vector<CellRect> cells;
    if (!ComputeCellRects(layout, &cells, portrait, page.right - page.left, page.bottom - page.top) || cells.empty())
        return 0;
    const CellRect& first = cells.front();
    // A square cell takes the wide picture.
    HGLOBAL picture = first.width >= first.height ? pictures.wide : pictures.tall;
    if (!picture || first.width <= 0 || first.height <= 0)
        return 0;
    HGLOBAL sized = ResampleBitmap(picture, first.width, first.height);
    if (!sized)
        return 0;
    // The target bitmap has 24 bits a pixel, so the picture is converted to match before pasting.
    // The old handle is freed whether or not the conversion worked.
    if (GetDibBitCount(sized) != 24) {
        HGLOBAL colour = ConvertDibToTrueColor(sized);
        GlobalFree(sized);
        sized = colour;
        if (!sized)
            return 0;
    }
    // Cell positions count from the page's corner, so the page's offset in the bitmap is added.
    for (const CellRect& c : cells)
        PasteDibAt(bitmap, sized, RECT{page.left + c.x, page.top + c.y, page.left + c.x + first.width,
                                       page.top + c.y + first.height});
    GlobalFree(sized);
    return 1;
}

HGLOBAL RenderLayoutThumbnail(PrinterModel& model, int index, SIZE cell, const TemplatePictures& pictures) {
    const PaperLayout* layout = model.GetLayout(index);
    if (!layout)
        return nullptr;
    SIZE page = model.GetPageSizePixels();
    // The margin is taken once per direction, not per side: a 120 by 100 cell leaves 112 by 92 for
    // the page.
    SIZE fit = FitWithin(page.cx, page.cy, cell.cx - kLayoutPictureMargin, cell.cy - kLayoutPictureMargin);
    if (fit.cx <= 8 || fit.cy <= 8)
        return nullptr;
    HGLOBAL dib = CreateFilledDib(fit.cx, fit.cy, kLayoutThumbBack, 0);
    if (!dib)
        return nullptr;
    DrawSoftShadow(dib, 4, 4, fit.cx - 8, fit.cy - 8, 0, 0, RGB(0, 0, 0), 100, 0, 0);
    // The paper stops 4 pixels short at the right and bottom, leaving room for the shadow painted
    // before it; a 100 by 80 picture gets a 96 by 76 paper.
    RECT paper = {0, 0, fit.cx - 4, fit.cy - 4};
    PaintFrameInDib(dib, &paper, RGB(255, 255, 255), 0);
    PaintFrameInDib(dib, &paper, kLayoutPageFrame, 1);
    // The result is ignored on purpose of the picture: a layout with no drawable cells still
    // yields an empty page.
    DrawLayoutCells(dib, paper, layout, model.IsPortrait(), pictures);
    return dib;
}

std::string LayoutCaption(PrinterModel& model, int index, int sizeMode) {
    if (index < 0 || index >= model.GetLayoutCount())
        return "";
    // Any mode other than 1 falls through to the size text.
    if (sizeMode == 1) {
        char perPage[128] = {};
        ResLibrary::LoadString(kStringPerPage, perPage, sizeof perPage);
        return std::to_string(model.GetPhotosPerPage(index)) + " " + perPage;
    }
    char text[128] = {};
    model.GetLayoutSizeText(text, sizeof text, index, 100);
    return text;
}

}  // namespace print
