// The dialog manager: dialogs from the test program's templates (host.lhres),
// driven by injected keys. A modal loop tells its owner when the queue runs
// dry (WM_ENTERIDLE); the tests run their script one step at each of those.
#include "dialog_p.h"
#include "user_testing.h"
#include "win32.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

using namespace lh::win32;
using namespace usertest;

namespace {

// Steps run one per WM_ENTERIDLE, whoever owns the modal loop that idles.
struct Script {
    // Each step receives the modal window that went idle. A step usually checks the effect of the
    // previous key and injects the next one.
    std::vector<std::function<void(HWND)>> steps;
    std::size_t next = 0;
    void idle(HWND modal) {
        // The index moves on before the step is called, so an idle that arrives during a step
        // would run the following one. Idles after the last step do nothing.
        if (next < steps.size())
            steps[next++](modal);
    }
    // Tests check this after the modal call returns, since a dialog that ended too early would
    // leave steps, and their checks, unrun.
    bool done() const { return next == steps.size(); }
};
// Both the owner window's handler and testProc feed this script, so one sequence can run across
// nested dialogs.
Script* g_script = nullptr;

// What testProc observed. initParam stays 0 if WM_INITDIALOG never comes, which a test uses to
// show that no dialog was made; commands mixes command ids with the results of nested boxes, in
// order of arrival.
struct DialogLog {
    LPARAM initParam = 0;
    int initFocus = 0;
    std::vector<int> commands;
};
DialogLog* g_log = nullptr;

INT_PTR CALLBACK innerProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        // The offset tells the inner box's result from the outer one's ids: Escape gives IDCANCEL
        // + 100 = 102, not 2.
        EndDialog(dlg, LOWORD(wp) + 100);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK testProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG:
        if (g_log) {
            g_log->initParam = lp;
            // wParam is the control about to receive the initial focus; returning TRUE below
            // accepts that choice.
            g_log->initFocus = GetDlgCtrlID(reinterpret_cast<HWND>(wp));
        }
        return TRUE;
    case WM_COMMAND:
        if (g_log)
            g_log->commands.push_back(LOWORD(wp));
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)
            EndDialog(dlg, LOWORD(wp));
        // Runs a second modal loop inside this WM_COMMAND. The id 107 is logged before it, and the
        // result is logged once the inner box has closed.
        if (LOWORD(wp) == 107 && g_log)
            g_log->commands.push_back(
                static_cast<int>(DialogBoxParamA(nullptr, "Inner", dlg, innerProc, 0)));
        return TRUE;
    case WM_ENTERIDLE:
        // Arrives when a modal dialog owned by this one idles; lParam is that dialog's handle,
        // which the step receives.
        if (g_script)
            g_script->idle(reinterpret_cast<HWND>(lp));
        return TRUE;
    case WM_APP:
        // The value needs 33 bits, so storing or returning it through a 32-bit type would show up
        // as 0x23456789.
        SetWindowLongPtrA(dlg, DWLP_MSGRESULT, static_cast<LONG_PTR>(0x123456789LL));
        return TRUE;
    default: return FALSE;
    }
}

// Supplies an enabled owner window and connects its idle messages to the script. A test fills
// script before it opens a modal dialog, because nothing else would inject the keys that end it.
class DialogManager : public ::testing::Test {
protected:
    void SetUp() override {
        headless::resetInputState();
        // Hook and recorded calls are cleared, since a leftover hook could answer a dialog and old
        // calls would spoil the counts.
        headless::setAnswerHook({});
        headless::clearPromptCalls();
        registerRecorder();
        owner = CreateWindowExA(0, kRecClass, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 600, 400, nullptr,
                                nullptr, nullptr, nullptr);
        ASSERT_TRUE(owner);
        // Idles of a dialog owned by the test window come here, while those of a nested dialog go
        // to testProc. The handler captures the fixture, so TearDown removes it.
        Recorder::instance().handler = [this](HWND h, UINT msg, WPARAM, LPARAM lp, LRESULT&) {
            if (h == owner && msg == WM_ENTERIDLE && g_script)
                g_script->idle(reinterpret_cast<HWND>(lp));
            return false;
        };
        g_script = &script;
        g_log = &log;
        pump();
    }
    void TearDown() override {
        // script and log are members of the fixture, so the global pointers are dropped before the
        // fixture goes away.
        g_script = nullptr;
        g_log = nullptr;
        Recorder::instance().handler = nullptr;
        DestroyWindow(owner);
        UnregisterClassA(kRecClass, nullptr);
        headless::setAnswerHook({});
        pump();
    }
    static int focusId() { return GetDlgCtrlID(GetFocus()); }
    static void shiftTab() {
        headless::keyDown(VK_SHIFT);
        headless::keyPress(VK_TAB);
        headless::keyUp(VK_SHIFT);
    }

