// Printers, DEVMODEs and paper capabilities against a private cupsd, and
// "Print to PDF" without one.
#include "CupsFixture.h"
#include "Printers.h"
#include "win32.h"
#include "win32/headless_input.h"
#include "win32/winspool.h"

#include <gtest/gtest.h>

#include <cups/cups.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace spoolertest;
namespace hl = lh::win32::headless;

namespace {

// Asks twice: the null buffer makes the first call fail but report the bytes needed, and the
// second fills a buffer of that size. A failure of the second call gives an empty list and leaves
// `modes` untouched.
std::vector<std::string> printerNames(std::vector<BYTE>* modes = nullptr) {
    DWORD needed = 0, count = 0;
    EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> buf(needed);
    std::vector<std::string> names;
    if (!EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, buf.data(), needed, &needed, &count))
        return names;
    auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buf.data());
    for (DWORD i = 0; i < count; ++i)
        names.push_back(info[i].pPrinterName);
    // Moving the vector hands over its heap block, so the name and DEVMODE pointers inside the
    // records stay valid for the caller. A copy would leave them pointing into memory freed on
    // return.
    if (modes)
        *modes = std::move(buf);  // the records point into it
    return names;
}


// The DEVMODE of a printer as DocumentPropertiesA gives it.
std::vector<BYTE> devModeOf(HANDLE printer, const char* name) {
    // With mode 0 the call only answers the size, which includes the driver's extra bytes after
    // DEVMODEA. A zero or negative answer becomes an empty vector, so callers check the size
    // before reading.
    LONG size = DocumentPropertiesA(nullptr, printer, const_cast<LPSTR>(name), nullptr, nullptr, 0);
    std::vector<BYTE> dm(size > 0 ? static_cast<std::size_t>(size) : 0);
    if (size > 0)
        DocumentPropertiesA(nullptr, printer, const_cast<LPSTR>(name), reinterpret_cast<DEVMODEA*>(dm.data()), nullptr,
                            DM_OUT_BUFFER);
    return dm;
}

}  // namespace

TEST_F(WithCups, EnumerationSizesFirstThenListsTheQueueAndPdfWithTheQueueAsDefault) {
    // The count starts at 7 so that the later check for 0 proves the failing call wrote it.
    DWORD needed = 0, count = 7;
    BYTE small[16];
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, small, sizeof small, &needed,
                               &count));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Two printers are listed, and the size must also cover the strings and DEVMODEs their records
    // point to, hence more than two bare records.
    EXPECT_GT(needed, 2 * sizeof(PRINTER_INFO_2A));
    EXPECT_EQ(count, 0u);

    std::vector<BYTE> buf;
    // Comparing whole vectors pins the order too: the checks below rely on index 0 being the queue
    // and index 1 the PDF printer.
    EXPECT_EQ(printerNames(&buf), (std::vector<std::string>{"Photo Q", LH_PDF_PRINTER_NAME}));
    auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buf.data());
    EXPECT_STREQ(info[0].pPortName, ("file://" + cups.output()).c_str());
    ASSERT_TRUE(info[0].pDevMode);
    EXPECT_STREQ(reinterpret_cast<char*>(info[0].pDevMode->dmDeviceName), "Photo Q");
    EXPECT_EQ(info[0].pDevMode->dmSize, sizeof(DEVMODEA));
    EXPECT_TRUE(info[0].Attributes & PRINTER_ATTRIBUTE_DEFAULT);
    EXPECT_FALSE(info[1].Attributes & PRINTER_ATTRIBUTE_DEFAULT);

    // The print dialog's default is the same printer, with its DEVMODE and names.
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    // PD_RETURNDEFAULT answers without showing a dialog and requires both handles to be null on
    // entry, which the `{}` above ensures.
    pd.Flags = PD_RETURNDEFAULT;
    ASSERT_TRUE(PrintDlgA(&pd));
    auto* dm = static_cast<DEVMODEA*>(GlobalLock(pd.hDevMode));
    auto* dn = static_cast<DEVNAMES*>(GlobalLock(pd.hDevNames));
    EXPECT_STREQ(reinterpret_cast<char*>(dm->dmDeviceName), "Photo Q");
    // DEVNAMES holds offsets from its own start, counted in characters; in the ANSI form that is
    // bytes, so they are added to a char pointer.
    EXPECT_STREQ(reinterpret_cast<char*>(dn) + dn->wDeviceOffset, "Photo Q");
    EXPECT_EQ(dn->wDefault, DN_DEFAULTPRN);
    GlobalUnlock(pd.hDevMode);
    GlobalUnlock(pd.hDevNames);
    // Both blocks were allocated by the call and belong to the caller, who unlocks them before
    // freeing them.
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
}

