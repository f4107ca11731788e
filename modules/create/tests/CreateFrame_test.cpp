// The create module's main screen in the test host: its event table, its
// panels, the separator's limits, the hand-over record and the toolbar.
#include "ShellHost.h"

#include "CreateFrame.h"
#include "CreateIds.h"
#include "CreateValues.h"
#include "TestDocument.h"
#include "commons/SharedObjectIds.h"
#include "support/DibUtils.h"
#include "win32/headless.h"
#include "win32/headless_input.h"

#include <filesystem>
#include <sstream>

namespace shell_test {

namespace {

namespace headless = lh::win32::headless;
using create::CreateScreen;

class CreateFrame : public ShellHost {
protected:
    void SetUp() override {
        ShellHost::SetUp();
        create::InstallCreateFrame();
        StartHost(create::kValues);
    }
    void TearDown() override {
        headless::setAnswerHook({});
        ShellHost::TearDown();
    }
    CreateScreen* Main() { return dynamic_cast<CreateScreen*>(ModuleFrame::Screen(0)); }
    LRESULT Send(UINT message, WPARAM w = 0, LPARAM l = 0) {
        return ModuleFrame::RouteScreenMessage(ModuleWindow(), message, w, l);
    }
    int WindowLeft() {
        RECT r = {};
        GetWindowRect(ModuleWindow(), &r);
        MapWindowPoints(nullptr, director_->GetWorkWnd(), reinterpret_cast<POINT*>(&r), 2);
        return r.left;
    }
};

// The table as the rows are meant to be: per screen its rows in order, each
// "control code action" with the action "-" (default), "n" (notify), "s"
// (set-up), "c" (dialog created), "d"/"dq" (dialog destroyed without/with the
// close question) or "slot,command".
const char* const kExpected[] = {
    "cr_filleffecttexture: . 3024 -; . 3026 -; . 3025 -; scr_texture 3074 n; scr_texture 3075 n",
    "cr_texteffectdlg: . 3224 c3; . 3024 -; . 3026 dq; . 3025 -; close 273 3,2; text_shadow 3114 3,1001; "
    "text_effect 3114 3,1000; apply 273 3,6; cancel 273 3,7",
    "cr_textfilleffect: . 3024 -; . 3026 -; . 3025 -; text_gradient 3114 3,1002; text_texture 3114 3,1003; "
    "text_none 3114 3,1004",
    "cr_textshadow: . 3024 -; . 3026 -; . 3025 -; addshadow 3104 3,1013; up 273 3,1101; down 273 3,1102; "
    "left 273 3,1103; right 273 3,1104; scr_blur 3074 n; scr_blur 3075 n; scr_intensity 3074 n; "
    "scr_intensity 3075 n; scr_shadow 3074 n; scr_shadow 3075 n",
    "cr_filleffectgradient: . 3024 -; . 3026 -; . 3025 -; source_color 273 3,1006; dest_color 273 3,1007; "
    "exchangecolor 273 3,1008; direct_right 3114 3,1009; direct_down 3114 3,1010; "
    "direct_bottomright 3114 3,1011; direct_topright 3114 3,1012",
    "cr_effect: . 3024 -; . 3026 -; . 3025 -; scr_op_thumb 3074 n; scr_op_thumb 3075 n; "
    "scr_op_intentisy 3074 n; scr_op_intentisy 3075 n; levelselect 273 0,230; apply 273 0,200",
    "cr_paintopt: . 3024 -; . 3026 -; . 3025 -; tool_brush 3114 0,210; tool_fill 3114 0,211; "
    "tool_eraser 3114 0,212; tool_line 3114 0,213; tool_smudge 3114 0,214; tool_sharpen 3114 0,215; "
    "tool_blur 3114 0,216; tool_lighten 3114 0,217; tool_darken 3114 0,218; tool_clone 3114 0,219; "
    "tool_eyedropper 3114 0,220; selcolor 273 0,221",
    "cr_text: . 3024 s; . 3026 -; . 3025 -; TextNew 273 0,240; TextEffect 273 0,241; TextColor 273 0,242; "
    "border 3104 0,243; italic 3104 0,244; aligh_Left 3114 0,245; aligh_Center 3114 0,246; "
    "aligh_Right 3114 0,247; cmb_font 3124 -; cmb_font 3125 -; cmb_size 3124 -; cmb_size 3125 -; TextWnd 3084 n; "
    "cmb_font_edt 3084 n; cmb_size_edt 3084 n",
    "cr_clipart: . 3024 s; . 3026 -; . 3025 -; cmb_fls 3124 n; cmb_fls 3125 -; scr_op_thumb 3074 n; "
    "scr_op_thumb 3075 n; apply 273 0,200",
    "cr_frame: . 3024 s; . 3026 -; . 3025 -; cmb_fls 3124 n; cmb_fls 3125 -; scr_op_thumb 3074 n; "
    "scr_op_thumb 3075 n; apply 273 0,200",
    "cr_dowhat: . 3024 -; . 3026 -; . 3025 -",
    "cr_screenedit: . 3024 -; . 3026 -; . 3025 -; scr_v 3074 n; scr_v 3075 n; scr_h 3074 n; scr_h 3075 n",
    "cr_toolbar: . 3024 -; . 3026 -; . 3025 -; Copy 273 0,300; Paste 273 0,301; Undo 273 0,302; "
    "Redo 273 0,303; Mirror 273 0,305; Save 273 0,306; Delete 273 0,307; Order 273 0,308; Close 273 0,309; "
    "rotateLeft 273 0,310; rotateRight 273 0,311; zoomout 273 0,314; fitin 273 0,315; zoomin 273 0,316; "
    "scr_zoom 3074 n; scr_zoom 3075 n",
    "cr_fillptopt: . 3024 -; . 3026 -; . 3025 -; tool_solidfill 3114 0,225; tool_patternfill 3114 0,226; "
    "scr_op_opacity 3074 n; scr_op_opacity 3075 n; scr_op_thumb 3074 n; scr_op_thumb 3075 n",
    "cr_brushptopt: . 3024 -; . 3026 -; . 3025 -; tool_brush 3114 0,222; tool_pen 3114 0,223; "
    "tool_airbrush 3114 0,224; scr_op_size 3074 n; scr_op_size 3075 n; scr_op_opacity 3074 n; "
    "scr_op_opacity 3075 n",
    "cr_normalptopt: . 3024 -; . 3026 -; . 3025 -; scr_op_size 3074 n; scr_op_size 3075 n; "
    "scr_op_opacity 3074 n; scr_op_opacity 3075 n",
    "cr_lineptopt: . 3024 -; . 3026 -; . 3025 -; scr_op_size 3074 n; scr_op_size 3075 n; scr_op_blur 3074 n; "
    "scr_op_blur 3075 n; scr_op_opacity 3074 n; scr_op_opacity 3075 n",
    "cr_filelist: . 3024 -; . 3026 -; . 3025 -; previouthumb 273 0,400; nextthumb 273 0,401",
    "cr_progressbar: . 3224 c2; . 3024 -; . 3026 dq; . 3025 -; close 273 2,7; cancel 273 2,7",
    "cr_effectdlg: . 3224 c1; . 3024 -; . 3026 d; . 3025 -; close 273 1,2; scr_dlg_thumb 3074 n; "
    "scr_dlg_thumb 3075 n",
    "cr_pimmsg: . 3224 h4; . 3024 -; . 3026 d; . 3025 -",
};

// The handler an action names, or null for one the test does not know.
TrlNotifyHandler handlerOf(const std::string& action, UINT code) {
    if (action == "-")
        return &EventRowDefault;
    if (action == "n")
        switch (code) {
        case 3074: return &EventRowNotify<3074>;
        case 3075: return &EventRowNotify<3075>;
        case 3084: return &EventRowNotify<3084>;
        case 3124: return &EventRowNotify<3124>;
        default: return nullptr;
        }
    if (action == "c1") return &EventRowDialogCreated<1>;
    if (action == "c2") return &EventRowDialogCreated<2>;
    if (action == "c3") return &EventRowDialogCreated<3>;
    if (action == "c4") return &EventRowDialogCreated<4>;
    if (action == "h4") return &EventRowHintCreated<4>;
    if (action == "d") return &EventRowDialogDestroyed<false>;
    if (action == "dq") return &EventRowDialogDestroyed<true>;
    return nullptr;  // "s" and commands are checked by running them
}

std::vector<std::pair<int, int>> g_commands;

struct CommandRecorder : SkinDialog {
    explicit CommandRecorder(int slot) : SkinDialog("rec"), slot_(slot) {}
    int OnCommand(int id, int, int) override {
        g_commands.emplace_back(slot_, id);
        return 1;
    }
    int slot_;
};
SkinScreen* makeCommandRecorder(int slot, const char*) { return new CommandRecorder(slot); }

}  // namespace

TEST_F(CreateFrame, TheEventTableHoldsEveryRowInScreenOrderAndTheZeroRow) {
    const TrlEventRow* rows = create::CreateEventRows();
    EXPECT_EQ(create::kValues.events, rows);
    EXPECT_EQ(create::kValues.eventRows, 189);
    EXPECT_EQ(sizeof(TrlEventRow), 536u);
    // Every slot holds a screen that records the commands it gets.
    ModuleFrame::SetScreenMaker(&makeCommandRecorder);
    for (int slot = 0; slot <= 4; ++slot)
        ASSERT_NE(ModuleFrame::OpenScreen(slot, 0), nullptr);
    int i = 0;
    for (const char* line : kExpected) {
        std::string text = line;
        std::string screen = text.substr(0, text.find(':'));
        std::stringstream entries(text.substr(text.find(':') + 1));
        std::string entry;
        while (std::getline(entries, entry, ';')) {
            std::stringstream parts(entry);
            std::string control, action;
            UINT code = 0;
            parts >> control >> code >> action;
            if (control == ".")
                control.clear();
            ASSERT_LT(i, 188);
            const TrlEventRow& row = rows[i];
            SCOPED_TRACE(testing::Message() << "row " << i << ": " << screen << " " << control << " " << code);
            EXPECT_STREQ(row.screen, screen.c_str());
            EXPECT_STREQ(row.control, control.c_str());
            EXPECT_EQ(row.code, code);
            ASSERT_NE(row.handler, nullptr);
            if (TrlNotifyHandler expected = handlerOf(action, code)) {
                EXPECT_EQ(row.handler, expected);
            } else if (action == "s") {
                EXPECT_NE(row.handler, &EventRowDefault);
            } else {
                // A command row: it reaches the recording screen of its slot.
                int slot = std::stoi(action.substr(0, action.find(',')));
                int command = std::stoi(action.substr(action.find(',') + 1));
                g_commands.clear();
                row.handler(0, 0);
                EXPECT_EQ(g_commands, (std::vector<std::pair<int, int>>{{slot, command}}));
            }
            ++i;
        }
    }
    EXPECT_EQ(i, 188);
    const TrlEventRow& zero = rows[188];
    EXPECT_EQ(zero.screen[0], '\0');
    EXPECT_EQ(zero.code, 0u);
    EXPECT_EQ(zero.handler, nullptr);
}

}  // namespace shell_test

