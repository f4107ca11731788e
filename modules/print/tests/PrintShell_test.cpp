// The print module on the shell, in the shell's test host: registration,
// menu items, hand-over, leaving and a start that fails.
#include "ShellHost.h"

#include "PrintIds.h"
#include "PrintModule.h"
#include "PrintStandIn.h"
#include "PrintValues.h"
#include "commons/SharedObjectIds.h"
#include "support/Paths.h"

#include <string>

namespace shell_test {

namespace {

constexpr long kId = print::kPrintModuleId;

// A module of another number, to leave print for and to be current instead.
class OtherModule : public ::Module {
public:
    explicit OtherModule(long id) : id_(id) {}
    long GetRegID() override { return id_; }

private:
    long id_;
};

// The first of the main window's descendants of that class.
HWND findDescendant(HWND parent, const char* className) {
    // EnumChildWindows walks grandchildren as well, so the depth of the window does not matter.
    // The callback can capture nothing, so the name and the result travel through the LPARAM;
    // returning FALSE ends the walk at the first match, and without one the result stays null.
    struct Search {
        const char* name;
        HWND found;
    } search = {className, nullptr};
    EnumChildWindows(
        parent,
        [](HWND window, LPARAM l) -> BOOL {
            auto* s = reinterpret_cast<Search*>(l);
            char name[64] = "";
            GetClassNameA(window, name, sizeof name);
            // Window class names do not depend on case, and so neither does the comparison.
            if (lstrcmpiA(name, s->name) != 0)
                return TRUE;
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

class PrintShell : public ShellHost {
protected:
    void SetUp() override {
        ShellHost::SetUp();
        Start(Values());
    }
    // A derived fixture overrides this to start print with other values; that works because SetUp,
    // unlike a constructor, calls the override.
    virtual const ModuleShellValues& Values() { return print::kValues; }
    void Start(const ModuleShellValues& values) {
        print::PrintShellAttach(GetModuleHandleA(nullptr), &values);
        // The window's answers are recorded here; the frame's own are its tests'.
        print::InstallPrintStandIn();
        attached_ = true;
        director_->FinishLoad();
        Pump();
    }
    void TearDown() override {
        ShellHost::TearDown();
        print::RemovePrintStandIn();
        for (const char* key : {"HasPPD", "SpecFile", "TotalNum", "0", "1", "2", "3", "Directory"})
            WriteIni("TransferFile", key, nullptr);
    }
    OtherModule* AddModule(long id) {
        auto* other = new OtherModule(id);
        EXPECT_EQ(other->Register(), 1);
        return other;
    }
    // sub selects the question and w the menu or item. l often carries a pointer to the caller's
    // text or state, which fits only where a long is as wide as a pointer, as on 32-bit Windows.
    long Menu(unsigned sub, long w, long l) { return Module()->Interface(IFM_MENU, sub, w, l); }
    // Plays the command that announces handed-over files. The files are not in the message but in
    // the TransferFile section, so a test writes that first. The result is WNDMSG_CONSUMED when
    // print takes them and 0 when it leaves the message to others.
    long HandOver() {
        MSG record = {main_, WM_COMMAND, 1011, 0, 0, {0, 0}};
        return Deliver(record, 1);
    }
};

}  // namespace

TEST_F(PrintShell, ASecondCopyOfTheLibraryRegistersNothing) {
    ASSERT_NE(director_->GetModule(kId), nullptr);
    // The fixture has already attached a print module, so the library finds its number taken: the
    // load reports 0 and the director keeps the module it had.
    EXPECT_EQ(director_->LoadModule(WindowsPath(LH_DIST_DIR "/Print.mll").c_str()), 0);
    EXPECT_EQ(director_->GetModule(kId), Module());
}

// The host without the print module attached by the test.
class PrintLibrary : public ShellHost {};

TEST_F(PrintLibrary, RegistersModuleSixWhenThereIsNone) {
    // Here no module holds the number, so the same load reports 1.
    ASSERT_EQ(director_->LoadModule(WindowsPath(LH_DIST_DIR "/Print.mll").c_str()), 1);
    ASSERT_NE(director_->GetModule(kId), nullptr);
    EXPECT_EQ(director_->GetModule(kId)->GetRegID(), kId);
}

TEST_F(PrintShell, TheItemsReachTheMenuBarAndTheirCommandsAreSixThousandAndUp) {
    auto items = SpyOn(SOBJID_MENUBAR).CallsOf(IFM_MENU, 0);
    ASSERT_EQ(items.size(), 21u);
    // Row i belongs to item i. The first figure is the menu: items 0 to 5 go to menu 5, 6 to 13 to
    // menu 10 and 14 to 20 to menu 15. The third starts again at 0 whenever the second moves on.
    const int placed[][3] = {{5, 0, 0}, {5, 0, 1}, {5, 0, 2}, {5, 0, 3}, {5, 1, 0}, {5, 1, 1}, {10, 0, 0},
                             {10, 0, 1}, {10, 0, 2}, {10, 0, 3}, {10, 1, 0}, {10, 1, 1}, {10, 2, 0}, {10, 2, 1},
                             {15, 0, 0}, {15, 1, 0}, {15, 1, 1}, {15, 1, 2}, {15, 1, 3}, {15, 1, 4}, {15, 2, 0}};
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(items[i].values, (std::vector<int32_t>{6, 6, i, placed[i][0], placed[i][1], placed[i][2]})) << i;
    // The minimum size has to be announced exactly once; other calls to that object are let pass.
    int told = 0;
    for (const Call& c : SpyOn(SOBJID_MINSIZE).CallsOf(1, 0))
        told += c.values == std::vector<int32_t>{800, 471};
    EXPECT_EQ(told, 1);
    // The menu bar numbers them item + 6000: its command 6003 reaches the
    // print window as item 3, 6000 + 13 as item 13.
    ASSERT_EQ(Activate(), 1);
    HWND title = findDescendant(main_, "LH5_MIBUTTON");
    ASSERT_NE(title, nullptr);
    HWND bar = GetParent(title);  // the menu bar's window, which owns the drop-downs' commands
    // SendMessageA returns only when the command has been handled, so the record can be read at
    // once.
    SendMessageA(bar, WM_COMMAND, 6003, 0);
    SendMessageA(bar, WM_COMMAND, 6013, 0);
    EXPECT_EQ(print::StandInCommands(), (std::vector<int>{3, 13}));
}

TEST_F(PrintShell, CaptionsHintsAndStatesComeFromItsLibraryAndItsWindow) {
    char text[MAX_PATH] = "";
    // Question 14 asks for a menu's caption by menu number, question 10 below for an item's
    // caption by item number.
    ASSERT_EQ(Menu(14, 10, reinterpret_cast<long>(text)), 0);
    EXPECT_STREQ(text, "&Edit");
    ASSERT_EQ(Menu(14, 15, reinterpret_cast<long>(text)), 0);
    EXPECT_STREQ(text, "&View");
    // The buffer is emptied so that a caption written in spite of the refusal would show.
    text[0] = '\0';
    EXPECT_EQ(Menu(14, 5, reinterpret_cast<long>(text)), IFR_NOTHANDLED) << "the menu bar's own \"&File\"";
    EXPECT_STREQ(text, "");
    ASSERT_EQ(Menu(10, 0, reinterpret_cast<long>(text)), 0);
    EXPECT_STREQ(text, "&New Layout");
    // The items run from 0 to 20, so 21 is the first number past them.
    EXPECT_EQ(Menu(10, 21, reinterpret_cast<long>(text)), IFR_NOTHANDLED);
    // Items 15 to 19 are always greyed; before the window exists the others keep the caller's value.
    int32_t state = 0;
    Menu(12, 17, reinterpret_cast<long>(&state));
    EXPECT_EQ(state, 2);
    state = 0;
    // State 0 going in and coming out shows that the variable was left untouched, unlike item 17
    // above, which was set to 2.
    Menu(12, 7, reinterpret_cast<long>(&state));
    EXPECT_EQ(state, 0);
    // With the window, the stand-in frame greys them all.
    ASSERT_EQ(Activate(), 1);
    // These are the first and last items of menus 10 and 15 and the first of menu 5. Items 15 to
    // 19 are left out because they are grey in any case and would prove nothing.
    for (long item : {0L, 6L, 13L, 14L, 20L}) {
        state = 0;
        Menu(12, item, reinterpret_cast<long>(&state));
        EXPECT_EQ(state, 2) << item;
    }
}

TEST_F(PrintShell, ChosenItemsReachThePrintWindowAsItsCommands) {
    ASSERT_EQ(Activate(), 1);
    // A copy is taken because the record goes on growing; its size marks where activation's own
    // messages end, and only what follows is compared.
    const std::vector<unsigned> before = print::StandInMessages();
    Menu(9, 3, 0);
    Menu(9, 14, 0);  // the mini browser is hidden: show it
    // The test sets the flag itself, so the second choice of item 14 finds the browser shown and
    // has to ask for the opposite.
    mini_->shown = 1;
    Menu(9, 14, 0);
    Menu(9, 20, 0);
    Menu(9, 16, 0);  // nothing
    std::vector<unsigned> after(print::StandInMessages().begin() + before.size(), print::StandInMessages().end());
    EXPECT_EQ(after, (std::vector<unsigned>{print::kPwItemCommand, print::kPwShowMiniBrowser,
                                            print::kPwHideMiniBrowser, print::kPwToggleRulers}));
}

TEST_F(PrintShell, ActivationShowsItsScreenAndReadsButKeepsTheFileList) {
    // Two files, their folder and a setting with its value make five entries. The folder is
    // expected at the mini browser exactly once, and all five must still be there after
    // activation.
    FillFileList({"Z:\\p\\a.jpg", "Z:\\p\\b.jpg", "Z:\\p", "IncludeSubFolder=", "0"});
    ASSERT_EQ(Activate(), 1);
    ASSERT_NE(ModuleWindow(), nullptr);
    EXPECT_TRUE(IsWindowVisible(ModuleWindow()));
    ASSERT_TRUE(ModuleFrame::HasMainScreen());
    EXPECT_STREQ(ModuleFrame::Screen(0)->GetName(), "pt_screenprint");
    EXPECT_EQ(SharedValue(kKeyCommandOwner), kId);
    EXPECT_EQ(FileListCount(), 5) << "print leaves the list to the next module";
    auto folders = mini_->CallsOf(5);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].text, "Z:\\p");
    // Activation asks the frame to read its state, then to load the photos.
    const auto& messages = print::StandInMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), print::kPwActivation);
    // Menu item 14's caption follows the mini browser (hidden: string 112).
    auto texts = SpyOn(SOBJID_MENUBAR).CallsOf(IFM_MENU, 15);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().values, (std::vector<int32_t>{6, 6, 14, 15, 0, 0}));
    EXPECT_EQ(texts.back().text, "Show Mini Browser");
}