TEST_F(WithCups, PapersComeFromTheQueuesMediaWithCustomSizesLast) {
    // Without an output buffer the answer is the number of papers, which sizes all three arrays.
    // The check that follows also stops a -1 failure from being cast to a huge size.
    int n = DeviceCapabilitiesA("Photo Q", nullptr, DC_PAPERS, nullptr, nullptr);
    ASSERT_GE(n, 4);
    std::vector<WORD> ids(static_cast<std::size_t>(n));
    std::vector<POINT> sizes(static_cast<std::size_t>(n));
    // Names come in fixed slots of LH_PAPERNAME_SIZE bytes, not as consecutive strings, so entry i
    // starts at i * LH_PAPERNAME_SIZE.
    std::vector<char> names(static_cast<std::size_t>(n) * LH_PAPERNAME_SIZE);
    EXPECT_EQ(DeviceCapabilitiesA("Photo Q", nullptr, DC_PAPERS, reinterpret_cast<LPSTR>(ids.data()), nullptr), n);
    EXPECT_EQ(DeviceCapabilitiesA("Photo Q", nullptr, DC_PAPERSIZE, reinterpret_cast<LPSTR>(sizes.data()), nullptr), n);
    EXPECT_EQ(DeviceCapabilitiesA("Photo Q", nullptr, DC_PAPERNAMES, names.data(), nullptr), n);
    // Gives the position of an id, or -1. The three arrays run in parallel, so that position also
    // selects the paper's size and name.
    auto find = [&](WORD id) {
        for (int i = 0; i < n; ++i)
            if (ids[static_cast<std::size_t>(i)] == id)
                return i;
        return -1;
    };
    int letter = find(DMPAPER_LETTER), a4 = find(DMPAPER_A4);
    ASSERT_GE(letter, 0);
    ASSERT_GE(a4, 0);
    // Sizes are in tenths of a millimetre: 8.5 in x 254 = 2159 for Letter's width, and 297 mm =
    // 2970 for A4's height.
    EXPECT_EQ(sizes[static_cast<std::size_t>(letter)].x, 2159);
    EXPECT_EQ(sizes[static_cast<std::size_t>(a4)].y, 2970);
    EXPECT_EQ(ids.back(), DMPAPER_USER) << "the queue takes sizes of its own";
    int photo = -1;
    // This paper is looked up by the start of its name because it has no standard id to search
    // for. Its sides below are 4 x 254 = 1016 and 6 x 254 = 1524.
    for (int i = 0; i < n; ++i)
        if (std::string(names.data() + i * LH_PAPERNAME_SIZE, 3) == "4x6")
            photo = i;
    ASSERT_GE(photo, 0);
    EXPECT_EQ(sizes[static_cast<std::size_t>(photo)].x, 1016);
    EXPECT_EQ(sizes[static_cast<std::size_t>(photo)].y, 1524);
    EXPECT_GT(ids[static_cast<std::size_t>(photo)], DMPAPER_USER) << "no standard id for 4x6: one of the printer's";
}