namespace shell_test {

TEST_F(CreateFrame, ActivationBuildsThePanelsAndAttachesTheMiniBrowser) {
    ASSERT_EQ(Activate(), 1);
    CreateScreen* main = Main();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->Canvas(), nullptr);
    ASSERT_NE(main->Toolbar(), nullptr);
    EXPECT_TRUE(IsWindow(main->Toolbar()->GetHwnd()));
    EXPECT_TRUE(IsWindow(main->FileList()->GetHwnd()));
    EXPECT_TRUE(IsWindow(main->ControlPanel()->GetHwnd()));
    EXPECT_EQ(GetParent(main->Canvas()->GetHwnd()), main->GetHwnd());
    // Until a photo is open every toolbar item is disabled.
    for (int i = 0; i < create::ToolbarPanel::kItems; ++i)
        EXPECT_EQ(main->Toolbar()->IsItemEnabled(i), 0) << i;
    // The mini browser: attached beside the module window and shown (docked).
    auto attach = mini_->CallsOf(0);
    ASSERT_FALSE(attach.empty());
    ASSERT_EQ(attach.back().values.size(), 4u);
    EXPECT_EQ(attach.back().values[0], 11);
    EXPECT_EQ(attach.back().values[2], 105 + 11);
    EXPECT_FALSE(mini_->CallsOf(2).empty());
    EXPECT_EQ(WindowLeft(), 116) << "the module window leaves room for the strip";
    EXPECT_EQ(Send(2036), 116);
}

