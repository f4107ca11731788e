// The side panel's and its dialogs' screens in the built skin: every event
// row with a handler of its own names a control its screen has (a row whose
// control is missing would never fire), and the workspace leaves the panel
// its place. The clip-art collection chosen is remembered.
#include "CalendarContent.h"
#include "CalendarIds.h"
#include "CalendarModule.h"
#include "ContentState.h"
#include "ProjectFixture.h"

#include "project_engine/ProjectDialogs.h"
#include "project_engine/ProjectModuleState.h"

#include "support/AppShell.h"
#include "trellui/Trellui.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string distPath(const char* rest) {
    // The build folder is given with forward slashes. The drive letter and the swapped slashes
    // turn it into a Windows path that the skin loader can open.
    std::string s = std::string("Z:") + LH_DIST_DIR + "/" + rest;
    for (char& c : s)
        if (c == '/')
            c = '\\';
    return s;
}

TEST(CalendarOptionSkin, HandledRowsNameControlsOfTheirScreens) {
    using namespace calendar;
    const std::string layout = distPath("Project/Calendar/UI_Project/udf_Calendar.ui");
    const std::string images = distPath("Project/Calendar/UI_Project/img_Calendar.ui");
    // Loading takes the full table of kEventRows rows, while the loop below stops at
    // kUsedEventRows.
    ASSERT_EQ(TrlLoadSkin(CalendarEventRows(), kEventRows, layout.c_str(), images.c_str(), ""), 1);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "CalendarOptionSkinHost";
    RegisterClassA(&wc);
    // The screens are created as child windows and need a parent. This host stays hidden and
    // leaves its messages to the default procedure.
    HWND host = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(host, nullptr);

    // Many rows name the same screen, so each screen is created once and kept here for the later
    // checks and for the clean-up.
    std::map<std::string, HWND> screens;
    int handled = 0;
    const TrlEventRow* rows = CalendarEventRows();
    for (int i = 0; i < kUsedEventRows; ++i) {
        const std::string name = rows[i].screen;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. Rows of other screens are passed over.
        if (name.rfind("proj_options", 0) != 0 && name.rfind("proj_select", 0) != 0)
            continue;
        if (!screens.count(name))
            screens[name] = TrlCreateScreen(layout.c_str(), host, WS_CHILD, name.c_str(), 0, 0, 0);
        ASSERT_NE(screens[name], nullptr) << name;
        // A row with the default handler, or one without a control name, has nothing to look up.
        // Its screen has been created by then, so the later lookups can still find it.
        if (rows[i].handler == &EventRowDefault || !rows[i].control[0])
            continue;
        ++handled;
        EXPECT_NE(TrlFindControl(screens[name], rows[i].control), nullptr) << name << " " << rows[i].control;
    }
    // If the prefixes stopped matching, the loop would skip every row and pass without testing
    // anything. This count guards against that.
    EXPECT_GT(handled, 30);
    // The map's index operator adds a null window for an unknown name, so a screen that no row
    // mentioned would show up here as a missing control.
    for (const char* control : {"CalendarTypeWnd", "TemplatePreview", "Text_CalendarType"})
        EXPECT_NE(TrlFindControl(screens["proj_options"], control), nullptr) << control;
    for (const char* screen : {"proj_selectdesign", "proj_selectthemes", "proj_selecttemplate", "proj_selectclipart"})
        for (const char* control : {"w_1", "w_2", "w_4", "TextTemplate"})
            EXPECT_NE(TrlFindControl(screens[screen], control), nullptr) << screen << " " << control;

    HWND workspace = TrlCreateScreen(layout.c_str(), host, WS_CHILD, kWorkspaceScreen, 0, 0, 0);
    ASSERT_NE(workspace, nullptr);
    RECT view{}, options{};
    ASSERT_TRUE(TrlGetControlRect(workspace, "View", &view));
    ASSERT_TRUE(TrlGetControlRect(workspace, "OptionsWnd", &options));
    EXPECT_LE(view.right, options.left) << "the page and the panel stand side by side";
    RECT panel{};
    GetClientRect(screens["proj_options"], &panel);
    // The left side of a client rectangle is 0, so its right side is the panel's width. The place
    // kept in the workspace must match it exactly.
    EXPECT_EQ(options.right - options.left, panel.right);
    DestroyWindow(workspace);
    // The screens go before the host: destroying the host first would destroy its children too and
    // leave dead handles in the map.
    for (auto& [name, screen] : screens)
        DestroyWindow(screen);
    DestroyWindow(host);
}

}  // namespace