    HWND owner = nullptr;
    Script script;
    DialogLog log;
};

TEST_F(DialogManager, TemplateDialogTakesItsParameterTabOrderAndEnter) {
    HWND seen = nullptr;
    std::vector<int> order;
    // Records where the previous key left the focus and then queues another Tab. The result of a
    // key is therefore seen one step later.
    auto tab = [&](HWND) {
        order.push_back(focusId());
        headless::keyPress(VK_TAB);
    };
    script.steps = {
        [&](HWND dlg) {
            seen = dlg;
            EXPECT_FALSE(IsWindowEnabled(owner)) << "the owner is disabled while the dialog runs";
            EXPECT_EQ(GetActiveWindow(), dlg);
            tab(dlg);
        },
        tab, tab, tab, tab,
        [&](HWND) {
            order.push_back(focusId());
            shiftTab();
        },
        tab,
        [&](HWND) {
            order.push_back(focusId());
            headless::keyPress(VK_RETURN);  // on a check box: the default button answers
        },
    };
    // The steps see 101, 102, 107, OK, Cancel and, after wrapping, 101. Shift+Tab then goes back
    // to Cancel, Tab returns to 101, and Enter there ends the dialog with IDOK.
    INT_PTR r = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(2001), owner, testProc, 0x5A5A);
    EXPECT_EQ(r, IDOK);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(log.initParam, 0x5A5A);
    EXPECT_EQ(log.initFocus, 101);
    // Tab skips the rest of a group without WS_TABSTOP, hidden and disabled controls, and wraps.
    EXPECT_EQ(order, (std::vector<int>{101, 102, 107, 1, 2, 101, 2, 101}));
    EXPECT_EQ(log.commands, std::vector<int>{IDOK});
    // The modal call returns after the dialog is destroyed, with the owner enabled and active
    // again.
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
}

TEST_F(DialogManager, EnterOnAPushButtonEscapeAndANestedBox) {
    HWND outer = nullptr;
    script.steps = {
        [&](HWND dlg) {
            outer = dlg;
            // WM_NEXTDLGCTL lets the dialog manager move the default button along with the focus,
            // which the next checks read back through WM_GETDLGCODE.
            SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, 107)), TRUE);
            // Focus on a push button makes it the default one for the moment.
            EXPECT_EQ(SendDlgItemMessageA(dlg, 107, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
            EXPECT_EQ(SendDlgItemMessageA(dlg, IDOK, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
            headless::keyPress(VK_RETURN);  // opens the inner box
        },
        [&](HWND) {
            // The key from the step before has been handled by now, so the active window is the
            // inner box, owned by the outer dialog.
            HWND inner = GetActiveWindow();
            EXPECT_NE(inner, outer);
            EXPECT_EQ(GetWindow(inner, GW_OWNER), outer);
            EXPECT_FALSE(IsWindowEnabled(outer));
            // The first owner was disabled by the outer dialog and stays so while the inner box
            // runs.
            EXPECT_FALSE(IsWindowEnabled(owner));
            headless::keyPress(VK_ESCAPE);
        },
        [&](HWND) {
            EXPECT_TRUE(IsWindowEnabled(outer));
            EXPECT_EQ(GetActiveWindow(), outer);
            EXPECT_EQ(focusId(), 107) << "the focus comes back where it was";
            headless::keyPress(VK_ESCAPE);
        },
    };
    INT_PTR r = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(2001), owner, testProc, 0);
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_TRUE(script.done());
    // The outer dialog logs 107, then the inner result 2 + 100 = 102, then its own Cancel, 2.
    EXPECT_EQ(log.commands, (std::vector<int>{107, IDCANCEL + 100, IDCANCEL}));
}

