// Windows: creation and destruction order, classes, longs and subclassing,
// the tree, placement and show states, coordinates, hit-testing.
#include "user_testing.h"

#include <gtest/gtest.h>

using namespace usertest;

namespace {

// The default rectangle matters: several tests compute screen coordinates from the origin (100,
// 50). The class must be registered first. For a popup the parent argument of CreateWindowExA
// means the owner, so it is passed on as such.
HWND makeTop(DWORD style = WS_POPUP, int x = 100, int y = 50, int w = 300, int h = 200, HWND owner = nullptr) {
    return CreateWindowExA(0, kRecClass, "top", style, x, y, w, h, owner, nullptr, nullptr, nullptr);
}

// A child has no menu, so CreateWindowExA takes the control id through the menu argument. The text
// "child" is what the FindWindowExA checks search for.
HWND makeChild(HWND parent, int x, int y, int w, int h, DWORD style = WS_CHILD | WS_VISIBLE, UINT id = 0) {
    return CreateWindowExA(0, kRecClass, "child", style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
}

}  // namespace

TEST(UserWindow, CreateHiddenTopLevelSendsMessagesInWindowsOrder) {
    ASSERT_TRUE(registerRecorder());
    Recorder::instance().clear();
    HWND w = makeTop(WS_OVERLAPPED);
    ASSERT_TRUE(w);
    // Starts with WM_GETMINMAXINFO, which the popup in the next test does not get. WM_SHOWWINDOW
    // is missing because the window is created hidden.
    std::vector<UINT> expected{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE};
    EXPECT_EQ(messages(Recorder::instance().take()), expected);
    EXPECT_FALSE(IsWindowVisible(w));
}

TEST(UserWindow, CreateVisiblePopupShowsAndActivatesIt) {
    ASSERT_TRUE(registerRecorder());
    Recorder::instance().clear();
    HWND w = makeTop(WS_POPUP | WS_VISIBLE);
    ASSERT_TRUE(w);
    // Activation happens inside the position change: the activation and focus messages stand
    // between WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED, so a handler of the latter already
    // finds the window active.
    std::vector<UINT> expected{WM_NCCREATE,  WM_NCCALCSIZE,        WM_CREATE,       WM_SIZE,      WM_MOVE,
                               WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE,
                               WM_SETFOCUS,  WM_WINDOWPOSCHANGED};
    EXPECT_EQ(messages(Recorder::instance().take()), expected);
    EXPECT_EQ(GetActiveWindow(), w);
    EXPECT_EQ(GetFocus(), w);
    EXPECT_TRUE(IsWindowVisible(w));
}

TEST(UserWindow, ChildCreationNotifiesParentAndDoesNotActivate) {
    ASSERT_TRUE(registerRecorder());
    HWND top = makeTop(WS_POPUP | WS_VISIBLE);
    Recorder::instance().clear();
    HWND c = makeChild(top, 10, 10, 50, 40, WS_CHILD | WS_VISIBLE, 7);
    ASSERT_TRUE(c);
    // One log serves both checks, filtered by window. The parent's part must hold nothing but
    // WM_PARENTNOTIFY, which also rules out activation messages going to it.
    auto log = Recorder::instance().take();
    std::vector<UINT> child{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE,
                            WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED};
    EXPECT_EQ(messages(log, c), child);
    std::vector<UINT> parent{WM_PARENTNOTIFY};
    EXPECT_EQ(messages(log, top), parent);
    EXPECT_EQ(GetDlgCtrlID(c), 7);
    EXPECT_EQ(GetDlgItem(top, 7), c);
    EXPECT_EQ(GetActiveWindow(), top);
}

TEST(UserWindow, MoveAndSizeSendPositionMessages) {
    ASSERT_TRUE(registerRecorder());
    HWND top = makeTop(WS_POPUP | WS_VISIBLE);
    HWND c = makeChild(top, 10, 10, 50, 40);
    struct Case {
        const char* name;
        int x, y, w, h;
        std::vector<UINT> expected;
    };
    // Each case starts from the rectangle the one before it left, so their order matters: "size
    // only" keeps the position (20, 30) of "move only", and "unchanged" repeats the rectangle of
    // "both". WM_NCCALCSIZE and WM_SIZE come with a new size, WM_MOVE with a new position.
    std::vector<Case> cases{
        {"move only", 20, 30, 50, 40, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE}},
        {"size only", 20, 30, 80, 60, {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE}},
        {"both", 0, 0, 10, 10, {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}},
        {"unchanged", 0, 0, 10, 10, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}},
    };
    for (auto& k : cases) {
        Recorder::instance().clear();
        ASSERT_TRUE(MoveWindow(c, k.x, k.y, k.w, k.h, TRUE)) << k.name;
        EXPECT_EQ(messages(Recorder::instance().take(), c), k.expected) << k.name;
        RECT r;
        GetWindowRect(c, &r);
        // The parent is a borderless popup at (100, 50), so its client area starts there and the
        // child's screen position is a plain sum: 20 gives 120 in the first case.
        EXPECT_EQ(r.left, 100 + k.x) << k.name;
        EXPECT_EQ(r.top, 50 + k.y) << k.name;
        EXPECT_EQ(r.right - r.left, k.w) << k.name;
    }
}

