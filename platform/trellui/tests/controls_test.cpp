// Controls driven by injected mouse and keyboard input: each notice reaches
// the event-table row it names with the right parameters, or the host window
// when no row takes it; focus and tab order; edits, combos and scroll bars.
#include "TrlTesting.h"

#include <algorithm>

using namespace trltest;

namespace {

// Opens the test skin's screen, injects mouse and keyboard input, and compares the notices and
// control state that follow with what is expected. Tests that use event rows add them to the table
// before open() or load(), then act through clickOn(), key() and type(), which pump the queue so
// that the effects are there on return. Notices caught by a row are read with seen(), countOf()
// and last(); those that reach the host window are read from hostLog(). Both logs keep growing, so
// a test clears them before it checks an exact sequence.
struct TrlControls : Fixture {
    HWND s = nullptr;
    void open() {
        ASSERT_TRUE(load());
        s = show();
        ASSERT_NE(s, nullptr);
    }
    void key(UINT vk) {
        // The key goes to whichever window has the focus, so callers set the focus first.
        hl::keyPress(vk);
        pump();
    }
    void type(const char* text) {
        // Text is sent byte by byte, so é goes out as the two calls 0xC3 and 0xA9. The cast keeps
        // bytes from 0x80 up from turning negative where char is signed.
        for (const char* p = text; *p; ++p) hl::typeChar(static_cast<unsigned char>(*p));
        pump();
    }
};

}  // namespace

TEST_F(TrlControls, ClicksReachTheRowsOfTheirControlsWithTheirParameters) {
    table.add("trl_all", "ok", TRLN_CLICKED);
    table.add("trl_all", "chk", TRLN_CHECKED);
    table.add("trl_all", "r1", TRLN_RADIO);
    table.add("trl_all", "r2", TRLN_RADIO);
    table.add("trl_all", "cancel", TRLN_CHECKED);  // a row with another code does not catch a click
    open();
    HWND ok = TrlFindControl(s, "ok"), r2 = TrlFindControl(s, "r2");
    clickOn(ok, 20, 12);
    ASSERT_EQ(countOf(TRLN_CLICKED, "ok"), 1);
    EXPECT_EQ(last(TRLN_CLICKED)->name, "ok");
    // For a click the notice's l is the control's window handle; for a check box, below, it is the
    // new state, 1 or 0.
    EXPECT_EQ(reinterpret_cast<HWND>(last(TRLN_CLICKED)->l), ok);

    clickOn(TrlFindControl(s, "chk"), 5, 9);
    ASSERT_EQ(countOf(TRLN_CHECKED, "chk"), 1);
    EXPECT_EQ(last(TRLN_CHECKED)->l, 1);
    clickOn(TrlFindControl(s, "chk"), 5, 9);
    EXPECT_EQ(last(TRLN_CHECKED)->l, 0);
    EXPECT_EQ(TrlGetCheck(s, "chk"), 0);

    // r1 is checked by a call first, so the click on r2 has a check to take away.
    TrlCheckRadio(s, "r1");
    clickOn(r2, 5, 9);
    ASSERT_EQ(countOf(TRLN_RADIO, "r2"), 1);
    EXPECT_EQ(reinterpret_cast<HWND>(last(TRLN_RADIO)->l), r2);
    EXPECT_EQ(TrlIsRadioChecked(s, "r2"), 1);
    EXPECT_EQ(TrlIsRadioChecked(s, "r1"), 0);
    EXPECT_EQ(countOf(TRLN_RADIO, "r1"), 0) << "the radio that lost its check raises nothing";

    // A press that leaves the button before the release is no click.
    POINT p = at(ok, 20, 12);
    // Press and release are injected apart, with a move onto the bare screen between them. The
    // count must stay at the 1 left by the first click.
    hl::mouseMove(p.x, p.y);
    hl::mouseDown();
    pump();
    POINT off = at(s, 200, 240);
    hl::mouseMove(off.x, off.y);
    hl::mouseUp();
    pump();
    EXPECT_EQ(countOf(TRLN_CLICKED, "ok"), 1);
}

