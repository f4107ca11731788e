// Input through the headless display: mouse messages with hit-testing and
// activation, double clicks on the clock, capture, focus, keys and characters,
// mouse hooks, and the record of message boxes.
#include "user_testing.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

using namespace usertest;
namespace hl = lh::win32::headless;

namespace {

// The default style has no border, so a client coordinate is the screen coordinate less the
// window's x or y.
HWND makeTop(int x, int y, int w, int h, DWORD style = WS_POPUP | WS_VISIBLE) {
    return CreateWindowExA(0, kRecClass, "", style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
}

HWND makeChild(HWND parent, int x, int y, int w, int h) {
    return CreateWindowExA(0, kRecClass, "", WS_CHILD | WS_VISIBLE, x, y, w, h, parent, nullptr, nullptr, nullptr);
}

// The mouse and key messages of a log (without paint, cursor or hit-test noise).
std::vector<Logged> inputOf(const std::vector<Logged>& log) {
    // Keeps the order of the log. WM_SETCURSOR, WM_MOUSEACTIVATE, WM_NCHITTEST and
    // WM_CAPTURECHANGED fall outside all three ranges, so tests that want those read the full log.
    std::vector<Logged> out;
    for (auto& l : log)
        if ((l.msg >= WM_MOUSEFIRST && l.msg <= WM_MOUSELAST) || (l.msg >= WM_KEYFIRST && l.msg <= WM_KEYLAST) ||
            (l.msg >= WM_NCMOUSEMOVE && l.msg <= WM_NCMBUTTONDBLCLK))
            out.push_back(l);
    return out;
}

struct Fixture : ::testing::Test {
    void SetUp() override {
        // The class is registered with CS_DBLCLKS, without which no window of it would get a
        // double-click message.
        ASSERT_TRUE(registerRecorder(CS_DBLCLKS));
        lh::win32::useVirtualClock(true);
        hl::resetInputState();
    }
    void TearDown() override {
        // Handlers may capture a test's locals by reference, so none may outlive its test.
        Recorder::instance().handler = nullptr;
        lh::win32::useVirtualClock(false);
    }
};

}  // namespace

using UserInput = Fixture;

TEST_F(UserInput, ClickOnAnInactiveWindowHitTestsActivatesAndDeliversClientMessages) {
    HWND a = makeTop(0, 0, 100, 100);
    HWND b = makeTop(200, 0, 100, 100);  // active now
    HWND child = makeChild(a, 10, 10, 50, 50);
    pump();
    // The rest depends on `a` being inactive: with `b` not active, the click would cause no
    // activation to observe.
    ASSERT_EQ(GetActiveWindow(), b);
    Recorder::instance().clear();
    hl::click(25, 30);
    pump();
    auto log = Recorder::instance().take();
    // The pointer is hit-tested as the input arrives, the rest when it is retrieved.
    std::vector<std::pair<HWND, UINT>> got;
    int hitTests = 0;
    for (auto& l : log)
        hitTests += l.hwnd == child && l.msg == WM_NCHITTEST;
    // One for the move, one for the press and one for the release.
    EXPECT_EQ(hitTests, 3);
    for (auto& l : log)
        if (l.msg == WM_MOUSEACTIVATE || l.msg == WM_SETCURSOR || l.msg == WM_ACTIVATE ||
            l.msg == WM_LBUTTONDOWN || l.msg == WM_LBUTTONUP || l.msg == WM_MOUSEMOVE)
            got.emplace_back(l.hwnd, l.msg);
    // WM_SETCURSOR and WM_MOUSEACTIVATE show up twice because the child's default handling offers
    // them to its parent first. The activation, `b` out and then `a` in, falls between
    // WM_MOUSEACTIVATE and the button message, so the window is already active when it sees the
    // press.
    std::vector<std::pair<HWND, UINT>> expected{
        {child, WM_SETCURSOR}, {a, WM_SETCURSOR},         {child, WM_MOUSEMOVE},
        {child, WM_MOUSEACTIVATE}, {a, WM_MOUSEACTIVATE}, {b, WM_ACTIVATE},
        {a, WM_ACTIVATE},      {child, WM_SETCURSOR},     {a, WM_SETCURSOR},
        {child, WM_LBUTTONDOWN}, {child, WM_SETCURSOR},   {a, WM_SETCURSOR},
        {child, WM_LBUTTONUP},
    };
    EXPECT_EQ(got, expected);
    EXPECT_EQ(GetActiveWindow(), a);
    for (auto& l : inputOf(log)) {
        // Screen point (25, 30) less the child's corner at (10, 10).
        EXPECT_EQ(GET_X_LPARAM(l.lParam), 15);  // client coordinates of the child
        EXPECT_EQ(GET_Y_LPARAM(l.lParam), 20);
        if (l.msg == WM_LBUTTONDOWN) {
            // The key state includes the button that just went down, and at the release no longer
            // does.
            EXPECT_EQ(l.wParam, static_cast<WPARAM>(MK_LBUTTON));
        }
        if (l.msg == WM_LBUTTONUP) {
            EXPECT_EQ(l.wParam, 0u);
        }
    }
}

TEST_F(UserInput, NonClientAreaGetsNcMessagesWithScreenPoints) {
    HWND w = makeTop(0, 0, 100, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    pump();
    Recorder::instance().clear();
    hl::mouseMove(50, 5);  // on the caption
    hl::mouseMove(1, 50);  // on the left sizing border
    pump();
    auto in = inputOf(Recorder::instance().take());
    ASSERT_EQ(in.size(), 2u);
    // Non-client messages carry the hit-test code in wParam, where client messages carry the key
    // state, and lParam stays in screen coordinates.
    EXPECT_EQ(in[0].msg, static_cast<UINT>(WM_NCMOUSEMOVE));
    EXPECT_EQ(in[0].wParam, static_cast<WPARAM>(HTCAPTION));
    EXPECT_EQ(GET_X_LPARAM(in[0].lParam), 50);
    EXPECT_EQ(in[1].wParam, static_cast<WPARAM>(HTLEFT));
    // The last move ended on the left border, so the default WM_SETCURSOR handling has left the
    // horizontal sizing cursor.
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_SIZEWE));
    EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(50, 50)), HTCLIENT);
    // A direct hit test may ask about any screen point; one outside the window gives HTNOWHERE.
    EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(500, 50)), HTNOWHERE);
}

