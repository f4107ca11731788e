// Window base classes: dispatch through message maps to virtual operations,
// painting, picture windows forwarding the mouse, layout helpers.
#include "support/UserWnd.h"

#include "DibTest.h"
#include "WndTesting.h"

using namespace wndtest;

using UserWndTest = WndFixture;

namespace {

// Records which operation received which message.
class ProbeWnd : public PictureWnd {
public:
    // Messages that got as far as DefProc. One handled by a mapped operation must be missing from
    // it.
    std::vector<UINT> defaults;
    int paints = 0;
    int sizes = 0;
    LPARAM lastSize = 0;
    int OnPaint(WPARAM w, LPARAM l) override {
        ++paints;
        return PictureWnd::OnPaint(w, l);
    }
    // Answers 1 without calling the base, unlike OnPaint and DefProc, which record the call and
    // pass it on.
    int OnSize(WPARAM, LPARAM l) override {
        ++sizes;
        lastSize = l;
        return 1;
    }
    LRESULT DefProc(HWND h, UINT m, WPARAM w, LPARAM l) override {
        defaults.push_back(m);
        return PictureWnd::DefProc(h, m, w, l);
    }
};

// Answers 0 from OnCreate to make Create report failure.
class RefusingWnd : public PictureWnd {
public:
    int OnCreate() override { return 0; }
};

bool contains(const std::vector<UINT>& v, UINT m) { return std::find(v.begin(), v.end(), m) != v.end(); }

}  // namespace

TEST_F(UserWndTest, MappedMessagesReachTheirOperationsAndOthersTheDefault) {
    HWND host = makeHost(0, 0, 300, 200);
    ProbeWnd w;
    RECT r{10, 10, 110, 60};
    ASSERT_TRUE(w.Create(host, &r, "probe", WS_VISIBLE));
    pump();
    EXPECT_GE(w.paints, 1) << "WM_PAINT reaches OnPaint through the base map";
    EXPECT_FALSE(contains(w.defaults, WM_PAINT));
    // Creation may already have sent WM_SIZE, so the count starts again and the 1 below belongs to
    // MoveTo.
    w.sizes = 0;
    RECT r2{10, 10, 150, 90};
    EXPECT_EQ(w.MoveTo(&r2, 1), 1);
    EXPECT_EQ(w.sizes, 1) << "WM_SIZE reaches OnSize through the picture window's map";
    // WM_SIZE carries the client size, here 150 - 10 = 140 by 90 - 10 = 80.
    EXPECT_EQ(w.lastSize, MAKELPARAM(140, 80));
    EXPECT_FALSE(contains(w.defaults, WM_SIZE));
    w.SendMsg(WM_USER + 77, 1, 2);
    EXPECT_TRUE(contains(w.defaults, WM_USER + 77)) << "a message without an entry reaches DefProc";
    // The window's user data leads from the handle back to its object.
    EXPECT_EQ(reinterpret_cast<UserWnd*>(GetWindowLongPtrA(w.GetHwnd(), GWLP_USERDATA)), &w);
    DestroyWindow(host);
}

TEST_F(UserWndTest, CreateAnswersOnCreateAndTheDestructorClosesTheWindow) {
    HWND host = makeHost(0, 0, 100, 100);
    HWND kept = nullptr;
    {
        RefusingWnd w;
        RECT r{0, 0, 10, 10};
        EXPECT_EQ(w.Create(host, &r, nullptr, 0), nullptr);
        // Copied out because the object is gone by the time the handle is tested again. Create
        // answered null, yet the object still owns a live window that its destructor has to close.
        kept = w.GetHwnd();
        EXPECT_TRUE(IsWindow(kept)) << "the window stays although OnCreate answered 0";
    }
    EXPECT_FALSE(IsWindow(kept));
    // A window destroyed with its parent leaves the object answering 0.
    ProbeWnd w;
    RECT r{0, 0, 10, 10};
    ASSERT_TRUE(w.Create(host, &r, nullptr, 0));
    // Takes the child window down without going through the object. The object has to notice, so
    // that the calls below answer 0 and do not use a dead handle.
    DestroyWindow(host);
    EXPECT_FALSE(w.IsAlive());
    EXPECT_EQ(w.SendMsg(WM_USER, 0, 0), 0);
    EXPECT_EQ(w.Show(SW_SHOW), 0);
    RECT out{};
    EXPECT_EQ(w.GetClientRect(&out), 0);
}

TEST_F(UserWndTest, APlainUserWndPaintsNothingAndValidates) {
    HWND host = makeHost(0, 0, 100, 100);
    UserWnd w;
    RECT r{10, 10, 50, 50};
    ASSERT_TRUE(w.Create(kUserWndClass, "", WS_CHILD | WS_VISIBLE, &r, GetModuleInstance(), host, nullptr, nullptr));
    pump();
    // Windows keeps sending WM_PAINT while any part of a window is invalid, so even a window that
    // draws nothing has to validate its area.
    EXPECT_FALSE(GetUpdateRect(w.GetHwnd(), nullptr, FALSE));
    EXPECT_EQ(pixelOf(w.GetHwnd(), 5, 5), RGB(255, 255, 255)) << "no background brush, nothing drawn";
    DestroyWindow(host);
}

