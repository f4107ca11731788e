// The photo toolbar in the main screen: its slider starts at 1:1, the photo
// view writes it, its buttons page through the photos, and widening keeps
// the buttons and the slider at their distances from the edges.
#include "ShellFixture.h"

#include "BrowserIds.h"
#include "BrowserScreen.h"
#include "BrowserScreenParts.h"
#include "BrowserScreenSet.h"
#include "model/PhotoList.h"
#include "panels/PhotoToolbar.h"
#include "support/SpinSlider.h"
#include "util/ShellOps.h"
#include "trellui/Trellui.h"
#include "views/PhotoViewWnd.h"
#include "views/ReadAhead.h"
#include "views/ViewManager.h"

#include <cstdlib>
#include <fstream>

namespace shell_test {
namespace {

using namespace browser;

// Fills a folder with three solid-colour 1200 by 900 JPEGs, p00.jpg to p02.jpg, so paging runs
// over the indexes 0 to 2. Each is first written as a raw PPM and then converted by the
// command-line tool cjpeg, which has to be on the path. The colour bytes are 0x40, 0x70 and 0xA0,
// so the pictures differ.
fs::path toolbarPhotos() {
    fs::path folder = Sandbox() / "Toolbar";
    fs::create_directories(folder);
    for (int i = 0; i < 3; ++i) {
        fs::path ppm = folder / "a.ppm", jpeg = folder / ("p0" + std::to_string(i) + ".jpg");
        // The stream is a temporary that ends with this statement, so the file is flushed and
        // closed before cjpeg reads it.
        std::ofstream(ppm, std::ios::binary) << "P6\n1200 900\n255\n" << std::string(1200 * 900 * 3, char(0x40 + 0x30 * i));
        EXPECT_EQ(std::system(("cjpeg -quality 90 -outfile '" + jpeg.string() + "' '" + ppm.string() + "'").c_str()), 0);
        // Removed in each round, so the folder ends up holding the three JPEGs alone and the last
        // photo has index 2.
        fs::remove(ppm);
    }
    return folder;
}

class ToolbarTest : public ShellFixture {
protected:
    void TearDown() override {
        // The maker is registered outside the fixture and would stay in place for later cases.
        SetPanelMaker(kPhotoToolbarScreen, nullptr);
        ShellFixture::TearDown();
    }
    BrowserScreen* Main() { return static_cast<BrowserScreen*>(ScreenSet().GetScreen(0)); }
    // The cast relies on the maker set at the start of each case. An empty panel slot comes
    // through as null, which the cases check first.
    PhotoToolbar* Toolbar() { return static_cast<PhotoToolbar*>(Main()->TitlePanel(1)); }
    // Pumps messages until the folder scan and the read-ahead are both idle. It gives up quietly
    // after 400 rounds of 10 ms, about four seconds, leaving the expectations after it to fail.
    // The browser must be active, since the main screen and its list are used without a check.
    void Settle() {
        for (int i = 0; i < 400; ++i) {
            Pump();
            if (!Main()->List()->IsScanning() && IsReadAheadIdle())
                break;
            Sleep(10);
        }
        // One more round handles what was posted while the work was ending.
        Pump();
    }
};

RECT inParent(HWND w) {
    RECT r = {};
    GetWindowRect(w, &r);
    // A RECT is laid out as two POINTs, so both corners are mapped from the screen to the parent's
    // client area in one call.
    MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST_F(ToolbarTest, TheSliderFollowsTheViewAndTheButtonsPage) {
    // The maker has to be known before the activation, which creates the main screen and its
    // panels.
    SetPanelMaker(kPhotoToolbarScreen, &MakePhotoToolbar);
    Activate();
    ASSERT_NE(Toolbar(), nullptr);
    ASSERT_TRUE(Toolbar()->IsOpen());
    // Before any photo is shown the slider stands at 1:1.
    EXPECT_EQ(Toolbar()->GetZoomPos(), 16);

    const std::string folder = WindowsPath(toolbarPhotos());
    // The message is sent, not posted, so the folder text outlives the call. The scan goes on
    // afterwards, hence the wait.
    SendMessageA(g_BrowserFrame, kMsgNewCurrentFolder, 0x10001, reinterpret_cast<LPARAM>(folder.c_str()));
    Settle();
    ScreenSet().OnSkinNotify(nullptr, kMsgSetViewMode, kViewPhoto, 0);
    Settle();
    PhotoViewWnd* view = Main()->Views()->PhotoView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->ShownIndex(), 0);
    // A fitted photo below 1:1 moves the slider to its step; zooming in moves it on.
    EXPECT_LT(view->Zoom(), 1.0);
    // The expected step is worked out from the view's own zoom, so the check does not depend on
    // the size of the test window.
    EXPECT_EQ(Toolbar()->GetZoomPos(), SliderPosFromZoom(view->Zoom()));
    Main()->OnCommand(kPhotoZoomIn, 0, 0);
    EXPECT_EQ(Toolbar()->GetZoomPos(), SliderPosFromZoom(view->Zoom()));
    EXPECT_EQ(view->ZoomMode(), 2);
    // The slider's notice sets the zoom from its position.
    TrlSetScrollPos(Toolbar()->Window(), "scr_zoom", 17);
    // The notice is sent by hand after the position is set. Position 16 stands for 1:1 and 17 must
    // give exactly 2.0.
    Main()->OnSkinNotify(nullptr, 3074, reinterpret_cast<WPARAM>("scr_zoom"), 17);
    EXPECT_DOUBLE_EQ(view->Zoom(), 2.0);

    // The buttons' commands page; at the last photo "nextphoto" is greyed.
    Main()->OnCommand(kPhotoNext, 0, 0);
    EXPECT_EQ(view->ShownIndex(), 1);
    Main()->OnCommand(kPhotoLast, 0, 0);
    EXPECT_EQ(view->ShownIndex(), 2);
    EXPECT_FALSE(IsWindowEnabled(TrlFindControl(Toolbar()->Window(), "nextphoto")));
    EXPECT_TRUE(IsWindowEnabled(TrlFindControl(Toolbar()->Window(), "previousphoto")));
    Main()->OnCommand(kPhotoFirst, 0, 0);
    EXPECT_EQ(view->ShownIndex(), 0);
    EXPECT_FALSE(IsWindowEnabled(TrlFindControl(Toolbar()->Window(), "firstphoto")));
    // Fitted again, "fitin" is greyed and both zoom buttons work.
    Main()->OnCommand(kPhotoFit, 0, 0);
    EXPECT_EQ(view->ZoomMode(), 0);
    EXPECT_FALSE(IsWindowEnabled(TrlFindControl(Toolbar()->Window(), "fitin")));
    EXPECT_TRUE(IsWindowEnabled(TrlFindControl(Toolbar()->Window(), "zoomin")));
    // Paging may have started new read-ahead; it is left to finish before the windows are torn
    // down.
    Settle();
}

TEST_F(ToolbarTest, AnEmptyFolderGreysTheZoomButtons) {
    SetPanelMaker(kPhotoToolbarScreen, &MakePhotoToolbar);
    Activate();
    ASSERT_NE(Toolbar(), nullptr);
    fs::path empty = Sandbox() / "NoPhotos";
    fs::create_directories(empty);
    const std::string folder = WindowsPath(empty);
    SendMessageA(g_BrowserFrame, kMsgNewCurrentFolder, 0x10001, reinterpret_cast<LPARAM>(folder.c_str()));
    Settle();
    ScreenSet().OnSkinNotify(nullptr, kMsgSetViewMode, kViewPhoto, 0);
    Settle();
    ASSERT_NE(Main()->Views()->PhotoView(), nullptr);
    for (const char* name : {"fitin", "zoomin", "zoomout"})
        EXPECT_FALSE(IsWindowEnabled(TrlFindControl(Toolbar()->Window(), name))) << name;
    // Keys without a shown photo do nothing.
    EXPECT_EQ(Main()->Views()->PhotoView()->OnKey(VK_NEXT, 1), 0);
}

TEST_F(ToolbarTest, WideningKeepsButtonsAtTheLeftTopAndTheSliderAtTheLeftBottom) {
    SetPanelMaker(kPhotoToolbarScreen, &MakePhotoToolbar);
    Activate();
    ASSERT_NE(Toolbar(), nullptr);
    HWND panel = Toolbar()->Window();
    RECT r = inParent(panel);
    HWND button = TrlFindControl(panel, "zoomin");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(Toolbar()->Slider(), nullptr);
    HWND dec = Toolbar()->Slider()->GetPart(kPartDec);
    ASSERT_NE(dec, nullptr);
    // Both places are taken before the panel is resized, each relative to its own parent.
    const RECT b0 = inParent(button), d0 = inParent(dec);
    RECT wider = {r.left, r.top, r.right + 120, r.bottom + 30};
    EXPECT_EQ(Toolbar()->MoveIfChanged(&wider, 0), 1);
    const RECT b1 = inParent(button), d1 = inParent(dec);
    EXPECT_EQ(b1.left, b0.left);
    EXPECT_EQ(b1.top, b0.top);
    EXPECT_EQ(d1.left, d0.left);
    // The panel's bottom edge goes down by 30, so this takes 30 off the new bottom and expects the
    // old one: the slider part moved down with the edge.
    EXPECT_EQ(d1.bottom - wider.bottom + r.bottom, d0.bottom);
}

}  // namespace
}  // namespace shell_test
