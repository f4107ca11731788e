// Where the print window's panels are made. The printer panels, the Page
// tab and the print range panel have their own controls; the others are plain skin
// panels that hold their place and background.
#include "PrintSubPanel.h"
#include "PageLayoutPanel.h"
#include "PrintRangePanel.h"
#include "PrinterPaperPanel.h"

namespace print {

PrintSubPanel* MakePrinterTab() { return new PrinterPaperPanel(0); }
PrintSubPanel* MakePageTab() { return new PageLayoutPanel(); }
PrintSubPanel* MakeMiniPrinterPanel() { return new PrinterPaperPanel(1); }
PrintSubPanel* MakePrintRangePanel() { return new PrintRangePanel(); }
PrintSubPanel* MakePrintToolbar() { return new PrintSubPanel("pt_toolbar"); }
PrintSubPanel* MakePhotoStrip() { return new PrintSubPanel("pt_filelist"); }

}  // namespace print
