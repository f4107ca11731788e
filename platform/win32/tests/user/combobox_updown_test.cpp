// The "ComboBox" (drop-down list) and "msctls_updown32" controls: in a dialog
// made from a template, and by CreateWindowExA, driven by injected input.
#include "user_testing.h"
#include "win32/combobox.h"
#include "win32/commctrl.h"
#include "win32/updown.h"
#include "win32/dialog.h"
#include "win32/headless.h"
#include "win32/sync.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace usertest;
namespace hl = lh::win32::headless;

namespace {

constexpr int kComboId = 3002;
constexpr int kEditId = 1101;
constexpr int kUpDownId = 1105;

// WM_COMMAND and WM_NOTIFY the dialog got, as (id, code).
std::vector<std::pair<int, int>> g_dialogCommands;
// The UDN_DELTAPOS requests in order of arrival, copied whole because the structure behind the
// message is valid only during the call.
std::vector<NMUPDOWN> g_deltas;
std::vector<std::pair<int, int>> g_scrolls;  // (code, position)
// The answer the dialog gives to UDN_DELTAPOS: zero lets the step happen, non-zero refuses it.
int g_cancelDeltas = 0;

INT_PTR CALLBACK recordingDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND: g_dialogCommands.emplace_back(LOWORD(wp), HIWORD(wp)); return TRUE;
    case WM_NOTIFY: {
        // Other notifications may carry a smaller structure. Only the common header, which comes
        // first, is read until the code shows that this really is an NMUPDOWN.
        auto* nm = reinterpret_cast<NMUPDOWN*>(lp);
        if (nm->hdr.code == UDN_DELTAPOS) {
            g_deltas.push_back(*nm);
            // A dialog procedure's return value only says whether the message was handled. The
            // result the control gets back has to be stored in DWLP_MSGRESULT before returning
            // TRUE.
            SetWindowLongPtrA(dlg, DWLP_MSGRESULT, g_cancelDeltas);
            return TRUE;
        }
        return FALSE;
    }
    // The cast to short restores the sign: a position of -64 arrives as the word 0xFFC0 and would
    // otherwise be recorded as 65472.
    case WM_VSCROLL: g_scrolls.emplace_back(LOWORD(wp), static_cast<short>(HIWORD(wp))); return TRUE;
    default: return FALSE;
    }
}

// A dialog template with a drop-down combo box (atom 0x85) and an edit (0x81).
std::vector<WORD> comboTemplate() {
    std::vector<WORD> t;
    // Template fields are stored as 16-bit words, so a DWORD goes in low word first.
    auto dw = [&t](DWORD v) {
        t.push_back(static_cast<WORD>(v & 0xFFFF));
        t.push_back(static_cast<WORD>(v >> 16));
    };
    // Widens each character to one word and ends with a zero word. This suits the plain ASCII
    // strings used here.
    auto str = [&t](const char* s) {
        for (; *s; ++s)
            t.push_back(static_cast<WORD>(*s));
        t.push_back(0);
    };
    // DS_SETFONT makes the point size and the face name after the title part of the layout.
    // Without the flag those words would be read as the first control.
    dw(WS_POPUP | WS_VISIBLE | DS_SETFONT);
    dw(0);
    // The leading 2 is the number of controls and must match the items array below.
    t.insert(t.end(), {2, 0, 0, 200, 120, 0, 0});  // cdit, x, y, cx, cy, no menu, default class
    str("Controls");
    t.push_back(8);
    str("MS Shell Dlg");
    struct Item {
        DWORD style;
        WORD x, y, cx, cy, id, cls;
    };
    const Item items[] = {{CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 10, 10, 120, 80, kComboId, 0x85},
                          {ES_LEFT | WS_BORDER | WS_TABSTOP, 10, 60, 60, 14, kEditId, 0x81}};
    for (const Item& it : items) {
        // Each control entry starts on a DWORD boundary. The header here takes 34 words and needs
        // no padding; the first entry ends after 47, so one zero word is added before the second.
        if (t.size() % 2)
            t.push_back(0);
        dw(WS_CHILD | WS_VISIBLE | it.style);
        dw(0);
        // 0xFFFF announces that the class follows as an atom and not as a string. The empty title
        // and the zero after it, for no creation data, close the entry.
        t.insert(t.end(), {it.x, it.y, it.cx, it.cy, it.id, 0xFFFF, it.cls});
        str("");
        t.push_back(0);
    }
    return t;
}

