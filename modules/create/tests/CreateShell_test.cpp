// The create module's shell in the test host: what it announces, what its
// activation takes from the browser, what its hook does with the host main
// window's messages, and what it does without its resource library.
#include "ShellHost.h"

#include "CreateIds.h"
#include "CreateValues.h"
#include "commons/SharedObjectIds.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "support/SkinTables.h"
#include "win32/headless_input.h"

#include <cstring>

namespace shell_test {

namespace {

namespace headless = lh::win32::headless;
// Kept as long because shared values and GetRegID are compared with it directly; where a spy's
// recorded values are compared it is narrowed to int32_t.
constexpr long kId = create::kCreateModuleId;

// Starts the host with the module registered but not yet activated. Tests that need the module
// window call Activate themselves, so what happens at load can be told from what happens at
// activation.
class CreateShell : public ShellHost {
protected:
    void SetUp() override {
        ShellHost::SetUp();
        StartHost(create::kValues);
    }
};

// The fields not given stay zero. The record is returned by value so that a test can keep it in a
// variable, hand it to Deliver and then look at what the hook wrote into it, as the refused close
// does.
MSG hostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    MSG m = {};
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    return m;
}

}  // namespace

// Checks what the module sends while it loads, so nothing is activated here. The 20 items fall
// under top menus 5, 10 and 15 with 3, 11 and 6 items. The position starts again at 0 in each
// group: item 13 is alone in group 4 of menu 10, and item 14 opens menu 15.
TEST_F(CreateShell, FinishLoadAnnouncesItsItemsAndMinimumSize) {
    auto items = SpyOn(SOBJID_MENUBAR).CallsOf(IFM_MENU, 0);
    ASSERT_EQ(items.size(), 20u);
    // {module, module, item, top menu, group, position} per item.
    const int places[20][3] = {{5, 0, 0},  {5, 0, 1},  {5, 0, 2},  {10, 0, 0}, {10, 0, 1}, {10, 0, 2}, {10, 1, 0},
                               {10, 1, 1}, {10, 2, 0}, {10, 2, 1}, {10, 2, 2}, {10, 3, 0}, {10, 3, 1}, {10, 4, 0},
                               {15, 0, 0}, {15, 1, 0}, {15, 1, 1}, {15, 1, 2}, {15, 1, 3}, {15, 1, 4}};
    // The loop index is also the expected item number, so the calls have to arrive in item order.
    // A swapped pair fails even if both places are right.
    for (int i = 0; i < 20; ++i) {
        std::vector<int32_t> want = {int32_t(kId), int32_t(kId), i, places[i][0], places[i][1], places[i][2]};
        EXPECT_EQ(items[i].values, want) << "item " << i;
    }
    // Counts the calls that carry exactly 800 by 494 instead of taking the first one. Calls with
    // other sizes are tolerated, but telling this size twice fails as much as not telling it.
    int told = 0;
    for (const Call& c : SpyOn(SOBJID_MINSIZE).CallsOf(1, 0))
        told += c.values == std::vector<int32_t>{800, 494};
    EXPECT_EQ(told, 1);
    // The module window's least size is the main window's less its frame around the work area.
    RECT main = {}, work = {};
    GetWindowRect(main_, &main);
    GetWindowRect(director_->GetWorkWnd(), &work);
    // If the main window were 10 wider and 60 higher than its work area, the least module window
    // would be 790 by 434. The frame is measured here because its size depends on the running
    // host.
    EXPECT_EQ(ShellMinimumWindow().cx, 800 - ((main.right - main.left) - (work.right - work.left)));
    EXPECT_EQ(ShellMinimumWindow().cy, 494 - ((main.bottom - main.top) - (work.bottom - work.top)));
}