TEST(UserWindow, WmSizeAndWmMoveCarryClientSizeAndPosition) {
    ASSERT_TRUE(registerRecorder());
    HWND top = makeTop(WS_POPUP | WS_VISIBLE);
    HWND c = CreateWindowExA(0, kRecClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 5, 6, 50, 40, top, nullptr,
                             nullptr, nullptr);
    Recorder::instance().clear();
    // The new window rectangle is 60 by 30 at (7, 8). Taking one pixel of border off each side
    // leaves a client area of 58 by 28 at (8, 9), and those are the numbers the messages must
    // carry.
    MoveWindow(c, 7, 8, 60, 30, TRUE);
    LPARAM size = 0, move = 0;
    for (auto& l : Recorder::instance().take()) {
        if (l.hwnd == c && l.msg == WM_SIZE)
            size = l.lParam;
        if (l.hwnd == c && l.msg == WM_MOVE)
            move = l.lParam;
    }
    EXPECT_EQ(LOWORD(size), 58);  // one-pixel border each side
    EXPECT_EQ(HIWORD(size), 28);
    EXPECT_EQ(LOWORD(move), 8);  // client origin in the parent's client area
    EXPECT_EQ(HIWORD(move), 9);
    RECT cr;
    GetClientRect(c, &cr);
    EXPECT_EQ(cr.right, 58);
    EXPECT_EQ(cr.bottom, 28);
}

TEST(UserWindow, DestroySendsDestroyParentFirstAndNcDestroyChildrenFirst) {
    ASSERT_TRUE(registerRecorder());
    HWND top = makeTop(WS_POPUP);
    // Builds a chain of three levels, with b inside a inside top, so that the order can be told
    // apart at each depth.
    HWND a = makeChild(top, 0, 0, 10, 10);
    HWND b = makeChild(a, 0, 0, 5, 5);
    Recorder::instance().clear();
    ASSERT_TRUE(DestroyWindow(top));
    std::vector<std::pair<HWND, UINT>> got;
    for (auto& l : Recorder::instance().take())
        if (l.msg == WM_DESTROY || l.msg == WM_NCDESTROY)
            got.emplace_back(l.hwnd, l.msg);
    // WM_DESTROY runs down the tree while the children still exist; WM_NCDESTROY runs back up, so
    // a parent gets its last message after its children have had theirs.
    std::vector<std::pair<HWND, UINT>> expected{{top, WM_DESTROY}, {a, WM_DESTROY},   {b, WM_DESTROY},
                                                {b, WM_NCDESTROY}, {a, WM_NCDESTROY}, {top, WM_NCDESTROY}};
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(a));
    EXPECT_FALSE(IsWindow(b));
}