TEST_F(PrintShell, TheHandOverIsTakenOnlyWhilePrintIsCurrent) {
    WriteIni("TransferFile", "TotalNum", "1");
    WriteIni("TransferFile", "0", "Z:\\p\\a.jpg");
    ASSERT_EQ(Activate(), 1);
    OtherModule* other = AddModule(2);
    ASSERT_EQ(director_->SwitchModule(other), 1);
    EXPECT_EQ(HandOver(), 0) << "another module is current: it acts on 1011";
    // Neither the activation with files waiting nor the refused hand-over has added a photo.
    EXPECT_TRUE(print::StandInPhotos().empty());
    ASSERT_EQ(Activate(), 1);
    // The refusal left the keys in place, so the same file can still be taken once print is
    // current.
    EXPECT_EQ(HandOver(), WNDMSG_CONSUMED);
    EXPECT_EQ(print::StandInPhotos(), std::vector<std::string>{"Z:\\p\\a.jpg"});
}

TEST_F(PrintShell, NumberedFilesArriveInKeyOrderAndAPrintProjectWins) {
    ASSERT_EQ(Activate(), 1);
    WriteIni("TransferFile", "TotalNum", "3");
    // The keys are written as 2, 0, 1 so that their order in the file differs from the order
    // expected of the photos.
    WriteIni("TransferFile", "2", "Z:\\p\\c.jpg");
    WriteIni("TransferFile", "0", "Z:\\p\\a.jpg");
    WriteIni("TransferFile", "1", "Z:\\p\\b.jpg");
    EXPECT_EQ(HandOver(), WNDMSG_CONSUMED);
    EXPECT_EQ(print::StandInPhotos(), (std::vector<std::string>{"Z:\\p\\a.jpg", "Z:\\p\\b.jpg", "Z:\\p\\c.jpg"}));
    EXPECT_TRUE(print::StandInProjects().empty());

    // The three numbered files are still listed here, so this hand-over offers both kinds and
    // shows which one is chosen.
    WriteIni("TransferFile", "HasPPD", "1");
    WriteIni("TransferFile", "SpecFile", "Z:\\p\\layout.ppd");
    EXPECT_EQ(HandOver(), WNDMSG_CONSUMED);
    EXPECT_EQ(print::StandInProjects(), std::vector<std::string>{"Z:\\p\\layout.ppd"});
    EXPECT_EQ(print::StandInPhotos().size(), 3u) << "no photo is added beside the project";

    // A count past the keys there are stops at the first missing key;
    // without files the folder goes to the mini browser.
    WriteIni("TransferFile", "HasPPD", nullptr);
    WriteIni("TransferFile", "TotalNum", "2000000000");
    EXPECT_EQ(HandOver(), WNDMSG_CONSUMED);
    // Reading stops at the missing key 3, so the huge count adds just the three files again to the
    // three from before.
    EXPECT_EQ(print::StandInPhotos().size(), 6u);
    // Keys 0 to 2 remain; it is the missing count that makes this a hand-over without files.
    WriteIni("TransferFile", "TotalNum", nullptr);
    WriteIni("TransferFile", "Directory", "Z:\\p");
    EXPECT_EQ(HandOver(), WNDMSG_CONSUMED);
    auto opened = mini_->CallsOf(24);
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back().text, "Z:\\p");
}