// Follows one activation from the empty host to the visible window, then leaves and activates
// again. The user count has to go from 0 to 1 and stay there, since the second activation finds
// the window already made.
TEST_F(CreateShell, ActivationShowsTheSkinnedMainScreenAndCountsGdiplus) {
    EXPECT_EQ(SharedValue(kKeyGdiplusUsers), 0);
    ASSERT_EQ(Activate(), 1);
    HWND window = ModuleWindow();
    ASSERT_TRUE(window && IsWindowVisible(window));
    EXPECT_EQ(GetParent(window), director_->GetWorkWnd());
    char className[MAX_PATH] = "";
    GetClassNameA(window, className, MAX_PATH);
    EXPECT_STREQ(className, "Lumenharbor");
    ASSERT_TRUE(ModuleFrame::HasMainScreen());
    // Slot 0 holds the main screen. Dialog screens use other slots, as the event row test shows
    // with slot 3.
    EXPECT_STREQ(ModuleFrame::Screen(0)->GetName(), "cr_screenedit");
    HWND screen = ModuleFrame::Screen(0)->GetHwnd();
    for (const char* control : {"albumseparator", "w_0", "controlpanel", "toolbar", "view", "filelist", "hideleft",
                                "hideright", "scr_v", "scr_h"})
        EXPECT_NE(TrlFindControl(screen, control), nullptr) << control;
    // The window covers the work area; the command range is this module's.
    RECT client = {}, area = {};
    // A client rectangle starts at 0, 0, so comparing right and bottom compares the whole size.
    GetClientRect(window, &client);
    GetClientRect(director_->GetWorkWnd(), &area);
    EXPECT_EQ(client.right, area.right);
    EXPECT_EQ(client.bottom, area.bottom);
    // Activation writes the module's id here. Skin notices are taken or refused by this value, so
    // without it the window's own controls would go unanswered.
    EXPECT_EQ(SharedValue(kKeyCommandOwner), kId);
    EXPECT_EQ(SharedValue(kKeyGdiplusUsers), 1);
    // A later activation reuses the window and counts no second user.
    director_->SwitchModule(nullptr);
    // Switching to no module first makes this a real second activation and not a repeat for a
    // module that is already current.
    ASSERT_EQ(Activate(), 1);
    EXPECT_EQ(ModuleWindow(), window);
    EXPECT_EQ(SharedValue(kKeyGdiplusUsers), 1);
}

// Destroys the window behind the module's back and activates again. The hook object has to survive
// while its window handle changes; a hook that kept the old handle would forward the host's
// messages to a window that no longer exists.
TEST_F(CreateShell, AWindowTheHostDestroyedIsMadeAgainWithTheSameHook) {
    ASSERT_EQ(Activate(), 1);
    SOBJModuleHook* hook = Module()->Hook();
    DestroyWindow(ModuleWindow());
    director_->SwitchModule(nullptr);
    ASSERT_EQ(Activate(), 1);
    ASSERT_TRUE(IsWindow(ModuleWindow()));
    EXPECT_TRUE(IsWindowVisible(ModuleWindow()));
    EXPECT_EQ(Module()->Hook(), hook);
    EXPECT_EQ(hook->Window(), ModuleWindow());
    EXPECT_TRUE(ModuleFrame::HasMainScreen());
}

// Walks the module's own tables and looks up each entry, so a picture named in a table but absent
// from the archive is reported by its name and state. Activation comes first because the tables
// are looked up after the skin has been loaded.
TEST_F(CreateShell, EveryPictureOfItsSkinTablesIsInItsArchive) {
    ASSERT_EQ(Activate(), 1);
    const SkinModuleTables* tables = GetSkinModuleTables();
    ASSERT_NE(tables, nullptr);
    // Stops at kMaxStates as well as at stateCount, so an entry that declares more states than the
    // image table can hold isn't asked for one beyond it.
    for (int id = 0; id < tables->imageCount; ++id)
        for (int s = 0; s < tables->images[id].stateCount && s < SkinImageTable::kMaxStates; ++s)
            EXPECT_NE(TheSkinImageTable().Find(id, s), nullptr) << tables->images[id].name << " state " << s;
    for (int e = 0; e < tables->stateCount; ++e)
        EXPECT_NE(TheSkinStateTable().Find(e, 0), nullptr) << tables->states[e].name;
    // Composite buttons and items are built from the archive's parts.
    EXPECT_NE(TheSkinImageTable().Find(tables->imageCount, 0), nullptr);
    // The tables' own ids run from 0 to the count less 1, so the first composite entry sits at the
    // count itself. Both composite lookups use that first id.
    EXPECT_NE(TheSkinStateTable().Find(tables->stateCount, 0), nullptr);
}

