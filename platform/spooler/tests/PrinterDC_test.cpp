// Printer device contexts: documents drawn with StretchDIBits end up as PDF
// pages on the CUPS queue or in the "Print to PDF" folder; failures are failures.
#include "CupsFixture.h"
#include "win32.h"
#include "win32/winspool.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace spoolertest;
namespace fs = std::filesystem;

namespace {

// A 24-bit image of 60 x 40 pixels in four coloured quarters, bottom-up as DIBs are.
struct Picture {
    static constexpr int kWidth = 60, kHeight = 40;
    // Top-left, top-right, bottom-left, bottom-right, as 0xRRGGBB.
    static constexpr std::array<uint32_t, 4> kQuarters{0xD02010, 0x1040C0, 0x20A040, 0xF0E020};
    BITMAPINFOHEADER header{};
    std::vector<uint8_t> bits;
    Picture() {
        header.biSize = sizeof header;
        header.biWidth = kWidth;
        // A positive height is what declares the rows bottom-up.
        header.biHeight = kHeight;
        header.biPlanes = 1;
        header.biBitCount = 24;
        // DIB rows are padded to a multiple of four bytes. Here 60 * 3 = 180 needs no padding; a
        // width of 61 would give 183 and a stride of 184.
        int stride = (kWidth * 3 + 3) & ~3;
        bits.resize(static_cast<std::size_t>(stride) * kHeight);
        for (int y = 0; y < kHeight; ++y)  // y counts from the top
            for (int x = 0; x < kWidth; ++x) {
                // The lower half adds 2 and the right half adds 1: x = 40, y = 25 gives index 3,
                // the bottom-right colour.
                uint32_t c = kQuarters[(y >= kHeight / 2 ? 2 : 0) + (x >= kWidth / 2 ? 1 : 0)];
                // Turns the top-down y into a bottom-up row: y = 0 lands in row 39, the last one
                // in memory. The bytes then follow as blue, green, red, so 0xD02010 is stored as
                // 10 20 D0.
                uint8_t* p = bits.data() + static_cast<std::size_t>(kHeight - 1 - y) * stride + x * 3;
                p[0] = c & 0xFF;
                p[1] = (c >> 8) & 0xFF;
                p[2] = (c >> 16) & 0xFF;
            }
    }
    void draw(HDC dc, int x, int y, int w, int h) const {
        // The bare header can stand in for a BITMAPINFO because an uncompressed 24-bit image has
        // no colour table behind it.
        StretchDIBits(dc, x, y, w, h, 0, 0, kWidth, kHeight, bits.data(), reinterpret_cast<const BITMAPINFO*>(&header),
                      DIB_RGB_COLORS, SRCCOPY);
    }
};

// Where each page's picture goes, in device pixels at 600 dpi.
constexpr RECT kPlaces[2] = {{600, 900, 1200, 1300}, {1200, 2400, 1800, 2800}};

// Two pages, the picture on each; answers what EndDoc answered.
int printTwoPages(HDC dc, const char* title) {
    Picture pic;
    DOCINFOA di{};
    di.cbSize = sizeof di;
    di.lpszDocName = title;
    // COLORONCOLOR stretches without blending neighbours, so the quarters stay flat when 60 x 40
    // pixels grow tenfold to 600 x 400.
    SetStretchBltMode(dc, COLORONCOLOR);
    if (StartDocA(dc, &di) <= 0)
        return SP_ERROR;
    // The two places differ, so a page that is repeated or swapped fails the colour checks.
    for (const RECT& r : kPlaces) {
        StartPage(dc);
        pic.draw(dc, r.left, r.top, r.right - r.left, r.bottom - r.top);
        EndPage(dc);
    }
    return EndDoc(dc);
}

HDC printerDC(const char* name, short copies = 0) {
    HANDLE printer = nullptr;
    if (!OpenPrinterA(name, &printer, nullptr))
        return nullptr;
    // Called with mode 0, this returns the bytes needed, which may exceed sizeof(DEVMODEA) because
    // a driver can append data of its own. That is why the buffer is a byte vector, filled by the
    // second call.
    LONG size = DocumentPropertiesA(nullptr, printer, const_cast<LPSTR>(name), nullptr, nullptr, 0);
    std::vector<BYTE> dm(static_cast<std::size_t>(size));
    auto* mode = reinterpret_cast<DEVMODEA*>(dm.data());
    DocumentPropertiesA(nullptr, printer, const_cast<LPSTR>(name), mode, nullptr, DM_OUT_BUFFER);
    ClosePrinter(printer);
    if (copies) {
        mode->dmCopies = copies;
        // dmCopies counts only when its bit is set in dmFields. OR-ing it in keeps the printer's
        // other defaults; copies = 0 leaves the structure as it was delivered.
        mode->dmFields |= DM_COPIES;
    }
    return CreateDCA(nullptr, name, nullptr, mode);
}

// The picture's quarters where page `page` drew it (300 dpi is half the device pixels), and white beside it.
void expectPicture(const Render& r, int page) {
    // Needs a non-empty page rendered at 300 dpi, because Render::at() does no bounds check.
    const RECT& d = kPlaces[page];
    // Maps a fraction of the picture to a rendered pixel. On the first page (0.25, 0.25) is device
    // point (750, 1000), so pixel (375, 500).
    auto sample = [&](double fx, double fy) {
        int x = static_cast<int>((d.left + fx * (d.right - d.left)) / 2);
        int y = static_cast<int>((d.top + fy * (d.bottom - d.top)) / 2);
        return r.at(x, y);
    };
    const std::pair<double, double> centres[4] = {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};
    for (int q = 0; q < 4; ++q)
        EXPECT_TRUE(near(sample(centres[q].first, centres[q].second), Picture::kQuarters[static_cast<std::size_t>(q)]))
            << "page " << page + 1 << " quarter " << q << ": " << std::hex << sample(centres[q].first, centres[q].second);
    // Just inside the corners the image's own pixels still show, undisturbed by smoothing.
    EXPECT_TRUE(near(sample(0.02, 0.03), Picture::kQuarters[0]));
    EXPECT_TRUE(near(sample(0.98, 0.97), Picture::kQuarters[3]));
    EXPECT_TRUE(near(r.at(d.left / 2 - 10, d.top / 2 - 10), 0xFFFFFF)) << "outside the image the page is blank";
}

std::set<std::string> filesIn(const fs::path& dir) {
    std::set<std::string> out;
    std::error_code ec;
    // With the error code, a folder that cannot be opened yields an empty set instead of an
    // exception. The set also makes comparisons independent of directory order.
    for (auto& e : fs::directory_iterator(dir, ec))
        out.insert(e.path().filename().string());
    return out;
}



// The PDF printer's folder, empty, with no other folder named in the
// registry: a case of the same process may have printed there or named one.
fs::path emptyPdfFolder() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, LH_PRINTING_KEY, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, "PdfFolder");
        RegCloseKey(key);
    }
    fs::path folder = documentsFolder();
    if (!folder.empty()) {
        std::error_code ec;
        // Deletes everything below XDG_DOCUMENTS_DIR, so the variable must name a folder that
        // belongs to the tests. If it is unset nothing is touched, and the caller gets an empty
        // path.
        fs::remove_all(folder, ec);
        fs::create_directories(folder);
    }
    return folder;
}

}  // namespace

