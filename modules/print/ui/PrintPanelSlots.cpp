// Where the print window's panels are made.
#include "PrintSubPanel.h"
#include "PageLayoutPanel.h"
#include "PhotoStripPanel.h"
#include "PrintToolbar.h"
#include "PrintRangePanel.h"
#include "PrinterPaperPanel.h"

namespace print {

// Each call builds a new panel and keeps no pointer to it, handing it back as the base type so
// callers need none of the concrete panel headers.
PrintSubPanel* MakePrinterTab() { return new PrinterPaperPanel(0); }
PrintSubPanel* MakePageTab() { return new PageLayoutPanel(); }
// Same class as the printer tab; only the constructor argument, 1 instead of 0, tells them apart,
// so edits to PrinterPaperPanel reach both.
PrintSubPanel* MakeMiniPrinterPanel() { return new PrinterPaperPanel(1); }
PrintSubPanel* MakePrintRangePanel() { return new PrintRangePanel(); }
PrintSubPanel* MakePrintToolbar() { return new PrintToolbar(); }
PrintSubPanel* MakePhotoStrip() { return new PhotoStripPanel(); }

}  // namespace print