// The file list ends in three fixed entries: the folder, "IncludeSubFolder=" and its value. What
// stands before them are photos to open. Each case fills the list, activates the module and
// compares what was opened and what the mini browser was told.
TEST_F(CreateShell, TheFileListGivesTheFolderToTheMiniBrowserAndOpensThePhotosBeforeIt) {
    struct Case {
        std::vector<std::string> entries;
        std::vector<ModuleFrame::Opened> opened;
        bool folderGiven;
    };
    // Three entries are a folder without photos, four add one photo and five add two. The second
    // value of an opened photo is 1 for the last of the batch and 0 before it, so of a.jpg and
    // b.jpg only b.jpg has 1.
    const Case cases[] = {
        {{}, {}, false},
        {{"Z:\\pics", "IncludeSubFolder=", "0"}, {}, true},
        {{"Z:\\pics\\a.jpg", "Z:\\pics", "IncludeSubFolder=", "0"}, {{"Z:\\pics\\a.jpg", 1}}, true},
        {{"Z:\\p\\a.jpg", "Z:\\p\\b.jpg", "Z:\\p", "IncludeSubFolder=", "0"},
         {{"Z:\\p\\a.jpg", 0}, {"Z:\\p\\b.jpg", 1}},
         true},
    };
    for (const Case& c : cases) {
        // The module has to stop being current before each round, or Activate would not run the
        // activation that reads the list. The records of the round before are emptied for the same
        // reason: the counts below are exact.
        director_->SwitchModule(nullptr);
        ModuleFrame::ClearOpened();
        mini_->calls.clear();
        FillFileList(c.entries);
        ASSERT_EQ(Activate(), 1);
        const auto& opened = ModuleFrame::OpenedPaths();
        ASSERT_EQ(opened.size(), c.opened.size()) << c.entries.size() << " entries";
        for (std::size_t i = 0; i < opened.size(); ++i) {
            EXPECT_EQ(opened[i].path, c.opened[i].path);
            EXPECT_EQ(opened[i].last, c.opened[i].last);
        }
        // Message 5 is the one that carries the folder to the mini browser.
        auto folders = mini_->CallsOf(5);
        ASSERT_EQ(folders.size(), c.folderGiven ? 1u : 0u);
        if (c.folderGiven) {
            // The folder is third from the end: with five entries it is at index 2, after two
            // photos. The empty list never gets here, because its size less 3 would wrap around.
            EXPECT_EQ(folders[0].text, c.entries[c.entries.size() - 3]);
        }
        // An activation that left the entries in place would open the same photos again the next
        // time.
        EXPECT_EQ(FileListCount(), 0) << "the list is cleared";
    }
}

// Hands the module a path while it isn't current, then activates it twice. The forced activation
// must neither open the file nor forget it; the ordinary one after it opens the file and empties
// the pending path.
TEST_F(CreateShell, APendingFileOpensOnTheNextActivationUnlessTheSwitchIsForced) {
    ASSERT_EQ(Activate(), 1);
    director_->SwitchModule(nullptr);
    ModuleFrame::ClearOpened();
    const char path[] = "Z:\\pics\\later.jpg";
    // The path travels as a pointer inside a long, which needs both to have the same size. The
    // answer 0 means the message was handled.
    EXPECT_EQ(Module()->Interface(IFM_PENDINGFILE, 0, reinterpret_cast<long>(path), 0), 0);
    SetForcedSwitch(1);
    ASSERT_EQ(Activate(), 1);
    EXPECT_TRUE(ModuleFrame::OpenedPaths().empty());
    SetForcedSwitch(0);
    director_->SwitchModule(nullptr);
    ASSERT_EQ(Activate(), 1);
    ASSERT_EQ(ModuleFrame::OpenedPaths().size(), 1u);
    EXPECT_EQ(ModuleFrame::OpenedPaths()[0].path, path);
    // The path is dropped once the file is opened, so a later activation doesn't open it again.
    EXPECT_STREQ(PendingFile(), "");
}

