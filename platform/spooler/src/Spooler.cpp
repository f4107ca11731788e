// The spooler calls, and the printer provider that gives the layer its printer
// device contexts (installed when the library loads).
#include "win32/winspool.h"

#include "DevMode.h"
#include "PaperTable.h"
#include "PdfCanvas.h"
#include "Printers.h"
#include "PropertiesDialog.h"
#include "handles_p.h"
#include "printer_p.h"
#include "win32/dialog.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

using namespace lhspooler;

namespace {

// What a HANDLE from OpenPrinterA stands for. The printer is a snapshot from the moment of
// opening, so a later status change shows only after opening again. The capabilities mean
// something only once hasCaps is set.
class PrinterHandle : public lh::win32::HandleObject {
public:
    PrinterHandle() : HandleObject(lh::win32::HandleKind::Other) {}
    Printer printer;
    PrinterCaps caps;
    bool hasCaps = false;
};

// The handle kind alone does not identify a printer, so the cast decides. The shared_ptr keeps the
// object alive for the caller even if the handle is closed meanwhile.
std::shared_ptr<PrinterHandle> handleOf(HANDLE h) {
    auto o = std::dynamic_pointer_cast<PrinterHandle>(lh::win32::handles().lookup(h, lh::win32::HandleKind::Other));
    if (!o)
        SetLastError(ERROR_INVALID_HANDLE);
    return o;
}

// Only success is remembered: a queue that did not answer is asked again on the next call, one
// that did is not asked again through this handle.
bool capsOf(PrinterHandle& h) {
    if (!h.hasCaps)
        h.hasCaps = printerCaps(h.printer, h.caps);
    return h.hasCaps;
}

// Lays out records followed by their strings and DEVMODEs in a caller's buffer; the
// first pass only measures.
class Packer {
public:
    // The offset starts behind the fixed records and advances whether or not there is room. With 8
    // bytes of records, text("AB") takes bytes 8 to 10 and leaves the offset at 11.
    Packer(LPBYTE buffer, DWORD size, std::size_t records) : buffer_(buffer), size_(size), at_(records) {}
    std::size_t needed() const { return at_; }
    bool fits() const { return buffer_ && at_ <= size_; }
    LPSTR text(const std::string& s) {
        std::size_t at = at_;
        at_ += s.size() + 1;
        if (!fits())
            return nullptr;
        std::memcpy(buffer_ + at, s.c_str(), s.size() + 1);
        return reinterpret_cast<LPSTR>(buffer_ + at);
    }
    LPDEVMODEA devMode(const std::vector<uint8_t>& dm) {
        // Rounds the offset up to a multiple of 8 to align the DEVMODE, so 11 becomes 16. The
        // alignment is relative to the start of the buffer, and the gap counts towards needed().
        at_ = (at_ + 7) & ~std::size_t{7};
        std::size_t at = at_;
        at_ += dm.size();
        if (!fits())
            return nullptr;
        std::memcpy(buffer_ + at, dm.data(), dm.size());
        return reinterpret_cast<LPDEVMODEA>(buffer_ + at);
    }

private:
    LPBYTE buffer_;
    DWORD size_;
    std::size_t at_;
};

// Each call on the packer moves its offset, so both passes must make the same calls in the same
// order or the measured size is wrong. While measuring, the string pointers are null.
void fillInfo2(PRINTER_INFO_2A& r, Packer& pk, const Printer& p, const std::vector<uint8_t>& devmode) {
    r = PRINTER_INFO_2A{};
    r.pServerName = nullptr;
    r.pPrinterName = pk.text(p.name);
    r.pShareName = pk.text("");
    r.pPortName = pk.text(p.uri);
    r.pDriverName = pk.text(p.driver);
    r.pComment = pk.text(p.comment);
    r.pLocation = pk.text(p.location);
    r.pDevMode = devmode.empty() ? nullptr : pk.devMode(devmode);
    r.pSepFile = pk.text("");
    r.pPrintProcessor = pk.text("winprint");
    r.pDatatype = pk.text("RAW");
    r.pParameters = pk.text("");
    r.Attributes = PRINTER_ATTRIBUTE_LOCAL | (p.isDefault ? PRINTER_ATTRIBUTE_DEFAULT : 0);
    r.Priority = r.DefaultPriority = 1;
    r.Status = p.status;
}

// An empty result means the capabilities could not be read.
std::vector<uint8_t> defaultDevMode(const Printer& p, PrinterCaps* known = nullptr) {
    PrinterCaps caps;
    if (known)
        caps = *known;
    else if (!printerCaps(p, caps))
        return {};
    return makeDevMode(p, caps, settingsOf(caps, nullptr));
}

// The records of a list of printers at `level` (1 or 2), measured or written.
BOOL packPrinters(const std::vector<Printer>& list, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                  LPDWORD returned) {
    std::size_t recordSize = level == 1 ? sizeof(PRINTER_INFO_1A) : sizeof(PRINTER_INFO_2A);
    // The DEVMODEs are built once before both passes, so measuring and writing see the same bytes.
    // Level 2 asks each queue for its capabilities; one that does not answer stays in the list
    // with a null pDevMode.
    std::vector<std::vector<uint8_t>> modes;
    if (level == 2)
        for (const Printer& p : list)
            modes.push_back(defaultDevMode(p));
    // Measure with no buffer, then write when the buffer holds it all.
    for (int pass = 0; pass < 2; ++pass) {
        // Strings begin after the whole array of records: two level 1 records of 32 bytes each on
        // a 64-bit build put the first string at offset 64.
        Packer pk(pass ? buffer : nullptr, size, recordSize * list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Printer& p = list[i];
            if (level == 1) {
                PRINTER_INFO_1A r{};
                r.pDescription = pk.text(p.name + "," + p.driver + "," + p.location);
                r.pName = pk.text(p.name);
                r.pComment = pk.text(p.comment);
                if (pass)
                    std::memcpy(buffer + i * recordSize, &r, sizeof r);
            } else {
                PRINTER_INFO_2A r;
                fillInfo2(r, pk, p, modes[i]);
                if (pass)
                    std::memcpy(buffer + i * recordSize, &r, sizeof r);
            }
        }
        if (pass == 0) {
            if (needed)
                *needed = static_cast<DWORD>(pk.needed());
            // The caller's buffer is written only when it holds everything, so in the second pass
            // each string and DEVMODE finds room.
            if (!buffer || pk.needed() > size) {
                if (returned)
                    *returned = 0;
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return FALSE;
            }
        }
    }
    if (returned)
        *returned = static_cast<DWORD>(list.size());
    return TRUE;
}

class SpoolerProvider : public lh::win32::PrinterProvider {
public:
    // The device name alone selects the printer; the two unnamed strings are ignored.
    std::unique_ptr<lh::win32::PrinterCanvas> open(const char*, const char* device, const char*,
                                                   const DEVMODEA* devmode) override {
        Printer p;
        PrinterCaps caps;
        if (!device || !findPrinter(device, p) || !printerCaps(p, caps))
            return nullptr;
        return makePdfCanvas(p, caps, settingsOf(caps, devmode));
    }
    bool defaultPrinter(std::string& device, std::string& driver, std::string& port,
                        std::vector<uint8_t>& devmode) override {
        std::vector<Printer> list = listPrinters();
        auto it = std::find_if(list.begin(), list.end(), [](const Printer& p) { return p.isDefault; });
        // list.front() exists because listPrinters always adds "Print to PDF". With no default
        // marked, this takes the first CUPS queue, or "Print to PDF" when there are none.
        const Printer& p = it != list.end() ? *it : list.front();
        devmode = defaultDevMode(p);
        if (devmode.empty())
            return false;
        device = p.name;
        driver = p.driver;
        port = p.uri;
        return true;
    }
};

// The layer answers printers from the moment this library is loaded.
[[maybe_unused]] const bool g_installed = [] {
    // Runs as a static initialiser; the bool exists only to trigger it, so the variable must stay
    // although nothing reads it.
    lh::win32::installPrinterProvider(std::make_shared<SpoolerProvider>());
    return true;
}();

// Counts the listed papers and one more entry for custom sizes; "Print to PDF" has 7 and the
// custom one, so 8. DC_PAPERS, DC_PAPERSIZE and DC_PAPERNAMES all use this count and put the
// custom entry last, so an index means the same paper in each.
WORD paperCount(const PrinterCaps& caps) { return static_cast<WORD>(caps.media.size() + (caps.custom ? 1 : 0)); }

}  // namespace

