// The floating panel of the full-screen photo view: made by the view on its
// first switch to full screen, in its top-left corner; its slider starts at
// 1:1 and follows the view, its buttons reach the view through the event
// table, it is shaped by the skin's region (clicks outside reach the photo),
// widened for its exit button, and widening keeps its parts in place.
#include "ShellFixture.h"

#include "BrowserIds.h"
#include "BrowserPhotoHost.h"
#include "BrowserScreen.h"
#include "BrowserScreenParts.h"
#include "BrowserScreenSet.h"
#include "model/PhotoList.h"
#include "panels/FullScreenPanel.h"
#include "panels/PhotoToolbar.h"
#include "dib/PackedDib.h"
#include "BrowserSkinTables.h"
#include "support/DibUtils.h"
#include "support/SkinTables.h"
#include "support/SpinSlider.h"
#include "trellui/Trellui.h"
#include "util/ShellOps.h"
#include "views/PhotoViewWnd.h"
#include "views/PictureWnd.h"
#include "views/ReadAhead.h"
#include "views/ViewManager.h"

#include "win32/headless.h"

#include <cstdlib>
#include <fstream>

namespace shell_test {
namespace {

using namespace browser;

fs::path panelPhotos() {
    fs::path folder = Sandbox() / "FullScreen";
    fs::create_directories(folder);
    for (int i = 0; i < 3; ++i) {
        fs::path ppm = folder / "a.ppm", jpeg = folder / ("f0" + std::to_string(i) + ".jpg");
        std::ofstream(ppm, std::ios::binary) << "P6\n800 600\n255\n" << std::string(800 * 600 * 3, char(0x30 + 0x30 * i));
        EXPECT_EQ(std::system(("cjpeg -quality 90 -outfile '" + jpeg.string() + "' '" + ppm.string() + "'").c_str()), 0);
        fs::remove(ppm);
    }
    return folder;
}

RECT inParent(HWND w) {
    RECT r = {};
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

COLORREF topLeftPixel(HGLOBAL dib) {
    DibView v(dib);
    const BYTE* p = v.rowFromTop(0);
    return RGB(p[2], p[1], p[0]);
}

RECT layoutRect(HWND panel, const char* control) {
    RECT r = {};
    EXPECT_TRUE(TrlGetControlRect(panel, control, &r)) << control;
    return r;
}

// A click of the left button in the middle of a skin control.
void click(HWND control) {
    RECT r = {};
    GetClientRect(control, &r);
    const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
    SendMessageA(control, WM_MOUSEMOVE, 0, at);
    SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(control, WM_LBUTTONUP, 0, at);
}

class FullScreenPanelTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        SetPanelMaker(kPhotoToolbarScreen, &MakePhotoToolbar);
        SetFullScreenPanelMaker(&MakeFullScreenPanel);
    }
    void TearDown() override {
        SetFullScreenPanelMaker(nullptr);
        SetPanelMaker(kPhotoToolbarScreen, nullptr);
        ShellFixture::TearDown();
    }
    BrowserScreen* Main() { return static_cast<BrowserScreen*>(ScreenSet().GetScreen(0)); }
    void Settle() {
        for (int i = 0; i < 400; ++i) {
            Pump();
            if (!Main()->List()->IsScanning() && IsReadAheadIdle())
                break;
            Sleep(10);
        }
        Pump();
    }
    // The photo view of the test's three photos, in full screen.
    PhotoViewWnd* FullScreen() {
        Activate();
        const std::string folder = WindowsPath(panelPhotos());
        SendMessageA(g_BrowserFrame, kMsgNewCurrentFolder, 0x10001, reinterpret_cast<LPARAM>(folder.c_str()));
        Settle();
        ScreenSet().OnSkinNotify(nullptr, kMsgSetViewMode, kViewPhoto, 0);
        Settle();
        PhotoViewWnd* view = Main()->Views()->PhotoView();
        if (!view)
            return nullptr;
        EXPECT_EQ(view->OnKey('F', 1), 1);
        Settle();
        return view;
    }
};

TEST_F(FullScreenPanelTest, AFreshPanelStandsAtOneToOneAndIsWidenedForItsExitButton) {
    Activate();
    HWND parent = Main()->Window();
    std::unique_ptr<PhotoPanel> made(MakeFullScreenPanel(parent));
    auto* panel = static_cast<FullScreenPanel*>(made.get());
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->Window(), nullptr);
    EXPECT_EQ(panel->GetZoomPos(), 16);
    EXPECT_EQ(GetParent(panel->Window()), parent);
    EXPECT_FALSE(IsWindowVisible(panel->Window()));  // the view shows it on entering full screen