// Command 1011 makes the module read the TransferFile section of the ini file. The section is
// rewritten before the deliveries that are to be taken, and each of these is answered from what it
// holds at that moment.
TEST_F(CreateShell, TheTransferFileHandOverOpensTheFilesOrSendsTheFolder) {
    ASSERT_EQ(Activate(), 1);
    // Without files and without a folder, an empty path still goes to the mini browser.
    WritePrivateProfileSectionA("TransferFile", "TotalNum=0\0", GetIniFilePath());
    MSG command = hostMessage(WM_COMMAND, 1011);
    EXPECT_EQ(Deliver(command, 1), WNDMSG_CONSUMED);
    auto paths = mini_->CallsOf(24);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].text, "");
    EXPECT_TRUE(ModuleFrame::OpenedPaths().empty());
    // Files are opened in order, each as the last of its batch.
    WritePrivateProfileSectionA("TransferFile", "TotalNum=2\0000=Z:\\a.jpg\0001=Z:\\b.jpg\0Directory=Z:\\x\0",
                                GetIniFilePath());
    EXPECT_EQ(Deliver(command, 1), WNDMSG_CONSUMED);
    ASSERT_EQ(ModuleFrame::OpenedPaths().size(), 2u);
    EXPECT_EQ(ModuleFrame::OpenedPaths()[0].path, "Z:\\a.jpg");
    EXPECT_EQ(ModuleFrame::OpenedPaths()[1].path, "Z:\\b.jpg");
    // Unlike the photos of the file list, the first of these two files also has 1, so each one is
    // finished by itself.
    EXPECT_EQ(ModuleFrame::OpenedPaths()[0].last, 1);
    // Still the one call from the first step: the section names a directory this time, but with
    // files to open it isn't sent.
    EXPECT_EQ(mini_->CallsOf(24).size(), 1u);
    // A count larger than the list stops at the first key that is missing.
    ModuleFrame::ClearOpened();
    // An octal escape takes at most three digits, so \0000= is a terminator followed by the key 0.
    // Writing a section replaces all of it, so key 1 of the step before is gone and the reading
    // ends after one file, long before the two thousand million the count announces.
    WritePrivateProfileSectionA("TransferFile", "TotalNum=2000000000\0000=Z:\\a.jpg\0", GetIniFilePath());
    EXPECT_EQ(Deliver(command, 1), WNDMSG_CONSUMED);
    ASSERT_EQ(ModuleFrame::OpenedPaths().size(), 1u);
    EXPECT_EQ(ModuleFrame::OpenedPaths()[0].path, "Z:\\a.jpg");
    // Not current: the command is not this module's.
    director_->SwitchModule(nullptr);
    EXPECT_EQ(Deliver(command, 1), 0);
}

// Tries the codes 3024 and 3523, one between them, and 3524 just past the end. For each code
// inside, only the owner value changes between the two deliveries, so the owner alone decides
// whether the notice is consumed.
TEST_F(CreateShell, SkinNoticesAreTakenOnlyWhileTheCommandRangeIsThisModules) {
    ASSERT_EQ(Activate(), 1);
    for (UINT code : {3024u, 3300u, 3523u}) {
        MSG notice = hostMessage(code);
        // The value 2 only has to differ from this module's id.
        SetSharedValue(kKeyCommandOwner, 2);
        EXPECT_EQ(Deliver(notice, 1), 0) << code;
        SetSharedValue(kKeyCommandOwner, kId);
        EXPECT_EQ(Deliver(notice, 1), WNDMSG_CONSUMED) << code;
    }
    // The owner is still this module after the loop, so it is the code that gets this one refused.
    MSG outside = hostMessage(3524);
    EXPECT_EQ(Deliver(outside, 1), 0);
}

// What reaches the module window, recorded by subclassing it.
std::vector<UINT>& windowMessages() {
    // The list lives as long as the program, so whoever reads it has to clear it before the
    // messages of interest.
    static std::vector<UINT> messages;
    return messages;
}
// The procedure the module window had before. It has to be set while recordingProc is installed,
// since every recorded message is passed on through it.
WNDPROC g_moduleProc = nullptr;
// Records first and forwards afterwards, so a message sent while another is being handled comes
// after it in the list. CallWindowProcA is needed because the value Windows returns for the old
// procedure may be a handle and not an address that can be called.
LRESULT CALLBACK recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    windowMessages().push_back(message);
    return CallWindowProcA(g_moduleProc, hwnd, message, wParam, lParam);
}

