// Layout pictures: cells filled with the template picture of their shape,
// turned in landscape, checked at exact pixels; the picker's scroll range.
#include <gtest/gtest.h>

#include "CupsFixture.h"
#include "LayoutPicture.h"
#include "PrintBitmap.h"
#include "PrintSkinTables.h"
#include "PrinterModel.h"
#include "TemplatePreviewWnd.h"

#include "support/DibUtils.h"
#include "support/ModuleShell.h"
#include "support/SkinTables.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace print {
namespace {

// Checks pictures drawn into memory bitmaps by reading single pixels back, so a wrong size, turn
// or placement shows as a wrong colour. The first tests draw a hand-built layout straight onto a
// filled page. PickerModel then writes a small paper template to a temporary folder and opens it
// through a catalogue and a printer model, which the caption and thumbnail tests question. Preview
// builds on that with a skin picture and a host window that records commands. Set-up runs from
// folder to catalogue to model to window, and tear-down runs backwards, because the later objects
// hold pointers to the earlier ones.
COLORREF PixelAt(HGLOBAL dib, int x, int y) {
    auto* base = static_cast<const BYTE*>(GlobalLock(dib));
    auto* info = reinterpret_cast<const BITMAPINFOHEADER*>(base);
    // Rows are padded to a multiple of 4 bytes: a 30-pixel row is 90 bytes of colour but takes up
    // 92.
    int stride = (info->biWidth * 3 + 3) & ~3;
    // The rows are stored bottom-up, so y counted from the top is turned over: in a 20-row picture
    // y = 0 reads stored row 19. The pixels are taken to follow the header directly, which holds
    // for 24 bits without a colour table.
    const BYTE* p = base + info->biSize + size_t(info->biHeight - 1 - y) * size_t(stride) + size_t(x) * 3;
    COLORREF c = RGB(p[2], p[1], p[0]);
    GlobalUnlock(dib);
    return c;
}

// Owns the handle and frees it at the end of the scope, so a handle wrapped here must not be freed
// or given away elsewhere. A null handle is allowed.
struct Dib {
    HGLOBAL handle;
    explicit Dib(HGLOBAL h) : handle(h) {}
    ~Dib() {
        if (handle)
            GlobalFree(handle);
    }
};

// A 4 x 6 inch portrait paper with two wide cells one above the other.
void TwoUp(PaperLayout* layout) {
    layout->paperWidth = 2400;
    layout->paperHeight = 3600;
    // Cell size and pitch are equal, so the two cells touch and fill the paper: 2 x 1800 is the
    // full 3600 height. No paper is left to show between them.
    AppendGroup(layout, CellGroup{0, 0, 2400, 1800, 2400, 1800, 1, 2});
    layout->photosPerPage = 2;
}

TEST(LayoutCells, LandscapeTurnsAPortraitLayoutsCellsAndUsesTheTallPicture) {
    constexpr COLORREF kWide = RGB(200, 0, 0), kTall = RGB(0, 0, 200), kPaper = RGB(255, 255, 255);
    Dib wide(CreateFilledDib(40, 20, kWide, 0));
    Dib tall(CreateFilledDib(20, 40, kTall, 0));
    TemplatePictures pictures{wide.handle, tall.handle};
    PaperLayout layout;
    TwoUp(&layout);

    // Portrait: a 200 x 300 page at (10, 10), cells 200 x 150 above each other.
    Dib portrait(CreateFilledDib(220, 320, kPaper, 0));
    // The 2400 x 3600 paper is drawn at a twelfth, so each cell is 200 x 150. With the page
    // starting at 10, the cell centres are at y = 10 + 75 = 85 and 10 + 150 + 75 = 235.
    ASSERT_EQ(DrawLayoutCells(portrait.handle, RECT{10, 10, 210, 310}, &layout, 1, pictures), 1);
    EXPECT_EQ(PixelAt(portrait.handle, 110, 85), kWide);
    EXPECT_EQ(PixelAt(portrait.handle, 110, 235), kWide);
    EXPECT_EQ(PixelAt(portrait.handle, 5, 5), kPaper) << "outside the page";
    EXPECT_EQ(PixelAt(portrait.handle, 215, 160), kPaper);

    // Landscape: a 300 x 200 page, the cells side by side and tall.
    Dib landscape(CreateFilledDib(320, 220, kPaper, 0));
    // The same layout with the portrait argument 0: the cells become 150 x 200 and their centres
    // move to x = 85 and 235. The layout itself is not rebuilt for this.
    ASSERT_EQ(DrawLayoutCells(landscape.handle, RECT{10, 10, 310, 210}, &layout, 0, pictures), 1);
    EXPECT_EQ(PixelAt(landscape.handle, 85, 110), kTall);
    EXPECT_EQ(PixelAt(landscape.handle, 235, 110), kTall);
    EXPECT_EQ(PixelAt(landscape.handle, 5, 110), kPaper);
    EXPECT_EQ(PixelAt(landscape.handle, 160, 215), kPaper);
}

TEST(LayoutCells, NothingIsDrawnWithoutCellsOrPicture) {
    Dib wide(CreateFilledDib(40, 20, RGB(1, 2, 3), 0));
    Dib page(CreateFilledDib(50, 50, RGB(255, 255, 255), 0));
    PaperLayout empty;
    // Three ways to have nothing to draw, each answered with 0: a layout without groups, missing
    // pictures and a null layout. The page is read once after the last of them, so it must have
    // stayed white through all three.
    EXPECT_EQ(DrawLayoutCells(page.handle, RECT{0, 0, 50, 50}, &empty, 1, {wide.handle, wide.handle}), 0);
    PaperLayout layout;
    TwoUp(&layout);
    EXPECT_EQ(DrawLayoutCells(page.handle, RECT{0, 0, 50, 50}, &layout, 1, {}), 0);
    EXPECT_EQ(DrawLayoutCells(page.handle, RECT{0, 0, 50, 50}, nullptr, 1, {wide.handle, wide.handle}), 0);
    EXPECT_EQ(PixelAt(page.handle, 25, 25), RGB(255, 255, 255));
}

TEST(LayoutPicker, ScrollRangeCoversTheRowsBeyondThree) {
    // Two layouts share a row and three rows are in view, so the last position is the row count,
    // rounded up, less three and at least 0: 7 layouts make 4 rows and give 1, 20 make 10 and give
    // 7.
    struct Case {
        int layouts, last;
    } cases[] = {{0, 0}, {1, 0}, {6, 0}, {7, 1}, {8, 1}, {9, 2}, {20, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(LayoutPickerScrollMax(c.layouts), c.last) << c.layouts;
}

namespace fs = std::filesystem;

// A 4 x 6 inch paper of seven layouts, 1 to 7 photos stacked in one column,
// over "Print to PDF" (which has the 4x6 paper).
class PickerModel : public testing::Test {
protected:
    void SetUp() override {
        spoolertest::useNoCups();
        res_ = LoadLibraryA("Z:" PRINTRES_PATH);
        ASSERT_TRUE(res_);
        ResLibrary::SetInstance(res_);
        // mkdtemp writes the folder's real name over the X's, so it needs a string it may change.
        std::string pattern = (fs::temp_directory_path() / "print_picker_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        host_ = pattern;
        std::string layouts;
        for (int n = 1; n <= 7; ++n) {
            char cells[512];
            // The pitch is 5.5 / n inches and the height 0.1 less, so the column ends at 0.25 +
            // 5.5 - 0.1 = 5.65 inches for any n and stays on the 6 inch paper. Cells shrink as n
            // grows, so sorting by area keeps the order written here.
            std::snprintf(cells, sizeof cells,
                          "<Layout LayoutName=\"%d up\"><Cells><LeftOffset>0.25</LeftOffset><TopOffset>0.25"
                          "</TopOffset><Width>3.5</Width><Height>%.4f</Height><HorizontalPitch>3.5"
                          "</HorizontalPitch><VerticalPitch>%.4f</VerticalPitch><NumberAcross>1</NumberAcross>"
                          "<NumberDown>%d</NumberDown></Cells></Layout>",
                          n, 5.5 / n - 0.1, 5.5 / n, n);
            layouts += cells;
        }
        // The stream is a temporary: it is closed at the end of this statement, so the file is
        // complete before the catalogue reads it.
        std::ofstream(host_ / "Harbor.xml")
            << "<PaperTemplates><PaperDefinition Unit=\"inch\"><Brand>Harbor</Brand><Name>4 x 6 in</Name>"
               "<Size><PaperWidth>4</PaperWidth><PaperHeight>6</PaperHeight></Size>"
            << layouts << "</PaperDefinition></PaperTemplates>";
        std::string folder = "Z:" + host_.string() + "/";
        std::replace(folder.begin(), folder.end(), '/', '\\');
        catalog_ = std::make_unique<PaperCatalog>(folder.c_str(), "Printer Papers");
        catalog_->ListBrands();
        model_ = std::make_unique<PrinterModel>(catalog_.get(), "Printer Papers");
        ASSERT_EQ(model_->OpenPrinter(0), 1);
        ASSERT_EQ(model_->SelectPaper("Harbor", "4 x 6 in", 0), 1);
    }
    void TearDown() override {
        // The model was given a bare pointer to the catalogue, so it has to go first.
        model_.reset();
        catalog_.reset();
        fs::remove_all(host_);
        // Cleared before the library is unloaded, so that no stale module handle stays behind for
        // later tests.
        ResLibrary::SetInstance(nullptr);
        // GoogleTest runs TearDown even after a failed assertion in SetUp, so the library may
        // never have been loaded.
        if (res_)
            FreeLibrary(res_);
    }
    HINSTANCE res_ = nullptr;
    fs::path host_;
    std::unique_ptr<PaperCatalog> catalog_;
    std::unique_ptr<PrinterModel> model_;
};

TEST_F(PickerModel, SevenLayoutsAreCaptionedByCountOrSizeAndScrollOneRow) {
    ASSERT_EQ(model_->GetLayoutCount(), 7);
    EXPECT_EQ(LayoutPickerScrollMax(model_->GetLayoutCount()), 1);
    // Sorted by first-cell area, largest first: 1 up .. 7 up.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(LayoutCaption(*model_, i, 1), std::to_string(i + 1) + " per page") << i;
    char expected[64] = {};
    ASSERT_EQ(model_->GetLayoutSizeText(expected, sizeof expected, 0, 100), 1);
    // Compared with the model's own text and not with a literal, so the check does not depend on
    // how sizes are worded.
    EXPECT_EQ(LayoutCaption(*model_, 0, 0), expected);
    EXPECT_NE(LayoutCaption(*model_, 0, 0), LayoutCaption(*model_, 6, 0));
    // Index 7 is one past the last layout. Like a negative index, it gives an empty caption and no
    // error.
    EXPECT_EQ(LayoutCaption(*model_, 7, 1), "");
    EXPECT_EQ(LayoutCaption(*model_, -1, 0), "");
}

TEST_F(PickerModel, AThumbnailIsThePageInProportionWithItsCells) {
    constexpr COLORREF kPicture = RGB(10, 120, 30);
    Dib wide(CreateFilledDib(30, 20, kPicture, 0));
    Dib tall(CreateFilledDib(20, 30, kPicture, 0));
    // 2 up: two wide cells on a 4 x 6 page in a 128 x 128 cell.
    Dib thumb(RenderLayoutThumbnail(*model_, 1, SIZE{128, 128}, {wide.handle, tall.handle}));
    ASSERT_TRUE(thumb.handle);
    auto* info = static_cast<const BITMAPINFOHEADER*>(GlobalLock(thumb.handle));
    int w = info->biWidth, h = info->biHeight;
    GlobalUnlock(thumb.handle);
    EXPECT_EQ(h, 120);
    EXPECT_EQ(w, 80);
    // The page (0, 0, 76, 116): both cells show the picture at their centres,
    // the paper between them stays white and its frame grey.
    std::vector<CellRect> cells;
    // The cells are computed again for the 76 x 116 page, so the pixels probed below follow the
    // layout and are not fixed by hand.
    ASSERT_EQ(ComputeCellRects(model_->GetLayout(1), &cells, 1, 76, 116), 1);
    ASSERT_EQ(cells.size(), 2u);
    for (const CellRect& c : cells)
        EXPECT_EQ(PixelAt(thumb.handle, c.x + c.width / 2, c.y + c.height / 2), kPicture);
    // The gap is 0.1 inch, about 2 pixels when 6 inches take 116, so the probe is set midway
    // between the two cells.
    EXPECT_EQ(PixelAt(thumb.handle, 38, (cells[0].y + cells[0].height + cells[1].y) / 2), RGB(255, 255, 255));
    EXPECT_EQ(PixelAt(thumb.handle, 0, 58), kLayoutPageFrame);
    EXPECT_EQ(RenderLayoutThumbnail(*model_, 9, SIZE{128, 128}, {wide.handle, tall.handle}), nullptr);
}

// A wide template picture: red with a blue left column, so that a turn shows.
HGLOBAL MarkedPicture() {
    HGLOBAL dib = CreateFilledDib(30, 20, RGB(200, 0, 0), 0);
    RECT column = {0, 0, 3, 20};
    PaintFrameInDib(dib, &column, RGB(0, 0, 200), 0);
    return dib;
}

// Global because a window procedure has no access to the fixture. It outlives a test, so SetUp
// empties it once the host window exists.
std::vector<int> g_commands;
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND)
        g_commands.push_back(LOWORD(wParam));
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class Preview : public PickerModel {
protected:
    void SetUp() override {
        PickerModel::SetUp();
        SetSkinModuleTables(&PrintModuleSkinTables());
        // Only state 0, the wide picture, is supplied. The test later finds state 1 filled with
        // its turned copy. The table takes over the handle, and TearDown releases it through
        // FreeAll.
        ASSERT_EQ(TheSkinStateTable().Replace(kTemplateImageEntry, 0, MarkedPicture()), 1);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "PreviewTestHost";
        RegisterClassA(&wc);
        host_ = CreateWindowExA(0, "PreviewTestHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 400,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(host_);
        g_commands.clear();
    }
    void TearDown() override {
        // The preview goes while its parent window, the skin pictures and the model still exist;
        // the base class then releases the model.
        preview_.reset();
        DestroyWindow(host_);
        TheSkinStateTable().FreeAll();
        SetSkinModuleTables(nullptr);
        PickerModel::TearDown();
    }
    // The centre and the first row and column of cell `i` on the preview's page.
    CellRect Cell(int i) {
        RECT page = preview_->PageRect();
        std::vector<CellRect> cells;
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function returning
        // void. A missing cell then makes at() throw below.
        EXPECT_EQ(ComputeCellRects(model_->GetLayout(model_->GetCurrentLayout()), &cells, model_->IsPortrait(),
                                   page.right - page.left, page.bottom - page.top),
                  1);
        CellRect c = cells.at(size_t(i));
        return {page.left + c.x, page.top + c.y, c.width, c.height};
    }
    // Hides the base class's host_, which is the template folder. PickerModel's own methods still
    // use the folder, so both are cleaned up.
    HWND host_ = nullptr;
    std::unique_ptr<TemplatePreviewWnd> preview_;
};

TEST_F(Preview, TallCellsTakeTheWidePictureTurnedAndAPressAsksForThePicker) {
    preview_ = std::make_unique<TemplatePreviewWnd>(model_.get());
    RECT r = {10, 10, 170, 170};
    ASSERT_TRUE(preview_->CreatePreview(host_, &r));
    preview_->SetCommandTarget(host_);
    // The tall state is the wide one turned clockwise: its blue column is the top row.
    HGLOBAL tall = TheSkinStateTable().Find(kTemplateImageEntry, 1);
    ASSERT_TRUE(tall);
    EXPECT_EQ(PixelAt(tall, 10, 0), RGB(0, 0, 200));
    EXPECT_EQ(PixelAt(tall, 10, 29), RGB(200, 0, 0));

    ASSERT_EQ(model_->GetLayoutCount(), 7);
    model_->SelectLayout(1);  // 2 up: wide cells on the upright page
    ASSERT_EQ(model_->GetCurrentLayout(), 1);
    preview_->Refresh(1);
    ASSERT_TRUE(preview_->GetImage());
    RECT page = preview_->PageRect();
    EXPECT_LT(page.right - page.left, page.bottom - page.top);
    for (int i = 0; i < 2; ++i) {
        CellRect c = Cell(i);
        EXPECT_EQ(PixelAt(preview_->GetImage(), c.x + c.width / 2, c.y + c.height / 2), RGB(200, 0, 0)) << i;
        // A tenth of the picture's width is blue, so the cell's left edge is blue when the picture
        // is drawn unturned.
        EXPECT_EQ(PixelAt(preview_->GetImage(), c.x, c.y + c.height / 2), RGB(0, 0, 200)) << i;
    }

    ASSERT_EQ(model_->SetOrientation(0), 1);
    ASSERT_EQ(model_->IsPortrait(), 0);
    preview_->Refresh(1);
    // The page rectangle changes with the orientation, so it is read again after the refresh.
    page = preview_->PageRect();
    EXPECT_GT(page.right - page.left, page.bottom - page.top);
    for (int i = 0; i < 2; ++i) {
        CellRect c = Cell(i);
        EXPECT_GT(c.height, c.width) << "turned cells are tall";
        EXPECT_EQ(PixelAt(preview_->GetImage(), c.x + c.width / 2, c.y), RGB(0, 0, 200)) << i;
        EXPECT_EQ(PixelAt(preview_->GetImage(), c.x + c.width / 2, c.y + c.height / 2), RGB(200, 0, 0)) << i;
    }

    // No messages are pumped after this, so the command has to reach the host before SendMessageA
    // returns. Comparing the whole list also rules out a second command.
    SendMessageA(preview_->GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(g_commands, std::vector<int>{kCmdLayoutPicker});
}

}  // namespace
}  // namespace print
