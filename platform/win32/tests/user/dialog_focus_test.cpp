// Where the dialog manager puts the focus: the initial focus of modeless
// dialogs, the focus given back on WM_SETFOCUS and activation, edits selected
// when the keyboard reaches them, radio groups entered at their checked button,
// keyboard navigation in plain windows with children, and the default id.
#include "dialog_p.h"
#include "user_testing.h"
#include "win32.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lh::win32;
using namespace usertest;

namespace {

// Builds dialogs from an in-memory model, moves the focus through API calls or injected input, and
// compares control ids, edit selections or collected commands with expected values. make() keeps
// the dialog in dlg, where TearDown finds it, while a recorder window stands by as another place
// for the focus to go. press() injects a key first and then drains the queue through
// IsDialogMessageA, so a key has been handled by the time it returns. Clicks travel from the
// dialog procedure to the test through g_commands, which points into the running fixture.
constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

res::DialogControl control(const char* cls, int id, const char* text, DWORD style) {
    res::DialogControl c;
    c.className = cls;
    c.id = id;
    c.text = text;
    c.style = style;
    c.x = 5;
    c.y = 5 + 16 * (id % 10);  // ids 11 to 16 and IDOK, IDCANCEL stand apart
    c.cx = 60;
    c.cy = 12;
    return c;
}

// A label with a mnemonic, two edits, a group of three automatic radio buttons
// and OK/Cancel.
res::Dialog sampleDialog(bool visible) {
    res::Dialog d;
    d.caption = "Focus";
    // Without WS_VISIBLE the dialog is made hidden, and the test has to call ShowWindow itself
    // before it looks at the focus.
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | (visible ? WS_VISIBLE : 0);
    d.cx = 200;
    d.cy = 200;
    // The order here is the tab order. WS_GROUP on 14 opens the radio group and WS_GROUP on OK
    // closes it, so 14 to 16 belong together with 14 as their one tab stop. No button carries
    // BS_DEFPUSHBUTTON, which the default id test depends on.
    d.controls = {
        control("Static", 11, "&Name", WS_CHILD | WS_VISIBLE),
        control("Edit", 12, "first text", kTab | ES_AUTOHSCROLL),
        control("Edit", 13, "second text", kTab | ES_AUTOHSCROLL),
        control("Button", 14, "One", kTab | WS_GROUP | BS_AUTORADIOBUTTON),
        control("Button", 15, "Two", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON),
        control("Button", 16, "Three", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON),
        control("Button", IDOK, "OK", kTab | WS_GROUP | BS_PUSHBUTTON),
        control("Button", IDCANCEL, "Cancel", kTab | BS_PUSHBUTTON),
    };
    return d;
}

// Points at the running fixture's vector between SetUp and TearDown and is null otherwise, so the
// dialog procedure must test it before use.
std::vector<int>* g_commands = nullptr;

// TRUE from WM_INITDIALOG leaves the initial focus to the dialog manager. OK and Cancel do not end
// the dialog here, so a test can still examine it after Enter.
INT_PTR CALLBACK focusProc(HWND, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG)
        return TRUE;
    // Edits send WM_COMMAND as well, with EN_ codes in the high word; comparing with BN_CLICKED
    // keeps their notifications out of the list.
    if (msg == WM_COMMAND && g_commands && HIWORD(wp) == BN_CLICKED)
        g_commands->push_back(LOWORD(wp));
    return msg == WM_COMMAND;
}

