// The enhance module's main screen in the test host: its event table, its
// panels, the separator's limits, its menu items and commands, the control
// panel's entries and option panels.
#include "ShellHost.h"

#include "EnhanceControlPanel.h"
#include "EnhanceIds.h"
#include "EnhancePhotoWnd.h"
#include "EnhanceScreen.h"
#include "EnhanceValues.h"
#include "TestDocument.h"
#include "commons/SharedObjectIds.h"
#include "editing/DocumentOps.h"
#include "dib/PackedDib.h"
#include "support/DibUtils.h"
#include "win32/headless.h"
#include "win32/headless_input.h"
#include "editing/LayerOps.h"

#include <fstream>
#include <map>
#include <sstream>

namespace shell_test {

namespace {

namespace headless = lh::win32::headless;
using enhance::EnhanceControlPanel;
using enhance::EnhanceScreen;

// Fixture for the module's main screen. It starts the host with the module's values but leaves
// activation to each test, because some tests must first replace the description path or only read
// the event table. Before Activate() there is no main screen, so Main() and Panel() may answer
// null.
class EnhanceFrame : public ShellHost {
protected:
    // The order is the base host first, then the module's frame, then StartHost with the module's
    // values. Nothing is activated here, so a test can still change what the panels will be built
    // from.
    void SetUp() override {
        ShellHost::SetUp();
        enhance::InstallEnhanceFrame();
        StartHost(enhance::kValues);
    }
    void TearDown() override {
        // Several tests install a hook that captures a local vector by reference. That vector is
        // gone once the test body ends, so the hook is dropped before the host is taken down, when
        // a prompt could otherwise write into it.
        headless::setAnswerHook({});
        // The path is static and outlives the panel. Without the reset, a later test would build
        // its control panel from the wide or the missing description set by an earlier one.
        EnhanceControlPanel::SetDescriptionPath(nullptr);
        ShellHost::TearDown();
        // Repeated here although the event table test resets the maker itself: a failed ASSERT
        // leaves that test early, and the recorder screens would then replace the real ones in the
        // tests that follow.
        ModuleFrame::SetScreenMaker(nullptr);
        create::FrameModuleId() = 10;
    }
    // The cast gives null both when slot 0 is empty and when it holds another kind of screen, such
    // as the recorder below. Panel() checks for that, but the tests use Main() directly and so
    // have to activate first.
    EnhanceScreen* Main() { return dynamic_cast<EnhanceScreen*>(ModuleFrame::Screen(0)); }
    EnhanceControlPanel* Panel() { return Main() ? Main()->EnhancePanel() : nullptr; }
    // Hands the message straight to the frame's router instead of the window's queue, so the
    // answer and any values written through the pointers are ready when the call returns.
    LRESULT Send(UINT message, WPARAM w = 0, LPARAM l = 0) {
        return ModuleFrame::RouteScreenMessage(ModuleWindow(), message, w, l);
    }
    // The rectangle comes in screen coordinates and is mapped into the work window, so the
    // expected values do not depend on where the main window stands.
    int WindowLeft() {
        RECT r = {};
        GetWindowRect(ModuleWindow(), &r);
        MapWindowPoints(nullptr, director_->GetWorkWnd(), reinterpret_cast<POINT*>(&r), 2);
        return r.left;
    }
    int Checked(const char* entry) { return TrlIsRadioChecked(Panel()->GetHwnd(), entry); }
};

// A one-layer photo written where the canvas can open it; its Windows path.
std::string writePhoto(const char* name, int w, int h, COLORREF fill) {
    // The prefix keeps these files apart from those other tests write to the same temporary
    // folder. The name is built as a host path and turned into a Windows path, which is what the
    // save call and the canvas take.
    std::string host = testing::TempDir() + "eframe_" + name;
    HGLOBAL doc = testdoc::NewDocument(w, h);
    testdoc::AddLayer(doc, w, h, 0, 0, "background", ORLO_LAYER_BITMAP, fill);
    std::string windows = WindowsPath(host);
    // An ASSERT cannot be used in a function that returns a value. With EXPECT a failed save is
    // reported, the document is still freed and the caller gets the path all the same.
    EXPECT_NE(OrloSaveFileAsImage(doc, windows.c_str(), 0, nullptr), 0) << windows;
    OrloImageDelete(doc);
    return windows;
}

// The (slot, command) pairs in the order they arrived. It is global because the recorders are made
// through a plain function pointer, which cannot carry a pointer to the test's own data; whoever
// reads it must clear it first.
std::vector<std::pair<int, int>> g_commands;
// Stands in for a real screen and only notes which command reached which slot, so that event rows
// can be fired without any panel behind them.
struct CommandRecorder : SkinDialog {
    explicit CommandRecorder(int slot) : SkinDialog("rec"), slot_(slot) {}
    int OnCommand(int id, int, int) override {
        g_commands.emplace_back(slot_, id);
        return 1;
    }
    int slot_;
};
// Puts a recorder in whatever slot is asked for and ignores the screen's name. The slot is passed
// on so that a command sent to the wrong screen can be told from one sent to the right one.
SkinScreen* makeCommandRecorder(int slot, const char*) { return new CommandRecorder(slot); }

// Entry names of the module's control panel.
constexpr const char* kCropGroup = "PANELBUTTON00_0";
constexpr const char* kSelectGroup = "PANELBUTTON00_1";
constexpr const char* kFixGroup = "PANELBUTTON00_2";
constexpr const char* kAdjustGroup = "PANELBUTTON00_3";
// A tool's name repeats its header's number before the underscore and counts from 0 after it:
// PANELBUTTON003_1 is the second tool under PANELBUTTON00_3, and PANELBUTTON002_2 the third under
// PANELBUTTON00_2.
constexpr const char* kCropTool = "PANELBUTTON000_0";
constexpr const char* kScratchTool = "PANELBUTTON002_2";
constexpr const char* kBrightnessTool = "PANELBUTTON003_0";
constexpr const char* kColourTool = "PANELBUTTON003_1";

}  // namespace

// Checks the table in two passes: first its shape, as runs of rows per screen, then its behaviour,
// by calling the handlers of the command rows against recorder screens.
TEST_F(EnhanceFrame, TheEventTableHolds127RowsInScreenOrderAndTheirCommands) {
    const TrlEventRow* rows = enhance::EventTableRows();
    ASSERT_EQ(enhance::kValues.events, rows);
    ASSERT_EQ(enhance::kValues.eventRows, 130);
    // The screens in order, with how many rows each has.
    std::vector<std::pair<std::string, int>> screens;
    for (int i = 0; i < 127; ++i) {
        // A zero code marks the end for code that walks the table, as the next test does, so a
        // zero among the first 127 rows would hide all the rows behind it.
        ASSERT_NE(rows[i].code, 0u) << i;
        // A new count starts whenever the name differs from that of the row above. A screen whose
        // rows were split in two would therefore be listed twice, which makes the comparison check
        // grouping and order as well as the totals.
        if (screens.empty() || screens.back().first != rows[i].screen)
            screens.emplace_back(rows[i].screen, 0);
        ++screens.back().second;
    }
    for (int i = 127; i < 130; ++i)
        EXPECT_EQ(rows[i].code, 0u) << "zero row " << i;
    // The counts add up to 127. A row added or removed has to be changed here, in the loop limits
    // and in the total of 130, which includes the three zero rows.
    const std::vector<std::pair<std::string, int>> expected = {
        {"ed_autoenhance", 7}, {"ed_screenedit", 7},    {"ed_crop", 9},     {"ed_toolbar", 19},
        {"ed_resize", 7},      {"ed_focus", 6},         {"ed_redeye", 7},   {"ed_colorbalance", 12},
        {"ed_brightcontrast", 8}, {"ed_select", 13},    {"ed_dowhat", 3},   {"ed_filelist", 5},
        {"ed_autoenhdlg", 7},  {"ed_pimmsg", 4},        {"ed_scratchremovdlg", 13}};
    EXPECT_EQ(screens, expected);

    // Every command row sends its (slot, command); the toolbar's numbers are the enhance ones.
    ModuleFrame::SetScreenMaker(&makeCommandRecorder);
    // The recorders have to be open before any handler runs, and the maker has to be set before
    // they are opened. The commands sampled below go to slots 0, 1 and 3.
    for (int slot = 0; slot <= 3; ++slot)
        ASSERT_NE(ModuleFrame::OpenScreen(slot, 0), nullptr);
    std::map<std::string, std::pair<int, int>> sent;
    for (int i = 0; i < 127; ++i) {
        // 273 is WM_COMMAND; 3104 and 3114 are the codes later tests send for check boxes and for
        // the control panel's entries. Rows with other codes are not called, so nothing is claimed
        // about what they send.
        if (rows[i].code != 273 && rows[i].code != 3104 && rows[i].code != 3114)
            continue;
        // Emptied before each handler, so that the size of 1 means this row sent exactly one
        // command, neither none nor two.
        g_commands.clear();
        rows[i].handler(0, 0);
        ASSERT_EQ(g_commands.size(), 1u) << rows[i].screen << " " << rows[i].control;
        // The key joins screen and control because a control name may occur on more than one
        // screen. If one control has two command rows, the later one is kept.
        sent[std::string(rows[i].screen) + "." + rows[i].control] = g_commands[0];
    }
    const std::map<std::string, std::pair<int, int>> some = {
        {"ed_toolbar.fitin", {0, 316}},       {"ed_toolbar.zoomin", {0, 315}},   {"ed_toolbar.layerorder", {0, 306}},
        {"ed_toolbar.save", {0, 307}},        {"ed_toolbar.delete", {0, 308}},   {"ed_select.sel_magnet", {0, 208}},
        {"ed_crop.alllayer", {0, 214}},       {"ed_resize.keepratio", {0, 201}}, {"ed_autoenhance.seevariation", {0, 218}},
        {"ed_colorbalance.b_colortone", {0, 220}}, {"ed_filelist.nextthumb", {0, 401}},
        {"ed_autoenhdlg.ok", {1, 6}},         {"ed_scratchremovdlg.b_zoomin", {3, 10}},
        {"ed_scratchremovdlg.b_cancel", {3, 7}}};
    // Looking up a missing control inserts the pair (0, 0). None of the expected pairs is (0, 0),
    // so a control without a command row fails here instead of passing unnoticed.
    for (const auto& [control, command] : some)
        EXPECT_EQ(sent[control], command) << control;
    ModuleFrame::SetScreenMaker(nullptr);
}

// The print-matching notice is a hint bubble: its creation row runs the
// bubble's own set-up (the pointer hook that closes it), not a bare dialog's.
TEST_F(EnhanceFrame, ThePrintMatchingNoticeOpensAsAHintBubble) {
    const TrlEventRow* rows = enhance::kValues.events;
    const TrlEventRow* created = nullptr;
    // The walk relies on the zero rows at the end of the table. Without a matching row the pointer
    // stays null and the assertion after the loop stops the test.
    for (int i = 0; rows[i].code; ++i)
        if (std::string(rows[i].screen) == "ed_pimmsg" && rows[i].code == 3224)
            created = &rows[i];
    ASSERT_NE(created, nullptr);
    // The slot is a template argument, so comparing the address checks two things at once: that
    // the hint's handler is used and that it is the one for this slot.
    EXPECT_EQ(created->handler, &EventRowHintCreated<enhance::kPimNoticeSlot>);
    auto* hint = dynamic_cast<SkinHintPopup*>(ModuleFrame::OpenScreen(enhance::kPimNoticeSlot, 0));
    ASSERT_NE(hint, nullptr);
    EXPECT_STREQ(hint->GetName(), "ed_pimmsg");
}

// Activation alone, with no photo open, must yield the screen, its panels and the canvas. The
// toolbar's items all start disabled for want of a photo.
TEST_F(EnhanceFrame, ActivationBuildsTheEnhancePanelsAndCanvas) {
    ASSERT_EQ(Activate(), 1);
    EnhanceScreen* main = Main();
    ASSERT_NE(main, nullptr);
    EXPECT_STREQ(main->GetName(), "ed_screenedit");
    ASSERT_NE(main->EnhanceCanvas(), nullptr);
    ASSERT_NE(Panel(), nullptr);
    EXPECT_STREQ(main->Toolbar()->GetName(), "ed_toolbar");
    EXPECT_STREQ(main->FileList()->GetName(), "ed_filelist");
    EXPECT_EQ(GetParent(main->Canvas()->GetHwnd()), main->GetHwnd());
    for (int i = 0; i < create::ToolbarPanel::kItems; ++i)
        EXPECT_EQ(main->Toolbar()->IsItemEnabled(i), 0) << i;
    // 116 is the leftmost place the separator allows; the next test starts its moves from it.
    EXPECT_EQ(WindowLeft(), 116);
}

TEST_F(EnhanceFrame, TheSeparatorStopsAt200WhileDockedThoughItMayBeDraggedTo204) {
    ASSERT_EQ(Activate(), 1);
    int from = 0, to = 0;
    // The message returns nothing useful itself: it writes the two ends of the drag range through
    // the pointers, in screen coordinates. Both ends lie 4 pixels right of the window's own
    // limits, 120 against 116 and 204 against 200.
    Send(2034, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    RECT work = {};
    GetWindowRect(director_->GetWorkWnd(), &work);
    EXPECT_EQ(from, work.left + 120);
    EXPECT_EQ(to, work.left + 204);
    // From 116, a move of 300 would give 416 and is held at 200; a move of -300 would give -184
    // and is held at 116; a move of 40 lies between the limits and gives 156.
    for (auto [delta, left] : {std::pair{300, 200}, std::pair{-300, 116}, std::pair{40, 156}}) {
        // Put back before each case, because the message moves the window from where it stands and
        // the cases would otherwise add up.
        MoveWindow(ModuleWindow(), 116, 0, 800, 600, FALSE);
        EXPECT_EQ(Send(2025, 0, delta), 1);
        EXPECT_EQ(WindowLeft(), left) << delta;
    }
}

TEST_F(EnhanceFrame, MenuItemsFollowThePhotoAndTheirCommandsReachTheCanvas) {
    ASSERT_EQ(Activate(), 1);
    for (int item = 1; item <= 14; ++item) {
        // The state starts at 0, the value of an enabled item, so an item whose message writes
        // nothing fails the check for 2, the grey state.
        int32_t state = 0;
        Send(2054, item, reinterpret_cast<LPARAM>(&state));
        EXPECT_EQ(state, 2) << item;
    }
    const std::string path = writePhoto("menu.bmp", 60, 30, RGB(200, 40, 40));
    ModuleFrame::Open(path.c_str(), 1);
    enhance::EnhancePhotoWnd* canvas = Main()->EnhanceCanvas();
    ASSERT_EQ(canvas->DocumentCount(), 1);
    auto state = [&](int item) {
        // 7 is neither of the two states checked, 0 for enabled and 2 for grey, so an answer that
        // was never written cannot pass for either.
        int32_t s = 7;
        Send(2054, item, reinterpret_cast<LPARAM>(&s));
        return s;
    };
    EXPECT_EQ(state(1), 0) << "save";
    EXPECT_EQ(state(7), 2) << "nothing to undo yet";
    EXPECT_EQ(state(12), 2) << "one layer: nothing to bring forward";
    // Item 10 turns right; the photo stands upright and item 7 can undo it.
    Send(2055, 10);
    int w = 0, h = 0;
    // The height comes before the width in this call. Swapping the two would turn a 60 by 30 photo
    // into an upright one and make the checks of a turn meaningless.
    QueryImageSize(canvas->CurrentImage(), &h, &w);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 60);
    EXPECT_EQ(state(7), 0);
    Send(2055, 7);
    QueryImageSize(canvas->CurrentImage(), &h, &w);
    EXPECT_EQ(w, 60);
    // Item 1 saves in place: the file on disk is the photo as it is now.
    Send(2055, 10);
    // The photo is turned again before saving, so it differs from the file on disk: that was
    // written as 60 by 30, and only a real save can make it read back as 30 by 60.
    Send(2055, 1);
    HGLOBAL written = OrloOpenFileAsImage(path.c_str(), 0, nullptr);
    ASSERT_NE(written, nullptr);
    QueryImageSize(written, &h, &w);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 60);
    OrloImageDelete(written);
    EXPECT_EQ(canvas->CurrentDocument()->modified, 0);
}

