// The printers the spooler lists: the CUPS destinations (through a connection
// with bounded timeouts) and the built-in "Print to PDF", always last; each
// with its paper list, margins and resolution. Texts from CUPS are cut to the
// fields they go into on whole UTF-8 characters; counts are bounded first.
#pragma once

#include "win32/winspool.h"

#include <string>
#include <vector>

namespace lhspooler {

// Largest counts taken from CUPS; anything beyond is left out.
constexpr std::size_t kMaxPrinters = 256;
constexpr std::size_t kMaxMedia = 512;
// Longest names, terminator included: a printer name as the suite stores it, a paper name.
constexpr std::size_t kNameField = 260;
constexpr std::size_t kPaperNameField = 64;
// Every libcups call gives up after this long (connection and each wait for an answer).
constexpr int kCupsTimeoutMs = 5000;
// Resolution when the printer names none.
constexpr int kDefaultDpi = 600;
// Hundredths of a millimetre per inch, CUPS's unit of paper sizes.
constexpr int kHmmPerInch = 2540;

struct Media {
    std::string name;     // the PWG media name, what CUPS is sent ("na_index-4x6_4x6in")
    std::string display;  // what users see ("4x6"), cut to kPaperNameField - 1 bytes
    int width = 0;        // hundredths of a millimetre
    int length = 0;
    int left = 0, right = 0, top = 0, bottom = 0;  // margins, hundredths of a millimetre
    short id = 0;         // DMPAPER value
};

struct PrinterCaps {
    std::vector<Media> media;
    std::string defaultMedia;  // PWG name
    bool custom = false;       // takes sizes of its own between the limits
    int minWidth = 0, minLength = 0, maxWidth = 0, maxLength = 0;
    int dpi = kDefaultDpi;
    bool colour = true;
    bool borderless = false;  // some media come without margins
};

struct Printer {
    std::string name;    // shown to users and given to OpenPrinterA
    std::string queue;   // CUPS destination name; empty for "Print to PDF"
    std::string uri;     // device URI (the port)
    std::string driver;  // make and model
    std::string comment, location;
    bool isDefault = false;
    bool pdf = false;
    DWORD status = 0;
};

// The printers now, CUPS ones first in CUPS's order, "Print to PDF" last. Without a
// cupsd that answers, only "Print to PDF".
std::vector<Printer> listPrinters();
// The printer of that name (case-insensitive), from a fresh list.
bool findPrinter(const std::string& name, Printer& out);
// The printer's papers and resolution. False (and the last error) when CUPS does not answer.
bool printerCaps(const Printer& p, PrinterCaps& out);

// A copy of `s` of at most `field` - 1 bytes, cut before a character that would not fit.
std::string cutUtf8(const std::string& s, std::size_t field);
// Copies `s` cut to `field` bytes into `out`, terminated.
void copyField(char* out, std::size_t field, const std::string& s);

// ---- settings (values under HKCU\LH_PRINTING_KEY) ------------------------------------------

// The host folder "Print to PDF" writes into: the "PdfFolder" value (a Windows path), else the
// documents folder.
std::string pdfFolder();
// The folder of the printer's driver files (Windows path, created), and the driver library the
// printer's "Printers\<name>" key names in its "Driver" value, or "LHPRINT.DLL".
std::string driverFolder(const std::string& printer);
std::string driverLibrary(const std::string& printer);

}  // namespace lhspooler