TEST_F(WithCups, TwoPagesReachTheQueueAsTwoPdfPagesOfTheMediaSize) {
    if (!havePoppler())
        GTEST_SKIP() << "pdfinfo and pdftoppm are not installed (package poppler-utils)";
    // Two copies are asked for to show that they travel as a job attribute: the PDF must still
    // hold two pages, not four.
    HDC dc = printerDC("Photo Q", 2);
    ASSERT_TRUE(dc);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 0) << "the PPD's 4x6 is borderless";
    EXPECT_EQ(printTwoPages(dc, "Two pages"), 1);
    DeleteDC(dc);
    // The queue works after EndDoc has returned, so the output file may be read only once the job
    // is complete.
    ASSERT_TRUE(cups.waitForCompletedJobs(1));
    EXPECT_EQ(cups.lastJobAttribute("copies"), 2) << "the DEVMODE's copies are the job's";
    EXPECT_EQ(pdfInfo(cups.output(), "Pages"), "2");
    // Only the 13 characters of "288 x 432 pts" are compared, since pdfinfo may add a paper name
    // after them.
    EXPECT_EQ(pdfInfo(cups.output(), "Page size").substr(0, 13), "288 x 432 pts");
    for (int page = 0; page < 2; ++page) {
        Render r = renderPage(cups.output(), page + 1);
        // 288 points are 4 inches, 1200 pixels at 300 dpi, and 432 points give 1800. ASSERT ends
        // the test here, before expectPicture() could index a smaller buffer.
        ASSERT_EQ(r.width, 1200);
        ASSERT_EQ(r.height, 1800);
        expectPicture(r, page);
    }
}