// Puts the recorder between the hook and the module window, then delivers host messages at
// different passes with the module current or not. In every case the hook answers 0, so the host
// goes on with the message whether or not it was forwarded.
TEST_F(CreateShell, TheHookForwardsTheHostsMessagesAtTheirPassWhileCurrent) {
    ASSERT_EQ(Activate(), 1);
    g_moduleProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(ModuleWindow(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&recordingProc)));
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        int pass;
        bool current;
        UINT reaches;  // 0: nothing reaches the window
    };
    // A key reaches the window at pass 0 while the module is current, and at no other tried
    // combination. WM_ACTIVATEAPP gets through at pass 1 even when it isn't current. WM_USER + 1
    // with wParam 1 arrives under another number, as kFrameSkinChanged, which is why the expected
    // message is a field of its own.
    const Case cases[] = {
        {WM_KEYDOWN, 'A', 0, 0, true, WM_KEYDOWN},
        {WM_KEYDOWN, 'A', 0, 1, true, 0},
        {WM_KEYDOWN, 'A', 0, 0, false, 0},
        {WM_ACTIVATEAPP, 1, 0, 1, false, WM_ACTIVATEAPP},
        {kFrameDockMiniBrowser, 1, 0, 2, true, kFrameDockMiniBrowser},
        {kFrameDockMiniBrowser, 1, 0, 2, false, 0},
        {WM_USER + 1, 1, 1, 1, true, kFrameSkinChanged},
        {WM_USER + 1, 1, 1, 1, false, 0},
        {WM_MOUSEMOVE, 0, 0, 1, true, 0},
    };
    for (const Case& c : cases) {
        if (c.current)
            director_->SwitchModule(Module());
        else
            director_->SwitchModule(nullptr);
        // Cleared after the switch and not before it, because showing or hiding the window sends
        // it messages of its own.
        windowMessages().clear();
        MSG record = hostMessage(c.message, c.wParam, c.lParam);
        EXPECT_EQ(Deliver(record, c.pass), 0) << c.message;
        bool reached = false;
        // Looks for the expected message anywhere in the list, since handling one message can
        // bring others with it.
        for (UINT m : windowMessages())
            reached |= c.reaches && m == c.reaches;
        EXPECT_EQ(reached, c.reaches != 0) << c.message << " at pass " << c.pass << (c.current ? " current" : "");
        // With nothing expected, the flag above stays false whatever arrives. This loop is the
        // check that the delivered message itself was not passed on.
        if (!c.reaches) {
            for (UINT m : windowMessages())
                EXPECT_NE(m, c.message) << "passed on although it should not be";
        }
    }
    // Takes the recorder out before the fixture ends the host, so the window is torn down with its
    // own procedure.
    SetWindowLongPtrA(ModuleWindow(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_moduleProc));
}

// The host's WM_SIZE is acted on at pass 2. A size under the least one is raised to it, a larger
// one is taken as it is, and a hidden window is left alone.
TEST_F(CreateShell, HostResizesKeepTheLeastSizeAndPassAHiddenWindowBy) {
    ASSERT_EQ(Activate(), 1);
    HWND window = ModuleWindow();
    SIZE least = ShellMinimumWindow();
    // The width is in the low word and the height in the high word. Both 100 and 80 are meant to
    // lie below the least size.
    MSG small = hostMessage(WM_SIZE, 0, MAKELPARAM(100, 80));
    EXPECT_EQ(Deliver(small, 2), 0);
    RECT r = {};
    GetClientRect(window, &r);
    EXPECT_EQ(r.right, least.cx);
    EXPECT_EQ(r.bottom, least.cy);
    MSG large = hostMessage(WM_SIZE, 0, MAKELPARAM(least.cx + 40, least.cy + 30));
    Deliver(large, 2);
    GetClientRect(window, &r);
    EXPECT_EQ(r.right, least.cx + 40);
    EXPECT_EQ(r.bottom, least.cy + 30);
    // Hidden (another module current): the size stays.
    director_->SwitchModule(nullptr);
    ASSERT_FALSE(IsWindowVisible(window));
    // Sends the small size again. Had the hidden window followed it, the width would have dropped
    // back to the least one, so the extra 40 still being there shows that it was ignored.
    Deliver(small, 2);
    GetClientRect(window, &r);
    EXPECT_EQ(r.right, least.cx + 40);
}

