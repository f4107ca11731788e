// The screen set's routing between the main screen and the dialog screens,
// the frame's first paints and the identity handed to the acquisition.
#include "ShellFixture.h"

#include "BrowserFrame.h"
#include "BrowserIds.h"
#include "BrowserScreenSet.h"
#include "BrowserSettings.h"
#include "BrowserTwainIdentity.h"
#include "commons/SharedObjectIds.h"
#include "slide_show/TwainAcquire.h"
#include "support/ModuleShell.h"
#include "trellui/TrelluiDriver.h"

#include <algorithm>
#include <cstring>

namespace shell_test {

namespace {

using namespace browser;

// Returns an int so that the result compares with plain numbers without a cast at each use.
int count(const std::vector<UINT>& messages, UINT message) {
    return static_cast<int>(std::count(messages.begin(), messages.end(), message));
}

}  // namespace

using ScreenSetTest = ShellFixture;

// The point of a press is given relative to the screen it happened on, so the set moves it by the
// distance between the two windows. With the other screen at 300,200 and the active one at 50,80,
// the point 10,20 would arrive as 260,140.
TEST_F(ScreenSetTest, PointerNoticesFromAnotherScreenArriveInTheActiveScreensCoordinates) {
    UseRecordingScreens();
    Activate();
    HWND active = ScreenSet().GetActiveWindow();
    ASSERT_NE(active, nullptr);
    // Another skin's screen, a pop-up at a place of its own.
    std::string dir = TRL_TEST_SKIN_DIR;
    ASSERT_EQ(TrlLoadSkin(nullptr, 0, (dir + "/udf_Test.ui").c_str(), (dir + "/img_Test.ui").c_str(), ""), 1);
    HWND other = TrlCreateScreen((dir + "/udf_Test.ui").c_str(), nullptr, WS_POPUP, "trl_all", 300, 200, 0);
    ASSERT_NE(other, nullptr);
    // The known place keeps the pop-up apart from the active screen, so a point passed on without
    // conversion would normally differ from the expected one.
    MoveWindow(other, 300, 200, 100, 100, FALSE);
    RECT a = {}, b = {};
    GetWindowRect(active, &a);
    GetWindowRect(other, &b);

    RecordedScreen(0)->notices.clear();
    ScreenSet().OnSkinNotify(nullptr, TRLN_LBUTTONDOWN, reinterpret_cast<WPARAM>("trl_all"), MAKELPARAM(10, 20));
    ASSERT_EQ(RecordedScreen(0)->notices.size(), 1u);
    LPARAM point = RecordedScreen(0)->notices[0].lParam;
    // LOWORD and HIWORD give unsigned values, but a converted point can be negative when the other
    // screen lies further left or higher. The cast brings a stored 65531 back to -5.
    EXPECT_EQ(static_cast<int16_t>(LOWORD(point)), 10 + b.left - a.left);
    EXPECT_EQ(static_cast<int16_t>(HIWORD(point)), 20 + b.top - a.top);

    // A right press named for another screen is not the active screen's business.
    RecordedScreen(0)->notices.clear();
    ScreenSet().SwitchTo(0, 0);
    // A paint notice named for the other screen is dropped, unlike the button press above, which
    // is converted and passed on.
    ScreenSet().OnSkinNotify(nullptr, TRLN_PAINT, reinterpret_cast<WPARAM>("trl_all"), 0);
    EXPECT_TRUE(RecordedScreen(0)->notices.empty());
    DestroyWindow(other);
}

// While the dialog in slot 8 is active, messages meant for the main screen still go to slot 0 and
// the others go to the dialog. Switching back to slot 0 closes the dialog's slot.
TEST_F(ScreenSetTest, MainScreenMessagesReachSlotZeroUnderADialog) {
    UseRecordingScreens();
    Activate();
    BrowserScreenSet& set = ScreenSet();
    set.OpenScreen(8, Browser()->Frame());
    RecordingScreen* dialog = RecordedScreen(8);
    // Opening the slot again re-attaches the same object to the new window.
    set.OpenScreen(8, main_);
    EXPECT_EQ(RecordedScreen(8), dialog);
    EXPECT_EQ(dialog->attached, std::vector<HWND>({Browser()->Frame(), main_}));
    // The result tells whether the active screen changed: 1 for the real switch, 0 when the slot
    // is active already.
    EXPECT_EQ(set.SwitchTo(8, 0), 1);
    EXPECT_EQ(set.SwitchTo(8, 0), 0);

    for (UINT message : {kMsgNewCurrentFolder, kMsgViewsChanged, kMsgBackgroundRequest, kMsgShowPhoto + 1})
        set.OnWindowMessage(Browser()->Frame(), message, 0, 0);
    EXPECT_EQ(count(RecordedScreen(0)->messages, kMsgBackgroundRequest), 1);
    EXPECT_EQ(count(RecordedScreen(0)->messages, kMsgNewCurrentFolder), 1);
    EXPECT_EQ(count(dialog->messages, kMsgBackgroundRequest), 0);
    EXPECT_EQ(count(dialog->messages, kMsgShowPhoto + 1), 1);

    // Index -1 stands for the active screen, which is the dialog at this point. Indexes outside
    // the slots, such as 11 and -2, give null.
    struct Case {
        int index;
        SkinScreen* expected;
    } cases[] = {{11, nullptr}, {-2, nullptr}, {-1, dialog}, {8, dialog}, {0, RecordedScreen(0)}};
    for (const Case& c : cases)
        EXPECT_EQ(set.GetScreen(c.index), c.expected) << c.index;

    // Back to the main screen: the dialog is asked to close, deleted and its slot emptied.
    EXPECT_EQ(set.SwitchTo(0, 0), 1);
    EXPECT_EQ(set.GetScreen(8), nullptr);
    EXPECT_EQ(set.ActiveIndex(), 0);
}

TEST_F(ScreenSetTest, WithoutAnActiveScreenNothingIsDelivered) {
    // A set of its own in which no screen was ever opened, separate from the one the module uses.
    // Frame messages and skin notices are answered 1 here, window messages 0.
    BrowserScreenSet set;
    EXPECT_EQ(set.OnFrameMessage(nullptr, WM_SIZE, 0, 0), 1);
    EXPECT_EQ(set.OnSkinNotify(nullptr, TRLN_CLICKED, 0, 0), 1);
    EXPECT_EQ(set.OnWindowMessage(nullptr, kMsgBackgroundRequest, 0, 0), 0);
    EXPECT_EQ(set.GetActiveWindow(), nullptr);
}

// The two start settings are opposites in each round, so either the wizard or the last folder is
// due. Three paints follow, and the counts show that the action happens at one of them and is not
// repeated.
TEST_F(ScreenSetTest, TheFirstPaintRunsTheWizardOrOpensTheLastFolderOnce) {
    for (int wizard : {1, 0}) {
        UseRecordingScreens();
        std::vector<std::string> dialogs;
        // Stands in for the modal loop and ends the dialog at once with 0; a real loop would wait
        // for a user who is not there.
        lh::trellui::setModalLoopHook([&](HWND, const char* name) {
            dialogs.emplace_back(name);
            TrlEndDialogWith(name, 0);
        });
        Settings().showWizard = wizard;
        Settings().wizardAtFirstPaint = wizard;
        Settings().openLastFolderAtFirstPaint = 1 - wizard;
        Activate();
        HWND frame = Browser()->Frame();
        ASSERT_NE(frame, nullptr);
        for (int paint = 0; paint < 3; ++paint) {
            // UpdateWindow sends a paint message just when part of the window is invalid, so each
            // round has to invalidate it first.
            InvalidateRect(frame, nullptr, FALSE);
            UpdateWindow(frame);
            Pump();
        }
        // Every modal skin screen claims the command range first: the module
        // window's creation does, and the wizard once more.
        int claims = 0;
        // Each matching call adds one, because the joined conditions yield true or false. Reads of
        // the value and other keys are not counted.
        for (const Call& call : Fake(SOBJID_PTRSHAREOBJ)->calls)
            claims += call.message == IFM_SHAREDVALUE && call.subCode == SVS_SET && call.w == kKeyCommandRangeOwner;
        EXPECT_EQ(claims, wizard ? 2 : 1) << wizard;
        EXPECT_EQ(count(RecordedScreen(0)->messages, kMsgOpenFolder), wizard ? 0 : 1) << wizard;
        EXPECT_EQ(Settings().wizardAtFirstPaint, 0);
        EXPECT_EQ(dialogs, wizard ? std::vector<std::string>{kScreenWizard} : std::vector<std::string>{}) << wizard;
        // The hook holds a reference to this round's dialogs list, so it has to be removed before
        // the list goes out of scope.
        lh::trellui::setModalLoopHook(nullptr);
        // Gives the second round a fresh host. The test framework runs SetUp before the body and
        // TearDown after it, so calling them in this order keeps the pairs complete.
        TearDown();
        SetUp();
    }
}

TEST_F(ScreenSetTest, TheModuleWindowHandsTheBrowsersIdentityToTheAcquisition) {
    Activate();
    const TW_IDENTITY* id = TwainCurrentIdentity();
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(static_cast<long>(id->Id), 0);
    EXPECT_EQ(static_cast<long>(id->Version.MajorNum), 1);
    EXPECT_EQ(static_cast<long>(id->Version.MinorNum), 703);
    EXPECT_EQ(static_cast<long>(id->Version.Language), 13);
    EXPECT_EQ(static_cast<long>(id->Version.Country), 1);
    EXPECT_EQ(static_cast<long>(id->ProtocolMajor), 1);
    EXPECT_EQ(static_cast<long>(id->ProtocolMinor), 7);
    EXPECT_EQ(static_cast<long>(id->SupportedGroups), 3);
    char name[MAX_PATH] = "";
    ResLibrary::LoadString(kStrProductName, name, MAX_PATH);
    // A TW_STR32 field has 34 bytes, so 33 characters of the product name fit beside the closing
    // zero and a longer name is cut there.
    std::string expected = std::string(name).substr(0, 33);
    ASSERT_FALSE(expected.empty());
    // The same name fills all four text fields. The length is limited to the field's size so that
    // reading stops inside it even without a closing zero.
    for (const char* field : {id->Version.Info, id->Manufacturer, id->ProductFamily, id->ProductName})
        EXPECT_EQ(std::string(field, strnlen(field, sizeof(TW_STR32))), expected);
}

TEST_F(ScreenSetTest, TheFrameCoversTheWorkAreaWithTheMainScreen) {
    Activate();
    HWND frame = Browser()->Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(GetParent(frame), director_->GetWorkWnd());
    RECT work = {}, frameRect = {}, screen = {};
    GetClientRect(director_->GetWorkWnd(), &work);
    GetWindowRect(frame, &frameRect);
    // On each axis the larger of the work area and the minimum counts: a work area of 1000x400
    // gives a frame of 1000x471.
    EXPECT_EQ(frameRect.right - frameRect.left, std::max<LONG>(work.right, 640));
    EXPECT_EQ(frameRect.bottom - frameRect.top, std::max<LONG>(work.bottom, 471));
    HWND main = TrlFindScreen(kScreenMain);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(GetParent(main), frame);
    GetWindowRect(main, &screen);
    EXPECT_EQ(screen.right - screen.left, frameRect.right - frameRect.left);
    for (const char* control : {"treeviewwnd", "thumbarea", "treeseparator", "controlpanel", "statuswnd", "w_0",
                                "title_wnd", "hideleft", "hideright", "thumbbig", "thumbsmall", "thumbscrollv",
                                "thumbscrollh", "scrollshowmode", "subfolder", ""})
        EXPECT_NE(TrlFindControl(main, control), nullptr) << '"' << control << '"';
}

TEST_F(ScreenSetTest, AFailedFrameCreationCanBeRetried) {
    // The class from an earlier attempt (or test) is there already: creation still succeeds.
    Activate();
    EXPECT_NE(Browser()->Frame(), nullptr);
    // Activation has registered the window class and skin by now, so this second call meets them
    // both and must still report success, or a later attempt to create the frame would be given
    // up.
    EXPECT_EQ(RegisterFrameClassAndSkin(ModuleInstance()), 1);
}

}  // namespace shell_test