TEST_F(TrlControls, UnhandledNoticesGoToTheHostWindow) {
    table.add("trl_all", "ok", TRLN_CLICKED, 0);  // answers 0: the library goes on
    ASSERT_TRUE(load());
    HWND host = makeHost(50, 50, 500, 400);
    HWND screen = TrlCreateScreen(kLayout.c_str(), host, WS_CHILD | WS_VISIBLE, "trl_all", 10, 10, 1);
    pump();
    // Drops the notices from creating the screen, so that only those of the two clicks are
    // collected.
    hostLog().clear();
    clickOn(TrlFindControl(screen, "ok"), 20, 12);
    clickOn(TrlFindControl(screen, "cancel"), 20, 12);
    std::vector<std::string> clicked;
    for (auto& m : hostLog())
        if (m.msg == TRLN_CLICKED)
            clicked.push_back(m.name);
    // ok arrives because its row answered 0, cancel because it has no row at all.
    EXPECT_EQ(clicked, (std::vector<std::string>{"ok", "cancel"}));
    EXPECT_EQ(countOf(TRLN_CLICKED, "ok"), 1) << "the row saw it first";
    // Pointer notices start once the module says it is ready; presses on a
    // screen that can be dragged move it instead.
    TrlEnableScreenDrag("trl_all", 0);
    hostLog().clear();
    clickOn(screen, 200, 240);
    EXPECT_TRUE(hostCodes().empty());
    TrlSetReady(1);
    // This point is 50 pixels from the previous click, so the press counts as a single one and
    // gives TRLN_LBUTTONDOWN.
    clickOn(screen, 250, 230);
    EXPECT_EQ(hostCodes(), (std::vector<UINT>{TRLN_MOUSEMOVE, TRLN_LBUTTONDOWN, TRLN_LBUTTONUP}));
    // x is in the low 16 bits and y in the high 16: 250 + 230 * 65536 = 15073530.
    EXPECT_EQ(hostLog()[1].l, LPARAM(250 | (230 << 16)));
    clickOn(screen, 250, 230);
    EXPECT_EQ(hostCodes().back(), UINT(TRLN_LBUTTONUP));
    // The release comes last in the log, so the press is the entry before it.
    EXPECT_EQ(hostCodes()[hostCodes().size() - 2], UINT(TRLN_LBUTTONDBLCLK)) << "the second press is a double click";

    TrlEnableScreenDrag("trl_all", 1);
    RECT before, after;
    GetWindowRect(screen, &before);
    // Both ends of the drag are in desktop coordinates. Client coordinates would shift as the
    // window follows the pointer.
    POINT grab = at(screen, 200, 240);
    hl::mouseMove(grab.x, grab.y);
    hl::mouseDown();
    pump();
    hl::mouseMove(grab.x + 15, grab.y + 7);
    pump();
    hl::mouseUp();
    pump();
    GetWindowRect(screen, &after);
    EXPECT_EQ(after.left - before.left, 15);
    EXPECT_EQ(after.top - before.top, 7);

    // Outside the drag rectangle a press is a pointer notice again.
    RECT dragArea{0, 0, 360, 20};
    TrlSetScreenDragRect("trl_all", &dragArea);
    hostLog().clear();
    clickOn(screen, 150, 240);
    EXPECT_EQ(hostCodes().back(), UINT(TRLN_LBUTTONUP));
    // The bottom-right corner resizes the screen when resizing is on.
    TrlEnableScreenResize("trl_all", 1);
    // The client area is still 360 by 260, which puts this point three pixels inside the corner.
    // Dragging by 20 and 10 gives 380 by 270.
    POINT grip = at(screen, 357, 257);
    hl::mouseMove(grip.x, grip.y);
    hl::mouseDown();
    pump();
    hl::mouseMove(grip.x + 20, grip.y + 10);
    pump();
    hl::mouseUp();
    pump();
    RECT rc;
    GetClientRect(screen, &rc);
    EXPECT_EQ(rc.right, 380);
    EXPECT_EQ(rc.bottom, 270);
    // The search runs from the end of the log because the last resize notice is the one with the
    // final size, width in the low word and height in the high word.
    auto resized = std::find_if(hostLog().rbegin(), hostLog().rend(), [](auto& m) { return m.msg == TRLN_RESIZED; });
    ASSERT_NE(resized, hostLog().rend());
    EXPECT_EQ(resized->l, LPARAM(380 | (270 << 16)));
    // A panel (flag 112) leaves the focus where it is when its background is clicked.
    SetFocus(TrlFindControl(screen, "ok"));
    TrlSetScreenFlag112("trl_all", 1);
    clickOn(screen, 150, 240);
    EXPECT_EQ(GetFocus(), TrlFindControl(screen, "ok"));
    TrlSetScreenFlag112("trl_all", 0);
    // With the flag off again the same kind of click moves the focus to the screen itself.
    clickOn(screen, 120, 230);
    EXPECT_EQ(GetFocus(), screen);
}

