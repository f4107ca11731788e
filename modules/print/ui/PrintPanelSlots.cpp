// The print window's panels as plain skin panels: each holds its place and
// background in the frame until its own controls are built here.
#include "PrintSubPanel.h"

namespace print {

PrintSubPanel* MakePrinterTab() { return new PrintSubPanel("pt_printer"); }
PrintSubPanel* MakePageTab() { return new PrintSubPanel("pt_page"); }
PrintSubPanel* MakeMiniPrinterPanel() { return new PrintSubPanel("pt_miniprinter"); }
PrintSubPanel* MakePrintRangePanel() { return new PrintSubPanel("pt_printrange"); }
PrintSubPanel* MakePrintToolbar() { return new PrintSubPanel("pt_toolbar"); }
PrintSubPanel* MakePhotoStrip() { return new PrintSubPanel("pt_filelist"); }

}  // namespace print
