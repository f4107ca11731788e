// The page edit window on the headless display, driven by injected mouse and
// key input: selecting, moving, resizing and turning photos through the
// tracker, its nested drag loops and their endings, panning and auto-scroll.
#include "../core/PageFixture.h"
#include "../core/ProjectFixture.h"
#include "LayoutFixture.h"
#include "project_engine/PageModel.h"
#include "project_engine/ProjectFolders.h"
#include "project_engine/ProjectEditWnd.h"
#include "project_engine/SlotTracker.h"
#include "project_engine/TextLayer.h"
#include "support/ModuleShell.h"
#include "win32/headless.h"
#include "win32/headless_input.h"
#include "win32/sync.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace {

namespace fs = std::filesystem;
namespace hl = lh::win32::headless;
using page_fixture::dibSizeOf;
using page_fixture::Locked;
using project_fixture::freshFolder;
using project_fixture::winPath;
using project_fixture::writePicture;

// Half the 1000 x 800 test page, so the page fills the view exactly at zoom 0.5 and overflows it
// by 500 x 400 at zoom 1.
constexpr int kViewW = 500, kViewH = 400;

bool sameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != 0; }

// Dispatches what is queued; answers the code of a WM_QUIT met, or -1.
int pump() {
    MSG m{};
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        // Returns at once, leaving later messages queued. PeekMessageA has already removed the
        // WM_QUIT, so its code must be handed back here or it would be lost.
        if (m.message == WM_QUIT)
            return int(m.wParam);
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return -1;
}

// Messages 302 (open the dropped project) the screen received.
int g_openProjectMessages = 0;
// Re-layout notices (2050) the screen received.
int g_relaidMessages = 0;
// Stands in for the application's screen: it counts the two notices the tests ask about and lets
// default handling do the rest.
LRESULT CALLBACK hostProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == 302)
        ++g_openProjectMessages;
    if (m == kMsgViewRelaid)
        ++g_relaidMessages;
    return DefWindowProcA(h, m, w, l);
}

// A 1000 x 800 page (a 600 x 600 slot at (100, 100), a 200 x 200 one at
// (750, 100)) at zoom 0.5 in a 500 x 400 view at the screen's top-left, the
// first slot holding a 600 x 600 photo: its tracker covers (50, 50)-(350, 350).
struct EditWndTest : testing::Test {
    fs::path dir;
    HWND host = nullptr;
    ProjectEditWnd view;

    void SetUp() override {
        hl::resetInputState();
        // Answers each prompt with OK so that no test waits for a user.
        hl::setAnswerHook([](const hl::PromptCall&) { return IDOK; });
        lh::win32::useVirtualClock(true);
        dir = freshFolder("page_edit_wnd");
        const std::string layout = winPath(dir / "Layout.vlf");
        layout_fixture::LayoutPage page;
        page.width = 1000;
        page.height = 800;
        // In the loaded page this first slot is layer 2 and the one pushed next is layer 5; the
        // tests use those numbers throughout.
        page.slots.push_back({RECT{100, 100, 700, 700}, true});
        page.slots.push_back({RECT{750, 100, 950, 300}, true});
        ASSERT_TRUE(layout_fixture::WriteLayoutPage(layout.c_str(), page));

        WNDCLASSA wc{};
        wc.lpfnWndProc = hostProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "PageEditTestScreen";
        // The result goes unchecked because from the second test on the class already exists and
        // registering it fails; the window creation below then uses the existing class.
        RegisterClassA(&wc);
        host = CreateWindowExA(0, "PageEditTestScreen", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 700, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(host);
        // The 800 x 700 host acts as the main window, whose area decides whether a drag accepts a
        // pointer position.
        SetModuleMainWindow(host);
        const RECT r{0, 0, kViewW, kViewH};
        ASSERT_TRUE(view.CreateView(host, &r, nullptr));
        ASSERT_EQ(view.LoadPage(layout.c_str(), 1), 1);
        // Set by hand after loading, so that a screen position is simply half the page position.
        // The coordinates in the tests depend on this.
        view.View().zoom = 0.5;
        view.View().origin = {0, 0};
        writePicture(dir / "photo.bmp", 600, 600, RGB(200, 60, 40));
        ASSERT_EQ(view.PlacePhoto(winPath(dir / "photo.bmp").c_str(), 2, 1, 1, -1), 1);
        view.SetCurrentLayer(2);
        // Selecting the layer is not the whole step: the tests follow it with this call before
        // they rely on the tracker.
        view.UpdateSelection(1);
        paint();
    }
    // Capture is given up before the window goes, and the queue is drained afterwards so that no
    // leftover message or quit reaches the next test. The process-wide settings are put back last.
    void TearDown() override {
        if (GetCapture())
            ReleaseCapture();
        DestroyWindow(host);
        pump();
        SetModuleMainWindow(nullptr);
        lh::win32::useVirtualClock(false);
        hl::setAnswerHook({});
        hl::resetInputState();
    }

    void paint() {
        // RDW_UPDATENOW paints before the call returns; the pump then handles whatever the
        // painting left in the queue.
        RedrawWindow(view.GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        pump();
    }
    // The view's pixels as the window shows them.
    std::vector<COLORREF> pixels() {
        HDC dc = GetDC(view.GetHwnd());
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, kViewW, kViewH);
        HGDIOBJ was = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, kViewW, kViewH, dc, 0, 0, SRCCOPY);
        // GetDIBits requires that the bitmap is not selected into a device context, so it is taken
        // out first.
        SelectObject(memory, was);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = kViewW;
        // A negative height asks for rows from the top down, so element 0 is the top-left pixel.
        // At 32 bits a row has no padding and each pixel fills one COLORREF. Its bytes are in DIB
        // order, which does not matter as long as the arrays are only compared with each other.
        bi.bmiHeader.biHeight = -kViewH;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        std::vector<COLORREF> out(std::size_t(kViewW) * kViewH);
        GetDIBits(memory, bitmap, 0, kViewH, out.data(), &bi, DIB_RGB_COLORS);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(view.GetHwnd(), dc);
        return out;
    }
    // A new gesture: far enough in time from the last that no double click is made.
    void press(int x, int y) {
        lh::win32::advanceVirtualClock(1000);
        hl::mouseDown(x, y);
    }
    // What the drag left on screen equals a fresh paint: no XOR outline stayed.
    void expectNoStrayOutline(const char* what) {
        // The pixels must be read before the repaint, which would wipe out the very outline this
        // looks for.
        const std::vector<COLORREF> left = pixels();
        paint();
        EXPECT_TRUE(left == pixels()) << what;
        EXPECT_FALSE(view.Tracker() && view.Tracker()->HasOutline()) << what;
    }
    tagLAYER& layer(int i) { return Locked(view.Page())->layers[i]; }
    // Without a tracker an empty rectangle is returned, so a check fails on its numbers instead of
    // crashing.
    RECT trackerRect() { return view.Tracker() ? view.Tracker()->Rect() : RECT{}; }
};