TEST_F(DialogManager, ArrowsMoveInAGroupAndMnemonicsChoose) {
    std::vector<int> focus;
    script.steps = {
        [&](HWND dlg) {
            SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, 102)), TRUE);
            headless::keyPress(VK_DOWN);
        },
        [&](HWND dlg) {
            focus.push_back(focusId());
            EXPECT_EQ(IsDlgButtonChecked(dlg, 103), BST_CHECKED) << "an automatic radio button follows the focus";
            headless::keyPress(VK_DOWN);
        },
        [&](HWND) {
            focus.push_back(focusId());
            headless::keyPress(VK_DOWN);  // wraps inside the group
        },
        [&](HWND dlg) {
            focus.push_back(focusId());
            // The focus has wrapped from 104 to 102 and the check went with it, so 104 must have
            // lost its mark.
            EXPECT_EQ(IsDlgButtonChecked(dlg, 104), BST_UNCHECKED);
            headless::keyPress(VK_UP);
        },
        [&](HWND) {
            focus.push_back(focusId());
            // No Alt is needed: the focus is on a radio button, which takes no text, so the letter
            // is read as a mnemonic.
            headless::keyPress('C');  // "&Check": focus and click
        },
        [&](HWND dlg) {
            focus.push_back(focusId());
            EXPECT_EQ(IsDlgButtonChecked(dlg, 101), BST_CHECKED);
            headless::keyPress('C');
        },
        [&](HWND dlg) {
            // The first C took the box from unchecked to checked, and the second takes it on to
            // the indeterminate state.
            EXPECT_EQ(IsDlgButtonChecked(dlg, 101), BST_INDETERMINATE) << "an automatic three-state box cycles";
            headless::keyPress('L');  // a label hands on to the next tab stop
        },
        [&](HWND) {
            focus.push_back(focusId());
            headless::keyPress(VK_ESCAPE);
        },
    };
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(2001), owner, testProc, 0), IDCANCEL);
    EXPECT_TRUE(script.done());
    // Down goes from 102 to 103 and 104 and wraps to 102, Up wraps back to 104, C moves to 101,
    // and L hands on to 101 again.
    EXPECT_EQ(focus, (std::vector<int>{103, 104, 102, 104, 101, 101}));
}

TEST_F(DialogManager, AnEditTakesCharactersAndArrowsButNotEnter) {
    std::string typed;
    // The first step takes the focus off the edit, because there the plain N of the second step
    // would be typed instead of choosing the label.
    script.steps = {
        [](HWND) { headless::keyPress(VK_TAB); },  // from the edit (the first tab stop) to OK
        [](HWND) { headless::keyPress('N'); },  // "&Name:" hands on to the edit, all selected
        [](HWND dlg) {
            DWORD from = 0, to = 0;
            SendDlgItemMessageA(dlg, 301, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
            // The edit already holds three characters; 0 to 3 shows that the mnemonic selected
            // them all, so the next key replaces them.
            EXPECT_EQ(from, 0u);
            EXPECT_EQ(to, 3u);
            headless::keyPress('X');
        },
        [](HWND) { headless::keyPress(VK_LEFT); },
        [](HWND) { headless::keyPress('Y'); },
        [&](HWND dlg) {
            char text[16];
            GetDlgItemTextA(dlg, 301, text, sizeof text);
            typed = text;
            EXPECT_EQ(focusId(), 301);
            // The edit leaves Enter to the dialog, whose default button ends it with IDOK.
            headless::keyPress(VK_RETURN);
        },
    };
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(2003), owner, testProc, 0), IDOK);
    // X replaces the selection and gives "x", Left puts the caret before it, and Y is inserted
    // there. Both are lower case because Shift is not down.
    EXPECT_EQ(typed, "yx");
}