extern "C" {

BOOL WINAPI EnumPrintersA(DWORD flags, LPSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                          LPDWORD returned) {
    if (returned)
        *returned = 0;
    if ((level != 1 && level != 2) || !needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The broader flags win when PRINTER_ENUM_DEFAULT is given with them. The default branch lists
    // only what CUPS marks as default, which "Print to PDF" never is.
    std::vector<Printer> list;
    if (flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS | PRINTER_ENUM_NAME))
        list = listPrinters();
    else if (flags & PRINTER_ENUM_DEFAULT)
        for (const Printer& p : listPrinters())
            if (p.isDefault)
                list.push_back(p);
    return packPrinters(list, level, buffer, size, needed, returned);
}

BOOL WINAPI OpenPrinterA(LPCSTR name, HANDLE* printer, LPPRINTER_DEFAULTSA) {
    if (!printer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *printer = nullptr;
    // Opening needs only the printer list; the capabilities wait until capsOf is called.
    auto h = std::make_shared<PrinterHandle>();
    if (!name || !findPrinter(name, h->printer))
        return FALSE;
    *printer = lh::win32::handles().insert(h);
    return *printer != nullptr;
}

BOOL WINAPI ClosePrinter(HANDLE printer) {
    // Checked before removal because other objects can share the handle kind, and those must not
    // be removed here.
    if (!handleOf(printer))
        return FALSE;
    lh::win32::handles().remove(printer, lh::win32::HandleKind::Other);
    return TRUE;
}

BOOL WINAPI GetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
    auto h = handleOf(printer);
    if (!h)
        return FALSE;
    if ((level != 1 && level != 2) || !needed) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    // Reports the snapshot in the handle as a list of one; this call has no count to return, hence
    // the null.
    return packPrinters({h->printer}, level, buffer, size, needed, nullptr);
}

BOOL WINAPI GetPrinterDriverA(HANDLE printer, LPSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
    auto h = handleOf(printer);
    if (!h)
        return FALSE;
    if ((level != 1 && level != 2) || !needed) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    // Creates the folder as a side effect, also when the caller only asks for the size.
    std::string folder = driverFolder(h->printer.name);
    std::string path = folder + "\\" + driverLibrary(h->printer.name);
    std::size_t recordSize = level == 1 ? sizeof(LPSTR) : sizeof(DRIVER_INFO_2A);
    for (int pass = 0; pass < 2; ++pass) {
        Packer pk(pass ? buffer : nullptr, size, recordSize);
        DRIVER_INFO_2A r{};
        r.cVersion = 3;
        r.pName = pk.text(h->printer.driver.empty() ? h->printer.name : h->printer.driver);
        if (level == 2) {
            r.pEnvironment = pk.text("Windows x64");
            r.pDriverPath = pk.text(path);
            r.pDataFile = pk.text(path);
            r.pConfigFile = pk.text(path);
        }
        if (pass == 0) {
            *needed = static_cast<DWORD>(pk.needed());
            if (!buffer || pk.needed() > size) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return FALSE;
            }
        } else if (level == 1) {
            // A level 1 record is the name pointer alone, so only that member is copied out of the
            // larger structure.
            std::memcpy(buffer, &r.pName, sizeof r.pName);
        } else {
            std::memcpy(buffer, &r, sizeof r);
        }
    }
    return TRUE;
}