TEST_F(TrlControls, TabMovesTheFocusInLayoutOrderAndKeysActOnTheFocusedControl) {
    table.add("trl_all", "ok", TRLN_CLICKED);
    table.add("trl_all", "cancel", TRLN_CLICKED);
    table.add("trl_all", "chk", TRLN_CHECKED);
    table.add("trl_all", "r2", TRLN_RADIO);
    open();
    SetFocus(TrlFindControl(s, "ok"));
    std::vector<std::string> order;
    // Each round records who has the focus and then presses Tab. Seven stops fill seven rounds,
    // and the seventh Tab must land on ok again.
    for (int i = 0; i < 7; ++i) {
        for (const char* n : {"ok", "cancel", "chk", "r1", "r2", "name", "cmb_edt"})
            if (GetFocus() == TrlFindControl(s, n) || GetFocus() == TrlGetEditWindow(s, n))
                order.push_back(n);
        key(VK_TAB);
    }
    // The edit's inner window and the combo's edit part hold the focus for them.
    EXPECT_EQ(order.size(), 7u);
    EXPECT_EQ(order[0], "ok");
    EXPECT_EQ(order[1], "cancel");
    EXPECT_EQ(order[2], "chk");
    EXPECT_EQ(order[3], "r1");
    EXPECT_EQ(order[4], "r2");
    EXPECT_EQ(GetFocus(), TrlFindControl(s, "ok")) << "wraps round";
    // Shift is held across the Tab to go backwards, and released before the keys below so that it
    // does not change them.
    hl::keyDown(VK_SHIFT);
    key(VK_TAB);
    hl::keyUp(VK_SHIFT);
    pump();
    EXPECT_NE(GetFocus(), TrlFindControl(s, "ok"));

    SetFocus(TrlFindControl(s, "chk"));
    key(VK_SPACE);
    EXPECT_EQ(TrlGetCheck(s, "chk"), 1);
    EXPECT_EQ(last(TRLN_CHECKED)->l, 1);
    SetFocus(TrlFindControl(s, "r1"));
    // One arrow key does three things here: it checks r2, moves the focus there and raises r2's
    // notice.
    key(VK_DOWN);
    EXPECT_EQ(TrlIsRadioChecked(s, "r2"), 1) << "arrows move the selection through the group";
    EXPECT_EQ(GetFocus(), TrlFindControl(s, "r2"));
    EXPECT_EQ(countOf(TRLN_RADIO, "r2"), 1);
    SetFocus(TrlFindControl(s, "cancel"));
    // Enter on a focused button presses that button and not the default one. The count of 1 for ok
    // further down depends on this.
    key(VK_RETURN);
    EXPECT_EQ(countOf(TRLN_CLICKED, "cancel"), 1);
    // Enter in an edit presses the default button, Escape the cancel button.
    SetFocus(TrlGetEditWindow(s, "name"));
    key(VK_RETURN);
    EXPECT_EQ(countOf(TRLN_CLICKED, "ok"), 1);
    key(VK_ESCAPE);
    // Two clicks on cancel: one from Enter while it had the focus, one from Escape here.
    EXPECT_EQ(countOf(TRLN_CLICKED, "cancel"), 2);
}