TEST_F(UserInput, DoubleClicksNeedTheClassStyleTimeAndDistance) {
    HWND w = makeTop(0, 0, 100, 100);
    // `gapMs` and `dx` separate the two clicks, and `second` is the message wanted for the second
    // press. The cases bracket both limits: the distance lies between 2 and 3 pixels, the time
    // between 100 and 600 ms.
    struct Case {
        const char* name;
        uint32_t gapMs;
        int dx;
        UINT second;
    };
    std::vector<Case> cases{
        {"quick and close", 100, 0, WM_LBUTTONDBLCLK},
        {"within the distance", 100, 2, WM_LBUTTONDBLCLK},
        {"too slow", 600, 0, WM_LBUTTONDOWN},
        {"too far", 100, 3, WM_LBUTTONDOWN},
    };
    for (auto& k : cases) {
        // Far longer than the double-click time, so the last click of one case cannot pair with
        // the first of the next.
        lh::win32::advanceVirtualClock(5000);
        pump();
        Recorder::instance().clear();
        hl::click(50, 50);
        lh::win32::advanceVirtualClock(k.gapMs);
        hl::click(50 + k.dx, 50);
        pump();
        std::vector<UINT> downs;
        for (auto& l : inputOf(Recorder::instance().take()))
            if (l.msg == WM_LBUTTONDOWN || l.msg == WM_LBUTTONDBLCLK)
                downs.push_back(l.msg);
        // The first press has to be a plain one in each case, which also shows that the cases do
        // not run into each other.
        EXPECT_EQ(downs, (std::vector<UINT>{WM_LBUTTONDOWN, k.second})) << k.name;
    }
    // A third quick click starts a new pair.
    lh::win32::advanceVirtualClock(5000);
    Recorder::instance().clear();
    hl::click(50, 50);
    hl::click(50, 50);
    hl::click(50, 50);
    pump();
    std::vector<UINT> downs;
    for (auto& l : inputOf(Recorder::instance().take()))
        if (l.msg != WM_LBUTTONUP && l.msg != WM_MOUSEMOVE)
            downs.push_back(l.msg);
    // A double click uses up both of its presses. Were the second press remembered as a first one,
    // the third would be another WM_LBUTTONDBLCLK.
    EXPECT_EQ(downs, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
    (void)w;
}

TEST_F(UserInput, WithoutCsDblclksTheSecondClickIsAPlainDown) {
    // The style stays 0, so CS_DBLCLKS is absent, while `recordingProc` still puts this window's
    // messages in the shared log.
    WNDCLASSA wc{};
    wc.lpfnWndProc = recordingProc;
    wc.lpszClassName = "NoDbl";
    ASSERT_TRUE(RegisterClassA(&wc));
    CreateWindowExA(0, "NoDbl", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    pump();
    Recorder::instance().clear();
    hl::click(10, 10);
    // Same point and no time passed: on the fixture's own class this pair gives a double click.
    hl::click(10, 10);
    pump();
    for (auto& l : inputOf(Recorder::instance().take()))
        EXPECT_NE(l.msg, static_cast<UINT>(WM_LBUTTONDBLCLK));
}

TEST_F(UserInput, CaptureGetsMouseOutsideAndLosingItIsAnnounced) {
    HWND a = makeTop(0, 0, 100, 100);
    HWND b = makeTop(200, 0, 100, 100);
    pump();
    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(GetCapture(), a);
    Recorder::instance().clear();
    hl::mouseMove(250, 50);  // over b, but a has the capture
    pump();
    auto in = inputOf(Recorder::instance().take());
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[0].hwnd, a);
    // Relative to `a`, which starts at 0; a message for `b` would have said 50. Captured
    // coordinates may thus lie beyond the client area.
    EXPECT_EQ(GET_X_LPARAM(in[0].lParam), 250);

    Recorder::instance().clear();
    // SetCapture answers with the previous holder. That window alone is told, synchronously, and
    // finds the new holder in lParam.
    EXPECT_EQ(SetCapture(b), a);
    auto log = Recorder::instance().take();
    ASSERT_EQ(messages(log).size(), 1u);
    EXPECT_EQ(log[0].hwnd, a);
    EXPECT_EQ(log[0].msg, static_cast<UINT>(WM_CAPTURECHANGED));
    EXPECT_EQ(log[0].lParam, reinterpret_cast<LPARAM>(b));

    Recorder::instance().clear();
    EXPECT_TRUE(ReleaseCapture());
    log = Recorder::instance().take();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].hwnd, b);
    EXPECT_EQ(log[0].msg, static_cast<UINT>(WM_CAPTURECHANGED));
    // On a plain release no window takes over, so lParam is 0.
    EXPECT_EQ(log[0].lParam, 0);
    EXPECT_EQ(GetCapture(), nullptr);

    SetCapture(a);
    // Destroying the holder has to drop the capture, or the mouse would stay bound to a dead
    // handle.
    DestroyWindow(a);
    EXPECT_EQ(GetCapture(), nullptr);
}