TEST_F(CreateFrame, TheSeparatorStopsAt116And200OnlyWhileDocked) {
    ASSERT_EQ(Activate(), 1);
    struct Case {
        int floating;
        int delta;
        int left;
    };
    for (Case c : {Case{0, 300, 200}, Case{0, -300, 116}, Case{0, 40, 156}, Case{1, 300, 416}, Case{1, -100, 16}}) {
        if (c.floating != Main()->Floating())
            Send(2099, c.floating);
        MoveWindow(ModuleWindow(), 116, 0, 800, 600, FALSE);
        EXPECT_EQ(Send(2025, 0, c.delta), 1);
        EXPECT_EQ(WindowLeft(), c.left) << "floating " << c.floating << " delta " << c.delta;
    }
}

TEST_F(CreateFrame, DraggingTheSeparatorMovesTheModuleWindowUpToItsLimit) {
    ASSERT_EQ(Activate(), 1);
    ASSERT_EQ(WindowLeft(), 116);
    RECT sep = {};
    GetWindowRect(Main()->Separator()->GetHwnd(), &sep);
    // Grabbed at its left column: the pointer's range (work left + 120 to + 200)
    // then is the module window's left edge.
    const int x = sep.left, y = (sep.top + sep.bottom) / 2;
    headless::mouseMove(x, y);
    headless::mouseDown(x, y);
    Pump();
    headless::mouseMove(x + 150, y);
    Pump();
    headless::mouseUp(x + 150, y);
    Pump();
    EXPECT_EQ(WindowLeft(), 200) << "dragged right, it stops at 200";
    // The screen was laid out again in the narrower module window.
    RECT toolbar = {}, module = {};
    GetWindowRect(Main()->Toolbar()->GetHwnd(), &toolbar);
    GetWindowRect(ModuleWindow(), &module);
    EXPECT_EQ(toolbar.left - module.left, 10);
}