    // The skin lays the exit button out narrower than its caption needs: the button, the panel
    // and its drag area grow by the same difference; the other buttons stay where they were.
    HWND exit = TrlFindControl(panel->Window(), "b_f_exit");
    ASSERT_NE(exit, nullptr);
    const SIZE measured = MeasureSkinButton(78, 24, 24);
    ASSERT_GT(panel->ExtraWidth(), 0);
    EXPECT_EQ(panel->ExtraWidth(), measured.cx - 24);
    const RECT e = inParent(exit);
    EXPECT_EQ(e.right - e.left, measured.cx);
    RECT client = {};
    GetClientRect(panel->Window(), &client);
    const RECT at = inParent(panel->Window());
    EXPECT_EQ(at.left, 0);
    EXPECT_EQ(at.top, 0);
    EXPECT_EQ(client.right, 300 + panel->ExtraWidth());
    EXPECT_EQ(client.bottom, 84);
    const RECT drag = panel->DragRect();
    EXPECT_EQ(drag.left, 0);
    EXPECT_EQ(drag.right, client.right);
    EXPECT_EQ(drag.bottom - drag.top, 12);
    EXPECT_EQ(inParent(TrlFindControl(panel->Window(), "b_f_zoomin")).left, 240);

    // The caption above the slider is the measured text, at the layout's corner, painted.
    ASSERT_NE(panel->Caption(), nullptr);
    const RECT c = inParent(panel->Caption()->GetHwnd());
    const RECT place = layoutRect(panel->Window(), "w_f_zoom");
    EXPECT_EQ(c.left, place.left);
    EXPECT_EQ(c.top, place.top);
    EXPECT_GT(c.right - c.left, 0);
    EXPECT_NE(panel->Caption()->Background(), nullptr);
}

TEST_F(FullScreenPanelTest, WideningKeepsTheButtonsAtTheLeftTopAndTheSliderAtTheLeftBottom) {
    Activate();
    std::unique_ptr<PhotoPanel> made(MakeFullScreenPanel(Main()->Window()));
    auto* panel = static_cast<FullScreenPanel*>(made.get());
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->Slider(), nullptr);
    const RECT r = inParent(panel->Window());
    HWND dec = panel->Slider()->GetPart(kPartDec);
    ASSERT_NE(dec, nullptr);
    struct Watched {
        HWND window;
        RECT before;
    };
    std::vector<Watched> buttons;
    for (const char* name : {"b_f_exit", "b_f_zoomout", "b_f_fitin", "b_f_zoomin"}) {
        HWND w = TrlFindControl(panel->Window(), name);
        ASSERT_NE(w, nullptr) << name;
        buttons.push_back({w, inParent(w)});
    }
    const RECT d0 = inParent(dec);
    RECT wider = {r.left, r.top, r.right + 150, r.bottom + 40};
    EXPECT_EQ(panel->MoveIfChanged(&wider, 0), 1);
    for (const Watched& b : buttons) {
        const RECT now = inParent(b.window);
        EXPECT_EQ(now.left, b.before.left);
        EXPECT_EQ(now.top, b.before.top);
        EXPECT_EQ(now.right - now.left, b.before.right - b.before.left);  // the exit button keeps its width too
    }
    const RECT d1 = inParent(dec);
    EXPECT_EQ(d1.left, d0.left);
    EXPECT_EQ(wider.bottom - d1.bottom, r.bottom - d0.bottom);
}