TEST_F(DialogManager, SizesComeFromDialogUnitsOfTheTemplateFont) {
    // A modeless dialog can be measured directly, with no modal loop or script; it is ended with
    // DestroyWindow.
    HWND dlg = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(2001), owner, testProc, 0);
    ASSERT_TRUE(dlg);
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(dlg, WM_GETFONT, 0, 0));
    ASSERT_TRUE(font);
    EXPECT_NE(font, GetStockObject(SYSTEM_FONT));
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SIZE abc{};
    GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &abc);
    // The old font goes back before the DC is deleted, so the dialog's font is not left selected
    // in it.
    SelectObject(dc, old);
    DeleteDC(dc);
    // The 52 letters divided by 26 give twice the average width, and adding 1 before halving
    // rounds to nearest. A width of 338 pixels gives 13, then 14 / 2 = 7.
    int baseX = (abc.cx / 26 + 1) / 2, baseY = tm.tmHeight;
    ASSERT_GT(baseX, 0);

    // Four horizontal and eight vertical units make one base unit each, so this rectangle maps to
    // exactly baseX by baseY.
    RECT unit{0, 0, 4, 8};
    ASSERT_TRUE(MapDialogRect(dlg, &unit));
    EXPECT_EQ(unit.right, baseX);
    EXPECT_EQ(unit.bottom, baseY);
    RECT client;
    GetClientRect(dlg, &client);
    // The template is 200 by 100 units; with a base width of 6 the client area would be 200 * 6 /
    // 4 = 300 pixels wide.
    EXPECT_EQ(client.right, 200 * baseX / 4);
    EXPECT_EQ(client.bottom, 100 * baseY / 8);
    RECT ok;
    GetWindowRect(GetDlgItem(dlg, IDOK), &ok);
    // Treats the rectangle as two points and turns its screen coordinates into the dialog's client
    // coordinates, in which the template places its controls.
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&ok), 2);
    EXPECT_EQ(ok.left, 90 * baseX / 4);
    EXPECT_EQ(ok.top, 80 * baseY / 8);
    EXPECT_EQ(ok.right - ok.left, 50 * baseX / 4);
    // The position counts from the owner's client area.
    POINT origin{0, 0};
    ClientToScreen(owner, &origin);
    RECT wr;
    GetWindowRect(dlg, &wr);
    EXPECT_EQ(wr.left, origin.x + 10 * baseX / 4);
    // The controls must share the dialog's font handle, or their text would not fit the units they
    // were sized with.
    EXPECT_EQ(SendDlgItemMessageA(dlg, IDOK, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
    EXPECT_FALSE(IsWindowVisible(dlg)) << "no WS_VISIBLE in the template";
    LONG units = GetDialogBaseUnits();
    // These units describe the system font, not this template's font, so they are checked just for
    // being positive.
    EXPECT_GT(LOWORD(units), 0);
    EXPECT_GT(HIWORD(units), 0);
    DestroyWindow(dlg);
}

TEST_F(DialogManager, ExtraBytesArePointerSized) {
    HWND dlg = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(2001), owner, testProc, 0);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(GetWindowLongPtrA(dlg, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(&testProc));
    int marker = 0;
    // The address of a local serves as a value that needs full pointer width; reading back a cut
    // copy would fail the comparison.
    SetWindowLongPtrA(dlg, DWLP_USER, reinterpret_cast<LONG_PTR>(&marker));
    EXPECT_EQ(GetWindowLongPtrA(dlg, DWLP_USER), reinterpret_cast<LONG_PTR>(&marker));
    // A handled message answers DWLP_MSGRESULT, all 64 bits of it.
    EXPECT_EQ(SendMessageA(dlg, WM_APP, 0, 0), static_cast<LRESULT>(0x123456789LL));
    char cls[16];
    GetClassNameA(dlg, cls, sizeof cls);
    EXPECT_STREQ(cls, "#32770");
    DestroyWindow(dlg);
}

TEST_F(DialogManager, ATemplateMayNameItsOwnClass) {
    WNDCLASSA wc{};
    // A private dialog class needs DefDlgProcA for the dialog behaviour and DLGWINDOWEXTRA for the
    // DWLP_ slots. The WM_APP check below relies on both.
    wc.lpfnWndProc = DefDlgProcA;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = "TestDialogClass";
    ASSERT_TRUE(RegisterClassA(&wc));
    HWND dlg = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(2002), owner, testProc, 0);
    ASSERT_TRUE(dlg);
    char cls[32];
    GetClassNameA(dlg, cls, sizeof cls);
    EXPECT_STREQ(cls, "TestDialogClass");
    EXPECT_EQ(SendMessageA(dlg, WM_APP, 0, 0), static_cast<LRESULT>(0x123456789LL));
    EXPECT_EQ(SendMessageA(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
    // The window goes first, since unregistering fails while a window of the class exists.
    DestroyWindow(dlg);
    EXPECT_TRUE(UnregisterClassA("TestDialogClass", nullptr));
    // Without the class the dialog cannot be made.
    EXPECT_FALSE(CreateDialogParamA(nullptr, MAKEINTRESOURCEA(2002), owner, testProc, 0));
}

TEST_F(DialogManager, ItemCallsAndDefaultIds) {
    HWND dlg = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(2001), owner, testProc, 0);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(SendMessageA(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
    // Setting the default id also moves the default look: Cancel now reports DLGC_DEFPUSHBUTTON
    // and OK the undefined counterpart.
    SendMessageA(dlg, DM_SETDEFID, IDCANCEL, 0);
    EXPECT_EQ(LOWORD(SendMessageA(dlg, DM_GETDEFID, 0, 0)), IDCANCEL);
    EXPECT_EQ(SendDlgItemMessageA(dlg, IDCANCEL, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    EXPECT_EQ(SendDlgItemMessageA(dlg, IDOK, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);

    struct IntCase {
        const char* text;
        BOOL isSigned;
        UINT value;
        BOOL ok;
    };
    // The limits sit on both sides of the 32-bit ranges: 4294967295 is accepted unsigned and one
    // more is not, while signed reading takes -2147483648 but not 2147483648. Blanks around the
    // number are allowed; a trailing letter or no digits fail, and a failure gives 0.
    const IntCase cases[] = {
        {"42", FALSE, 42, TRUE},          {"  -17 ", TRUE, static_cast<UINT>(-17), TRUE},
        {"-17", FALSE, 0, FALSE},         {"4294967295", FALSE, 4294967295u, TRUE},
        {"4294967296", FALSE, 0, FALSE},  {"2147483648", TRUE, 0, FALSE},
        {"-2147483648", TRUE, 0x80000000u, TRUE}, {"12a", FALSE, 0, FALSE},
        {"", FALSE, 0, FALSE},
    };
    for (const IntCase& c : cases) {
        SetDlgItemTextA(dlg, 107, c.text);
        // 2 is neither TRUE nor FALSE, so the comparison also proves that the call wrote the flag.
        BOOL ok = 2;
        EXPECT_EQ(GetDlgItemInt(dlg, 107, &ok, c.isSigned), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    SetDlgItemInt(dlg, 107, static_cast<UINT>(-5), TRUE);
    char text[8];
    // The count leaves out the terminating null.
    EXPECT_EQ(GetDlgItemTextA(dlg, 107, text, sizeof text), 2u);
    EXPECT_STREQ(text, "-5");
    // For a control that does not exist the call returns 0 and also empties the buffer, which
    // still held "-5".
    EXPECT_EQ(GetDlgItemTextA(dlg, 999, text, sizeof text), 0u);
    EXPECT_STREQ(text, "");

    EXPECT_TRUE(CheckRadioButton(dlg, 102, 104, 103));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 102), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 103), BST_CHECKED);
    CheckDlgButton(dlg, 101, BST_INDETERMINATE);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 101), BST_INDETERMINATE);
    // The group is a ring: after 104 comes 102, and before 102 comes 104.
    EXPECT_EQ(GetNextDlgGroupItem(dlg, GetDlgItem(dlg, 104), FALSE), GetDlgItem(dlg, 102));
    EXPECT_EQ(GetNextDlgGroupItem(dlg, GetDlgItem(dlg, 102), TRUE), GetDlgItem(dlg, 104));
    // With no starting control, going backwards begins at the end and finds the last tab stop,
    // Cancel.
    EXPECT_EQ(GetNextDlgTabItem(dlg, nullptr, TRUE), GetDlgItem(dlg, IDCANCEL));
    DestroyWindow(dlg);
    // The handle is stale here, so the call must report failure. The next check expects -1 when
    // the template cannot be found.
    EXPECT_FALSE(EndDialog(dlg, 1));
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(4242), owner, testProc, 0), -1);
}

TEST_F(DialogManager, EndingInInitDialogNeverShowsTheDialogAndLeavesADisabledOwnerToItsCaller) {
    // Static because the dialog procedure below must be a lambda without captures to convert to a
    // function pointer.
    static HWND s_dialog;
    s_dialog = nullptr;
    auto endAtOnce = [](HWND dlg, UINT msg, WPARAM, LPARAM lp) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            s_dialog = dlg;
            // The creation parameter becomes the result, so the calls below expect back the 0 and
            // the 33 they pass in.
            EndDialog(dlg, lp);
            return TRUE;
        }
        // The dialog was ended before it could be shown, so this message for it means the modal
        // call showed it anyway.
        if (msg == WM_SHOWWINDOW && dlg == s_dialog)
            ADD_FAILURE() << "shown";
        return FALSE;
    };
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(2001), owner, endAtOnce, 0), 0);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(2001), owner, endAtOnce, 33), 33);
    EXPECT_FALSE(IsWindow(s_dialog));
    EXPECT_TRUE(IsWindowEnabled(owner));

    // A caller that disabled the owner itself enables it again; the dialog leaves it as it found it.
    EnableWindow(owner, FALSE);
    // The dialog still runs with its owner disabled, so it needs a key to end it.
    script.steps = {[](HWND) { headless::keyPress(VK_ESCAPE); }};
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(2001), owner, testProc, 0), IDCANCEL);
    EXPECT_FALSE(IsWindowEnabled(owner));
    EnableWindow(owner, TRUE);
}