LONG WINAPI DocumentPropertiesA(HWND owner, HANDLE printer, LPSTR device, PDEVMODEA out, PDEVMODEA in, DWORD mode) {
    // A null handle or one that is not a printer's falls back to the device name. The object made
    // for it never enters the handle table and ends with this call.
    std::shared_ptr<PrinterHandle> h = printer ? handleOf(printer) : nullptr;
    if (!h && device) {
        h = std::make_shared<PrinterHandle>();
        if (!findPrinter(device, h->printer))
            return -1;
    }
    if (!h)
        return -1;
    // Answered before the capabilities are read, so a caller can size its buffer even when the
    // queue does not respond.
    if (mode == 0)
        return static_cast<LONG>(kDevModeSize);
    if (!capsOf(*h))
        return -1;
    // The settings start from the caller's DEVMODE if one is passed in, then the dialog may change
    // them, then they are written out. Cancel returns before the output is touched.
    Settings s = settingsOf(h->caps, (mode & DM_IN_BUFFER) ? in : nullptr);
    if (mode & DM_IN_PROMPT) {
        if (!runPropertiesDialog(owner, h->printer, h->caps, s))
            return IDCANCEL;
    }
    if ((mode & DM_OUT_BUFFER) && out) {
        std::vector<uint8_t> dm = makeDevMode(h->printer, h->caps, s);
        // Copies the whole block, the driver's extra bytes included, so the caller's buffer must
        // be allocated by the size that mode 0 answers.
        std::memcpy(out, dm.data(), dm.size());
    }
    return IDOK;
}

