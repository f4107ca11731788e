// The panels the print frame and its control panel place: the Printer and
// Page tabs, the mini-printer and print range panels of project pages, the
// toolbar and the photo strip. Each is a skin panel with a few operations
// the frame and the control panel call; a plain panel (only its place and
// background) answers them neutrally.
#pragma once

#include "support/SkinScreen.h"

namespace print {

class LayoutCanvas;
class PrinterModel;
class PrintFrame;

class PrintSubPanel : public SkinPanel {
public:
    using SkinPanel::SkinPanel;

    // The frame, its printer model and page view (null without a printer),
    // given before the panel's window is made.
    void Bind(PrintFrame* frame, PrinterModel* model, LayoutCanvas* canvas) {
        frame_ = frame;
        model_ = model;
        canvas_ = canvas;
    }

    // A command code of the panel's controls (250..299 for the tabs and the
    // project panels, 300..399 the toolbar, 400..499 the photo strip); 1 when taken.
    virtual int Command(int /*code*/) { return 0; }
    // The panel's controls follow the printer model (after a header was
    // applied or the orientation changed).
    virtual void RefreshFromModel() {}
    // The page view changed (the current tab's light refresh).
    virtual void RefreshCurrent() {}
    // The Printer tab and the mini-printer panel: whether to print with
    // PRINT Image Matching, and the printer's properties dialog.
    virtual int UsePim() { return 0; }
    virtual void PrinterProperties() {}
    // The print range panel: the page count, and the range chosen (1-based,
    // 0, 0 for the current page); 0 when it gives none.
    virtual void SetPageCount(int /*count*/) {}
    virtual int GetRange(int* /*from*/, int* /*to*/) { return 0; }
    // The photo strip: a key it takes (1), the pages a..b (all from a with
    // b -1) rendered again, the current page selected.
    virtual int TakeKey(WPARAM /*key*/) { return 0; }
    virtual void Rebuild(int /*first*/, int /*last*/) {}
    virtual void Clear() {}
    // The toolbar: whether the current cell's photo buttons are enabled, and
    // the orientation radios.
    virtual void EnablePhotoButtons(int /*on*/) {}
    virtual void ShowOrientation(int /*portrait*/) {}

protected:
    PrintFrame* frame_ = nullptr;
    PrinterModel* model_ = nullptr;
    LayoutCanvas* canvas_ = nullptr;
};

// Where the panels are made: each answers a new panel over its skin screen
// ("pt_printer", "pt_page", "pt_miniprinter", "pt_printrange",
// "pt_toolbar", "pt_filelist"), owned by the caller.
PrintSubPanel* MakePrinterTab();
PrintSubPanel* MakePageTab();
PrintSubPanel* MakeMiniPrinterPanel();
PrintSubPanel* MakePrintRangePanel();
PrintSubPanel* MakePrintToolbar();
PrintSubPanel* MakePhotoStrip();

}  // namespace print