TEST_F(TrlControls, EditsTakeTypingWithinTheirLimitAndReportEachChange) {
    table.add("trl_all", "name", TRLN_EDITCHANGED);
    open();
    HWND edit = TrlGetEditWindow(s, "name");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(TrlGetInnerWindow(s, "name"), edit);
    clickOn(edit, 10, 5);
    EXPECT_EQ(GetFocus(), edit);
    type("héllo");
    char buf[64];
    // The length is in bytes: five characters, with é taking two, make 6.
    EXPECT_EQ(TrlGetEditText(s, "name", buf, sizeof buf), 6);
    EXPECT_STREQ(buf, "héllo");
    EXPECT_EQ(countOf(TRLN_EDITCHANGED), 6) << "one notice per byte typed";
    EXPECT_EQ(reinterpret_cast<HWND>(last(TRLN_EDITCHANGED)->l), edit);
    // The caret stands after the fifth character. Four steps left pass o, l, l and é as whole
    // characters and leave it just behind the h.
    key(VK_LEFT);
    key(VK_LEFT);
    key(VK_LEFT);
    key(VK_LEFT);  // before the two-byte character
    key(VK_DELETE);
    TrlGetEditText(s, "name", buf, sizeof buf);
    EXPECT_STREQ(buf, "hllo") << "a whole character is deleted";
    key(VK_END);
    type("\b");
    TrlGetEditText(s, "name", buf, sizeof buf);
    EXPECT_STREQ(buf, "hll");
    // The limit and read-only mode are set on the inner window, as callers do.
    SendMessageA(edit, EM_LIMITTEXT, 5, 0);
    // The text holds the three bytes hll, so under a limit of 5 only a and b fit and the rest is
    // dropped.
    type("abcdef");
    TrlGetEditText(s, "name", buf, sizeof buf);
    EXPECT_STREQ(buf, "hllab");
    SendMessageA(edit, EM_SETREADONLY, 1, 0);
    type("z");
    key(VK_DELETE);
    type("\b");
    TrlGetEditText(s, "name", buf, sizeof buf);
    EXPECT_STREQ(buf, "hllab");
    // Programmatic text raises nothing; a short buffer gets whole characters only.
    int before = countOf(TRLN_EDITCHANGED);
    // The edit is still read-only here: that mode stops the user's keys but not this call.
    ASSERT_TRUE(TrlSetEditText(s, "name", "aé"));
    EXPECT_EQ(countOf(TRLN_EDITCHANGED), before);
    char small[3];
    // aé needs three bytes and a terminator. Three bytes of room would cut é in half, so only a is
    // copied and 1 is returned.
    EXPECT_EQ(TrlGetEditText(s, "name", small, sizeof small), 1);
    EXPECT_STREQ(small, "a");
    GetWindowTextA(edit, buf, sizeof buf);
    EXPECT_STREQ(buf, "aé");
    // A multi-line edit takes Enter as a line break instead of pressing the default button.
    ASSERT_TRUE(TrlSetEditStyle(s, "name", ES_MULTILINE | ES_AUTOVSCROLL));
    SendMessageA(edit, EM_LIMITTEXT, 0, 0);
    TrlSetEditText(s, "name", "x");
    // The break is stored as two bytes, CR and LF. The expected text also needs the caret to stand
    // after the x once the text has been set by the call.
    key(VK_RETURN);
    type("y");
    TrlGetEditText(s, "name", buf, sizeof buf);
    EXPECT_STREQ(buf, "x\r\ny");
}