TEST_F(EnhanceFrame, ZoomInIs315AndFitIs316) {
    ASSERT_EQ(Activate(), 1);
    ModuleFrame::Open(writePhoto("zoom.bmp", 40, 30, RGB(40, 40, 200)).c_str(), 1);
    enhance::EnhancePhotoWnd* canvas = Main()->EnhanceCanvas();
    Main()->OnCommand(316, 0, 0);
    // The fitted zoom depends on the size of the view, so it is measured once and the steps are
    // checked against it: 315 gives one more, 314 one less.
    const int fitted = canvas->Zoom();
    ASSERT_GT(fitted, 0) << "a small photo is shown enlarged";
    EXPECT_EQ(Main()->OnCommand(315, 0, 0), 1);
    EXPECT_EQ(canvas->Zoom(), fitted + 1);
    EXPECT_EQ(canvas->ViewModeNow(), kViewZoom);
    Main()->OnCommand(316, 0, 0);
    EXPECT_EQ(canvas->ViewModeNow(), kViewFit);
    EXPECT_EQ(canvas->Zoom(), fitted);
    // The step out is taken from the fitted view restored just before, not from the enlarged one,
    // hence one below the fitted value.
    Main()->OnCommand(314, 0, 0);
    EXPECT_EQ(canvas->Zoom(), fitted - 1);
}

