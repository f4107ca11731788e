// The enhance main screen's look in the test host: the pictures drawn into
// the panels' pieces of a host background (hide handles, zoom mark), the
// control panel's caption inks and auto-hide box, the option panels' extent,
// and the strip's thumbnails refreshed when the photos leave the module.
#include "EnhanceHost.h"
#include "TestDocument.h"
#include "dib/PackedDib.h"
#include "support/DibUtils.h"
#include "win32/headless.h"

#include <string>

namespace shell_test {

namespace {

namespace headless = lh::win32::headless;

// The skin generator's ink of frames and arrows, and of the zoom ruler and check marks.
constexpr COLORREF kEdgeInk = RGB(0x24, 0x3B, 0x55);
constexpr COLORREF kRulerInk = RGB(0x3A, 0x4A, 0x5C);
constexpr COLORREF kHostGrey = RGB(250, 250, 250);

// The pixel (x, y) counted from the top of a 24- or 32-bit DIB; CLR_INVALID outside.
COLORREF pixelFromTop(HGLOBAL dib, int x, int y) {
    DibView v(dib);
    if (!v || (v.bitCount != 24 && v.bitCount != 32) || x < 0 || y < 0 || x >= v.width || y >= v.height)
        return CLR_INVALID;
    const BYTE* p = v.rowFromTop(y) + x * (v.bitCount / 8);
    return RGB(p[2], p[1], p[0]);
}

class EnhanceLook : public EnhanceHost {
protected:
    // A flat host picture as large as the main window, handed to the screen.
    void GiveHostBackground() {
        HWND main = director_->GetMainWnd();
        RECT r = {};
        GetWindowRect(main, &r);
        HGLOBAL host = CreateFilledDib(r.right - r.left, r.bottom - r.top, kHostGrey, 0);
        ASSERT_NE(host, nullptr);
        Send(2026, reinterpret_cast<WPARAM>(host), reinterpret_cast<LPARAM>(main));
        GlobalFree(host);
        ASSERT_NE(Main()->Background(), nullptr) << "the screen keeps its piece of the host picture";
    }
    // Pixels of an entry of the control panel as shown on the headless screen, of one colour.
    int inkOf(const char* entry, COLORREF colour) {
        Pump();
        RECT r = Panel()->EntryRect(entry);
        MapWindowPoints(Panel()->GetHwnd(), nullptr, reinterpret_cast<POINT*>(&r), 2);
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += headless::screenPixel(x, y) == colour;
        return n;
    }
};

// Paints every pixel of the first layer of a document red, telling no one.
void paintRedBehindTheBack(HGLOBAL image) {
    testdoc::Doc d(image);
    DibView v(testdoc::Image(d.layer(0)));
    ASSERT_TRUE(v.depth(24));
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x) {
            BYTE* p = v.row(y) + 3 * x;
            p[0] = 0, p[1] = 0, p[2] = 255;
        }
}

// The centre of a strip cell's thumbnail.
COLORREF thumbnailCentre(create::PhotoStrip* strip, int index) {
    HGLOBAL thumb = strip->GetItems()->GetAt(index)->GetThumbnail();
    DibView t(thumb);
    return t ? pixelFromTop(thumb, t.width / 2, t.height / 2) : CLR_INVALID;
}

std::string writePhoto(const char* name, COLORREF fill) {
    std::string host = testing::TempDir() + "elook_" + name;
    HGLOBAL doc = testdoc::NewDocument(40, 20);
    testdoc::AddLayer(doc, 40, 20, 0, 0, "background", ORLO_LAYER_BITMAP, fill);
    std::string windows = WindowsPath(host);
    EXPECT_NE(OrloSaveFileAsImage(doc, windows.c_str(), 0, nullptr), 0) << windows;
    OrloImageDelete(doc);
    return windows;
}

}  // namespace

TEST_F(EnhanceLook, TheRightHandleShowsItsArrowOverTheHostPicture) {
    GiveHostBackground();
    // Auto-hide places and shows the handle that brings the control panel back.
    const char* box = Panel()->Description()->AutoHide();
    Main()->OnNotify(nullptr, 3104, box, 1);
    ASSERT_EQ(Panel()->AutoHide(), 1);
    PictureWnd* handle = Main()->RightHandle();
    ASSERT_TRUE(IsWindowVisible(handle->GetHwnd()));
    HGLOBAL image = handle->GetImage();
    ASSERT_NE(image, nullptr);
    // "hideright": a framed plate with an arrow across its middle row.
    EXPECT_EQ(pixelFromTop(image, 5, 20), kEdgeInk) << "the arrow";
    EXPECT_NE(pixelFromTop(image, 5, 5), kHostGrey) << "the plate, not the bare host picture";
}