TEST_F(CreateFrame, LeavingWithoutAPhotoWritesAnEmptyRecordAndTheStripState) {
    ASSERT_EQ(Activate(), 1);
    EXPECT_EQ(Send(2523, 2), 1);
    auto* record = create::HandOverInKey();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->owner, 10);
    EXPECT_EQ(record->current, -1);
    EXPECT_TRUE(record->items.empty());
    ASSERT_NE(Main()->FileList()->Strip(), nullptr);
    EXPECT_EQ(record->strip, Main()->FileList()->Strip()) << "the record lends the thumbnail strip";
    EXPECT_EQ(SharedValue(create::kKeyStripState), 1 | (105 << 16));
}

TEST_F(CreateFrame, ToolbarItemsCommandsAndTheOrderDropDown) {
    ASSERT_EQ(Activate(), 1);
    create::ToolbarPanel* toolbar = Main()->Toolbar();
    toolbar->EnableItem(-1, 1);
    for (int i = 0; i < create::ToolbarPanel::kItems; ++i)
        EXPECT_EQ(toolbar->IsItemEnabled(i), 1) << i;
    toolbar->EnableItem(14, 0);
    EXPECT_EQ(toolbar->IsItemEnabled(14), 0);
    EXPECT_EQ(toolbar->IsItemEnabled(12), 1);
    toolbar->EnableItem(-1, 0);
    for (int i = 0; i < create::ToolbarPanel::kItems; ++i)
        EXPECT_EQ(toolbar->IsItemEnabled(i), 0) << i;
    // Only the two drop-downs are the toolbar's own.
    for (int command : {300, 301, 302, 303, 305, 306, 307, 309, 310, 314, 316, 399})
        EXPECT_EQ(toolbar->OnCommand(command, 0, 0), 0) << command;
    toolbar->SetZoomPos(7);
    EXPECT_EQ(toolbar->GetZoomPos(), 7);

    // Without a photo the canvas answers 0 for both order entries: both grey,
    // nothing chosen, no command.
    std::vector<headless::PromptCall> menus;
    headless::setAnswerHook([&](const headless::PromptCall& call) {
        if (call.kind == headless::PromptKind::Menu)
            menus.push_back(call);
        return 604;
    });
    EXPECT_EQ(toolbar->OnCommand(308, 0, 0), 1);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_NE(menus[0].flags & TPM_RETURNCMD, 0u);
    EXPECT_NE(menus[0].flags & TPM_VERTICAL, 0u);
    HMENU popup = reinterpret_cast<HMENU>(menus[0].data);
    (void)popup;  // destroyed by now; the item texts tell the menu
    EXPECT_NE(menus[0].text.find("Bring"), std::string::npos) << menus[0].text;
    EXPECT_NE(menus[0].text.find("Send"), std::string::npos) << menus[0].text;
}

