// The title bar, status bar, command bar and resize frame inside a test main
// window: layout, pixels, window buttons, resizing, auto-hide and status texts.
#include <gtest/gtest.h>

#include "BarsTestSupport.h"
#include "ButtonOwner.h"
#include "ResizeFrame.h"

namespace {

using namespace bars_test;
using commons_test::Send;

// The default skin's colours at a few rows (flat style, stretched 1:1 vertically).
const COLORREF kTitleRow12 = Rgb(32, 52, 76);
const COLORREF kCommandRow22 = Rgb(45, 74, 106);
const COLORREF kStatusRow12 = Rgb(229, 232, 237);

class Bars : public BarsFixture {
public:
    HWND TitleBar() {
        for (HWND child = GetWindow(main_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (GetWindowLongPtrA(child, GWLP_USERDATA) ==
                reinterpret_cast<LONG_PTR>(director_->GetSharedObj(SOBJID_TITLEBAR)))
                return child;
        }
        return nullptr;
    }
    HWND StatusBar() { return BarWindow(SOBJID_STATUSBAR, 0); }
    HWND CommandBar() { return BarWindow(SOBJID_COMMANDBAR); }
    HWND Grip() { return FindChild(main_, [](HWND w) {
        RECT r;
        GetWindowRect(w, &r);
        return r.right - r.left == SOBJResizeFM::kGripWidth && r.bottom - r.top == SOBJResizeFM::kGripHeight;
    }); }
    HWND ButtonPane() { return FindChild(main_, [](HWND w) {
        RECT r;
        GetWindowRect(w, &r);
        return r.right - r.left == 60 && r.bottom - r.top == 18;
    }); }
    // The window buttons by their place in the pane: minimise at 0, maximise
    // and restore at 20 (one of them shown), close at 40.
    HWND WindowButton(int x, bool visible = true) {
        for (HWND child = GetWindow(ButtonPane(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (ClientRectIn(child, ButtonPane()).left == x && (x != 20 || bool(IsWindowVisible(child)) == visible))
                return child;
        }
        return nullptr;
    }
    template <class F>
    HWND FindChild(HWND parent, F match) {
        for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (match(child))
                return child;
        }
        return nullptr;
    }
    RECT InMain(HWND wnd) { return ClientRectIn(wnd, main_); }
    RECT MainRect() {
        RECT r;
        GetWindowRect(main_, &r);
        return r;
    }
    // Each step is taken before the next one comes, as a person's would be.
    void ClickAt(HWND wnd, int x, int y) {
        POINT p = ScreenPoint(wnd, x, y);
        headless::mouseMove(p.x, p.y);
        Pump();
        headless::mouseDown();
        Pump();
        headless::mouseUp();
        Pump();
    }
};

TEST_F(Bars, LaidOutAndPaintedFromTheDefaultSkin) {
    ASSERT_NE(TitleBar(), nullptr);
    ASSERT_NE(StatusBar(), nullptr);
    ASSERT_NE(CommandBar(), nullptr);
    RECT title = InMain(TitleBar()), command = InMain(CommandBar()), status = InMain(StatusBar());
    EXPECT_EQ(title.top, 0);
    EXPECT_EQ(title.bottom, 25);
    EXPECT_EQ(title.right, kMainW);
    EXPECT_EQ(command.top, 25);
    EXPECT_EQ(command.bottom, 70);
    EXPECT_EQ(status.top, kMainH - 25);
    EXPECT_EQ(status.bottom, kMainH);
    RECT pane = InMain(ButtonPane());
    EXPECT_EQ(pane.left, kMainW - 70);
    EXPECT_EQ(pane.top, 6);
    RECT grip = InMain(Grip());
    EXPECT_EQ(grip.left, kMainW - 25);
    EXPECT_EQ(grip.top, kMainH - 19);
    RECT margins = {};
    director_->GetWorkWndBnd(&margins);
    EXPECT_EQ(margins.top, 70);
    EXPECT_EQ(margins.bottom, 25);

    EXPECT_EQ(Pixel(200, 12), kTitleRow12);
    EXPECT_EQ(Pixel(750, 25 + 22), kCommandRow22);
    EXPECT_EQ(Pixel(400, kMainH - 25 + 12), kStatusRow12);
    EXPECT_EQ(Pixel(400, kMainH - 25), Rgb(0xB8, 0xBF, 0xC8));
    EXPECT_EQ(Pixel(400, kMainH - 1), Rgb(0, 0, 0));
    // The title picture, centred without a current module: its first dot is white.
    EXPECT_EQ(Pixel((kMainW - 134) / 2, 3), Rgb(255, 255, 255));
    // The close button: the plate matches the title bar, the glyph is white.
    RECT close = InMain(WindowButton(40));
    EXPECT_EQ(Pixel(close.left + 1, close.top + 6), Pixel(close.left - 25, close.top + 6));
    EXPECT_EQ(Pixel(close.left + 5, close.top + 5), Rgb(255, 255, 255));
}

TEST_F(Bars, WindowButtonsMinimiseMaximiseRestoreAndClose) {
    HWND minimise = WindowButton(0), maximise = WindowButton(20, true), close = WindowButton(40),
         restore = WindowButton(20, false);
    ASSERT_NE(minimise, nullptr);
    ASSERT_NE(maximise, nullptr);
    ASSERT_NE(close, nullptr);
    ASSERT_NE(restore, nullptr);
    ClickAt(maximise, 8, 8);
    EXPECT_TRUE(IsZoomed(main_));
    EXPECT_FALSE(IsWindowVisible(maximise));
    EXPECT_TRUE(IsWindowVisible(restore));
    // The bars follow the new size.
    RECT client;
    GetClientRect(main_, &client);
    EXPECT_EQ(InMain(StatusBar()).bottom, client.bottom);
    EXPECT_EQ(InMain(TitleBar()).right, client.right);

    ClickAt(restore, 8, 8);
    EXPECT_FALSE(IsZoomed(main_));
    EXPECT_TRUE(IsWindowVisible(maximise));

    g_closeRequests = 0;
    ClickAt(close, 8, 8);
    EXPECT_EQ(g_closeRequests, 1);

    ClickAt(minimise, 8, 8);
    EXPECT_TRUE(IsIconic(main_));
}

// Maximised or restored by other means than the button (a double click on a
// side strip, the window manager), the title bar shows the button that fits.
TEST_F(Bars, TheMaximiseButtonFollowsTheWindowStateHoweverItChanged) {
    HWND maximise = WindowButton(20, true), restore = WindowButton(20, false);
    ASSERT_NE(maximise, nullptr);
    ASSERT_NE(restore, nullptr);
    for (int round = 0; round < 2; ++round) {
        SendMessageA(main_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        Pump();
        ASSERT_TRUE(IsZoomed(main_));
        EXPECT_FALSE(IsWindowVisible(maximise)) << round;
        EXPECT_TRUE(IsWindowVisible(restore)) << round;
        ShowWindow(main_, SW_RESTORE);
        Pump();
        EXPECT_TRUE(IsWindowVisible(maximise)) << round;
        EXPECT_FALSE(IsWindowVisible(restore)) << round;
    }
}

// The least width keeps the window buttons right of the centred title picture.
TEST_F(Bars, TheLeastWidthKeepsTheButtonsClearOfTheTitle) {
    int32_t least[2] = {0, 0};
    Send(SOBJID_MINSIZE, 3, 0, reinterpret_cast<long>(least), 0);
    constexpr int kTitleWidth = 134, kButtons = 60 + 10;
    EXPECT_GE(least[0], kTitleWidth + 2 * kButtons);
    SetWindowPos(main_, nullptr, 0, 0, least[0], least[1], SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
    RECT pane = InMain(WindowButton(0));
    EXPECT_GE(pane.left, (least[0] - kTitleWidth) / 2 + kTitleWidth);
}

// A click comes in as one burst (move, press, release) before the program
// takes any of it, as a real pointer's does. The window button clicked last
// still holds the capture (hidden, or left behind as the window shrank) and
// gives it up on the burst's move: the press and release then go to the
// button under the pointer, after maximise and restore as before them.
TEST_F(Bars, ClicksQueuedTogetherAfterMaximiseAndRestoreReachTheButtonUnderThePointer) {
    HWND maximise = WindowButton(20, true), close = WindowButton(40), restore = WindowButton(20, false);
    ASSERT_NE(restore, nullptr);
    auto burst = [&](HWND wnd) {
        POINT p = ScreenPoint(wnd, 8, 8);
        headless::mouseMove(p.x, p.y);
        headless::mouseDown();
        headless::mouseUp();
        Pump();
    };
    burst(maximise);
    ASSERT_TRUE(IsZoomed(main_));
    burst(restore);
    ASSERT_FALSE(IsZoomed(main_));
    EXPECT_TRUE(IsWindowVisible(maximise));
    g_closeRequests = 0;
    burst(close);
    EXPECT_EQ(g_closeRequests, 1);
    EXPECT_EQ(GetCapture(), close);
}

// The close button's plate tells its state: red under the pointer, dark red
// pressed with the pointer over it, the title bar's colour otherwise.
TEST_F(Bars, ButtonStatesFollowThePointerAndTheLeftButton) {
    HWND close = WindowButton(40);
    RECT r = InMain(close);
    const COLORREF hot = Rgb(0xD9, 0x4B, 0x4B), pressed = Rgb(152, 53, 53);
    auto plate = [&] { return Pixel(r.left + 3, r.top + 3); };
    POINT inside = ScreenPoint(close, 8, 8);
    auto step = [&](auto action) {
        action();
        Pump();
    };
    step([&] { headless::mouseMove(inside.x, inside.y); });
    EXPECT_EQ(plate(), hot);
    EXPECT_EQ(GetCapture(), close);
    step([] { headless::mouseDown(); });
    EXPECT_EQ(plate(), pressed);
    step([&] { headless::mouseMove(inside.x, inside.y + 100); });  // pressed, pointer outside
    EXPECT_NE(plate(), hot);
    EXPECT_NE(plate(), pressed);
    EXPECT_EQ(GetCapture(), close);
    step([&] { headless::mouseMove(inside.x, inside.y); });
    EXPECT_EQ(plate(), pressed);
    step([&] { headless::mouseMove(inside.x, inside.y + 100); });
    g_closeRequests = 0;
    step([] { headless::mouseUp(); });  // released outside: no click
    EXPECT_EQ(g_closeRequests, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_NE(plate(), hot);
}

TEST_F(Bars, WindowButtonTipsAndTitleText) {
    POINT p = ScreenPoint(WindowButton(40), 8, 8);
    headless::mouseMove(p.x, p.y);
    Pump();
    Advance(1000);
    HWND tip = FindWindowExA(nullptr, nullptr, "Static", nullptr);
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(IsWindowVisible(tip));
    headless::mouseMove(p.x, p.y + 100);
    Pump();
    EXPECT_FALSE(IsWindowVisible(tip));

    char title[260] = {};
    Send(SOBJID_TITLEBAR, 2, 0, reinterpret_cast<long>(title), 0);
    EXPECT_STREQ(title, "Lumenharbor");
    std::string longText(300, 'T');
    EXPECT_EQ(Send(SOBJID_TITLEBAR, 1, 0, reinterpret_cast<long>(longText.c_str()), 0), 0);
    Send(SOBJID_TITLEBAR, 2, 0, reinterpret_cast<long>(title), 0);
    EXPECT_EQ(std::string(title), std::string(259, 'T'));
    EXPECT_EQ(Send(SOBJID_TITLEBAR, 3, 0, 0, 0), 0);
}

TEST_F(Bars, DraggingTheTitleBarMovesTheWindowUnlessMaximised) {
    RECT before = MainRect();
    POINT p = ScreenPoint(TitleBar(), 200, 12);
    headless::mouseMove(p.x, p.y);
    headless::mouseDown();
    Pump();
    headless::mouseMove(p.x + 30, p.y + 20);
    Pump();
    headless::mouseUp();
    Pump();
    RECT after = MainRect();
    EXPECT_EQ(after.left, before.left + 30);
    EXPECT_EQ(after.top, before.top + 20);
    EXPECT_EQ(after.right - after.left, kMainW);
}

TEST_F(Bars, StatusTextsAndTheDefaultText) {
    auto darkIn = [&](int from, int to) {
        int dark = 0;
        for (int y = kMainH - 25 + 2; y < kMainH - 4; ++y)
            for (int x = from; x < to; ++x)
                dark += (Pixel(x, y) & 0xFF) < 160 ? 1 : 0;
        return dark;
    };
    // "Ready" is short: nothing right of x 60.
    EXPECT_GT(darkIn(1, 60), 0);
    EXPECT_EQ(darkIn(60, 400), 0);
    Send(SOBJID_STATUSBAR, 1, 0, reinterpret_cast<long>("12 photos, 3 selected: harbour at dusk.jpg"), 0);
    EXPECT_GT(darkIn(60, 400), 0);
    Send(SOBJID_STATUSBAR, 2, 0, 0, 0);
    EXPECT_EQ(darkIn(60, 400), 0);
    EXPECT_EQ(Send(SOBJID_STATUSBAR, 1, 0, 0, 0), 0);
}

TEST_F(Bars, PressesNearTheEdgesGoToTheMainWindow) {
    struct Case {
        HWND (Bars::*bar)();
        int x, y;
        bool handed;
    } cases[] = {
        {&Bars::StatusBar, kMainW - 3, 10, true},
        {&Bars::StatusBar, 3, 10, true},
        {&Bars::StatusBar, 400, 10, false},
        {&Bars::CommandBar, kMainW - 2, 20, true},
        {&Bars::CommandBar, 400, 20, false},
    };
    for (const Case& c : cases) {
        HWND bar = (this->*c.bar)();
        g_mainMessages.clear();
        SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
        bool handed = std::find(g_mainMessages.begin(), g_mainMessages.end(), UINT(WM_LBUTTONDOWN)) !=
                      g_mainMessages.end();
        EXPECT_EQ(handed, c.handed) << c.x;
    }
}

TEST_F(Bars, TheHostsSkinNoticeReloadsTheBars) {
    COLORREF before = Pixel(200, 12);
    SendMessageA(main_, WM_USER + 1, 1, 2);
    Pump();
    EXPECT_EQ(Pixel(200, 12), before);
    EXPECT_EQ(Pixel(400, kMainH - 25 + 12), kStatusRow12);
    EXPECT_NE(WindowButton(40), nullptr);
}

TEST_F(Bars, GripRelayoutFromASizeRecord) {
    MSG record = {main_, WM_SIZE, 0, MAKELPARAM(800, 600), 0, {0, 0}};
    SetWindowPos(Grip(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(Send(SOBJID_RESIZEFM, IFM_RELAYOUT, 0, 0, reinterpret_cast<long>(&record)), 0);
    RECT grip = InMain(Grip());
    EXPECT_EQ(grip.left, 775);
    EXPECT_EQ(grip.top, 581);
}

class Resizing : public Bars {
protected:
    // Starts a resize at the point of the edge, lets the delay pass, moves by
    // (dx, dy) and releases the button.
    void Drag(long edge, POINT start, std::vector<POINT> moves) {
        headless::mouseMove(start.x, start.y);
        Pump();
        Send(SOBJID_RESIZEFM, IFM_RESIZEFRAME, RFS_BEGIN, reinterpret_cast<long>(&start), edge);
        Advance(SOBJResizeFM::kBeginDelay);
        int tracking = 0;
        Send(SOBJID_RESIZEFM, IFM_RESIZEFRAME, RFS_TRACKING, reinterpret_cast<long>(&tracking), 0);
        EXPECT_EQ(tracking, 1);
        for (POINT move : moves) {
            headless::mouseMove(start.x + move.x, start.y + move.y);
            Pump();
        }
        headless::mouseUp();
        Pump();
    }
};

TEST_F(Resizing, FromEachEdge) {
    struct Case {
        long edge;
        int dx, dy;
        RECT expected;  // change of left, top, right, bottom
    } cases[] = {
        {HTLEFT, -30, 10, {-30, 0, 0, 0}},       {HTRIGHT, 30, 10, {0, 0, 30, 0}},
        {HTTOP, 10, -20, {0, -20, 0, 0}},        {HTBOTTOM, 10, 20, {0, 0, 0, 20}},
        {HTTOPLEFT, -10, -20, {-10, -20, 0, 0}}, {HTTOPRIGHT, 10, -20, {0, -20, 10, 0}},
        {HTBOTTOMLEFT, -10, 20, {-10, 0, 0, 20}}, {HTBOTTOMRIGHT, 15, 25, {0, 0, 15, 25}},
    };
    for (const Case& c : cases) {
        RECT before = MainRect();
        Drag(c.edge, POINT{before.left + 100, before.top + 100}, {{c.dx, c.dy}});
        RECT after = MainRect();
        EXPECT_EQ(after.left - before.left, c.expected.left) << c.edge;
        EXPECT_EQ(after.top - before.top, c.expected.top) << c.edge;
        EXPECT_EQ(after.right - before.right, c.expected.right) << c.edge;
        EXPECT_EQ(after.bottom - before.bottom, c.expected.bottom) << c.edge;
    }
}

TEST_F(Resizing, TheGripStopsAtTheMinimumAndFollowsOnlyPastTheStop) {
    int32_t least[2] = {700, 471};
    Send(SOBJID_MINSIZE, 1, 0, reinterpret_cast<long>(least), 0);
    POINT grip = ScreenPoint(Grip(), 10, 10);
    headless::mouseMove(grip.x, grip.y);
    headless::mouseDown();
    Pump();
    Advance(SOBJResizeFM::kBeginDelay);
    headless::mouseMove(grip.x - 200, grip.y);
    Pump();
    headless::mouseMove(grip.x - 150, grip.y);
    Pump();
    headless::mouseUp();
    Pump();
    EXPECT_EQ(MainRect().right - MainRect().left, 700);

    grip = ScreenPoint(Grip(), 10, 10);
    headless::mouseMove(grip.x, grip.y);
    headless::mouseDown();
    Pump();
    Advance(SOBJResizeFM::kBeginDelay);
    headless::mouseMove(grip.x - 100, grip.y - 300);
    Pump();
    headless::mouseMove(grip.x + 20, grip.y - 300);
    Pump();
    headless::mouseUp();
    Pump();
    EXPECT_EQ(MainRect().right - MainRect().left, 720);
    EXPECT_EQ(MainRect().bottom - MainRect().top, 471 + 95);
}

// The begin waits for a timer, and a timer comes only when the thread has
// nothing else to do: after a resize, the repaint can hold it back until the
// drag is over. Here it comes only after the release; the drag still counts,
// and a click does nothing, not even later.
TEST_F(Resizing, AGripDragOverBeforeTheDelayEndsStillCounts) {
    struct Case {
        const char* what;
        std::vector<POINT> moves;
        int dx, dy;
    } cases[] = {
        {"dragged", {{-30, -10}, {-60, -20}}, -60, -20},
        {"clicked", {}, 0, 0},
    };
    for (const Case& c : cases) {
        RECT before = MainRect();
        POINT grip = ScreenPoint(Grip(), 10, 10);
        headless::mouseMove(grip.x, grip.y);
        Pump();
        headless::mouseDown();
        Pump();
        for (POINT move : c.moves) {
            headless::mouseMove(grip.x + move.x, grip.y + move.y);
            Pump();
        }
        headless::mouseUp();
        Pump();
        Advance(SOBJResizeFM::kBeginDelay * 2);
        RECT after = MainRect();
        EXPECT_EQ(after.left, before.left) << c.what;
        EXPECT_EQ(after.top, before.top) << c.what;
        EXPECT_EQ(after.right - before.right, c.dx) << c.what;
        EXPECT_EQ(after.bottom - before.bottom, c.dy) << c.what;
        int tracking = 1;
        Send(SOBJID_RESIZEFM, IFM_RESIZEFRAME, RFS_TRACKING, reinterpret_cast<long>(&tracking), 0);
        EXPECT_EQ(tracking, 0) << c.what;
        EXPECT_EQ(GetCapture(), nullptr) << c.what;
    }
}

// The outline a drag shows over the screen is gone once the button is up:
// dragged out and back to where it began, the screen is as before.
TEST_F(Resizing, TheOutlineIsErasedWhenTheDragEnds) {
    RECT main = MainRect();
    auto edges = [&] {
        std::vector<COLORREF> band;
        for (int y = main.top - 8; y < main.bottom + 48; ++y)
            for (int x = main.left - 8; x < main.right + 48; ++x)
                if (x < main.left + 8 || x >= main.right - 8 || y < main.top + 8 || y >= main.bottom - 8)
                    band.push_back(headless::screenPixel(x, y));
        return band;
    };
    const std::vector<COLORREF> before = edges();
    POINT start = {main.right - 1, main.bottom - 1};
    headless::mouseMove(start.x, start.y);
    Pump();
    Send(SOBJID_RESIZEFM, IFM_RESIZEFRAME, RFS_BEGIN, reinterpret_cast<long>(&start), HTBOTTOMRIGHT);
    Advance(SOBJResizeFM::kBeginDelay);
    headless::mouseMove(start.x + 40, start.y + 30);
    Pump();
    EXPECT_NE(edges(), before);  // the outline shows
    headless::mouseMove(start.x, start.y);
    Pump();
    headless::mouseUp();
    Pump();
    RECT after = MainRect();
    EXPECT_TRUE(EqualRect(&main, &after));
    EXPECT_EQ(edges(), before);
}

TEST_F(Resizing, CancelModeAndMaximisedLeaveTheWindowAlone) {
    RECT before = MainRect();
    POINT start = {before.right - 1, before.top + 100};
    headless::mouseMove(start.x, start.y);
    Send(SOBJID_RESIZEFM, IFM_RESIZEFRAME, RFS_BEGIN, reinterpret_cast<long>(&start), HTRIGHT);
    Advance(SOBJResizeFM::kBeginDelay);
    headless::mouseMove(start.x + 40, start.y);
    Pump();
    SendMessageA(main_, WM_CANCELMODE, 0, 0);
    headless::mouseUp();
    Pump();
    RECT after = MainRect();
    EXPECT_TRUE(EqualRect(&before, &after));
    int tracking = 1;
    Send(SOBJID_RESIZEFM, IFM_RESIZEFRAME, RFS_TRACKING, reinterpret_cast<long>(&tracking), 0);
    EXPECT_EQ(tracking, 0);

    ShowWindow(main_, SW_SHOWMAXIMIZED);
    Pump();
    Send(SOBJID_RESIZEFM, IFM_RESIZEFRAME, RFS_BEGIN, reinterpret_cast<long>(&start), HTRIGHT);
    Advance(SOBJResizeFM::kBeginDelay);
    Send(SOBJID_RESIZEFM, IFM_RESIZEFRAME, RFS_TRACKING, reinterpret_cast<long>(&tracking), 0);
    EXPECT_EQ(tracking, 0);
}

TEST_F(Bars, AutoHidingCommandBarFollowsTheCursor) {
    HWND bar = CommandBar();
    SetActiveWindow(main_);
    // Hides automatically from now on.
    Send(SOBJID_COMMANDBAR, IFM_CMDBAR, 18, 1, 0);
    EXPECT_EQ(Send(SOBJID_COMMANDBAR, IFM_CMDBAR, 18, 0, 0), 0);
    EXPECT_EQ(Send(SOBJID_COMMANDBAR, IFM_AUTOHIDESTATE, 2, 0, 0), 5);
    EXPECT_TRUE(IsWindowVisible(bar));

    auto cursorAt = [&](int x, int y) {
        headless::mouseMove(kMainX + x, kMainY + y);
        Pump();
        SendMessageA(main_, WM_NULL, 0, 0);
    };
    cursorAt(400, 300);
    EXPECT_EQ(Send(SOBJID_COMMANDBAR, IFM_AUTOHIDESTATE, 2, 0, 0), 4);
    EXPECT_FALSE(IsWindowVisible(bar));
    // The work area keeps its place.
    RECT margins = {};
    director_->GetWorkWndBnd(&margins);
    EXPECT_EQ(margins.top, 70);
    cursorAt(400, 40);
    EXPECT_EQ(Send(SOBJID_COMMANDBAR, IFM_AUTOHIDESTATE, 2, 0, 0), 5);
    EXPECT_TRUE(IsWindowVisible(bar));
    // While the mouse is captured nothing changes.
    SetCapture(main_);
    cursorAt(400, 300);
    EXPECT_TRUE(IsWindowVisible(bar));
    ReleaseCapture();
    // Pinned again: it stays whatever the cursor does.
    Send(SOBJID_COMMANDBAR, IFM_CMDBAR, 18, 1, 1);
    cursorAt(400, 300);
    EXPECT_TRUE(IsWindowVisible(bar));
    EXPECT_EQ(Send(SOBJID_COMMANDBAR, IFM_CMDBAR, 18, 0, 0), 1);
}

class Screenshot : public Bars {
protected:
    void BeforeCommons() override {
        owner_ = new ButtonOwner(1);
        ASSERT_EQ(owner_->Register(), 1);
    }
    ButtonOwner* owner_ = nullptr;
};

TEST_F(Screenshot, MainWindowWithAllBars) {
    for (int32_t command = 0; command < 5; ++command) {
        int32_t key[3] = {1, 1, command};
        ASSERT_EQ(Send(SOBJID_COMMANDBAR, IFM_CMDBAR, 0, reinterpret_cast<long>(key), 0), 0);
        Send(SOBJID_COMMANDBAR, IFM_CMDBAR, 21, reinterpret_cast<long>(key), 8);
    }
    // Menus whose titles come from the host's strings.
    for (uint16_t menu : {uint16_t(0), uint16_t(1), uint16_t(32000)}) {
        int32_t item[10] = {1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
        std::memcpy(reinterpret_cast<char*>(item) + 12, &menu, 2);
        ASSERT_EQ(Send(SOBJID_MENUBAR, IFM_MENU, 0, reinterpret_cast<long>(item), 0), 0);
    }
    director_->SwitchModule(owner_);
    Send(SOBJID_STATUSBAR, 1, 0, reinterpret_cast<long>("12 photos, 3 selected: harbour at dusk.jpg"), 0);
    RedrawWindow(main_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    fs::create_directories(LH_SCREENSHOT_DIR);
    std::string path = std::string(LH_SCREENSHOT_DIR) + "/commons_bars.png";
    EXPECT_TRUE(headless::writeWindowPng(main_, path.c_str()));
    // The first button of the row, centred in the row band, shows its colour.
    // Five buttons of 40 with gaps of 8: the row starts at (661 - 232) / 2.
    EXPECT_EQ(Pixel(214 + 2, 25 + 8), Rgb(0x4F, 0xA3, 0x3F));
    EXPECT_EQ(Pixel(214 + 40 + 8 + 2, 25 + 8), Rgb(0x4F, 0xA3, 0xE0));
}

}  // namespace

namespace {

using namespace bars_test;
using commons_test::Send;

// A bar stand-in that records what the auto-hide object tells it.
class Recorder : public SharedObj {
public:
    std::vector<unsigned int> subs;
    RECT show = {}, keep = {};
    long shown = 0;

protected:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long param1, long param2) override {
        if (message != IFM_AUTOHIDE)
            return IFR_NOTHANDLED;
        subs.push_back(subCode);
        if (subCode == 4) {
            *reinterpret_cast<RECT*>(param1) = show;
            *reinterpret_cast<RECT*>(param2) = keep;
        }
        if (subCode == 5)
            return shown;
        if (subCode == 6)
            shown = param1;
        return 0;
    }
};

class AutoHide : public BarsFixture {};

TEST_F(AutoHide, SubscriptionsAreKeptOnceAndRefusalsAreTold) {
    Recorder bar;
    Send(SOBJID_AUTOHIDE, IFM_AUTOHIDE, 1, reinterpret_cast<long>(&bar), 0);
    EXPECT_TRUE(bar.subs.empty());
    Send(SOBJID_AUTOHIDE, IFM_AUTOHIDE, 1, reinterpret_cast<long>(&bar), 0);
    EXPECT_EQ(bar.subs, std::vector<unsigned int>{7});
    Send(SOBJID_AUTOHIDE, IFM_AUTOHIDE, 2, reinterpret_cast<long>(&bar), 0);
    Send(SOBJID_AUTOHIDE, IFM_AUTOHIDE, 2, reinterpret_cast<long>(&bar), 0);
    EXPECT_EQ(bar.subs, (std::vector<unsigned int>{7, 8}));
    EXPECT_EQ(Send(SOBJID_AUTOHIDE, IFM_AUTOHIDE, 3, 0, 0), 0);
    EXPECT_EQ(Send(SOBJID_AUTOHIDE, IFM_AUTOHIDE, 9, 0, 0), IFR_NOTHANDLED);
}

TEST_F(AutoHide, ShownBarsLeaveTheKeepZoneAndHiddenOnesEnterTheShowZone) {
    Recorder bar;
    bar.show = RECT{0, 0, 800, 10};
    bar.keep = RECT{0, 0, 800, 60};
    SetActiveWindow(main_);
    Send(SOBJID_AUTOHIDE, IFM_AUTOHIDE, 1, reinterpret_cast<long>(&bar), 0);
    auto cursorAt = [&](int x, int y) {
        headless::mouseMove(kMainX + x, kMainY + y);
        Pump();
        bar.subs.clear();
        SendMessageA(main_, WM_NULL, 0, 0);
    };
    cursorAt(400, 5);
    EXPECT_EQ(bar.shown, 1);
    cursorAt(400, 40);  // inside the keep zone: stays
    EXPECT_EQ(bar.shown, 1);
    EXPECT_EQ(std::count(bar.subs.begin(), bar.subs.end(), 6u), 0);
    cursorAt(400, 200);
    EXPECT_EQ(bar.shown, 0);
    Send(SOBJID_AUTOHIDE, IFM_AUTOHIDE, 2, reinterpret_cast<long>(&bar), 0);
}

TEST_F(AutoHide, ASizeMessageReplacesTheBarsBeforeTracking) {
    SetWindowPos(main_, nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    RECT status = ClientRectIn(BarWindow(SOBJID_STATUSBAR, 0), main_);
    EXPECT_EQ(status.bottom, 500);
    EXPECT_EQ(status.right, 700);
    RECT command = ClientRectIn(BarWindow(SOBJID_COMMANDBAR), main_);
    EXPECT_EQ(command.right, 700);
}

}  // namespace
