// The printer list over libcups and the built-in "Print to PDF".
#include "Printers.h"

#include "CupsLink.h"
#include "PaperTable.h"
#include "paths_p.h"
#include "win32/registry.h"
#include "win32/shell.h"

#include <cups/cups.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <strings.h>

namespace lhspooler {

namespace {

// The text belongs to the destination and is gone after cupsFreeDests; it is null when the queue
// lacks the option. optionText copies it and turns null into an empty string.
const char* option(cups_dest_t* d, const char* name) { return cupsGetOption(name, d->num_options, d->options); }

std::string optionText(cups_dest_t* d, const char* name) {
    const char* v = option(d, name);
    return v ? v : "";
}

// The queue name stays empty; the pdf flag is what makes printerCaps answer from pdfCaps without a
// connection.
Printer pdfPrinter() {
    Printer p;
    p.name = LH_PDF_PRINTER_NAME;
    p.uri = "PDF:";
    p.driver = "Lumenharbor PDF";
    p.comment = "Saves each document as a PDF file";
    p.pdf = true;
    return p;
}

// The papers of "Print to PDF": the usual office and photo sizes, and any size of one's own.
PrinterCaps pdfCaps() {
    struct Size {
        const char* name;
        const char* display;
        int width, length;
    };
    static const Size sizes[] = {
        {"na_letter_8.5x11in", "Letter", 21590, 27940}, {"na_legal_8.5x14in", "Legal", 21590, 35560},
        {"iso_a4_210x297mm", "A4", 21000, 29700},       {"iso_a5_148x210mm", "A5", 14800, 21000},
        {"iso_a3_297x420mm", "A3", 29700, 42000},       {"na_index-4x6_4x6in", "4x6", 10160, 15240},
        {"na_5x7_5x7in", "5x7", 12700, 17780},
    };
    PrinterCaps c;
    for (const Size& s : sizes) {
        // Margins keep their zero defaults, in line with borderless below. Sizes are inches times
        // 2540, so Letter is 8.5 x 2540 = 21590 by 11 x 2540 = 27940.
        Media m;
        m.name = s.name;
        m.display = s.display;
        m.width = s.width;
        m.length = s.length;
        c.media.push_back(m);
    }
    assignPaperIds(c.media);
    c.defaultMedia = "na_letter_8.5x11in";
    c.custom = true;
    c.minWidth = c.minLength = kHmmPerInch;
    c.maxWidth = c.maxLength = 40 * kHmmPerInch;
    c.dpi = kDefaultDpi;
    c.colour = true;
    c.borderless = true;
    return c;
}

// CUPS lists a paper without margins under its name with "_borderless" added; the name
// stays the paper's own, as jobs are sent it.
constexpr char kBorderlessSuffix[] = "_borderless";

std::string baseMediaName(const std::string& name) {
    std::size_t n = sizeof kBorderlessSuffix - 1;
    // The name must be longer than the suffix, so it is never cut to nothing.
    // "iso_a4_210x297mm_borderless" becomes "iso_a4_210x297mm".
    if (name.size() > n && name.compare(name.size() - n, n, kBorderlessSuffix) == 0)
        return name.substr(0, name.size() - n);
    return name;
}

Media mediaOf(const cups_size_t& s, const std::string& display) {
    Media m;
    m.name = baseMediaName(s.media);
    m.display = cutUtf8(display.empty() ? std::string(s.media) : display, kPaperNameField);
    m.width = s.width;
    m.length = s.length;
    m.left = s.left;
    m.right = s.right;
    m.top = s.top;
    m.bottom = s.bottom;
    return m;
}

// The custom size limits from "media-supported" ("custom_min_..." and "custom_max_...").
void customLimits(CupsLink& link, cups_dest_t* dest, cups_dinfo_t* info, PrinterCaps& c) {
    ipp_attribute_t* a = cupsFindDestSupported(link.http(), dest, info, CUPS_MEDIA);
    int n = a ? std::min(ippGetCount(a), static_cast<int>(kMaxMedia)) : 0;
    bool min = false, max = false;
    for (int i = 0; i < n; ++i) {
        const char* v = ippGetString(a, i, nullptr);
        // libcups reads the size out of the name: "custom_min_3x5in" gives 7620 by 12700. The next
        // lookup may reuse the returned storage, so the numbers are copied at once.
        pwg_media_t* pwg = v ? pwgMediaForPWG(v) : nullptr;
        if (!pwg)
            continue;
        if (!strncmp(v, "custom_min_", 11)) {
            c.minWidth = pwg->width;
            c.minLength = pwg->length;
            min = true;
        } else if (!strncmp(v, "custom_max_", 11)) {
            c.maxWidth = pwg->width;
            c.maxLength = pwg->length;
            max = true;
        }
    }
    // Limits count only as a complete pair in the right order. When custom is false, numbers
    // already stored from one end must be ignored.
    c.custom = min && max && c.minWidth > 0 && c.minLength > 0 && c.maxWidth >= c.minWidth && c.maxLength >= c.minLength;
}

// Only the horizontal value is used, so a 600x1200 dpi queue answers 600. A missing attribute or
// one of another type gives kDefaultDpi.
int resolutionOf(CupsLink& link, cups_dest_t* dest, cups_dinfo_t* info) {
    ipp_attribute_t* a = cupsFindDestDefault(link.http(), dest, info, "printer-resolution");
    if (!a || ippGetValueTag(a) != IPP_TAG_RESOLUTION)
        return kDefaultDpi;
    int y = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    int x = ippGetResolution(a, 0, &y, &units);
    // Adding 0.5 rounds to the nearest whole number: 118 per centimetre is 299.72 per inch and
    // becomes 300.
    if (units == IPP_RES_PER_CM)
        x = static_cast<int>(x * 2.54 + 0.5);
    // Resolutions outside what a page of pixels can take are not believed.
    return x >= 72 && x <= 2400 ? x : kDefaultDpi;
}

}  // namespace

std::string cutUtf8(const std::string& s, std::size_t field) {
    if (field == 0)
        return {};
    // One byte is kept for the terminator. When the first byte left out is a continuation byte,
    // the cut lies inside a character and moves back to its start: "abcé" has 5 bytes, so with
    // field 5 n goes from 4 to 3 and "abc" remains.
    std::size_t n = std::min(s.size(), field - 1);
    while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    std::string out = s.substr(0, n);
    // A string that ended inside a character loses the broken tail too.
    std::size_t i = 0;
    // Steps from lead byte to lead byte, whose high bits give the character's length. For "ab"
    // followed by the bytes E2 82, the lead at i = 2 needs 3 bytes but the text ends at 4, so "ab"
    // remains. A stray byte counts as one and is kept.
    while (i < out.size()) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (i + len > out.size()) {
            out.resize(i);
            break;
        }
        i += len;
    }
    return out;
}

