// The print range panel ("pt_printrange") under the mini-printer panel when
// two or more project pages were handed over: all pages, the current page,
// or the pages from one number to another.
#pragma once

#include "PrintRange.h"
#include "PrintSubPanel.h"

namespace print {

class PrintRangePanel : public PrintSubPanel {
public:
    PrintRangePanel() : PrintSubPanel("pt_printrange") {}

    int OnCreate() override;
    int OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) override;
    int Command(int code) override;
    void SetPageCount(int count) override;
    int GetRange(int* from, int* to) override;
    // The number of pages changed: the edits go back to 1..n, the mode stays.
    void PageCountChanged(int count);

    const PrintRange& Range() const { return range_; }

private:
    void PlaceEdits();
    void EnableEdits(int on);
    void ShowBounds();

    PrintRange range_;
    int editing_ = 0;
};

}  // namespace print