// Plays the menu bar's part: it asks for item states with 12, for captions with 10 and 14, and
// runs an item with 9. The mini browser's fake is set by hand between the questions, so each
// answer has to come from its present state.
TEST_F(CreateShell, MenuStatesCaptionsAndExecution) {
    ASSERT_EQ(Activate(), 1);
    auto state = [&](long item) {
        // Starts at 7, a value the module doesn't give here, so reading 7 back means the question
        // was left unanswered and 2 means the item is greyed.
        int32_t value = 7;
        Module()->Interface(IFM_MENU, 12, item, reinterpret_cast<long>(&value));
        return value;
    };
    EXPECT_EQ(state(0), 7) << "item 0's state is not asked";
    EXPECT_EQ(state(1), 2) << "no photo: the window greys it";
    EXPECT_EQ(state(13), 2);
    for (long item = 15; item <= 19; ++item)
        EXPECT_EQ(state(item), 2);
    // Item 14 belongs to the mini browser and not to the photo. It is greyed while autoHide is set
    // and otherwise left as it is.
    mini_->autoHide = 0;
    EXPECT_EQ(state(14), 7);
    mini_->autoHide = 1;
    EXPECT_EQ(state(14), 2);

    // An answer other than 0 means not handled. The text starts as "unchanged", so a call that
    // claims success without writing a caption shows up as that word.
    auto caption = [&](long item, unsigned sub = 10) {
        char text[MAX_PATH] = "unchanged";
        long answer = Module()->Interface(IFM_MENU, sub, item, reinterpret_cast<long>(text));
        return answer == 0 ? std::string(text) : std::string("(not handled)");
    };
    EXPECT_EQ(caption(0), "Open");
    EXPECT_EQ(caption(13), "Close");
    mini_->shown = 1;
    EXPECT_EQ(caption(14), "Hide Mini Browser");
    mini_->shown = 0;
    EXPECT_EQ(caption(14), "Show Mini Browser");
    EXPECT_EQ(caption(19), "Full Screen");
    // The items end at 19, so 20 is the first number past them.
    EXPECT_EQ(caption(20), "(not handled)");
    // With 14 the number is a top menu and not an item: 10 and 15 have a caption from this module,
    // while 5 is left to the host although three items stand under it.
    EXPECT_EQ(caption(10, 14), "&Edit");
    EXPECT_EQ(caption(15, 14), "&View");
    EXPECT_EQ(caption(5, 14), "(not handled)");

    // The mini-browser item shows it while hidden and hides it while shown.
    mini_->calls.clear();
    Module()->Interface(IFM_MENU, 9, 14, 0);
    mini_->shown = 1;
    Module()->Interface(IFM_MENU, 9, 14, 0);
    // Running the item may also ask the mini browser about itself, so only the show and hide
    // messages, 2 and 3, are picked out. Their order shows that the first run found it hidden and
    // the second found it shown.
    std::vector<unsigned> sent;
    for (const Call& c : mini_->calls)
        if (c.message == 2 || c.message == 3)
            sent.push_back(c.message);
    EXPECT_EQ(sent, (std::vector<unsigned>{2, 3}));
}

// The caption has to be right as soon as the module is current, without the menu bar asking. The
// last text sent counts, as it is the one that stays in the menu. Its values repeat the item's
// place from loading: item 14, top menu 15, group 0, position 0.
TEST_F(CreateShell, TheMiniBrowserMenuTextFollowsItOnActivation) {
    mini_->shown = 1;
    ASSERT_EQ(Activate(), 1);
    auto texts = SpyOn(SOBJID_MENUBAR).CallsOf(IFM_MENU, 15);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().text, "Hide Mini Browser");
    EXPECT_EQ(texts.back().values, (std::vector<int32_t>{int32_t(kId), int32_t(kId), 14, 15, 0, 0}));
}

// The main screen is made during activation, so the recording one has to be chosen before it. The
// screen's answer then decides: allowed, the record stays as it was; refused, it is rewritten in
// place to WM_USER + 1 with 2 and 0, and the 5 and 6 it came with are gone.
TEST_F(CreateShell, ARefusedCloseBecomesTheHostsNoticeAndIsConsumed) {
    UseRecordingScreen();
    ASSERT_EQ(Activate(), 1);
    ASSERT_NE(RecordedMain(), nullptr);
    MSG close = hostMessage(WM_CLOSE, 5, 6);
    EXPECT_EQ(Deliver(close, 1), 0) << "allowed: the close goes on";
    EXPECT_EQ(close.message, UINT(WM_CLOSE));
    RecordedMain()->closeAnswer = 0;
    EXPECT_EQ(Deliver(close, 1), WNDMSG_CONSUMED);
    EXPECT_EQ(close.message, UINT(WM_USER + 1));
    EXPECT_EQ(close.wParam, 2u);
    EXPECT_EQ(close.lParam, 0);
}