int WINAPI DeviceCapabilitiesA(LPCSTR device, LPCSTR, WORD capability, LPSTR output, const DEVMODEA*) {
    Printer p;
    PrinterCaps caps;
    // Nothing is kept between calls: each query lists the printers and reads the capabilities
    // again. For the paper queries a null output returns just the count, and a buffer must have
    // room for that many entries.
    if (!device || !findPrinter(device, p) || !printerCaps(p, caps))
        return -1;
    WORD n = paperCount(caps);
    switch (capability) {
    case DC_PAPERS:
        if (output) {
            auto* ids = reinterpret_cast<WORD*>(output);
            for (std::size_t i = 0; i < caps.media.size(); ++i)
                ids[i] = static_cast<WORD>(caps.media[i].id);
            if (caps.custom)
                ids[caps.media.size()] = DMPAPER_USER;
        }
        return n;
    case DC_PAPERSIZE:
        if (output) {
            // Sizes are answered in tenths of a millimetre, so Letter's 21590 by 27940 becomes
            // 2159 by 2794. The custom entry reports the largest sheet.
            auto* sizes = reinterpret_cast<POINT*>(output);
            for (std::size_t i = 0; i < caps.media.size(); ++i)
                sizes[i] = POINT{caps.media[i].width / 10, caps.media[i].length / 10};
            if (caps.custom)
                sizes[caps.media.size()] = POINT{caps.maxWidth / 10, caps.maxLength / 10};
        }
        return n;
    case DC_PAPERNAMES:
        if (output) {
            for (WORD i = 0; i < n; ++i) {
                char* field = output + static_cast<std::size_t>(i) * LH_PAPERNAME_SIZE;
                // Zeroing first terminates the shorter names. cutUtf8 holds one byte back for a
                // terminator, so it is given one more than the field to let a name use all of it.
                std::memset(field, 0, LH_PAPERNAME_SIZE);
                // A name that fills the field stays unterminated, as Windows leaves it.
                std::string name = cutUtf8(i < caps.media.size() ? caps.media[i].display : std::string("Custom"),
                                           LH_PAPERNAME_SIZE + 1);
                std::memcpy(field, name.data(), name.size());
            }
        }
        return n;
    case DC_SIZE: return sizeof(DEVMODEA);
    case DC_EXTRA: return sizeof(DevModeExtra);
    case DC_FIELDS: return static_cast<int>(kDevModeFields);
    case DC_VERSION: return DM_SPECVERSION;
    case DC_DRIVER: return 1;
    case DC_COPIES: return kMaxCopies;
    case DC_ORIENTATION: return 90;
    case DC_COLORDEVICE: return caps.colour ? 1 : 0;
    // Width goes into the low word and length into the high word, in tenths of a millimetre: for
    // "Print to PDF" both are 2540 / 10 = 254 here and 10160 for the maximum. Without custom sizes
    // the answer is -1.
    case DC_MINEXTENT: return caps.custom ? static_cast<int>(MAKELONG(caps.minWidth / 10, caps.minLength / 10)) : -1;
    case DC_MAXEXTENT: return caps.custom ? static_cast<int>(MAKELONG(caps.maxWidth / 10, caps.maxLength / 10)) : -1;
    default: SetLastError(ERROR_NOT_SUPPORTED); return -1;
    }
}

}  // extern "C"