TEST_F(WithCups, RefusedStoppedAndVanishedQueuesAreFailures) {
    // One device context serves every attempt, so this also checks that a refused StartDocA leaves
    // it usable for the next.
    HDC dc = printerDC("Photo Q");
    ASSERT_TRUE(dc);
    DOCINFOA di{};
    di.cbSize = sizeof di;
    di.lpszDocName = "Refused";
    ASSERT_TRUE(cups.run("cupsdisable Photo_Q"));
    // Clearing the error first means that a nonzero value afterwards comes from StartDocA.
    SetLastError(0);
    EXPECT_EQ(StartDocA(dc, &di), SP_ERROR) << "a stopped queue";
    EXPECT_NE(GetLastError(), 0u);
    // The queue is enabled again before it starts rejecting, so the second failure has a single
    // cause.
    ASSERT_TRUE(cups.run("cupsenable Photo_Q"));
    ASSERT_TRUE(cups.run("cupsreject Photo_Q"));
    EXPECT_EQ(StartDocA(dc, &di), SP_ERROR) << "a queue that refuses jobs";
    ASSERT_TRUE(cups.run("cupsaccept Photo_Q"));

    ASSERT_GT(StartDocA(dc, &di), 0);
    StartPage(dc);
    Picture().draw(dc, 0, 0, 600, 400);
    EndPage(dc);
    // stop() returns after cupsd has exited, so EndDoc finds no server while the document is
    // already drawn.
    cups.stop();
    SetLastError(0);
    EXPECT_EQ(EndDoc(dc), SP_ERROR) << "the cupsd went away before the job was sent";
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_TRUE(!fs::exists(cups.output()) || fs::file_size(cups.output()) == 0) << "nothing was printed";
    DeleteDC(dc);
}

