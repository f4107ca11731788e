// Pop-up menus tracked on the headless display, driven by injected input. The
// menu loop tells the owner when its queue runs dry (WM_ENTERIDLE, MSGF_MENU);
// each of those runs the next step of the test's script.
#include "user_testing.h"
#include "win32.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace lh::win32;
using namespace usertest;

namespace {

// Each step runs once, when the menu loop has handled all earlier input, so it sees the effect of
// the step before it. The step is given the menu window, and next counts the steps already run.
struct Script {
    std::vector<std::function<void(HWND)>> steps;
    std::size_t next = 0;
};

POINT centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Items by position: 0 "&Open", 1 "&Print" (grey), 2 separator, 3 "&View" (submenu), 4 "E&xit".
class PopupMenu : public ::testing::Test {
protected:
    void SetUp() override {
        headless::resetInputState();
        // The pointer rests in the screen's corner, away from every menu: a menu
        // opened under it would take the item there as the selected one.
        headless::mouseMove(0, 0);
        headless::setAnswerHook({});
        headless::clearPromptCalls();
        registerRecorder();
        // The owner covers 50 to 650 across and 50 to 450 down. The clicks and menu positions in
        // the tests are chosen against these bounds.
        owner = CreateWindowExA(0, kRecClass, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 600, 400, nullptr,
                                nullptr, nullptr, nullptr);
        ASSERT_TRUE(owner);
        menu = CreatePopupMenu();
        sub = CreatePopupMenu();
        AppendMenuA(menu, MF_STRING, 101, "&Open");
        AppendMenuA(menu, MF_STRING | MF_GRAYED, 102, "&Print");
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(sub, MF_STRING, 201, "&Small");
        AppendMenuA(sub, MF_STRING | MF_CHECKED, 202, "&Large");
        // Attaching the submenu hands it over to the menu, so destroying the menu in TearDown
        // destroys both.
        AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&View");
        AppendMenuA(menu, MF_STRING, 104, "E&xit\tAlt+F4");
        Recorder::instance().handler = [this](HWND h, UINT msg, WPARAM, LPARAM lp, LRESULT&) {
            // When the steps run out nothing more is injected, so a script has to end with a step
            // that closes the menu. The handler only drives the script and returns false, leaving
            // the message unanswered.
            if (h == owner && msg == WM_ENTERIDLE && script.next < script.steps.size())
                script.steps[script.next++](reinterpret_cast<HWND>(lp));
            return false;
        };
        // Messages from creating the window are worked off and dropped, so a test's log starts
        // with its own menu.
        pump();
        Recorder::instance().clear();
    }
    void TearDown() override {
        // The handler refers to this fixture and would run for the messages of the teardown
        // itself, so it goes first.
        Recorder::instance().handler = nullptr;
        DestroyMenu(menu);
        DestroyWindow(owner);
        // A class cannot be unregistered while one of its windows exists, so this must follow
        // DestroyWindow.
        UnregisterClassA(kRecClass, nullptr);
        headless::setAnswerHook({});
        pump();
    }
    // The call blocks until the menu closes, so the script has to be set before it. With
    // TPM_RETURNCMD the answer is the chosen id or 0, without it just TRUE or FALSE.
    UINT track(UINT flags, int x = 200, int y = 150, TPMPARAMS* params = nullptr) {
        return static_cast<UINT>(TrackPopupMenuEx(menu, flags, x, y, owner, params));
    }
    // The rectangle is in screen coordinates, ready for injected mouse input. It is asked for
    // inside a step, while the menu is showing.
    RECT itemRect(HMENU m, UINT item) {
        RECT r{};
        EXPECT_TRUE(GetMenuItemRect(owner, m, item, &r));
        return r;
    }
    // This only builds a step. The key is pressed later, when the menu loop reaches it.
    std::function<void(HWND)> press(UINT vk) {
        return [vk](HWND) { headless::keyPress(vk); };
    }
    int menuWindows() {
        int n = 0;
        // Menus are top-level windows of the system class "#32768", so walking the top-level
        // windows finds one for each open level. Hidden ones are left out.
        for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
            char cls[16];
            GetClassNameA(w, cls, sizeof cls);
            n += std::string(cls) == "#32768" && IsWindowVisible(w);
        }
        return n;
    }

    HWND owner = nullptr;
    HMENU menu = nullptr;
    HMENU sub = nullptr;
    Script script;
};

