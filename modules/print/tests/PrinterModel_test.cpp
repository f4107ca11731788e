// The printer model over the spooler: "Print to PDF" (always there), a
// private cupsd's queues, and template files the tests write.
#include <gtest/gtest.h>

#include "CupsFixture.h"
#include "LayoutGeometry.h"
#include "PrinterModel.h"
#include "pim/Epdi.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace print {
namespace {

namespace fs = std::filesystem;

// One name shared by the catalog, the model and the Brand element written into Generic.xml. If the
// three differed, that file's layouts would no longer count as the generic brand's.
constexpr char kGeneric[] = "Printer Papers";

std::string WindowsFolder(const fs::path& host) {
    std::string path = "Z:" + host.string() + "/";
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// The numbers are passed as text, so the file holds exactly the digits a test gives. A pitch runs
// from one cell's edge to the same edge of the next, so it includes the gap: two cells 1.688 wide
// at pitch 1.812 from offset 0.25 end at 0.25 + 1.812 + 1.688 = 3.75, a quarter inch short of a 4
// inch sheet.
std::string Cells(const char* left, const char* top, const char* w, const char* h, const char* hp, const char* vp,
                  const char* across, const char* down) {
    return std::string("<Cells><LeftOffset>") + left + "</LeftOffset><TopOffset>" + top + "</TopOffset><Width>" + w +
           "</Width><Height>" + h + "</Height><HorizontalPitch>" + hp + "</HorizontalPitch><VerticalPitch>" + vp +
           "</VerticalPitch><NumberAcross>" + across + "</NumberAcross><NumberDown>" + down +
           "</NumberDown></Cells>";
}

// The layouts argument is any number of Layout() results joined together. Nothing is escaped, so
// names must not contain XML's special characters.
std::string Paper(const char* brand, const char* name, const char* w, const char* h, const std::string& layouts) {
    return std::string("<PaperDefinition Unit=\"inch\"><Brand>") + brand + "</Brand><Name>" + name +
           "</Name><Size><PaperWidth>" + w + "</PaperWidth><PaperHeight>" + h + "</PaperHeight></Size>" + layouts +
           "</PaperDefinition>";
}

std::string Layout(const char* name, const std::string& cells) {
    return std::string("<Layout LayoutName=\"") + name + "\">" + cells + "</Layout>";
}

class Model : public testing::Test {
protected:
    void SetUp() override {
        spoolertest::useNoCups();
        std::string pattern = (fs::temp_directory_path() / "print_model_XXXXXX").string();
        // mkdtemp replaces the X's inside the string it is given, so the pattern holds the real
        // folder name afterwards and only then can become host_.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        host_ = pattern;
        // Smallest cell first in the file: the model sorts them largest first.
        Write("Harbor.xml",
              "<PaperTemplates>" +
                  Paper("Harbor", "4 x 6 in", "4", "6",
                        Layout("4 photos", Cells("0.25", "0.25", "1.688", "2.688", "1.812", "2.812", "2", "2")) +
                            Layout("1 photo", Cells("0.25", "0.25", "3.5", "5.5", "3.625", "5.625", "1", "1")) +
                            Layout("2 photos", Cells("0.25", "0.25", "3.5", "2.688", "3.625", "2.812", "1", "2"))) +
                  "</PaperTemplates>");
        // The printer's own letter paper with a full-page layout (the same
        // as the single cell the model makes) and a two-photo one.
        Write("Generic.xml",
              "<PaperTemplates>" +
                  Paper(kGeneric, "Letter", "8.5", "11",
                        Layout("full", Cells("0", "0", "8.5", "11", "8.5", "11", "1", "1")) +
                            Layout("two", Cells("0.5", "0.5", "7.5", "4.5", "7.5", "5", "1", "2"))) +
                  "</PaperTemplates>");
        // The catalog is made after both files are on disk, and ListBrands is called for its
        // effect alone, before a test builds a model on it.
        catalog_ = std::make_unique<PaperCatalog>(WindowsFolder(host_).c_str(), kGeneric);
        catalog_->ListBrands();
    }
    // The catalog goes before the folder it was given is removed.
    void TearDown() override {
        catalog_.reset();
        fs::remove_all(host_);
    }
    // The stream is a temporary that is flushed and closed at the end of the statement, so the
    // text is complete on disk when Write returns. Writing an existing name replaces the whole
    // file.
    void Write(const std::string& name, const std::string& text) { std::ofstream(host_ / name) << text; }
    fs::path host_;
    std::unique_ptr<PaperCatalog> catalog_;
};

// Three records go in and two come out, because the third name field is all zeros. Names are fixed
// fields of kPaperNameSize bytes laid end to end, and a terminator in them can't be relied on.
TEST(PaperList, NamesAreSqueezedAndAnEmptyLastNameIsDropped) {
    const WORD ids[] = {1, 9, 300};
    // Sizes are in tenths of a millimetre, 254 to the inch: 2159 / 254 = 8.5 and 2794 / 254 = 11.
    const POINT sizes[] = {{2159, 2794}, {2100, 2970}, {1016, 1524}};
    char names[3 * kPaperNameSize] = {};
    // memcpy with an explicit 7 is needed since a string copy would stop at the inner NUL. The
    // bytes on both sides of it must be joined into one name.
    std::memcpy(names, "Let\0ter", 7);  // a NUL inside the driver's field
    std::memcpy(names + kPaperNameSize, "A4", 2);
    auto papers = BuildPaperList(ids, sizes, names, 3);
    ASSERT_EQ(papers.size(), 2u);
    EXPECT_STREQ(papers[0].name, "Letter");
    EXPECT_NEAR(papers[0].width, 8.5, 0.001);
    EXPECT_NEAR(papers[0].height, 11.0, 0.001);
    EXPECT_EQ(papers[1].id, 9);
    // A name filling its whole field stays inside the record.
    char full[kPaperNameSize];
    // All bytes are filled, leaving no terminator, so the reader must stop at the field's end by
    // itself. One character is given up for the NUL in the record.
    std::memset(full, 'x', sizeof full);
    auto one = BuildPaperList(ids, sizes, full, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(std::strlen(one[0].name), size_t(kPaperNameSize - 1));
    EXPECT_TRUE(BuildPaperList(ids, sizes, names, 0).empty());
}

// The defaults in inches: the page is 5100 x 6600 pixels, or 8.5 x 11 at 600 per inch, and the
// printable part is 4800 x 6120, or 8 x 10.2.
TEST_F(Model, WithoutAnOpenPrinterThePageIsLetterAt600Dpi) {
    PrinterModel model(catalog_.get(), kGeneric);
    EXPECT_EQ(model.GetResolution().cx, 600);
    EXPECT_EQ(model.GetResolution().cy, 600);
    RECT r = model.GetPrintableRect();
    EXPECT_EQ(r.right - r.left, 4800);
    EXPECT_EQ(r.bottom - r.top, 6120);
    EXPECT_EQ(model.GetPageSizePixels().cx, 5100);
    EXPECT_EQ(model.GetPageSizePixels().cy, 6600);
    EXPECT_EQ(model.SetCopies(3), 0);  // no DEVMODE to change
    EXPECT_EQ(model.SetPaper(9, 0), 0);
}

TEST_F(Model, APdfPrinterTakesTheTemplatePaperAndSortsLayoutsByCellArea) {
    PrinterModel model(catalog_.get(), kGeneric);
    ASSERT_GE(model.GetPrinterCount(), 1);
    EXPECT_STREQ(model.GetCurrentPrinterName(), LH_PDF_PRINTER_NAME);
    ASSERT_EQ(model.OpenPrinter(0), 1);
    EXPECT_GT(model.GetPaperCount(), 3);
    EXPECT_GE(model.IndexOfPaperName("4x6"), 0);

    // The template calls the paper "4 x 6 in" while the printer calls it "4x6". Once selected, the
    // model reports the printer's name, with the page at 4 x 600 by 6 x 600.
    ASSERT_EQ(model.SelectPaper("Harbor", "4 x 6 in", 0), 1);
    EXPECT_EQ(model.IsUserSizedPage(), 0);  // the printer has a 4x6 paper
    EXPECT_EQ(model.GetPageSize600().cx, 2400);
    EXPECT_EQ(model.GetPageSize600().cy, 3600);
    EXPECT_STREQ(model.GetPaperName(model.GetCurrentPaper()), "4x6");
    ASSERT_EQ(model.GetLayoutCount(), 3);
    EXPECT_STREQ(model.GetLayout(0)->name, "1 photo");
    EXPECT_STREQ(model.GetLayout(1)->name, "2 photos");
    EXPECT_STREQ(model.GetLayout(2)->name, "4 photos");
    EXPECT_EQ(model.GetPhotosPerPage(2), 4);
    char text[64];
    ASSERT_EQ(model.GetLayoutSizeText(text, sizeof text, 0, 100), 1);
    // Either unit is accepted for the same cell: 3.5 x 2.54 = 8.89 and 5.5 x 2.54 = 13.97.
    EXPECT_TRUE(std::string(text) == "3.5 x 5.5 in" || std::string(text) == "8.89 x 13.97 cm") << text;

    EXPECT_EQ(model.SetCopies(2), 1);
    EXPECT_EQ(model.GetCopies(), 2);
}

// The file offers two layouts and the model makes a single full-page cell itself. The file's
// "full" equals that cell, so the count is 2 and not 3, and this must still hold after the page is
// turned.
TEST_F(Model, TheGenericFullPageLayoutIsNotListedTwice) {
    PrinterModel model(catalog_.get(), kGeneric);
    ASSERT_EQ(model.OpenPrinter(0), 1);
    ASSERT_EQ(model.SelectPaper(kGeneric, "Letter", 0), 1);
    EXPECT_STREQ(model.GetPaperName(model.GetCurrentPaper()), "Letter");
    ASSERT_EQ(model.GetLayoutCount(), 2);
    EXPECT_EQ(model.GetLayout(0)->photosPerPage, 1);  // the single cell the model made
    EXPECT_STREQ(model.GetLayout(1)->name, "two");
    // In landscape the layouts are made again on the turned page.
    EXPECT_EQ(model.SetOrientation(0), 1);
    EXPECT_EQ(model.IsPortrait(), 0);
    EXPECT_EQ(model.GetPageSizePixels().cx, 6600);
    EXPECT_EQ(model.GetLayoutCount(), 2);
}

// The generic brand's cells are written for a letter sheet; on a smaller
// paper they keep their size in inches, in the page view's frame and turned.
TEST_F(Model, GenericCellsKeepTheirSizeOnASmallerPaper) {
    // This replaces the file SetUp wrote. The fixture's catalog was made from the earlier text, so
    // the test needs a catalog of its own.
    Write("Generic.xml",
          "<PaperTemplates>" +
              Paper(kGeneric, "Letter", "8.5", "11",
                    Layout("four", Cells("0.25", "0.25", "1.5", "2", "1.625", "2.125", "2", "2"))) +
              "</PaperTemplates>");
    PaperCatalog catalog(WindowsFolder(host_).c_str(), kGeneric);
    catalog.ListBrands();
    PrinterModel model(&catalog, kGeneric);
    ASSERT_EQ(model.OpenPrinter(0), 1);
    ASSERT_EQ(model.SelectPaper(kGeneric, "4x6", 0), 1);
    // Both passes use the same model: portrait as opened, then turned. The layout is looked up
    // again in each pass because turning the page makes the layouts anew, and a pointer from the
    // first pass must not be reused.
    for (int portrait : {1, 0}) {
        if (!portrait) {
            ASSERT_EQ(model.SetOrientation(0), 1);
        }
        // The layout is found by its photo count, as its index depends on the sort by area and on
        // the single cell the model adds.
        const PaperLayout* four = nullptr;
        for (int i = 0; i < model.GetLayoutCount(); ++i)
            if (model.GetPhotosPerPage(i) == 4)
                four = model.GetLayout(i);
        ASSERT_NE(four, nullptr) << portrait;
        // Drawn on the whole page at 600 per inch: 1.5 x 2 inches each.
        SIZE page = model.GetPageSize600();
        std::vector<CellRect> cells;
        ASSERT_EQ(ComputeCellRects(four, &cells, portrait, page.cx, page.cy), 1);
        ASSERT_EQ(cells.size(), 4u);
        for (const CellRect& c : cells) {
            // Turning the page swaps a cell's width and height, so the sides are compared by size:
            // 1.5 x 600 = 900 and 2 x 600 = 1200, with 4 pixels allowed for rounding.
            const int small = std::min(c.width, c.height), large = std::max(c.width, c.height);
            EXPECT_NEAR(small, 900, 4) << portrait;
            EXPECT_NEAR(large, 1200, 4) << portrait;
            EXPECT_LE(c.x + c.width, page.cx);
            EXPECT_LE(c.y + c.height, page.cy);
        }
    }
}

// The driver folder of "Print to PDF" (made when asked for).
std::string PdfDriverFolder() {
    // Returns an empty string when the printer can't be opened or gives no driver information.
    // Otherwise the folder ends in a backslash, so callers append a file name directly.
    HANDLE printer = nullptr;
    if (!OpenPrinterA(LH_PDF_PRINTER_NAME, &printer, nullptr))
        return "";
    DWORD needed = 0;
    // The first call has no buffer and serves only to learn the size. The second fills a buffer of
    // that size.
    GetPrinterDriverA(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    std::string folder;
    if (needed && GetPrinterDriverA(printer, nullptr, 2, buffer.data(), needed, &needed)) {
        // pDriverPath points into the buffer, so the text is copied into the string before the
        // buffer goes away.
        folder = reinterpret_cast<DRIVER_INFO_2A*>(buffer.data())->pDriverPath;
        // Cuts the driver's file name but keeps the backslash. With no backslash, npos + 1 wraps
        // to 0 and the folder becomes empty.
        folder.resize(folder.rfind('\\') + 1);
    }
    ClosePrinter(printer);
    return folder;
}

// The same printer is examined twice: first with no interface library beside its driver, then with
// the test library copied there. Only that file changes between the two, so it alone decides
// whether the model is capable.
TEST_F(Model, APrinterWithThePrintMatchingDriverIsCapable) {
    const std::string folder = PdfDriverFolder();
    ASSERT_FALSE(folder.empty());
    const std::string library = folder + kEpdiLibraryName;
    // Removes a library left by an earlier run, which would spoil the first half. The result is
    // ignored since the file is usually absent.
    DeleteFileA(library.c_str());
    {
        EPDI_PIM none(LH_PDF_PRINTER_NAME);
        EXPECT_EQ(none.Init(), 0) << "no interface library beside the driver";
        PrinterModel model(catalog_.get(), kGeneric);
        ASSERT_EQ(model.OpenPrinter(0), 1);
        EXPECT_EQ(model.IsPimCapable(), 0);
        EXPECT_EQ(model.PimInterfaceLoaded(), 0);
        EXPECT_EQ(model.CreatePimDc(), nullptr);
    }
    std::string source = "Z:" EPSET32_PATH;
    std::replace(source.begin(), source.end(), '/', '\\');
    ASSERT_TRUE(CopyFileA(source.c_str(), library.c_str(), FALSE)) << source << " -> " << library;
    {
        EPDI_PIM pim(LH_PDF_PRINTER_NAME);
        ASSERT_EQ(pim.Init(), 1);
        EXPECT_STREQ(pim.LibraryPath(), library.c_str());
        EXPECT_STREQ(pim.PortName(), "PDF:");
        // The default DEVMODE must be fetched first because Open is given it. Note the two return
        // styles: Init, GetDefaultDevMode and GetDevMode give 1 for success, while Open, SetData
        // and Close give 0.
        ASSERT_EQ(pim.GetDefaultDevMode(), 1);
        ASSERT_EQ(pim.Open(2, pim.DevMode()), 0);
        EXPECT_EQ(pim.Is_AutoColor(), 1);
        EXPECT_EQ(pim.Is_ExistPIM(), 1);
        EXPECT_EQ(pim.Is_AvailablePIM(), 1);
        EXPECT_EQ(pim.SetData(kEpdmItemPim, kEpdmPimOn), 0);
        EXPECT_EQ(pim.GetDevMode(), 1);
        // A copy holds references of its own: both destructors run cleanly.
        EPDI copy(pim);
        EXPECT_STREQ(copy.PrinterName(), LH_PDF_PRINTER_NAME);
        EXPECT_EQ(pim.Close(), 0);
    }
    PrinterModel model(catalog_.get(), kGeneric);
    ASSERT_EQ(model.OpenPrinter(0), 1);
    EXPECT_EQ(model.IsPimCapable(), 1);
    EXPECT_EQ(model.PimState(), 1);
    HDC dc = model.CreatePimDc();
    // This is EXPECT and not ASSERT so that a failure still reaches the DeleteFileA below. The DC
    // belongs to the caller, who deletes it.
    EXPECT_NE(dc, nullptr);
    if (dc)
        DeleteDC(dc);
    DeleteFileA(library.c_str());
}

// "Print to PDF" with the borderless test driver as its driver library.
class BjModel : public Model {
protected:
    void SetUp() override {
        Model::SetUp();
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, LH_PRINTING_KEY "\\Printers\\" LH_PDF_PRINTER_NAME, 0, nullptr, 0,
                                  KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // An array and not a pointer, so that sizeof gives 11 bytes: ten characters and the NUL
        // that a REG_SZ value should include.
        const char lib[] = "BJTEST.DLL";
        RegSetValueExA(key, "Driver", 0, REG_SZ, reinterpret_cast<const BYTE*>(lib), sizeof lib);
        RegCloseKey(key);
        // Asking for the folder also creates it, so the copy below has somewhere to go.
        library_ = PdfDriverFolder() + lib;
        std::string source = "Z:" BJTEST_PATH;
        std::replace(source.begin(), source.end(), '/', '\\');
        ASSERT_TRUE(CopyFileA(source.c_str(), library_.c_str(), FALSE));
    }
    // Takes the Driver value away again so that later tests see the printer without it. The key is
    // opened and not created, so a failed SetUp leaves nothing new behind. The version variable
    // belongs to the whole process and is cleared here, even when a test stops early.
    void TearDown() override {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, LH_PRINTING_KEY "\\Printers\\" LH_PDF_PRINTER_NAME, 0, KEY_WRITE, &key) ==
            ERROR_SUCCESS) {
            RegDeleteValueA(key, "Driver");
            RegCloseKey(key);
        }
        unsetenv("LH_BJ_TEST_VERSION");
        Model::TearDown();
    }
    std::string library_;
};

// SetUp has put the driver in place, so only the 0 given as the constructor's last argument keeps
// it out. GetModuleHandleA finds modules that are already loaded and loads none itself, which
// makes it a fair check.
TEST_F(BjModel, WithoutTheOptionTheDriverIsNeverLoaded) {
    PrinterModel model(catalog_.get(), kGeneric, 0);
    ASSERT_EQ(model.OpenPrinter(0), 1);
    EXPECT_EQ(model.Extension(), nullptr);
    EXPECT_EQ(model.HasBjExtension(), 0);
    EXPECT_EQ(GetModuleHandleA("BJTEST.DLL"), nullptr);
    EXPECT_EQ(model.SetBorderless(1), 0);
}

// The cases bracket the accepted versions at both ends. Read as hexadecimal, 10001 and 1FFFF have
// 1 in their upper 16 bits and qualify; 20000 has 2 and FFFF has 0, and both are turned down.
TEST_F(BjModel, TheDriverQualifiesByItsVersionAndKeepsBorderless) {
    struct Case {
        const char* version;
        int qualifies;
    } cases[] = {{"10001", 1}, {"1FFFF", 1}, {"20000", 0}, {"FFFF", 0}};
    for (const Case& c : cases) {
        setenv("LH_BJ_TEST_VERSION", c.version, 1);
        PrinterModel model(catalog_.get(), kGeneric, 1);
        ASSERT_EQ(model.OpenPrinter(0), 1);
        // A driver that doesn't qualify still yields an Extension object, so a non-null pointer is
        // no proof of support. HasBjExtension gives that answer.
        ASSERT_NE(model.Extension(), nullptr);
        EXPECT_EQ(model.Extension()->SystemMode(), 3);  // the layer is NT 5.1
        EXPECT_EQ(model.HasBjExtension(), c.qualifies) << c.version;
        if (!c.qualifies)
            continue;
        EXPECT_EQ(model.SetBorderless(1), 1);
        // A 0 here means that nothing changed, not that the call failed.
        EXPECT_EQ(model.SetBorderless(1), 0) << "unchanged";
        ASSERT_EQ(model.Extension()->Borderless(0), 1);
        EXPECT_EQ(model.Extension()->GetBorderless(), 1);
        EXPECT_EQ(model.Extension()->Media(1, kBjMediaPhoto), 1);
        int32_t media = 0;
        EXPECT_EQ(model.Extension()->Item(kBjRead, kBjItemMedia, &media), 0);
        EXPECT_EQ(media, kBjMediaPhoto);
        // Only the return value matters here; media is reused merely as a place for the result.
        EXPECT_EQ(model.Extension()->Item(kBjRead, kBjItemVersion, &media), kBjFailed) << "items 1 and 2 are refused";
        EXPECT_EQ(model.SetBorderless(0), 1);
    }
}

// A driver that offers the 4 x 6 paper only without borderless printing.
class NarrowPaperDriver : public BjDriverExtension {
public:
    // Rebuilds the list from the current borderless state on each call. Without the clear, a
    // second read would append to the first and list Letter twice.
    int ReadPaperList() override {
        ++reads;
        PaperList().clear();
        PaperList().push_back({0, "Letter", DMPAPER_LETTER, 2159, 2794});
        if (!GetBorderless())
            PaperList().push_back({1, "4 x 6", 300, 1016, 1524});
        return 1;
    }
    int reads = 0;
};

// With borderless on, the first read finds only Letter, so 1016 x 1524 (4 x 6 inches) has no
// match. SetUp then turns borderless off, reads again, finds paper 300 and returns 1 for the
// change. For Letter the first read already matches, so borderless stays on and the result is 0.
TEST_F(BjModel, APaperOfferedOnlyWithoutBorderlessEndsWithBorderlessOffAndThatPaper) {
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<char*>(LH_PDF_PRINTER_NAME), &printer, nullptr));
    DWORD needed = 0;
    GetPrinterA(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetPrinterA(printer, 2, buffer.data(), needed, &needed));
    // The strings this structure points to lie in the same buffer, so the buffer must outlive the
    // driver bound to it. The inner scope also ends the driver before the printer handle is
    // closed.
    auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
    {
        NarrowPaperDriver driver;
        driver.Bind(printer, info);
        driver.SetBorderlessField(1);
        EXPECT_EQ(driver.SetUp(LH_PDF_PRINTER_NAME, 1016, 1524), 1) << "borderless went off";
        EXPECT_EQ(driver.GetBorderless(), 0);
        EXPECT_EQ(driver.reads, 2) << "the list is read again without borderless";
        EXPECT_EQ(driver.PaperToApply(), 300);
        // Starts at -1, so a read that reports success but stores nothing would still be noticed.
        int32_t borderless = -1;
        EXPECT_EQ(driver.Item(kBjRead, kBjItemBorderless, &borderless), 0);
        EXPECT_EQ(borderless, 0) << "the driver was told";
        // A paper it offers with borderless keeps borderless on.
        driver.SetBorderlessField(1);
        EXPECT_EQ(driver.SetUp(LH_PDF_PRINTER_NAME, 2159, 2794), 0) << "unchanged";
        EXPECT_EQ(driver.GetBorderless(), 1);
        EXPECT_EQ(driver.PaperToApply(), DMPAPER_LETTER);
    }
    ClosePrinter(printer);
}