class DialogFocus : public ::testing::Test {
protected:
    void SetUp() override {
        headless::resetInputState();
        registerRecorder();
        // A second top-level window on the same thread, so that it can take activation and focus
        // away from the dialog.
        other = CreateWindowExA(0, kRecClass, "Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 50, 200, 200, nullptr,
                                nullptr, nullptr, nullptr);
        ASSERT_TRUE(other);
        g_commands = &commands;
        pump();
    }
    void TearDown() override {
        // Recording stops before the windows go, so commands sent during destruction are not
        // collected.
        g_commands = nullptr;
        if (dlg)
            DestroyWindow(dlg);
        DestroyWindow(other);
        // A class cannot be unregistered while one of its windows exists, so this follows the
        // destruction of the recorder window.
        UnregisterClassA(kRecClass, nullptr);
        pump();
    }
    HWND make(bool visible = true) {
        // The handle replaces whatever dlg held. A test that makes several dialogs destroys the
        // old one first, because TearDown knows just the last.
        dlg = createDialogFromModel(nullptr, sampleDialog(visible), nullptr, focusProc, 0);
        EXPECT_TRUE(dlg);
        pump();
        return dlg;
    }
    // Runs the queue through IsDialogMessageA, as a modeless dialog's message loop does.
    static void pumpThrough(HWND window) {
        MSG m;
        // The bound of 10000 messages ends the loop even if the queue keeps refilling, as it does
        // with WM_PAINT for a window that never validates itself.
        for (int guard = 0; guard < 10000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++guard) {
            // A nonzero answer means the message has been dealt with; dispatching it again would
            // make the key act twice.
            if (!IsDialogMessageA(window, &m)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
        }
    }
    static void press(HWND window, UINT vk, bool shift = false) {
        if (shift)
            headless::keyDown(VK_SHIFT);
        // Shift is already released in the injected input when the first message is taken, so the
        // dialog must see the Shift state that belonged to the Tab.
        headless::keyPress(vk);
        if (shift)
            headless::keyUp(VK_SHIFT);
        pumpThrough(window);
    }
    // Gives -1 without a focus window, which matches none of the control ids used here.
    static int focusId() { return GetFocus() ? GetDlgCtrlID(GetFocus()) : -1; }
    // With null pointers EM_GETSEL packs the start into the low word and the end into the high
    // word. The ten characters of "first text", all selected, read as MAKELONG(0, 10).
    static DWORD selection(HWND edit) { return static_cast<DWORD>(SendMessageA(edit, EM_GETSEL, 0, 0)); }

    HWND other = nullptr;
    HWND dlg = nullptr;
    std::vector<int> commands;
};

TEST_F(DialogFocus, FocusComesBackToTheControlThatHadIt) {
    // How the focus leaves the dialog's control and how it is handed back.
    enum Leave { Stay, ToDialog, ToOtherWindow };
    enum Back { None, SetFocusOnDialog, SetFocusMessage, Activate };
    struct Case {
        const char* name;
        bool visible;
        int moveTo;  // 0: keep the initial focus
        Leave leave;
        Back back;
        int expected;
    } cases[] = {
        {"shown at once: the first tab stop", true, 0, Stay, None, 12},
        {"shown later: the first tab stop", false, 0, Stay, None, 12},
        {"SetFocus on the dialog from its own control", true, 13, ToDialog, None, 13},
        {"SetFocus on the dialog after another window", true, 13, ToOtherWindow, SetFocusOnDialog, 13},
        {"WM_SETFOCUS after another window", true, 13, ToOtherWindow, SetFocusMessage, 13},
        {"activation after another window", true, 13, ToOtherWindow, Activate, 13},
        {"SetFocus with the initial focus", true, 0, ToOtherWindow, SetFocusOnDialog, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.visible);
        // A hidden dialog gets its focus checked after it is shown, which must lead to the same
        // first tab stop as one shown at once.
        if (!c.visible) {
            EXPECT_FALSE(IsWindowVisible(dlg));
            ShowWindow(dlg, SW_SHOW);
            pump();
        }
        if (c.moveTo)
            SetFocus(GetDlgItem(dlg, c.moveTo));
        // The focus goes to the dialog window itself, which must pass it back to the control that
        // just lost it.
        if (c.leave == ToDialog)
            SetFocus(dlg);
        if (c.leave == ToOtherWindow) {
            SetFocus(other);
            // Proves that the focus really left; otherwise the final check would pass without
            // anything being restored.
            ASSERT_EQ(GetFocus(), other);
        }
        switch (c.back) {
        case None: break;
        case SetFocusOnDialog: SetFocus(dlg); break;
        case SetFocusMessage:
            // Sends the message alone, with no SetFocus call, so the dialog's own handling of
            // WM_SETFOCUS has to move the focus. wParam names the window that loses it.
            SendMessageA(dlg, WM_SETFOCUS, reinterpret_cast<WPARAM>(other), 0);
            break;
        case Activate: SetActiveWindow(dlg); break;
        }
        pump();
        EXPECT_EQ(focusId(), c.expected);
        DestroyWindow(dlg);
        // Cleared so that TearDown does not destroy the same handle again.
        dlg = nullptr;
    }
}

TEST_F(DialogFocus, ADisabledFocusControlIsNotReplacedOnActivation) {
    make();
    HWND second = GetDlgItem(dlg, 13);
    SetFocus(second);
    SetActiveWindow(other);
    pump();
    // Disabled while the other window is active, so the control the dialog remembers can no longer
    // take the focus when activation returns.
    EnableWindow(second, FALSE);
    SetActiveWindow(dlg);
    pump();
    // The checks rule out two places and leave open whether the dialog itself or no window holds
    // the focus; focusId() giving -1 passes as well.
    EXPECT_NE(focusId(), 12) << "the dialog leaves the focus alone rather than jumping to its first tab stop";
    EXPECT_NE(GetFocus(), second) << "a disabled control takes no focus";
}

TEST_F(DialogFocus, KeyboardFocusSelectsAnEditsWholeText) {
    struct Case {
        const char* name;
        bool shownLater;  // made hidden, then shown
        // Brings the keyboard to the edit under test; null where the initial focus already does.
        // The lambdas capture nothing, so they convert to this plain function pointer.
        void (*reach)(HWND dlg);
        int edit;
    } cases[] = {
        {"initial focus", false, nullptr, 12},
        {"initial focus of a dialog shown later", true, nullptr, 12},
        {"Tab", false, [](HWND d) { press(d, VK_TAB); }, 13},
        {"Shift+Tab back", false, [](HWND d) {
             press(d, VK_TAB);
             // Shrinks the selection of the edit just left to a bare caret, so that a full
             // selection found later must come from the focus returning.
             SendDlgItemMessageA(d, 12, EM_SETSEL, 1, 1);
             press(d, VK_TAB, true);
         },
         12},
        {"mnemonic of the label", false, [](HWND d) {
             press(d, VK_TAB);
             SendDlgItemMessageA(d, 12, EM_SETSEL, 1, 1);
             // Alt has to be held because the focus is in an edit, which would take a plain N as
             // text. The label cannot hold the focus and passes it to edit 12 behind it.
             headless::keyDown(VK_MENU);
             headless::keyPress('N');
             headless::keyUp(VK_MENU);
             pumpThrough(d);
         },
         12},
        {"WM_NEXTDLGCTL with a handle", false, [](HWND d) {
             // TRUE in lParam says that wParam is a window handle. With FALSE, as in the last
             // case, a wParam of 0 asks for the next tab stop.
             SendMessageA(d, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(d, 13)), TRUE);
         },
         13},
        {"WM_NEXTDLGCTL next", false, [](HWND d) { SendMessageA(d, WM_NEXTDLGCTL, 0, FALSE); }, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(!c.shownLater);
        if (c.shownLater) {
            ShowWindow(dlg, SW_SHOW);
            pump();
        }
        // An earlier selection in the edit the keyboard goes to must give way to the whole text.
        SendDlgItemMessageA(dlg, 13, EM_SETSEL, 1, 1);
        if (c.reach)
            c.reach(dlg);
        HWND edit = GetDlgItem(dlg, c.edit);
        ASSERT_EQ(GetFocus(), edit);
        int length = GetWindowTextLengthA(edit);
        // Start 0 and end at the text length: for the eleven characters of "second text" this is
        // MAKELONG(0, 11).
        EXPECT_EQ(selection(edit), static_cast<DWORD>(MAKELONG(0, length)));
        // Typing replaces the selected text.
        headless::typeChar('x');
        pumpThrough(dlg);
        char text[64];
        GetWindowTextA(edit, text, sizeof text);
        EXPECT_STREQ(text, "x");
        DestroyWindow(dlg);
        dlg = nullptr;
    }
}

TEST_F(DialogFocus, AClickPlacesTheCaretInsteadOfSelecting) {
    make();
    HWND edit = GetDlgItem(dlg, 13);
    RECT rc;
    GetWindowRect(edit, &rc);
    // Screen coordinates two pixels inside the left edge and halfway down, so the click lands on
    // the edit itself.
    headless::click(rc.left + 2, (rc.top + rc.bottom) / 2);
    pumpThrough(dlg);
    ASSERT_EQ(GetFocus(), edit);
    // Equal halves mean an empty selection, wherever the caret landed.
    DWORD sel = selection(edit);
    EXPECT_EQ(LOWORD(sel), HIWORD(sel)) << "no selection after a click";
}

TEST_F(DialogFocus, EnteringARadioGroupFocusesItsCheckedButton) {
    struct Case {
        const char* name;
        int checked;   // 0: none checked
        int startAt;   // where the focus stands before the key
        bool shift;
        int expected;
    } cases[] = {
        {"Tab, middle checked", 15, 13, false, 15},
        {"Tab, last checked", 16, 13, false, 16},
        {"Shift+Tab from OK, middle checked", 15, IDOK, true, 15},
        {"Tab, none checked: the tab stop", 0, 13, false, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        // Skipped for 0, which leaves the group with no button checked and so tests the fallback
        // to the tab stop.
        if (c.checked)
            CheckRadioButton(dlg, 14, 16, c.checked);
        SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, c.startAt)), TRUE);
        // Tab from edit 13 would reach 14 by template order, yet with 15 checked the focus must
        // land on 15. Shift+Tab from OK enters the group from the other end with the same result.
        press(dlg, VK_TAB, c.shift);
        EXPECT_EQ(focusId(), c.expected);
        if (c.checked) {
            EXPECT_EQ(IsDlgButtonChecked(dlg, c.checked), static_cast<UINT>(BST_CHECKED))
                << "entering the group changes no check";
        }
        DestroyWindow(dlg);
        dlg = nullptr;
    }
}

