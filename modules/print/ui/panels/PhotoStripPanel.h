// The photo strip "pt_filelist" under the page view: one thumbnail per
// printed page, the scroll buttons either side, and the keys that move
// between pages or delete the current cell's photo while it has the focus.
#pragma once

#include "PickerGrid.h"
#include "PrintSubPanel.h"

#include "support/ThumbList.h"

namespace print {

// The strip's list: square cells 3 pixels apart on the panel's face, each
// page centred on a light cell.
class PageStripWnd : public ThumbListWnd {
public:
    PageStripWnd() {
        gap_ = 3;
        background_ = 0x00ECF1F4;
    }

protected:
    ThumbCellList* NewCellList() override { return new SquareCellList(&regionRow_); }
};

class PhotoStripPanel : public PrintSubPanel {
public:
    PhotoStripPanel();
    ~PhotoStripPanel() override;

    int OnCreate() override;
    int MoveTo(const RECT* rect, int repaint) override;
    HGLOBAL SetBackground(HGLOBAL dib) override;

    // 400 back, 401 forward: the strip scrolls one cell.
    int Command(int code) override;
    int TakeKey(WPARAM key) override;
    // Pages first..last (last -1: to the end) drawn again from the page
    // view; items past the page count go, the current page is selected.
    void Rebuild(int first, int last) override;
    void Clear() override;

    // The list's operations: a page thumbnail appended (the strip owns it)
    // and scrolled into view, item n replaced, removed or selected.
    int AddThumbnail(HGLOBAL dib);
    int ReplaceAt(int index, HGLOBAL dib);
    int RemoveAt(int index);
    int Select(int index);

    PageStripWnd* Strip() const { return strip_; }
    // The strip's cell side (as high as the strip area).
    int CellSide() const;
    // Narrows a proposed panel rectangle so that the strip's width less one
    // is a multiple of the cell side plus one.
    RECT TrimWidth(const RECT& proposed) const;

private:
    RECT StripRect(const RECT& client) const;
    void PlaceButtons();

    PageStripWnd* strip_ = nullptr;
    // "thumbarea" against the panel's laid-out size.
    LayoutOffsets areaOffsets_ = {};
    SIZE areaSize_ = {};
    // The forward button's distance from the right edge as laid out.
    int nextFromRight_ = 0;
};

}  // namespace print