TEST(UserWindow, DestroyVisibleActiveWindowHidesAndDeactivatesFirst) {
    ASSERT_TRUE(registerRecorder());
    HWND top = makeTop(WS_POPUP | WS_VISIBLE);
    Recorder::instance().clear();
    DestroyWindow(top);
    // The window is hidden first, then loses the activation and the focus, and gets WM_DESTROY
    // after that. A WM_DESTROY handler therefore already runs in an inactive window.
    std::vector<UINT> expected{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_NCACTIVATE, WM_ACTIVATE,
                               WM_ACTIVATEAPP,       WM_KILLFOCUS,        WM_DESTROY,    WM_NCDESTROY};
    EXPECT_EQ(messages(Recorder::instance().take()), expected);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST(UserWindow, CreationRefusedByNcCreateOrCreate) {
    ASSERT_TRUE(registerRecorder());
    for (UINT refuse : {static_cast<UINT>(WM_NCCREATE), static_cast<UINT>(WM_CREATE)}) {
        // The handler is stored and called later, so it keeps its own copy of the message to
        // refuse.
        Recorder::instance().handler = [refuse](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
            if (msg != refuse)
                return false;
            // The two messages refuse in different ways: WM_CREATE with -1, WM_NCCREATE with 0.
            r = msg == WM_CREATE ? -1 : 0;
            return true;
        };
        Recorder::instance().clear();
        EXPECT_EQ(makeTop(), nullptr);
        auto got = messages(Recorder::instance().take());
        ASSERT_FALSE(got.empty());
        // A refused window still ends with WM_NCDESTROY, where a procedure frees what it attached
        // to the window.
        EXPECT_EQ(got.back(), static_cast<UINT>(WM_NCDESTROY));
    }
    Recorder::instance().handler = nullptr;
}

TEST(UserWindow, DestroyInsideOwnProcedureIsSafe) {
    ASSERT_TRUE(registerRecorder());
    HWND top = makeTop();
    // Destroys the window in the middle of its own message. The result 2 means that IsWindow
    // already answers no inside the handler, and that the value still reaches the sender although
    // the window is gone.
    Recorder::instance().handler = [](HWND h, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (msg != WM_USER)
            return false;
        DestroyWindow(h);
        r = IsWindow(h) ? 1 : 2;
        return true;
    };
    EXPECT_EQ(SendMessageA(top, WM_USER, 0, 0), 2);
    EXPECT_FALSE(IsWindow(top));
    // The same handle now fails: the result is 0 and the last error tells why.
    EXPECT_EQ(SendMessageA(top, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    Recorder::instance().handler = nullptr;
}

TEST(UserWindow, WmCloseDestroysByDefault) {
    ASSERT_TRUE(registerRecorder());
    HWND top = makeTop();
    // Posting only queues the message; the window goes when the pump delivers it and the default
    // procedure answers WM_CLOSE by destroying the window.
    PostMessageA(top, WM_CLOSE, 0, 0);
    pump();
    EXPECT_FALSE(IsWindow(top));
}

// Answers WM_USER with 42, where recordingProc gives 0 unless a handler says otherwise. Tests send
// WM_USER to find out which procedure a window received.
LRESULT CALLBACK otherProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_USER)
        return 42;
    return DefWindowProcA(h, msg, wp, lp);
}

// A library that registered a class under the program's handle and was
// unloaded leaves a procedure behind that nothing maps: registering the
// class again takes the new procedure, as a reloaded library needs.
TEST(UserWindow, AClassWhoseProcedureIsNoLongerMappedIsRegisteredAfresh) {
    WNDCLASSA wc{};
    // The address is never called, because no window is created from this class.
    wc.lpfnWndProc = reinterpret_cast<WNDPROC>(uintptr_t(0x10));  // in no mapped object
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "UNLOADEDLIBCLASS";
    ASSERT_TRUE(RegisterClassA(&wc));
    wc.lpfnWndProc = otherProc;
    // Same name and same instance as before, yet it succeeds, since the registered procedure is no
    // longer mapped. The third attempt below fails because otherProc is.
    ASSERT_TRUE(RegisterClassA(&wc));
    WNDCLASSA info{};
    ASSERT_TRUE(GetClassInfoA(wc.hInstance, "UNLOADEDLIBCLASS", &info));
    EXPECT_EQ(info.lpfnWndProc, otherProc);
    EXPECT_FALSE(RegisterClassA(&wc)) << "a live class stays";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    EXPECT_TRUE(UnregisterClassA("UNLOADEDLIBCLASS", wc.hInstance));
}

TEST(UserWindow, ClassesAreKeyedByInstanceAndName) {
    // Made-up handles that serve only as keys for the class lookup.
    auto instA = reinterpret_cast<HINSTANCE>(0x1000);
    auto instB = reinterpret_cast<HINSTANCE>(0x2000);
    WNDCLASSA wc{};
    wc.lpfnWndProc = recordingProc;
    wc.hInstance = instA;
    wc.lpszClassName = "PHOTOEDITWND";
    ATOM a = RegisterClassA(&wc);
    ASSERT_TRUE(a);
    EXPECT_FALSE(RegisterClassA(&wc));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    // The same name under a second instance is a class of its own, with its own procedure, extra
    // bytes and atom.
    wc.hInstance = instB;
    wc.lpfnWndProc = otherProc;
    wc.cbWndExtra = 16;
    ATOM b = RegisterClassA(&wc);
    ASSERT_TRUE(b);
    EXPECT_NE(a, b);

    // Class names are compared without regard to case, so the lower-case spelling finds the class
    // of instA.
    HWND wa = CreateWindowExA(0, "photoeditwnd", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instA, nullptr);
    HWND wb = CreateWindowExA(0, "PHOTOEDITWND", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instB, nullptr);
    ASSERT_TRUE(wa && wb);
    // 0 comes from recordingProc and 42 from otherProc, so each window got the class of its own
    // instance.
    EXPECT_EQ(SendMessageA(wa, WM_USER, 0, 0), 0);
    EXPECT_EQ(SendMessageA(wb, WM_USER, 0, 0), 42);
    // An instance that registered nothing does not fall back on the class of another one.
    EXPECT_FALSE(CreateWindowExA(0, "PHOTOEDITWND", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 reinterpret_cast<HINSTANCE>(0x3000), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));

    WNDCLASSA info{};
    ASSERT_TRUE(GetClassInfoA(instB, "PHOTOEDITWND", &info));
    EXPECT_EQ(info.lpfnWndProc, otherProc);
    EXPECT_EQ(info.cbWndExtra, 16);
    char name[32];
    // The result counts the characters without the terminating null.
    EXPECT_EQ(GetClassNameA(wb, name, sizeof name), 12);
    EXPECT_STREQ(name, "PHOTOEDITWND");

    // A class cannot go while a window of it exists. Once wa is destroyed it can, and the class of
    // the same name under instB keeps working.
    EXPECT_FALSE(UnregisterClassA("PHOTOEDITWND", instA));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    DestroyWindow(wa);
    EXPECT_TRUE(UnregisterClassA("PHOTOEDITWND", instA));
    EXPECT_TRUE(SendMessageA(wb, WM_USER, 0, 0) == 42);
    // The built-in classes are found without registration, under a null instance as well as under
    // a program's own.
    EXPECT_TRUE(GetClassInfoA(nullptr, "Static", &info));
    EXPECT_TRUE(GetClassInfoA(instA, "Button", &info));
    DestroyWindow(wb);
    EXPECT_TRUE(UnregisterClassA("PHOTOEDITWND", instB));
}

// A null instance is the program's own module: a class registered with the
// program's handle is found with a null one, and the other way round.
TEST(UserWindow, ANullInstanceFindsTheProgramsOwnClasses) {
    HINSTANCE program = GetModuleHandleA(nullptr);
    ASSERT_TRUE(program);
    // One handle registers the class and the other is used for everything after that: the second
    // registration, the creation, the lookup and the removal.
    struct Row {
        const char* name;
        HINSTANCE registeredWith, createdWith;
    };
    const Row rows[] = {
        {"registered with the program's handle, created with null", program, nullptr},
        {"registered with null, created with the program's handle", nullptr, program},
        {"both null", nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WNDCLASSA wc{};
        wc.lpfnWndProc = otherProc;
        wc.hInstance = row.registeredWith;
        wc.lpszClassName = "OwnModuleWnd";
        ASSERT_TRUE(RegisterClassA(&wc));
        // The same module cannot register the name twice.
        wc.hInstance = row.createdWith;
        EXPECT_FALSE(RegisterClassA(&wc));
        HWND w = CreateWindowExA(0, "OwnModuleWnd", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, row.createdWith, nullptr);
        ASSERT_TRUE(w);
        EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 42);
        WNDCLASSA info{};
        EXPECT_TRUE(GetClassInfoA(row.createdWith, "OwnModuleWnd", &info));
        DestroyWindow(w);
        // Every row uses the same class name, so the class has to be gone before the next row
        // registers it.
        EXPECT_TRUE(UnregisterClassA("OwnModuleWnd", row.createdWith));
    }
}

TEST(UserWindow, RegisterClassRejectsBadInput) {
    WNDCLASSA wc{};
    EXPECT_FALSE(RegisterClassA(nullptr));
    EXPECT_FALSE(RegisterClassA(&wc));  // no name, no procedure
    // A name alone is not enough; the procedure is still missing.
    wc.lpszClassName = "X";
    EXPECT_FALSE(RegisterClassA(&wc));
    wc.lpfnWndProc = recordingProc;
    // Name and procedure are now good, so the negative number of extra bytes is what gets refused.
    wc.cbWndExtra = -4;
    EXPECT_FALSE(RegisterClassA(&wc));
    WNDCLASSEXA ex{};
    // cbSize must be the size of the structure; any other value is refused.
    ex.cbSize = 12;
    EXPECT_FALSE(RegisterClassExA(&ex));
}

// Finds the procedure it replaced in the window's extra bytes at offset 0, so it needs a class
// with room for a pointer there and must not be called before that slot is filled. Adding 100 to
// the WM_USER result shows that both procedures ran.
LRESULT CALLBACK subclassProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto old = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(h, 0));
    if (msg == WM_USER)
        return 100 + CallWindowProcA(old, h, msg, wp, lp);
    return CallWindowProcA(old, h, msg, wp, lp);
}