namespace {

// The clip-art dialog's collection: filled from the shared catalog, the one
// chosen remembered as its Path in the calendar's own "Calendar.ini" and
// chosen again next time; a text the catalog does not know is kept as it is.
TEST(CalendarOptionSkin, TheClipArtCollectionIsRememberedInCalendarIni) {
    using namespace calendar;
    ProjectModuleNames names;
    names.setFile = "Calendar.set";
    names.resLibrary = "CalendarRes.dll";
    names.workFolder = "Calendar";
    SetProjectModuleNames(names);
    const fs::path program = project_fixture::freshFolder("calendar_clipart_choice");
    fs::create_directories(program / "Contents" / "Common" / "ClipArts");
    // The temporary stream closes at the end of this statement, so the catalog is complete on disk
    // before the combo box is filled.
    std::ofstream(program / "Contents" / "Common" / "ClipArts" / "ClipArts.xml")
        << "<?xml version=\"1.0\"?>\n<Themes>\n"
           "  <Theme><Path>Nature</Path><Name>Nature and Garden</Name></Theme>\n"
           "  <Theme><Path>Party</Path><Name>Party Time</Name></Theme>\n"
           "  <Theme><Path>Signs</Path><Name>Signs and Symbols</Name></Theme>\n"
           "</Themes>\n";
    folivra_testing::SetProgramFolder((project_fixture::winPath(program) + "\\").c_str());
    char ini[MAX_PATH] = "";
    GetModuleIniPath(ini);
    EXPECT_NE(std::string(ini).find("\\Calendar\\Calendar.ini"), std::string::npos) << ini;
    // A null value deletes the key. A choice left by an earlier run would otherwise spoil the
    // check that the first entry is selected.
    WritePrivateProfileStringA("DEFAULT", "ClipArts", nullptr, ini);

    const std::string layout = distPath("Project/Calendar/UI_Project/udf_Calendar.ui");
    const std::string images = distPath("Project/Calendar/UI_Project/img_Calendar.ui");
    ASSERT_EQ(TrlLoadSkin(CalendarEventRows(), kEventRows, layout.c_str(), images.c_str(), ""), 1);
    HWND screen = TrlCreateScreen(layout.c_str(), nullptr, WS_POPUP, "proj_selectclipart", 0, 0, 0);
    ASSERT_NE(screen, nullptr);
    // The fill and save calls take no window, so the dialog has to be found by its screen name for
    // them to reach it.
    ASSERT_EQ(TrlFindScreen("proj_selectclipart"), screen);

    ASSERT_EQ(FillClipArtCombo(), 1);
    EXPECT_EQ(TrlComboGetCount(screen, "SelectClipart"), 3);
    EXPECT_EQ(TrlComboGetSelection(screen, "SelectClipart", nullptr, 0), 0) << "nothing remembered: the first";
    // Index 2 shows "Signs and Symbols", but the value saved is its Path, "Signs". The key
    // therefore does not depend on the wording of the displayed name.
    TrlComboSetItemSelected(screen, "SelectClipart", 2, 1);
    SaveClipArtDefault();
    char value[MAX_PATH] = "";
    GetPrivateProfileStringA("DEFAULT", "ClipArts", "", value, sizeof value, ini);
    EXPECT_STREQ(value, "Signs");

    // The combo box is emptied first, so the selection checked below can come only from the saved
    // key: "Signs" is looked up in the catalog and leads back to index 2.
    TrlComboResetContent(screen, "SelectClipart");
    ASSERT_EQ(FillClipArtCombo(), 1);
    EXPECT_EQ(TrlComboGetSelection(screen, "SelectClipart", nullptr, 0), 2) << "the remembered collection";

    // This text matches no entry, so there is no Path to save in its place and the typed words are
    // stored unchanged.
    TrlSetComboText(screen, "SelectClipart", "My Own");
    SaveClipArtDefault();
    GetPrivateProfileStringA("DEFAULT", "ClipArts", "", value, sizeof value, ini);
    EXPECT_STREQ(value, "My Own");

    DestroyWindow(screen);
    // The key is removed and the program folder and module names are reset, so the choice made
    // here does not reach a later test or run.
    WritePrivateProfileStringA("DEFAULT", "ClipArts", nullptr, ini);
    folivra_testing::SetProgramFolder(nullptr);
    SetProjectModuleNames(ProjectModuleNames{});
}

}  // namespace