TEST(BjDevMode, TheWideFormKeepsEveryFieldAndTheDriverBytes) {
    // Zero-filled, so the comparison of all bytes at the end isn't upset by leftovers. The six
    // extra bytes hold the driver's private data, which starts right after the structure.
    std::vector<BYTE> ansi(sizeof(DEVMODEA) + 6, 0);
    auto* dm = reinterpret_cast<DEVMODEA*>(ansi.data());
    std::memcpy(dm->dmDeviceName, "Print to PDF", 12);
    std::memcpy(dm->dmFormName, "4x6", 3);
    dm->dmSize = sizeof(DEVMODEA);
    dm->dmDriverExtra = 6;
    dm->dmPaperSize = 9;
    dm->dmCopies = 3;
    // The last field of the structure: a value here shows that the tail survives the shift caused
    // by the wider names.
    dm->dmPanningHeight = 77;
    std::memcpy(ansi.data() + sizeof(DEVMODEA), "driver", 6);
    std::vector<BYTE> wide = WidenDevMode(dm);
    ASSERT_EQ(wide.size(), sizeof(DevModeWide) + 6);
    auto* w = reinterpret_cast<DevModeWide*>(wide.data());
    // Only the two 32-character names grow, by one byte a character: 32 + 32 = 64. dmSize leaves
    // out the driver's bytes, which dmDriverExtra counts.
    EXPECT_EQ(w->dmSize, sizeof(DEVMODEA) + 64);
    EXPECT_EQ(w->dmDeviceName[0], u'P');
    EXPECT_EQ(w->dmFormName[2], u'6');
    EXPECT_EQ(w->dmPaperSize, 9);
    std::vector<BYTE> back = NarrowDevMode(w, wide.size());
    EXPECT_EQ(back, ansi);
    // dmDriverExtra still claims 6 bytes while only 5 remain, so nothing is returned rather than a
    // cut record.
    EXPECT_TRUE(NarrowDevMode(w, wide.size() - 1).empty()) << "driver bytes past the buffer";
}