struct Controls : ::testing::Test {
    // Input state, clock and records are reset before the dialog exists, so that nothing from an
    // earlier test reaches it. The final pump handles the messages its creation left, and the
    // tests begin with a settled dialog.
    void SetUp() override {
        hl::resetInputState();
        lh::win32::useVirtualClock(true);
        g_dialogCommands.clear();
        g_deltas.clear();
        g_scrolls.clear();
        g_cancelDeltas = 0;
        tmpl = comboTemplate();
        dlg = CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(tmpl.data()), nullptr,
                                         recordingDialogProc, 0);
        ASSERT_TRUE(dlg);
        combo = GetDlgItem(dlg, kComboId);
        edit = GetDlgItem(dlg, kEditId);
        ASSERT_TRUE(combo && edit);
        pump();
    }
    // The messages that follow the destruction are pumped while the virtual clock is still on;
    // only then does real time return for other tests.
    void TearDown() override {
        DestroyWindow(dlg);
        pump();
        lh::win32::useVirtualClock(false);
    }
    std::string text(HWND w) {
        char buf[128] = {};
        GetWindowTextA(w, buf, sizeof buf);
        return buf;
    }
    // dy shifts the point down from the middle, or up when negative. The up-down tests use a
    // quarter of the height to land in one arrow or the other.
    POINT centre(HWND w, int dy = 0) {
        RECT r;
        GetWindowRect(w, &r);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2 + dy};
    }
    void clickAt(POINT p) {
        lh::win32::advanceVirtualClock(1000);  // never a double click
        hl::click(p.x, p.y);
        pump();
    }
    // Returns the commands of one control but clears the whole record, so notifications from other
    // controls are lost with it. Calling it for its side effect discards what came before.
    std::vector<std::pair<int, int>> takeCommands(int id) {
        std::vector<std::pair<int, int>> out;
        for (auto& c : g_dialogCommands)
            if (c.first == id)
                out.push_back(c);
        g_dialogCommands.clear();
        return out;
    }
    std::vector<WORD> tmpl;
    HWND dlg = nullptr, combo = nullptr, edit = nullptr;
};

const std::vector<std::pair<int, int>> kSelChange{{kComboId, CBN_SELCHANGE}};

TEST_F(Controls, ComboFromTemplateShowsTheSelectionAndNotifiesUserChanges) {
    char cls[32];
    GetClassNameA(combo, cls, sizeof cls);
    EXPECT_STREQ(cls, "ComboBox");
    RECT field;
    GetWindowRect(combo, &field);
    RECT list{};
    SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&list));
    EXPECT_LT(field.bottom - field.top, list.bottom - list.top) << "the template's height is the open list's";

    for (const char* s : {"Camera one", "Camera two", "Camera three"})
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
    // Adding the strings may have left records; clearing them makes the check below speak for
    // CB_SETCURSEL alone.
    g_dialogCommands.clear();
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(text(combo), "Camera two");
    EXPECT_TRUE(takeCommands(kComboId).empty()) << "CB_SETCURSEL sends no notification";
    // The field shows the selected string: its pixels change with the selection.
    auto shown = [&](int sel) {
        // Selects a line, has the field painted, then reads its pixels from the screen.
        // UpdateWindow and pump must come before the reading, or the old picture would be
        // compared. The margins, 3 pixels and 20 at the right, keep the outer parts of the control
        // out of the comparison.
        SendMessageA(combo, CB_SETCURSEL, sel, 0);
        UpdateWindow(combo);
        pump();
        RECT r;
        GetWindowRect(combo, &r);
        std::vector<COLORREF> px;
        for (int y = r.top + 3; y < r.bottom - 3; ++y)
            for (int x = r.left + 3; x < r.right - 20; ++x)
                px.push_back(lh::win32::headless::screenPixel(x, y));
        return px;
    };
    auto none = shown(-1), second = shown(1), third = shown(2);
    EXPECT_NE(second, none);
    EXPECT_NE(second, third);
    // Besides showing that painting is repeatable, this puts the selection back to 1, where the
    // key checks below start: Down goes to 2, and a second Down stays there and notifies nobody.
    EXPECT_EQ(shown(1), second);
    EXPECT_EQ(text(combo), "Camera two");

    // Keys change the selection at once, within the list's ends.
    SetFocus(combo);
    g_dialogCommands.clear();
    hl::keyPress(VK_DOWN);
    pump();
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(takeCommands(kComboId), kSelChange);
    hl::keyPress(VK_DOWN);
    pump();
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(takeCommands(kComboId).empty());
    hl::keyPress(VK_HOME);
    pump();
    EXPECT_EQ(text(combo), "Camera one");
    EXPECT_EQ(takeCommands(kComboId), kSelChange);
}

