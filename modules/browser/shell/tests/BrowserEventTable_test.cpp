// The skin event table: its rows, what its handlers do to the screen set, the
// dialog flow the skinned-UI library drives through it, and that the skin
// layout has every control the table names.
#include "ShellFixture.h"

#include "BrowserEventTable.h"
#include "BrowserFrame.h"
#include "BrowserIds.h"
#include "BrowserScreenSet.h"
#include "trellui/TrelluiDriver.h"

#include <cstring>
#include <set>
#include <string>

namespace shell_test {

namespace {

using namespace browser;

// Answers the first row whose screen, control and code all match, or null. Names are compared with
// their case, and an empty control finds a row of the screen itself.
const TrlEventRow* findRow(const char* screen, const char* control, UINT code) {
    const TrlEventRow* table = BrowserEventTable();
    for (int i = 0; i < kRowsInEventTable; ++i)
        if (!std::strcmp(table[i].screen, screen) && !std::strcmp(table[i].control, control) && table[i].code == code)
            return &table[i];
    return nullptr;
}

// Compares the bytes of the whole row, so a row with an empty screen name but a handler or code
// left in it does not count as zero.
bool isZero(const TrlEventRow& row) {
    static const TrlEventRow zero{};
    return std::memcmp(&row, &zero, sizeof row) == 0;
}

}  // namespace

TEST(EventTableRows, HoldTheUsedRowsThenZeroRows) {
    const TrlEventRow* table = BrowserEventTable();
    std::set<std::string> screens;
    int screenLevel = 0, controlRows = 0;
    for (int i = 0; i < kRowsInEventTable; ++i) {
        const TrlEventRow& row = table[i];
        if (i >= kUsedRowsInEventTable) {
            EXPECT_TRUE(isZero(row)) << "row " << i;
            continue;
        }
        EXPECT_NE(row.screen[0], '\0') << "row " << i;
        EXPECT_NE(row.handler, nullptr) << "row " << i;
        // A set, because a screen has many rows and is to be counted once. The next statement
        // counts each used row as either a control row or, when its control name is empty, a
        // screen row.
        screens.insert(row.screen);
        (row.control[0] ? controlRows : screenLevel) += 1;
        // The dialog command notice may appear in rows of the audio screen only.
        if (row.code == kNoticeDialogCommand) {
            EXPECT_STREQ(row.screen, kScreenAudio);
        }
    }
    // Each used row falls into one of the two groups, so 87 + 124 = 211 is also the number of used
    // rows. A row added to the table changes one of these totals.
    EXPECT_EQ(screens.size(), 25u);
    EXPECT_EQ(screenLevel, 87);
    EXPECT_EQ(controlRows, 124);
    // Names are matched exactly: the two label edits are two rows.
    EXPECT_NE(findRow(kScreenWrite, "edt_cdLabel", TRLN_EDITCHANGED), nullptr);
    EXPECT_NE(findRow(kScreenWriteCd, "edt_cdlabel", TRLN_EDITCHANGED), nullptr);
    EXPECT_EQ(findRow(kScreenWrite, "edt_cdlabel", TRLN_EDITCHANGED), nullptr);
}

TEST(EventTableRows, AnswersWithoutTheScreenSet) {
    // Rows whose handler answers by itself, whatever the set holds.
    struct Case {
        const char* screen;
        const char* control;
        UINT code;
        int answer;
    } cases[] = {
        {kScreenAudio, "", kNoticeDialogCommand, 0},
        {kScreenProgress, "", TRLN_NOTICE, 1},
        {kScreenFind, "", TRLN_NOTICE, 1},
        {kScreenAcquireOption, "", TRLN_DESTROYED, 1},
        {kScreenWrite, "edt_cdLabel", TRLN_EDITCHANGED, 1},
        {kScreenMain, "scrollshowmode", TRLN_CHECKED, 1},
    };
    for (const Case& c : cases) {
        const TrlEventRow* row = findRow(c.screen, c.control, c.code);
        ASSERT_NE(row, nullptr) << c.screen << " " << c.control;
        // The expected answers are 0 or 1, so a handler that merely returned one of its
        // parameters, 5 or 6, would fail.
        EXPECT_EQ(row->handler(5, 6), c.answer) << c.screen << " " << c.control << " " << c.code;
    }
}

using EventTableTest = ShellFixture;

TEST_F(EventTableTest, ControlRowsSendTheirCommandsToTheirSlots) {
    // Comes before Activate so that the main screen in slot 0 is already a recording one.
    UseRecordingScreens();
    Activate();
    BrowserScreenSet& set = ScreenSet();
    // Slots 6 and 8 need a screen of their own, or the commands sent to them would have nowhere to
    // be recorded.
    for (int slot : {6, 8})
        set.OpenScreen(slot, Browser()->Frame());
    set.SwitchTo(8, 0);  // the progress dialog is the active screen
    // The find screen's b_find is the one case whose wParam of 42 is replaced, by 0; the lParam of
    // 43 arrives unchanged in all of them. The page buttons expect slot 8 only because it was made
    // active above.
    struct Case {
        const char* screen;
        const char* control;
        UINT code;
        int slot;
        int command;
        WPARAM wParam;  // what reaches the screen when 42 came
    } cases[] = {
        {kScreenWrite, "close", TRLN_CLICKED, 6, 2, 42},
        {kScreenWrite, "b_writer", TRLN_CLICKED, 6, 6, 42},
        {kScreenWrite, "b_cancel", TRLN_CLICKED, 6, 7, 42},
        {kScreenWriteCd, "close", TRLN_CLICKED, 6, 2, 42},
        {kScreenWriteCd, "ok", TRLN_CLICKED, 6, 6, 42},
        {kScreenWriteCd, "cancel", TRLN_CLICKED, 6, 7, 42},
        {kScreenProgress, "close", TRLN_CLICKED, 8, 7, 42},
        {kScreenProgress, "cancel", TRLN_CLICKED, 8, 7, 42},
        {kScreenFind, "b_find", TRLN_CLICKED, 0, 607, 0},
        {kScreenFind, "b_savealbum", TRLN_CLICKED, 0, 615, 42},
        {kScreenSortOption, "b_find", TRLN_CHECKED, 0, 601, 42},
        {kScreenSort, "r_data", TRLN_RADIO, 0, 605, 42},
        {kScreenMain, "subfolder", TRLN_CHECKED, 0, 103, 42},
        {kScreenToolbar, "rotate90ccw", TRLN_CLICKED, 0, 305, 42},
        {kScreenAcquireOption, "b_autohide", TRLN_CHECKED, 0, 1001, 42},
        // The strip's page buttons go to whichever screen is active.
        {kScreenFileList, "previouthumb", TRLN_CLICKED, 8, 400, 42},
        {kScreenFileList, "nextthumb", TRLN_CLICKED, 8, 401, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " " + c.control);
        const TrlEventRow* row = findRow(c.screen, c.control, c.code);
        ASSERT_NE(row, nullptr);
        // Whatever opening the screens or the case before left behind must not count for this row.
        for (int slot : {0, 6, 8})
            RecordedScreen(slot)->commands.clear();
        row->handler(42, 43);
        for (int slot : {0, 6, 8}) {
            const auto& commands = RecordedScreen(slot)->commands;
            // The two other slots must stay empty, which shows that the command went to one screen
            // and was not broadcast.
            if (slot != c.slot) {
                EXPECT_TRUE(commands.empty()) << "slot " << slot;
                continue;
            }
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(commands[0].command, c.command);
            EXPECT_EQ(commands[0].wParam, c.wParam);
            EXPECT_EQ(commands[0].lParam, 43);
        }
    }
}

TEST_F(EventTableTest, OnlyTheMainScreensNoticeIsBroadcast) {
    UseRecordingScreens();
    Activate();
    ScreenSet().OpenScreen(8, Browser()->Frame());
    // Drops the notices that may have come while the screens were opened, so that the counts below
    // start from zero.
    RecordedScreen(0)->screenNotices.clear();
    // The progress screen's handler answers 1 without telling a screen, although slot 8 is open;
    // the main screen's handler below reaches slots 0 and 8 alike.
    EXPECT_EQ(findRow(kScreenProgress, "", TRLN_NOTICE)->handler(1, 2), 1);
    EXPECT_TRUE(RecordedScreen(0)->screenNotices.empty());
    findRow(kScreenMain, "", TRLN_NOTICE)->handler(1, 2);
    for (int slot : {0, 8}) {
        ASSERT_EQ(RecordedScreen(slot)->screenNotices.size(), 1u) << slot;
        EXPECT_EQ(RecordedScreen(slot)->screenNotices[0], std::make_pair(WPARAM(1), LPARAM(2)));
    }
}

TEST_F(EventTableTest, NotifyRowsReachTheActiveScreenWithTheirCode) {
    UseRecordingScreens();
    Activate();
    RecordedScreen(0)->notices.clear();
    // These rows belong to the toolbar and the write screen, yet both notices land in slot 0, the
    // active one. A handler gets only wParam and lParam, so the code that arrives must come from
    // the row's own handler.
    findRow(kScreenToolbar, "scr_zoom", TRLN_SCROLLED)->handler(7, 8);
    findRow(kScreenWrite, "cmb_writer", TRLN_COMBOCHANGED)->handler(9, 10);
    const auto& notices = RecordedScreen(0)->notices;
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].code, static_cast<UINT>(TRLN_SCROLLED));
    EXPECT_EQ(notices[0].lParam, 8);
    EXPECT_EQ(notices[1].code, static_cast<UINT>(TRLN_COMBOCHANGED));
}