// The field must be at least 1 byte, as the terminator is written even for an empty text. Bytes
// behind the terminator keep their old content.
void copyField(char* out, std::size_t field, const std::string& s) {
    std::string t = cutUtf8(s, field);
    std::memcpy(out, t.c_str(), t.size() + 1);
}

// Builds the list anew over its own connection on each call. "Print to PDF" is appended whatever
// CUPS does, so the result is never empty, which SpoolerProvider::defaultPrinter relies on.
std::vector<Printer> listPrinters() {
    std::vector<Printer> out;
    CupsLink link;
    if (link.open()) {
        cups_dest_t* dests = nullptr;
        int n = cupsGetDests2(link.http(), &dests);
        // Only the first 256 destinations are read, but cupsFreeDests below needs the full n to
        // free the whole array.
        std::size_t count = std::min<std::size_t>(n > 0 ? static_cast<std::size_t>(n) : 0, kMaxPrinters);
        // Users know a queue by its description; the queue name stands in when it is empty or
        // two queues share one.
        std::multiset<std::string> infos;
        // Descriptions are counted after the same cut the names get, so long ones that differ only
        // beyond the field count as shared. An instance is a saved set of options for a queue, not
        // another printer.
        for (std::size_t i = 0; i < count; ++i)
            if (!dests[i].instance)
                infos.insert(cutUtf8(optionText(&dests[i], "printer-info"), kNameField));
        for (std::size_t i = 0; i < count; ++i) {
            cups_dest_t* d = &dests[i];
            if (d->instance)
                continue;
            Printer p;
            p.queue = d->name;
            std::string info = cutUtf8(optionText(d, "printer-info"), kNameField);
            // If queues "hp1" and "hp2" are both described as "Office", the count is 2 and each is
            // listed under its queue name. A description equal to the built-in printer's name is
            // refused too.
            bool usable = !info.empty() && infos.count(info) == 1 && strcasecmp(info.c_str(), LH_PDF_PRINTER_NAME) != 0;
            p.name = cutUtf8(usable ? info : p.queue, kNameField);
            p.uri = cutUtf8(optionText(d, "device-uri").empty() ? optionText(d, "printer-uri-supported")
                                                                : optionText(d, "device-uri"),
                            kNameField);
            p.driver = cutUtf8(optionText(d, "printer-make-and-model"), kNameField);
            p.comment = cutUtf8(info, kNameField);
            p.location = cutUtf8(optionText(d, "printer-location"), kNameField);
            p.isDefault = d->is_default != 0;
            // 5 is the IPP state "stopped"; idle (3) and processing (4) leave the status at 0.
            if (optionText(d, "printer-state") == "5")
                p.status |= PRINTER_STATUS_PAUSED;
            out.push_back(std::move(p));
        }
        cupsFreeDests(n, dests);
    }
    out.push_back(pdfPrinter());
    return out;
}