TEST_F(DialogManager, TheHookMayAnswerADialogOutright) {
    // The hook's 77 stands in for the dialog's result, and the call returns it without running a
    // modal loop.
    headless::setAnswerHook([](const headless::PromptCall& c) { return c.kind == headless::PromptKind::Dialog ? 77 : 0; });
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(2001), owner, testProc, 99), 77);
    EXPECT_EQ(log.initParam, 0) << "an answered dialog is never made";
    auto calls = headless::promptCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, headless::PromptKind::Dialog);
    // A template given by number is recorded as "#" and the number, while the caption is still
    // read from the template.
    EXPECT_EQ(calls[0].text, "#2001");
    EXPECT_EQ(calls[0].caption, "Dialog Test");
    EXPECT_EQ(calls[0].owner, owner);
    EXPECT_EQ(calls[0].data, 99u);
    EXPECT_EQ(calls[0].answer, 77);
}

TEST_F(DialogManager, MessageBoxIsARealDialogWhenTheHookAsks) {
    // kShowPrompt makes the box really open instead of being answered, so it idles and takes keys
    // like the other modal dialogs.
    headless::setAnswerHook([](const headless::PromptCall& c) {
        return c.kind == headless::PromptKind::MessageBox ? headless::kShowPrompt : 0;
    });
    struct Case {
        UINT type;
        std::vector<UINT> keys;
        int answer;
    };
    // One key is sent per idle. With Yes, No and Cancel, Tab moves from Yes to No and Enter
    // presses it; with a lone OK button, Escape counts as OK.
    const Case cases[] = {
        {MB_YESNO | MB_DEFBUTTON2, {VK_RETURN}, IDNO},
        {MB_YESNO, {VK_ESCAPE, 'Y'}, IDYES},  // Esc does nothing without a Cancel button
        {MB_OK, {VK_ESCAPE}, IDOK},
        {MB_YESNOCANCEL, {VK_TAB, VK_RETURN}, IDNO},
        {MB_OKCANCEL, {VK_ESCAPE}, IDCANCEL},
    };
    for (const Case& c : cases) {
        headless::clearPromptCalls();
        Script keys;
        HWND box = nullptr;
        // k is copied into each step because the loop variable is gone when the step runs; box is
        // shared by reference so that the test can check the window afterwards.
        for (UINT k : c.keys)
            keys.steps.push_back([&box, k](HWND modal) {
                box = modal;
                headless::keyPress(k);
            });
        // Points at a script local to this pass. It is set back to the fixture's script after the
        // loop, so it does not dangle.
        g_script = &keys;
        EXPECT_EQ(MessageBoxA(owner, "Delete the photo?", "Photos", c.type), c.answer) << c.type;
        EXPECT_TRUE(keys.done()) << c.type;
        EXPECT_FALSE(IsWindow(box));
        auto calls = headless::promptCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].answer, c.answer);
        EXPECT_EQ(calls[0].caption, "Photos");
    }
    g_script = &script;
    // Without a hook the headless display answers the default button at once.
    headless::setAnswerHook({});
    // The second button of a Yes/No box is No, and no script is needed because the box never
    // idles.
    EXPECT_EQ(MessageBoxA(owner, "x", "y", MB_YESNO | MB_DEFBUTTON2), IDNO);
}