TEST_F(CreateFrame, MenuItemsAreGreyWithoutAPhotoAndPageDownKeepsTheOnlyPhoto) {
    ASSERT_EQ(Activate(), 1);
    for (int item = 1; item <= 13; ++item) {
        int32_t state = 0;
        Send(2054, item, reinterpret_cast<LPARAM>(&state));
        EXPECT_EQ(state, 2) << item;
    }
    int32_t untouched = 7;
    Send(2054, 14, reinterpret_cast<LPARAM>(&untouched));
    EXPECT_EQ(untouched, 7) << "items outside 1..13 are not the screen's";
    // Next past the end with no photo leaves the canvas without one.
    EXPECT_EQ(Send(2057, 1), 1);
    EXPECT_EQ(Main()->Canvas()->CurrentIndex(), -1);
}

}  // namespace shell_test

namespace shell_test {

TEST_F(CreateFrame, AFloatingMiniBrowserHidesTheSeparatorAndShowsTheLeftHandle) {
    ASSERT_EQ(Activate(), 1);
    ASSERT_EQ(WindowLeft(), 116);
    // The main window's background, from which the screen cuts its panels' pieces.
    HWND mainWindow = director_->GetMainWnd();
    RECT whole = {};
    GetClientRect(mainWindow, &whole);
    HGLOBAL background = CreateFilledDib(whole.right, whole.bottom, RGB(0xE4, 0xE8, 0xEE), 0);
    ASSERT_NE(background, nullptr);
    Send(2026, reinterpret_cast<WPARAM>(background), reinterpret_cast<LPARAM>(mainWindow));
    GlobalFree(background);
    mini_->calls.clear();
    EXPECT_EQ(Send(2099, 1), 1);
    EXPECT_EQ(Main()->Floating(), 1);
    EXPECT_FALSE(mini_->CallsOf(20).empty()) << "brought to the front";
    EXPECT_EQ(WindowLeft(), 0) << "the module window takes the whole work area";
    EXPECT_EQ(Send(2036), 0);
    EXPECT_FALSE(IsWindowVisible(Main()->Separator()->GetHwnd()));
    // The toolbar follows the wider canvas when the canvas reports its new
    // place, here after a layout for the narrower one, and has a background
    // of its new size.
    RECT narrow = {};
    GetWindowRect(Main()->Toolbar()->GetHwnd(), &narrow);
    MapWindowPoints(nullptr, GetParent(Main()->Toolbar()->GetHwnd()), reinterpret_cast<POINT*>(&narrow), 2);
    narrow.right -= 116;
    Main()->Toolbar()->MoveTo(&narrow, 1);
    Send(2050);
    RECT bar = {};
    GetClientRect(Main()->Toolbar()->GetHwnd(), &bar);
    EXPECT_GE(bar.right, Main()->Canvas()->CanvasWidth());
    int barWidth = 0, barHeight = 0;
    ASSERT_NE(Main()->Toolbar()->GetBackground(), nullptr);
    OrloDibGetSize(Main()->Toolbar()->GetBackground(), &barWidth, &barHeight);
    EXPECT_EQ(barWidth, bar.right);
    EXPECT_EQ(barHeight, bar.bottom);
    // The left handle that brings it back shows the skin's picture at its size.
    PictureWnd* handle = Main()->LeftHandle();
    EXPECT_TRUE(IsWindowVisible(handle->GetHwnd()));
    RECT place = {};
    GetClientRect(handle->GetHwnd(), &place);
    int w = 0, h = 0;
    ASSERT_NE(handle->GetImage(), nullptr);
    OrloDibGetSize(handle->GetImage(), &w, &h);
    EXPECT_EQ(w, place.right);
    EXPECT_EQ(h, place.bottom);
    Pump();
    std::filesystem::create_directories(LH_SCREENSHOT_DIR);
    EXPECT_TRUE(headless::writeScreenPng(LH_SCREENSHOT_DIR "/create_frame_floating_host.png"));
    // Docked again: the strip width comes back.
    EXPECT_EQ(Send(2099, 0), 1);
    EXPECT_EQ(Main()->Floating(), 0);
    EXPECT_EQ(WindowLeft(), 116);
    EXPECT_TRUE(IsWindowVisible(Main()->Separator()->GetHwnd()));
}

TEST_F(CreateFrame, ClosingFromAnotherModuleBringsCreateBackWhileItHoldsThePhotos) {
    ASSERT_EQ(Activate(), 1);
    ASSERT_EQ(Send(2523, 0), 1);  // leaving writes the record of owner 10
    ASSERT_EQ(director_->SwitchModule(nullptr), 1);
    ASSERT_EQ(director_->GetCurModule(), nullptr);
    EXPECT_EQ(Send(2521), 1);
    EXPECT_EQ(director_->GetCurModule(), Module()) << "create is current before the save questions";
    EXPECT_EQ(ForcedSwitch(), 0);
}

}  // namespace shell_test