namespace shell_test {

// The frame sorts messages by number: 2100 reaches the active dialog as a message, 3100 reaches it
// as a notice with the number as its code, and 1600 and 2600 are dropped.
TEST_F(ScreenSetTest, TheFrameRoutesByRangeAndLooksAgainWhenAVolumeComes) {
    UseRecordingScreens();
    Activate();
    HWND frame = Browser()->Frame();
    BrowserScreenSet& set = ScreenSet();
    // The disc-writing dialog is open over the frame.
    set.OpenScreen(6, frame);
    set.SwitchTo(6, 0);
    RecordingScreen* write = RecordedScreen(6);
    ASSERT_NE(write, nullptr);
    for (UINT message : {1600u, 2600u, 2100u, 3100u})
        SendMessageA(frame, message, 0, 0);
    EXPECT_EQ(write->messages, std::vector<UINT>({2100}));  // 1524..2023 and 2524..3023 go nowhere
    ASSERT_EQ(write->notices.size(), 1u);
    EXPECT_EQ(write->notices[0].code, 3100u);

    struct Case {
        WPARAM event;
        DWORD deviceType;
        int scans;  // 2095 the dialog sees
    } cases[] = {
        {DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, 2},         // first to the dialog, then through the frame
        {DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_VOLUME, 1},  // only through the frame
        {DBT_DEVICEARRIVAL, DBT_DEVTYP_PORT, 1},           // the dialog's own look; no tree refresh
        {DBT_DEVICEQUERYREMOVE, DBT_DEVTYP_VOLUME, 0},
    };
    for (const Case& c : cases) {
        write->messages.clear();
        // The same volume record serves the port case too, where just the type field differs. In
        // the unit mask bit 0 is drive A, so bit 6 is drive G.
        DEV_BROADCAST_VOLUME volume = {sizeof volume, c.deviceType, 0, 1u << 6, 0};
        // SendMessage returns after the frame has handled the change, so the scans can be counted
        // right away.
        SendMessageA(frame, WM_DEVICECHANGE, c.event, reinterpret_cast<LPARAM>(&volume));
        EXPECT_EQ(std::count(write->messages.begin(), write->messages.end(), kMsgDeviceScan), c.scans)
            << c.event << " " << c.deviceType;
        // A device change must not close the dialog or bring the main screen forward, whichever
        // event it was.
        EXPECT_EQ(set.ActiveIndex(), 6);
    }
}

}  // namespace shell_test
