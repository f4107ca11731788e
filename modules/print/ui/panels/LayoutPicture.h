// Pictures of a paper layout for the layout picker and the Page tab's
// preview: the page in the printer's proportions with a soft shadow and a
// grey frame, every cell filled with the skin's template picture.
#pragma once

#include "LayoutGeometry.h"
#include "PaperLayout.h"

#include "win32.h"

#include <string>

namespace print {

class PrinterModel;

inline constexpr COLORREF kLayoutThumbBack = 0x00D9D4D3;
inline constexpr COLORREF kLayoutPageFrame = 0x00808080;
// Space left around the page in a picker cell or the preview, each way.
inline constexpr int kLayoutPictureMargin = 8;

// The template picture in its two states: for cells at least as wide as
// tall, and the same turned by 90 degrees for taller cells. Not owned.
struct TemplatePictures {
    HGLOBAL wide = nullptr;
    HGLOBAL tall = nullptr;
};

// Paints the layout's cells into the 24-bit bitmap inside `page` (rows from
// the top). The cells are placed for the page rectangle's size, exchanged
// and turned when `portrait` is 0. The picture of the first cell's shape is
// resampled to the first cell's size and pasted at every cell. 0 when
// nothing was drawn (no cells, no picture).
int DrawLayoutCells(HGLOBAL bitmap, const RECT& page, const PaperLayout* layout, int portrait,
                    const TemplatePictures& pictures);

// Layout `index` of the model's current paper as a new 24-bit bitmap no
// larger than `cell` less the margin each way: the page on a grey ground
// with its shadow, white with a grey frame, and its cells. Null when the
// model has no such layout.
HGLOBAL RenderLayoutThumbnail(PrinterModel& model, int index, SIZE cell, const TemplatePictures& pictures);

// Layout `index` as the layout list and the picker name it: by its first
// cell's size ("4 x 6 in") in size-choice mode 0, by its photos per page
// ("2 per page") in mode 1. "" for a layout the model does not have.
std::string LayoutCaption(PrinterModel& model, int index, int sizeMode);

// The picker lists layouts two to a row with three rows in view: the last
// scroll position for `count` layouts.
inline int LayoutPickerScrollMax(int count) {
    int rows = (count + 1) / 2;
    return rows > 3 ? rows - 3 : 0;
}

}  // namespace print