// Calls the event rows directly, as the skin's table would. The created row puts the window into
// slot 3 and makes that slot active, which blocks a module switch. The destroyed row goes back to
// slot 0 and asks the main screen kFrameCloseQuery.
TEST_F(CreateShell, EventRowsOpenAndCloseDialogSlotsAndPassCommands) {
    UseRecordingScreen();
    ASSERT_EQ(Activate(), 1);
    HWND dialog = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(EventRowDialogCreated<3>(0, reinterpret_cast<LPARAM>(dialog)), 1);
    EXPECT_EQ(ModuleFrame::ActiveSlot(), 3);
    ASSERT_NE(ModuleFrame::Screen(3), nullptr);
    EXPECT_EQ(ModuleFrame::Screen(3)->GetHwnd(), dialog);
    EXPECT_EQ(director_->SwitchModule(nullptr), 0) << "no switch while a dialog screen is active";
    // The list is compared as a whole below, so messages from the activation have to go first.
    RecordedMain()->messages.clear();
    EXPECT_EQ(EventRowDialogDestroyed<true>(0, 0), 1);
    EXPECT_EQ(ModuleFrame::ActiveSlot(), 0);
    EXPECT_EQ(RecordedMain()->messages, std::vector<UINT>{kFrameCloseQuery});
    // The extra parentheses keep the macro from splitting its arguments at the comma between the
    // template values.
    EXPECT_EQ((EventRowCommand<0, 305>(0, 0)), 1);
    EXPECT_EQ(EventRowDefault(0, 0), 1);
    // The destroyed row only gives up the slot; the window itself is still there and belongs to
    // the test.
    DestroyWindow(dialog);
}

// At namespace scope because kSetup points to it and is itself a template argument, which needs an
// object with static storage. The 1 in kSetup is the length of this array.
const ScreenSetupCombo kSetupCombos[] = {{"cmb", 5}};
const ScreenSetup kSetup = {kSetupCombos, 1, "name"};

// Reads the combo's style and colours before the row runs and compares with them afterwards, so
// the test doesn't depend on what the skin file sets. The row adds the style bits 5 to those
// present, replaces the first colour and keeps the second.
TEST_F(CreateShell, TheScreenSetUpRowGivesCombosAndTheEditTheModulesLook) {
    HWND screen = TrlCreateScreen(TRL_TEST_SKIN_DIR "/udf_Test.ui", main_, WS_CHILD, "trl_all", 0, 0, 0);
    ASSERT_NE(screen, nullptr);
    int style = TrlGetComboStyle(screen, "cmb");
    COLORREF first = 0, second = 0;
    TrlGetComboColors(screen, "cmb", &first, &second);
    EXPECT_EQ(EventRowScreenSetup<kSetup>(0, reinterpret_cast<LPARAM>(screen)), 1);
    EXPECT_EQ(TrlGetComboStyle(screen, "cmb"), style | 5);
    COLORREF nowFirst = 0, nowSecond = 0;
    TrlGetComboColors(screen, "cmb", &nowFirst, &nowSecond);
    // A COLORREF has blue in its highest used byte, so this is red 88, green 96 and blue 255.
    EXPECT_EQ(nowFirst, COLORREF(0x00FF6058));
    EXPECT_EQ(nowSecond, second);
    EXPECT_EQ(EventRowScreenSetup<kSetup>(0, 0), 1) << "no window: nothing to do";
    DestroyWindow(screen);
}

// Leaving can be refused for two reasons: the main window answers 0, or a slot other than 0 is
// active. Once allowed, the answer kept for the next module depends on which module that is.
TEST_F(CreateShell, LeavingAsksTheWindowAndTheBrowserGetsTheMiniBrowsersSelection) {
    UseRecordingScreen();
    ASSERT_EQ(Activate(), 1);
    RecordedMain()->leaveAnswer = 0;
    EXPECT_EQ(director_->SwitchModule(nullptr), 0) << "the user cancelled saving";
    RecordedMain()->leaveAnswer = 1;
    ModuleFrame::SetActive(1);
    EXPECT_EQ(Module()->AllowDeactivate(nullptr), 0) << "a dialog screen is open";
    ModuleFrame::SetActive(0);
    // Written ::Module because inside the test the plain name finds the fixture's function. The id
    // 1 is what makes the module treat it as the browser.
    struct Browser : ::Module {
        long GetRegID() override { return 1; }
    };
    Browser browser;
    Module()->DeactivateSelf(&browser);
    // The browser as next module gets 77; with no next module the answer is 0, so an old selection
    // isn't left behind for it.
    EXPECT_EQ(Module()->LastDeactivateAnswer(), 77);
    EXPECT_FALSE(IsWindowVisible(ModuleWindow()));
    Module()->DeactivateSelf(nullptr);
    EXPECT_EQ(Module()->LastDeactivateAnswer(), 0);
}

// A static list because the release callback is a plain function and can't carry a pointer to the
// test's own data.
std::vector<long>& released() {
    static std::vector<long> items;
    return items;
}
void releaseItem(long item) { released().push_back(item); }

