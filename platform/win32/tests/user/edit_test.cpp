// The built-in "Edit" control: limits, notifications, UTF-8 steps, undo,
// multi-line scrolling through its native bar.
#include "user_testing.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace usertest;
namespace hl = lh::win32::headless;

namespace {

// Edit controls are created under a recording parent window, driven by messages or simulated
// input, and judged by their text, their selection and the notifications the parent got. make()
// gives each child edit the id 7, by which codes() picks its WM_COMMAND messages out of the shared
// Recorder. Reading the record also empties it, so a test clears it before the step it wants to
// observe and then reads once per step. Some tests put a handler into the Recorder to answer for
// the parent, and take it out again before what it refers to is gone.
struct EditControl : ::testing::Test {
    void SetUp() override {
        registerRecorder();
        // A borderless popup at 0,0 makes the parent's client coordinates equal to screen
        // coordinates, which the mouse and pixel checks count on.
        parent = CreateWindowExA(0, kRecClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_TRUE(parent);
        hl::resetInputState();
    }
    // Child edits that a test left open are destroyed along with the parent.
    void TearDown() override { DestroyWindow(parent); }

    // For a child window the menu argument carries the control id. A failed creation is only
    // recorded here, since a fatal assertion cannot be used in a function that returns a value.
    HWND make(DWORD style, int w = 200, int h = 24, const char* text = "") {
        HWND e = CreateWindowExA(0, "Edit", text, WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, parent,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(7)), nullptr, nullptr);
        EXPECT_TRUE(e);
        return e;
    }
    // Notification codes the parent got from the edit, in order.
    std::vector<int> codes() {
        std::vector<int> out;
        for (auto& l : Recorder::instance().take())
            if (l.hwnd == parent && l.msg == WM_COMMAND && LOWORD(l.wParam) == 7)
                out.push_back(HIWORD(l.wParam));
        return out;
    }
    static std::string text(HWND e) {
        char buf[4096];
        GetWindowTextA(e, buf, sizeof buf);
        return buf;
    }
    // Reads both ends through pointers, because the packed return value has just 16 bits for each.
    static std::pair<DWORD, DWORD> sel(HWND e) {
        DWORD a = 0, b = 0;
        SendMessageA(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        return {a, b};
    }
    // Sends one WM_CHAR per byte, so a UTF-8 character takes several messages. The unsigned type
    // keeps bytes from 0x80 up from being sign-extended in wParam. Keyboard and queue are
    // bypassed.
    static void type(HWND e, const std::string& s) {
        for (unsigned char c : s)
            SendMessageA(e, WM_CHAR, c, 1);
    }
    HWND parent = nullptr;
};

// Measures the system font, which an edit uses while no WM_SETFONT has reached it. The old font
// goes back into the DC before the DC is released.
int lineHeightOf(HWND e) {
    HDC dc = GetDC(e);
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(e, dc);
    return tm.tmHeight;
}

}  // namespace

TEST_F(EditControl, LimitRefusesTheCharacterPastItWithMaxText) {
    HWND e = make(ES_AUTOHSCROLL);
    SendMessageA(e, EM_LIMITTEXT, 210, 0);
    EXPECT_EQ(SendMessageA(e, EM_GETLIMITTEXT, 0, 0), 210);
    Recorder::instance().clear();
    // Filling the field exactly to the limit is no overflow yet.
    type(e, std::string(210, 'x'));
    auto first = codes();
    EXPECT_EQ(std::count(first.begin(), first.end(), EN_MAXTEXT), 0);
    type(e, "y");
    // The refused character changes nothing, so neither EN_UPDATE nor EN_CHANGE may come with it.
    EXPECT_EQ(codes(), (std::vector<int>{EN_MAXTEXT}));
    EXPECT_EQ(text(e), std::string(210, 'x'));

    // A replacement is cut at the limit on a character boundary: of "éé" (4 bytes) one fits into 3.
    SendMessageA(e, EM_SETSEL, 0, 3);
    EXPECT_EQ(sel(e), (std::pair<DWORD, DWORD>{0, 3}));
    // Taking out 3 of the 210 bytes leaves 207 and room for 3. One é needs 2, the second would
    // split, so the text ends at 209 bytes.
    SendMessageA(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("\xC3\xA9\xC3\xA9"));
    EXPECT_EQ(text(e), "\xC3\xA9" + std::string(207, 'x'));
    EXPECT_EQ(codes(), (std::vector<int>{EN_MAXTEXT, EN_UPDATE, EN_CHANGE}));
    // WM_SETTEXT is not bound by the limit.
    SetWindowTextA(e, std::string(300, 'z').c_str());
    EXPECT_EQ(GetWindowTextLengthA(e), 300);
}

TEST_F(EditControl, UpdateComesBeforeChangeAndFocusIsReported) {
    HWND e = make(ES_AUTOHSCROLL);
    Recorder::instance().clear();
    SetFocus(e);
    // This key goes through the input queue and arrives as a character only when the messages are
    // pumped, unlike those from type().
    hl::keyPress('A');
    pump();
    EXPECT_EQ(text(e), "a");
    EXPECT_EQ(codes(), (std::vector<int>{EN_SETFOCUS, EN_UPDATE, EN_CHANGE}));
    EXPECT_TRUE(SendMessageA(e, EM_GETMODIFY, 0, 0));
    SetFocus(parent);
    // The codes up to EN_CHANGE were taken by the call above, so only the loss of focus is left.
    EXPECT_EQ(codes(), (std::vector<int>{EN_KILLFOCUS}));
}

TEST_F(EditControl, CaretAndSelectionStepWholeUtf8Characters) {
    // a, é (2 bytes), € (3 bytes), b
    const std::string s = "a\xC3\xA9\xE2\x82\xAC" "b";
    HWND e = make(ES_AUTOHSCROLL, 200, 24, s.c_str());
    SetFocus(e);
    std::vector<DWORD> stops;
    for (int i = 0; i < 5; ++i) {
        // The offset is noted before each key: steps of 1, 2, 3 and 1 bytes lead from 0 to 7, the
        // end of the text.
        stops.push_back(sel(e).second);
        SendMessageA(e, WM_KEYDOWN, VK_RIGHT, 0);
    }
    EXPECT_EQ(stops, (std::vector<DWORD>{0, 1, 3, 6, 7}));
    // An offset inside a character snaps back to its start.
    SendMessageA(e, EM_SETSEL, 2, 5);
    // Offset 2 is the second byte of é, which starts at 1; offset 5 is the last byte of €, which
    // starts at 3.
    EXPECT_EQ(sel(e), (std::pair<DWORD, DWORD>{1, 3}));
    // Backspace takes the whole euro sign.
    SendMessageA(e, EM_SETSEL, 6, 6);
    SendMessageA(e, WM_CHAR, '\b', 1);
    EXPECT_EQ(text(e), "a\xC3\xA9" "b");
    // A character typed as bytes arrives whole.
    SendMessageA(e, EM_SETSEL, 0, 0);
    type(e, "\xC3\xBC");
    EXPECT_EQ(text(e), "\xC3\xBC" "a\xC3\xA9" "b");
    // Text into a short buffer is cut before a split character and terminated.
    char buf[3] = {'#', '#', '#'};
    // Two bytes of ü and the ending zero just fill the buffer.
    EXPECT_EQ(GetWindowTextA(e, buf, 3), 2);
    EXPECT_STREQ(buf, "\xC3\xBC");
    char tiny[2] = {'#', '#'};
    // One byte is free beside the zero, too little for ü, so nothing is copied. The # filling
    // shows that the zero was really written.
    EXPECT_EQ(GetWindowTextA(e, tiny, 2), 0);
    EXPECT_EQ(tiny[0], 0);
}

TEST_F(EditControl, UndoSwapsOneLevelAndCanBeEmptied) {
    HWND e = make(ES_AUTOHSCROLL, 200, 24, "photo");
    // Text given at creation is no edit and leaves nothing to undo.
    EXPECT_FALSE(SendMessageA(e, EM_CANUNDO, 0, 0));
    // From 0 to -1 selects everything, so the typed x replaces the whole word in a single undoable
    // step.
    SendMessageA(e, EM_SETSEL, 0, -1);
    type(e, "x");
    EXPECT_EQ(text(e), "x");
    EXPECT_TRUE(SendMessageA(e, EM_CANUNDO, 0, 0));
    SendMessageA(e, EM_UNDO, 0, 0);
    EXPECT_EQ(text(e), "photo");
    // Undo also selects what it brought back, here all 5 bytes.
    EXPECT_EQ(sel(e), (std::pair<DWORD, DWORD>{0, 5}));
    SendMessageA(e, WM_UNDO, 0, 0);  // undoing the undo redoes
    EXPECT_EQ(text(e), "x");
    SendMessageA(e, EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_FALSE(SendMessageA(e, EM_CANUNDO, 0, 0));
    // With the buffer emptied this must do nothing.
    SendMessageA(e, EM_UNDO, 0, 0);
    EXPECT_EQ(text(e), "x");
}

TEST_F(EditControl, StylesFilterWhatIsTyped) {
    struct Case {
        DWORD style;
        std::string typed;
        std::string expect;
    };
    const Case cases[] = {
        {ES_NUMBER | ES_AUTOHSCROLL, "1a2-3", "123"},
        {ES_READONLY | ES_AUTOHSCROLL, "abc", ""},
        {ES_UPPERCASE | ES_AUTOHSCROLL, "abc", "ABC"},
        {ES_AUTOHSCROLL, "a\rb\tc", "abc"},  // one line: no breaks, no tabs
        {ES_MULTILINE | ES_AUTOVSCROLL, "a\rb", "a\r\nb"},
    };
    // Each row gets a fresh edit, so neither text nor undo state carries over. Refused characters
    // drop out one by one and later ones still go in: "1a2-3" ends as "123".
    for (const Case& c : cases) {
        HWND e = make(c.style, 200, 60);
        type(e, c.typed);
        EXPECT_EQ(text(e), c.expect) << "style " << std::hex << c.style;
        DestroyWindow(e);
    }
    // Without ES_AUTOHSCROLL a single line takes only what fits its width.
    HWND narrow = make(0, 30, 24);
    Recorder::instance().clear();
    type(narrow, std::string(40, 'W'));
    // Only bounds are checked, because how many W fit into 30 pixels depends on the font.
    EXPECT_LT(GetWindowTextLengthA(narrow), 40);
    EXPECT_GT(GetWindowTextLengthA(narrow), 0);
    auto got = codes();
    // Running out of width is reported with the same code as reaching the text limit.
    EXPECT_NE(std::find(got.begin(), got.end(), EN_MAXTEXT), got.end());
}

TEST_F(EditControl, CutCopyPasteAndPasswords) {
    HWND e = make(ES_AUTOHSCROLL, 200, 24, "album name");
    SendMessageA(e, EM_SETSEL, 0, 5);
    SendMessageA(e, WM_CUT, 0, 0);
    EXPECT_EQ(text(e), " name");
    // After the cut " name" is 5 bytes long, so this puts the caret at its end.
    SendMessageA(e, EM_SETSEL, 5, 5);
    SendMessageA(e, WM_PASTE, 0, 0);
    EXPECT_EQ(text(e), " namealbum");
    HWND pw = make(ES_PASSWORD | ES_AUTOHSCROLL, 200, 24, "secret");
    SendMessageA(pw, EM_SETSEL, 0, -1);
    SendMessageA(pw, WM_COPY, 0, 0);  // a password stays in its field
    SendMessageA(e, EM_SETSEL, 0, -1);
    SendMessageA(e, WM_PASTE, 0, 0);
    // The clipboard still holds the word cut earlier; had the password been copied, "secret" would
    // appear here.
    EXPECT_EQ(text(e), "album");
}

// A single line keeps whatever text it is given, line breaks included; only
// what is typed or pasted stops at a break.
TEST_F(EditControl, ASingleLineKeepsTheTextItIsGiven) {
    struct Row {
        const char* name;
        const char* created;
        const char* set;  // WM_SETTEXT after creation, or null
        const char* expected;
    };
    const Row rows[] = {
        {"creation text", "first\r\nsecond", nullptr, "first\r\nsecond"},
        {"set text", "", "one\ntwo", "one\ntwo"},
        {"set text ending in a break", "", "end\r\n", "end\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HWND e = make(ES_AUTOHSCROLL, 200, 24, row.created);
        if (row.set)
            SetWindowTextA(e, row.set);
        EXPECT_EQ(text(e), row.expected);
        // The length counts CR and LF as a byte each, so "end\r\n" has 5.
        EXPECT_EQ(SendMessageA(e, WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(std::strlen(row.expected)));
        DestroyWindow(e);
    }
    HWND e = make(ES_AUTOHSCROLL);
    // A typed break is dropped and typing goes on, giving "ab".
    type(e, "a\rb");
    // A replacement ends at its first break instead: only c is added and d is lost.
    SendMessageA(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("c\r\nd"));
    EXPECT_EQ(text(e), "abc");
}

// Nothing of a password reaches the clipboard, and cutting leaves it whole.
TEST_F(EditControl, APasswordIsNeverCutOrCopied) {
    HWND plain = make(ES_AUTOHSCROLL, 200, 24, "");
    struct Row {
        const char* name;
        UINT msg;
        WPARAM wp;
    };
    const Row rows[] = {
        {"WM_COPY", WM_COPY, 0},
        {"WM_CUT", WM_CUT, 0},
        {"Ctrl+C", WM_CHAR, 0x03},
        {"Ctrl+X", WM_CHAR, 0x18},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HWND pw = make(ES_PASSWORD | ES_AUTOHSCROLL, 200, 24, "secret");
        // What was on the clipboard before stays there.
        SetWindowTextA(plain, "before");
        SendMessageA(plain, EM_SETSEL, 0, -1);
        // Gives the clipboard a known content for each row, so a leak in one row cannot hide in
        // the next.
        SendMessageA(plain, WM_COPY, 0, 0);
        SendMessageA(pw, EM_SETSEL, 0, -1);
        SendMessageA(pw, row.msg, row.wp, 1);
        EXPECT_EQ(text(pw), "secret");
        SetWindowTextA(plain, "");
        // Pasting into the emptied plain field is how the clipboard is read back.
        SendMessageA(plain, WM_PASTE, 0, 0);
        EXPECT_EQ(text(plain), "before");
        DestroyWindow(pw);
    }
}

// A multi-line edit asks a dialog for every key, and hands Enter (without
// ES_WANTRETURN) and Escape back to it; Tab still moves between controls.
TEST_F(EditControl, AMultiLineEditInADialogHandsOnEnterAndEscape) {
    // The parent stands in for the dialog; it stays open when asked to close.
    Recorder::instance().handler = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        r = 0;
        // Returning true keeps WM_CLOSE from default handling, which would destroy the parent and
        // its edits in the middle of the loop.
        return h == parent && msg == WM_CLOSE;
    };
    struct Row {
        const char* name;
        DWORD style;
        UINT key;
        const char* text;  // after the key
        UINT parentGets;   // WM_COMMAND (IDOK), WM_CLOSE or 0
    };
    const Row rows[] = {
        {"Enter runs the default button", 0, VK_RETURN, "ab", WM_COMMAND},
        {"Enter is text with ES_WANTRETURN", ES_WANTRETURN, VK_RETURN, "ab\r\n", 0},
        {"Escape closes the dialog", 0, VK_ESCAPE, "ab", WM_CLOSE},
        {"Escape closes it with ES_WANTRETURN too", ES_WANTRETURN, VK_ESCAPE, "ab", WM_CLOSE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HWND e = make(ES_MULTILINE | ES_AUTOVSCROLL | row.style, 200, 80, "ab");
        EXPECT_TRUE(SendMessageA(e, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
        SetFocus(e);
        // The caret goes behind "ab", so an Enter taken as text appends its break there.
        SendMessageA(e, EM_SETSEL, 2, 2);
        // Throws away what creation and focus caused, so the record starts with the key.
        Recorder::instance().take();
        MSG key{e, WM_KEYDOWN, row.key, 1, 0, {}};
        EXPECT_TRUE(IsDialogMessageA(parent, &key));
        MSG m;
        // Whatever was posted while the key was handled runs through the same dialog loop before
        // the results are read.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            if (!IsDialogMessageA(parent, &m)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
        EXPECT_EQ(text(e), row.text);
        // Stays 0 if neither message came. The test for IDOK keeps the edit's own notifications,
        // which carry id 7, from counting.
        UINT got = 0;
        for (auto& l : Recorder::instance().take())
            if (l.hwnd == parent && (l.msg == WM_CLOSE || (l.msg == WM_COMMAND && LOWORD(l.wParam) == IDOK)))
                got = l.msg;
        EXPECT_EQ(got, row.parentGets);
        DestroyWindow(e);
    }
    // The handler refers to this test's fixture and must not outlive it.
    Recorder::instance().handler = nullptr;
    // Tab is the dialog's, unless the edit takes Enter as text.
    HWND e = make(ES_MULTILINE);
    MSG tab{e, WM_KEYDOWN, VK_TAB, 1, 0, {}};
    EXPECT_FALSE(SendMessageA(e, WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&tab)) & DLGC_WANTALLKEYS);
    HWND single = make(ES_AUTOHSCROLL);
    EXPECT_FALSE(SendMessageA(single, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
}

// An edit that is not a child window still tells the window it was given as
// parent of its changes.
TEST_F(EditControl, APopupEditNotifiesTheWindowItWasGiven) {
    // For a popup the parent argument names its owner. It has no control id here, so the loop
    // below recognises it by the window handle in lParam instead of using codes().
    HWND e = CreateWindowExA(0, "Edit", "", WS_POPUP | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 200, 24, parent,
                             nullptr, nullptr, nullptr);
    ASSERT_TRUE(e);
    SendMessageA(e, EM_LIMITTEXT, 2, 0);
    Recorder::instance().take();
    type(e, "abc");
    std::vector<int> got;
    for (auto& l : Recorder::instance().take())
        if (l.hwnd == parent && l.msg == WM_COMMAND && reinterpret_cast<HWND>(l.lParam) == e)
            got.push_back(HIWORD(l.wParam));
    // With a limit of 2, a and b each give an update and a change, and c gives only EN_MAXTEXT.
    EXPECT_EQ(got, (std::vector<int>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_MAXTEXT}));
    DestroyWindow(e);
}

namespace {

// Watches the menu an edit tracks for its WM_CONTEXTMENU, then picks from it
// with a key once the menu waits.
struct MenuWatch {
    WNDPROC editProc = nullptr;
    std::vector<std::pair<std::string, bool>> items;  // label, enabled
    UINT key = VK_ESCAPE;
};
MenuWatch* g_watch = nullptr;

LRESULT CALLBACK watchingProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // Sent before the menu shows, when the edit has already set up its items. Separators are
    // skipped, so they do not appear in the expected lists.
    if (msg == WM_INITMENUPOPUP) {
        HMENU m = reinterpret_cast<HMENU>(wp);
        for (int i = 0; i < GetMenuItemCount(m); ++i) {
            char label[64] = {};
            GetMenuStringA(m, static_cast<UINT>(i), label, sizeof label, MF_BYPOSITION);
            UINT st = GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION);
            if (!(st & MF_SEPARATOR))
                g_watch->items.push_back({label, !(st & (MF_GRAYED | MF_DISABLED))});
        }
    } else if (msg == WM_ENTERIDLE && g_watch->key) {
        // WM_ENTERIDLE can come more than once while the menu waits. Exchanging the key for 0
        // presses it just once, and that key is what ends the menu's own message loop.
        hl::keyPress(std::exchange(g_watch->key, 0u));
    }
    // Everything is passed on, the watched messages too, so the edit behaves as without the
    // watcher.
    return CallWindowProcA(g_watch->editProc, h, msg, wp, lp);
}

}  // namespace

// The right-click menu focuses the edit, offers what can act on its state and
// carries the chosen command out.
TEST_F(EditControl, TheContextMenuOffersWhatCanActAndCarriesItOut) {
    // Fills the clipboard so that Paste can be offered, and later holds the focus so that the menu
    // has to move it.
    HWND other = make(ES_AUTOHSCROLL, 100, 24, "on the clipboard");
    SendMessageA(other, EM_SETSEL, 0, -1);
    SendMessageA(other, WM_COPY, 0, 0);
    using Items = std::vector<std::pair<std::string, bool>>;
    // Letter keys choose by the mnemonic in the label: T for "Cu&t", A for "Select &All". Cutting
    // bytes 0 to 3 of "story" leaves "ry" with the caret at 0. Escape closes the menu without
    // changing anything.
    struct Row {
        const char* name;
        DWORD style;
        int selFrom, selTo;
        UINT key;
        Items items;
        const char* text;
        std::pair<DWORD, DWORD> sel;
    };
    const Row rows[] = {
        {"a selection, cut", 0, 0, 3, 'T',
         {{"&Undo", false}, {"Cu&t", true}, {"&Copy", true}, {"&Paste", true}, {"&Delete", true}, {"Select &All", true}},
         "ry", {0, 0}},
        {"nothing selected, select all", 0, 1, 1, 'A',
         {{"&Undo", false}, {"Cu&t", false}, {"&Copy", false}, {"&Paste", true}, {"&Delete", false}, {"Select &All", true}},
         "story", {0, 5}},
        {"a password", ES_PASSWORD, 0, 5, VK_ESCAPE,
         {{"&Undo", false}, {"Cu&t", false}, {"&Copy", false}, {"&Paste", true}, {"&Delete", true}, {"Select &All", false}},
         "story", {0, 5}},
        {"read-only", ES_READONLY, 0, 2, VK_ESCAPE,
         {{"&Undo", false}, {"Cu&t", false}, {"&Copy", true}, {"&Paste", false}, {"&Delete", false}, {"Select &All", true}},
         "story", {0, 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HWND e = make(ES_AUTOHSCROLL | row.style, 200, 24, "story");
        SendMessageA(e, EM_SETSEL, row.selFrom, row.selTo);
        SetFocus(other);
        MenuWatch watch;
        watch.key = row.key;
        // Set before the procedure is swapped, because watchingProc uses it on every message.
        g_watch = &watch;
        watch.editProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watchingProc)));
        // Returns only after the menu has closed, so the chosen command's effect can be checked
        // right away.
        SendMessageA(e, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(e), MAKELPARAM(30, 30));
        EXPECT_EQ(GetFocus(), e);
        EXPECT_EQ(watch.items, row.items);
        EXPECT_EQ(text(e), row.text);
        EXPECT_EQ(sel(e), row.sel);
        // The edit's own procedure goes back before g_watch is cleared; otherwise destroying the
        // window would run watchingProc on a null pointer.
        SetWindowLongPtrA(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watch.editProc));
        g_watch = nullptr;
        DestroyWindow(e);
    }
}

TEST_F(EditControl, MultiLineScrollsThroughItsVerticalBar) {
    HWND probe = make(0);
    int lh = lineHeightOf(probe);
    DestroyWindow(probe);
    // The height is measured in lines, so that exactly 5 fit whatever the font.
    HWND e = make(ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, 200, 5 * lh);
    std::string t;
    // The last line gets no break, which would count as a 21st, empty line.
    for (int i = 0; i < 20; ++i)
        t += "line " + std::to_string(i) + (i < 19 ? "\r\n" : "");
    SetWindowTextA(e, t.c_str());
    EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 20);
    // Minimum, maximum and position start at -1, so a field that is not filled in fails the
    // checks.
    SCROLLINFO si{sizeof si, SIF_ALL, -1, -1, 0, -1, 0};
    ASSERT_TRUE(GetScrollInfo(e, SB_VERT, &si));
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, 19);
    EXPECT_EQ(si.nPage, 5u);
    EXPECT_EQ(si.nPos, 0);