TEST_F(EventTableTest, RunningTheProgressDialogOpensSlotEightAndReturnsToTheMainScreen) {
    Activate();
    ASSERT_NE(ScreenSet().GetScreen(0), nullptr);
    bool ran = false;
    // Runs in the dialog's modal loop, the only time slot 8 is filled. Ending the dialog at its
    // end lets TrlRunDialog return.
    lh::trellui::setModalLoopHook([&](HWND dialog, const char* name) {
        ran = true;
        EXPECT_STREQ(name, kScreenProgress);
        EXPECT_EQ(ScreenSet().ActiveIndex(), 8);
        SkinScreen* screen = ScreenSet().GetScreen(8);
        ASSERT_NE(screen, nullptr);
        // Until its class comes, the slot holds a plain dialog of its screen.
        EXPECT_STREQ(screen->Name(), kScreenProgress);
        EXPECT_EQ(screen->Window(), dialog);
        EXPECT_EQ(ScreenSet().GetActiveWindow(), dialog);
        TrlEndDialog(name);
    });
    RunBrowserSkinDialog();
    TrlRunDialog(g_BrowserFrame, kScreenProgress);
    lh::trellui::setModalLoopHook(nullptr);
    // Without this check a dialog whose loop was not entered would pass, since the expectations in
    // the hook would simply not run.
    EXPECT_TRUE(ran);
    EXPECT_EQ(ScreenSet().ActiveIndex(), 0);
    EXPECT_EQ(ScreenSet().GetScreen(8), nullptr);
    EXPECT_NE(ScreenSet().GetScreen(0), nullptr);
}

