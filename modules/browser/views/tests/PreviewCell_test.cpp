// The thumbnail cells: their box, the pixels they paint (thumbnail, shadow,
// selection band, focus frame), the hover tip and its texts, and the
// print-matching test.
#include "ViewsFixture.h"

#include "FlatPng.h"

#include "commons/SharedObjectIds.h"
#include "support/ModuleShell.h"
#include "shell/BrowserIds.h"
#include "views/PreviewCell.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace views_test {

namespace {

using namespace browser;

using PreviewCellTest = PhotoAreaFixture;

COLORREF cellPixel(PreviewCell* cell, int x, int y) {
    HDC dc = GetDC(cell->GetHwnd());
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(cell->GetHwnd(), dc);
    return c;
}

void paint(PreviewCell* cell) {
    InvalidateRect(cell->GetHwnd(), nullptr, FALSE);
    UpdateWindow(cell->GetHwnd());
}

struct TipCall {
    unsigned long message;
    std::string text;
};
std::vector<TipCall> g_tips;
long recordTips(long object, unsigned long message, unsigned long, long w, long) {
    if (object == SOBJID_SCREENTIPS)
        g_tips.push_back({message, message == 1 && w ? reinterpret_cast<const char*>(w) : ""});
    return 0;
}

TEST_F(PreviewCellTest, AnEightyBySixtyThumbnailIsCentredInAHundredByNinetyCell) {
    // Cells of 90 x 70 give 4:3 photos thumbnails of 80 x 60; one more cell of 100 x 90 shows the first.
    MakeView(3, 90, 70, RECT{220, 40, 820, 240});
    Open(PhotoFolder("colours", 6, 160, 120));
    int w = 0, h = 0;
    List()->GetItemThumbBox(0, &w, &h);
    ASSERT_EQ(w, 80);
    ASSERT_EQ(h, 60);
    PreviewCell cell;
    RECT at = {300, 0, 400, 90};
    ASSERT_NE(cell.PictureWnd::Create(Album()->GetHwnd(), &at, nullptr, 0), nullptr);
    RECT client = {0, 0, 100, 90};
    cell.SetBackground(cell.GetBackgroundPart(&client));
    cell.ShowItem(0);
    const RECT box = cell.ThumbBox();
    EXPECT_EQ(box.left, 9);
    EXPECT_EQ(box.top, 14);
    EXPECT_EQ(box.right, 90);
    EXPECT_EQ(box.bottom, 75);
    EXPECT_TRUE(IsWindowVisible(cell.GetHwnd()));
    // Hit tests take the grid's coordinates and answer only inside the box.
    EXPECT_EQ(cell.HitTest(300 + 50, 40), 1);
    EXPECT_EQ(cell.HitTest(300 + 5, 40), 0);
    EXPECT_EQ(cell.HitTest(300 + 50, 80), 0);
}

TEST_F(PreviewCellTest, CellsPaintThumbnailShadowBandAndFocusFrame) {
    MakeView(3, 80, 80, RECT{220, 40, 220 + 600, 40 + 175});
    Open(PhotoFolder("colours", 6, 160, 120));
    ASSERT_EQ(Album()->CountVisibleCells(), 6);
    for (int i : {0, 3, 5}) {
        SCOPED_TRACE(i);
        PreviewCell* cell = Album()->Cell(i);
        paint(cell);
        const RECT b = cell->ThumbBox();
        const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
        EXPECT_PRED3(Near, cellPixel(cell, cx, cy), PhotoColour(i), kJpegTolerance);
        EXPECT_EQ(cellPixel(cell, 1, 1), RGB(255, 255, 255));  // the screen's white behind the cell
        // The shadow darkens the background just right of the box, not the far corner.
        const COLORREF shade = cellPixel(cell, b.right + 2, cy);
        EXPECT_LT(GetRValue(shade), 255);
        EXPECT_EQ(cellPixel(cell, 79, 1), RGB(255, 255, 255));
    }

    // Selecting draws the band over the lower edge; deselecting takes it away again.
    PreviewCell* cell = Album()->Cell(2);
    const RECT b = cell->ThumbBox();
    const POINT inBand = {b.left + 40, b.bottom - 3};
    EXPECT_PRED3(Near, cellPixel(cell, inBand.x, inBand.y), PhotoColour(2), kJpegTolerance);
    SelectOnly({2});
    const COLORREF photo = PhotoColour(2), band = RGB(0x2F, 0x7F, 0xD0);
    auto mix = [](int a, int b) { return (a * 190 + b * 66) / 256; };
    const COLORREF banded = RGB(mix(GetRValue(band), GetRValue(photo)), mix(GetGValue(band), GetGValue(photo)),
                                mix(GetBValue(band), GetBValue(photo)));
    // The band's mask (190 of 256) mixes its colour over the photo's, rounded once more.
    EXPECT_PRED3(Near, cellPixel(cell, inBand.x, inBand.y), banded, kJpegTolerance + 2);
    EXPECT_PRED3(Near, cellPixel(cell, (b.left + b.right) / 2, b.top + 10), photo, kJpegTolerance);  // above the band
    SelectOnly({});
    EXPECT_PRED3(Near, cellPixel(cell, inBand.x, inBand.y), photo, kJpegTolerance);

    // With the keyboard focus on the grid the current item's frame turns blue.
    const COLORREF focus = RGB(0x58, 0x60, 0xFF);
    List()->currentIndex = 4;
    SetFocus(Album()->GetHwnd());
    Album()->UpdateCellStates();
    PreviewCell* current = Album()->Cell(4);
    paint(current);
    const RECT cb = current->ThumbBox();
    const int mid = (cb.top + cb.bottom) / 2;
    auto frameHas = [&](PreviewCell* c, COLORREF colour) {
        for (int x = c->ThumbBox().left - 1; x <= c->ThumbBox().left + 1; ++x)
            if (cellPixel(c, x, mid) == colour)
                return true;
        return false;
    };
    EXPECT_TRUE(frameHas(current, focus));
    EXPECT_FALSE(frameHas(Album()->Cell(3), focus));
    SetFocus(nullptr);
    EXPECT_FALSE(frameHas(current, focus));
}

TEST_F(PreviewCellTest, TheScanHandsEachCellItsThumbnailAsItIsLoaded) {
    // The scan's relayout makes the cells before any thumbnail is loaded; each
    // one then gets its item by 2050 and 2048 from the scan thread, and paints it.
    MakeView(3, 80, 80, RECT{220, 40, 220 + 600, 40 + 175});
    views->SetFolder(WindowsPath(PhotoFolder("colours", 6, 160, 120)).c_str());
    const ULONGLONG start = GetTickCount64();
    while (List()->IsScanning() && GetTickCount64() - start < 60000)
        Pump(5);
    Pump();
    ASSERT_EQ(Album()->CellCount(), 6);
    EXPECT_EQ(Album()->CountVisibleCells(), 6);
    for (int i = 0; i < 6; ++i) {
        PreviewCell* cell = Album()->Cell(i);
        EXPECT_EQ(cell->ItemIndex(), i);
        paint(cell);
        const RECT b = cell->ThumbBox();
        EXPECT_PRED3(Near, cellPixel(cell, (b.left + b.right) / 2, (b.top + b.bottom) / 2), PhotoColour(i), kJpegTolerance);
    }
    // A late notice for an item the cell no longer holds (the page moved on) changes nothing.
    SendMessageA(Album()->Cell(1)->GetHwnd(), PhotoList::kMsgSetCell, 4, 0);
    EXPECT_EQ(Album()->Cell(1)->ItemIndex(), 1);
}

TEST_F(PreviewCellTest, APhotoAboveThePixelLimitShowsItsThumbnailAndThePhotoViewNamesItsSize) {
    using namespace lh::win32::headless;
    fs::path folder = fs::path(std::getenv("LH_SANDBOX")) / "photos" / "huge";
    fs::create_directories(folder);
    ASSERT_TRUE(orlo::test::writeFlatPng(folder / "huge.png", 12000, 12000, 0x3080C0));
    MakeView(3, 80, 80, RECT{220, 40, 220 + 600, 40 + 175});
    Open(folder);
    ASSERT_EQ(Album()->CellCount(), 1);
    int width = 0, height = 0;
    List()->GetItemImageSize(0, &width, &height);
    EXPECT_EQ(width, 12000);
    EXPECT_EQ(height, 12000);
    PreviewCell* cell = Album()->Cell(0);
    paint(cell);
    const RECT b = cell->ThumbBox();
    EXPECT_PRED3(Near, cellPixel(cell, (b.left + b.right) / 2, (b.top + b.bottom) / 2), RGB(0x30, 0x80, 0xC0), 2);

    List()->currentIndex = 0;
    clearPromptCalls();
    EXPECT_EQ(ViewManager::CheckPhotoViewable(1), 1);
    std::vector<PromptCall> calls = promptCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].text.find("12000 x 12000"), std::string::npos) << calls[0].text;
    EXPECT_NE(calls[0].text.find("134217728"), std::string::npos) << calls[0].text;
    char broken[MAX_PATH] = "";
    ResLibrary::LoadString(kStrNotAPhoto, broken, MAX_PATH);
    EXPECT_EQ(calls[0].text.find(broken), std::string::npos);
}