TEST_F(PopupMenu, ClickAnswersTheIdWithReturnCmd) {
    script.steps = {[&](HWND popup) {
        char cls[16];
        GetClassNameA(popup, cls, sizeof cls);
        EXPECT_STREQ(cls, "#32768");
        EXPECT_TRUE(GetWindowLongA(popup, GWL_EXSTYLE) & WS_EX_TOPMOST);
        EXPECT_EQ(GetActiveWindow(), owner) << "the menu never takes the activation";
        // Position 4 is the Exit item, whose command id is 104.
        POINT p = centre(itemRect(menu, 4));
        headless::click(p.x, p.y);
    }};
    EXPECT_EQ(track(TPM_RETURNCMD), 104u);
    EXPECT_EQ(menuWindows(), 0);
    std::vector<Logged> log = Recorder::instance().take();
    // Repeats that follow each other are folded into one entry, since selecting may be reported
    // several times. WM_COMMAND is kept in the filter so that an unwanted one would show up in the
    // order.
    std::vector<UINT> order;
    for (const Logged& l : log)
        if (l.hwnd == owner && (l.msg == WM_ENTERMENULOOP || l.msg == WM_INITMENUPOPUP || l.msg == WM_MENUSELECT ||
                                l.msg == WM_EXITMENULOOP || l.msg == WM_COMMAND))
            if (order.empty() || order.back() != l.msg)
                order.push_back(l.msg);
    EXPECT_EQ(order, (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_MENUSELECT, WM_EXITMENULOOP}));
    bool selectedExit = false;
    // For WM_MENUSELECT the low word is the item's id, the high word its flags, and lParam the
    // menu it belongs to.
    for (const Logged& l : log)
        if (l.msg == WM_MENUSELECT && LOWORD(l.wParam) == 104 && (HIWORD(l.wParam) & MF_HILITE) &&
            reinterpret_cast<HMENU>(l.lParam) == menu)
            selectedExit = true;
    EXPECT_TRUE(selectedExit);
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE)) << "TPM_RETURNCMD posts nothing";
}

TEST_F(PopupMenu, WithoutReturnCmdTheChoiceIsPosted) {
    // Nothing is selected when the menu opens, so the first Down goes to Open, and Return chooses
    // it.
    script.steps = {press(VK_DOWN), press(VK_RETURN)};
    // Here the return value tells only that the call succeeded. The chosen id arrives as a posted
    // WM_COMMAND, with a high word and lParam of 0 because it comes from a menu.
    EXPECT_EQ(track(0), static_cast<UINT>(TRUE));
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(m.wParam), 101);
    EXPECT_EQ(HIWORD(m.wParam), 0);
    EXPECT_EQ(m.lParam, 0);
}

TEST_F(PopupMenu, DismissalsAndItemsThatCannotBeChosen) {
    struct Case {
        const char* what;
        UINT flags;
        std::function<void(HWND)> first;
        UINT answer;
    };
    // The point 600, 420 lies on the owner but outside the menu. The two right-button rows click
    // the same item and differ only in the flag that lets that button choose.
    const Case cases[] = {
        {"Esc", TPM_RETURNCMD, [](HWND) { headless::keyPress(VK_ESCAPE); }, 0},
        {"a click on the owner", TPM_RETURNCMD, [](HWND) { headless::click(600, 420); }, 0},
        {"a grey item", TPM_RETURNCMD,
         [this](HWND) {
             POINT p = centre(itemRect(menu, 1));
             headless::click(p.x, p.y);  // stays open
         },
         0},
        {"the right button", TPM_RETURNCMD,
         [this](HWND) {
             POINT p = centre(itemRect(menu, 0));
             headless::click(p.x, p.y, headless::MouseButton::Right);
         },
         0},
        {"the right button with TPM_RIGHTBUTTON", TPM_RETURNCMD | TPM_RIGHTBUTTON,
         [this](HWND) {
             POINT p = centre(itemRect(menu, 0));
             headless::click(p.x, p.y, headless::MouseButton::Right);
         },
         101},
    };
    for (const Case& c : cases) {
        // A new script also sets next back to 0. Otherwise the steps of the second case would be
        // skipped.
        script = Script{};
        // The second step runs only when the first left the menu open, as with the grey item. It
        // then closes the menu so that track can return.
        script.steps = {c.first, [this](HWND) {
                            EXPECT_EQ(menuWindows(), 1);
                            headless::keyPress(VK_ESCAPE);
                        }};
        EXPECT_EQ(track(c.flags), c.answer) << c.what;
        EXPECT_EQ(menuWindows(), 0) << c.what;
    }
}