TEST(PrintToPdf, OneFilePerDocumentEachPageOnceAndNothingWhenAborted) {
    useNoCups();
    if (!havePoppler())
        GTEST_SKIP() << "pdfinfo and pdftoppm are not installed (package poppler-utils)";
    fs::path folder = emptyPdfFolder();
    ASSERT_FALSE(folder.empty());
    HDC dc = printerDC(LH_PDF_PRINTER_NAME, 2);
    ASSERT_TRUE(dc);
    EXPECT_EQ(printTwoPages(dc, "Two pages"), 1);
    EXPECT_EQ(filesIn(folder), (std::set<std::string>{"Two pages.pdf"}));
    std::string file = (folder / "Two pages.pdf").string();
    EXPECT_EQ(pdfInfo(file, "Pages"), "2") << "copies are not repeated";
    // Rendering the second page and looking for the second place shows that the pages kept their
    // order.
    Render r = renderPage(file, 2);
    ASSERT_GT(r.width, 0);
    expectPicture(r, 1);

    // Another document of the same name gets a number; one ended by AbortDoc leaves nothing.
    EXPECT_EQ(printTwoPages(dc, "Two pages"), 1);
    DOCINFOA di{};
    di.cbSize = sizeof di;
    di.lpszDocName = "Aborted";
    // The document gets a finished page before it is aborted, so the listing below proves that
    // drawn content is discarded too.
    ASSERT_GT(StartDocA(dc, &di), 0);
    StartPage(dc);
    Picture().draw(dc, 0, 0, 600, 400);
    EndPage(dc);
    EXPECT_EQ(AbortDoc(dc), 1);
    EXPECT_EQ(filesIn(folder), (std::set<std::string>{"Two pages.pdf", "Two pages (2).pdf"}));
    EXPECT_EQ(EndDoc(dc), SP_ERROR) << "no document is open any more";
    DeleteDC(dc);

    // A folder that does not exist fails at once.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, LH_PRINTING_KEY, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char missing[] = "Z:\\nonexistent\\pdfs";
    // sizeof counts the terminating zero, which belongs to REG_SZ data. The value outlives this
    // case; emptyPdfFolder() deletes it for the next.
    RegSetValueExA(key, "PdfFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(missing), sizeof missing);
    RegCloseKey(key);
    dc = printerDC(LH_PDF_PRINTER_NAME);
    ASSERT_TRUE(dc);
    EXPECT_EQ(StartDocA(dc, &di), SP_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    DeleteDC(dc);
}

TEST(PrintToPdf, FillsBlitsAndTextLandOnThePage) {
    useNoCups();
    // pdftotext is looked for separately because havePoppler() covers only the other two tools.
    if (!havePoppler() || std::system("command -v pdftotext >/dev/null") != 0)
        GTEST_SKIP() << "poppler's tools are not installed (package poppler-utils)";
    fs::path folder = emptyPdfFolder();
    HDC dc = printerDC(LH_PDF_PRINTER_NAME);
    ASSERT_TRUE(dc);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);

    // A memory bitmap of two halves, green and blue, to blit stretched.
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(dc, 40, 20);
    // Falls back to a plain 32-bit bitmap when the printer context yields no compatible one.
    if (!bm)
        bm = CreateBitmap(40, 20, 1, 32, nullptr);
    ASSERT_TRUE(bm);
    HGDIOBJ old = SelectObject(mem, bm);
    HBRUSH green = CreateSolidBrush(RGB(0, 160, 0)), blue = CreateSolidBrush(RGB(0, 0, 200));
    // RECT's right and bottom edges are exclusive, so the halves meet at x = 20 without
    // overlapping.
    RECT left{0, 0, 20, 20}, right{20, 0, 40, 20};
    FillRect(mem, &left, green);
    FillRect(mem, &right, blue);

    DOCINFOA di{};
    di.cbSize = sizeof di;
    di.lpszDocName = "Mixed";
    ASSERT_GT(StartDocA(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    HBRUSH red = CreateSolidBrush(RGB(220, 0, 0));
    RECT box{100, 100, 700, 400};
    EXPECT_TRUE(FillRect(dc, &box, red));
    // Tenfold in both directions: green covers device columns 1000 to 1199 and blue 1200 to 1399,
    // which the samples at 550 and 650 hit as 1100 and 1300.
    EXPECT_TRUE(StretchBlt(dc, 1000, 100, 400, 200, mem, 0, 0, 40, 20, SRCCOPY));
    // A negative height sets the character height without internal leading: 100 device pixels at
    // 600 dpi are 12 points.
    HFONT font = CreateFontA(-100, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    EXPECT_TRUE(TextOutA(dc, 100, 1000, "Lumenharbor print test", 22));
    SelectObject(dc, oldFont);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_EQ(EndDoc(dc), 1);
    DeleteDC(dc);
    // A bitmap cannot be deleted while it is selected, so the old one goes back first. The font
    // was swapped out above for the same reason.
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
    for (HGDIOBJ o : {HGDIOBJ(green), HGDIOBJ(blue), HGDIOBJ(red), HGDIOBJ(font)})
        DeleteObject(o);

    std::string file = (folder / "Mixed.pdf").string();
    // Finding the string shows that the text was stored as text and not just as painted pixels. A
    // failing pdftotext makes capture() return nothing, which fails here as well.
    EXPECT_NE(capture("pdftotext '" + file + "' -").find("Lumenharbor print test"), std::string::npos);
    Render r = renderPage(file, 1);
    ASSERT_EQ(r.width, 2550) << "Letter at 300 dpi";
    // Device pixels at 600 dpi are half as many at 300.
    EXPECT_TRUE(near(r.at(200, 125), 0xDC0000)) << std::hex << r.at(200, 125);
    EXPECT_TRUE(near(r.at(550, 100), 0x00A000)) << std::hex << r.at(550, 100);
    EXPECT_TRUE(near(r.at(650, 100), 0x0000C8)) << std::hex << r.at(650, 100);
    // This is device point (800, 600), below the red box and the blit and above the text, so it
    // has to stay white.
    EXPECT_TRUE(near(r.at(400, 300), 0xFFFFFF));
}