TEST_F(UserWndTest, PictureWindowsDrawTheirDibOrBlack) {
    HWND host = makeHost(0, 0, 200, 100);
    PictureWnd w;
    RECT r{0, 0, 40, 20};
    ASSERT_TRUE(w.Create(host, &r, nullptr, WS_VISIBLE));
    pump();
    EXPECT_EQ(pixelOf(w.GetHwnd(), 3, 3), RGB(0, 0, 0));
    // A 2 x 1 DIB, red then blue, stretched over the whole client area.
    HGLOBAL dib = dibtest::make(2, 1, 24, [](int x, int) { return x ? RGB(0, 0, 255) : RGB(255, 0, 0); });
    EXPECT_EQ(w.SetImage(dib), nullptr);
    EXPECT_EQ(w.IsLayoutChanged(1), 0) << "SetImage clears the flag";
    UpdateWindow(w.GetHwnd());
    // Two pixels stretched over a width of 40 cover 20 each. Both samples stay well away from the
    // seam at x = 20.
    EXPECT_EQ(pixelOf(w.GetHwnd(), 5, 10), RGB(255, 0, 0));
    EXPECT_EQ(pixelOf(w.GetHwnd(), 35, 10), RGB(0, 0, 255));
    DestroyWindow(host);
}

TEST_F(UserWndTest, MoveToAndTheLayoutFlag) {
    HWND host = makeHost(0, 0, 300, 200);
    PictureWnd w;
    RECT r{10, 10, 60, 40};
    ASSERT_TRUE(w.Create(host, &r, nullptr, 0));
    // The argument 1 asks for the flag even while the window is hidden. With 0 a hidden window
    // answers 0 whatever is stored, as the third check shows.
    EXPECT_EQ(w.IsLayoutChanged(1), 1) << "a new window starts with the flag set";
    w.SetLayoutChanged(0);
    EXPECT_EQ(w.IsLayoutChanged(1), 1) << "0 is not stored while hidden";
    EXPECT_EQ(w.IsLayoutChanged(0), 0) << "hidden and not forced";
    w.Show(SW_SHOW);
    // Now that the window is visible the 0 is stored, so the checks that follow start from a
    // cleared flag.
    w.SetLayoutChanged(0);
    EXPECT_EQ(w.IsLayoutChanged(0), 0);
    EXPECT_EQ(w.MoveTo(&r, 0), 0);
    EXPECT_EQ(w.IsLayoutChanged(0), 0) << "no move, flag left alone";
    RECT r2{20, 10, 70, 40};
    // Same size, 10 pixels to the right: a change of position is enough to set the flag.
    EXPECT_EQ(w.MoveTo(&r2, 0), 1);
    EXPECT_EQ(w.IsLayoutChanged(0), 1);
    RECT now{};
    w.GetWindowRect(&now);
    EXPECT_EQ(now.left, 20);
    EXPECT_EQ(now.right, 70);
    DestroyWindow(host);
}

TEST_F(UserWndTest, MouseMessagesReachTheParentInItsCoordinates) {
    // The host is placed away from the screen's origin so that screen and parent coordinates
    // differ. The click at 5, 5 in the child is 100 + 5 = 105 and 40 + 5 = 45 in the host.
    HWND host = makeHost(50, 50, 300, 200);
    PictureWnd w;
    RECT r{100, 40, 160, 80};
    ASSERT_TRUE(w.Create(host, &r, nullptr, WS_VISIBLE));
    pump();
    hostLog().clear();
    POINT p = at(w.GetHwnd(), 5, 5);
    hl::click(p.x, p.y);
    pump();
    bool down = false;
    for (auto& m : hostLog())
        if (m.msg == WM_LBUTTONDOWN) {
            down = true;
            EXPECT_EQ(GET_X_LPARAM(m.l), 105);
            EXPECT_EQ(GET_Y_LPARAM(m.l), 45);
        }
    EXPECT_TRUE(down);
    DestroyWindow(host);
}

TEST(LayoutHelpers, AnchorRectRebuildsFromOffsets) {
    // The child lies 10 from every edge of the parent and measures 180 x 80.
    RECT parent{0, 0, 200, 100};
    RECT child{10, 10, 190, 90};
    LayoutOffsets off{};
    SIZE size{};
    CaptureLayout(&off, &size, &child, &parent);
    EXPECT_EQ(size.cx, 180);
    // Bits 1 and 2 tie the left and right edges, 4 and 8 the top and bottom. With both of a pair
    // the child stretches: 50 + 10 = 60 to 400 - 10 = 390. With one, the captured size gives the
    // other edge: left alone ends at 60 + 180 = 240, right alone starts at 390 - 180 = 210.
    struct Case {
        unsigned flags;
        RECT expected;
    } cases[] = {
        {3 | 12, {60, 30, 390, 290}},
        {1 | 4, {60, 30, 240, 110}},
        {2 | 8, {210, 210, 390, 290}},
        {1, {60, -1, 240, -1}},
    };
    RECT moved{50, 20, 400, 300};
    for (const Case& c : cases) {
        // Filled with -1 so that an axis without flags shows up as untouched, as the top and
        // bottom do in the last case.
        RECT out{-1, -1, -1, -1};
        EXPECT_EQ(AnchorRect(&out, &size, &off, &moved, c.flags), 1);
        EXPECT_TRUE(EqualRect(&out, &c.expected)) << "flags " << c.flags << ": " << out.left << "," << out.top
                                                   << "," << out.right << "," << out.bottom;
    }
}

TEST_F(UserWndTest, EditHostsPassCommandsToTheirParent) {
    HWND host = makeHost(0, 0, 100, 100);
    EditHostWnd w;
    RECT r{0, 0, 20, 20};
    ASSERT_TRUE(w.Create(host, &r, nullptr, 0));
    hostLog().clear();
    w.SendMsg(WM_COMMAND, 5, 6);
    // Exactly one entry: the command is passed on once, with its WPARAM unchanged.
    ASSERT_EQ(hostLog().size(), 1u);
    EXPECT_EQ(hostLog()[0].msg, UINT(WM_COMMAND));
    EXPECT_EQ(hostLog()[0].w, WPARAM(5));
    DestroyWindow(host);
}