TEST(UserWindow, WindowLongsSubclassingUserDataAndExtraBytes) {
    // The 16 extra bytes are used like this: 0 to 7 hold the old procedure, 8 to 11 take a 32-bit
    // value, and 12 to 15 stay zero.
    ASSERT_TRUE(registerRecorder(CS_DBLCLKS, nullptr, 16));
    HWND top = makeTop();
    HWND c = makeChild(top, 0, 0, 10, 10, WS_CHILD, 5);
    Recorder::instance().handler = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (msg != WM_USER)
            return false;
        r = 1;
        return true;
    };
    LONG_PTR old = SetWindowLongPtrA(c, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclassProc));
    EXPECT_EQ(old, reinterpret_cast<LONG_PTR>(recordingProc));
    // This has to follow the swap at once. A message arriving in between would make subclassProc
    // call through an empty slot.
    SetWindowLongPtrA(c, 0, old);
    // The handler answers 1 and subclassProc adds 100.
    EXPECT_EQ(SendMessageA(c, WM_USER, 0, 0), 101);
    Recorder::instance().handler = nullptr;

    // The value needs more than 32 bits, so a truncated store would show. The setter returns the
    // previous value, which is 0 on a new window.
    EXPECT_EQ(SetWindowLongPtrA(c, GWLP_USERDATA, 0x12345678abcdLL), 0);
    EXPECT_EQ(GetWindowLongPtrA(c, GWLP_USERDATA), 0x12345678abcdLL);
    EXPECT_EQ(GetWindowLongA(c, GWL_ID), 5);
    EXPECT_EQ(GetWindowLongPtrA(c, GWLP_HWNDPARENT), reinterpret_cast<LONG_PTR>(top));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(c, GWL_STYLE)) & WS_CHILD, static_cast<DWORD>(WS_CHILD));
    // Writes four bytes at offset 8. The next four must stay zero, which shows that the write did
    // not spill over.
    SetWindowLongA(c, 8, 0x55667788);
    EXPECT_EQ(GetWindowLongA(c, 8), 0x55667788);
    EXPECT_EQ(GetWindowLongA(c, 12), 0);
    // Past the extra bytes: refused, not read.
    SetLastError(0);
    // The whole value has to fit: four bytes from offset 13 would end at byte 16, one past the
    // last valid byte, 15. Eight bytes from offset 9 fail in the same way.
    EXPECT_EQ(GetWindowLongA(c, 13), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    EXPECT_EQ(GetWindowLongPtrA(c, 9), 0);
    // Negative offsets name fixed window fields, and this one names none.
    EXPECT_EQ(GetWindowLongA(c, -100), 0);
    EXPECT_EQ(SetWindowLongA(c, GWL_WNDPROC, 0x1234), 0);  // a 32-bit procedure would be a truncated pointer
    EXPECT_EQ(GetWindowLongPtrA(c, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(subclassProc));
    EXPECT_EQ(GetWindowLongA(reinterpret_cast<HWND>(0x1234), GWL_STYLE), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));

    Recorder::instance().clear();
    // Changing the style is announced to the window before and after. The log is cleared first so
    // that it holds just this pair.
    SetWindowLongA(c, GWL_STYLE, static_cast<LONG>(GetWindowLongA(c, GWL_STYLE) | WS_CLIPCHILDREN));
    std::vector<UINT> expected{WM_STYLECHANGING, WM_STYLECHANGED};
    EXPECT_EQ(messages(Recorder::instance().take(), c), expected);
}