TEST_F(WithCups, LandscapeThroughDocumentPropertiesSwapsTheDeviceContextsSides) {
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA("Photo Q", &printer, nullptr));
    std::vector<BYTE> dm = devModeOf(printer, "Photo Q");
    // The buffer must be exactly the public structure plus the private bytes it declares in
    // dmDriverExtra.
    ASSERT_EQ(dm.size(), sizeof(DEVMODEA) + reinterpret_cast<DEVMODEA*>(dm.data())->dmDriverExtra);
    auto* mode = reinterpret_cast<DEVMODEA*>(dm.data());
    EXPECT_EQ(mode->dmOrientation, DMORIENT_PORTRAIT);
    HDC portrait = CreateDCA("Photo Q", "Photo Q", nullptr, mode);
    ASSERT_TRUE(portrait);
    // The portrait printable area is kept past DeleteDC, to be compared with the landscape
    // context's sides further down.
    int w = GetDeviceCaps(portrait, HORZRES), h = GetDeviceCaps(portrait, VERTRES);
    EXPECT_EQ(GetDeviceCaps(portrait, LOGPIXELSX), 600);
    EXPECT_EQ(GetDeviceCaps(portrait, PHYSICALWIDTH), 2400) << "4x6 at 600 dpi";
    EXPECT_EQ(GetDeviceCaps(portrait, PHYSICALHEIGHT), 3600);
    EXPECT_LT(w, h);
    DeleteDC(portrait);

    mode->dmOrientation = DMORIENT_LANDSCAPE;
    // dmFields says which members count, so the changed orientation is flagged as set before the
    // structure goes in as input.
    mode->dmFields |= DM_ORIENTATION;
    std::vector<BYTE> out(dm.size());
    // The input is merged and written to a separate buffer; without DM_IN_PROMPT no dialog is
    // involved and the answer is IDOK.
    EXPECT_EQ(DocumentPropertiesA(nullptr, printer, const_cast<LPSTR>("Photo Q"), reinterpret_cast<DEVMODEA*>(out.data()),
                                  mode, DM_IN_BUFFER | DM_OUT_BUFFER),
              IDOK);
    auto* landscape = reinterpret_cast<DEVMODEA*>(out.data());
    EXPECT_EQ(landscape->dmOrientation, DMORIENT_LANDSCAPE);
    HDC dc = CreateDCA("Photo Q", "Photo Q", nullptr, landscape);
    ASSERT_TRUE(dc);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), h);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), w);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 3600);
    DeleteDC(dc);

    // The prompt is a dialog: the answer hook's Cancel leaves the buffer alone.
    hl::setAnswerHook([](const hl::PromptCall& c) { return c.kind == hl::PromptKind::Dialog ? IDCANCEL : 0; });
    // The 0xAB fill makes any write to the buffer visible after the cancelled prompt.
    std::vector<BYTE> untouched(out.size(), 0xAB);
    EXPECT_EQ(DocumentPropertiesA(nullptr, printer, const_cast<LPSTR>("Photo Q"),
                                  reinterpret_cast<DEVMODEA*>(untouched.data()), landscape,
                                  DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER),
              IDCANCEL);
    EXPECT_EQ(untouched, std::vector<BYTE>(out.size(), 0xAB));
    // The hook outlives this call, so it is cleared to keep later prompts from being cancelled
    // too.
    hl::setAnswerHook({});
    EXPECT_TRUE(ClosePrinter(printer));
    EXPECT_FALSE(ClosePrinter(printer)) << "a closed handle is refused";
}