TEST_F(DialogManager, ModalLoopRunsOnAnotherThread) {
    std::atomic<HWND> dialog{nullptr};
    std::atomic<INT_PTR> result{0};
    std::atomic<bool> finished{false};
    // The dialog procedure cannot capture, so it reaches the test's atomic through this static
    // pointer, which is set before the thread starts.
    static std::atomic<HWND>* s_dialog;
    s_dialog = &dialog;
    std::thread worker([&] {
        result = DialogBoxParamA(
            nullptr, "Inner", nullptr,
            [](HWND dlg, UINT msg, WPARAM wp, LPARAM) -> INT_PTR {
                if (msg == WM_INITDIALOG) {
                    *s_dialog = dlg;
                    return TRUE;
                }
                if (msg == WM_COMMAND) {
                    // Posting IDCANCEL gives 2 * 10 = 20, a value that shows this procedure chose
                    // the result.
                    EndDialog(dlg, LOWORD(wp) * 10);
                    return TRUE;
                }
                return FALSE;
            },
            0);
        // Set after result is stored, so once the waiting thread sees it the result can be read.
        finished = true;
    });
    // This thread keeps taking its messages: the dialog's activation tells the owner window here.
    while (!dialog.load()) {
        pump();
        std::this_thread::yield();
    }
    // Posted, not sent, so the message goes through the worker's queue and its modal loop has to
    // dispatch it.
    PostMessageA(dialog.load(), WM_COMMAND, IDCANCEL, 0);
    // Joining straight away would block this thread while the dialog may still need its messages
    // taken; join() follows when the worker has finished.
    while (!finished.load()) {
        pump();
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_EQ(result.load(), IDCANCEL * 10);
    EXPECT_FALSE(IsWindow(dialog.load()));
}

// A DLGTEMPLATE written by hand: ordinal classes, a font, and items on 4-byte boundaries.
std::vector<WORD> smallTemplate(bool extended) {
    std::vector<WORD> t;
    auto dw = [&t](DWORD v) {
        // Low word first, which is how a DWORD lies in memory on a little-endian machine.
        t.push_back(static_cast<WORD>(v & 0xFFFF));
        t.push_back(static_cast<WORD>(v >> 16));
    };
    auto str = [&t](const char* s) {
        // Widens each character to 16 bits, which is enough for the ASCII texts used here.
        for (; *s; ++s)
            t.push_back(static_cast<WORD>(*s));
        t.push_back(0);
    };
    auto align = [&t] {
        // The vector counts WORDs, so an odd size means the next item would start off a 4-byte
        // boundary; one zero WORD corrects it.
        if (t.size() % 2)
            t.push_back(0);
    };
    // DS_SETFONT announces the font fields after the title; without it they would be read as the
    // first item.
    DWORD style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    if (extended) {
        // The extended layout opens with version 1 and the mark 0xFFFF, then help id, extended
        // style and style. The plain layout starts with the style, followed by the extended style.
        t.push_back(1);
        t.push_back(0xFFFF);
        dw(0);
        dw(0);
        dw(style);
    } else {
        dw(style);
        dw(0);
    }
    t.insert(t.end(), {2, 0, 0, 100, 50});  // cdit, x, y, cx, cy
    t.insert(t.end(), {0, 0});              // no menu, default class
    str("Memory");
    // The point size. The extended layout adds weight, italic and character set before the face
    // name.
    t.push_back(8);
    if (extended)
        t.insert(t.end(), {FW_NORMAL, 0});
    str("MS Shell Dlg");
    const struct {
        WORD id;
        WORD cls;
        const char* text;
    } items[] = {{IDOK, 0x80, "OK"}, {55, 0x82, "Label"}};
    for (const auto& it : items) {
        // Padding goes before each item and not after the last, so the vector ends exactly where
        // the template does.
        align();
        // The extended item has a help id, puts the style after the extended style and stores its
        // id as a DWORD. The plain item puts the style first and stores the id as one WORD.
        if (extended) {
            dw(0);
            dw(0);
            dw(WS_CHILD | WS_VISIBLE | WS_TABSTOP);
            t.insert(t.end(), {5, 5, 40, 14});
            dw(it.id);
        } else {
            dw(WS_CHILD | WS_VISIBLE | WS_TABSTOP);
            dw(0);
            t.insert(t.end(), {5, 5, 40, 14, it.id});
        }
        // 0xFFFF marks the class as an ordinal: 0x80 is a button and 0x82 a static control.
        t.insert(t.end(), {0xFFFF, it.cls});
        str(it.text);
        // A zero count: no creation data follows the item.
        t.push_back(0);
    }
    return t;
}

TEST_F(DialogManager, InMemoryTemplatesInBothLayouts) {
    for (bool extended : {false, true}) {
        std::vector<WORD> t = smallTemplate(extended);
        HWND dlg = CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(t.data()), owner, testProc, 0);
        ASSERT_TRUE(dlg) << extended;
        char text[32], cls[32];
        GetWindowTextA(dlg, text, sizeof text);
        EXPECT_STREQ(text, "Memory");
        GetClassNameA(GetDlgItem(dlg, IDOK), cls, sizeof cls);
        EXPECT_STREQ(cls, "Button");
        GetDlgItemTextA(dlg, 55, text, sizeof text);
        EXPECT_STREQ(text, "Label");
        DestroyWindow(dlg);
        // Cut anywhere short of its end, the template is refused.
        std::size_t bytes = t.size() * sizeof(WORD);
        // Three bytes end inside the first field, twenty end before the title in both layouts, and
        // the last cut drops the final null of "Label" and the creation data count.
        for (std::size_t cut : {std::size_t{3}, std::size_t{20}, bytes - 4})
            EXPECT_FALSE(dialogModelFromTemplate(t.data(), cut)) << cut;
        EXPECT_TRUE(dialogModelFromTemplate(t.data(), bytes));
    }
}

}  // namespace