TEST_F(EnhanceFrame, PhotosLeftInTheModuleTravelInARecordOfOwner2) {
    ASSERT_EQ(Activate(), 1);
    ModuleFrame::Open(writePhoto("travel.bmp", 20, 10, RGB(90, 90, 90)).c_str(), 1);
    // Switching to no module is enough to make the photos leave: they go into the hand-over record
    // and the canvas is left with none.
    ASSERT_EQ(director_->SwitchModule(nullptr), 1);
    auto* record = create::HandOverInKey();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->owner, 2);
    ASSERT_EQ(record->items.size(), 1u);
    EXPECT_EQ(Main()->Canvas()->DocumentCount(), 0);
    ASSERT_EQ(Activate(), 1);
    EXPECT_EQ(Main()->Canvas()->DocumentCount(), 1) << "the photo comes back";
    // Closing from another module brings the enhance module back before it closes them.
    ASSERT_EQ(director_->SwitchModule(nullptr), 1);
    // Sent while the module is away. The answer 1 and the module being current again show that it
    // was brought back to deal with its photos.
    EXPECT_EQ(Send(2521), 1);
    EXPECT_EQ(director_->GetCurModule(), Module());
}

TEST_F(EnhanceFrame, TheControlPanelOpensWithTheAutoEnhanceToolAndItsPanel) {
    ASSERT_EQ(Activate(), 1);
    EnhanceControlPanel* panel = Panel();
    ASSERT_NE(panel->Description(), nullptr);
    EXPECT_EQ(panel->CurrentIndex(), enhance::kPanelAutoEnhance);
    ASSERT_NE(panel->CurrentPanel(), nullptr);
    EXPECT_STREQ(panel->CurrentPanel()->GetName(), "ed_autoenhance");
    EXPECT_TRUE(Checked(enhance::kDefaultToolEntry));
    // Only the Fix group is open; its tools show, the others' do not.
    EXPECT_GT(panel->EntryRect(enhance::kDefaultToolEntry).bottom, 0);
    // An entry that is not shown answers a rectangle whose bottom is 0. The tests below use this
    // to tell a collapsed group from an open one.
    EXPECT_EQ(panel->EntryRect(kCropTool).bottom, 0);
    // The option panel sits below the entries.
    RECT r = {};
    GetWindowRect(panel->CurrentPanel()->GetHwnd(), &r);
    // EntriesBottom() counts from the top of the control panel, so the option panel's screen
    // rectangle is mapped there before the two are compared.
    MapWindowPoints(nullptr, panel->GetHwnd(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.top, panel->EntriesBottom());
}

TEST_F(EnhanceFrame, AGroupHeaderAfterAToolSitsThreePixelsLower) {
    ASSERT_EQ(Activate(), 1);
    EnhanceControlPanel* panel = Panel();
    const RECT scratch = panel->EntryRect(kScratchTool), adjust = panel->EntryRect(kAdjustGroup);
    const RECT crop = panel->EntryRect(kCropGroup), select = panel->EntryRect(kSelectGroup);
    // Fix must be open here: a hidden tool's bottom is 0, and the comparison below would then
    // measure from the top of the panel instead of from the last tool.
    ASSERT_GT(scratch.bottom, 0);
    EXPECT_EQ(adjust.top, scratch.bottom + 3) << "after a tool";
    EXPECT_EQ(select.top, crop.bottom + 3) << "after a header: its 3 pixels only";
}

// Walks through the headers' three cases in turn: a closed one opens and shows its first tool's
// panel, an open one closes, and one without tools just selects its panel. The steps depend on
// each other, so their order matters.
TEST_F(EnhanceFrame, GroupHeadersExpandCollapseAndChooseTheirPanels) {
    ASSERT_EQ(Activate(), 1);
    EnhanceControlPanel* panel = Panel();
    // Opening Adjust closes Fix and selects its first tool's panel.
    Main()->OnNotify(nullptr, 3114, kAdjustGroup, 0);
    EXPECT_EQ(panel->CurrentIndex(), enhance::kPanelBrightContrast);
    EXPECT_TRUE(Checked(kBrightnessTool));
    EXPECT_EQ(panel->EntryRect(enhance::kDefaultToolEntry).bottom, 0) << "Fix collapsed";
    // A tool of the group selects its own panel.
    Main()->OnNotify(nullptr, 3114, kColourTool, 0);
    EXPECT_EQ(panel->CurrentIndex(), enhance::kPanelColorBalance);
    // Clicking the open header closes it: no group is open, the header's own panel shows.
    Main()->OnNotify(nullptr, 3114, kAdjustGroup, 0);
    EXPECT_EQ(panel->EntryRect(kColourTool).bottom, 0);
    EXPECT_EQ(panel->CurrentIndex(), enhance::kPanelBrightContrast);
    // A header without tools selects its panel at once.
    Main()->OnNotify(nullptr, 3114, kSelectGroup, 0);
    EXPECT_EQ(panel->CurrentIndex(), enhance::kPanelSelect);
    // The option panels were made once each and are kept.
    EXPECT_NE(panel->Panel(enhance::kPanelColorBalance), nullptr);
    // Option panels are made when first selected. Resize was never chosen in this test, so its
    // place is still null, and callers of Panel() have to allow for that.
    EXPECT_EQ(panel->Panel(enhance::kPanelResize), nullptr);
    // A refused index is not without effect: it answers 0 and leaves no option panel current, so
    // CurrentPanel() must be checked for null afterwards.
    EXPECT_EQ(panel->SelectOptionPanel(9), 0);
    EXPECT_EQ(panel->CurrentPanel(), nullptr);
}

TEST_F(EnhanceFrame, ScratchRemovalWithoutAPhotoFallsBackToAutoEnhance) {
    ASSERT_EQ(Activate(), 1);
    EnhanceControlPanel* panel = Panel();
    // Moves away from auto enhance first. It is the panel shown at the start, so without this step
    // a fallback that did nothing would look the same as one that works.
    Main()->OnNotify(nullptr, 3114, kAdjustGroup, 0);
    ASSERT_EQ(panel->CurrentIndex(), enhance::kPanelBrightContrast);
    Main()->OnNotify(nullptr, 3114, kFixGroup, 0);
    Main()->OnNotify(nullptr, 3114, kScratchTool, 0);
    EXPECT_EQ(panel->CurrentIndex(), enhance::kPanelAutoEnhance);
    EXPECT_TRUE(Checked(enhance::kDefaultToolEntry));
    // The same from the screen's default: command (5, no name, -1).
    Main()->OnNotify(nullptr, 3114, kAdjustGroup, 0);
    Main()->ShowDefaultOptionPanel();
    EXPECT_EQ(panel->CurrentIndex(), enhance::kPanelAutoEnhance);
    EXPECT_TRUE(Checked(enhance::kDefaultToolEntry));
}

// OnNotify answers 1 for a control it passed to the control panel and 0 for one it left alone.
// Sliders are told apart by name, whatever their notification code.
TEST_F(EnhanceFrame, SlidersReachTheControlPanelByNameAndTheAutoHideBoxTogglesTheMode) {
    ASSERT_EQ(Activate(), 1);
    // Sliders of the option panels: "scr_op_*" and "scr_colortone" are the panel's, others are not.
    EXPECT_EQ(Main()->OnNotify(nullptr, 3074, "scr_op_brightness", 5), 1);
    EXPECT_EQ(Main()->OnNotify(nullptr, 3075, "scr_colortone", 5), 1);
    EXPECT_EQ(Main()->OnNotify(nullptr, 3077, "cmb_enhance", 0), 0);
    EXPECT_EQ(Panel()->AutoHide(), 0);
    // The box's name comes from the panel's description and not from a constant, so the test asks
    // for it and first makes sure it is not empty.
    const char* box = Panel()->Description()->AutoHide();
    ASSERT_STRNE(box, "");
    EXPECT_EQ(Main()->OnNotify(nullptr, 3104, box, 1), 1);
    EXPECT_EQ(Panel()->AutoHide(), 1);
    Main()->OnNotify(nullptr, 3104, box, 0);
    EXPECT_EQ(Panel()->AutoHide(), 0);
    // Another check box does not touch the mode.
    Main()->OnNotify(nullptr, 3104, "alllayer", 1);
    EXPECT_EQ(Panel()->AutoHide(), 0);
}

TEST_F(EnhanceFrame, ANewBackgroundIsKeptAndTheOptionPanelGetsItsPiece) {
    ASSERT_EQ(Activate(), 1);
    EnhanceControlPanel* panel = Panel();
    RECT c = {};
    GetClientRect(panel->GetHwnd(), &c);
    HGLOBAL first = CreateFilledDib(c.right, c.bottom, RGB(10, 20, 30), 0);
    HGLOBAL second = CreateFilledDib(c.right, c.bottom, RGB(40, 50, 60), 0);
    // SetBackground takes the new picture and gives back the one it held, which the caller must
    // free. The first call may return null, as the panel may not have had one.
    HGLOBAL before = panel->SetBackground(first);
    if (before)
        GlobalFree(before);
    EXPECT_EQ(panel->SetBackground(second), first) << "the previous one comes back";
    GlobalFree(first);
    ASSERT_NE(panel->CurrentPanel(), nullptr);
    HGLOBAL piece = panel->CurrentPanel()->GetBackground();
    // The piece stays with the option panel and is not freed here. It is cut to the panel's client
    // area, which is what the size checks compare.
    ASSERT_NE(piece, nullptr);
    RECT r = {};
    GetClientRect(panel->CurrentPanel()->GetHwnd(), &r);
    int w = 0, h = 0;
    OrloDibGetSize(piece, &w, &h);
    EXPECT_EQ(w, r.right);
    EXPECT_EQ(h, r.bottom);
}

TEST_F(EnhanceFrame, AFirstEntryWiderThanItsPartWidensTheFirstThreePartsOnBothSides) {
    const std::string host = testing::TempDir() + "eframe_wide.xml";
    {
        // The stream lives in its own block so that the file is closed, and its text written out,
        // before activation reads it.
        std::ofstream xml(host);
        // A caption of 80 wide letters needs more room than the 196 pixels between 6 and 202,
        // which forces the parts to grow.
        xml << "<controlpanel canexpand=\"1\"><Heading cbuf=\""
            << std::string(80, 'W') << "\" cstyle=\"static\" canexpand=\"1\">"
            << "<Group cbuf=\"Only\" cstyle=\"radio\" lParam2=\"0\"/></Heading></controlpanel>";
    }
    // Set before Activate(), since the panel reads its description while it is being built; later
    // it would have no effect on the entries checked here.
    EnhanceControlPanel::SetDescriptionPath(WindowsPath(host).c_str());
    ASSERT_EQ(Activate(), 1);
    EnhanceControlPanel* panel = Panel();
    // The skin's parts: "layer1" 6..202 of a 208-wide panel, "layer3" 22..202.
    const int grown = panel->PartSize(1).cx - 196;
    EXPECT_GT(grown, 0);
    for (int part = 0; part <= 2; ++part) {
        // The growth is split between the sides and the right one takes the odd pixel. With a
        // growth of 7 the left offset goes from 6 to 3 and the right one from -6 (202 of 208) to
        // -2, which together make 7.
        EXPECT_EQ(panel->PartOffsets(part).left, 6 - grown / 2) << part;
        EXPECT_EQ(panel->PartOffsets(part).right, -6 + (grown - grown / 2)) << part;
    }
    EXPECT_EQ(panel->PartOffsets(3).left, 22) << "the tools' part stays";
}

TEST_F(EnhanceFrame, AMissingDescriptionLeavesThePanelWithoutEntries) {
    EnhanceControlPanel::SetDescriptionPath("Z:\\no\\such\\Enhance_Controlpanel.xml");
    ASSERT_EQ(Activate(), 1);
    EnhanceControlPanel* panel = Panel();
    // The description object exists even when its file could not be read; only its root is null.
    // Code that walks the entries has to test the root, not the object.
    EXPECT_EQ(panel->Description()->Root(), nullptr);
    EXPECT_EQ(panel->CurrentIndex(), -1);
    // The command is still answered with 1 although there is no entry to act on, so the return
    // value does not tell whether anything was found.
    EXPECT_EQ(panel->Command(EnhanceControlPanel::kKindPanelButton, "PANELBUTTON0_0", 0), 1);
    EXPECT_EQ(panel->OnCommand(200, 0, 0), 0) << "apply without an option panel does nothing";
}

}  // namespace shell_test

