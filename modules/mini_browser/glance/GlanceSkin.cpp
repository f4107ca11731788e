#include "GlanceSkin.h"

#include "GlanceIds.h"
#include "GlancePanel.h"
#include "support/Paths.h"

#include <array>

namespace glance {

namespace {

int answerOne(WPARAM, LPARAM) { return 1; }

template <int Command>
int command(WPARAM, LPARAM) {
    if (HWND panel = PanelWindow())
        SendMessageA(panel, WM_COMMAND, Command, 0);
    return 1;
}

// Scroll notices reach the panel as window messages of the same number.
template <UINT Code>
int scroll(WPARAM wParam, LPARAM lParam) {
    if (HWND panel = PanelWindow())
        SendMessageA(panel, Code, wParam, lParam);
    return 1;
}

struct Row {
    const char* screen;
    const char* control;
    UINT code;
    TrlNotifyHandler handler;
};

constexpr Row kRows[kEventRows] = {
    {kAlbumScreen, "", 3024, answerOne},
    {kAlbumScreen, "", 3026, answerOne},
    {kAlbumScreen, "", 3025, answerOne},
    {kTreeScreen, "", 3024, answerOne},
    {kTreeScreen, "", 3026, answerOne},
    {kTreeScreen, "", 3025, answerOne},
    {kAlbumScreen, "rb_treeview", 3114, command<kCmdTreeView>},
    {kAlbumScreen, "rb_miniablum", 3114, command<kCmdMiniAlbum>},
    {kTreeScreen, "rb_treeview", 3114, command<kCmdTreeView>},
    {kTreeScreen, "rb_miniablum", 3114, command<kCmdMiniAlbum>},
    {kAlbumScreen, "albumclose", 273, command<kCmdAlbumClose>},
    {kTreeScreen, "treeviewclose", 273, command<kCmdTreeClose>},
    {kAlbumScreen, "autohide", 3104, command<kCmdAutoHide>},
    {kTreeScreen, "autohide", 3104, command<kCmdAutoHide>},
    {kAlbumScreen, "albumscroll", 3074, scroll<3074>},
    {kAlbumScreen, "albumscroll", 3075, scroll<3075>},
    {kTreeScreen, "treescrollv", 3074, scroll<3074>},
    {kTreeScreen, "treescrollv", 3075, scroll<3075>},
    {kTreeScreen, "treescrollh", 3074, scroll<3074>},
    {kTreeScreen, "treescrollh", 3075, scroll<3075>},
};

}  // namespace

const TrlEventRow* GlanceEventTable() {
    static const std::array<TrlEventRow, kEventRows> table = [] {
        std::array<TrlEventRow, kEventRows> rows{};
        for (int i = 0; i < kEventRows; ++i) {
            lstrcpynA(rows[i].screen, kRows[i].screen, kTrlNameSize);
            lstrcpynA(rows[i].control, kRows[i].control, kTrlNameSize);
            rows[i].code = kRows[i].code;
            rows[i].handler = kRows[i].handler;
        }
        return rows;
    }();
    return table.data();
}

std::string SkinFolder() {
    char folder[MAX_PATH] = "";
    GetModuleFolder(folder);
    return std::string(folder) + "ui_Glance\\";
}

int LoadPanelSkin() {
    char folder[MAX_PATH] = "";
    GetModuleFolder(folder);
    std::string layout = std::string(folder) + kSkinLayout;
    std::string images = std::string(folder) + kSkinImages;
    return TrlLoadSkin(GlanceEventTable(), kEventRows, layout.c_str(), images.c_str(), "") ? 1 : 0;
}

}  // namespace glance
