// The print job on "Print to PDF" at 600 dpi and on the private cupsd's
// queue: pages and cells where the layout puts them, turns, crops and
// actual sizes, banded drawing, Exif Print correction and failures that are
// reported.
#include <gtest/gtest.h>

#include "CupsFixture.h"
#include "ExifPrint.h"
#include "LayoutCanvas.h"
#include "PrintBitmap.h"
#include "PrinterModel.h"

#include "orlo/OrloDLL.h"
#include "win32/headless_input.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace print {
namespace {

namespace fs = std::filesystem;
namespace headless = lh::win32::headless;
using spoolertest::near;

// Prefixes the host path with "Z:" and flips its slashes, so "/tmp/a/x.bmp" becomes
// "Z:\tmp\a\x.bmp". The path must be absolute, as no separator is put after the colon. The canvas
// and Orlo calls get this form, while std::filesystem and the streams keep the host path.
std::string WindowsPath(const fs::path& host) {
    std::string path = "Z:" + host.string();
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Lengths are device pixels at 600 dpi: the 5100 x 6600 page is 8.5 x 11 inches. One group of
// equal cells covers the page, and each step from cell to cell is the cell's size plus the gap.
// With top 600, height 2400 and gap 300 the second cell starts at 600 + 2700 = 3300.
void Grid(PaperLayout* layout, int left, int top, int across, int down, int width, int height, int gap = 100) {
    ResetLayout(layout);
    layout->paperWidth = 5100;
    layout->paperHeight = 6600;
    AppendGroup(layout, {left, top, width, height, width + gap, height + gap, across, down});
    layout->photosPerPage = across * down;
}

// A 24-bit DIB whose left and right halves differ.
HGLOBAL Halves(int w, int h, COLORREF left, COLORREF right) {
    // The new bitmap is already filled with the left colour, so only the columns from w / 2 on are
    // painted below.
    HGLOBAL dib = OrloDibNew(w, h, 24, 0, left);
    auto* info = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    BYTE* bits = const_cast<BYTE*>(DibBitsPtr(info));
    // Rows of a DIB are padded to a multiple of four bytes: three pixels take 9 bytes but the next
    // row starts at 12.
    int stride = (w * 3 + 3) & ~3;
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x) {
            BYTE* p = bits + size_t(y) * stride + x * 3;
            // DIB pixels are stored blue, green, red. The order of the rows does not matter here
            // because they are all alike.
            p[0] = GetBValue(right), p[1] = GetGValue(right), p[2] = GetRValue(right);
        }
    GlobalUnlock(dib);
    return dib;
}

// A COLORREF keeps red in its lowest byte, while rendered pixels are compared as 0xRRGGBB.
// RGB(200, 0, 0) therefore becomes 0xC80000.
uint32_t Rgb(COLORREF c) { return (uint32_t(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// Gives each case a temporary folder for its photos, a documents folder emptied of PDFs, and a
// fresh model and canvas. A case lays out a page, saves photos through Save, prints, and then
// either reads the file found by Pdf or looks at the bitmap from LoadPhotoForPrint.
class Job : public testing::Test {
protected:
    void SetUp() override {
        spoolertest::useNoCups();
        // mkdtemp writes the chosen name over the X's, so the string has to be writable and is
        // taken as dir_ only afterwards.
        std::string pattern = (fs::temp_directory_path() / "print_job_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        docs_ = spoolertest::documentsFolder();
        ASSERT_FALSE(docs_.empty());
        fs::create_directories(docs_);
        // The PDFs of earlier cases of the same process go: each case reads the one it printed.
        std::vector<fs::path> earlier;
        // The names are collected first and the files removed afterwards, so the folder does not
        // change while it is being walked.
        for (auto& e : fs::directory_iterator(docs_))
            if (e.path().extension() == ".pdf")
                earlier.push_back(e.path());
        for (const fs::path& pdf : earlier)
            fs::remove(pdf);
        Open();
    }
    // The answer hook goes first, since the hooks set by the cases refer to local variables that
    // no longer exist here. The canvas goes before the model because it was given a plain pointer
    // to it.
    void TearDown() override {
        headless::setAnswerHook({});
        canvas_.reset();
        model_.reset();
        fs::remove_all(dir_);
    }
    // The model on the default printer with its geometry read, and a canvas on it.
    void Open() {
        // The old canvas must go before the next line replaces the model it points to.
        canvas_.reset();
        model_ = std::make_unique<PrinterModel>(nullptr, "Generic");
        ASSERT_EQ(model_->OpenPrinter(0), 1);
        HDC dc = model_->CreatePrinterDc();
        ASSERT_TRUE(dc);
        DeleteDC(dc);
        PrintOptions options;
        // The actual size case counts on this value: 1800 pixels at 180 dpi are 10 inches, or 6000
        // device pixels.
        options.dpi = 180;
        canvas_ = std::make_unique<LayoutCanvas>(model_.get(), options);
        canvas_->SetExifPrintLibrary(WindowsPath(dir_ / "BJEPMAN.dll"));  // absent
    }
    void Use(const PaperLayout& layout) { canvas_->ApplyLayout(&layout); }
    // A 7.5 x 9 inch cell with actual size on and auto-rotate off: the photo
    // printed alone, the page rendered at 300 dpi (half the device pixels).
    spoolertest::Render PrintActualSize(HGLOBAL photo, int panX) {
        PaperLayout layout;
        Grid(&layout, 300, 300, 1, 1, 4500, 5400);
        Use(layout);
        canvas_->SetAutoRotate(0);
        canvas_->SetActualSize(1);
        canvas_->AddPhoto(Save(photo, "actual.bmp").c_str(), 0, 0, nullptr, -1);
        // Panning comes after AddPhoto, when there is a photo to move.
        canvas_->Pan(0, panX, 0);
        EXPECT_EQ(canvas_->PrintAll(0), 1);
        // Pdf expects exactly one file, so a case that prints a second time has to empty docs_ in
        // between.
        return spoolertest::renderPage(Pdf(), 1);
    }
    // Takes over the bitmap: the handle is freed here and must not be used by the caller again.
    // The file stays until TearDown removes dir_. The check is an EXPECT because ASSERT macros
    // cannot be used in a function that returns a value.
    std::string Save(HGLOBAL dib, const std::string& name) {
        std::string path = WindowsPath(dir_ / name);
        EXPECT_TRUE(OrloDumpBmpFile(path.c_str(), dib, 0));
        GlobalFree(dib);
        return path;
    }
    // The only PDF "Print to PDF" wrote.
    std::string Pdf() const {
        // A count other than one fails the case but does not stop it; with no file the answer is
        // an empty path.
        std::vector<std::string> found;
        for (auto& e : fs::directory_iterator(docs_))
            if (e.path().extension() == ".pdf")
                found.push_back(e.path().string());
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? "" : found[0];
    }
    fs::path dir_, docs_;
    // Declared before canvas_, so that it is destroyed after it even when TearDown has not reset
    // them.
    std::unique_ptr<PrinterModel> model_;
    std::unique_ptr<LayoutCanvas> canvas_;
};

TEST_F(Job, TheEmptyCurrentPageMakesADocumentWithoutPages) {
    // The current page is empty while a later page holds a photo.
    PaperLayout layout;
    // One cell to a page, so the second photo opens a second page.
    Grid(&layout, 600, 600, 1, 1, 2400, 3600);
    Use(layout);
    canvas_->AddPhoto(Save(OrloDibNew(60, 40, 24, 0, RGB(1, 2, 3)), "a.bmp").c_str(), 0, 0, nullptr, -1);
    canvas_->AddPhoto(Save(OrloDibNew(60, 40, 24, 0, RGB(1, 2, 3)), "b.bmp").c_str(), 0, 0, nullptr, -1);
    canvas_->SelectPage(0);
    canvas_->Delete();
    canvas_->AddPhoto(Save(OrloDibNew(60, 40, 24, 0, RGB(1, 2, 3)), "c.bmp").c_str(), 0, 0, nullptr, -1);
    canvas_->SelectPage(0);
    ASSERT_EQ(canvas_->PageCount(), 2);
    std::vector<int> boxes;
    // Answers each prompt with OK and notes its kind, so the empty list at the end shows that
    // printing nothing raised no message.
    headless::setAnswerHook([&](const headless::PromptCall& call) {
        boxes.push_back(int(call.kind));
        return IDOK;
    });
    EXPECT_EQ(canvas_->PrintPage(nullptr, 0, 0, 0, 0), 0) << "no device context";
    // PrintRange therefore gets the cleared canvas, not the two pages built above. It must still
    // answer 1, while the folder stays empty.
    canvas_->Clear();
    EXPECT_EQ(canvas_->PrintRange(-1, -1, 0), 1) << "a document was produced";
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(fs::is_empty(docs_)) << "a document without pages leaves nothing to print";
}

TEST_F(Job, TwoTwoUpPagesPutEachPhotoCentreAtItsCellCentre) {
    if (!spoolertest::havePoppler())
        GTEST_SKIP() << "pdfinfo and pdftoppm are not installed (package poppler-utils)";
    PaperLayout layout;
    // The cells are 3600 x 2400 and the photos 300 x 200, both 3:2, so each photo fills its cell
    // without turning or cropping.
    Grid(&layout, 600, 600, 1, 2, 3600, 2400, 300);
    Use(layout);
    const COLORREF colours[4] = {RGB(200, 30, 30), RGB(30, 160, 40), RGB(30, 40, 190), RGB(220, 180, 20)};
    for (int i = 0; i < 4; ++i)
        canvas_->AddPhoto(Save(OrloDibNew(300, 200, 24, 0, colours[i]), "p" + std::to_string(i) + ".bmp").c_str(), 0,
                          0, nullptr, -1);
    ASSERT_EQ(canvas_->PageCount(), 2);
    ASSERT_EQ(canvas_->PrintAll(0), 1);
    std::string pdf = Pdf();
    EXPECT_EQ(spoolertest::pdfInfo(pdf, "Pages"), "2");
    std::vector<CellRect> cells = canvas_->PrintCells();
    ASSERT_EQ(cells.size(), 2u);
    for (int page = 0; page < 2; ++page) {
        spoolertest::Render r = spoolertest::renderPage(pdf, page + 1);
        // 8.5 inches at 300 dpi are 2550 pixels. Checked before any pixel is read, as the
        // positions below depend on this scale.
        ASSERT_EQ(r.width, 2550);
        for (int c = 0; c < 2; ++c) {
            RECT d = canvas_->CellToDevice(cells[c]);
            // 300 dpi is half the device pixels.
            uint32_t got = r.at((d.left + d.right) / 4, (d.top + d.bottom) / 4);
            // Photos fill the pages in the order they were added, two to a page, so the lower cell
            // of the second page holds number 1 * 2 + 1 = 3.
            EXPECT_TRUE(near(got, Rgb(colours[page * 2 + c]))) << page << "/" << c << " " << std::hex << got;
            // Twenty rendered pixels are 40 device pixels, well inside the gap of 300, so the
            // point above the second cell does not touch the first photo.
            EXPECT_EQ(r.at(d.left / 2 - 20, d.top / 2 - 20), 0xFFFFFFu) << "blank outside the cell";
        }
    }
}

TEST_F(Job, AutoRotateTurnsALandscapePhotoForAPortraitCellBeforeCropping) {
    PaperLayout layout;
    Grid(&layout, 600, 600, 1, 1, 2400, 3600);
    Use(layout);
    canvas_->AddPhoto(Save(Halves(3000, 2000, RGB(250, 0, 0), RGB(0, 0, 250)), "wide.bmp").c_str(), 0, 0, nullptr, -1);
    // The bitmap belongs to the caller, who frees it. Turned, the photo is 2000 x 3000, which has
    // the 2:3 shape of the cell.
    HGLOBAL turned = canvas_->LoadPhotoForPrint(0, 2400, 3600, 0);
    ASSERT_TRUE(turned);
    int w = 0, h = 0;
    OrloDibGetSize(turned, &w, &h);
    EXPECT_EQ(w, 2000);
    EXPECT_EQ(h, 3000);
    // Turned clockwise: the left half is on top; rows are stored bottom first.
    auto* info = static_cast<BITMAPINFOHEADER*>(GlobalLock(turned));
    const BYTE* bits = DibBitsPtr(info);
    int stride = (w * 3 + 3) & ~3;
    // The last stored row is the top of the picture and offset 2 is the red byte of its first
    // pixel. Offset 0 of the first stored row, checked next, is the blue byte at the bottom.
    EXPECT_EQ(bits[size_t(h - 1) * stride + 2], 250) << "top row red";
    EXPECT_EQ(bits[0], 250) << "bottom row blue";
    GlobalUnlock(turned);
    GlobalFree(turned);
    canvas_->SetAutoRotate(0);
    HGLOBAL kept = canvas_->LoadPhotoForPrint(0, 2400, 3600, 0);
    OrloDibGetSize(kept, &w, &h);
    // Filling the 2:3 cell would take only about 1333 of the 3000 columns, so the full width shows
    // that loading does not crop the photo.
    EXPECT_EQ(w, 3000);
    GlobalFree(kept);
    // With colour off the photo prints grey, still 24 bits.
    canvas_->SetColour(0);
    HGLOBAL grey = canvas_->LoadPhotoForPrint(0, 2400, 3600, 0);
    ASSERT_TRUE(grey);
    auto* g = static_cast<BITMAPINFOHEADER*>(GlobalLock(grey));
    EXPECT_EQ(g->biBitCount, 24);
    const BYTE* px = DibBitsPtr(g);
    // A black pixel also has three equal channels, so the value must be above zero for the next
    // two checks to mean anything.
    EXPECT_GT(px[0], 0);
    EXPECT_EQ(px[0], px[1]);
    EXPECT_EQ(px[1], px[2]);
    GlobalUnlock(grey);
    GlobalFree(grey);
}

// The rows and columns of the rendered page (300 dpi) that are not white.
RECT Inked(const spoolertest::Render& r) {
    // The box starts inside out, so a blank page gives a negative width and height. Right and
    // bottom are one past the last inked pixel, which makes right - left the width. The tolerance
    // of 40 keeps nearly white pixels out.
    RECT box = {r.width, r.height, -1, -1};
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            if (!near(r.at(x, y), 0xFFFFFF, 40)) {
                box.left = std::min<LONG>(box.left, x), box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1), box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

TEST_F(Job, ActualSizePrintsAtTheDpiOptionAndCropsWhatPassesTheCell) {
    if (!spoolertest::havePoppler())
        GTEST_SKIP() << "pdfinfo and pdftoppm are not installed (package poppler-utils)";
    // 1800 x 1200 at 180 dpi is 6000 x 4000 device pixels: wider than the cell
    // only. Panned to the right edge, the blue half fills most of the crop.
    spoolertest::Render r = PrintActualSize(Halves(1800, 1200, RGB(200, 0, 0), RGB(0, 0, 200)), 1000000);
    ASSERT_GT(r.width, 0);
    RECT ink = Inked(r);
    RECT cell = canvas_->CellToDevice(canvas_->PrintCells()[0]);
    EXPECT_NEAR(ink.right - ink.left, 4500 / 2, 2) << "as wide as the cell";
    EXPECT_NEAR(ink.bottom - ink.top, 4000 / 2, 2) << "6.67 inches high at 180 dpi";
    // The cell is 5400 high and the photo 4000, which leaves 700 device pixels above it, or 350 in
    // the render.
    EXPECT_NEAR(ink.top, (cell.top + (5400 - 4000) / 2) / 2, 2) << "centred in the cell";
    int midY = (ink.top + ink.bottom) / 2;
    EXPECT_TRUE(near(r.at(ink.right - 5, midY), 0x0000C8)) << "the right edge of the photo";
    // The cell shows 4500 of 6000 device pixels, that is columns 450 to 1799 of the photo. Red
    // ends at column 899, so the left third of the print is red.
    EXPECT_TRUE(near(r.at(ink.left + 5, midY), 0xC80000)) << "1350 of 1800 columns: some red is left";

    // A photo that fits prints whole at its size on paper: 900 x 600 is 3000 x 2000.
    for (auto& e : fs::directory_iterator(docs_))
        fs::remove(e.path());
    // A new canvas is needed, because PrintActualSize pans photo 0 and the old canvas still has
    // the first photo there.
    Open();
    RECT small = Inked(PrintActualSize(OrloDibNew(900, 600, 24, 0, RGB(0, 120, 0)), kPanUnset));
    EXPECT_NEAR(small.right - small.left, 3000 / 2, 2);
    EXPECT_NEAR(small.bottom - small.top, 2000 / 2, 2);
}

// How many images the page of the PDF holds (pdfimages -list).
int ImageCount(const std::string& pdf) {
    // The listing has one line for each image after its headings. If the tool prints nothing the
    // result is -2, which matches no expected count.
    std::string list = spoolertest::capture("pdfimages -list '" + pdf + "'");
    int lines = int(std::count(list.begin(), list.end(), '\n'));
    return lines - 2;  // two heading lines
}

TEST_F(Job, BigPicturesAreSentInBandsOfAMillionPixels) {
    if (!spoolertest::havePoppler() || std::system("command -v pdfimages >/dev/null") != 0)
        GTEST_SKIP() << "poppler's tools are not installed (package poppler-utils)";
    struct Case {
        int w, h, images;
    };
    // The two sizes sit on either side of the limit: 1023 x 1025 is 1048575 pixels and goes out
    // whole, while 1024 x 1024 is 1048576 and is split in two.
    for (Case c : {Case{1023, 1025, 1}, Case{1024, 1024, 2}}) {
        SCOPED_TRACE(c.w * c.h);
        for (auto& e : fs::directory_iterator(docs_))
            fs::remove(e.path());
        Open();
        PaperLayout layout;
        Grid(&layout, 300, 300, 1, 1, 4500, 5400);
        Use(layout);
        // Cropping would change the pixel count under test: cut to the 5:6 shape of the cell, 1024
        // x 1024 would shrink to about 853 x 1024 and fall below the limit.
        canvas_->SetCropToFill(0);
        canvas_->SetAutoRotate(0);
        canvas_->AddPhoto(Save(OrloDibNew(c.w, c.h, 24, 0, RGB(90, 90, 200)), "band.bmp").c_str(), 0, 0, nullptr,
                          -1);
        ASSERT_EQ(canvas_->PrintAll(0), 1);
        EXPECT_EQ(ImageCount(Pdf()), c.images);
    }
}

TEST_F(Job, ALayeredFilePrintsFlattened) {
    if (!spoolertest::havePoppler())
        GTEST_SKIP() << "pdfinfo and pdftoppm are not installed (package poppler-utils)";
    PaperLayout layout;
    Grid(&layout, 300, 300, 1, 1, 4500, 5400);
    Use(layout);
    HGLOBAL image = OrloDibConvertToImage(OrloDibNew(300, 200, 24, 0, RGB(120, 20, 140)));
    std::string path = WindowsPath(dir_ / "layers.VLF");
    ASSERT_TRUE(OrloSaveFileAsImage(image, path.c_str(), ORLO_FMT_VLF, nullptr));
    OrloImageDelete(image);
    ASSERT_EQ(canvas_->AddPhoto(path.c_str(), 0, 0, nullptr, -1), 1);
    // Reads the bitmap meant for the printer directly, so the colour can be compared exactly and
    // not within a tolerance as in a rendered page.
    HGLOBAL printed = canvas_->LoadPhotoForPrint(0, 4500, 5400, 0);
    ASSERT_TRUE(printed);
    auto* info = static_cast<BITMAPINFOHEADER*>(GlobalLock(printed));
    EXPECT_EQ(info->biBitCount, 24);
    const BYTE* px = DibBitsPtr(info);
    // The bytes are blue, green, red, so they are swapped back first. 120, 20, 140 is 0x78, 0x14,
    // 0x8C.
    EXPECT_EQ(Rgb(RGB(px[2], px[1], px[0])), 0x78148Cu);
    GlobalUnlock(printed);
    GlobalFree(printed);
}

// A JPEG with an Exif segment whose version is 0220.
std::string ExifJpeg(const fs::path& dir) {
    std::string path = WindowsPath(dir / "exif.jpg");
    HGLOBAL dib = OrloDibNew(64, 48, 24, 0, RGB(10, 200, 30));
    EXPECT_TRUE(OrloDumpJpgFile(path.c_str(), dib, 90, 0));
    GlobalFree(dib);
    std::ifstream in(dir / "exif.jpg", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // The "Exif" mark and two zero bytes come first, then the TIFF header: "II" for little-endian,
    // 42, and the offset 8 of the first directory. Offsets count from "II", not from the start of
    // the segment.
    std::vector<uint8_t> p{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put16 = [&](uint16_t v) { p.push_back(v & 0xFF), p.push_back(v >> 8); };
    auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(uint16_t(v >> 16)); };
    put16(1);
    // The only entry of the first directory points to the Exif directory at offset 26: 8 bytes of
    // header, 2 for the entry count, 12 for this entry and 4 for the zero link that follows.
    put16(0x8769), put16(4), put32(1), put32(26);
    put32(0);
    put16(1);
    put16(0x9000), put16(7), put32(4);
    // Four bytes fit into the value field of the entry, so the version stands there itself and not
    // an offset to it.
    p.insert(p.end(), {'0', '2', '2', '0'});
    put32(0);
    // The length is big-endian, unlike the data inside, and counts its own two bytes but not the
    // marker. The 50 bytes of p give 52, stored as 0x00 0x34.
    std::vector<uint8_t> segment{0xFF, 0xE1, uint8_t((p.size() + 2) >> 8), uint8_t(p.size() + 2)};
    segment.insert(segment.end(), p.begin(), p.end());
    // The first two bytes of a JPEG are its start marker, which must stay in front.
    bytes.insert(bytes.begin() + 2, segment.begin(), segment.end());
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // when the path is returned.
    std::ofstream(dir / "exif.jpg", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             std::streamsize(bytes.size()));
    return path;
}

TEST_F(Job, ExifPrintCorrectsOnlyWhenTheLibraryIsThere) {
    std::string photo = ExifJpeg(dir_);
    std::string plain = Save(OrloDibNew(64, 48, 24, 0, RGB(1, 2, 3)), "plain.bmp");
    const std::string library = "Z:" BJEPMAN_PATH;
    // Absent: no data and no correction, and the job prints the photo anyway.
    EXPECT_EQ(HasExifPrintData(photo.c_str()), 0) << "no library in the module folder";
    EXPECT_EQ(HasExifPrintDataWith(WindowsPath(dir_ / "BJEPMAN.dll").c_str(), photo.c_str()), 0);
    canvas_->AddPhoto(photo.c_str(), 0, 0, nullptr, -1);
    HGLOBAL printed = canvas_->LoadPhotoForPrint(0, 1000, 800, 0);
    EXPECT_TRUE(printed);
    GlobalFree(printed);
    // Nothing so far may have loaded the real library; the calls above had only a missing one to
    // look for.
    EXPECT_EQ(GetModuleHandleA(library.c_str()), nullptr);

    EXPECT_EQ(HasExifPrintDataWith(library.c_str(), photo.c_str()), 1);
    EXPECT_EQ(HasExifPrintDataWith(library.c_str(), plain.c_str()), 0);
    // A 24-bit bitmap with a two-entry colour table: the library gets the pixels behind it.
    HGLOBAL dib = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + 8 + 4 * 2 * 4);
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    *h = {sizeof *h, 4, 2, 1, 24, BI_RGB, 0, 0, 0, 2, 0};
    BYTE* table = reinterpret_cast<BYTE*>(h + 1);
    // The table gets a different value from the first pixel. A pointer to just behind the header
    // would show the library 0xEE, and one that skips the table shows 0x11.
    std::memset(table, 0xEE, 8);
    table[8] = 0x11, table[9] = 0x22, table[10] = 0x33;  // the first pixel
    GlobalUnlock(dib);
    // Held here, so the library keeps what it saw between the call's own loads.
    HMODULE module = LoadLibraryA(library.c_str());
    ASSERT_TRUE(module);
    using Probe = int (*)(uint8_t*);
    auto probe = reinterpret_cast<Probe>(GetProcAddress(module, "BjepmanTestCorrections"));
    ASSERT_TRUE(probe);
    // The result is a separate bitmap and the source stays with the caller: dib is used once more
    // below, and both are freed at the end.
    HGLOBAL corrected = ExifPrintCorrectWith(library.c_str(), photo.c_str(), dib);
    ASSERT_TRUE(corrected);
    EXPECT_NE(corrected, dib);
    uint8_t first[3] = {};
    EXPECT_EQ(probe(first), 1);
    EXPECT_EQ(first[0], 0x11);
    EXPECT_EQ(first[1], 0x22);
    // Released only after the last call through probe, which points into the module.
    FreeLibrary(module);
    EXPECT_EQ(ExifPrintCorrectWith(library.c_str(), plain.c_str(), dib), nullptr) << "no data, no correction";
    GlobalFree(corrected);
    GlobalFree(dib);
}

TEST_F(Job, ARefusedJobIsReportedAndAnswersZero) {
    std::vector<headless::PromptCall> boxes;
    headless::setAnswerHook([&](const headless::PromptCall& call) {
        boxes.push_back(call);
        return IDOK;
    });
    // "Print to PDF" into a folder that does not exist: StartDoc fails.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, LH_PRINTING_KEY, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char missing[] = "Z:\\nonexistent\\pdfs";
    // The size includes the terminating zero, which belongs to the data of a REG_SZ value.
    RegSetValueExA(key, "PdfFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(missing), sizeof missing);
    canvas_->AddPhoto(Save(OrloDibNew(60, 40, 24, 0, RGB(9, 9, 9)), "x.bmp").c_str(), 0, 0, nullptr, -1);
    EXPECT_EQ(canvas_->PrintAll(0), 0);
    // Removed before the ASSERT below can leave the case, so that later prints do not go to the
    // missing folder.
    RegDeleteValueA(key, "PdfFolder");
    RegCloseKey(key);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, headless::PromptKind::MessageBox);
    EXPECT_NE(boxes[0].flags & MB_ICONERROR, 0u);
}

// Stands apart from Job: the base brings the private cupsd, and the case builds its own model,
// canvas and folder.
struct CupsJob : spoolertest::WithCups {};

TEST_F(CupsJob, AStoppedQueueGivesTheMessageAndAnEnabledOnePrints) {
    PrinterModel model(nullptr, "Generic");
    // The model knows the queue with a space in its name, while the cups commands below use an
    // underscore, as CUPS queue names cannot hold spaces.
    ASSERT_EQ(model.SelectPrinterByName("Photo Q"), 1);
    ASSERT_EQ(model.OpenPrinter(0), 1);
    HDC dc = model.CreatePrinterDc();
    ASSERT_TRUE(dc);
    DeleteDC(dc);
    LayoutCanvas canvas(&model, PrintOptions{});
    std::string pattern = (fs::temp_directory_path() / "print_cups_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    std::string photo = WindowsPath(fs::path(pattern) / "q.bmp");
    HGLOBAL dib = OrloDibNew(120, 80, 24, 0, RGB(0, 90, 200));
    ASSERT_TRUE(OrloDumpBmpFile(photo.c_str(), dib, 0));
    GlobalFree(dib);
    canvas.AddPhoto(photo.c_str(), 0, 0, nullptr, -1);
    int messages = 0;
    headless::setAnswerHook([&](const headless::PromptCall& call) {
        // Counts message boxes only; other prompts are answered but leave the number as it is.
        messages += call.kind == headless::PromptKind::MessageBox;
        return IDOK;
    });
    ASSERT_TRUE(cups.run("cupsdisable Photo_Q"));
    EXPECT_EQ(canvas.PrintAll(0), 0);
    EXPECT_EQ(messages, 1);
    ASSERT_TRUE(cups.run("cupsenable Photo_Q"));
    // The same canvas prints again without adding the photo anew, so a refused job must leave the
    // layout usable. The message count staying at 1 shows that the second print was silent.
    EXPECT_EQ(canvas.PrintAll(0), 1);
    EXPECT_EQ(messages, 1);
    // The queue works on a job after it has been handed over, so the case waits for it to complete
    // and does not rely on the answer of PrintAll alone.
    EXPECT_TRUE(cups.waitForCompletedJobs(1));
    // The hook refers to the local counter and has to go before the case returns.
    headless::setAnswerHook({});
    fs::remove_all(pattern);
}

}  // namespace
}  // namespace print
