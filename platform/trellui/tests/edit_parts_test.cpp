// The library's edit windows are platform "Edit" windows: their class name, a
// procedure put in front of a combo's edit, limits, and multi-line scrolling.
#include "TrlTesting.h"

using namespace trltest;

namespace {

struct TrlEditParts : Fixture {
    HWND s = nullptr;
    void open() {
        ASSERT_TRUE(load());
        s = show();
        ASSERT_NE(s, nullptr);
    }
    void type(const char* text) {
        for (const char* p = text; *p; ++p) hl::typeChar(static_cast<unsigned char>(*p));
        pump();
    }
};

WNDPROC g_comboEditProc = nullptr;
std::vector<std::string> g_setTexts;

// Stands in front of the combo's edit as a caller's procedure does: swallows one text.
LRESULT CALLBACK inFront(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_SETTEXT && l) {
        g_setTexts.emplace_back(reinterpret_cast<const char*>(l));
        if (g_setTexts.back() == "New...")
            return 0;
    }
    return CallWindowProcA(g_comboEditProc, h, msg, w, l);
}

std::string classOf(HWND h) {
    char buf[32] = {};
    GetClassNameA(h, buf, sizeof buf);
    return buf;
}

}  // namespace

TEST_F(TrlEditParts, EditWindowsAreOfTheEditClass) {
    open();
    EXPECT_EQ(classOf(TrlGetEditWindow(s, "name")), "Edit");
    EXPECT_EQ(classOf(TrlGetComboListWindow(s, "cmb")), "Edit");
}

TEST_F(TrlEditParts, AProcedureInFrontOfTheComboEditSeesChosenTexts) {
    open();
    for (const char* item : {"Trip", "New..."})
        TrlComboAddString(s, "cmb", item);
    HWND edit = TrlGetComboListWindow(s, "cmb");
    g_setTexts.clear();
    g_comboEditProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(inFront)));
    TrlComboSetItemSelected(s, "cmb", 0, 1);
    TrlComboSetItemSelected(s, "cmb", 1, 1);
    EXPECT_EQ(g_setTexts, (std::vector<std::string>{"Trip", "New..."}));
    char buf[32];
    TrlGetComboText(s, "cmb", buf, sizeof buf);
    EXPECT_STREQ(buf, "Trip") << "the swallowed text never reached the edit";
    // The limit set on the inner edit bounds typing; the caret stands after a text it was given.
    SendMessageA(edit, EM_LIMITTEXT, 6, 0);
    SetFocus(edit);
    type("xyz");
    TrlGetComboText(s, "cmb", buf, sizeof buf);
    EXPECT_STREQ(buf, "Tripxy");
    SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_comboEditProc));
}

TEST_F(TrlEditParts, MultiLineEditsScrollToTheCaret) {
    open();
    ASSERT_TRUE(TrlSetEditStyle(s, "name", ES_MULTILINE | ES_AUTOVSCROLL));
    HWND edit = TrlGetEditWindow(s, "name");
    SetFocus(edit);
    type("1\r2\r3\r4\r5\r6");
    EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 6);
    int first = static_cast<int>(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
    EXPECT_GT(first, 0) << "a box one line high shows the last line";
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(edit, SB_VERT, &si));
    EXPECT_EQ(si.nMax, 5);
    EXPECT_EQ(si.nPos, first);
    // The frame has no native border: the edit's client area is its whole window.
    RECT wr, cr;
    GetWindowRect(edit, &wr);
    GetClientRect(edit, &cr);
    EXPECT_EQ(cr.right, wr.right - wr.left);
}
