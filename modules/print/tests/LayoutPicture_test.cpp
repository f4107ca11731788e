// Layout pictures: cells filled with the template picture of their shape,
// turned in landscape, checked at exact pixels; the picker's scroll range.
#include <gtest/gtest.h>

#include "LayoutPicture.h"
#include "PrinterModel.h"

#include "support/DibUtils.h"

namespace print {
namespace {

COLORREF PixelAt(HGLOBAL dib, int x, int y) {
    auto* base = static_cast<const BYTE*>(GlobalLock(dib));
    auto* info = reinterpret_cast<const BITMAPINFOHEADER*>(base);
    int stride = (info->biWidth * 3 + 3) & ~3;
    const BYTE* p = base + info->biSize + size_t(info->biHeight - 1 - y) * size_t(stride) + size_t(x) * 3;
    COLORREF c = RGB(p[2], p[1], p[0]);
    GlobalUnlock(dib);
    return c;
}

struct Dib {
    HGLOBAL handle;
    explicit Dib(HGLOBAL h) : handle(h) {}
    ~Dib() {
        if (handle)
            GlobalFree(handle);
    }
};

// A 4 x 6 inch portrait paper with two wide cells one above the other.
void TwoUp(PaperLayout* layout) {
    layout->paperWidth = 2400;
    layout->paperHeight = 3600;
    AppendGroup(layout, CellGroup{0, 0, 2400, 1800, 2400, 1800, 1, 2});
    layout->photosPerPage = 2;
}

TEST(LayoutCells, LandscapeTurnsAPortraitLayoutsCellsAndUsesTheTallPicture) {
    constexpr COLORREF kWide = RGB(200, 0, 0), kTall = RGB(0, 0, 200), kPaper = RGB(255, 255, 255);
    Dib wide(CreateFilledDib(40, 20, kWide, 0));
    Dib tall(CreateFilledDib(20, 40, kTall, 0));
    TemplatePictures pictures{wide.handle, tall.handle};
    PaperLayout layout;
    TwoUp(&layout);

    // Portrait: a 200 x 300 page at (10, 10), cells 200 x 150 above each other.
    Dib portrait(CreateFilledDib(220, 320, kPaper, 0));
    ASSERT_EQ(DrawLayoutCells(portrait.handle, RECT{10, 10, 210, 310}, &layout, 1, pictures), 1);
    EXPECT_EQ(PixelAt(portrait.handle, 110, 85), kWide);
    EXPECT_EQ(PixelAt(portrait.handle, 110, 235), kWide);
    EXPECT_EQ(PixelAt(portrait.handle, 5, 5), kPaper) << "outside the page";
    EXPECT_EQ(PixelAt(portrait.handle, 215, 160), kPaper);

    // Landscape: a 300 x 200 page, the cells side by side and tall.
    Dib landscape(CreateFilledDib(320, 220, kPaper, 0));
    ASSERT_EQ(DrawLayoutCells(landscape.handle, RECT{10, 10, 310, 210}, &layout, 0, pictures), 1);
    EXPECT_EQ(PixelAt(landscape.handle, 85, 110), kTall);
    EXPECT_EQ(PixelAt(landscape.handle, 235, 110), kTall);
    EXPECT_EQ(PixelAt(landscape.handle, 5, 110), kPaper);
    EXPECT_EQ(PixelAt(landscape.handle, 160, 215), kPaper);
}

TEST(LayoutCells, NothingIsDrawnWithoutCellsOrPicture) {
    Dib wide(CreateFilledDib(40, 20, RGB(1, 2, 3), 0));
    Dib page(CreateFilledDib(50, 50, RGB(255, 255, 255), 0));
    PaperLayout empty;
    EXPECT_EQ(DrawLayoutCells(page.handle, RECT{0, 0, 50, 50}, &empty, 1, {wide.handle, wide.handle}), 0);
    PaperLayout layout;
    TwoUp(&layout);
    EXPECT_EQ(DrawLayoutCells(page.handle, RECT{0, 0, 50, 50}, &layout, 1, {}), 0);
    EXPECT_EQ(DrawLayoutCells(page.handle, RECT{0, 0, 50, 50}, nullptr, 1, {wide.handle, wide.handle}), 0);
    EXPECT_EQ(PixelAt(page.handle, 25, 25), RGB(255, 255, 255));
}

TEST(LayoutPicker, ScrollRangeCoversTheRowsBeyondThree) {
    struct Case {
        int layouts, last;
    } cases[] = {{0, 0}, {1, 0}, {6, 0}, {7, 1}, {8, 1}, {9, 2}, {20, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(LayoutPickerScrollMax(c.layouts), c.last) << c.layouts;
}

}  // namespace
}  // namespace print