TEST_F(EnhanceLook, TheFileListsButtonsShowTheirArrowsWithoutCaptionsAndItsStripIsFramed) {
    create::FileListPanel* list = Main()->FileList();
    HWND previous = TrlFindControl(list->GetHwnd(), "previouthumb");
    ASSERT_NE(previous, nullptr);
    auto centre = [&] {
        Pump();
        RECT r = {};
        GetWindowRect(previous, &r);
        return headless::screenPixel((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    EXPECT_NE(centre(), kEdgeInk) << "without a host picture, the skin's own plate and caption";
    GiveHostBackground();
    EXPECT_EQ(centre(), kEdgeInk) << "the arrow of \"prevthumb\"";
    // The strip's place is framed in the panel's piece; the piece is otherwise plain.
    HGLOBAL piece = list->GetBackground();
    ASSERT_NE(piece, nullptr);
    RECT area = {};
    ASSERT_TRUE(TrlGetControlRect(list->GetHwnd(), "thumbarea", &area));
    EXPECT_EQ(pixelFromTop(piece, area.left + 1, (area.top + area.bottom) / 2), kEdgeInk);
    EXPECT_EQ(pixelFromTop(piece, 0, 0), kHostGrey);
}

TEST_F(EnhanceLook, TheZoomPlateGetsTheEnhanceSkinsMarkUnderTheSlider) {
    GiveHostBackground();
    create::ToolbarPanel* toolbar = Main()->Toolbar();
    HGLOBAL piece = toolbar->GetBackground();
    ASSERT_NE(piece, nullptr);
    RECT mark = {};
    ASSERT_TRUE(TrlGetControlRect(toolbar->GetHwnd(), "zoompos", &mark));
    // The ruler's top line runs across the mark's place.
    for (int x : {mark.left + 1, (mark.left + mark.right) / 2, mark.right - 2})
        EXPECT_EQ(pixelFromTop(piece, x, mark.top), kRulerInk) << x;
    // Above the place, the toolbar's own piece.
    EXPECT_NE(pixelFromTop(piece, (mark.left + mark.right) / 2, mark.top - 20), kRulerInk);
}

TEST_F(EnhanceLook, EntryCaptionsTakeTheirInksByKindAndState) {
    constexpr COLORREF kToolInk = 0x92493C, kHeaderInk = 0xAB6264, kCheckedInk = 0xFFFFFF;
    // An unchecked tool, a closed group header, the checked default tool.
    EXPECT_GT(inkOf("PANELBUTTON002_1", kToolInk), 0) << "Red Eye Removal";
    EXPECT_EQ(inkOf("PANELBUTTON002_1", kHeaderInk), 0);
    EXPECT_GT(inkOf("PANELBUTTON00_3", kHeaderInk), 0) << "the Adjust header";
    EXPECT_EQ(inkOf("PANELBUTTON00_3", kToolInk), 0);
    EXPECT_GT(inkOf(enhance::kDefaultToolEntry, kCheckedInk), 0) << "white on the checked entry";
    EXPECT_EQ(inkOf(enhance::kDefaultToolEntry, kToolInk), 0);
}

TEST_F(EnhanceLook, AGroupHeaderIsClippedToItsPicturesOutline) {
    ControlPanelItem* header = Panel()->Description()->FindItem("PANELBUTTON00_3", nullptr);
    ASSERT_NE(header, nullptr);
    HWND window = TrlFindControl(Panel()->GetHwnd(), header->name);
    ASSERT_NE(window, nullptr);
    RECT r = {};
    GetClientRect(window, &r);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(window, region), ERROR);
    // The skin's header pictures have their corner pixels cut off.
    EXPECT_FALSE(PtInRegion(region, 0, 0));
    EXPECT_FALSE(PtInRegion(region, r.right - 1, r.bottom - 1));
    EXPECT_TRUE(PtInRegion(region, r.right / 2, r.bottom / 2));
    EXPECT_TRUE(PtInRegion(region, 1, 0));
    DeleteObject(region);
}

TEST_F(EnhanceLook, TheAutoHideBoxShowsItsPictureAndTheExtentReachesEveryOptionPanelMade) {
    HWND box = TrlFindControl(Panel()->GetHwnd(), Panel()->Description()->AutoHide());
    ASSERT_NE(box, nullptr);
    // The skin's check-box picture (its ink) shows in the box.
    Pump();
    RECT r = {};
    GetWindowRect(box, &r);
    int ink = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            ink += headless::screenPixel(x, y) == kRulerInk;
    EXPECT_GT(ink, 0);
    // Two option panels made (auto enhance at start, then resize); both take the extent.
    Panel()->SelectOptionPanel(enhance::kPanelResize);
    Panel()->SetLayoutChanged(1);
    for (int index : {enhance::kPanelAutoEnhance, enhance::kPanelResize})
        EXPECT_EQ(Panel()->Panel(index)->IsLayoutChanged(1), 1) << index;
    // 0 settles the shown one only; the hidden one is still to be laid out.
    Panel()->SetLayoutChanged(0);
    EXPECT_EQ(Panel()->Panel(enhance::kPanelResize)->IsLayoutChanged(1), 0);
    EXPECT_EQ(Panel()->Panel(enhance::kPanelAutoEnhance)->IsLayoutChanged(1), 1);
}

TEST_F(EnhanceLook, LeavingTheModuleRefreshesEveryPhotosThumbnailAndKeepsTheCurrentOne) {
    ModuleFrame::Open(writePhoto("first.bmp", RGB(90, 90, 90)).c_str(), 0);
    ModuleFrame::Open(writePhoto("second.bmp", RGB(200, 200, 200)).c_str(), 1);
    enhance::EnhancePhotoWnd* canvas = Main()->EnhanceCanvas();
    ASSERT_EQ(canvas->DocumentCount(), 2);
    ASSERT_EQ(canvas->CurrentIndex(), 1);
    // The first photo changes behind the strip's back (as a merged selection would).
    paintRedBehindTheBack(canvas->Document(0)->image);
    create::PhotoStrip* strip = Main()->FileList()->Strip();
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(director_->SwitchModule(nullptr), 1);
    ASSERT_NE(create::HandOverInKey(), nullptr);
    ASSERT_EQ(create::HandOverInKey()->strip, strip) << "the strip travels with the photos";
    ASSERT_EQ(strip->GetCount(), 2);
    EXPECT_EQ(strip->GetCurrentIndex(), 1) << "the current photo stays current";
    EXPECT_EQ(thumbnailCentre(strip, 0), RGB(255, 0, 0)) << "the other photo's cell shows it now";
}

TEST_F(EnhanceLook, TheOutlineTimerStopsWhileThePhotosAreAwayAndRunsAgainOnReturn) {
    ModuleFrame::Open(writePhoto("away.bmp", RGB(90, 90, 90)).c_str(), 1);
    HWND canvas = Main()->EnhanceCanvas()->GetHwnd();
    // KillTimer answers whether the timer ran; each check starts it again.
    auto running = [&] {
        const BOOL was = KillTimer(canvas, enhance::kOutlineTimer);
        if (was)
            SetTimer(canvas, enhance::kOutlineTimer, 200, nullptr);
        return was != 0;
    };
    EXPECT_TRUE(running());
    ASSERT_EQ(director_->SwitchModule(nullptr), 1);
    EXPECT_FALSE(running());
    ASSERT_EQ(Activate(), 1);
    EXPECT_EQ(Main()->EnhanceCanvas()->DocumentCount(), 1);
    EXPECT_TRUE(running());
}

TEST_F(EnhanceLook, AnEditFromADialogRefreshesTheCurrentThumbnailAndMarksThePhotoModified) {
    ModuleFrame::Open(writePhoto("edited.bmp", RGB(90, 90, 90)).c_str(), 1);
    enhance::EnhancePhotoWnd* canvas = Main()->EnhanceCanvas();
    create::PhotoStrip* strip = Main()->FileList()->Strip();
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(canvas->CurrentDocument()->modified, 0);
    paintRedBehindTheBack(canvas->CurrentImage());
    Main()->AfterEdit();
    EXPECT_EQ(thumbnailCentre(strip, 0), RGB(255, 0, 0));
    EXPECT_NE(canvas->CurrentDocument()->modified, 0);
}

}  // namespace shell_test