TEST_F(FullScreenPanelTest, TheZoomScaleIsBlendedUnderTheSliderOnlyWhenTheSkinHasIt) {
    Activate();
    std::unique_ptr<PhotoPanel> made(MakeFullScreenPanel(Main()->Window()));
    auto* panel = static_cast<FullScreenPanel*>(made.get());
    ASSERT_NE(panel, nullptr);
    RECT client = {};
    GetClientRect(panel->Window(), &client);
    const RECT scale = layoutRect(panel->Window(), "zoompos");
    const COLORREF plain = RGB(200, 10, 10);
    // The scale's tallest tick (1:1) reaches its top row in the middle; the first one does not.
    const RECT tick = {scale.left + 75, scale.top, scale.left + 76, scale.top + 1};
    const RECT beside = {scale.left + 1, scale.top, scale.left + 2, scale.top + 1};
    auto pixelOf = [&](const RECT& at) {
        HGLOBAL crop = panel->CropBackground(&at);
        EXPECT_NE(crop, nullptr);
        const COLORREF c = crop ? topLeftPixel(crop) : CLR_INVALID;
        if (crop)
            GlobalFree(crop);
        return c;
    };

    ASSERT_NE(TheSkinImageTable().Find(62, 0), nullptr);
    if (HGLOBAL old = panel->SetBackground(CreateFilledDib(client.right, client.bottom, plain, 0)))
        GlobalFree(old);
    EXPECT_NE(pixelOf(tick), plain);
    EXPECT_EQ(pixelOf(beside), plain);

    // Without the picture the background stays as it came; the caption and slider are still painted.
    TheSkinImageTable().Adopt(62, 0, ImagePair{});
    ASSERT_EQ(TheSkinImageTable().Find(62, 0), nullptr);
    if (HGLOBAL old = panel->SetBackground(CreateFilledDib(client.right, client.bottom, plain, 0)))
        GlobalFree(old);
    EXPECT_EQ(pixelOf(tick), plain);
    EXPECT_NE(panel->Caption()->Background(), nullptr);
}

TEST_F(FullScreenPanelTest, InFullScreenThePanelDrivesTheViewAndClicksOutsideItsShapeReachThePhoto) {
    PhotoViewWnd* view = FullScreen();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->IsFullScreen(), 1);
    auto* panel = static_cast<FullScreenPanel*>(view->Panel());
    ASSERT_NE(panel, nullptr);
    HWND window = panel->Window();
    EXPECT_EQ(GetParent(window), view->GetHwnd());
    EXPECT_TRUE(IsWindowVisible(window));
    const RECT at = inParent(window);
    EXPECT_EQ(at.left, 0);
    EXPECT_EQ(at.top, 0);

    Pump();
    EXPECT_TRUE(lh::win32::headless::writeWindowPng(view->HostWindow()->GetHwnd(),
                                                    LH_SCREENSHOT_DIR "/browser_full_screen.png"));

    // The slider shows the view's zoom; the first photo greys "previous".
    EXPECT_EQ(panel->GetZoomPos(), SliderPosFromZoom(view->Zoom()));
    EXPECT_FALSE(IsWindowEnabled(TrlFindControl(window, "b_f_preivousphoto")));

    // Its buttons reach the view through the skin's event table.
    click(TrlFindControl(window, "b_f_nextphoto"));
    Settle();
    EXPECT_EQ(view->ShownIndex(), 1);
    EXPECT_EQ(GetFocus(), view->GetHwnd());  // the keys still page and leave
    click(TrlFindControl(window, "b_f_zoomin"));
    EXPECT_EQ(view->ZoomMode(), 2);
    EXPECT_EQ(panel->GetZoomPos(), SliderPosFromZoom(view->Zoom()));
    EXPECT_TRUE(IsWindowEnabled(TrlFindControl(window, "b_f_fitin")));

    // The panel is cut to the skin's shape: its corner belongs to the photo, its middle to the panel.
    RECT onScreen = {};
    GetWindowRect(window, &onScreen);
    EXPECT_EQ(WindowFromPoint(POINT{onScreen.left, onScreen.top}), view->GetHwnd());
    EXPECT_EQ(WindowFromPoint(POINT{onScreen.right - 1, onScreen.bottom - 1}), view->GetHwnd());
    HWND middle = WindowFromPoint(POINT{onScreen.left + 4, onScreen.top + 40});
    EXPECT_TRUE(middle == window || IsChild(window, middle));

    // The exit button leaves full screen; the panel hides with it.
    click(TrlFindControl(window, "b_f_exit"));
    Settle();
    EXPECT_EQ(view->IsFullScreen(), 0);
    EXPECT_FALSE(IsWindowVisible(window));
}

}  // namespace
}  // namespace shell_test
