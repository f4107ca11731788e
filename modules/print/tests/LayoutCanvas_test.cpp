// The layout canvas headless: slot tables after each step of adding,
// copying, filling, deleting and rotating; low-resolution flags; preview
// pixels; photos handed over in memory; the window's menu, keys and drops.
#include <gtest/gtest.h>

#include "CupsFixture.h"
#include "LayoutCanvas.h"
#include "PrintBitmap.h"
#include "PrinterModel.h"

#include "editing/EditDocument.h"
#include "orlo/OrloDLL.h"
#include "support/ModuleShell.h"
#include "win32/dragdrop.h"
#include "win32/headless_input.h"
#include "win32/sync.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace print {
namespace {

namespace fs = std::filesystem;
namespace headless = lh::win32::headless;

// Puts the host path on drive Z: and turns its slashes round, so /tmp/x/a.bmp becomes
// Z:\tmp\x\a.bmp. The host path has to be absolute, or the result is relative to the drive's
// current folder.
std::string WindowsPath(const fs::path& host) {
    std::string path = "Z:" + host.string();
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// A letter page (5100 x 6600 print units) with one group of across x down cells.
void Grid(PaperLayout* layout, int across, int down, int width, int height) {
    ResetLayout(layout);
    layout->paperWidth = 5100;
    layout->paperHeight = 6600;
    // The pitch is the cell size plus 60, so neighbours stand 60 units apart. With 2 x 2 cells of
    // 2000 x 2800 the columns start at 300 and 2360 and the grid ends at 4360 x 5960, inside the
    // page.
    AppendGroup(layout, {300, 300, width, height, width + 60, height + 60, across, down});
    layout->photosPerPage = across * down;
}

// Fixture that drives a canvas without a window. The default grid has four cells, so slots 0 to 3
// are the first page and slot 4 opens the second; tests that need another page shape call UseGrid
// before adding photos.
class Canvas : public testing::Test {
protected:
    void SetUp() override {
        // Called before the printer model is built, so that the model is made under this setting.
        spoolertest::useNoCups();
        std::string pattern = (fs::temp_directory_path() / "print_canvas_XXXXXX").string();
        // mkdtemp writes the folder's real name over the X's in place, so dir_ can be taken from
        // the string only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        model_ = std::make_unique<PrinterModel>(nullptr, "Generic");
        canvas_ = std::make_unique<LayoutCanvas>(model_.get(), PrintOptions{});
        UseGrid(2, 2, 2000, 2800);
    }
    void TearDown() override {
        // Resetting an empty pointer does nothing, so a test or a derived TearDown may already
        // have ended the canvas.
        canvas_.reset();
        fs::remove_all(dir_);
    }
    void UseGrid(int across, int down, int width, int height) {
        PaperLayout layout;
        Grid(&layout, across, down, width, height);
        canvas_->ApplyLayout(&layout);
    }
    // A BMP of one colour.
    std::string Photo(const std::string& name, int w = 60, int h = 40, COLORREF colour = RGB(200, 40, 20)) {
        HGLOBAL dib = OrloDibNew(w, h, 24, 0, colour);
        std::string path = WindowsPath(dir_ / (name + ".bmp"));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // cannot stand in a function that returns a string.
        EXPECT_TRUE(OrloDumpBmpFile(path.c_str(), dib, 0));
        // The bitmap in memory has done its work once the file is written; callers get just the
        // path.
        GlobalFree(dib);
        return path;
    }
    // The slot table as names: "a" a primary, "a*" a fill copy, "-" empty.
    std::vector<std::string> Slots(int count) const {
        std::vector<std::string> out;
        for (int s = 0; s < count; ++s) {
            const CellSlot& slot = canvas_->Slot(s);
            // A negative photo number marks an empty slot, so the path is not asked for there.
            if (slot.photo < 0) {
                out.push_back("-");
                continue;
            }
            std::string name = fs::path(canvas_->SlotPath(s)).filename().string();
            name = name.substr(name.rfind('\\') + 1);
            name = name.substr(0, name.find('.'));
            // A fill copy carries the number of its source in fillSource; a placed photo has a
            // negative value there.
            out.push_back(slot.fillSource >= 0 ? name + "*" : name);
        }
        return out;
    }
    using V = std::vector<std::string>;
    fs::path dir_;
    std::unique_ptr<PrinterModel> model_;
    // Built on a raw pointer to the model. Members are destroyed in reverse order, so it must stay
    // declared after model_ to go first.
    std::unique_ptr<LayoutCanvas> canvas_;
};

TEST_F(Canvas, APlacedPhotoIsRefusedWithoutDuplicatesAndCopiedRightAfterItWithThem) {
    std::string a = Photo("a"), b = Photo("b"), c = Photo("c");
    for (const std::string& p : {a, b, c})
        ASSERT_EQ(canvas_->AddPhoto(p.c_str(), 0, 0, nullptr, -1), 1);
    EXPECT_EQ(Slots(5), (V{"a", "b", "c", "-", "-"}));
    // The second argument says whether duplicates are allowed. With 0 a photo that is already
    // placed returns 0 and the table stays as it was.
    EXPECT_EQ(canvas_->AddPhoto(b.c_str(), 0, 0, nullptr, -1), 0);
    EXPECT_EQ(Slots(5), (V{"a", "b", "c", "-", "-"}));
    // With 1 the copy goes in behind the existing b at slot 1, and c moves from slot 2 to slot 3.
    EXPECT_EQ(canvas_->AddPhoto(b.c_str(), 1, 0, nullptr, -1), 1);
    EXPECT_EQ(Slots(5), (V{"a", "b", "b", "c", "-"}));
    EXPECT_EQ(canvas_->RunLength(1), 2);
    EXPECT_EQ(canvas_->Photo(canvas_->Slot(1).photo).useCount, 2) << "one pool record for both cells";
    // Counts occupied cells, not different files: a, b, b and c make 4, which exactly fill the one
    // page.
    EXPECT_EQ(canvas_->CountPhotos(), 4);
    EXPECT_EQ(canvas_->PageCount(), 1);
    // The badge's minus takes the last copy of the run.
    EXPECT_EQ(canvas_->RemoveCopy(1), 1);
    EXPECT_EQ(Slots(5), (V{"a", "b", "c", "-", "-"}));

    // A path that does not fit the record is left out, not cut; a missing file is not added.
    std::string longPath = WindowsPath(dir_) + "\\" + std::string(260, 'x') + ".bmp";
    EXPECT_EQ(canvas_->AddPhoto(longPath.c_str(), 1, 0, nullptr, -1), 0);
    // Answers OK to whatever prompt comes up during the call, so that nothing waits for a user.
    headless::setAnswerHook([](const headless::PromptCall&) { return IDOK; });
    // The return value is 1 although nothing is placed, so it does not prove that a photo was
    // added; the slot table checked below does.
    EXPECT_EQ(canvas_->AddPhoto(WindowsPath(dir_ / "missing.bmp").c_str(), 1, 0, nullptr, -1), 1);
    headless::setAnswerHook({});
    EXPECT_EQ(Slots(5), (V{"a", "b", "c", "-", "-"}));
}

TEST_F(Canvas, TheCanvasHoldsAtMost999Cells) {
    std::string a = Photo("a");
    // One cell a page makes slots, pages and copies the same number, so the limit can be read from
    // each of them.
    UseGrid(1, 1, 4000, 5000);
    ASSERT_EQ(canvas_->AddPhoto(a.c_str(), 1, 0, nullptr, -1), 1);
    // Starts at 1 because the first photo is already placed; the loop brings the total to
    // kMaxSlots.
    for (int i = 1; i < kMaxSlots; ++i)
        ASSERT_EQ(canvas_->AddPhoto(a.c_str(), 1, 0, nullptr, -1), 1) << i;
    EXPECT_EQ(canvas_->AddPhoto(a.c_str(), 1, 0, nullptr, -1), 0) << "slot 998 is the last";
    // The limit holds for a photo that is new to the canvas as well as for another copy.
    EXPECT_EQ(canvas_->AddPhoto(Photo("b").c_str(), 1, 0, nullptr, -1), 0);
    EXPECT_EQ(canvas_->PageCount(), kMaxSlots);
    EXPECT_EQ(canvas_->RunLength(0), kMaxSlots);
}

TEST_F(Canvas, FillsRepeatThePhotosInTurnOrOnePhoto) {
    std::vector<std::string> photos;
    for (const char* n : {"a", "b", "c", "d", "e", "f"})
        photos.push_back(Photo(n));
    for (const std::string& p : photos)
        canvas_->AddPhoto(p.c_str(), 0, 0, nullptr, -1);
    // Six photos on pages of four leave slots 6 and 7 free. Mode 2 goes through the photos in
    // order from the first, which gives a and b.
    canvas_->SetFillMode(2, -1);
    EXPECT_EQ(Slots(8), (V{"a", "b", "c", "d", "e", "f", "a*", "b*"}));
    EXPECT_EQ(canvas_->Slot(6).fillSource, 0);
    EXPECT_EQ(canvas_->Slot(7).fillSource, 1);
    EXPECT_EQ(canvas_->CountPhotos(), 6) << "fill copies are not photos";
    // A run of copies counts once as a source.
    canvas_->AddPhoto(photos[0].c_str(), 1, 0, nullptr, -1);
    EXPECT_EQ(Slots(8), (V{"a", "a", "b", "c", "d", "e", "f", "a*"}));
    // In mode 1 the second argument is a slot number, not a count of different photos: slot 3
    // holds c here, while the fourth different photo would be d.
    canvas_->SetFillMode(1, 3);
    EXPECT_EQ(Slots(8), (V{"a", "a", "b", "c", "d", "e", "f", "c*"}));
    // Mode 0 takes the fill copies out again and leaves the placed photos where they are.
    canvas_->SetFillMode(0, -1);
    EXPECT_EQ(Slots(8), (V{"a", "a", "b", "c", "d", "e", "f", "-"}));
}

TEST_F(Canvas, OnePhotoPerPageSpacesThePhotosAndFillsEachPageWithItsOwn) {
    UseGrid(1, 2, 4000, 2800);
    for (const char* n : {"a", "b", "c"})
        canvas_->AddPhoto(Photo(n).c_str(), 0, 0, nullptr, -1);
    // Turning distinct photos off also switches the fill mode to 2. On pages of two cells the
    // photos move to slots 0, 2 and 4, and the second cell of each page repeats the page's own
    // photo.
    canvas_->SetDistinctPhotos(0);
    EXPECT_EQ(canvas_->FillMode(), 2);
    EXPECT_EQ(Slots(7), (V{"a", "a*", "b", "b*", "c", "c*", "-"}));
    EXPECT_EQ(canvas_->PageCount(), 3);
    CanvasItem item;
    // Index 1 gives b although slot 1 shows a fill copy of a, so GetItem does not count slots.
    ASSERT_EQ(canvas_->GetItem(1, &item), 1);
    EXPECT_NE(std::string(item.path).find("b.bmp"), std::string::npos);
    // Another photo takes the next page; back to distinct photos they close up.
    canvas_->AddPhoto(Photo("d").c_str(), 0, 0, nullptr, -1);
    EXPECT_EQ(Slots(8), (V{"a", "a*", "b", "b*", "c", "c*", "d", "d*"}));
    canvas_->SetDistinctPhotos(1);
    EXPECT_EQ(Slots(5), (V{"a", "b", "c", "d", "-"}));
    // Four photos at two a page need two pages once the repeats are gone.
    EXPECT_EQ(canvas_->PageCount(), 2);
}

TEST_F(Canvas, DeletingClosesUpAndTheLastPhotoLeavesOneEmptyPage) {
    std::string a = Photo("a");
    canvas_->AddPhoto(a.c_str(), 0, 0, nullptr, -1);
    // Works on the current cell, which after a single add is the cell of that photo.
    canvas_->Delete();
    EXPECT_EQ(canvas_->PageCount(), 1);
    EXPECT_EQ(canvas_->AllPagesEmpty(), 1);
    canvas_->Delete();  // nothing on an empty cell
    EXPECT_EQ(canvas_->PageCount(), 1);

    for (const char* n : {"a", "b", "c", "d", "e"})
        canvas_->AddPhoto(Photo(n).c_str(), 0, 0, nullptr, -1);
    EXPECT_EQ(canvas_->PageCount(), 2);
    // Five photos reach onto a second page, so the first page is chosen before the cell. Without a
    // window the change takes effect at once, and the Delete below hits slot 1, which holds b.
    canvas_->SelectPage(0);
    canvas_->SelectCell(1);
    canvas_->Delete();
    EXPECT_EQ(Slots(5), (V{"a", "c", "d", "e", "-"}));
    // The four photos left fit one page, so the second page goes away with the delete.
    EXPECT_EQ(canvas_->PageCount(), 1);
    // Cut takes it away, paste puts it at the end.
    canvas_->SelectCell(0);
    canvas_->Cut();
    EXPECT_EQ(Slots(4), (V{"c", "d", "e", "-"}));
    // The cut photo is no longer placed, so the rule of inserting behind an existing copy does not
    // apply and it goes into the first free slot.
    canvas_->Paste();
    EXPECT_EQ(Slots(4), (V{"c", "d", "e", "a"}));
    // Pasting a photo that is placed inserts a copy after it.
    canvas_->Paste();
    EXPECT_EQ(Slots(6), (V{"c", "d", "e", "a", "a", "-"}));
    EXPECT_EQ(canvas_->PageCount(), 2);
}

TEST_F(Canvas, RotatingTurnsEveryCellOfTheGroupThatShowsThePhoto) {
    std::string a = Photo("a"), b = Photo("b");
    canvas_->AddPhoto(a.c_str(), 0, 0, nullptr, -1);
    canvas_->AddPhoto(a.c_str(), 1, 0, nullptr, -1);
    canvas_->AddPhoto(b.c_str(), 0, 0, nullptr, -1);
    // Fills from slot 0, so the free fourth cell becomes a copy of a and belongs to the group that
    // is turned below.
    canvas_->SetFillMode(1, 0);
    EXPECT_EQ(Slots(4), (V{"a", "a", "b", "a*"}));
    canvas_->SelectCell(0);
    canvas_->Rotate();
    EXPECT_EQ(canvas_->Slot(0).rotation, 90);
    EXPECT_EQ(canvas_->Slot(1).rotation, 90);
    EXPECT_EQ(canvas_->Slot(3).rotation, 90);
    // The photo b stands between cells of the group and keeps its own angle.
    EXPECT_EQ(canvas_->Slot(2).rotation, 0);
    // Three more quarter turns after the first make 360 degrees, which is stored as 0 again.
    for (int i = 0; i < 3; ++i)
        canvas_->Rotate();
    EXPECT_EQ(canvas_->Slot(1).rotation, 0);
    // A fill copy is not rotated on its own.
    canvas_->SelectCell(3);
    // With a fill copy selected the call changes nothing: the angle stays 0 instead of becoming
    // 90.
    canvas_->Rotate();
    EXPECT_EQ(canvas_->Slot(3).rotation, 0);
}

TEST_F(Canvas, ASmallPhotoIsFlaggedAndActualSizeShowsItAtTheDpiOption) {
    // A 4 x 6 inch cell; the photo is turned to it by auto-rotate.
    UseGrid(1, 1, 2400, 3600);
    canvas_->AddPhoto(Photo("small", 640, 480).c_str(), 0, 0, nullptr, -1);
    // Turned, the 640 x 480 photo has 480 pixels for 4 inches and 640 for 6, which is 120 and
    // about 107 pixels an inch.
    EXPECT_EQ(canvas_->Slot(0).lowRes, 1);
    canvas_->SetActualSize(1);
    const CellSlot& s = canvas_->Slot(0);
    // At actual size the photo shrinks until it has 180 pixels an inch, so the flag goes away
    // without a change to the photo.
    EXPECT_EQ(s.lowRes, 0);
    int w = 0, h = 0;
    ASSERT_NE(s.cellPreview, nullptr);
    OrloDibGetSize(s.cellPreview, &w, &h);
    // There are 600 print units to an inch; the preview width over the reference width turns them
    // into preview pixels.
    double perInch = 600.0 * canvas_->PreviewPage().cx / canvas_->ReferenceSize().cx;
    EXPECT_NEAR(w, 480.0 / 180 * perInch, 1.0) << "2.67 inches wide, turned";
    EXPECT_NEAR(h, 640.0 / 180 * perInch, 1.0) << "3.56 inches high";
    // A photo with pixels enough is never flagged.
    canvas_->SetActualSize(0);
    // At full cell size 1200 x 800 comes to 200 pixels an inch both ways, 800 over 4 and 1200 over
    // 6.
    canvas_->AddPhoto(Photo("big", 1200, 800).c_str(), 0, 0, nullptr, -1);
    EXPECT_EQ(canvas_->Slot(1).lowRes, 0);
}

TEST_F(Canvas, PreviewPixels) {
    // The view is the page plus 8 pixels on each side: 408 + 16 = 424 and 528 + 16 = 544. That is
    // 5100 x 0.08 and 6600 x 0.08.
    canvas_->SetViewRect({0, 0, 424, 544});  // page 408 x 528: 0.08 preview pixels per print unit
    canvas_->AddPhoto(Photo("red", 60, 80, RGB(200, 0, 0)).c_str(), 0, 0, nullptr, -1);
    canvas_->SetFillMode(1, 0);
    // Selects a fill copy on purpose, so that the outline and the opacity can be checked on the
    // same cell.
    canvas_->SelectCell(1);
    SIZE page = canvas_->PreviewPage();
    ASSERT_EQ(page.cx, 408);
    int w = page.cx + 16, h = page.cy + 16;
    // The negative height stores the rows from the top down, so pixel (x, y) is at y * w + x. At
    // 32 bits a pixel the rows need no padding.
    BITMAPINFOHEADER bi = {sizeof bi, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(bm);
    HGDIOBJ old = SelectObject(dc, bm);
    // Reads a pixel as 0xRRGGBB and masks off the top byte. A COLORREF has red in the low byte, so
    // RGB(200, 0, 0) is compared as 0xC80000.
    auto at = [&](int x, int y) { return static_cast<uint32_t*>(bits)[y * w + x] & 0xFFFFFF; };
    auto centre = [&](int cell) {
        // Preview cells are measured from the page's corner; the 8 added below is the margin round
        // the page.
        const CellRect& r = canvas_->PreviewCells()[size_t(cell)];
        return at(8 + r.x + r.width / 2, 8 + r.y + r.height / 2);
    };
    canvas_->PaintTo(dc);
    // GDI may hold drawing calls back in a batch, so they must be flushed before the bits are read
    // directly.
    GdiFlush();
    const auto& cells = canvas_->PreviewCells();
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(at(8 + 2, 8 + 2), 0xFFFFFFu) << "white page";
    EXPECT_EQ(centre(0), 0xC80000u) << "the photo";
    EXPECT_EQ(centre(1), 0xC80000u) << "a fill copy is opaque while the mouse is away";
    const CellRect& selected = cells[1];
    EXPECT_EQ(at(8 + selected.x, 8 + selected.y + 5), 0u) << "the selected cell's black outline";
    canvas_->SetFillMode(0, -1);
    canvas_->PaintTo(dc);
    GdiFlush();
    const CellRect& empty = cells[2];
    EXPECT_EQ(at(8 + empty.x, 8 + empty.y + 5), 0xB2B2B2u) << "an empty cell's outline";
    EXPECT_EQ(centre(2), 0xFFFFFFu);
    canvas_->SetFillMode(1, 0);
    // The mouse state changes how fill copies are drawn, so the canvas has to be painted again
    // before the pixels are read.
    canvas_->SetHover(1);
    canvas_->PaintTo(dc);
    GdiFlush();
    // 130 of 255 photo over white: 200 * 130/255 + 255 * 125/255.
    uint32_t blended = centre(1);
    // Red is 102 + 125 = 227, or E3. Green and blue get nothing from the photo and keep the
    // white's 125, or 7D. The tolerance of 2 allows for rounding.
    EXPECT_TRUE(spoolertest::near(blended, 0xE37D7D, 2)) << std::hex << blended;
    EXPECT_EQ(centre(0), 0xC80000u) << "primaries stay opaque";
    canvas_->SetHover(0);
    // A bitmap cannot be deleted properly while a device context has it selected, so the old one
    // goes back first.
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
}

TEST_F(Canvas, PhotosHandedOverInMemoryAreTakenWithoutFreeingTheRecord) {
    // Records as the enhance module hands them over: a path, the layered image, the steps.
    std::vector<EditDocument*> items;
    std::vector<HGLOBAL> images;
    for (auto [name, colour] : {std::pair{"one.jpg", RGB(0, 0, 200)}, std::pair{"two.jpg", RGB(0, 150, 0)}}) {
        auto* d = new EditDocument();
        lstrcpynA(d->path, WindowsPath(dir_ / name).c_str(), MAX_PATH);  // no file behind it
        d->image = OrloDibConvertToImage(OrloDibNew(80, 60, 24, 0, colour));
        d->hasPim = 1;
        // Keeps the handles aside, so that the end of the test can tell whether the canvas
        // replaced one of them.
        images.push_back(d->image);
        items.push_back(d);
    }
    // The canvas gets a pointer to the vector, so the vector and its records have to outlive their
    // use by the canvas.
    canvas_->SetHandOverItems(&items);
    EXPECT_EQ(canvas_->AddHandOver(1), 2);
    EXPECT_EQ(Slots(3), (V{"one", "two", "-"}));
    EXPECT_EQ(canvas_->CurrentCell(), 1) << "the record's current photo is current";
    const PhotoRecord& r = canvas_->Photo(canvas_->Slot(0).photo);
    EXPECT_EQ(r.inMemory, 1);
    EXPECT_EQ(r.pim, 1);
    EXPECT_EQ(r.width, 80);
    HGLOBAL loaded = canvas_->LoadPhotoForPrint(1, 800, 600, 0);
    ASSERT_TRUE(loaded);
    auto* info = static_cast<BITMAPINFOHEADER*>(GlobalLock(loaded));
    const BYTE* px = DibBitsPtr(info);
    // Pixels of a 24-bit DIB are stored blue, green, red, so index 1 is green. The other record's
    // colour has no green, so 150 also shows that the second image was loaded.
    EXPECT_EQ(px[1], 150) << "printed from the image in memory";
    GlobalUnlock(loaded);
    GlobalFree(loaded);
    // Ends the canvas before the records are looked at and freed; the owner's cleanup below then
    // runs on records nobody else uses.
    canvas_.reset();
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->image, images[i]) << "the owner frees the items";
        OrloImageDelete(items[i]->image);
        delete items[i];
    }
}

// ---- The window ----------------------------------------------------------------------

void Pump() {
    MSG msg;
    // PeekMessageA returns at once when the queue is empty, where GetMessageA would wait, so the
    // loop handles what is pending and ends.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Adds a host window, the resource library and simulated input to the Canvas fixture. Setup goes
// from resources to host to canvas window, and teardown takes the canvas away first.
class CanvasWindow : public Canvas {
protected:
    void SetUp() override {
        Canvas::SetUp();
        // Input state is shared between tests, so a key or button left down by an earlier one is
        // cleared here.
        headless::resetInputState();
        // The canvas's menu and texts come from the module's resource library.
        res_ = LoadLibraryA("Z:" PRINTRES_PATH);
        ASSERT_TRUE(res_);
        // Has to be set before CreateCanvas, because the canvas takes its texts from this library.
        ResLibrary::SetInstance(res_);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "CanvasTestHost";
        // When several window tests run in one process the class exists from the second on and
        // this call fails. The result is not read, as CreateWindowExA finds the class by name.
        RegisterClassA(&wc);
        host_ = CreateWindowExA(0, "CanvasTestHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 700,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(host_);
        // The rectangle measures 424 x 544, the same view as in the pixel test.
        ASSERT_TRUE(canvas_->CreateCanvas(host_, {10, 10, 434, 554}));
        Pump();
    }
    void TearDown() override {
        // The hook may hold references to locals of the test body that has ended, so it is cleared
        // before the windows go.
        headless::setAnswerHook({});
        canvas_.reset();
        DestroyWindow(host_);
        ResLibrary::SetInstance(nullptr);
        FreeLibrary(res_);
        Canvas::TearDown();
    }
    POINT CellCentre(int cell) {
        const CellRect& r = canvas_->PreviewCells()[size_t(cell)];
        POINT p = {8 + r.x + r.width / 2, 8 + r.y + r.height / 2};
        // Input is sent in screen coordinates, while the sum above is relative to the canvas
        // window.
        ClientToScreen(canvas_->GetHwnd(), &p);
        return p;
    }
    HWND host_ = nullptr;
    HMODULE res_ = nullptr;
};

TEST_F(CanvasWindow, MenuCopyThenCtrlVMakesACopyAndAHeldKeyPastesOnce) {
    canvas_->AddPhoto(Photo("a").c_str(), 0, 0, nullptr, -1);
    canvas_->AddPhoto(Photo("b").c_str(), 0, 0, nullptr, -1);
    std::string items;
    headless::setAnswerHook([&](const headless::PromptCall& call) {
        items = call.text;
        // For a menu the answer is the command to choose; other prompts get 0.
        return call.kind == headless::PromptKind::Menu ? kCmdCopy : 0;
    });
    POINT p = CellCentre(0);
    headless::click(p.x, p.y, headless::MouseButton::Right);
    Pump();
    EXPECT_EQ(canvas_->ClipboardHasPhoto(), 1);
    EXPECT_NE(items.find("Copy"), std::string::npos) << items;
    headless::mouseMove(p.x, p.y);
    headless::click(p.x, p.y);
    Pump();
    // The held key's rule reads the clock: stood still, a loaded machine lets
    // no time pass between the two presses.
    lh::win32::useVirtualClock(true);
    // The destructor puts the real clock back however the test body is left, including an early
    // return from a failed ASSERT.
    struct ClockBack {
        ~ClockBack() { lh::win32::useVirtualClock(false); }
    } clockBack;
    // Control stays down over the three presses of V, so each of them is a paste.
    headless::keyDown(VK_CONTROL);
    headless::keyPress('V');
    Pump();
    EXPECT_EQ(Slots(4), (V{"a", "a", "b", "-"}));
    headless::keyPress('V');  // within 100 ms of the last paste
    Pump();
    EXPECT_EQ(Slots(4), (V{"a", "a", "b", "-"}));
    // At 100 ms after the last paste the next press counts again.
    lh::win32::advanceVirtualClock(100);
    headless::keyPress('V');
    Pump();
    headless::keyUp(VK_CONTROL);
    Pump();
    EXPECT_EQ(Slots(4), (V{"a", "a", "a", "b"}));
    EXPECT_EQ(canvas_->RunLength(0), 3) << "the copy badge's number";
}

// Global because a window procedure is a plain function and cannot capture a test's variables.
std::vector<std::string> g_projects;
LRESULT CALLBACK RecordingHost(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // lParam points at the path text, which is copied into a string while the message is being
    // handled.
    if (msg == kCanvasOpenProject && lParam)
        g_projects.emplace_back(reinterpret_cast<const char*>(lParam));
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST_F(CanvasWindow, DroppedImagesAreAddedAndAProjectGoesToTheParent) {
    // The host's class procedure is DefWindowProcA, which RecordingHost also ends in, so the
    // host's other behaviour is kept.
    SetWindowLongPtrA(host_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingHost));
    g_projects.clear();
    std::string a = Photo("a"), b = Photo("b");
    std::string text = WindowsPath(dir_ / "notes.txt");
    { std::ofstream(dir_ / "notes.txt") << "not a picture"; }
    POINT p = CellCentre(0);
    // The text file between the two images is passed over and does not stop the drop; the result
    // is the window that took it.
    EXPECT_EQ(headless::dropFiles(p.x, p.y, {a, text, a}), canvas_->GetHwnd());
    Pump();
    EXPECT_EQ(Slots(3), (V{"a", "a", "-"})) << "duplicates are allowed in a drop";
    // A print project goes to the parent and ends the drop.
    std::string project = WindowsPath(dir_ / "layout.ppd");
    // The project comes first in the list, so the image b behind it is not added.
    headless::dropFiles(p.x, p.y, {project, b});
    Pump();
    EXPECT_EQ(g_projects, (std::vector<std::string>{project}));
    EXPECT_EQ(Slots(3), (V{"a", "a", "-"}));
}

TEST_F(CanvasWindow, TheNextPageSlidesInOnTheLayersClock) {
    auto slideToTheEnd = [&] {
        // At most 100 steps of 10 ms, one second in all, so a slide that did not end would fail
        // the checks instead of hanging the test.
        for (int i = 0; i < 100 && canvas_->Sliding(); ++i) {
            lh::win32::advanceVirtualClock(10);
            Pump();
        }
    };
    for (const char* n : {"a", "b", "c", "d", "e"})
        canvas_->AddPhoto(Photo(n).c_str(), 0, 0, nullptr, -1);
    // The added photos left another page shown: going back to the first slides
    // too, and the slide must end before the next one is watched.
    canvas_->SelectPage(0);
    Pump();
    slideToTheEnd();
    ASSERT_EQ(canvas_->CurrentPage(), 0);
    canvas_->SelectPage(1);
    EXPECT_NE(canvas_->Sliding(), 0u);
    EXPECT_EQ(canvas_->CurrentPage(), 0) << "the old page shows until the slide ends";
    slideToTheEnd();
    EXPECT_EQ(canvas_->Sliding(), 0u);
    EXPECT_EQ(canvas_->CurrentPage(), 1);
    // Cells are counted within the shown page: e is in slot 4, which is cell 0 of the second page.
    EXPECT_EQ(canvas_->CurrentCell(), 0);
}

}  // namespace
}  // namespace print
