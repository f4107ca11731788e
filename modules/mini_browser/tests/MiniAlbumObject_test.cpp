// Object 20 in a test host: the library entry, attaching and detaching, the
// attached-only gate, the hand-over state and the tree's moves on switches.
#include "GlanceFixture.h"

#include "GlanceIds.h"
#include "GlancePanel.h"

#include <chrono>

namespace glance_test {

namespace {

using namespace glance;

// The rectangle is read in screen coordinates and mapped as two points, since mapping from a null
// window means from the screen. The result is relative to the parent's client area, the same terms
// in which child windows are created and moved, so the tests can compare it with the numbers they
// passed in.
RECT windowRectIn(HWND window, HWND parent) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

using ObjectTest = GlanceFixture;

// Compares the pointers and not just the IDs: a second GlanceAttach has to leave the first object
// in place, as a replacement would lose its attached list and window handles.
TEST_F(ObjectTest, TheLibraryRegistersObjectTwentyOnce) {
    SharedObj* first = director_->GetSharedObj(20);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetRegID(), 20);
    GlanceAttach(GetModuleHandleA(nullptr));
    EXPECT_EQ(director_->GetSharedObj(20), first);
}

// With the top at 20, a bottom of 599 stays as it is, while 600 and 700 each lose 106 and become
// 494 and 594. The first two cases lie on either side of the limit.
TEST_F(ObjectTest, TheFirstAttachPlacesThePanelAndShortensTallRectangles) {
    struct Case {
        LONG bottom;
        LONG expectedBottom;
    } cases[] = {{599, 599}, {600, 494}, {700, 594}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bottom);
        // Only a first attach places the panel, so each case needs a fresh fixture. The calls stay
        // balanced, because the framework's own SetUp ran before the loop and its TearDown follows
        // the last case.
        TearDown();
        SetUp();
        Activate(module_);
        RECT rect = {10, 20, 210, c.bottom};
        SendPtr(kAttach, &rect);
        HWND panel = PanelWindow();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(GetParent(panel), director_->GetWorkWnd());
        EXPECT_FALSE(IsWindowVisible(panel));
        RECT placed = windowRectIn(panel, director_->GetWorkWnd());
        EXPECT_TRUE(sameRect(placed, RECT{10, 20, 210, c.expectedBottom}));
        EXPECT_EQ(rect.bottom, c.expectedBottom);  // the caller's rectangle is changed too

        // A later attach of another module never moves the panel.
        Activate(browser_);
        // A bottom of 900 is tall enough to be shortened on a first attach, so finding it
        // unchanged below shows that a later attach leaves the caller's rectangle alone too.
        RECT other = {0, 0, 50, 900};
        SendPtr(kAttach, &other);
        EXPECT_EQ(PanelWindow(), panel);
        EXPECT_TRUE(sameRect(windowRectIn(panel, director_->GetWorkWnd()), placed));
        EXPECT_EQ(other.bottom, 900);
    }
}

TEST_F(ObjectTest, AttachIsCountedOncePerModuleAndDetachEndsIt) {
    Activate(module_);
    AttachAt({0, 0, 200, 400});
    AttachAt({0, 0, 200, 400});  // attached already: not listed again
    Activate(browser_);
    AttachAt({0, 0, 200, 400});
    // The list keeps the order of attaching: module_ is 5 and came first, browser_ is 1. The
    // repeated attach of 5 added no second entry.
    EXPECT_EQ(Object()->Attached(), (std::vector<long>{5, 1}));

    Activate(module_);
    int visible = -1;
    // The result tells whether the gate let the message through, 0 for answered and 1 for refused;
    // the visibility itself comes back through the pointer. Here the panel exists but was never
    // shown.
    EXPECT_EQ(SendPtr(kIsVisible, &visible), 0);
    EXPECT_EQ(visible, 0);
    Send(kDetach);
    EXPECT_EQ(Object()->Attached(), std::vector<long>{1});
    EXPECT_EQ(SendPtr(kIsVisible, &visible), 1);  // gated again
    Send(kDetach);  // not attached: nothing to remove
    EXPECT_EQ(Object()->Attached(), std::vector<long>{1});
}

