// The panel window in a test host without the panes' skin: its commands, and
// that nothing it does ends the host's message loop.
#include "GlanceFixture.h"

#include "GlanceIds.h"
#include "GlancePanel.h"

namespace glance_test {

namespace {

using namespace glance;

bool quitPosted() {
    MSG msg;
    return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

}  // namespace

using PanelTest = GlanceFixture;

TEST_F(PanelTest, ClosingHidesThePanelAndTellsTheModule) {
    Activate(module_);
    AttachAt({0, 0, 200, 400});
    Send(kShow);
    HWND panel = PanelWindow();
    ASSERT_TRUE(IsWindowVisible(panel));
    for (int command : {kCmdAlbumClose, kCmdTreeClose}) {
        SCOPED_TRACE(command);
        Send(kShow);
        module_->calls.clear();
        SendMessageA(panel, WM_COMMAND, command, 0);
        EXPECT_FALSE(IsWindowVisible(panel));
        int visible = -1;
        SendPtr(kIsVisible, &visible);
        EXPECT_EQ(visible, 0);
        ASSERT_EQ(module_->calls.size(), 1u);
        EXPECT_EQ(module_->calls[0].message, kModuleNotice);
        EXPECT_EQ(module_->calls[0].subCode, kNoticePanelClosed);
    }
}

TEST_F(PanelTest, AutoHideTogglesAndTellsTheWorkWindow) {
    Activate(module_);
    AttachAt({0, 0, 200, 400});
    std::vector<Seen>& work = Record(director_->GetWorkWnd());
    SendMessageA(PanelWindow(), WM_COMMAND, kCmdAutoHide, 0);
    SendMessageA(PanelWindow(), WM_COMMAND, kCmdAutoHide, 0);
    auto told = Only(work, kMsgAutoHideChanged);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].wParam, 1u);
    EXPECT_EQ(told[1].wParam, 0u);
}

TEST_F(PanelTest, ClickingTheShownPanesTabDoesNothing) {
    Activate(module_);
    AttachAt({0, 0, 200, 400});
    std::vector<Seen>& seen = Record(PanelWindow());
    SendMessageA(PanelWindow(), WM_COMMAND, kCmdMiniAlbum, 0);
    EXPECT_EQ(CurrentPane(), 0);
    EXPECT_TRUE(Only(seen, kMsgPaneShown).empty());
}

TEST_F(PanelTest, AFailedPaneOrClosedPanelLeavesTheHostRunning) {
    // Without the panes' skin no pane window can be made.
    Activate(module_);
    AttachAt({0, 0, 200, 400});
    HWND panel = PanelWindow();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(CurrentPaneWindow(), nullptr);
    EXPECT_FALSE(IsWindowVisible(panel));
    Pump();
    EXPECT_FALSE(quitPosted());

    SendMessageA(panel, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(panel));
    DestroyWindow(panel);
    EXPECT_FALSE(quitPosted());
    EXPECT_EQ(PanelWindow(), nullptr);
}

TEST_F(PanelTest, MainWindowMessagesReachThePanelAndAreNeverConsumed) {
    Activate(module_);
    MSG record = {};
    record.hwnd = main_;
    record.message = WM_SETTINGCHANGE;
    long deliver = static_cast<long>(reinterpret_cast<intptr_t>(&record));
    EXPECT_EQ(Send(0x80000002u, 0, 1, deliver), IFR_NOTHANDLED);  // no panel yet
    AttachAt({0, 0, 200, 400});
    std::vector<Seen>& seen = Record(PanelWindow());
    record.message = WM_USER + 1;
    record.wParam = 1;
    record.lParam = 1;
    EXPECT_EQ(Send(0x80000002u, 0, 2, deliver), IFR_NOTHANDLED);
    EXPECT_TRUE(Only(seen, kMsgRebuildImages).empty());  // pass 2 leaves the skin alone
    EXPECT_EQ(Send(0x80000002u, 0, 1, deliver), IFR_NOTHANDLED);
    ASSERT_EQ(Only(seen, kMsgRebuildImages).size(), 1u);
    EXPECT_EQ(Only(seen, kMsgRebuildImages)[0].wParam, 1u);
}

}  // namespace glance_test
