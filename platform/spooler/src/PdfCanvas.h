// The page of a printer device context: a cairo PDF surface of the paper's
// size, drawn in device pixels of the printable area. A document goes to an
// unnamed file (O_TMPFILE) that EndDoc either links into the "Print to PDF"
// folder under the document's name or sends to the CUPS queue, so AbortDoc or
// a crash leaves nothing behind. Every failure along the way is one: EndDoc
// answers SP_ERROR with the last error set unless the document arrived.
#pragma once

#include "DevMode.h"
#include "printer_p.h"

#include <memory>
#include <string>

namespace lhspooler {

std::unique_ptr<lh::win32::PrinterCanvas> makePdfCanvas(const Printer& printer, const PrinterCaps& caps,
                                                        const Settings& settings);

// The name "Print to PDF" gives a document's file: the title without the characters
// a file name cannot hold, "Document" when nothing is left.
std::string pdfFileStem(const std::string& title);

}  // namespace lhspooler