TEST_F(ObjectTest, DetachSavesTheSelectionIntoTheFileLists) {
    Activate(module_);
    AttachAt({0, 0, 200, 400});
    // The old entry shows that saving replaces the list: with nothing selected it must end up
    // empty, not keep what an earlier save left.
    selected_->entries = {"stale"};
    Send(kDetach);
    EXPECT_TRUE(selected_->entries.empty());
    EXPECT_EQ(fileList_->entries, (std::vector<std::string>{"IncludeSubFolder=0", "MultiSelect=0"}));

    // The detach above took the module off the list, and the save message is gated, so without
    // this attach it would answer 1 and save nothing.
    AttachAt({0, 0, 200, 400});
    SelectionList() = {"C:\\Photos\\a.jpg", "C:\\Photos\\b.jpg"};
    Send(kSetIncludeSubfolders, 1);
    Send(kSetMultiSelect, 1);
    EXPECT_EQ(Send(kSaveSelection), 0);  // 10 saves as 1 does, the module stays attached
    EXPECT_EQ(selected_->entries, (std::vector<std::string>{"C:\\Photos\\a.jpg", "C:\\Photos\\b.jpg"}));
    EXPECT_EQ(fileList_->entries, (std::vector<std::string>{"IncludeSubFolder=1", "MultiSelect=1"}));
    // Saving hands the selection over: the working list is emptied once its paths are in the file
    // list.
    EXPECT_TRUE(SelectionList().empty());
    EXPECT_EQ(Object()->Attached(), std::vector<long>{5});
}

TEST_F(ObjectTest, GatedMessagesAnswerOneWhileNotAttachedAndUnknownOnesAreNotHandled) {
    Activate(module_);
    int value = 7;
    char folder[MAX_PATH] = "kept";
    for (unsigned message : {2u, 3u, 4u, 5u, 6u, 7u, 10u, 11u, 17u, 18u, 19u, 20u, 21u, 22u, 23u, 24u, 25u, 26u}) {
        SCOPED_TRACE(message);
        // These four messages get the text buffer and the others the int, so that both kinds of
        // target can be checked for stray writes afterwards.
        long w = message == 5 || message == 6 || message == 23 || message == 24
                     ? static_cast<long>(reinterpret_cast<intptr_t>(folder))
                     : static_cast<long>(reinterpret_cast<intptr_t>(&value));
        EXPECT_EQ(Send(message, 0, w), 1);
    }
    // The starting values must survive the whole loop: a refused message may neither write its
    // answer nor take over the folder it was given.
    EXPECT_EQ(value, 7);
    EXPECT_STREQ(folder, "kept");
    EXPECT_STREQ(Object()->Folder(), "");

    // The ungated ones work for anybody.
    Send(kSetMultiSelect, 3);
    EXPECT_EQ(SendPtr(kGetMultiSelect, &value), 0);
    EXPECT_EQ(value, 3);
    for (unsigned message : {27u, 100u, 0x7FFFFFFFu})
        EXPECT_EQ(Send(message), IFR_NOTHANDLED) << message;
}

TEST_F(ObjectTest, OpenPathEndsThePathWithOneBackslash) {
    Activate(module_);
    AttachAt({0, 0, 200, 400});
    std::vector<Seen>& seen = Record(PanelWindow(), {kMsgSelectTreeFolder});
    struct Case {
        const char* path;
        const char* sent;
    } cases[] = {{"C:\\Photos", "C:\\Photos\\"}, {"C:\\Photos\\", "C:\\Photos\\"}, {"", "\\"}};
    for (const Case& c : cases) {
        seen.clear();
        SendPtr(kOpenPath, c.path);
        auto selects = Only(seen, kMsgSelectTreeFolder);
        ASSERT_EQ(selects.size(), 1u) << c.path;
        EXPECT_EQ(selects[0].text, c.sent);
        ASSERT_FALSE(Only(seen, kMsgSelectPane).empty());
        EXPECT_EQ(Only(seen, kMsgSelectPane)[0].wParam, 1u);
    }
}

TEST_F(ObjectTest, SetTreeWindowForgetsAHandleThatIsNoWindow) {
    Activate(module_);
    HWND host = RecordingWindow(main_, 0, 0, 100, 100);
    HWND tree = RecordingWindow(host, 0, 0, 50, 50);
    SendPtr(kSetTreeWindow, tree);
    EXPECT_EQ(Object()->TreeWindow(), tree);
    EXPECT_EQ(Object()->ModulesTreeHost(), host);
    DestroyWindow(tree);
    SendPtr(kSetTreeWindow, tree);
    // Starts as a non-null value, so that the null found below must have been written by the
    // object.
    HWND answer = reinterpret_cast<HWND>(1);
    SendPtr(kGetTreeWindow, &answer);
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(Object()->ModulesTreeHost(), nullptr);
}