// Where queued mouse input goes is settled when the thread takes it: a capture
// taken or given up after the input came in decides, as it would have, had
// the input come a moment later.
TEST_F(UserInput, CaptureChangedAfterInputWasQueuedDecidesWhereItGoes) {
    HWND a = makeTop(0, 0, 100, 100);
    HWND b = makeTop(200, 0, 100, 100);
    pump();
    struct Case {
        HWND captureWhenQueued, captureWhenTaken, expected;
        int clientX;  // of the point (250, 50)
    };
    // `b` starts at x 200, so the point is 250 - 200 = 50 there and 250 in `a`.
    const Case cases[] = {
        {a, nullptr, b, 50},   // released: the window under the pointer
        {nullptr, a, a, 250},  // taken: the capture, in its client coordinates
        {a, b, b, 50},         // moved to another window
    };
    for (const Case& c : cases) {
        // Each case starts without a capture; the case before may have left one.
        ReleaseCapture();
        if (c.captureWhenQueued)
            SetCapture(c.captureWhenQueued);
        // All three inputs are queued before the capture changes, and nothing is pumped in
        // between. That gap is what the test is about.
        hl::mouseMove(250, 50);
        hl::mouseDown();
        hl::mouseUp();
        if (c.captureWhenTaken)
            SetCapture(c.captureWhenTaken);
        else
            ReleaseCapture();
        Recorder::instance().clear();
        pump();
        auto in = inputOf(Recorder::instance().take());
        // The move, the press and the release, all to the same window and at the same x.
        ASSERT_EQ(in.size(), 3u);
        for (const Logged& l : in) {
            EXPECT_EQ(l.hwnd, c.expected) << std::hex << l.msg;
            EXPECT_EQ(GET_X_LPARAM(l.lParam), c.clientX);
        }
        EXPECT_EQ(in[1].msg, static_cast<UINT>(WM_LBUTTONDOWN));
    }
    ReleaseCapture();
}