TEST_F(PrintShell, TheTakeOverMessageMakesPrintCurrentAndOpensThePrintProject) {
    OtherModule* other = AddModule(2);
    ASSERT_EQ(director_->SwitchModule(other), 1);
    // Print is made current once and left again, so the message meets a module that has already
    // been activated and is now in the background.
    ASSERT_EQ(Activate(), 1);
    ASSERT_EQ(director_->SwitchModule(other), 1);
    WriteIni("TransferFile", "HasPPD", "1");
    WriteIni("TransferFile", "SpecFile", "Z:\\p\\x.ppd");
    EXPECT_EQ(InterfaceMOD(kId, print::kMsgTakeOver, 0, 0, 0), 1);
    // Queued messages are run before the result is checked.
    Pump();
    EXPECT_EQ(director_->GetCurModule(), Module());
    EXPECT_EQ(print::StandInProjects(), std::vector<std::string>{"Z:\\p\\x.ppd"});
}

TEST_F(PrintShell, LeavingForTheProjectManagerKeepsTheRenderedPages) {
    OtherModule* manager = AddModule(print::kProjectManagerId);
    OtherModule* enhance = AddModule(2);
    for (auto [next, kept] : {std::pair<OtherModule*, bool>{manager, true}, {enhance, false}}) {
        ASSERT_EQ(Activate(), 1);
        // The value is set after activation, so only the leaving can change it. The number is
        // 131075, two 16-bit halves of 2 and 3, and it has to survive whole for the project
        // manager or drop to 0 for the other module.
        SetSharedValue(print::kKeyProjectPages, (2 << 16) | 3);
        ASSERT_EQ(director_->SwitchModule(next), 1);
        EXPECT_EQ(SharedValue(print::kKeyProjectPages), kept ? (2 << 16) | 3 : 0) << next->GetRegID();
        // The window is hidden in both cases; only the shared value depends on where the user
        // goes.
        EXPECT_FALSE(IsWindowVisible(ModuleWindow()));
    }
    // Leaving for the browser has the mini browser save its selection.
    OtherModule* browser = AddModule(1);
    ASSERT_EQ(Activate(), 1);
    // Earlier switches have left calls of their own, so the list is emptied to count just the one
    // made on leaving.
    mini_->calls.clear();
    ASSERT_EQ(director_->SwitchModule(browser), 1);
    EXPECT_EQ(mini_->CallsOf(10).size(), 1u);
}

