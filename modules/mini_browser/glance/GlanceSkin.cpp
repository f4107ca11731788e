/*
 * Connects the skin's controls to the panel window and loads the pictures and layout behind both
 * panes. Each event row names a screen, a control and a notice number, and its handler either just
 * answers 1 or sends the panel a message that does the work. LoadImageTable publishes the static
 * tables, keeps the archive open just for the load and then draws the one picture that has no
 * file. LoadPanelSkin is a separate step; its result stays in a flag until the next load or
 * ForgetPanelSkin.
 */
#include "GlanceSkin.h"

#include "GlanceIds.h"
#include "GlancePaneArt.h"
#include "GlancePanel.h"
#include "orlo/OrloDLL.h"
#include "support/ImagePair.h"
#include "support/ModuleShell.h"
#include "support/Paths.h"
#include "support/SkinPackage.h"
#include "support/SkinTables.h"

#include "support/EventRows.h"

namespace glance {

namespace {

// Answers the notice without telling the panel anything.
int answerOne(WPARAM, LPARAM) { return 1; }

// The command number is a template argument because a row holds a plain function pointer, which
// can't carry data of its own.
template <int Command>
int command(WPARAM, LPARAM) {
    // Without a panel the notice is dropped, yet still answered with 1.
    if (HWND panel = PanelWindow())
        SendMessageA(panel, WM_COMMAND, Command, 0);
    return 1;
}

// Scroll notices reach the panel as window messages of the same number.
template <UINT Code>
int scroll(WPARAM wParam, LPARAM lParam) {
    // Both parameters go through unchanged, so the panel's handler has to read them as the skin
    // library packed them.
    if (HWND panel = PanelWindow())
        SendMessageA(panel, Code, wParam, lParam);
    return 1;
}

// The table size is fixed by kEventRows, and LoadPanelSkin passes that same number on. A new row
// needs the constant raised too.
constexpr EventRowSpec kRows[kEventRows] = {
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

// The panes' image table: the archive entries in id order, then entry 57,
// which has no file: its three states are drawn from string 94.
constexpr SkinNameRecord kImages[] = {
    {"border1", 1}, {"borderaddress", 1}, {"border3", 1}, {"border4", 1}, {"border5", 1}, {"border6", 1},
    {"border7", 1}, {"linehori", 1}, {"linevert", 1}, {"dowhatline", 1}, {"camerahori", 1},
    {"vscrolltrack", 1}, {"vscrollslide", 2}, {"hscrolltrack", 1}, {"hscrollslide", 2}, {"addscrltrack", 1},
    {"addscrlslide", 2}, {"sbuttonborder", 3}, {"hide", 3}, {"view", 3}, {"close", 3}, {"attach", 3},
    {"scroll_L", 3}, {"scroll_R", 3}, {"export", 3}, {"send", 3}, {"addressbook", 3}, {"subclose", 4},
    {"addindex_top", 3}, {"addindex_middle", 3}, {"addindex_bottom", 3}, {"TabName_active1", 1},
    {"TabName_inactive1", 1}, {"TabEmail_active1", 1}, {"TabEmail_inactive1", 1}, {"vscrl_dec", 3},
    {"vscrl_inc", 3}, {"hscrl_dec", 3}, {"hscrl_inc", 3}, {"e_addscrl_dec", 3}, {"e_addscrl_inc", 3},
    {"m_albumscrl_dec", 3}, {"m_albumscrl_inc", 3}, {"checkbox", 3}, {"radiobutton", 3}, {"selectfolder", 3},
    {"openfolder", 3}, {"downbutton", 3}, {"cameraselect", 3}, {"rbtreeview", 3}, {"rbminiablum", 3},
    {"explorericon", 1}, {"TabBorder", 1}, {"EmailTitle", 1}, {"BrowserTitle", 1}, {"Click", 1},
    {"BrowserIcon", 1}, {"", 3},
};
// Ties the last index to kImageDrives: with 57 as that index the table must have 58 records.
static_assert(sizeof kImages / sizeof kImages[0] == kImageDrives + 1);

// Entry 57: string 94 in the panes' font, black for states 0 and 2, brown
// for the pointer-over state, lowered by the host's text offset.
void drawDrivesCaption(long textOffset) {
    // If string 94 can't be read, entry 57 gets no picture and the load still counts as a success.
    char text[256] = "";
    if (!ResLibrary::LoadString(kStrDrives, text, sizeof text))
        return;
    LOGFONTA font = PaneFont();
    // A COLORREF keeps blue in its high byte, so 0x993300 is red 0, green 0x33, blue 0x99.
    static constexpr COLORREF kColours[3] = {RGB(0, 0, 0), 0x993300, RGB(0, 0, 0)};
    for (int state = 0; state < 3; ++state) {
        HGLOBAL object = OrloTextNew(0, static_cast<int>(textOffset), text, 24, &font, kColours[state]);
        ImagePair pair;
        if (object && RenderTextPair(&pair, object, nullptr))
            TheSkinImageTable().Adopt(kImageDrives, state, pair);
        // The text object is needed only until it has been rendered, so each round ends by
        // deleting it.
        OrloTextDelete(object);
    }
}

// The scroll bars' button-layout parts: the vertical track (11) and its
// slider's two states (12, 13), the horizontal track (14) and slider (15,
// 16). Rows below 11 hold no picture.
constexpr SkinPartRow kNoPart = {-1, 0, {0, 0, 0, 0}, {0, 0, 0, 0}};
// A row's position is its part number, so the eleven empty rows must stay. The first two numbers
// pick an image and its state: row 13 is {12, 1}, the second state of "vscrollslide", entry 12 of
// kImages.
constexpr SkinPartRow kParts[] = {
    kNoPart, kNoPart, kNoPart, kNoPart, kNoPart, kNoPart, kNoPart, kNoPart, kNoPart, kNoPart, kNoPart,
    {11, 0, {2, 2, 2, 2}, {0, 0, 0, 0}},
    {12, 0, {2, 2, 2, 2}, {0, 0, 0, 0}},
    {12, 1, {2, 2, 2, 2}, {0, 0, 0, 0}},
    {13, 0, {2, 2, 2, 2}, {0, 0, 0, 0}},
    {14, 0, {2, 2, 2, 2}, {0, 0, 0, 0}},
    {14, 1, {2, 2, 2, 2}, {0, 0, 0, 0}},
};

// Static because SetSkinModuleTables is given its address; a local copy would be gone after
// LoadImageTable returns.
const SkinModuleTables kTables = {kImages, static_cast<int>(sizeof kImages / sizeof kImages[0]),
                                  kParts, static_cast<int>(sizeof kParts / sizeof kParts[0]),
                                  nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};

}  // namespace

int LoadImageTable(long textOffset) {
    char folder[MAX_PATH] = "";
    GetModuleFolder(folder);
    std::string path = std::string(folder) + kSkinArchive;
    SetSkinModuleTables(&kTables);
    SkinPackage archive(path.c_str());
    // LoadAll takes no argument and reaches the archive through this pointer. It is reset before
    // the local archive object is destroyed, or it would be left dangling.
    SetOpenSkinArchive(&archive);
    int loaded = TheSkinImageTable().LoadAll();
    SetOpenSkinArchive(nullptr);
    if (loaded)
        drawDrivesCaption(textOffset);
    return loaded;
}

// Built on the first call and kept, so later calls answer the same address.
const TrlEventRow* GlanceEventTable() {
    static const EventRowTable<kEventRows> table(kRows);
    return table.rows;
}

// The name is appended without a separator, which relies on the module folder ending in a
// backslash.
std::string SkinFolder() {
    char folder[MAX_PATH] = "";
    GetModuleFolder(folder);
    return std::string(folder) + "ui_Glance\\";
}

std::string PanelLayoutPath() {
    char folder[MAX_PATH] = "";
    GetModuleFolder(folder);
    return std::string(folder) + kSkinLayout;
}

namespace {
int g_skinLoaded = 0;
}

int PanelSkinLoaded() { return g_skinLoaded; }

void ForgetPanelSkin() { g_skinLoaded = 0; }

int LoadPanelSkin() {
    char folder[MAX_PATH] = "";
    GetModuleFolder(folder);
    std::string layout = std::string(folder) + kSkinLayout;
    std::string images = std::string(folder) + kSkinImages;
    // A failed load also sets the flag back to 0, even when an earlier one had succeeded.
    g_skinLoaded = TrlLoadSkin(GlanceEventTable(), kEventRows, layout.c_str(), images.c_str(), "") ? 1 : 0;
    return g_skinLoaded;
}

}  // namespace glance