TEST_F(EventTableTest, TheClosingDialogIsAskedWith2521ThenDeleted) {
    UseRecordingScreens();
    Activate();
    // The hook ends the dialog at once, so the messages recorded below come from opening and
    // closing alone.
    lh::trellui::setModalLoopHook([](HWND, const char* name) { TrlEndDialog(name); });
    RunBrowserSkinDialog();
    TrlRunDialog(g_BrowserFrame, kScreenProgress);
    lh::trellui::setModalLoopHook(nullptr);
    // The screen itself is gone by now, so its name and messages are read from the record kept of
    // deleted screens. The close request must be the only message in it.
    ASSERT_EQ(DeletedScreens().size(), 1u);
    EXPECT_EQ(DeletedScreens()[0].name, kScreenProgress);
    EXPECT_EQ(DeletedScreens()[0].messages, std::vector<UINT>({kMsgCloseRequest}));
    EXPECT_EQ(RecordedScreen(8), nullptr);
    EXPECT_EQ(ScreenSet().ActiveIndex(), 0);
}

TEST_F(EventTableTest, EveryControlRowOfALaidOutScreenNamesOneOfItsControls) {
    Activate();
    const TrlEventRow* table = BrowserEventTable();
    std::set<std::string> laidOut, missing;
    for (int i = 0; i < kUsedRowsInEventTable; ++i) {
        const TrlEventRow& row = table[i];
        // A screen is handled at its first row, where the inner loop checks all its control rows;
        // its later rows are skipped here.
        if (laidOut.count(row.screen) || missing.count(row.screen))
            continue;
        // A screen that already exists is checked as it is. Others are created only for the check
        // and destroyed again, and own keeps the test from destroying windows that were there
        // before.
        HWND screen = TrlFindScreen(row.screen);
        bool own = false;
        if (!screen) {
            screen = TrlCreateScreen(BrowserLayoutPath(), nullptr, WS_POPUP, row.screen, 0, 0, 0);
            own = true;
        }
        if (!screen) {
            missing.insert(row.screen);
            continue;
        }
        laidOut.insert(row.screen);
        // Starts from row 0, so the rows of one screen need not stand together in the table.
        for (int j = 0; j < kUsedRowsInEventTable; ++j)
            if (table[j].control[0] && !std::strcmp(table[j].screen, row.screen)) {
                EXPECT_NE(TrlFindControl(screen, table[j].control), nullptr)
                    << row.screen << " has no control " << table[j].control;
            }
        if (own)
            DestroyWindow(screen);
    }
    // Compared with an empty set rather than by size, so that a failure prints the names of the
    // screens that could not be created.
    EXPECT_EQ(missing, std::set<std::string>{});
    EXPECT_EQ(laidOut.size(), 25u);
}

}  // namespace shell_test