namespace shell_test {

namespace {

// A one-layer photo written where the canvas can open it; its Windows path.
std::string writePhoto(const char* name, int w, int h, COLORREF fill) {
    std::string host = testing::TempDir() + "cframe_" + name;
    HGLOBAL doc = testdoc::NewDocument(w, h);
    testdoc::AddLayer(doc, w, h, 0, 0, "background", ORLO_LAYER_BITMAP, fill);
    std::string windows = WindowsPath(host);
    EXPECT_NE(OrloSaveFileAsImage(doc, windows.c_str(), 0, nullptr), 0) << windows;
    OrloImageDelete(doc);
    return windows;
}

}  // namespace

TEST_F(CreateFrame, PhotosTravelThroughTheRecordAndTheZoomEndsDisableTheirButton) {
    ASSERT_EQ(Activate(), 1);
    PhotoEditWnd* canvas = Main()->Canvas();
    ModuleFrame::Open(writePhoto("a.bmp", 64, 48, RGB(200, 40, 40)).c_str(), 0);
    ModuleFrame::Open(writePhoto("b.bmp", 48, 64, RGB(40, 200, 40)).c_str(), 1);
    ASSERT_EQ(canvas->DocumentCount(), 2);
    ASSERT_EQ(canvas->CurrentIndex(), 1);

    // The zoom's ends: the canvas disables the button that would go past them.
    create::ToolbarPanel* toolbar = Main()->Toolbar();
    canvas->UpdateLayout(3, 15, 1);
    EXPECT_EQ(toolbar->IsItemEnabled(14), 0) << "zoom in at 15";
    EXPECT_EQ(toolbar->IsItemEnabled(12), 1) << "zoom out at 15";
    canvas->UpdateLayout(3, -15, 1);
    EXPECT_EQ(toolbar->IsItemEnabled(14), 1) << "zoom in at -15";
    EXPECT_EQ(toolbar->IsItemEnabled(12), 0) << "zoom out at -15";

    // Next on the last photo keeps it.
    Send(2057, 1);
    EXPECT_EQ(canvas->CurrentIndex(), 1);
    int32_t state = 2;
    Send(2054, 1, reinterpret_cast<LPARAM>(&state));
    EXPECT_EQ(state, 0) << "Save is enabled with a photo";

    // Leaving moves both photos into the record, b.bmp current.
    ASSERT_EQ(director_->SwitchModule(nullptr), 1);
    auto* record = create::HandOverInKey();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->owner, 10);
    EXPECT_EQ(record->current, 1);
    ASSERT_EQ(record->items.size(), 2u);
    EXPECT_EQ(canvas->DocumentCount(), 0);

    // Another module had them last, with the first photo current: they come
    // back here with that one current.
    record->owner = 2;
    record->current = 0;
    ASSERT_EQ(Activate(), 1);
    Send(2522);  // a second restore takes nothing twice
    EXPECT_EQ(Main()->Canvas()->DocumentCount(), 2);
    EXPECT_EQ(Main()->Canvas()->CurrentIndex(), 0);
    record->owner = 10;  // the items are this test's module's to free
}

}  // namespace shell_test