TEST_F(UserInput, FocusMovesWithKillAndSetFocus) {
    HWND top = makeTop(0, 0, 100, 100);
    HWND c1 = makeChild(top, 0, 0, 10, 10);
    HWND c2 = makeChild(top, 20, 0, 10, 10);
    pump();
    // Activating a top-level window gives it the focus.
    EXPECT_EQ(GetFocus(), top);
    Recorder::instance().clear();
    EXPECT_EQ(SetFocus(c1), top);
    EXPECT_EQ(SetFocus(c2), c1);
    auto log = Recorder::instance().take();
    // The wParam names the other window: the one gaining the focus in WM_KILLFOCUS, the one losing
    // it in WM_SETFOCUS. The loser is told first.
    std::vector<std::tuple<HWND, UINT, WPARAM>> got;
    for (auto& l : log)
        got.emplace_back(l.hwnd, l.msg, l.wParam);
    std::vector<std::tuple<HWND, UINT, WPARAM>> expected{
        {top, WM_KILLFOCUS, reinterpret_cast<WPARAM>(c1)},
        {c1, WM_SETFOCUS, reinterpret_cast<WPARAM>(top)},
        {c1, WM_KILLFOCUS, reinterpret_cast<WPARAM>(c2)},
        {c2, WM_SETFOCUS, reinterpret_cast<WPARAM>(c1)},
    };
    EXPECT_EQ(got, expected);
    // Disabling or hiding the focus window takes the focus away.
    EnableWindow(c2, FALSE);
    // Disabling leaves the thread with no focus at all, whereas hiding, below, hands it to the
    // parent.
    EXPECT_EQ(GetFocus(), nullptr);
    SetFocus(c1);
    ShowWindow(c1, SW_HIDE);
    EXPECT_EQ(GetFocus(), top);

    // Focus on a window of another top-level activates it.
    HWND other = makeTop(200, 0, 50, 50, WS_POPUP);
    // SW_SHOWNA shows without activating, so the activation checked below can come from SetFocus
    // alone.
    ShowWindow(other, SW_SHOWNA);
    SetFocus(other);
    EXPECT_EQ(GetActiveWindow(), other);
    EXPECT_EQ(GetForegroundWindow(), other);
    std::thread t([&] { EXPECT_EQ(GetFocus(), nullptr); });  // focus belongs to this thread
    // Joined before the test ends, as destroying a thread that can still be joined terminates the
    // program.
    t.join();
}