// Gives these tests a suite name of their own. They need no templates, so the model gets a null
// catalog.
struct WithCupsModel : spoolertest::WithCups {};

TEST_F(WithCupsModel, ADefaultPrinterWhoseDeviceNameIsCutStillMatches) {
    // A DEVMODE's device name has room for 31 characters and a NUL, which leaves "Lumenharbor
    // Photo Printer In Th". The default printer must be recognised from that and still be reported
    // with its full name.
    const std::string name = "Lumenharbor Photo Printer In The Study";  // 38 characters
    ASSERT_TRUE(cups.run("lpadmin -p Long_Q -D '" + name + "' -v file:///dev/null -P " + cups.ppd() + " -E"));
    ASSERT_TRUE(cups.run("lpadmin -d Long_Q"));
    PrinterModel model(nullptr, kGeneric);
    ASSERT_GE(model.GetPrinterCount(), 3);
    EXPECT_EQ(model.GetCurrentPrinterName(), name);
    EXPECT_EQ(model.GetPrinterName(model.GetDefaultPrinterIndex()), name);
    ASSERT_EQ(model.OpenPrinter(0), 1);
    EXPECT_GT(model.GetPaperCount(), 2);
}

// A file queue like the fixture's that offers Letter and A4 only: no 4x6,
// no sizes of one's own.
std::string LetterOnlyPpd(const std::string& from, const fs::path& to) {
    std::ifstream in(from);
    std::ofstream out(to);
    std::string line;
    while (std::getline(in, line)) {
        // Must be tested before the branch that drops lines. w288h432 is 4 x 6 inches in points
        // (72 to the inch), and a default naming it is pointed at Letter, as in "*DefaultPageSize:
        // Letter"; dropping it would leave the option without a default.
        if (line.rfind("*Default", 0) == 0 && line.find("w288h432") != std::string::npos)
            line = line.substr(0, line.find("w288h432")) + "Letter";
        else if (line.find("w288h432") != std::string::npos || line.find("Custom") != std::string::npos ||
                 line.find("VariablePaperSize") != std::string::npos || line.find("MaxMedia") != std::string::npos)
            continue;
        out << line << "\n";
    }
    return to.string();
}