TEST_F(Controls, ComboListOpensChoosesAndCloses) {
    for (const char* s : {"A4", "Letter", "4x6"})
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    // The height of one line in the list, used to work out where the third line lies: two whole
    // lines and a half below the top of the open list.
    int line = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
    RECT field;
    GetWindowRect(combo, &field);

    clickAt(centre(combo));
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    // The order is part of the check: the click first gives the combo box the focus and then opens
    // the list.
    EXPECT_EQ(takeCommands(kComboId), (std::vector<std::pair<int, int>>{{kComboId, CBN_SETFOCUS}, {kComboId, CBN_DROPDOWN}}));
    // The third line of the open list, just below the field.
    clickAt({field.left + 10, field.bottom + 1 + 2 * line + line / 2});
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(text(combo), "4x6");
    // Choosing a line closes the list first and reports the new selection afterwards.
    EXPECT_EQ(takeCommands(kComboId), (std::vector<std::pair<int, int>>{{kComboId, CBN_CLOSEUP}, {kComboId, CBN_SELCHANGE}}));

    // Escape and a click elsewhere close it unchanged; Enter takes the highlighted line.
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    hl::keyPress(VK_UP);
    hl::keyPress(VK_ESCAPE);
    pump();
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    clickAt({field.right + 200, field.top});
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    // Discards the notifications of the two cancelled openings, so the check after Enter sees only
    // the last one.
    takeCommands(kComboId);
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    hl::keyPress(VK_UP);
    hl::keyPress(VK_RETURN);
    pump();
    EXPECT_EQ(text(combo), "Letter");
    EXPECT_TRUE(IsWindow(dlg)) << "Enter in the open list does not end the dialog";
    auto commands = takeCommands(kComboId);
    ASSERT_FALSE(commands.empty());
    // Only the last command is compared, because opening and closing the list send notifications
    // of their own before it.
    EXPECT_EQ(commands.back(), (std::pair<int, int>{kComboId, CBN_SELCHANGE}));
}