TEST_F(UserInput, KeysGoToTheFocusAndTranslateToCharacters) {
    HWND top = makeTop(0, 0, 100, 100);
    pump();
    Recorder::instance().clear();
    hl::keyPress('A');
    hl::keyDown(VK_SHIFT);
    // Shift is held here, so the same kind of key press gives a capital, while 'A' above gives a
    // small letter.
    hl::keyPress('B');
    hl::keyUp(VK_SHIFT);
    hl::keyPress('1');
    hl::keyPress(VK_RETURN);
    pump();
    std::string chars;
    std::vector<UINT> keyMsgs;
    for (auto& l : Recorder::instance().take()) {
        if (l.hwnd != top)
            continue;
        if (l.msg == WM_CHAR)
            chars += static_cast<char>(l.wParam);
        if (l.msg == WM_KEYDOWN || l.msg == WM_KEYUP)
            keyMsgs.push_back(l.msg);
    }
    EXPECT_EQ(chars, "aB1\r");
    // Five keys, Shift among them, each with one down and one up.
    EXPECT_EQ(keyMsgs.size(), 10u);

    // GetKeyState follows the messages this thread has taken; GetAsyncKeyState the keyboard now.
    hl::keyDown(VK_CONTROL);
    EXPECT_TRUE(GetAsyncKeyState(VK_CONTROL) & 0x8000);
    // The high bit, which is the sign of the result, means down. The press is still in the queue,
    // so the thread's own view does not show it yet.
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    pump();
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    hl::keyUp(VK_CONTROL);
    pump();
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    hl::keyPress(VK_CAPITAL);
    pump();
    // The low bit is the toggle state, which stays on after the key has been released.
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
}

TEST_F(UserInput, AKeyQueuedBehindAFocusingClickGoesToTheClickedWindow) {
    HWND top = makeTop(0, 0, 200, 100);
    HWND left = makeChild(top, 0, 0, 100, 100), right = makeChild(top, 100, 0, 100, 100);
    pump();
    // The focus starts on the left pane, so a key aimed while the input is being queued would go
    // there.
    SetFocus(left);
    // The right pane takes the focus when it is clicked, as a view does.
    Recorder::instance().handler = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT&) {
        // The focus changes while the click is being handled, with the key press still waiting
        // behind it.
        if (h == right && msg == WM_LBUTTONDOWN)
            SetFocus(right);
        return false;
    };
    hl::click(150, 50);
    hl::keyPress('V');
    // Clears the log before the pump, so that just the delivered input is examined.
    Recorder::instance().clear();
    pump();
    std::vector<HWND> keysTo;
    for (const Logged& l : inputOf(Recorder::instance().take()))
        if (l.msg == WM_KEYDOWN || l.msg == WM_KEYUP)
            keysTo.push_back(l.hwnd);
    // The down and the up both follow the focus as it is when they are taken from the queue.
    EXPECT_EQ(keysTo, (std::vector<HWND>{right, right}));
    EXPECT_EQ(GetFocus(), right);
}

TEST_F(UserInput, AltKeysAreSystemKeysAndAltAloneAsksForTheMenu) {
    HWND top = makeTop(0, 0, 100, 100);
    pump();
    Recorder::instance().clear();
    hl::keyDown(VK_MENU);
    hl::keyPress('F');
    hl::keyUp(VK_MENU);
    pump();
    std::vector<std::pair<UINT, LPARAM>> got;
    for (auto& l : Recorder::instance().take()) {
        // WM_KEYDOWN is in the filter to catch a key that wrongly arrives as an ordinary one. The
        // lParam of these messages is replaced by 0, since it is not under test.
        if (l.msg == WM_SYSKEYDOWN || l.msg == WM_SYSKEYUP || l.msg == WM_SYSCHAR || l.msg == WM_KEYDOWN)
            got.emplace_back(l.msg, 0);
        if (l.msg == WM_SYSCOMMAND)
            got.emplace_back(l.msg, l.lParam);
    }
    // The default handling of WM_SYSCHAR turns Alt+F into a WM_SYSCOMMAND with the character,
    // before the key comes up. Releasing Alt then asks for no menu, because another key was
    // pressed meanwhile.
    std::vector<std::pair<UINT, LPARAM>> expected{{WM_SYSKEYDOWN, 0}, {WM_SYSKEYDOWN, 0}, {WM_SYSCHAR, 0},
                                                  {WM_SYSCOMMAND, 'f'}, {WM_SYSKEYUP, 0}, {WM_SYSKEYUP, 0}};
    EXPECT_EQ(got, expected);

    Recorder::instance().clear();
    hl::keyPress(VK_MENU);
    pump();
    bool keyMenu = false;
    // Alt pressed and released on its own gives SC_KEYMENU with no character, hence lParam 0.
    for (auto& l : Recorder::instance().take())
        if (l.msg == WM_SYSCOMMAND && l.wParam == SC_KEYMENU && l.lParam == 0)
            keyMenu = true;
    EXPECT_TRUE(keyMenu);
    (void)top;
}