// Holds one value with its release function, then plays the receiver that gives values back. An
// unknown value is answered as not handled and releases nothing, so another module can still claim
// it. The held one calls the function once and is forgotten.
TEST_F(CreateShell, OnlyItemsThisModuleHandedOverAreReleased) {
    released().clear();
    HoldHandOverItem(41, &releaseItem);
    EXPECT_EQ(Module()->Interface(IFM_SHAREDVALUE, 42, 0, 0), IFR_NOTHANDLED) << "not one of ours";
    EXPECT_EQ(Module()->Interface(IFM_SHAREDVALUE, 41, 0, 0), 0);
    EXPECT_FALSE(HoldsHandOverItem(41));
    // Released once: the same value again is not ours any more.
    EXPECT_EQ(Module()->Interface(IFM_SHAREDVALUE, 41, 0, 0), IFR_NOTHANDLED);
    EXPECT_EQ(released(), std::vector<long>{41});
}

// Attaches the shell again with the same values the fixture used. The host's list is walked until
// it returns null, counting this module's id, so a second entry would be found even if Module()
// still returned the first.
TEST_F(CreateShell, ASecondLoadMakesNoSecondModule) {
    AppModule* first = Module();
    ASSERT_NE(first, nullptr);
    AppShellAttach(GetModuleHandleA(nullptr), &create::kValues);
    EXPECT_EQ(Module(), first);
    int modules = 0;
    for (long i = 0; director_->GetModuleByIndex(i); ++i)
        modules += director_->GetModuleByIndex(i)->GetRegID() == kId;
    EXPECT_EQ(modules, 1);
}

TEST_F(CreateShell, FormattedMessagesStayInsideTheirBuffer) {
    headless::clearPromptCalls();
    // Answers the message boxes in place of a user, so the calls return at once and leave their
    // text in the log.
    headless::setAnswerHook([](const headless::PromptCall&) { return IDYES; });
    std::string shortPath = "Z:\\pics\\a.jpg";
    // This path is 3 + 1500 + 4 = 1507 characters long, more than the 1023 that fit beside the
    // terminator even before the message's own words are added.
    std::string longPath = "Z:\\" + std::string(1500, 'p') + ".jpg";
    EXPECT_EQ(ResLibrary::MessageBoxF(291, nullptr, 51, MB_YESNOCANCEL, shortPath.c_str()), IDYES);
    EXPECT_EQ(ResLibrary::MessageBoxF(291, nullptr, 51, MB_YESNOCANCEL, longPath.c_str()), IDYES);
    // The hook outlives the test, so it is removed or later message boxes would be answered with
    // Yes as well.
    headless::setAnswerHook({});
    auto calls = headless::promptCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, "The file: " + shortPath + " has been modified. Save it?");
    EXPECT_EQ(calls[0].caption, "Lumenharbor");
    // A path longer than the text's buffer is cut at the buffer, not written past it.
    EXPECT_EQ(calls[1].text.size(), 1023u);
    EXPECT_EQ(calls[1].text.rfind("The file: Z:\\ppp", 0), 0u);
}

// Without its whole resource library the module registers but never starts.
// (The values live as long as the module: the shell keeps them.)
class CreateWithoutResources : public ShellHost, public testing::WithParamInterface<const char*> {
protected:
    // A copy, so the test can change the library name without touching the shared values. The host
    // isn't started in SetUp here, because the name has to be set before that.
    ModuleShellValues values_ = create::kValues;
};

// Tries each way in: the host's switch, the question whether activation is allowed, and
// ActivateSelf called directly without asking. None may leave a window, a hook or a counted GDI+
// user behind.
TEST_P(CreateWithoutResources, RegistersButShowsAndCallsNothing) {
    values_.resLibraryName = GetParam();
    StartHost(values_);
    ASSERT_NE(Module(), nullptr);
    EXPECT_FALSE(ShellResourcesComplete());
    EXPECT_EQ(director_->SwitchModule(Module()), 0);
    EXPECT_EQ(Module()->AllowActivate(nullptr), 0);
    Module()->ActivateSelf(nullptr);
    EXPECT_EQ(ModuleWindow(), nullptr);
    EXPECT_EQ(Module()->Hook(), nullptr);
    EXPECT_EQ(SharedValue(kKeyGdiplusUsers), 0);
}

INSTANTIATE_TEST_SUITE_P(MissingOrIncomplete, CreateWithoutResources,
                         testing::Values("NoSuchRes.dll", "fake_res\\FakeResPartial.dll"));

}  // namespace shell_test