TEST_F(TrlControls, ComboListsOpenChooseAndCloseByMouseAndKeys) {
    table.add("trl_all", "cmb", TRLN_COMBOCHANGED);
    table.add("trl_all", "cmb", TRLN_COMBOCLOSED);
    table.add("trl_all", "cmb_list", TRLN_LISTOPENED);
    table.add("trl_all", "cmb_list", TRLN_LISTCLOSED);
    open();
    for (const char* item : {"Apple", "Banana", "Cherry"}) TrlComboAddString(s, "cmb", item);
    EXPECT_EQ(TrlComboGetCount(s, "cmb"), 3);
    // The search ignores case and answers a zero-based index, so banana finds the second item.
    EXPECT_EQ(TrlComboFindString(s, "cmb", "banana"), 1);
    HWND list = TrlFindControl(s, "cmb_list");
    clickOn(TrlFindControl(s, "cmb_tgl"), 5, 5);
    EXPECT_TRUE(IsWindowVisible(list));
    EXPECT_EQ(last(TRLN_LISTOPENED)->name, "cmb_list");
    RECT lr;
    GetClientRect(list, &lr);
    EXPECT_EQ(lr.right, 160) << "as wide as the combo";
    clickOn(TrlFindControl(s, "cmb_tgl"), 5, 5);  // closes: the open list has the mouse
    EXPECT_FALSE(IsWindowVisible(list));
    TrlSetComboDropWidth(s, "cmb", 200);
    TrlSetComboItemHeight(s, "cmb", 20);
    clickOn(TrlFindControl(s, "cmb_tgl"), 5, 5);
    GetClientRect(list, &lr);
    EXPECT_EQ(lr.right, 200);
    // Three rows of 20 pixels and one pixel of border at top and bottom give 62.
    EXPECT_EQ(lr.bottom, 3 * 20 + 2);
    // Clearing after the list has opened leaves only what the choice itself raises, which is why
    // no TRLN_LISTOPENED is counted below.
    seen().clear();
    hl::writeWindowPng(list, "/tmp/trl/list.png");
    // Second item: rows start one pixel below the list's top.
    int rowHeight = (lr.bottom - 2) / 3;
    // With rows of 20 pixels y is 1 + 20 + 10 = 31, the middle of the second row.
    clickOn(list, 20, 1 + rowHeight + rowHeight / 2);
    EXPECT_FALSE(IsWindowVisible(list));
    ASSERT_EQ(countOf(TRLN_COMBOCHANGED), 1);
    EXPECT_EQ(countOf(TRLN_LISTOPENED), 0) << "seen from the second opening on";
    EXPECT_EQ(last(TRLN_COMBOCHANGED)->name, "cmb");
    EXPECT_EQ(last(TRLN_COMBOCHANGED)->l, 1);
    EXPECT_EQ(countOf(TRLN_COMBOCLOSED), 1);
    EXPECT_EQ(countOf(TRLN_LISTCLOSED), 1);
    char buf[32];
    EXPECT_EQ(TrlComboGetSelection(s, "cmb", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "Banana");
    TrlGetComboText(s, "cmb", buf, sizeof buf);
    EXPECT_STREQ(buf, "Banana");

    // Keys on the edit part: Down selects the next item, F4 opens, Escape closes unchanged.
    SetFocus(TrlGetComboListWindow(s, "cmb"));
    // With the list closed, Down changes the selection at once and raises a notice, here from 1 to
    // 2.
    key(VK_DOWN);
    EXPECT_EQ(TrlComboGetSelection(s, "cmb", nullptr, 0), 2);
    EXPECT_EQ(last(TRLN_COMBOCHANGED)->l, 2);
    key(VK_F4);
    EXPECT_TRUE(IsWindowVisible(list));
    // In the open list Up moves only the highlight. Escape drops it, so the selection stays at 2.
    key(VK_UP);
    key(VK_ESCAPE);
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(TrlComboGetSelection(s, "cmb", nullptr, 0), 2);
    key(VK_F4);
    key(VK_UP);
    // Enter takes over the highlighted row, one above 2.
    key(VK_RETURN);
    EXPECT_EQ(TrlComboGetSelection(s, "cmb", nullptr, 0), 1);
    // The three changes are the mouse choice, Down on the closed combo, and Enter in the open
    // list.
    EXPECT_EQ(countOf(TRLN_COMBOCHANGED), 3);

    // A click outside closes without choosing.
    key(VK_F4);
    clickOn(s, 300, 240);
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(TrlComboGetSelection(s, "cmb", nullptr, 0), 1);

    // Calls: delete shifts the selection, reset empties, style and colours read back.
    EXPECT_EQ(TrlComboDeleteString(s, "cmb", 0), 2);
    EXPECT_EQ(TrlComboGetSelection(s, "cmb", nullptr, 0), 0);
    TrlSetComboStyle(s, "cmb", TrlGetComboStyle(s, "cmb") | 5);
    EXPECT_EQ(TrlGetComboStyle(s, "cmb"), 5);
    COLORREF first = 0, second = 0;
    TrlGetComboColors(s, "cmb", &first, &second);
    // The second colour is passed back as it was read, so only the first one changes.
    TrlSetComboColors(s, "cmb", 0x00FF6058, second);
    TrlGetComboColors(s, "cmb", &first, nullptr);
    EXPECT_EQ(first, COLORREF(0x00FF6058));
    // Cherry is at index 1 now that Apple is gone; case is ignored here too.
    EXPECT_EQ(TrlComboSelectString(s, "cmb", "CHERRY"), 1);
    EXPECT_TRUE(TrlComboResetContent(s, "cmb"));
    EXPECT_EQ(TrlComboGetCount(s, "cmb"), 0);
    EXPECT_EQ(TrlComboGetSelection(s, "cmb", nullptr, 0), -1);
}

TEST_F(TrlControls, ListOnlyCombosOpenOnAnyClickAndRefuseTyping) {
    open();
    TrlComboAddString(s, "cmb", "One");
    TrlSetComboStyle(s, "cmb", TRL_COMBO_LISTONLY);
    HWND edit = TrlGetComboListWindow(s, "cmb");
    // The click lands on the edit part, not on the toggle button, and must still open the list.
    clickOn(edit, 5, 5);
    EXPECT_TRUE(IsWindowVisible(TrlFindControl(s, "cmb_list")));
    key(VK_ESCAPE);
    type("xyz");
    char buf[16];
    TrlGetComboText(s, "cmb", buf, sizeof buf);
    // Nothing was chosen and the typed letters were refused, so the text is still empty.
    EXPECT_STREQ(buf, "");
}

TEST_F(TrlControls, ScrollBarArrowsStepByTheLineAndStopAtTheEnds) {
    open();
    ASSERT_TRUE(TrlSetScrollRange(s, "scr", 0, 20));
    ASSERT_TRUE(TrlSetScrollLine(s, "scr", 8));
    int pos = -1;
    // From 0 in steps of 8: 8, 16, and then 24, which is cut to the end of the range, 20.
    const int expected[] = {8, 16, 20};
    for (int want : expected) {
        clickOn(TrlFindControl(s, "scr_inc"), 8, 8);
        TrlGetScrollInfo(s, "scr", nullptr, nullptr, &pos);
        EXPECT_EQ(pos, want);
    }
    clickOn(TrlFindControl(s, "scr_dec"), 8, 8);
    TrlGetScrollInfo(s, "scr", nullptr, nullptr, &pos);
    // The step back starts from the clamped 20, not from 24, so it gives 12.
    EXPECT_EQ(pos, 12);
    // A step below 1 counts as 1; a name that is no scroll bar is refused.
    ASSERT_TRUE(TrlSetScrollLine(s, "scr", 0));
    clickOn(TrlFindControl(s, "scr_dec"), 8, 8);
    TrlGetScrollInfo(s, "scr", nullptr, nullptr, &pos);
    EXPECT_EQ(pos, 11);
    EXPECT_EQ(TrlSetScrollLine(s, "no_such_bar", 4), 0);
}

TEST_F(TrlControls, ScrollBarsStepPageAndTrackWithTheirNotices) {
    table.add("trl_all", "scr", TRLN_SCROLLING);
    table.add("trl_all", "scr", TRLN_SCROLLED);
    open();
    ASSERT_TRUE(TrlSetScrollRange(s, "scr", 0, 20));
    ASSERT_TRUE(TrlSetScrollPage(s, "scr", 5));
    EXPECT_EQ(TrlGetScrollPage(s, "scr"), 5);
    // No line step has been set here, so the arrow moves by 1.
    clickOn(TrlFindControl(s, "scr_inc"), 8, 8);
    int pos = -1;
    TrlGetScrollInfo(s, "scr", nullptr, nullptr, &pos);
    EXPECT_EQ(pos, 1);
    // One click on an arrow gives two notices: TRLN_SCROLLING with the new position, then
    // TRLN_SCROLLED.
    ASSERT_EQ(seen().size(), 2u);
    EXPECT_EQ(seen()[0].code, UINT(TRLN_SCROLLING));
    EXPECT_EQ(seen()[0].l, 1);
    EXPECT_EQ(seen()[1].code, UINT(TRLN_SCROLLED));
    EXPECT_EQ(seen()[1].name, "scr");
    // A press on the track below the thumb pages down.
    HWND track = TrlFindControl(s, "scr");
    clickOn(track, 8, 120);
    TrlGetScrollInfo(s, "scr", nullptr, nullptr, &pos);
    // The page of 5 is added to the position: 1 + 5 = 6.
    EXPECT_EQ(pos, 6);
    clickOn(TrlFindControl(s, "scr_dec"), 8, 8);
    TrlGetScrollInfo(s, "scr", nullptr, nullptr, &pos);
    EXPECT_EQ(pos, 5);

    // Dragging the thumb: 3074 while it moves (tracking on), 3075 at the release.
    TrlSetScrollPos(s, "scr", 0);
    TrlSetScrollTracking(s, "scr", 1);
    // Clearing after the position has been set makes the first entry below the first one of the
    // drag.
    seen().clear();
    HWND thumb = TrlFindControl(s, "scr_slider");
    RECT tr;
    GetClientRect(track, &tr);
    POINT grab = at(thumb, 8, 5);
    hl::mouseMove(grab.x, grab.y);
    hl::mouseDown();
    pump();
    // Half of the track's length less 20 pixels must give 10, the middle of the range 0 to 20.
    hl::mouseMove(grab.x, grab.y + (tr.bottom - 20) / 2);
    pump();
    // This goes beyond the thumb's last place, so the position must stop at 20.
    hl::mouseMove(grab.x, grab.y + tr.bottom);
    pump();
    hl::mouseUp();
    pump();
    // The least that can arrive is one TRLN_SCROLLING for each of the two moves and one
    // TRLN_SCROLLED for the release.
    ASSERT_GE(seen().size(), 3u);
    EXPECT_EQ(seen()[0].code, UINT(TRLN_SCROLLING));
    EXPECT_EQ(seen()[0].l, 10);
    EXPECT_EQ(seen().back().code, UINT(TRLN_SCROLLED));
    EXPECT_EQ(seen().back().l, 20);
    RECT thumbRect;
    GetWindowRect(thumb, &thumbRect);
    POINT trackBottom = at(track, 0, tr.bottom);
    EXPECT_EQ(thumbRect.bottom, trackBottom.y) << "the thumb sits at the end";
    // Steps stop at the ends.
    clickOn(TrlFindControl(s, "scr_inc"), 8, 8);
    TrlGetScrollInfo(s, "scr", nullptr, nullptr, &pos);
    EXPECT_EQ(pos, 20);
}

TEST_F(TrlControls, ControlsMadeAtRunTimeBehaveLikeLaidOutOnes) {
    table.add("trl_all", "late", TRLN_CHECKED);
    table.add("trl_all", "ra", TRLN_RADIO);
    table.add("trl_all", "rb", TRLN_RADIO);
    open();
    // The style holds WS_CHILD and WS_CLIPSIBLINGS but not WS_VISIBLE, so the control starts
    // hidden. The four numbers are left, top, right and bottom.
    HWND late = TrlCreateControl(TRL_CHECKBOX, "late", s, 0x44000000, 200, 220, 260, 240);
    ASSERT_NE(late, nullptr);
    EXPECT_FALSE(IsWindowVisible(late)) << "the caller shows it";
    ShowWindow(late, SW_SHOW);
    EXPECT_EQ(TrlFindControl(s, "late"), late);
    RECT r;
    TrlGetControlRect(s, "late", &r);
    EXPECT_EQ(r.left, 200);
    clickOn(late, 5, 5);
    EXPECT_EQ(last(TRLN_CHECKED)->l, 1);
    HWND ra = TrlCreateControl(TRL_RADIO, "ra", s, WS_CHILD | WS_VISIBLE, 270, 220, 300, 240);
    HWND rb = TrlCreateControl(TRL_RADIO, "rb", s, WS_CHILD | WS_VISIBLE, 300, 220, 330, 240);
    // The two radios exclude each other through this grouping; without it the click on rb would
    // have no reason to clear ra.
    ASSERT_TRUE(TrlAddRadioToGroup(s, "ra", "rb"));
    TrlCheckRadio(s, "ra");
    clickOn(rb, 5, 5);
    EXPECT_EQ(TrlIsRadioChecked(s, "ra"), 0);
    EXPECT_EQ(TrlIsRadioChecked(s, "rb"), 1);
    EXPECT_EQ(TrlIsRadioChecked(s, "r1") + TrlIsRadioChecked(s, "r2"), 0) << "other groups are untouched";
    (void)ra;
}

// Pixels of a window's rectangle that are exactly one colour.
static int pixelsOf(HWND w, const RECT& r, COLORREF colour) {
    int n = 0;
    // The right and bottom edges are not included. Blended pixels at the edge of a letter do not
    // match exactly, so callers ask for more than zero and not for a fixed count.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += pixelOf(w, x, y) == colour;
    return n;
}

TEST_F(TrlControls, CaptionColoursFollowTheStateAndFallBackAsTheImagesDo) {
    table.add("trl_all", "tinted", TRLN_RADIO);
    open();
    HWND b = TrlCreateControl(TRL_RADIO, "tinted", s, WS_CHILD | WS_VISIBLE, 200, 200, 320, 230);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(TrlSetControlText(s, "tinted", "MMMM"));
    TrlSetCaptionStyle(s, "tinted", 1);
    const COLORREF normal = rgb(0x3C, 0x49, 0x92), over = rgb(0x38, 0x38, 0xBC), checked = rgb(0xFF, 0x00, 0x00);
    // States 0, 1 and 4 are normal, under the pointer and checked. The others get no colour, so
    // they must fall back.
    ASSERT_TRUE(TrlSetCaptionColor(s, "tinted", 0, normal));
    ASSERT_TRUE(TrlSetCaptionColor(s, "tinted", 1, over));
    ASSERT_TRUE(TrlSetCaptionColor(s, "tinted", 4, checked));
    EXPECT_FALSE(TrlSetCaptionColor(s, "tinted", 6, normal)) << "no such state";
    EXPECT_FALSE(TrlSetCaptionColor(s, "nothing", 0, normal));
    const RECT all{0, 0, 120, 30};
    // Moves the pointer off the control, which would otherwise be drawn in its pointer colour.
    hl::mouseMove(10, 10);
    pump();
    EXPECT_GT(pixelsOf(b, all, normal), 0);
    EXPECT_EQ(pixelsOf(b, all, over), 0);
    // Under the pointer.
    POINT p = at(b, 60, 15);
    hl::mouseMove(p.x, p.y);
    pump();
    EXPECT_GT(pixelsOf(b, all, over), 0);
    EXPECT_EQ(pixelsOf(b, all, normal), 0);
    // Checked, and checked under the pointer (no colour of its own: the checked one).
    TrlCheckRadio(s, "tinted");
    pump();
    EXPECT_GT(pixelsOf(b, all, checked), 0);
    EXPECT_EQ(pixelsOf(b, all, over), 0);
    // Forgotten: the skin's default ink again.
    hl::mouseMove(10, 10);
    TrlSetCaptionColor(s, "tinted", 4, CLR_INVALID);
    // The radio is still checked. State 0 is cleared as well, so that neither colour is left to
    // fall back on and the default ink must show.
    TrlSetCaptionColor(s, "tinted", 0, CLR_INVALID);
    pump();
    EXPECT_EQ(pixelsOf(b, all, checked) + pixelsOf(b, all, normal), 0);
    EXPECT_GT(pixelsOf(b, all, rgb(0x43, 0x43, 0x43)), 0);
}

TEST_F(TrlControls, ScreenHookSeesMessagesFirstAndCanConsumeThem) {
    table.add("trl_all", "cancel", TRLN_CLICKED);
    open();
    // Static, because a lambda that captures nothing cannot reach a local variable of the test;
    // cleared since it outlives one run.
    static std::vector<UINT> keys;
    keys.clear();
    TrlSetScreenHook("trl_all", [](HWND, UINT msg, WPARAM w, LPARAM, void* ctx) -> int {
        if (msg == WM_KEYDOWN) {
            keys.push_back(UINT(w));
            // Answering 1 consumes the message, 0 lets it go on. Testing ctx also proves that the
            // pointer given at registration reaches the hook.
            return w == VK_ESCAPE && ctx ? 1 : 0;
        }
        return 0;
    }, reinterpret_cast<void*>(1));
    SetFocus(TrlFindControl(s, "chk"));
    key(VK_F1);
    key(VK_ESCAPE);
    EXPECT_EQ(keys, (std::vector<UINT>{VK_F1, VK_ESCAPE})) << "keys the control does not use reach the hook";
    // Without the hook Escape would press cancel, as the tab order test shows.
    EXPECT_EQ(countOf(TRLN_CLICKED, "cancel"), 0) << "the hook consumed Escape";
}