namespace {

// These are globals because a hook procedure is a plain function with no argument for a test's own
// data.
std::vector<UINT> g_hooked;
HHOOK g_mouseHook = nullptr;
bool g_eatDowns = false;

LRESULT CALLBACK mouseHook(int code, WPARAM wp, LPARAM lp) {
    if (code == HC_ACTION) {
        // Recorded before the decision to swallow, so a message that is eaten still appears in
        // `g_hooked`.
        g_hooked.push_back(static_cast<UINT>(wp));
        auto* mh = reinterpret_cast<MOUSEHOOKSTRUCT*>(lp);
        EXPECT_EQ(mh->pt.x, 30);
        // A nonzero answer keeps the message from the window; everything else goes on down the
        // hook chain.
        if (g_eatDowns && wp == WM_LBUTTONDOWN)
            return 1;
    }
    return CallNextHookEx(g_mouseHook, code, wp, lp);
}

}  // namespace

TEST_F(UserInput, MouseHookSeesEachMessageAndCanSwallowIt) {
    makeTop(0, 0, 100, 100);
    pump();
    g_mouseHook = SetWindowsHookExA(WH_MOUSE, mouseHook, nullptr, 0);
    ASSERT_TRUE(g_mouseHook);
    g_eatDowns = true;
    Recorder::instance().clear();
    hl::click(30, 30);
    pump();
    // The hook saw the press, but the window's log below lacks it.
    EXPECT_EQ(g_hooked, (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}));
    std::vector<UINT> delivered;
    for (auto& l : inputOf(Recorder::instance().take()))
        delivered.push_back(l.msg);
    EXPECT_EQ(delivered, (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONUP}));
    UnhookWindowsHookEx(g_mouseHook);
    // Emptied after unhooking, so that anything found later could only come from a hook still in
    // place.
    g_hooked.clear();
    hl::click(30, 30);
    pump();
    EXPECT_TRUE(g_hooked.empty());
}

TEST_F(UserInput, WheelGoesToTheFocusAndUpToItsParent) {
    HWND top = makeTop(0, 0, 100, 100);
    HWND child = makeChild(top, 0, 0, 50, 50);
    pump();
    // The wheel message follows the focus, so the child is made the target regardless of the
    // pointer.
    SetFocus(child);
    Recorder::instance().clear();
    hl::mouseWheel(-WHEEL_DELTA);
    pump();
    std::vector<HWND> got;
    for (auto& l : Recorder::instance().take())
        if (l.msg == WM_MOUSEWHEEL) {
            got.push_back(l.hwnd);
            // The delta is a signed high word; read as unsigned, a turn towards the user would
            // look like a large positive one.
            EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(l.wParam), -WHEEL_DELTA);
        }
    // The child does not handle it, so its default procedure passes the message to the parent, and
    // the chain ends at the top-level window.
    EXPECT_EQ(got, (std::vector<HWND>{child, top}));
}

TEST_F(UserInput, DisabledWindowsGetNoMouseInput) {
    HWND top = makeTop(0, 0, 100, 100);
    pump();
    EnableWindow(top, FALSE);
    EXPECT_FALSE(IsWindowEnabled(top));
    Recorder::instance().clear();
    hl::click(10, 10);
    pump();
    EXPECT_TRUE(inputOf(Recorder::instance().take()).empty());
    EXPECT_TRUE(EnableWindow(top, TRUE));  // answers that it was disabled
}