TEST_F(PopupMenu, SubmenusByKeysAndMnemonics) {
    std::vector<int> levels;
    // Three Downs reach View and Right opens its submenu with Small selected. Left closes it and
    // Right opens it again, Down moves to Large and Return chooses 202.
    script.steps = {
        press(VK_DOWN), press(VK_DOWN), press(VK_DOWN),  // Open, Print (grey is selectable), View (past the separator)
        press(VK_RIGHT),
        [&](HWND) {
            levels.push_back(menuWindows());
            headless::keyPress(VK_LEFT);
        },
        [&](HWND) {
            levels.push_back(menuWindows());
            headless::keyPress(VK_RIGHT);
        },
        press(VK_DOWN),
        press(VK_RETURN),
    };
    EXPECT_EQ(track(TPM_RETURNCMD), 202u);
    // The counts are taken one step after each key: two windows after Right, one after Left.
    EXPECT_EQ(levels, (std::vector<int>{2, 1}));
    bool subInit = false;
    // The low word of lParam is the position of the item that opens the submenu, here 3 for View
    // in the parent menu.
    for (const Logged& l : Recorder::instance().take())
        if (l.msg == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(l.wParam) == sub && LOWORD(l.lParam) == 3)
            subInit = true;
    EXPECT_TRUE(subInit);

    script = Script{};
    // V opens the submenu at once, and S is then looked up there and chooses Small without Return.
    script.steps = {press('V'), press('S')};
    EXPECT_EQ(track(TPM_RETURNCMD), 201u);
    script = Script{};
    script.steps = {press('P'), press(VK_RETURN), press(VK_ESCAPE)};  // the grey item is not chosen
    EXPECT_EQ(track(TPM_RETURNCMD), 0u);
}

TEST_F(PopupMenu, HoverOpensTheSubmenuAndTheCheckMarkIsDrawn) {
    script.steps = {
        [&](HWND) {
            POINT p = centre(itemRect(menu, 3));
            // No click is made: resting on the item is enough. The next step runs only after the
            // submenu has opened.
            headless::mouseMove(p.x, p.y);
        },
        [&](HWND) {
            EXPECT_EQ(menuWindows(), 2);
            RECT view = itemRect(menu, 3), large = itemRect(sub, 1);
            // The submenu may overlap its parent by up to 8 pixels and still count as beside it.
            EXPECT_GE(large.left, view.right - 8) << "the submenu opens beside its item";
            // The sample is taken close to the item's left edge, clear of its text. It shows that
            // View stays highlighted while its submenu is open.
            EXPECT_EQ(headless::screenPixel(view.left + 4, centre(view).y), GetSysColor(COLOR_HIGHLIGHT));
            // The tick's middle column, in the check column left of "Large".
            EXPECT_EQ(headless::screenPixel(large.left + 9, centre(large).y + 1), GetSysColor(COLOR_MENUTEXT));
            POINT p = centre(large);
            headless::click(p.x, p.y);
        },
    };
    EXPECT_EQ(track(TPM_RETURNCMD), 202u);
}