TEST_F(PrintShell, TheHostWindowIsSizedAndItsCloseIsForwarded) {
    ASSERT_EQ(Activate(), 1);
    // 300 by 200 is smaller than the shell's minimum, so the window must take the minimum instead
    // of the size it was told. The result 0 leaves the message to the other receivers.
    MSG size = {main_, WM_SIZE, 0, MAKELPARAM(300, 200), 0, {0, 0}};
    EXPECT_EQ(Deliver(size, 2), 0);
    RECT r = {};
    GetWindowRect(ModuleWindow(), &r);
    SIZE minimum = ShellMinimumWindow();
    EXPECT_EQ(r.right - r.left, minimum.cx) << "never below the least size";
    EXPECT_EQ(r.bottom - r.top, minimum.cy);
    MSG close = {main_, WM_CLOSE, 0, 0, 0, {0, 0}};
    EXPECT_EQ(Deliver(close, 1), 0) << "the stand-in frame lets the suite close";
    // A close that may go ahead comes back with its message unchanged.
    EXPECT_EQ(close.message, UINT(WM_CLOSE));
}

TEST_F(PrintShell, ADialogScreenTakesTheHostMessagesWhilePrintOwnsTheCommands) {
    ASSERT_EQ(Activate(), 1);
    ModuleFrame::OpenScreen(1, 0);
    ModuleFrame::SwitchTo(1, 0);
    ASSERT_EQ(ModuleFrame::ActiveSlot(), 1);
    // Slot 1 stands for a dialog, and the module refuses to be left until slot 0 is active again.
    EXPECT_EQ(Module()->AllowDeactivate(nullptr), 0) << "not while a dialog is up";
    MSG key = {main_, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    EXPECT_EQ(Deliver(key, 1), WNDMSG_CONSUMED);
    // The dialog is still up; only the owner has changed, and that alone stops the same key from
    // being consumed.
    SetSharedValue(kKeyCommandOwner, 2);
    EXPECT_EQ(Deliver(key, 1), 0) << "another module's skin owns the commands";
    ModuleFrame::SwitchTo(0, 0);
    // The command owner is still the other module, so leaving depends on the active screen and not
    // on the owner.
    EXPECT_EQ(Module()->AllowDeactivate(nullptr), 1);
}

// Print with a skin layout that is not there.
class PrintShellWithoutSkin : public PrintShell {
protected:
    const ModuleShellValues& Values() override {
        // The values are static because Start passes on their address. They are a copy of print's
        // own with just the layout name changed, so the failed start can have no other cause.
        static ModuleShellValues broken = [] {
            ModuleShellValues v = print::kValues;
            v.layoutFile = "ui_Print\\no such layout.ui";
            return v;
        }();
        return broken;
    }
};

TEST_F(PrintShellWithoutSkin, LeavesPrintWithoutAWindowAndTheSuiteRunning) {
    // Activation still succeeds and print becomes the current module, although it ends up with no
    // window.
    ASSERT_EQ(Activate(), 1);
    EXPECT_EQ(Module()->Window(), nullptr);
    EXPECT_EQ(director_->GetCurModule(), Module());
    EXPECT_TRUE(IsWindow(main_));
    MSG quit;
    // PM_NOREMOVE only looks, so a quit message would stay in the queue.
    EXPECT_FALSE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "no one asked the suite to end";
    // Its menu still answers, and leaving works.
    int32_t state = 5;
    // The start value 5 is neither 0 nor the 2 that means grey, so an answer written without a
    // window would be noticed.
    Menu(12, 3, reinterpret_cast<long>(&state));
    EXPECT_EQ(state, 5);
    // With no window to receive it, choosing an item must simply return; the test then goes on to
    // leave print.
    Menu(9, 3, 0);
    OtherModule* other = AddModule(2);
    EXPECT_EQ(director_->SwitchModule(other), 1);
}

}  // namespace shell_test