    Recorder::instance().clear();
    SendMessageA(e, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 7), 0);
    EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 7);
    EXPECT_EQ(GetScrollPos(e, SB_VERT), 7);
    EXPECT_EQ(codes(), (std::vector<int>{EN_VSCROLL}));
    // Positions past the last full page stop there.
    SendMessageA(e, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 30), 0);
    // 20 lines with 5 to a page leave 15 as the last first line.
    EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 15);
    SendMessageA(e, EM_LINESCROLL, 0, -20);
    // Scrolling by lines is relative: 15 - 20 stops at 0.
    EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);

    // Line arithmetic and the caret kept in view.
    EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 2, 0), 16);  // "line 0\r\n" + "line 1\r\n"
    // The line break is not part of a line's length.
    EXPECT_EQ(SendMessageA(e, EM_LINELENGTH, 16, 0), 6);
    EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, 17, 0), 2);
    // Lines count from 0, so 20 is one past the last.
    EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 20, 0), -1);
    LRESULT last = SendMessageA(e, EM_LINEINDEX, 19, 0);
    SendMessageA(e, EM_SETSEL, last, last);
    EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 15);
    SendMessageA(e, EM_SETSEL, 0, 0);
    SendMessageA(e, EM_SCROLLCARET, 0, 0);
    EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    // Down arrow walks lines; Page Down a page.
    SetFocus(e);
    SendMessageA(e, WM_KEYDOWN, VK_DOWN, 0);
    // A position of -1 asks for the line the caret is on.
    EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, -1, 0), 1);
    SendMessageA(e, WM_KEYDOWN, VK_NEXT, 0);
    // Page Down moves the caret by the 5 visible lines, from 1 to 6.
    EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, -1, 0), 6);
}

