// The side panel's and its dialogs' screens in the built skin: every event
// row with a handler of its own names a control its screen has (a row whose
// control is missing would never fire), and the workspace leaves the panel
// its place.
#include "CalendarIds.h"
#include "CalendarModule.h"

#include "support/AppShell.h"
#include "trellui/Trellui.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

std::string distPath(const char* rest) {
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
    ASSERT_EQ(TrlLoadSkin(CalendarEventRows(), kEventRows, layout.c_str(), images.c_str(), ""), 1);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "CalendarOptionSkinHost";
    RegisterClassA(&wc);
    HWND host = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(host, nullptr);

    std::map<std::string, HWND> screens;
    int handled = 0;
    const TrlEventRow* rows = CalendarEventRows();
    for (int i = 0; i < kUsedEventRows; ++i) {
        const std::string name = rows[i].screen;
        if (name.rfind("proj_options", 0) != 0 && name.rfind("proj_select", 0) != 0)
            continue;
        if (!screens.count(name))
            screens[name] = TrlCreateScreen(layout.c_str(), host, WS_CHILD, name.c_str(), 0, 0, 0);
        ASSERT_NE(screens[name], nullptr) << name;
        if (rows[i].handler == &EventRowDefault || !rows[i].control[0])
            continue;
        ++handled;
        EXPECT_NE(TrlFindControl(screens[name], rows[i].control), nullptr) << name << " " << rows[i].control;
    }
    EXPECT_GT(handled, 30);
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
    EXPECT_EQ(options.right - options.left, panel.right);
    DestroyWindow(workspace);
    for (auto& [name, screen] : screens)
        DestroyWindow(screen);
    DestroyWindow(host);
}

}  // namespace