TEST_F(PreviewCellTest, ThePhotoAreaAsAPersonSeesIt) {
    // The skin's photo area below its title strip, twelve photos, two selected, the grid focused.
    MakeView(3, 80, 80, RECT{213, 37, 775, 574});
    Open(PhotoFolder("twelve", 12, 160, 120));
    SelectOnly({2, 7});
    List()->currentIndex = 7;
    SetFocus(Album()->GetHwnd());
    Album()->UpdateCellStates();
    RedrawWindow(screen, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump();
    fs::create_directories(LH_SCREENSHOT_DIR);
    const std::string path = std::string(LH_SCREENSHOT_DIR) + "/photo_area_grid.png";
    EXPECT_TRUE(lh::win32::headless::writeWindowPng(screen, path.c_str()));
}

TEST_F(PreviewCellTest, FileSizesInTheTip) {
    struct Case {
        uint32_t bytes;
        const char* shown;
    } const cases[] = {
        {0, "0 bytes"}, {800, "800 bytes"}, {1023, "1023 bytes"}, {1024, "1 KB"},
        {1536, "1.5 KB"}, {2048, "2 KB"}, {1030, "1.01 KB"}, {10 * 1024 * 1024, "10240 KB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviewCell::FormatFileSize(c.bytes), c.shown) << c.bytes;
    ItemInfo info = {};
    std::snprintf(info.path, sizeof info.path, "%s", "C:\\Trip\\beach.jpg");
    info.fileSize = 1536;
    info.width = 640;
    info.height = 480;
    EXPECT_EQ(PreviewCell::TipText(info), "beach.jpg\n640 X 480 \n1.5 KB");
}

TEST_F(PreviewCellTest, TheTipShowsWhileThePointerIsOverTheCellAndHidesWhenItLeaves) {
    MakeView(3, 80, 80, RECT{220, 40, 220 + 600, 40 + 175});
    fs::path folder = PhotoFolder("colours", 6, 160, 120);
    Open(folder);
    g_tips.clear();
    SetSharedObjectSender(&recordTips);
    PreviewCell* cell = Album()->Cell(1);
    SendMessageA(cell->GetHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(30, 30));
    SendMessageA(cell->GetHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(31, 30));  // still inside: shown once
    ASSERT_EQ(g_tips.size(), 1u);
    EXPECT_EQ(g_tips[0].message, 1u);
    const auto size = fs::file_size(folder / "p001.jpg");
    EXPECT_EQ(g_tips[0].text, "p001.jpg\n160 X 120 \n" + PreviewCell::FormatFileSize(uint32_t(size)));
    EXPECT_EQ(GetCapture(), cell->GetHwnd());
    SendMessageA(cell->GetHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(200, 30));
    EXPECT_NE(GetCapture(), cell->GetHwnd());
    ASSERT_EQ(g_tips.size(), 2u);
    EXPECT_EQ(g_tips[1].message, 2u);
    SetSharedObjectSender(nullptr);
}

TEST_F(PreviewCellTest, PrintMatchingIsTestedOnlyWhenTheMarksAreOn) {
    MakeView(3, 80, 80, RECT{220, 40, 220 + 600, 40 + 175});
    SetCellNoPim(1);
    Open(PhotoFolder("colours", 6, 160, 120));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(List()->GetPrintMatchState(i), -1) << i;
    SetCellNoPim(0);
    EXPECT_NE(TheCellResources().pimMark, nullptr);  // "UI\pim.800" of the skin
    Album()->RebindCells();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(List()->GetPrintMatchState(i), 0) << i;  // plain photos carry no print-matching data
    SetCellNoPim(1);
}

}  // namespace

}  // namespace views_test