// A plain top-level window holding controls, driven by IsDialogMessageA as a
// tool window's loop does.
TEST_F(DialogFocus, PlainWindowsWithChildrenNavigateLikeDialogs) {
    HWND frame = CreateWindowExA(0, kRecClass, "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_TRUE(frame);
    int row = 0;
    auto child = [&](const char* cls, int id, DWORD style) {
        // For a child window the menu parameter carries the control id. row++ stacks the children
        // at y 5, 25, 45 and 65.
        return CreateWindowExA(0, cls, "text", WS_CHILD | WS_VISIBLE | style, 5, 5 + 20 * row++, 80, 18, frame,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    };
    HWND a = child("Edit", 10, WS_TABSTOP);
    // Has no WS_TABSTOP, so the first Tab from the edit must pass over it to OK.
    child("Static", 11, 0);
    HWND b = child("Button", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON);
    HWND c = child("Button", IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON);
    std::vector<std::pair<int, int>> frameCommands;
    Recorder::instance().handler = [&](HWND h, UINT msg, WPARAM wp, LPARAM, LRESULT&) {
        if (h == frame && msg == WM_COMMAND)
            frameCommands.push_back({LOWORD(wp), HIWORD(wp)});
        return false;
    };
    SetActiveWindow(frame);
    SetFocus(a);
    pump();

    struct Step {
        UINT vk;
        bool shift;
        HWND focus;  // where the focus stands after the key
    } steps[] = {
        {VK_TAB, false, b},
        {VK_TAB, false, c},
        {VK_TAB, false, a},  // wraps
        {VK_TAB, true, c},   // and back
        {VK_TAB, true, b},
    };
    // Each step starts where the one before ended: a, b, c, a, then back to c and b. Reordering
    // the steps changes the expected windows.
    for (const Step& s : steps) {
        press(frame, s.vk, s.shift);
        EXPECT_EQ(GetFocus(), s.focus) << "after Tab" << (s.shift ? " with Shift" : "");
    }
    SetFocus(a);
    // Moving the focus makes the edit notify its parent through WM_COMMAND; clearing here leaves
    // just what Enter and Escape cause.
    frameCommands.clear();
    press(frame, VK_RETURN);
    press(frame, VK_ESCAPE);
    EXPECT_EQ(frameCommands, (std::vector<std::pair<int, int>>{{IDOK, BN_CLICKED}, {IDCANCEL, BN_CLICKED}}));
    // The handler refers to locals of this test, so it is removed before they go out of scope and
    // before destruction sends further messages.
    Recorder::instance().handler = nullptr;
    DestroyWindow(frame);
}

TEST_F(DialogFocus, DefaultIdIsOkWhenNoButtonIsTheDefault) {
    make();
    // The low word is the id and the high word the flag DC_HASDEFID. OK is reported although no
    // control has the default button style.
    EXPECT_EQ(SendMessageA(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
    SendMessageA(dlg, DM_SETDEFID, IDCANCEL, 0);
    EXPECT_EQ(SendMessageA(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDCANCEL, DC_HASDEFID));
    // Enter in an edit reaches the default id.
    SetFocus(GetDlgItem(dlg, 12));
    // An edit is not a push button, so Enter falls to the id set by DM_SETDEFID and must produce
    // exactly one Cancel click.
    press(dlg, VK_RETURN);
    EXPECT_EQ(commands, (std::vector<int>{IDCANCEL}));
}

}  // namespace