TEST_F(UserInput, CursorPositionClippingAndTheCurrentCursor) {
    hl::mouseMove(500, 400);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 500);
    RECT clip{0, 0, 100, 100};
    ClipCursor(&clip);
    hl::mouseMove(500, 400);
    GetCursorPos(&p);
    // The right and bottom edges of the clip are exclusive, so 500 and 400 both stop at 99.
    EXPECT_EQ(p.x, 99);
    EXPECT_EQ(p.y, 99);
    RECT got;
    GetClipCursor(&got);
    EXPECT_EQ(got.right, 100);
    // The clip has to go first, or the position set next would be held inside it.
    ClipCursor(nullptr);
    SetCursorPos(700, 10);
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 700);
    auto c = reinterpret_cast<HCURSOR>(0x1234);
    SetCursor(c);
    EXPECT_EQ(GetCursor(), c);
    // SetCursor answers with the cursor it replaces, and this also takes the made-up handle out of
    // use.
    EXPECT_EQ(SetCursor(nullptr), c);
}

TEST_F(UserInput, MouseLeaveIsPostedOnceTracked) {
    HWND a = makeTop(0, 0, 100, 100);
    makeTop(200, 0, 100, 100);
    // The pointer has to be inside `a` before tracking starts, so that there is something to
    // leave.
    hl::mouseMove(50, 50);
    pump();
    TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, a, 0};
    ASSERT_TRUE(TrackMouseEvent(&t));
    Recorder::instance().clear();
    hl::mouseMove(250, 50);
    // A second move outside shows that the request is used up by the first leave and not repeated.
    hl::mouseMove(260, 50);
    pump();
    int leaves = 0;
    for (auto& l : Recorder::instance().take())
        if (l.msg == WM_MOUSELEAVE && l.hwnd == a)
            ++leaves;
    EXPECT_EQ(leaves, 1);
    t.dwFlags = TME_HOVER;
    EXPECT_FALSE(TrackMouseEvent(&t));
}

TEST(UserPrompt, MessageBoxesAreRecordedAndAnsweredByTheHook) {
    // The record of prompts is shared by the whole process, so earlier entries are dropped before
    // the count below.
    hl::clearPromptCalls();
    // With no hook set, a box is answered by its default button: OK here, and below the second of
    // Yes, No and Cancel.
    EXPECT_EQ(MessageBoxA(nullptr, "There is not enough memory.", "System message", MB_OK), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "Save?", "Q", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
    // The answer for "Other" is IDOK on purpose: a Retry/Cancel box has no such button.
    hl::setAnswerHook([](const hl::PromptCall& c) {
        if (c.kind == hl::PromptKind::MessageBox)
            return c.text == "Delete?" ? IDYES : IDOK;
        return 1;
    });
    EXPECT_EQ(MessageBoxA(nullptr, "Delete?", "Warning", MB_YESNO | MB_ICONQUESTION), IDYES);
    // An answer the box cannot give falls back to its default button.
    EXPECT_EQ(MessageBoxA(nullptr, "Other", "Warning", MB_RETRYCANCEL), IDRETRY);
    MessageBeep(MB_ICONHAND);
    EXPECT_TRUE(WinHelpA(nullptr, "LUMENHARBOR.HLP", HELP_CONTEXT, 42));
    hl::setAnswerHook(nullptr);

    auto calls = hl::promptCalls();
    // Four message boxes, one beep and one help call, in the order they were made.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].text, "There is not enough memory.");
    EXPECT_EQ(calls[0].caption, "System message");
    EXPECT_EQ(calls[0].answer, IDOK);
    EXPECT_EQ(calls[1].flags, static_cast<UINT>(MB_YESNOCANCEL | MB_DEFBUTTON2));
    EXPECT_EQ(calls[2].answer, IDYES);
    EXPECT_EQ(calls[4].kind, hl::PromptKind::Beep);
    EXPECT_EQ(calls[4].flags, static_cast<UINT>(MB_ICONHAND));
    EXPECT_EQ(calls[5].kind, hl::PromptKind::Help);
    EXPECT_EQ(calls[5].text, "LUMENHARBOR.HLP");
    EXPECT_EQ(calls[5].flags, static_cast<UINT>(HELP_CONTEXT));
    EXPECT_EQ(calls[5].data, 42u);
    // An owner that is no window makes the call fail with 0, which is no button's id.
    EXPECT_EQ(MessageBoxA(reinterpret_cast<HWND>(0x4321), "x", "y", MB_OK), 0);
    hl::clearPromptCalls();
    EXPECT_TRUE(hl::promptCalls().empty());
}