TEST_F(ObjectTest, SwitchesMoveTheTreeBetweenTheHostsAtTheirSavedPlaces) {
    HWND browserHost = RecordingWindow(director_->GetWorkWnd(), 0, 0, 300, 500);
    HWND paneHost = RecordingWindow(director_->GetWorkWnd(), 400, 0, 200, 400);
    std::vector<Seen>& paneSeen = Record(paneHost);
    std::vector<Seen>& browserSeen = Record(browserHost);

    // The browser builds the tree in its host and registers it.
    Activate(browser_);
    // Position 5, 6 and size 250 by 400 give the rectangle 5, 6, 255, 406 expected when the tree
    // comes back to this host.
    HWND tree = RecordingWindow(browserHost, 5, 6, 250, 400);
    SendPtr(kSetTreeWindow, tree);
    EXPECT_EQ(Object()->BrowserTreeHost(), browserHost);

    // The other module attaches; its tree pane host is made known.
    Activate(module_);
    AttachAt({400, 0, 600, 400});
    SendPtr(kSetTreeParent, paneHost);
    AttachAt({400, 0, 600, 400});  // takes the tree into the pane's host
    EXPECT_EQ(GetParent(tree), paneHost);
    MoveWindow(tree, 2, 3, 190, 380, TRUE);  // where the pane lays it out
    // The moves so far may have sent messages of their own; clearing both records leaves only
    // those of the next switch to be counted.
    paneSeen.clear();
    browserSeen.clear();

    Activate(browser_);
    EXPECT_EQ(GetParent(tree), browserHost);
    EXPECT_TRUE(sameRect(windowRectIn(tree, browserHost), RECT{5, 6, 255, 406}));
    // The host being left gets the message: the pane's host with 1 when the browser takes the
    // tree, the browser's host with 0 on the way back.
    auto added = Only(paneSeen, kMsgDeviceNode);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].wParam, 1u);
    EXPECT_EQ(Only(paneSeen, kMsgStopWatching).size(), 1u);

    paneSeen.clear();
    browserSeen.clear();
    Activate(module_);
    EXPECT_EQ(GetParent(tree), paneHost);
    EXPECT_TRUE(sameRect(windowRectIn(tree, paneHost), RECT{2, 3, 192, 383}));
    auto removed = Only(browserSeen, kMsgDeviceNode);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].wParam, 0u);
    DestroyWindow(tree);
}

TEST_F(ObjectTest, ASwitchWaitsForABusySilentLoaderAboutTwoSeconds) {
    Activate(module_);
    AttachAt({0, 0, 200, 400});
    std::vector<Seen>& seen = Record(PanelWindow());
    LoaderBusy() = 1;
    SetEvent(LoadDoneEvent());  // a stale signal must not cut the wait short
    auto start = std::chrono::steady_clock::now();
    Activate(browser_);
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // The lower bound leaves a little room for timer precision; the upper one fails if the switch
    // waits out its two seconds twice.
    EXPECT_GE(waited.count(), 1900);
    EXPECT_LT(waited.count(), 4000);
    EXPECT_EQ(Only(seen, kMsgCancelLoad).size(), 1u);

    // An idle loader costs nothing.
    LoaderBusy() = 0;
    start = std::chrono::steady_clock::now();
    Activate(module_);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST_F(ObjectTest, FilesChangedReloadsOnTheNextSwitchToAnAttachedModuleOnly) {
    FakeModule* third = new FakeModule(6);
    ASSERT_EQ(third->Register(), 1);
    Activate(module_);
    AttachAt({0, 0, 200, 400});
    Activate(third);
    AttachAt({0, 0, 200, 400});
    std::vector<Seen>& seen = Record(PanelWindow());
    int changed = 1;
    SendPtr(kSetFilesChanged, &changed);
    // This switch goes from module 6 to module 5, both attached and neither the browser, which is
    // the case that reloads. The flag is used up by it and reads 0 afterwards.
    Activate(module_);
    EXPECT_EQ(Only(seen, kMsgTakeSelection).size(), 1u);
    SendPtr(kGetFilesChanged, &changed);
    EXPECT_EQ(changed, 0);

    // A switch that involves the browser clears the flag without a reload.
    changed = 1;
    SendPtr(kSetFilesChanged, &changed);
    seen.clear();
    // The first switch already clears the flag, so the return to the attached module finds nothing
    // to reload.
    Activate(browser_);
    Activate(module_);
    EXPECT_TRUE(Only(seen, kMsgTakeSelection).empty());
}

}  // namespace glance_test