namespace shell_test {

namespace {

struct PointerRecorder : SkinDialog {
    explicit PointerRecorder(const char* name = "cr_progressbar") : SkinDialog(name) {}
    int OnNotify(HWND hwnd, UINT code, const char* name, LPARAM param) override {
        seen.push_back({hwnd, code, name ? name : "", param});
        return 7;
    }
    struct Notice {
        HWND window;
        UINT code;
        std::string name;
        LPARAM point;
    };
    std::vector<Notice> seen;
};

}  // namespace

// Pointer notices of a panel's screen reach the active screen with the point
// moved into its window; 3031 names its screen through the record it carries.
TEST_F(CreateFrame, PointerNoticesOfAnotherScreenAreReaddressedToTheActiveOne) {
    ASSERT_EQ(Activate(), 1);
    HWND panel = Main()->FileList()->GetHwnd();
    ASSERT_EQ(TrlFindScreen("cr_filelist"), panel);
    // A dialog slot made active, its window over the module window.
    ModuleFrame::SetScreenMaker([](int, const char*) -> SkinScreen* { return new PointerRecorder(); });
    auto* active = dynamic_cast<PointerRecorder*>(ModuleFrame::OpenScreen(1, 0));
    ModuleFrame::SetScreenMaker(nullptr);
    ASSERT_NE(active, nullptr);
    ASSERT_NE(active->CreateScreen(ModuleWindow(), 0, 0), nullptr);
    SetWindowPos(active->GetHwnd(), nullptr, 3, 4, 300, 200, SWP_NOZORDER);
    ModuleFrame::SetActive(1);
    RECT from = {}, to = {};
    GetWindowRect(panel, &from);
    GetWindowRect(active->GetHwnd(), &to);
    const int dx = from.left - to.left, dy = from.top - to.top;
    TrlPointerNotice up = {"cr_filelist", panel};
    TrlPointerNotice own = {"cr_progressbar", active->GetHwnd()};
    struct Case {
        UINT code;
        WPARAM w;
        LPARAM l;
        const char* name;
        int x, y;
        HWND window;
    } cases[] = {
        {3029, reinterpret_cast<WPARAM>("cr_filelist"), MAKELPARAM(5, 6), "cr_filelist", 5 + dx, 6 + dy, active->GetHwnd()},
        {3030, reinterpret_cast<WPARAM>("CR_FILELIST"), MAKELPARAM(0, 0), "CR_FILELIST", dx, dy, active->GetHwnd()},
        {3031, reinterpret_cast<WPARAM>(&up), MAKELPARAM(1, 2), "cr_filelist", 1 + dx, 2 + dy, active->GetHwnd()},
        {3033, reinterpret_cast<WPARAM>("cr_filelist"), MAKELPARAM(static_cast<WORD>(-3), 9), "cr_filelist", -3 + dx, 9 + dy,
         active->GetHwnd()},
        // The active screen's own notices keep their point.
        {3031, reinterpret_cast<WPARAM>(&own), MAKELPARAM(1, 2), "cr_progressbar", 1, 2, ModuleWindow()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.name);
        active->seen.clear();
        EXPECT_EQ(ModuleFrame::OnSkinNotify(ModuleWindow(), c.code, c.w, c.l), 7);
        ASSERT_EQ(active->seen.size(), 1u);
        EXPECT_EQ(active->seen[0].window, c.window);
        EXPECT_EQ(active->seen[0].name, c.name);
        EXPECT_EQ(static_cast<short>(LOWORD(active->seen[0].point)), c.x);
        EXPECT_EQ(static_cast<short>(HIWORD(active->seen[0].point)), c.y);
    }
    ModuleFrame::SetActive(0);
}

// Releases, right presses and double clicks that were not re-addressed,
// paints and sizes reach only the active screen, and only when they name it:
// a dialog never draws on a panel's context, and a screen in another slot
// does not answer for the active one. The screen's other notices still reach
// the screen they name.
TEST_F(CreateFrame, ScreenNoticesNamingAnotherScreenAreNotDelivered) {
    ASSERT_EQ(Activate(), 1);
    // The effect-level dialog is active; the progress screen waits in its slot.
    ModuleFrame::SetScreenMaker([](int slot, const char*) -> SkinScreen* {
        return new PointerRecorder(slot == 1 ? "cr_effectdlg" : "cr_progressbar");
    });
    auto* dialog = dynamic_cast<PointerRecorder*>(ModuleFrame::OpenScreen(1, 0));
    auto* waiting = dynamic_cast<PointerRecorder*>(ModuleFrame::OpenScreen(2, 0));
    ModuleFrame::SetScreenMaker(nullptr);
    ASSERT_TRUE(dialog && waiting);
    ASSERT_NE(dialog->CreateScreen(ModuleWindow(), 0, 0), nullptr);
    ModuleFrame::SetActive(1);
    HDC dc = GetDC(ModuleWindow());
    const LPARAM paint = reinterpret_cast<LPARAM>(dc);
    TrlPointerNotice own = {"cr_effectdlg", dialog->GetHwnd()};
    TrlPointerNotice gone = {"cr_gone", nullptr};
    TrlPointerNotice mainScreen = {"cr_screenedit", Main()->GetHwnd()};
    const auto name = [](const char* n) { return reinterpret_cast<WPARAM>(n); };
    enum Target { kNone, kDialog, kWaiting };
    struct Case {
        UINT code;
        WPARAM w;
        LPARAM l;
        Target target;
        LRESULT answer;
    } cases[] = {
        // The active dialog's own notices (names compared without case).
        {3035, name("cr_effectdlg"), paint, kDialog, 7},
        {3134, name("CR_EFFECTDLG"), MAKELPARAM(300, 200), kDialog, 7},
        {3031, reinterpret_cast<WPARAM>(&own), MAKELPARAM(4, 5), kDialog, 7},
        {3032, name("cr_effectdlg"), MAKELPARAM(4, 5), kDialog, 7},
        // A panel of the main screen and the main screen itself.
        {3035, name("cr_filelist"), paint, kNone, 0},
        {3035, name("cr_screenedit"), paint, kNone, 0},
        {3134, name("cr_toolbar"), MAKELPARAM(642, 44), kNone, 0},
        // A screen in another slot.
        {3035, name("cr_progressbar"), paint, kNone, 0},
        {3134, name("cr_progressbar"), MAKELPARAM(300, 100), kNone, 0},
        // Pointer notices of a screen without a window cannot be moved.
        {3031, reinterpret_cast<WPARAM>(&gone), MAKELPARAM(1, 1), kNone, 0},
        {3033, name("cr_gone"), MAKELPARAM(1, 1), kNone, 0},
        {3031, 0, MAKELPARAM(1, 1), kNone, 0},
        {3035, 0, paint, kNone, 0},
        // ...while one of a screen with a window is re-addressed.
        {3031, reinterpret_cast<WPARAM>(&mainScreen), MAKELPARAM(1, 1), kDialog, 7},
        // Creation and show notices still go to the screen they name.
        {3037, name("cr_progressbar"), 0, kWaiting, 7},
        {3025, name("cr_effectdlg"), 1, kDialog, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " case " << (&c - cases));
        dialog->seen.clear();
        waiting->seen.clear();
        EXPECT_EQ(ModuleFrame::OnSkinNotify(ModuleWindow(), c.code, c.w, c.l), c.answer);
        EXPECT_EQ(dialog->seen.size(), c.target == kDialog ? 1u : 0u);
        EXPECT_EQ(waiting->seen.size(), c.target == kWaiting ? 1u : 0u);
    }
    ReleaseDC(ModuleWindow(), dc);
    // An empty active slot takes nothing and lets the notice end there.
    ModuleFrame::SetActive(3);
    EXPECT_EQ(ModuleFrame::OnSkinNotify(ModuleWindow(), 3035, name("cr_texteffectdlg"), 0), 1);
    ModuleFrame::SetActive(0);
}

}  // namespace shell_test

namespace shell_test {

// F1 on the screen asks the menu bar for the create module's help topic.
TEST_F(CreateFrame, FOneOpensTheModulesHelpTopic) {
    ASSERT_EQ(Activate(), 1);
    Send(WM_KEYDOWN, VK_F1, 0);
    const auto help = SpyOn(SOBJID_MENUBAR).CallsOf(IFM_HELP, 0);
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].w, create::kHelpTopicCreate);
    EXPECT_EQ(create::kHelpTopicCreate, 983);
}

}  // namespace shell_test