bool findPrinter(const std::string& name, Printer& out) {
    for (Printer& p : listPrinters())
        if (strcasecmp(p.name.c_str(), name.c_str()) == 0) {
            // The first match in list order wins. The entry can be moved from because the list is
            // a temporary of this call; on failure the caller's object is untouched.
            out = std::move(p);
            return true;
        }
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return false;
}

bool printerCaps(const Printer& p, PrinterCaps& out) {
    if (p.pdf) {
        out = pdfCaps();
        return true;
    }
    CupsLink link;
    if (!link.open())
        return false;
    cups_dest_t* dest = link.dest(p.queue);
    cups_dinfo_t* info = dest ? cupsCopyDestInfo(link.http(), dest) : nullptr;
    if (!info) {
        cupsFreeDests(1, dest);
        SetLastError(ERROR_NOT_READY);
        return false;
    }
    // Collected in a local and moved to the caller at the end, so a failure leaves the caller's
    // capabilities as they were.
    PrinterCaps c;
    // A negative count becomes 0. Entries that fail or have no positive size are skipped below, so
    // the list can be shorter than n.
    int n = std::clamp(cupsGetDestMediaCount(link.http(), dest, info, CUPS_MEDIA_FLAGS_DEFAULT), 0,
                       static_cast<int>(kMaxMedia));
    for (int i = 0; i < n; ++i) {
        cups_size_t s{};
        if (!cupsGetDestMediaByIndex(link.http(), dest, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &s) || s.width <= 0 ||
            s.length <= 0)
            continue;
        // The short name paper is known by ("4x6", "A4") where there is one.
        pwg_media_t* pwg = pwgMediaForPWG(baseMediaName(s.media).c_str());
        const char* shown = pwg && pwg->ppd ? pwg->ppd
                                            : cupsLocalizeDestMedia(link.http(), dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &s);
        c.media.push_back(mediaOf(s, shown ? shown : ""));
    }
    assignPaperIds(c.media);
    // The queue's own default ("media-default"), else what libcups picks for the locale.
    ipp_attribute_t* media = cupsFindDestDefault(link.http(), dest, info, CUPS_MEDIA);
    // This text lives inside info, so it must be copied before cupsFreeDestInfo. The borderless
    // suffix is cut here as in mediaOf, or the name would not match the list.
    const char* named = media ? ippGetString(media, 0, nullptr) : nullptr;
    cups_size_t def{};
    if (named)
        c.defaultMedia = baseMediaName(named);
    else if (cupsGetDestMediaDefault(link.http(), dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &def))
        c.defaultMedia = baseMediaName(def.media);
    // A default that was skipped or lies beyond the limit gives way to the first listed paper.
    if (!paperByName(c.media, c.defaultMedia) && !c.media.empty())
        c.defaultMedia = c.media.front().name;
    customLimits(link, dest, info, c);
    c.dpi = resolutionOf(link, dest, info);
    const char* type = option(dest, "printer-type");
    c.colour = !type || (std::strtoul(type, nullptr, 10) & CUPS_PRINTER_COLOR) != 0;
    c.borderless = cupsGetDestMediaCount(link.http(), dest, info, CUPS_MEDIA_FLAGS_BORDERLESS) > 0;
    cupsFreeDestInfo(info);
    cupsFreeDests(1, dest);
    out = std::move(c);
    return true;
}