TEST_F(Controls, ComboMessagesFollowTheListBoxRules) {
    HWND sorted = CreateWindowExA(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT, 10, 90, 100,
                                  100, dlg, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    ASSERT_TRUE(sorted);
    for (const char* s : {"pear", "Apple", "fig"})
        SendMessageA(sorted, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    char buf[16];
    std::vector<std::string> order;
    for (int i = 0; i < 3; ++i) {
        // Copying a string returns its length, which must agree with what CB_GETLBTEXTLEN reports
        // for the same index.
        EXPECT_EQ(SendMessageA(sorted, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buf)),
                  SendMessageA(sorted, CB_GETLBTEXTLEN, i, 0));
        order.push_back(buf);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Apple", "fig", "pear"}));

    struct Case {
        UINT msg;
        WPARAM wp;
        const char* s;
        LRESULT want;
    };
    // A start of -1 searches from the first string. The exact search ignores case but not length,
    // so "FIG" finds index 1 and "fi" nothing. With a start of 2, the last index, the search for
    // "a" goes on at the top and finds "Apple" at 0. Index 3 is one past the end.
    const Case cases[] = {
        {CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "FIG", 1},
        {CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "fi", CB_ERR},
        {CB_FINDSTRING, static_cast<WPARAM>(-1), "pe", 2},
        {CB_FINDSTRING, 2, "a", 0},  // the search wraps past the end
        {CB_GETLBTEXTLEN, 3, nullptr, CB_ERR},
        {CB_SETCURSEL, 5, nullptr, CB_ERR},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessageA(sorted, c.msg, c.wp, reinterpret_cast<LPARAM>(c.s)), c.want) << c.msg << " " << (c.s ? c.s : "");
    EXPECT_EQ(SendMessageA(sorted, CB_GETCURSEL, 0, 0), CB_ERR) << "an index out of range clears the selection";

    // The data is attached to "pear" at index 2. Deleting index 0 returns the remaining count, 2,
    // and moves "pear" to index 1; both the selection and the data have to move with it.
    SendMessageA(sorted, CB_SETITEMDATA, 2, 0x1234);
    SendMessageA(sorted, CB_SETCURSEL, 2, 0);
    EXPECT_EQ(SendMessageA(sorted, CB_DELETESTRING, 0, 0), 2);
    EXPECT_EQ(SendMessageA(sorted, CB_GETCURSEL, 0, 0), 1) << "the selection follows its string";
    EXPECT_EQ(SendMessageA(sorted, CB_GETITEMDATA, 1, 0), 0x1234);

    // WM_GETTEXT cuts before a character that would not fit.
    SendMessageA(sorted, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("\xC3\xA9t\xC3\xA9"));  // "été"
    SendMessageA(sorted, CB_SETCURSEL, SendMessageA(sorted, CB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>("\xC3\xA9t\xC3\xA9")), 0);
    // The string is 5 bytes in UTF-8 (2 + 1 + 2) and needs 6 with its terminator. In 5 bytes there
    // is room for 4, which would split the last character, so the result stops after 3.
    char small[5];
    EXPECT_EQ(GetWindowTextA(sorted, small, sizeof small), 3);
    EXPECT_STREQ(small, "\xC3\xA9t");
    SendMessageA(sorted, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(sorted, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(GetWindowTextLengthA(sorted), 0);
}

// The up-down control as the print position dialog makes it: created at 10, 10, 50 x 50, then
// given its buddy edit, a range of -64..64 and a position.
HWND makeUpDown(HWND dlg, HWND buddy, DWORD extra = 0) {
    HWND ud = CreateWindowExA(0, UPDOWN_CLASSA, "", WS_CHILD | WS_VISIBLE | WS_BORDER | UDS_ALIGNRIGHT | UDS_SETBUDDYINT | extra,
                              10, 10, 50, 50, dlg, reinterpret_cast<HMENU>(kUpDownId), nullptr, nullptr);
    if (ud) {
        // With UDS_SETBUDDYINT the control writes its position into the buddy as text, and
        // UDS_ALIGNRIGHT places it at the buddy's right edge, so the size given at creation does
        // not last. Callers check for null, in which case neither message is sent.
        SendMessageA(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
        SendMessageA(ud, UDM_SETRANGE32, static_cast<WPARAM>(-64), 64);
    }
    return ud;
}

TEST_F(Controls, UpDownStepsItsBuddyAndStopsAtTheRange) {
    RECT before;
    // Measured before the control exists, because attaching it narrows the edit to make room for
    // the arrows.
    GetWindowRect(edit, &before);
    HWND ud = makeUpDown(dlg, edit);
    ASSERT_TRUE(ud);
    RECT buddy, arrows;
    GetWindowRect(edit, &buddy);
    GetWindowRect(ud, &arrows);
    EXPECT_EQ(buddy.left, before.left);
    EXPECT_EQ(arrows.right, before.right) << "aligned on the buddy's right edge";
    EXPECT_EQ(buddy.right, arrows.left);
    EXPECT_EQ(arrows.top, buddy.top);
    EXPECT_EQ(arrows.bottom, buddy.bottom);

    // UDM_SETPOS32 returns the previous position, which is 0 for a new control.
    EXPECT_EQ(SendMessageA(ud, UDM_SETPOS32, 0, 60), 0);
    EXPECT_EQ(text(edit), "60");
    POINT up = centre(ud, -(arrows.bottom - arrows.top) / 4);
    POINT down = centre(ud, (arrows.bottom - arrows.top) / 4);
    std::vector<std::string> shown;
    for (int i = 0; i < 6; ++i) {
        clickAt(up);
        shown.push_back(text(edit));
    }
    // Four clicks lead from 60 to the maximum of 64, and the last two change nothing. The parent
    // is still asked all six times, as the count of deltas shows.
    EXPECT_EQ(shown, (std::vector<std::string>{"61", "62", "63", "64", "64", "64"}));
    ASSERT_EQ(g_deltas.size(), 6u) << "every press asks the parent first";
    // The request carries the position before the step, 60, and the step itself, so a parent can
    // refuse it before anything changes.
    EXPECT_EQ(g_deltas[0].iPos, 60);
    EXPECT_EQ(g_deltas[0].iDelta, 1);
    EXPECT_EQ(g_deltas[0].hdr.hwndFrom, ud);
    // One click reports twice: the new position, then the end of the scrolling at that same
    // position.
    EXPECT_EQ(g_scrolls[0], (std::pair<int, int>{SB_THUMBPOSITION, 61}));
    EXPECT_EQ(g_scrolls[1], (std::pair<int, int>{SB_ENDSCROLL, 61}));

    // The buddy's own text is where the next step starts.
    SetWindowTextA(edit, "-5");
    clickAt(down);
    EXPECT_EQ(text(edit), "-6");
    BOOL error = TRUE;
    EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), -6);
    EXPECT_FALSE(error);
    SetWindowTextA(edit, "-");
    // Text that cannot be read as a number leaves the last good position, -6, as the answer, and
    // the flag tells the caller that the text did not supply it.
    EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), -6);
    EXPECT_TRUE(error) << "a lone minus sign is not a position";

    // A parent that answers UDN_DELTAPOS with non-zero keeps the position.
    SendMessageA(ud, UDM_SETPOS32, 0, -64);
    // The first click, upwards from -64, would be possible but is refused by the parent. After the
    // reset the click downwards is allowed by the parent but stopped by the range.
    g_cancelDeltas = 1;
    clickAt(up);
    EXPECT_EQ(text(edit), "-64");
    g_cancelDeltas = 0;
    clickAt(down);
    EXPECT_EQ(text(edit), "-64");
    EXPECT_EQ(SendMessageA(ud, UDM_SETPOS32, 0, 500), -64);
    EXPECT_EQ(text(edit), "64") << "UDM_SETPOS32 is kept inside the range";
}

TEST_F(Controls, UpDownRangesBasesAndWrapping) {
    struct Case {
        DWORD style;
        int low, high, pos;
        bool up;
        const char* want;
    };
    // Each row makes one click from pos. With wrapping, 64 + 1 continues at -64 and -64 - 1 at 64;
    // without it the end holds. Results of four digits get a thousands separator unless
    // UDS_NOTHOUSANDS is set, and the sign stays in front of it, as in "-1,001".
    const Case cases[] = {
        {0, 100, 0, 50, true, "49"},              // the maximum below the minimum: up moves down
        {0, -64, 64, 64, true, "64"},
        {UDS_WRAP, -64, 64, 64, true, "-64"},
        {UDS_WRAP, -64, 64, -64, false, "64"},
        {0, 0, 5000, 1233, true, "1,234"},
        {UDS_NOTHOUSANDS, 0, 5000, 1233, true, "1234"},
        {0, -5000, 0, -1000, false, "-1,001"},
    };
    for (const Case& c : cases) {
        HWND buddy = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 150, 80, 24, dlg, nullptr,
                                     nullptr, nullptr);
        HWND ud = makeUpDown(dlg, buddy, c.style);
        ASSERT_TRUE(ud);
        // Replaces the -64..64 set by makeUpDown. It must come before the position, which is kept
        // inside the range: 1233 would otherwise end up as 64.
        SendMessageA(ud, UDM_SETRANGE32, static_cast<WPARAM>(c.low), c.high);
        SendMessageA(ud, UDM_SETPOS32, 0, c.pos);
        // Taken after the control has been placed beside its buddy, since the click point depends
        // on the final height.
        RECT r;
        GetWindowRect(ud, &r);
        pump();
        clickAt(centre(ud, (c.up ? -1 : 1) * (r.bottom - r.top) / 4));
        EXPECT_EQ(text(buddy), c.want) << c.low << ".." << c.high << " from " << c.pos;
        // Each round creates its pair at the same place, so both windows must go before the next
        // round or the click could hit an old control.
        DestroyWindow(ud);
        DestroyWindow(buddy);
    }
    // The 16-bit range message packs the maximum in the low word.
    HWND ud = CreateWindowExA(0, UPDOWN_CLASSA, "", WS_CHILD, 0, 0, 16, 30, dlg, nullptr, nullptr, nullptr);
    // The minimum -10 travels in the high word as 0xFFF6. Reading it back through the 32-bit
    // message shows that the sign survives and does not turn into 65526.
    SendMessageA(ud, UDM_SETRANGE, 0, MAKELPARAM(10, static_cast<WORD>(-10)));
    int low = 0, high = 0;
    SendMessageA(ud, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(low, -10);
    EXPECT_EQ(high, 10);
    DestroyWindow(ud);
}

}  // namespace