struct WithCupsTemplates : spoolertest::WithCups {
    void SetUp() override {
        spoolertest::WithCups::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked here.
        // host_ then stays empty, which is why TearDown tests it before removing anything.
        if (IsSkipped())
            return;
        std::string pattern = (fs::temp_directory_path() / "print_model_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        host_ = pattern;
        std::ofstream(host_ / "Harbor.xml")
            << "<PaperTemplates>" +
                   Paper("Harbor", "4 x 6 in", "4", "6",
                         Layout("1 photo", Cells("0.25", "0.25", "3.5", "5.5", "3.625", "5.625", "1", "1"))) +
                   "</PaperTemplates>";
        catalog_ = std::make_unique<PaperCatalog>(WindowsFolder(host_).c_str(), kGeneric);
        catalog_->ListBrands();
    }
    void TearDown() override {
        catalog_.reset();
        if (!host_.empty())
            fs::remove_all(host_);
    }
    fs::path host_;
    std::unique_ptr<PaperCatalog> catalog_;
};

// The printer has neither a 4x6 paper nor a user-defined one, so the DEVMODE stays at Letter while
// the model lays out a page of the template's size, 2400 x 3600 at 600 per inch.
TEST_F(WithCupsTemplates, ATemplateTheLetterPrinterDoesNotOfferGetsAPageOfItsOwnSize) {
    std::string ppd = LetterOnlyPpd(cups.ppd(), host_ / "letter.ppd");
    ASSERT_TRUE(cups.run("lpadmin -p Letter_Q -D 'Letter Q' -v file:///dev/null -P " + ppd + " -E"));
    PrinterModel model(catalog_.get(), kGeneric);
    ASSERT_EQ(model.SelectPrinterByName("Letter Q"), 1);
    EXPECT_LT(model.IndexOfPaperName("4x6"), 0);
    EXPECT_EQ(model.GetPaperId(model.GetPaperCount() - 1) == kPaperUser, false);
    ASSERT_EQ(model.SelectPaper("Harbor", "4 x 6 in", 0), 1);
    EXPECT_EQ(model.IsUserSizedPage(), 1);
    ASSERT_NE(model.DevMode(), nullptr);
    EXPECT_EQ(model.DevMode()->dmPaperSize, DMPAPER_LETTER);
    EXPECT_EQ(model.GetPageSize600().cx, 2400);
    EXPECT_EQ(model.GetPageSize600().cy, 3600);
    EXPECT_EQ(model.GetLayoutCount(), 1);
}

}  // namespace
}  // namespace print