TEST(UserWindow, TextThroughMessagesAndTruncation) {
    ASSERT_TRUE(registerRecorder());
    HWND w = makeTop();
    // Room for seven characters and the terminating null, so the 14-character title below is cut
    // to "a longe" and the result is 7.
    char buf[8];
    EXPECT_EQ(GetWindowTextA(w, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "top");
    EXPECT_TRUE(SetWindowTextA(w, "a longer title"));
    EXPECT_EQ(GetWindowTextLengthA(w), 14);
    EXPECT_EQ(GetWindowTextA(w, buf, sizeof buf), 7);
    EXPECT_STREQ(buf, "a longe");
    // A null buffer copies nothing, whatever size is given with it.
    EXPECT_EQ(GetWindowTextA(w, nullptr, 5), 0);
    // The title is also matched without regard to case.
    EXPECT_EQ(FindWindowA(kRecClass, "A LONGER TITLE"), w);
    EXPECT_EQ(FindWindowA("NoSuchClass", nullptr), nullptr);
}

TEST(UserWindow, TreeZOrderAndOwnership) {
    ASSERT_TRUE(registerRecorder());
    HWND top = makeTop(WS_POPUP);
    HWND a = makeChild(top, 0, 0, 10, 10);
    HWND b = makeChild(top, 0, 0, 10, 10);
    HWND grand = makeChild(a, 0, 0, 5, 5);
    // The owner given is a child window. Ownership belongs to top-level windows, so it moves up to
    // top.
    HWND owned = makeTop(WS_POPUP, 0, 0, 10, 10, a);

    EXPECT_EQ(GetParent(a), top);
    EXPECT_EQ(GetParent(top), nullptr);
    EXPECT_EQ(GetParent(owned), top);  // popups answer their owner, the owner's top-level window
    EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
    EXPECT_EQ(GetAncestor(grand, GA_ROOT), top);
    EXPECT_EQ(GetAncestor(top, GA_PARENT), GetDesktopWindow());
    EXPECT_EQ(GetAncestor(owned, GA_ROOTOWNER), top);
    // A new child goes to the bottom: the first-created is on top.
    EXPECT_EQ(GetWindow(top, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), nullptr);
    EXPECT_TRUE(IsChild(top, grand));
    EXPECT_FALSE(IsChild(a, b));
    // An owned window is not a descendant: IsChild follows the parent chain and ignores owners.
    EXPECT_FALSE(IsChild(top, owned));

    // The order of the children starts as a, b. Raising b gives b, a; raising a gives a, b;
    // placing a behind b gives b, a again, and the checks below rely on that final order.
    SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(top, GW_CHILD), b);
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(top, GW_CHILD), a);
    // The second argument is the window to be placed behind, so a goes directly below b.
    SetWindowPos(a, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(top, GW_CHILD), b);

    std::vector<HWND> seen;
    // The vector travels through the LPARAM. Returning TRUE keeps the enumeration going; FALSE
    // would end it early.
    EnumChildWindows(
        top,
        [](HWND h, LPARAM p) {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    // Grandchildren are included, and grand comes after its parent a.
    EXPECT_EQ(seen, (std::vector<HWND>{b, a, grand}));

    // SetParent returns the previous parent.
    EXPECT_EQ(SetParent(grand, b), a);
    EXPECT_EQ(GetParent(grand), b);
    EXPECT_EQ(SetParent(top, grand), nullptr);  // a window cannot go under its own descendant
    // The search runs through the direct children in stacking order, and the second argument says
    // after which child to go on. Starting from null finds b, and going on from b finds a.
    EXPECT_EQ(FindWindowExA(top, nullptr, kRecClass, "child"), b);
    EXPECT_EQ(FindWindowExA(top, b, kRecClass, "child"), a);
}

TEST(UserWindow, TopLevelStackingKeepsTopmostAndOwnedWindowsAbove) {
    ASSERT_TRUE(registerRecorder());
    HWND main = makeTop(WS_POPUP | WS_VISIBLE);
    HWND tip = makeTop(WS_POPUP, 0, 0, 10, 10, main);
    // Shown without being activated, so that main does not come forward as a side effect.
    ShowWindow(tip, SW_SHOWNA);
    HWND other = makeTop(WS_POPUP | WS_VISIBLE);
    HWND pinned = makeTop(WS_POPUP | WS_VISIBLE);
    SetWindowPos(pinned, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Lists the top-level windows from the top of the stack down, whether they are visible or not.
    auto order = [] {
        std::vector<HWND> out;
        for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
            out.push_back(h);
        return out;
    };
    // pinned leads because it is topmost. Although tip was created before other, it stays above
    // main, which owns it.
    EXPECT_EQ(order(), (std::vector<HWND>{pinned, other, tip, main}));
    SetActiveWindow(main);  // activation raises the window and what it owns
    EXPECT_EQ(order(), (std::vector<HWND>{pinned, tip, main, other}));
    // HWND_TOP means the top of the ordinary windows, so other lands directly below pinned.
    SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(order().front(), pinned);  // a topmost window stays above
    // Once pinned has lost its topmost state, the same request brings other to the very front.
    SetWindowPos(pinned, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(order().front(), other);
}

TEST(UserWindow, DestroyWindowOfAnotherThreadIsRefused) {
    ASSERT_TRUE(registerRecorder());
    HWND top = makeTop();
    BOOL ok = TRUE;
    DWORD err = 0;
    std::thread t([&] {
        // Windows belong to the thread that created them, and only that thread may destroy them.
        // The last error is kept per thread as well, so it must be read in here and not after the
        // join.
        ok = DestroyWindow(top);
        err = GetLastError();
    });
    // Both results are written by the thread, so they may be read only after it has ended.
    t.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(err, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(IsWindow(top));
}

TEST(UserWindow, ShowStatesMaximizeMinimizeRestoreAndPlacement) {
    ASSERT_TRUE(registerRecorder());
    HWND w = makeTop(WS_POPUP | WS_VISIBLE, 100, 50, 300, 200);
    SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT r;

    Recorder::instance().clear();
    ShowWindow(w, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(w));
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, screen.cx);
    EXPECT_EQ(r.bottom, screen.cy);
    // Starts with a value other than SIZE_MAXIMIZED, so the check also fails if no WM_SIZE
    // arrives. If several arrive, the last one counts.
    WPARAM sizeKind = 99;
    for (auto& l : Recorder::instance().take())
        if (l.msg == WM_SIZE)
            sizeKind = l.wParam;
    EXPECT_EQ(sizeKind, static_cast<WPARAM>(SIZE_MAXIMIZED));

    WINDOWPLACEMENT wp{};
    // The length must be filled in before the call; the end of this test shows a wrong one being
    // refused.
    wp.length = sizeof wp;
    ASSERT_TRUE(GetWindowPlacement(w, &wp));
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    // While the window is maximized, the placement still holds the rectangle to go back to: 100
    // plus the width of 300 gives 400.
    EXPECT_EQ(wp.rcNormalPosition.left, 100);
    EXPECT_EQ(wp.rcNormalPosition.right, 400);

    ShowWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(w));
    EXPECT_EQ(GetActiveWindow(), nullptr);  // minimizing hands the activation on
    EXPECT_FALSE(IsZoomed(w));
    GetWindowPlacement(w, &wp);
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
    // Minimizing clears the zoomed state, so this flag is what remembers that restoring must
    // maximize again.
    EXPECT_TRUE(wp.flags & WPF_RESTORETOMAXIMIZED);

    ShowWindow(w, SW_RESTORE);  // back to the maximized state it came from
    EXPECT_TRUE(IsZoomed(w));
    // Unlike SW_RESTORE from the minimized state, this leaves the maximized state and brings back
    // the normal rectangle.
    ShowWindow(w, SW_SHOWNORMAL);
    EXPECT_FALSE(IsZoomed(w));
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right - r.left, 300);

    // Reuses the structure read above, so the command and the flags have to be replaced along with
    // the rectangle; the old ones still describe a minimized window.
    wp.showCmd = SW_SHOWNORMAL;
    wp.flags = 0;
    wp.rcNormalPosition = RECT{10, 20, 110, 70};
    ASSERT_TRUE(SetWindowPlacement(w, &wp));
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 70);
    wp.length = 3;
    EXPECT_FALSE(SetWindowPlacement(w, &wp));

    EXPECT_TRUE(ShowWindow(w, SW_HIDE));   // answers the previous visibility
    EXPECT_FALSE(ShowWindow(w, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(w));
}

TEST(UserWindow, ChildOfHiddenParentIsNotVisible) {
    ASSERT_TRUE(registerRecorder());
    HWND top = makeTop(WS_POPUP);
    HWND c = makeChild(top, 0, 0, 10, 10);
    // The child has its own WS_VISIBLE bit, but IsWindowVisible also asks every ancestor. Showing
    // the parent is therefore enough to make the child visible, without touching the child.
    EXPECT_FALSE(IsWindowVisible(c));
    EXPECT_TRUE(GetWindowLongA(c, GWL_STYLE) & WS_VISIBLE);
    ShowWindow(top, SW_SHOWNA);
    EXPECT_TRUE(IsWindowVisible(c));
    EXPECT_EQ(GetActiveWindow(), nullptr);  // SW_SHOWNA does not activate
}

TEST(UserWindow, CoordinateMapping) {
    ASSERT_TRUE(registerRecorder());
    HWND top = CreateWindowExA(0, kRecClass, "", WS_POPUP | WS_BORDER, 100, 50, 300, 200, nullptr, nullptr, nullptr,
                               nullptr);
    HWND c = makeChild(top, 10, 20, 50, 40);
    POINT p{0, 0};
    ClientToScreen(c, &p);
    EXPECT_EQ(p.x, 111);  // 100 + border 1 + 10
    // 50 + border 1 + 20.
    EXPECT_EQ(p.y, 71);
    // The client area of top starts at (101, 51) on the screen, so (111, 71) comes back as the
    // child's position (10, 20).
    ScreenToClient(top, &p);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
    POINT pts[2] = {{1, 2}, {3, 4}};
    // The child sits at (10, 20) in its parent, so (1, 2) becomes (11, 22) and (3, 4) becomes (13,
    // 24).
    MapWindowPoints(c, top, pts, 2);
    EXPECT_EQ(pts[0].x, 11);
    EXPECT_EQ(pts[1].y, 24);
    // A null target stands for the screen: the client origin 101 is added to 11 and gives 112.
    MapWindowPoints(top, nullptr, pts, 2);
    EXPECT_EQ(pts[0].x, 112);
    RECT wr;
    GetWindowRect(top, &wr);
    // The client size of top. Growing it by the border must give back the full width of 300 that
    // GetWindowRect reports.
    RECT adj{0, 0, 298, 198};
    AdjustWindowRectEx(&adj, WS_POPUP | WS_BORDER, FALSE, 0);
    EXPECT_EQ(adj.right - adj.left, wr.right - wr.left);
}

TEST(UserWindow, HitTestingHonoursHiddenDisabledAndWindowRegions) {
    ASSERT_TRUE(registerRecorder());
    // The children take up three quarters of this window: shaped at the top left, hidden at the
    // top right and a disabled one at the bottom left. Subtract 100 from a screen point to get the
    // point in the window.
    HWND top = makeTop(WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
    HWND shaped = makeChild(top, 0, 0, 100, 100);
    HWND hidden = makeChild(top, 100, 0, 100, 100, WS_CHILD);
    ASSERT_TRUE(makeChild(top, 0, 100, 100, 100, WS_CHILD | WS_VISIBLE | WS_DISABLED));
    // Only the top-left quarter of the shaped child belongs to it.
    ASSERT_TRUE(SetWindowRgn(shaped, CreateRectRgn(0, 0, 50, 50), TRUE));

    // For instance (170, 170) is (70, 70) in shaped, beyond the 50 by 50 region, so the hit falls
    // through to top. The far edge is exclusive at 300, which makes (299, 299) the last point that
    // hits.
    struct Case {
        POINT screen;
        HWND expected;
    };
    std::vector<Case> cases{
        {{110, 110}, shaped},    // inside the region
        {{170, 170}, top},       // in the child's rectangle but outside its region
        {{250, 150}, top},       // over a hidden child
        {{150, 250}, top},       // over a disabled child
        {{99, 99}, nullptr},     // outside every window
        {{299, 299}, top},
    };
    for (auto& k : cases)
        EXPECT_EQ(WindowFromPoint(k.screen), k.expected) << k.screen.x << "," << k.screen.y;

    // Takes client coordinates of the parent. Unlike WindowFromPoint it also finds hidden and
    // disabled children unless the Ex flags skip them, but it respects the window region just the
    // same.
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{10, 10}), shaped);
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{70, 70}), top);
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{150, 50}), hidden);
    EXPECT_EQ(ChildWindowFromPointEx(top, POINT{150, 50}, CWP_SKIPINVISIBLE), top);
    EXPECT_EQ(ChildWindowFromPointEx(top, POINT{50, 150}, CWP_SKIPDISABLED), top);
    // A point outside the parent gives null; a point inside it that hits no child gives the parent
    // itself.
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{500, 500}), nullptr);

    // GetWindowRgn copies into a region that must already exist. The copy belongs to the test,
    // which deletes it, while the region that was set belongs to the window.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(shaped, copy), SIMPLEREGION);
    RECT box;
    GetRgnBox(copy, &box);
    EXPECT_EQ(box.right, 50);
    DeleteObject(copy);
    // Removing the region gives the child its whole rectangle back, so the point that fell through
    // before now hits it.
    SetWindowRgn(shaped, nullptr, FALSE);
    EXPECT_EQ(WindowFromPoint(POINT{170, 170}), shaped);
}