TEST_F(EditControl, MouseSelectsAndColoursComeFromTheParent) {
    HWND e = make(ES_AUTOHSCROLL, 200, 24, "abcdef");
    pump();
    // Press at the left edge, drag far right: everything selected.
    hl::mouseDown(12, 20);
    // The edit ends at x 210, so this move reaches it only through the mouse capture, which the
    // release must give up again.
    hl::mouseMove(300, 20);
    hl::mouseUp(300, 20);
    pump();
    EXPECT_EQ(GetFocus(), e);
    EXPECT_EQ(sel(e), (std::pair<DWORD, DWORD>{0, 6}));
    EXPECT_EQ(GetCapture(), nullptr);
    // The parent's WM_CTLCOLOREDIT brush fills the field; read-only fields ask WM_CTLCOLORSTATIC.
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    std::vector<UINT> asked;
    Recorder::instance().handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (h == parent && (m == WM_CTLCOLOREDIT || m == WM_CTLCOLORSTATIC)) {
            asked.push_back(m);
            r = reinterpret_cast<LRESULT>(green);
            // True makes the brush in r the parent's answer.
            return true;
        }
        return false;
    };
    SetFocus(parent);
    InvalidateRect(e, nullptr, TRUE);
    // Paints at once what has been invalidated so far, so the focus change and the call above lead
    // to a single question.
    UpdateWindow(e);
    SendMessageA(e, EM_SETREADONLY, TRUE, 0);
    EXPECT_TRUE(GetWindowLongA(e, GWL_STYLE) & ES_READONLY);
    // Nothing is invalidated by hand here: becoming read-only must itself ask for the repaint.
    UpdateWindow(e);
    // Taken out while the brush and the list it captured by reference still exist.
    Recorder::instance().handler = nullptr;
    EXPECT_EQ(asked, (std::vector<UINT>{WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC}));
    // This pixel is 2 left of the field's right edge, well past the six letters, so it shows the
    // background.
    EXPECT_EQ(hl::screenPixel(10 + 198, 10 + 20), RGB(0, 200, 0));
    DeleteObject(green);
}