TEST_F(PopupMenu, PlacementFollowsAlignmentScreenAndExclusion) {
    SIZE screen = headless::screenSize();
    struct Case {
        const char* what;
        UINT flags;
        POINT at;
        bool exclude;
        RECT excluded;
        std::function<void(const RECT&)> check;
    };
    // At the corner only 5 pixels are left, so the menu opens to the other side and ends at the
    // given point. In the exclusion rows the point lies inside the excluded rectangle, so the menu
    // has to move to an edge: top 130 instead of 120, or left 200 instead of 150.
    const Case cases[] = {
        {"right and bottom aligned", TPM_RIGHTALIGN | TPM_BOTTOMALIGN, {500, 400}, false, {},
         [](const RECT& r) {
             EXPECT_EQ(r.right, 500);
             EXPECT_EQ(r.bottom, 400);
         }},
        {"flipped at the screen's corner", 0, {screen.cx - 5, screen.cy - 5}, false, {},
         [&](const RECT& r) {
             EXPECT_EQ(r.right, screen.cx - 5);
             EXPECT_EQ(r.bottom, screen.cy - 5);
         }},
        {"below the excluded button", TPM_VERTICAL, {100, 120}, true, {100, 100, 180, 130},
         [](const RECT& r) { EXPECT_EQ(r.top, 130); }},
        {"above it when there is no room below", TPM_VERTICAL, {100, screen.cy - 10}, true,
         {100, screen.cy - 30, 180, screen.cy},
         [&](const RECT& r) { EXPECT_EQ(r.bottom, screen.cy - 30); }},
        {"beside it horizontally", TPM_HORIZONTAL, {150, 100}, true, {100, 90, 200, 130},
         [](const RECT& r) { EXPECT_EQ(r.left, 200); }},
    };
    for (const Case& c : cases) {
        script = Script{};
        // The position can only be read while the menu is up, so the check runs as a step, and
        // Escape then ends the call.
        script.steps = {[&](HWND popup) {
            RECT r;
            GetWindowRect(popup, &r);
            c.check(r);
            headless::keyPress(VK_ESCAPE);
        }};
        TPMPARAMS params{sizeof(TPMPARAMS), c.excluded};
        track(TPM_RETURNCMD | c.flags, c.at.x, c.at.y, c.exclude ? &params : nullptr);
        // This proves the check ran. Had no menu opened, none of the expectations inside the step
        // would have been tested.
        EXPECT_EQ(script.next, 1u) << c.what;
    }
}

TEST_F(PopupMenu, TheHookMayChooseForTheUser) {
    // Each call to track uses up one answer: an item of the submenu, the grey item, and an id that
    // no item has.
    std::vector<int> answers = {201, 102, 999};
    std::size_t at = 0;
    // No script is set in this test, so the hook's answer alone has to end each call without any
    // input.
    headless::setAnswerHook([&](const headless::PromptCall& c) {
        return c.kind == headless::PromptKind::Menu ? answers[at++] : 0;
    });
    EXPECT_EQ(track(TPM_RETURNCMD), 201u) << "a submenu's item";
    EXPECT_EQ(track(TPM_RETURNCMD), 0u) << "a grey item is not chosen";
    // Even with an unknown id the call reports TRUE, because without TPM_RETURNCMD the result does
    // not name a choice.
    EXPECT_EQ(track(0), static_cast<UINT>(TRUE));
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE)) << "an unknown id posts nothing";
    auto calls = headless::promptCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, headless::PromptKind::Menu);
    // The recorded text has one line for each item of the top menu, with "-" for the separator.
    // The submenu's own items are not listed, though the hook may choose them.
    EXPECT_EQ(calls[0].text, "&Open\n&Print\n-\n&View\nE&xit\tAlt+F4");
    EXPECT_EQ(calls[0].owner, owner);
    EXPECT_EQ(calls[0].data, reinterpret_cast<ULONG_PTR>(menu));
    EXPECT_EQ(calls[0].answer, 201);
    // The log holds the answer that took effect, so the refused 102 is recorded as 0.
    EXPECT_EQ(calls[1].answer, 0);
    EXPECT_EQ(menuWindows(), 0);
}

TEST_F(PopupMenu, BadArgumentsAndASecondMenuFail) {
    EXPECT_FALSE(TrackPopupMenuEx(nullptr, 0, 0, 0, owner, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
    EXPECT_FALSE(TrackPopupMenuEx(menu, 0, 0, 0, reinterpret_cast<HWND>(0x7777), nullptr));
    // A record with a cbSize of 0 is refused like a bad handle, before a menu is shown.
    TPMPARAMS bad{0, {}};
    EXPECT_FALSE(TrackPopupMenuEx(menu, 0, 0, 0, owner, &bad));
    // The second call is made while the first menu is still open. It must fail at once and leave
    // the first one running, so EndMenu still has a menu to close.
    script.steps = {[&](HWND) {
        EXPECT_FALSE(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_POPUP_ALREADY_ACTIVE));
        EXPECT_TRUE(EndMenu());
    }};
    // A menu closed by EndMenu counts as no choice, so the answer is 0.
    EXPECT_EQ(track(TPM_RETURNCMD), 0u);
    EXPECT_EQ(script.next, 1u);
    // EndMenu fails when no menu is open, which shows that the first one is really over.
    EXPECT_FALSE(EndMenu());
}

}  // namespace