TEST(UserWindow, TransparentStaticLetsThePointerThrough) {
    ASSERT_TRUE(registerRecorder());
    HWND top = makeTop(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    // A static control without SS_NOTIFY answers the hit test as transparent, so the search goes
    // on to the window below it. With SS_NOTIFY, as in the next one, it takes the hit itself.
    HWND label = CreateWindowExA(0, "Static", "label", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, nullptr, nullptr,
                                 nullptr);
    HWND notify = CreateWindowExA(0, "Static", "n", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 60, 0, 50, 50, top, nullptr,
                                  nullptr, nullptr);
    ASSERT_TRUE(label && notify);
    EXPECT_EQ(WindowFromPoint(POINT{10, 10}), top);
    EXPECT_EQ(WindowFromPoint(POINT{70, 10}), notify);
}

TEST(UserWindow, SystemMetricsAndWorkArea) {
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.left, 0);
    // Nothing is reserved at the edges, so the work area is as large as the screen.
    EXPECT_EQ(work.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(work.bottom, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_GT(GetSystemMetrics(SM_CYCAPTION), 0);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_TRUE(GetSysColorBrush(COLOR_BTNFACE));
    // Asking twice gives the same handle: the brush belongs to the system and callers do not
    // delete it.
    EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), GetSysColorBrush(COLOR_BTNFACE));
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETWORKAREA, 0, nullptr, 0));
}