namespace shell_test {

namespace {

// Copies the active layer's pixels, row padding included, so that a state can be kept and compared
// after the document has changed. The cast comes before the product so that it is computed in
// size_t.
std::vector<BYTE> activeBytes(HGLOBAL image) {
    testdoc::Doc d(image);
    DibView v(testdoc::Image(d.layer(d->activeLayer)));
    return std::vector<BYTE>(v.bits, v.bits + static_cast<size_t>(v.rowBytes) * v.height);
}

int layerCount(HGLOBAL image) { return testdoc::Doc(image)->layerCount; }

SIZE SizeOfDib(HGLOBAL dib) {
    int w = 0, h = 0;
    OrloDibGetSize(dib, &w, &h);
    return {w, h};
}

}  // namespace

// Fixture for the canvas itself. Unlike its base it activates the module in SetUp, and it feeds
// the canvas documents built in memory instead of files.
class EnhanceCanvas : public EnhanceFrame {
protected:
    void SetUp() override {
        EnhanceFrame::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // null canvas.
        ASSERT_EQ(Activate(), 1);
        canvas = Main()->EnhanceCanvas();
    }
    // Hands a hand-built document to the canvas as its only, current photo.
    void Give(HGLOBAL doc, const std::string& name = "given.bmp") {
        // The record needs a path, but no file is written for it. A test that saves will create
        // one there.
        EditDocument record;
        const std::string path = WindowsPath(testing::TempDir() + "ecanvas_" + name);
        lstrcpynA(record.path, path.c_str(), MAX_PATH);
        record.image = doc;
        ASSERT_EQ(canvas->AdoptDocuments(&record, 1), 1);
        canvas->SwitchDocument(0);
        // The canvas works on the very handle it was given, so tests may go on editing through
        // doc. After a commit, a save or an undo they ask CurrentImage() again rather than count
        // on the old handle.
        ASSERT_EQ(canvas->CurrentImage(), doc);
    }
    // Layer 0 is the small top layer, whose type the caller picks, and layer 1 the background.
    // Tests that want to work on the background set activeLayer to 1 before handing the document
    // over.
    HGLOBAL TwoLayers(int topType) {
        HGLOBAL doc = testdoc::NewDocument(40, 30);
        testdoc::AddLayer(doc, 10, 8, 5, 5, "top", topType, RGB(10, 200, 10));
        testdoc::AddLayer(doc, 40, 30, 0, 0, "base", ORLO_LAYER_BITMAP, RGB(120, 100, 80));
        return doc;
    }
    enhance::EnhancePhotoWnd* canvas = nullptr;
};

TEST_F(EnhanceCanvas, APreviewRunsOnTheSavedCopyAndCommitsAsOneUndoStep) {
    HGLOBAL doc = TwoLayers(ORLO_LAYER_BITMAP);
    testdoc::Doc(doc)->activeLayer = 1;
    Give(doc);
    const std::vector<BYTE> original = activeBytes(doc);
    // The first preview saves a copy of the layer and changes the shown one. Every later preview
    // starts again from that copy, so values replace each other instead of adding up.
    ASSERT_EQ(canvas->PreviewOperation(enhance::kToolBrightnessContrast, 40, 0), 1);
    const std::vector<BYTE> once = activeBytes(doc);
    EXPECT_NE(once, original);
    // Moving the slider again starts from the saved copy: no accumulation.
    canvas->PreviewOperation(enhance::kToolBrightnessContrast, 20, 0);
    canvas->PreviewOperation(enhance::kToolBrightnessContrast, 40, 0);
    EXPECT_EQ(activeBytes(doc), once);
    EXPECT_EQ(canvas->Undo()->CanUndo(), 0) << "nothing recorded while previewing";
    ASSERT_EQ(canvas->CommitEnhanceEdit(), 1);
    EXPECT_EQ(canvas->HasPreEditCopy(), 0);
    // Three previews were run, yet one step is recorded: the commit compares nothing but the saved
    // copy and the final state, and drops the copy afterwards.
    ASSERT_EQ(canvas->Undo()->UndoStack().size(), 1u);
    EXPECT_EQ(canvas->Undo()->UndoStack()[0]->type, enhance::kToolBrightnessContrast);
    EXPECT_EQ(activeBytes(canvas->CurrentImage()), once);
    Main()->OnCommand(302, 0, 0);
    EXPECT_EQ(activeBytes(canvas->CurrentImage()), original) << "undo gives the photo back";
}

TEST_F(EnhanceCanvas, CancellingAPreviewPutsTheLayerBackWithoutAStep) {
    HGLOBAL doc = TwoLayers(ORLO_LAYER_BITMAP);
    testdoc::Doc(doc)->activeLayer = 1;
    Give(doc);
    const std::vector<BYTE> original = activeBytes(doc);
    for (int tool : {enhance::kToolHueSaturation, enhance::kToolColorTone, enhance::kToolSharpen}) {
        // Each round relies on the cancel before it. Had the last tool left its mark, the
        // comparison with the untouched bytes would fail in this round too.
        ASSERT_EQ(canvas->PreviewOperation(tool, 30, 20), 1) << tool;
        canvas->CancelPendingEdit();
        EXPECT_EQ(activeBytes(canvas->CurrentImage()), original) << tool;
        EXPECT_EQ(canvas->CurrentTool(), enhance::kToolNone);
        EXPECT_EQ(canvas->Undo()->CanUndo(), 0);
    }
    // A turn while a preview is pending drops the preview first.
    canvas->PreviewOperation(enhance::kToolBrightnessContrast, 40, 40);
    Main()->OnCommand(311, 0, 0);
    // One undo takes back the turn alone. If the preview had been kept under it, the photo would
    // come back brightened and differ from the original.
    Main()->OnCommand(302, 0, 0);
    EXPECT_EQ(activeBytes(canvas->CurrentImage()), original);
}

TEST_F(EnhanceCanvas, AnAdjustmentOfATextLayerIsRefusedAndUndone) {
    HGLOBAL doc = TwoLayers(ORLO_LAYER_TEXT);
    Give(doc);
    const std::vector<BYTE> original = activeBytes(doc);
    std::vector<std::string> boxes;
    headless::setAnswerHook([&](const headless::PromptCall& call) {
        // Only message boxes are noted, but every kind of prompt is answered, so the test never
        // waits for a user.
        if (call.kind == headless::PromptKind::MessageBox)
            boxes.push_back(call.text);
        return IDOK;
    });
    // The preview is accepted even on a text layer. The refusal comes at the commit, which puts
    // the old pixels back, shows one message and records no step.
    ASSERT_EQ(canvas->PreviewOperation(enhance::kToolBrightnessContrast, 50, 0), 1);
    EXPECT_EQ(canvas->CommitEnhanceEdit(), 0);
    EXPECT_EQ(activeBytes(canvas->CurrentImage()), original);
    EXPECT_EQ(canvas->Undo()->CanUndo(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The operation could not apply to the object.");
}

TEST_F(EnhanceCanvas, SavingMergesAFloatingSelectionWhetherOrNotTheWriteSucceeds) {
    struct Case {
        const char* name;
        bool writable;
    };
    for (Case c : {Case{"float_ok.bmp", true}, Case{"float_bad.bmp", false}}) {
        HGLOBAL doc = TwoLayers(ORLO_LAYER_FLOATING);
        {
            // The inner block ends this view of the document before the canvas takes it over.
            testdoc::Doc d(doc);
            d->selectionMask = OrloFieldFromHandle(OrloDibNew(10, 8, 1, 96, 96));
            // The layer stands 5 pixels above the bottom of a photo 30 high, while the selection
            // counts from the top: 30 - 5 - 8 = 17 for its top edge and 25 for its bottom.
            d->selectionRect = RECT{5, 17, 15, 25};
            d->selectionKind = 1;
        }
        Give(doc, c.name);
        // The path is replaced after Give(), which always builds one in the temporary folder. The
        // folder named here does not exist, so the write must fail.
        if (!c.writable)
            lstrcpynA(canvas->CurrentDocument()->path, "Z:\\no\\such\\folder\\float.bmp", MAX_PATH);
        headless::setAnswerHook([](const headless::PromptCall&) { return IDOK; });
        EXPECT_EQ(canvas->Save(0), c.writable ? 1 : 0) << c.name;
        // The merge happens before the write and is not taken back when that fails, so the photo
        // has one layer in both cases.
        EXPECT_EQ(layerCount(canvas->CurrentImage()), 1) << c.name;
        // Cleared because the failed save leaves the photo changed, and the next round needs the
        // canvas to close it and start afresh.
        canvas->CurrentDocument()->modified = 0;
        canvas->CloseDocument();
    }
}

TEST_F(EnhanceCanvas, UnderASelectionTheOrderItemsAreGrey) {
    HGLOBAL doc = testdoc::NewDocument(40, 30);
    for (const char* name : {"a", "b", "base"})
        testdoc::AddLayer(doc, 40, 30, 0, 0, name);
    testdoc::Doc(doc)->activeLayer = 1;
    Give(doc);
    int forward = 0, back = 0;
    canvas->GetOrderState(&forward, &back);
    // Layer 0 is the topmost. With "b" active it can go in front of "a" but not behind the
    // background, so only forward is offered; with "a" active, back is offered.
    EXPECT_EQ(forward, 1);
    EXPECT_EQ(back, 0);
    testdoc::Doc(doc)->activeLayer = 0;
    canvas->GetOrderState(&forward, &back);
    EXPECT_EQ(back, 1);
    // Setting the mask is enough to count as a selection; its rectangle and kind are left as they
    // were.
    testdoc::Doc(doc)->selectionMask = OrloFieldFromHandle(OrloDibNew(40, 30, 1, 96, 96));
    canvas->GetOrderState(&forward, &back);
    EXPECT_EQ(forward + back, 0);
    // Both start at 7, so a sum of 0 shows that the message wrote the two values and did not just
    // leave them.
    int first = 7, second = 7;
    Send(2052, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&second));
    EXPECT_EQ(first + second, 0) << "the toolbar's order drop-down asks the same";
    for (int item : {12, 13}) {
        int32_t state = 0;
        Send(2054, item, reinterpret_cast<LPARAM>(&state));
        EXPECT_EQ(state, 2) << item;
    }
}

TEST_F(EnhanceCanvas, ResizeScalesThePhotoAsOneStep) {
    HGLOBAL doc = testdoc::NewDocument(60, 30);
    testdoc::AddLayer(doc, 60, 30, 0, 0, "base");
    Give(doc);
    ASSERT_EQ(canvas->ResizeImage(30, 15), 1);
    int w = 0, h = 0;
    QueryImageSize(canvas->CurrentImage(), &h, &w);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 15);
    // A resize to the present size answers 0 and records nothing. The single undo after it
    // confirms this: it goes straight back to a width of 60.
    EXPECT_EQ(canvas->ResizeImage(30, 15), 0) << "the same size changes nothing";
    Main()->OnCommand(302, 0, 0);
    QueryImageSize(canvas->CurrentImage(), &h, &w);
    EXPECT_EQ(w, 60);
}

TEST_F(EnhanceCanvas, CutPutsTheLayerOnTheClipboardAndRefusesTheBackground) {
    HGLOBAL doc = TwoLayers(ORLO_LAYER_BITMAP);
    Give(doc);
    std::vector<std::string> boxes;
    headless::setAnswerHook([&](const headless::PromptCall& call) {
        if (call.kind == headless::PromptKind::MessageBox)
            boxes.push_back(call.text);
        return IDOK;
    });
    // The first cut takes the small top layer and leaves only the background; the second meets
    // that background and is refused with a message.
    canvas->Cut();
    EXPECT_EQ(layerCount(canvas->CurrentImage()), 1);
    EXPECT_TRUE(CanPasteDib());
    canvas->Cut();
    EXPECT_EQ(layerCount(canvas->CurrentImage()), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Can't delete background layer!");
}

}  // namespace shell_test

namespace shell_test {

namespace {

// Like activeBytes(), but for the layer's mask, which is where deleting selected pixels leaves its
// trace.
std::vector<BYTE> activeMaskBytes(HGLOBAL image) {
    testdoc::Doc d(image);
    DibView v(testdoc::Mask(d.layer(d->activeLayer)));
    return std::vector<BYTE>(v.bits, v.bits + static_cast<size_t>(v.rowBytes) * v.height);
}

// A selection of the whole w x h rectangle at (x, y) (top-down) of the photo.
void Select(HGLOBAL doc, int x, int y, int w, int h) {
    HGLOBAL mask = OrloDibNew(w, h, 1, 96, 96);
    {
        DibView v(mask);
        // Every bit is set, padding included, so the whole rectangle counts as selected.
        std::fill(v.bits, v.bits + static_cast<size_t>(v.rowBytes) * v.height, BYTE(0xFF));
    }
    testdoc::Doc d(doc);
    d->selectionMask = OrloFieldFromHandle(mask);
    // Right and bottom lie just outside the selection: an 8 by 8 area at (4, 4) gives the
    // rectangle 4, 4, 12, 12.
    d->selectionRect = RECT{x, y, x + w, y + h};
    d->selectionKind = 1;
    // The selection is tied to the layer active at this moment, so activeLayer has to be set
    // before Select() is called.
    d->selectionLayer = d->activeLayer;
}

}  // namespace

TEST_F(EnhanceCanvas, DeleteUnderASelectionRemovesTheSelectedPixelsOnly) {
    HGLOBAL doc = TwoLayers(ORLO_LAYER_BITMAP);
    testdoc::Doc(doc)->activeLayer = 1;
    Give(doc);
    const std::vector<BYTE> mask = activeMaskBytes(doc);
    Select(doc, 4, 4, 8, 8);
    EXPECT_EQ(canvas->HasToolFrame(1), 1);
    EXPECT_EQ(canvas->HasToolFrame(0), 0) << "no crop frame";
    Main()->OnCommand(308, 0, 0);
    EXPECT_EQ(layerCount(canvas->CurrentImage()), 2) << "the layer stays";
    // The pixels are removed by way of the layer's mask, and the undo is checked on the mask as
    // well. The layer itself stays in the document.
    EXPECT_NE(activeMaskBytes(canvas->CurrentImage()), mask);
    ASSERT_EQ(canvas->Undo()->UndoStack().size(), 1u);
    EXPECT_EQ(canvas->Undo()->UndoStack()[0]->type, kUndoDeleteSelected);
    EXPECT_EQ(canvas->HasToolFrame(1), 0) << "the selection went with its pixels";
    Main()->OnCommand(302, 0, 0);
    EXPECT_EQ(activeMaskBytes(canvas->CurrentImage()), mask);
}

TEST_F(EnhanceCanvas, DeleteUnderASelectionOfATextLayerIsRefused) {
    HGLOBAL doc = TwoLayers(ORLO_LAYER_TEXT);
    Give(doc);
    // This area lies inside the text layer, which covers 5 to 15 across and 17 to 25 down, so the
    // refusal is due to the layer's type and not to an empty overlap.
    Select(doc, 5, 17, 4, 4);
    std::vector<std::string> boxes;
    headless::setAnswerHook([&](const headless::PromptCall& call) {
        if (call.kind == headless::PromptKind::MessageBox)
            boxes.push_back(call.text);
        return IDOK;
    });
    Main()->OnCommand(308, 0, 0);
    EXPECT_EQ(canvas->Undo()->CanUndo(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The operation could not apply to the object.");
}

TEST_F(EnhanceCanvas, TheActiveLayerDibShowsTheSavedCopyOrThePreview) {
    HGLOBAL doc = TwoLayers(ORLO_LAYER_BITMAP);
    Give(doc);
    // Frees the DIB after copying it out: GetActiveLayerDib() hands its result to the caller, and
    // passing each one through here keeps them from leaking.
    auto pixels = [](HGLOBAL dib) {
        DibView v(dib);
        std::vector<BYTE> out(v.bits, v.bits + static_cast<size_t>(v.rowBytes) * v.height);
        GlobalFree(dib);
        return out;
    };
    HGLOBAL before = canvas->GetActiveLayerDib(1);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(SizeOfDib(before).cx, 10);
    EXPECT_EQ(SizeOfDib(before).cy, 8);
    const std::vector<BYTE> original = pixels(before);
    ASSERT_EQ(canvas->PreviewOperation(enhance::kToolBrightnessContrast, 60, 0), 1);
    // The argument 1 asks for the layer as shown and 0 for the copy saved before the preview. The
    // size checked above is the layer's own 10 by 8, not the photo's.
    EXPECT_NE(pixels(canvas->GetActiveLayerDib(1)), original) << "the preview";
    EXPECT_EQ(pixels(canvas->GetActiveLayerDib(0)), original) << "the saved copy";
}

TEST_F(EnhanceCanvas, AutoScrollStepsFivePixelsTowardThePointerWithinTheBars) {
    HGLOBAL doc = testdoc::NewDocument(400, 300);
    testdoc::AddLayer(doc, 400, 300, 0, 0, "base");
    Give(doc);
    canvas->UpdateLayout(3, 3, 1);  // 4:1, far larger than the view
    const int w = canvas->CanvasWidth(), h = canvas->CanvasHeight();
    // Starts at 3 down, less than one step, so that the upward case has to stop at the bar's
    // start.
    canvas->ScrollTo(10, 3);
    struct Case {
        POINT p;
        int x, y, moved;
    };
    // Beyond the right edge x goes from 10 to 15, beyond the left to 5. Above the view 3 - 5 would
    // be -2 and is held at 0; below it y becomes 8. A pointer inside moves nothing.
    for (Case c : {Case{{w + 4, 5}, 15, 3, 1}, Case{{-2, 5}, 5, 3, 1}, Case{{5, -9}, 10, 0, 1},
                   Case{{5, h + 1}, 10, 8, 1}, Case{{5, 5}, 10, 3, 0}}) {
        // Set to -1, which no case expects, to show that the position is written even when the
        // answer is 0.
        int x = -1, y = -1;
        EXPECT_EQ(canvas->AutoScroll(c.p, &x, &y), c.moved) << c.p.x << "," << c.p.y;
        EXPECT_EQ(x, c.x) << c.p.x << "," << c.p.y;
        EXPECT_EQ(y, c.y) << c.p.x << "," << c.p.y;
    }
    // At the far end a step right has nowhere to go: the answer is 0 and the position stays at the
    // range, so a caller can tell from it that scrolling is over.
    canvas->ScrollTo(canvas->ScrollBar(0).range, 0);
    int x = 0, y = 0;
    EXPECT_EQ(canvas->AutoScroll({w + 4, 5}, &x, &y), 0) << "at the end of the bar";
    EXPECT_EQ(x, canvas->ScrollBar(0).range);
}

}  // namespace shell_test

namespace shell_test {

// F1 on the screen asks the menu bar for the enhance module's help topic.
TEST_F(EnhanceFrame, FOneOpensTheModulesHelpTopic) {
    ASSERT_EQ(Activate(), 1);
    Send(WM_KEYDOWN, VK_F1, 0);
    // The spy keeps the calls made to the shared menu bar object. Exactly one help call is
    // expected, with the topic's number in its first parameter.
    const auto help = SpyOn(SOBJID_MENUBAR).CallsOf(IFM_HELP, 0);
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].w, 984);
}

}  // namespace shell_test