TEST_F(WithCups, DriverFolderHoldsTheStandInLibraryTheSettingNames) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, LH_PRINTING_KEY "\\Printers\\Photo Q", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char lib[] = "bjdrv.so";
    // For REG_SZ the byte count includes the terminating zero: 8 characters plus 1 gives 9.
    RegSetValueExA(key, "Driver", 0, REG_SZ, reinterpret_cast<const BYTE*>(lib), sizeof lib);
    RegCloseKey(key);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA("photo q", &printer, nullptr)) << "names compare without case";
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterDriverA(printer, nullptr, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetPrinterDriverA(printer, nullptr, 2, buf.data(), needed, &needed));
    auto* info = reinterpret_cast<DRIVER_INFO_2A*>(buf.data());
    std::string path = info->pDriverPath;
    // The separator and the 8 characters of the file name make 9, the same length that is cut off
    // below to get the folder.
    EXPECT_EQ(path.substr(path.size() - 9), "\\bjdrv.so");
    // The folder exists, so a stand-in copied there is found by the driver path's folder.
    std::string folder = path.substr(0, path.size() - 9);
    DWORD attributes = GetFileAttributesA(folder.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so the directory test alone would also pass for a
    // missing folder.
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    // The printer's own record, sized first like the enumeration.
    EXPECT_FALSE(GetPrinterA(printer, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> record(needed);
    ASSERT_TRUE(GetPrinterA(printer, 2, record.data(), needed, &needed));
    auto* p2 = reinterpret_cast<PRINTER_INFO_2A*>(record.data());
    EXPECT_STREQ(p2->pPrinterName, "Photo Q");
    EXPECT_STREQ(p2->pPortName, ("file://" + cups.output()).c_str());
    ASSERT_TRUE(p2->pDevMode);
    EXPECT_EQ(p2->pDevMode->dmPaperWidth, 1016) << "the queue's default paper, 4x6";
    ClosePrinter(printer);
    EXPECT_FALSE(OpenPrinterA("No Such Printer", &printer, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
}

TEST(NoCups, OnlyPrintToPdfIsListedAtOnce) {
    useNoCups();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(printerNames(), (std::vector<std::string>{LH_PDF_PRINTER_NAME}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_RETURNDEFAULT;
    ASSERT_TRUE(PrintDlgA(&pd));
    auto* dm = static_cast<DEVMODEA*>(GlobalLock(pd.hDevMode));
    EXPECT_STREQ(reinterpret_cast<char*>(dm->dmDeviceName), LH_PDF_PRINTER_NAME);
    EXPECT_EQ(dm->dmPaperSize, DMPAPER_LETTER);
    GlobalUnlock(pd.hDevMode);
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
    // A caller's own blocks are not overwritten.
    pd.hDevMode = GlobalAlloc(GMEM_MOVEABLE, 16);
    // The structure still carries the handles freed above. Clearing this one leaves hDevMode as
    // the sole reason for the refusal.
    pd.hDevNames = nullptr;
    EXPECT_FALSE(PrintDlgA(&pd));
    GlobalFree(pd.hDevMode);
}

// A server that takes connections and never answers: the calls give up instead of hanging.
TEST(NoCups, ASilentServerLeavesOnlyPrintToPdfWithinTheTimeout) {
    const char* sandbox = std::getenv("LH_SANDBOX");
    ASSERT_TRUE(sandbox);
    std::string path = std::string(sandbox) + "/silent.sock";
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Nothing ever calls accept: the kernel completes connections into the backlog, so a client
    // connects and then waits for a reply that does not come.
    ASSERT_EQ(listen(fd, 16), 0);
    // The server is set both in the environment and in libcups itself, whose current setting may
    // already have been fixed by earlier calls.
    setenv("CUPS_SERVER", path.c_str(), 1);
    cupsSetServer(path.c_str());
    auto start = std::chrono::steady_clock::now();
    // A ready-made buffer replaces the sizing call, so the time measured covers a single
    // enumeration.
    std::vector<BYTE> buf(4096);
    DWORD needed = 0, count = 0;
    ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), static_cast<DWORD>(buf.size()), &needed, &count));
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(reinterpret_cast<PRINTER_INFO_2A*>(buf.data())->pPrinterName, LH_PDF_PRINTER_NAME);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    // The socket stays open until here, since closing it earlier would turn the silence into a
    // refused connection.
    close(fd);
}

TEST_F(WithCups, LongNamesAreCutOnWholeCharactersInTheDevModeOnly) {
    // 30 ASCII bytes, then "é": the device name field holds 31 bytes, so the é does not fit.
    const std::string name = std::string(30, 'a') + "\xC3\xA9 Studio";
    // The queue is called Long_Q, but the description given with -D is what the enumeration
    // reports as the printer's name.
    ASSERT_TRUE(cups.run("lpadmin -p Long_Q -D '" + name + "' -v file:///dev/null -P " + cups.ppd() + " -E"));
    std::vector<BYTE> buf;
    std::vector<std::string> names = printerNames(&buf);
    ASSERT_EQ(names.size(), 3u);
    auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buf.data());
    // The order of the two queues is not assumed. If the name is at neither place, index 1 is used
    // and the next check reports it.
    int at = names[0] == name ? 0 : 1;
    EXPECT_EQ(names[static_cast<std::size_t>(at)], name) << "the printer's own name is whole";
    // The é takes 2 bytes, and 30 + 2 = 32 exceeds the 31 available. Cutting at byte 31 would
    // leave half a character, so the name ends after the 30 letters.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(info[at].pDevMode->dmDeviceName)), std::string(30, 'a'));
    HANDLE printer = nullptr;
    // The full name must still open the printer, although the DEVMODE carries the shortened one.
    EXPECT_TRUE(OpenPrinterA(name.c_str(), &printer, nullptr));
    ClosePrinter(printer);
}