TEST_F(EditWndTest, AClickOutsideTheTrackerSelectsTheLayerThere) {
    ASSERT_EQ(trackerRect().left, 50);
    ASSERT_EQ(trackerRect().bottom, 350);
    writePicture(dir / "second.bmp", 200, 200, RGB(40, 60, 200));
    ASSERT_EQ(view.PlacePhoto(winPath(dir / "second.bmp").c_str(), 5, 1, 1, -1), 1);
    // The selection goes back to the first photo so that the click below has a different layer to
    // find.
    view.SetCurrentLayer(2);
    view.UpdateSelection(1);
    // Screen (420, 100) is page (840, 200), inside the second slot and outside the tracker, which
    // ends at column 350. The new tracker starts at 750 / 2 = 375.
    press(420, 100);
    hl::mouseUp(420, 100);
    pump();
    EXPECT_EQ(view.CurrentLayer(), 5);
    EXPECT_EQ(trackerRect().left, 375);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(EditWndTest, ReleasingTheBodyWithoutMovementSelectsTheLayerUnderThePoint) {
    writePicture(dir / "clip.bmp", 40, 40, RGB(0, 160, 0));
    ASSERT_EQ(view.InsertFileLayer(-1, winPath(dir / "clip.bmp").c_str(), 0, 1, 0), 0);
    layer(0).x = 200;
    // Layer y counts from the page's bottom to the layer's lower edge: 800 - 240 puts the 40 pixel
    // high clip at rows 200 to 240 from the top. On screen it covers 100 to 120, so the click at
    // (110, 110) hits it while also lying in the photo's tracker.
    layer(0).y = 800 - 240;
    view.SetCurrentLayer(3);  // the photo slot moved down by one
    view.UpdateSelection(1);
    const int x = layer(3).x;
    press(110, 110);
    hl::mouseUp(110, 110);
    pump();
    EXPECT_EQ(view.CurrentLayer(), 0);
    EXPECT_EQ(layer(3).x, x) << "nothing moved";
}

TEST_F(EditWndTest, ABodyDragMovesTheLayerWithinItsLimits) {
    const int steps = view.RecordedSteps();
    press(200, 200);
    hl::mouseMove(215, 205);
    hl::mouseMove(230, 210);
    hl::mouseUp(230, 210);
    pump();
    // The pointer moved by (30, 10) on screen, which is (60, 20) on the page: x goes from 100 to
    // 160, and the top edge from row 100 to row 120.
    EXPECT_EQ(layer(2).x, 160);
    EXPECT_EQ(layer(2).y, 800 - 120 - 600);
    // One drag records one undoable step, however many mouse moves it contained.
    EXPECT_EQ(view.RecordedSteps(), steps + 1);
    EXPECT_EQ(trackerRect().left, 80);
    expectNoStrayOutline("after a move");

    // Far to the right, past the view: at least 10 pixels stay on the page.
    press(90, 200);
    hl::mouseMove(300, 200);
    hl::mouseMove(600, 200);
    hl::mouseUp(600, 200);
    pump();
    // The 510 screen pixels are 1020 on the page and would put x at 1180. It stops at 990, where
    // the last 10 columns of the page still show the layer.
    EXPECT_EQ(layer(2).x, 1000 - 10);
    expectNoStrayOutline("after a clamped move");
}

TEST_F(EditWndTest, CornerDragsScaleTheLayerKeepingItsProportions) {
    struct Case {
        int toX, toY;
        int width;  // the layer afterwards
    } cases[] = {
        {347, 347, 600},  // 298 of 300 pixels: within 1 % smaller changes nothing
        {399, 399, 700},
    };
    // The cases share one layer and run in order: the first must leave it at 600 for the second to
    // start from there. Moving the corner by 50 on screen widens the tracker from 300 to 350,
    // which is 700 on the page.
    for (const Case& c : cases) {
        press(349, 349);
        hl::mouseMove(360, 360);
        hl::mouseMove(c.toX, c.toY);
        hl::mouseUp(c.toX, c.toY);
        pump();
        EXPECT_EQ(dibSizeOf(layer(2).image).cx, c.width) << c.toX;
        EXPECT_EQ(dibSizeOf(layer(2).image).cy, c.width) << c.toX;
        EXPECT_EQ(layer(2).x, 100) << "the top-left corner stays";
        EXPECT_EQ(GetCapture(), nullptr);
        expectNoStrayOutline("after a corner drag");
    }
    // The info list runs one ahead of the page's layers: entry 3 belongs to layer 2. Its zoom is
    // measured against the 600 pixel picture, not against the previous size.
    EXPECT_NEAR(view.Layers()->GetAt(3)->zoom, 700.0 / 600, 1e-9);
}

TEST_F(EditWndTest, EscapeDuringADragLeavesLayerTrackerAndScreenAsBefore) {
    const std::vector<COLORREF> before = pixels();
    const RECT tracker = trackerRect();
    const int steps = view.RecordedSteps();
    press(349, 349);
    hl::mouseMove(380, 380);
    hl::mouseMove(420, 390);
    // The input is queued up front and the drag loop takes it once pump delivers the press. The
    // release after Escape therefore arrives when the drag has already been given up, and it must
    // not apply the last size.
    hl::keyDown(VK_ESCAPE);
    hl::keyUp(VK_ESCAPE);
    hl::mouseUp(420, 390);
    pump();
    EXPECT_EQ(dibSizeOf(layer(2).image).cx, 600);
    EXPECT_TRUE(sameRect(tracker, trackerRect()));
    EXPECT_EQ(view.RecordedSteps(), steps);
    EXPECT_EQ(GetCapture(), nullptr);
    // Compared without repainting first, so the cancelled drag itself has to have removed its
    // outline.
    EXPECT_TRUE(before == pixels()) << "every outline was erased";
}

TEST_F(EditWndTest, AReleaseOutsideTheMainWindowAppliesTheLastRectangle) {
    // Another program's window beside the main window takes the pointer.
    HWND other = CreateWindowExA(0, "PageEditTestScreen", "", WS_POPUP | WS_VISIBLE, 820, 0, 400, 900, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    press(349, 349);
    hl::mouseMove(399, 399);
    hl::mouseMove(900, 750);  // outside the 800 x 700 main window: ignored
    // The release lies outside too, so the rectangle from (399, 399) counts: 350 pixels on screen,
    // 700 on the page.
    hl::mouseUp(900, 750);
    pump();
    EXPECT_EQ(dibSizeOf(layer(2).image).cx, 700);
    expectNoStrayOutline("after a release outside");
    DestroyWindow(other);
}

TEST_F(EditWndTest, TurningTheKnobByAboutEightyFiveDegreesSnapsToNinety) {
    // The knob floats 20 pixels above the top edge's middle; the centre is (200, 200).
    const double a = 85 * M_PI / 180;
    // The pointer travels on a circle of radius 169, the distance from the knob at y = 31 to the
    // centre. At 85 degrees this gives the point (368, 185).
    const int x = int(std::lround(200 + 169 * std::sin(a))), y = int(std::lround(200 - 169 * std::cos(a)));
    press(200, 31);
    hl::mouseMove(260, 40);
    hl::mouseMove(x, y);
    hl::mouseUp(x, y);
    pump();
    // The stored angle runs anticlockwise, so 90 degrees clockwise is kept as 270.
    EXPECT_EQ(view.Layers()->GetAt(3)->rotation, 270) << "a quarter turn clockwise on screen";
    EXPECT_EQ(GetCapture(), nullptr);
    expectNoStrayOutline("after turning");
}

TEST_F(EditWndTest, DroppedFilesFillEmptySlotsUnlessAProjectIsAmongThem) {
    writePicture(dir / "drop.bmp", 400, 400, RGB(10, 90, 160));
    const std::string photo = winPath(dir / "drop.bmp");
    g_openProjectMessages = 0;
    // The project is recognised by its extension in any letter case, and it wins over the photo
    // listed before it. The file is never created here, so the name alone decides.
    ASSERT_EQ(hl::dropFiles(100, 100, {photo, winPath(dir / "Trip.Prj")}), view.GetHwnd());
    pump();
    EXPECT_EQ(g_openProjectMessages, 1);
    EXPECT_EQ(view.DroppedProject(), winPath(dir / "Trip.Prj"));
    EXPECT_TRUE(IsSlotEmpty(view.Page(), view.Layers(), 5)) << "no photo placed";

    // Two photos meet a single empty slot: the first fills it, scaled from 400 to the slot's 200
    // pixels, and the second must not replace the photo in the other slot.
    ASSERT_EQ(hl::dropFiles(100, 100, {photo, photo}), view.GetHwnd());
    pump();
    EXPECT_FALSE(IsSlotEmpty(view.Page(), view.Layers(), 5)) << "the next empty slot took the first";
    EXPECT_EQ(dibSizeOf(layer(5).image).cx, 200);
    EXPECT_EQ(dibSizeOf(layer(2).image).cx, 600) << "the filled slot kept its photo";
    EXPECT_EQ(g_openProjectMessages, 1);
}

TEST_F(EditWndTest, EdgeHandlesStartNoDrag) {
    const RECT tracker = trackerRect();
    int kind = 0;
    RECT edge{};
    for (int handle : {kTrackRight, kTrackBottom, kTrackLeft}) {
        ASSERT_TRUE(view.Tracker()->GetHandleRect(handle, &edge, nullptr));
        const POINT mid{(edge.left + edge.right) / 2, (edge.top + edge.bottom) / 2};
        // Called directly with no mouse input queued: a drag loop started here would get no
        // release to end it. The answer 1 with kind 1 has to come back without capture or any
        // change to the rectangle.
        EXPECT_EQ(view.Tracker()->Track(view.GetHwnd(), mid, &kind), 1) << handle;
        EXPECT_EQ(kind, 1) << handle;
        EXPECT_EQ(GetCapture(), nullptr) << handle;
        EXPECT_TRUE(sameRect(tracker, trackerRect())) << handle;
    }
}

// What ends a drag from outside it, run by a timer inside the nested loop.
std::function<void()> g_interrupt;
void CALLBACK interruptProc(HWND h, UINT, UINT_PTR id, DWORD) {
    // The timer is stopped before the action runs, so it cannot fire a second time while the
    // action destroys the window or further messages are handled.
    KillTimer(h, id);
    if (g_interrupt)
        g_interrupt();
}

TEST_F(EditWndTest, NestedDragLoopsEndOnLostCaptureDestructionAndQuit) {
    struct Case {
        const char* what;
        bool rotate;
        int action;  // 0 capture lost, 1 window destroyed, 2 quit
    } cases[] = {
        {"resize, capture lost", false, 0}, {"rotate, capture lost", true, 0}, {"resize, quit", false, 2},
        {"rotate, quit", true, 2},          {"resize, destroyed", false, 1},
    };
    for (const Case& c : cases) {
        // Kept in a local because the view's own handle becomes null once the window is destroyed.
        // That is also why the destruction case stands last: the ones before it still need the
        // window.
        const HWND hwnd = view.GetHwnd();
        ASSERT_TRUE(hwnd) << c.what;
        g_interrupt = [&] {
            if (c.action == 0)
                SendMessageA(hwnd, WM_CANCELMODE, 0, 0);
            else if (c.action == 1)
                DestroyWindow(hwnd);
            else
                PostQuitMessage(7);
        };
        const POINT from = c.rotate ? POINT{200, 31} : POINT{349, 349};
        press(from.x, from.y);
        hl::mouseMove(from.x + 30, from.y + 20);
        // The timer belongs to the host, so it still works when the view's window is the one being
        // destroyed.
        SetTimer(host, 1, 10, interruptProc);
        lh::win32::advanceVirtualClock(100);  // due once the loop has taken the queued input
        // A drag loop that meets WM_QUIT has to post it again; otherwise pump would answer -1 and
        // the program would go on running. The other endings must not produce a quit.
        const int quit = pump();
        EXPECT_EQ(quit, c.action == 2 ? 7 : -1) << c.what << ": the quit reaches the loop outside";
        EXPECT_EQ(GetCapture(), nullptr) << c.what;
        // Lets go of the button that was still held when the drag was cut short, so the next case
        // starts from a clean input state.
        hl::mouseUp(from.x + 30, from.y + 20);
        pump();
        // An interrupted drag applies nothing, neither size nor angle. The page can still be read
        // after the window is gone.
        EXPECT_EQ(dibSizeOf(layer(2).image).cx, 600) << c.what;
        EXPECT_EQ(view.Layers()->GetAt(3)->rotation, 0) << c.what;
        if (c.action != 1)
            expectNoStrayOutline(c.what);
    }
    // The stored function refers to locals of the loop that no longer exist, so it is dropped.
    g_interrupt = nullptr;
    EXPECT_EQ(view.GetHwnd(), nullptr);
}

TEST_F(EditWndTest, SpacePanningStopsAtThePageEdgesAndAutoScrollSteps) {
    view.View().zoom = 1.0;  // the page overflows the view by 500 x 400
    hl::keyDown(VK_SPACE);
    press(300, 300);
    hl::mouseMove(450, 350);  // towards the top-left edge: nothing to show there
    pump();
    EXPECT_EQ(view.View().origin.x, 0);
    EXPECT_EQ(view.View().origin.y, 0);
    hl::mouseMove(0, 0);
    hl::mouseUp(0, 0);
    // The first drag cannot reach the far corner, since its longest stretch is 450 across. This
    // second one would go past it, so the origin has to stop at 500 - 1000 = -500 and 400 - 800 =
    // -400.
    press(490, 390);
    hl::mouseMove(0, 0);
    hl::mouseUp(0, 0);
    hl::keyUp(VK_SPACE);
    pump();
    EXPECT_EQ(view.View().origin.x, -500);
    EXPECT_EQ(view.View().origin.y, -400);
    EXPECT_EQ(GetCapture(), nullptr);

    // Overflow / 15 + 1 per tick: 34 across, 27 down.
    struct Case {
        int zone;
        int x, y;
    } ticks[] = {{1, -500, -373}, {3, -466, -373}, {5, -432, -346}, {8, -466, -373}, {8, -500, -400}, {8, -500, -400}};
    // The steps build on one another. Zone 1 uncovers the top (-400 + 27 = -373), zone 3 the left
    // (-500 + 34 = -466), zone 5 both, and zone 8 goes back towards the bottom right. The repeated
    // last step shows that it stays at the limit.
    for (const Case& t : ticks) {
        view.AutoScrollStep(t.zone);
        EXPECT_EQ(view.View().origin.x, t.x) << t.zone;
        EXPECT_EQ(view.View().origin.y, t.y) << t.zone;
    }
    view.View().zoom = 0.25;  // the page fits: nothing to pan
    view.View().origin = {0, 0};
    EXPECT_EQ(view.PanBy(-50, -50), 0);
    // Points beyond the view's edges give the same zone numbers that AutoScrollStep takes; a point
    // inside gives 0.
    EXPECT_EQ(view.HitTestMargin({-1, -1}), 5);
    EXPECT_EQ(view.HitTestMargin({kViewW, kViewH / 2}), 4);
    EXPECT_EQ(view.HitTestMargin({10, 10}), 0);
}

TEST_F(EditWndTest, FixedZoomCentresOnTheLayerAndKeepsTheOriginInRange) {
    g_relaidMessages = 0;
    // The box is the view less 23 pixels of scroll bar: 477 x 377. At 100 %
    // the page overflows by 523 x 423; the photo's centre (400, 400) comes
    // to the middle.
    ASSERT_EQ(view.SetZoom(1.0), 1);
    EXPECT_EQ(view.ZoomMode(), kZoomFixed);
    EXPECT_TRUE(view.ScrollBarsShown());
    EXPECT_EQ(view.ScrollRange().x, 523);
    EXPECT_EQ(view.ScrollRange().y, 423);
    // Half the box less the photo's centre, in whole pixels: 238 - 400 = -162 across and 188 - 400
    // = -212 down.
    EXPECT_EQ(view.View().origin.x, -162);
    EXPECT_EQ(view.View().origin.y, -212);
    EXPECT_EQ(view.View().margin.x, kScrollMargin);
    EXPECT_EQ(trackerRect().left, 100 - 162) << "the tracker follows the origin";
    EXPECT_EQ(view.SetZoom(1.0), 0) << "the same zoom changes nothing";
    // No messages were pumped since the zoom, so the notice reaches the host directly and does not
    // wait in the queue.
    EXPECT_EQ(g_relaidMessages, 1);

    struct Case {
        int vertical, position, x, y;
    } scrolls[] = {{1, 1000, -162, -423}, {0, -5, 0, -423}, {0, 300, -300, -423}, {1, 0, -300, 0}};
    for (const Case& c : scrolls) {
        // A scroll position p becomes the origin -p once p is limited to 0 up to the range: 1000
        // stops at 423 and -5 at 0. The other axis keeps its value.
        view.ScrollPage(c.vertical, c.position, 1);
        EXPECT_EQ(view.View().origin.x, c.x) << c.position;
        EXPECT_EQ(view.View().origin.y, c.y) << c.position;
    }

    // A wider screen: the origin stays within the smaller range.
    MoveWindow(view.GetHwnd(), 0, 0, 800, 700, TRUE);
    view.UpdateLayout();
    EXPECT_EQ(view.ScrollRange().x, 1000 - 777);
    EXPECT_EQ(view.ScrollRange().y, 800 - 677);
    // The earlier -300 no longer fits the new range of 223 and is pulled in; the vertical 0 fits
    // and stays.
    EXPECT_EQ(view.View().origin.x, -223);
    EXPECT_EQ(view.View().origin.y, 0);

    // A page that fits: no scroll bars, the page at the corner.
    ASSERT_EQ(view.SetZoom(0.25), 1);
    EXPECT_FALSE(view.ScrollBarsShown());
    EXPECT_EQ(view.View().origin.x, 0);
    EXPECT_EQ(view.View().margin.x, kFitMargin);

    view.FitToView(1, 1);
    EXPECT_EQ(view.ZoomMode(), kZoomFit);
    // One notice each for the first zoom, the wider window, the second zoom and the fit; the
    // repeated zoom and the scrolling add none.
    EXPECT_EQ(g_relaidMessages, 4);
    paint();
    expectNoStrayOutline("after the zoom changes");
}

TEST_F(EditWndTest, PhotoDragsHighlightTheSlotUnderTheCursorAndTheDropSelectsIt) {
    paint();
    const std::vector<COLORREF> before = pixels();
    struct Step {
        int x, y, hovered;
    } steps[] = {
        {400, 100, 5},             // over the second slot's frame
        {450, 395, kHoverNoSlot},  // over the view, no slot
        {200, 200, 2},             // the first slot, which holds the photo
        {600, 600, kHoverOutside},
        {400, 100, 5},
    };
    for (const Step& s : steps) {
        // OnDragOver gets no position and works from the cursor, so the cursor has to be moved
        // first.
        SetCursorPos(s.x, s.y);
        view.OnDragOver(0);
        EXPECT_EQ(view.HoveredSlot(), s.hovered) << s.x << "," << s.y;
    }
    // The last step left slot 5 hovered. Applying the selection makes it current and also clears
    // the hover, so the same slot is not chosen twice.
    view.ApplyPendingSelection();
    EXPECT_EQ(view.CurrentLayer(), 5);
    EXPECT_EQ(view.HoveredSlot(), kHoverOutside);
    paint();
    // The empty slot that is now current shows its outline, drawn in XOR over the page.
    const std::vector<COLORREF> after = pixels();
    EXPECT_FALSE(after == before);
    expectNoStrayOutline("after the drop");

    // Only empty slots take photos in add mode 0.
    char ini[MAX_PATH] = {};
    GetProjectsIniPath(ini);
    WritePrivateProfileStringA("AddPhotoMode", "Mode", "0", ini);
    // The first slot already holds a photo, so in this mode it counts as no slot at all; the empty
    // second one is still offered.
    SetCursorPos(200, 200);
    view.OnDragOver(0);
    EXPECT_EQ(view.HoveredSlot(), kHoverNoSlot);
    SetCursorPos(400, 100);
    view.OnDragOver(0);
    EXPECT_EQ(view.HoveredSlot(), 5);
    // A null value deletes the key, so later tests do not inherit the mode.
    WritePrivateProfileStringA("AddPhotoMode", "Mode", nullptr, ini);

    // A drop over no slot while a caption is current picks "My Photo-1".
    SetCursorPos(450, 395);
    view.OnDragOver(0);
    view.SetCurrentLayer(0);
    view.ApplyPendingSelection();
    EXPECT_EQ(view.CurrentLayer(), 2);
}

TEST_F(EditWndTest, ADoubleClickOnTheCurrentTextStartsEditingIt) {
    int runs = 0;
    // Replaces the text editor with a counter, so no editing window opens and the test can tell
    // whether one would have.
    view.SetTextEditRunner([&] { ++runs; });
    LOGFONTA font{};
    font.lfHeight = -40;
    std::strcpy(font.lfFaceName, "Arial");
    tagLAYER text{};
    text.text = OrloFieldFromHandle(OrloTextNew(0, 0, "Hello", 30, &font, RGB(0, 0, 0)));
    text.type = ORLO_LAYER_TEXT;
    text.visible = 1;
    text.opacity = 100;
    text.x = 100;
    text.y = 100;  // rows from the bottom: the text sits near (50, 350) on screen
    std::strcpy(text.name, "Text");
    ASSERT_EQ(RenderTextLayer(&text, 0), 1);
    // The text goes in at index 0 and becomes the current layer; the photo moves up to 3, which
    // the last part of the test selects.
    ASSERT_EQ(view.InsertLayer(text, 0, 0), 0);
    RECT b{};
    ASSERT_TRUE(GetLayerBounds(view.Page(), &b, 0));
    const RECT s = view.PageToScreen(b);
    const LPARAM inside = MAKELPARAM((s.left + s.right) / 2, (s.top + s.bottom) / 2);
    SendMessageA(view.GetHwnd(), WM_LBUTTONDBLCLK, 0, inside);
    EXPECT_EQ(runs, 1);
    SendMessageA(view.GetHwnd(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(s.right + 5, s.top));
    EXPECT_EQ(runs, 1) << "outside the text";
    // The same point is used again, so the changed current layer is what prevents the editing.
    view.SetCurrentLayer(3);
    SendMessageA(view.GetHwnd(), WM_LBUTTONDBLCLK, 0, inside);
    EXPECT_EQ(runs, 1) << "not a text layer";
}

TEST(EditWndKeys, TabWithOneSelectableLayerKeepsIt) {
    ProjectEditWnd view;
    HGLOBAL page = page_fixture::makePage(200, 100);
    page_fixture::addLayer(page, "clip", 20, 20, 10, 10);
    page_fixture::addLayer(page, "Mask-1", 50, 50, 0, 0, 0xFFFFFF, ORLO_LAYER_MASKSHAPE);
    page_fixture::addLayer(page, "background", 200, 100);
    auto list = std::make_unique<LayerInfoList>();
    for (int i = 0; i < 3; ++i)
        list->Append("", 0, false);
    view.SetPage(page, std::move(list));
    view.SetCurrentLayer(0);
    // Layers 1 and 2 are a mask shape and the background, which Tab skips. The search has to come
    // round to 0 and end there instead of looping on. No window is needed for this.
    EXPECT_EQ(view.SelectNextLayer(), 0);
    EXPECT_EQ(view.CurrentLayer(), 0);
}

TEST(TrackerRules, AnglesSnapToRightAnglesWithinTenDegrees) {
    LayerTracker t(nullptr, nullptr, 0x10, 0);
    // An angle already on a right angle, such as 0, is not reported as snapped. Whole turns are
    // dropped, so 355 gives 0 and not 360, and 458 gives 90. A negative angle keeps its sign: -272
    // becomes -270.
    struct Case {
        double in, out;
        bool snapped;
    } cases[] = {{85, 90, true},   {-95, -90, true}, {45, 45, false},  {0, 0, false},
                 {355, 0, true},   {5, 0, true},     {185, 180, true}, {450 + 8, 90, true}, {-272, -270, true}};
    for (const Case& c : cases) {
        const double r = t.SnapAngle(c.in * kTrackRadiansPerDegree);
        EXPECT_NEAR(r / kTrackRadiansPerDegree, c.out, 1e-6) << c.in;
        EXPECT_EQ(t.Snapped(), c.snapped) << c.in;
    }
}

TEST(TrackerRules, PlainDrawingPaintsBlackHandlesAndFillInsideLeavesTheBorder) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 120, 120);
    HGDIOBJ was = SelectObject(dc, bitmap);
    const RECT all{0, 0, 120, 120};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const RECT r{20, 40, 100, 100};
    LayerTracker t(&r, nullptr, kTrackHandlesOutside, 0);
    // Leaves a one pixel frame. The rectangle's last column and row are 99, because right and
    // bottom are exclusive, so the white runs from (21, 41) to (98, 98).
    t.FillInside(dc, nullptr);
    EXPECT_EQ(GetPixel(dc, 20, 40) & 0xFFFFFF, 0u) << "the border stays";
    EXPECT_EQ(GetPixel(dc, 21, 41) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(GetPixel(dc, 98, 98) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(GetPixel(dc, 99, 99) & 0xFFFFFF, 0u);

    // A white ground makes sure that any black found below was drawn by DrawPlain and not left
    // from the first part.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    t.DrawPlain(dc);
    RECT knob{}, corner{};
    ASSERT_TRUE(t.GetHandleRect(kTrackRotate, &knob, nullptr));
    ASSERT_TRUE(t.GetHandleRect(kTrackTopLeft, &corner, nullptr));
    EXPECT_EQ(GetPixel(dc, corner.left, corner.top) & 0xFFFFFF, 0u) << "black handle outline";
    bool red = false;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
            red = red || (GetPixel(dc, x, y) & 0xFFFFFF) == RGB(255, 0, 0);
    EXPECT_FALSE(red) << "no red knob";
    EXPECT_EQ(GetPixel(dc, (knob.left + knob.right) / 2, knob.top) & 0xFFFFFF, 0u) << "the knob is drawn hollow";
    // The bitmap has to leave the device context before it is deleted, since GDI does not delete a
    // selected one.
    SelectObject(dc, was);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

TEST(TrackerRules, HandleSizesAndSizeRules) {
    const RECT thin{0, 0, 10, 40};
    // Handles inside the rectangle shrink with it: half of the 10 pixel width is 5. Handles
    // outside keep their 6 pixels on the same rectangle.
    LayerTracker inside(&thin, nullptr, kTrackHandlesInside, 0);
    RECT h{};
    ASSERT_TRUE(inside.GetHandleRect(kTrackTopLeft, &h, nullptr));
    EXPECT_EQ(h.right - h.left, 5) << "half the smaller side below 12";
    EXPECT_EQ(inside.GetHandleSize(nullptr), 5);
    LayerTracker outside(&thin, nullptr, kTrackHandlesOutside, 0);
    EXPECT_EQ(outside.GetHandleSize(nullptr), 6);

    // A corner dragged past the opposite one keeps both sides at 30 or more.
    RECT r{100, 100, 300, 200};
    // The dragged corner lies left of and above the fixed one, by 10 and 5 pixels. Either sign of
    // width is accepted, so the checks use absolute values.
    RECT inverted{100, 100, 90, 95};
    inside.AdjustRect(kTrackBottomRight, &inverted);
    EXPECT_GE(std::abs(inverted.right - inverted.left), 30);
    EXPECT_GE(std::abs(inverted.bottom - inverted.top), 30);
    EXPECT_EQ(inverted.left, 100) << "the fixed corner stays";

    // The slot tracker keeps its ratio: 200 x 100 dragged to a 300 x 300 box gives 300 x 150.
    const RECT far{-65535, -65535, 65535, 65535};
    SlotTracker slot(&r, &far, 210);
    EXPECT_DOUBLE_EQ(slot.Ratio(), 2.0);
    RECT box{100, 100, 400, 400};
    slot.AdjustRect(kTrackBottomRight, &box);
    EXPECT_EQ(box.right - box.left, 300);
    EXPECT_EQ(box.bottom - box.top, 150);
    EXPECT_EQ(box.top, 100);
    SlotTracker none(nullptr, nullptr, 210);
    // With no rectangle to measure, the ratio falls back to a fixed default.
    EXPECT_DOUBLE_EQ(none.Ratio(), 1.875);
}

}  // namespace

namespace {

TEST(LoadPageText, CaptionsShowThePlaceholderCentredWhereTheyWere) {
    const fs::path dir = freshFolder("page_edit_text");
    HGLOBAL page = layout_fixture::MakeLayoutImage(layout_fixture::TwoSlotLayout(800, 600));
    LOGFONTA font{};
    font.lfHeight = -32;
    font.lfWeight = 700;
    std::strcpy(font.lfFaceName, "Arial");
    tagLAYER text{};
    text.text = OrloFieldFromHandle(OrloTextNew(0, 0, "Hi", 24, &font, RGB(0, 0, 0)));
    text.type = ORLO_LAYER_TEXT;
    text.visible = 1;
    text.opacity = 100;
    text.y = 100;
    std::strcpy(text.name, "Caption-3");
    ASSERT_EQ(RenderTextLayer(&text, 0), 1);
    text.x = 300;
    // Measured before the page takes the layer, because the expected position is worked out from
    // the old width.
    const int oldWidth = dibSizeOf(text.image).cx;
    ASSERT_EQ(InsertImageLayer(text, page, 0), 0);
    const std::string path = winPath(dir / "Text.vlf");
    ASSERT_NE(OrloSaveFileAsImage(page, path.c_str(), ORLO_FMT_BY_EXTENSION, nullptr), 0);
    // The page in memory is gone before the view loads, so what is checked below comes from the
    // saved file.
    OrloImageDelete(page);

    ProjectEditWnd view;
    ASSERT_EQ(view.LoadPage(path.c_str(), 0), 1);
    Locked p(view.Page());
    ASSERT_EQ(p->layers[0].type, ORLO_LAYER_TEXT);
    char string[64] = {};
    OrloTextGetString(OrloHandleFromField(p->layers[0].text), string, sizeof string);
    EXPECT_STREQ(string, kCaptionPlaceholder);
    const int newWidth = dibSizeOf(p->layers[0].image).cx;
    EXPECT_GT(newWidth, oldWidth);
    // The longer placeholder grows equally to both sides. A width going from 40 to 240, for
    // example, would move x from 300 to 200 and keep the centre at 320. Halving the widths
    // separately could be one pixel off.
    EXPECT_EQ(p->layers[0].x, 300 + (oldWidth - newWidth) / 2) << "centred where the old text was";
    LOGFONTA now{};
    OrloTextGetFont(OrloHandleFromField(p->layers[0].text), &now);
    // The bold 700 of the saved caption does not survive: the placeholder appears in normal
    // weight.
    EXPECT_EQ(now.lfWeight, 400);
    // Entry 1 belongs to layer 0, the text. The entry after it names the layout file as its
    // source.
    EXPECT_STREQ(view.Layers()->GetAt(1)->sourcePath, "") << "text layers name no file";
    EXPECT_STREQ(view.Layers()->GetAt(2)->sourcePath, path.c_str());
}

}  // namespace