// ---- settings ------------------------------------------------------------------------------

namespace {

// An empty subkey means the printing key itself. A missing key or value, another type and a text
// too long for the buffer all come back empty, which callers take as not set.
std::string settingText(const std::string& subkey, const char* value) {
    std::string key = std::string(LH_PRINTING_KEY) + (subkey.empty() ? "" : "\\" + subkey);
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return {};
    char buf[MAX_PATH] = {};
    // One byte of the zeroed buffer is held back, so the text is terminated even if the stored
    // value is not.
    DWORD size = sizeof buf - 1, type = 0;
    LONG r = RegQueryValueExA(k, value, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(k);
    return r == ERROR_SUCCESS && type == REG_SZ ? std::string(buf) : std::string();
}

// A printer name as a folder name: characters a file name cannot hold become '_'.
std::string folderName(const std::string& printer) {
    // "HP: Laser 4." becomes "HP_ Laser 4". Trailing dots and spaces go because Windows does not
    // keep them in file names, and "_" stands in when nothing is left.
    std::string s = printer;
    for (char& c : s)
        if (std::strchr("\\/:*?\"<>|", c) || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    while (!s.empty() && (s.back() == '.' || s.back() == ' '))
        s.pop_back();
    return s.empty() ? "_" : s;
}

}  // namespace

std::string pdfFolder() {
    std::string setting = settingText("", "PdfFolder");
    // A folder that has no host path falls through to the documents folder; the result is empty
    // when that has none either.
    if (!setting.empty())
        if (auto host = lh::win32::toHostPath(setting.c_str()))
            return *host;
    char docs[MAX_PATH] = {};
    SHGetSpecialFolderPathA(nullptr, docs, CSIDL_PERSONAL, TRUE);
    auto host = lh::win32::toHostPath(docs);
    return host ? *host : std::string();
}

std::string driverFolder(const std::string& printer) {
    char appData[MAX_PATH] = {};
    SHGetSpecialFolderPathA(nullptr, appData, CSIDL_APPDATA, TRUE);
    std::string folder = std::string(appData) + "\\Lumenharbor\\Printers\\" + folderName(printer);
    if (auto host = lh::win32::toHostPath(folder.c_str())) {
        std::error_code ec;
        // A failure here is not reported and the path is returned all the same, so callers cannot
        // take it as proof that the folder exists.
        std::filesystem::create_directories(*host, ec);
    }
    return folder;
}

std::string driverLibrary(const std::string& printer) {
    // folderName also keeps a backslash in the printer's name from opening a nested key.
    std::string lib = settingText("Printers\\" + folderName(printer), "Driver");
    // Only a file name: the library lives in the printer's own driver folder.
    if (lib.empty() || lib.find_first_of("\\/:") != std::string::npos)
        return "LHPRINT.DLL";
    return lib;
}

}  // namespace lhspooler