TEST(UserWindow, BadHandlesFailQuietly) {
    // A handle that no window has. Every call below must report failure by its return value.
    HWND bogus = reinterpret_cast<HWND>(0x7777);
    RECT r;
    POINT p{};
    EXPECT_FALSE(IsWindow(bogus));
    EXPECT_FALSE(GetWindowRect(bogus, &r));
    EXPECT_FALSE(GetClientRect(bogus, &r));
    EXPECT_FALSE(ShowWindow(bogus, SW_SHOW));
    EXPECT_FALSE(MoveWindow(bogus, 0, 0, 1, 1, TRUE));
    EXPECT_FALSE(DestroyWindow(bogus));
    EXPECT_FALSE(ScreenToClient(bogus, &p));
    EXPECT_EQ(GetParent(bogus), nullptr);
    EXPECT_EQ(SendMessageA(bogus, WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessageA(bogus, WM_USER, 0, 0));
    EXPECT_EQ(SetFocus(bogus), nullptr);
    EXPECT_FALSE(InvalidateRect(bogus, nullptr, TRUE));
    EXPECT_EQ(CreateWindowExA(0, kRecClass, "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    // The desktop answers questions but cannot be moved, hidden or destroyed.
    HWND desk = GetDesktopWindow();
    char name[16];
    EXPECT_GT(GetClassNameA(desk, name, sizeof name), 0);
    EXPECT_EQ(SendMessageA(desk, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(DestroyWindow(desk));
    EXPECT_FALSE(MoveWindow(desk, 0, 0, 10, 10, TRUE));
    ShowWindow(desk, SW_HIDE);
    // None of the attempts above may have had an effect: the desktop still exists and still spans
    // the width of the screen.
    EXPECT_TRUE(IsWindow(desk));
    EXPECT_EQ(GetWindowRect(desk, &r), TRUE);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));

    ASSERT_TRUE(registerRecorder());
    HWND w = makeTop();
    // The desktop is the root of the tree, so it cannot be put under another window.
    EXPECT_EQ(SetParent(desk, w), nullptr);
    HWND top2 = CreateWindowExA(0, kRecClass, "", WS_POPUP, 0, 0, 5, 5, desk, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetWindow(top2, GW_OWNER), nullptr);  // the desktop as parent owns nothing
    EXPECT_FALSE(GetWindowRect(w, nullptr));
    // The window is valid here, so it is the unknown region handle that gets refused.
    EXPECT_FALSE(SetWindowRgn(w, reinterpret_cast<HRGN>(0x4444), TRUE));
}

// A top-level window owns a surface of its full size: sizes past the surface limits are refused
// before anything is made or changed. Child windows have no surface and keep any size.
TEST(UserWindow, TopLevelSizesBeyondTheSurfaceLimitsAreRefused) {
    ASSERT_TRUE(registerRecorder());
    // The first two are oversized in one direction only. The third has two equal sides that make
    // 144 million pixels together.
    const SIZE tooBig[] = {{40000, 10}, {10, 40000}, {12000, 12000}};
    HWND keep = makeTop(WS_POPUP | WS_VISIBLE, 100, 50, 300, 200);
    ASSERT_TRUE(keep);
    for (SIZE s : tooBig) {
        Recorder::instance().clear();
        SetLastError(0);
        EXPECT_EQ(makeTop(WS_POPUP, 0, 0, s.cx, s.cy), nullptr) << s.cx << "x" << s.cy;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        // An empty log shows that creation was refused before the window procedure saw any
        // message, WM_NCCREATE included.
        EXPECT_TRUE(Recorder::instance().take().empty());

        EXPECT_FALSE(SetWindowPos(keep, nullptr, 0, 0, s.cx, s.cy, SWP_NOZORDER | SWP_NOMOVE));
        // Asks for a new position as well. The left edge staying at 100 shows that the whole call
        // was refused and not just the size.
        EXPECT_FALSE(MoveWindow(keep, 5, 5, s.cx, s.cy, TRUE));
        RECT r{};
        GetWindowRect(keep, &r);
        EXPECT_EQ(r.left, 100);
        EXPECT_EQ(r.right - r.left, 300);
        EXPECT_EQ(r.bottom - r.top, 200);
        // The existing window must not hear of the refused changes either, not even through
        // WM_WINDOWPOSCHANGING.
        EXPECT_TRUE(Recorder::instance().take().empty());
    }
    // The window still moves and sizes within the limits.
    EXPECT_TRUE(SetWindowPos(keep, nullptr, 0, 0, 640, 480, SWP_NOZORDER));
    // Far beyond the sizes refused above, but a child draws into the surface of its top-level
    // window, so it is accepted.
    HWND child = makeChild(keep, 0, 0, 100000, 100000);
    EXPECT_TRUE(child);
    // Made top-level it would need a surface of its size: refused, it stays a child.
    EXPECT_EQ(SetParent(child, nullptr), nullptr);
    EXPECT_EQ(GetParent(child), keep);
    // Takes the child along with it.
    DestroyWindow(keep);
}
