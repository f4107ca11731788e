// The calendar skin's event table: 151 rows in screen order, each screen's
// group starting with its created, destroyed and notice rows, the dialogs'
// set-up rows last, and five zero rows. Rows whose screen has no handler of
// its own yet are on the default handler.
#include "CalendarFullView.h"
#include "CalendarModule.h"
#include "CalendarOptionEvents.h"
#include "CalendarText.h"
#include "CalendarWorkspace.h"

#include "project_engine/ProjectEditWnd.h"
#include "project_engine/WorkspacePanels.h"
#include "support/AppShell.h"
#include "support/EventRows.h"

namespace calendar {

namespace {

// Common route from the toolbar handlers into the workspace: the handler supplies the command
// code, and the notice's own arguments pass through unchanged. The handlers below drop the result
// and answer 1 themselves.
int workspaceCommand(int code, WPARAM w, LPARAM l) {
    // The workspace is looked up afresh on each notice and not kept, because CloseScreens frees it
    // and a failed set-up in the frame's WM_CREATE leaves none. Without one the command is dropped
    // and the result is 0.
    CalendarWorkspace* ws = Workspace();
    return ws ? ws->OnCommand(code, w, l) : 0;
}

// New and Open do not go through OnCommand like the other toolbar buttons. They call
// ToolbarNewOrOpen, which tells them apart by the code alone (301 here, 302 for Open), so the
// notice's arguments are not needed.
int OnNew(WPARAM, LPARAM) {
    if (CalendarWorkspace* ws = Workspace())
        ws->ToolbarNewOrOpen(301);
    // The answer is 1 even when there was no workspace to act on, so the caller cannot tell a
    // dropped click from one that was carried out.
    return 1;
}

int OnOpen(WPARAM, LPARAM) {
    if (CalendarWorkspace* ws = Workspace())
        ws->ToolbarNewOrOpen(302);
    return 1;
}

// Sends 303, the same code the scripted "undo" step in CalendarFrame.cpp hands to OnCommand, so a
// change to how 303 is handled reaches both.
int OnUndo(WPARAM w, LPARAM l) {
    workspaceCommand(303, w, l);
    return 1;
}

int OnRedo(WPARAM w, LPARAM l) {
    workspaceCommand(304, w, l);
    return 1;
}

int OnText(WPARAM w, LPARAM l) {
    workspaceCommand(305, w, l);
    return 1;
}

// The codes do not follow the order of the table rows: Preview is 307 and Order is 306, although
// the Order row comes first. Match them by code and not by position when adding a button.
int OnPreview(WPARAM w, LPARAM l) {
    workspaceCommand(307, w, l);
    return 1;
}

int OnOrder(WPARAM w, LPARAM l) {
    workspaceCommand(306, w, l);
    return 1;
}

int OnSaveAs(WPARAM w, LPARAM l) {
    workspaceCommand(308, w, l);
    return 1;
}

int OnRemove(WPARAM w, LPARAM l) {
    workspaceCommand(309, w, l);
    return 1;
}

// The film strip's buttons step the months' strip by one cell.
int OnStripStep(int command) {
    // Two things can be absent here: the workspace, and its film strip, which the frame leaves
    // null when the skin has no "FilmStripWnd" area or the strip's screen could not be made. In
    // both cases the click does nothing and is still answered with 1.
    CalendarWorkspace* ws = Workspace();
    if (FilmStripPanel* film = ws ? ws->FilmStrip() : nullptr)
        film->OnCommand(command, 0, 0);
    return 1;
}
// 500 steps back and 501 steps forward; the "Previous" and "Next" rows of proj_filmstrip are bound
// to these two.
int OnStripBack(WPARAM, LPARAM) { return OnStripStep(500); }
int OnStripForward(WPARAM, LPARAM) { return OnStripStep(501); }

// The workspace screen is gone: so are the twelve months' working files.
int OnWorkspaceDestroyed(WPARAM, LPARAM) {
    // Runs from the 3026 row of proj_screenproject. CloseScreens frees the workspace object before
    // it destroys the frame, so on that path Workspace() is already null here, and the clean-up
    // must not depend on it.
    DeleteWorkFiles();
    return 1;
}

// A one-letter name keeps the rows on one line each. Giving such a row behaviour of its own means
// replacing D with a handler; the row count stays the same.
constexpr TrlNotifyHandler D = &EventRowDefault;

// A row is screen, control, notice code and handler; an empty control name means the screen
// itself. The screen name is part of the match because control names repeat: "Up" leads to
// OnYearPanelUp, OnTwelvePanelUp or OnMonthPanelUp depending on the panel. One control can have
// several rows, such as "Zoom" with 3074 on the default and 3075 on OnCalFullViewZoom. Handlers
// are shared too: OnGridScroll serves the scroll bars of four dialogs, and the three alignment
// buttons all call OnCalTextAlign, which therefore has to find out which one was pressed.
const EventRowSpec kRows[] = {
    {"proj_selectdesign", "", 3024, D},
    {"proj_selectdesign", "", 3026, &OnGridDestroyed},
    {"proj_selectdesign", "", 3025, D},
    {"proj_selectdesign", "Orientation_Land", 3114, &OnDesignLandscape},
    {"proj_selectdesign", "Orientation_Port", 3114, &OnDesignPortrait},
    {"proj_selectdesign", "AlbumScroll", 3074, &OnGridScroll},
    {"proj_selectdesign", "AlbumScroll", 3075, &OnGridScroll},
    {"proj_selectdesign", "Apply", 273, &OnDesignApply},
    {"proj_selectdesign", "Cancel", 273, &OnDesignCancel},
    {"proj_selectdesign", "Close", 273, &OnDesignCancel},
    {"proj_progress", "", 3024, D},
    {"proj_progress", "", 3026, D},
    {"proj_progress", "", 3025, D},
    {"proj_progress", "Cancel", 273, D},
    {"proj_progress", "Close", 273, D},
    {"proj_selectclipart", "", 3024, D},
    {"proj_selectclipart", "", 3026, &OnClipArtDestroyed},
    {"proj_selectclipart", "", 3025, D},
    {"proj_selectclipart", "Close", 273, &OnClipArtCancel},
    {"proj_selectclipart", "SelectClipart", 3124, &OnClipArtChosen},
    {"proj_selectclipart", "SelectClipart", 3125, D},
    {"proj_selectclipart", "AlbumScroll", 3074, &OnGridScroll},
    {"proj_selectclipart", "AlbumScroll", 3075, &OnGridScroll},
    {"proj_selectclipart", "Add", 273, &OnClipArtAdd},
    {"proj_selectclipart", "Cancel", 273, &OnClipArtCancel},
    {"proj_filmstrip", "", 3024, D},
    {"proj_filmstrip", "", 3026, D},
    {"proj_filmstrip", "", 3025, D},
    {"proj_filmstrip", "Previous", 273, &OnStripBack},
    {"proj_filmstrip", "Next", 273, &OnStripForward},
    {"proj_options", "", 3024, &OnOptionsCreated},
    {"proj_options", "", 3026, D},
    {"proj_options", "", 3025, D},
    {"proj_options", "Cal_Yearly", 3114, &OnCalYearly},
    {"proj_options", "Cal_Monthly", 3114, &OnCalMonthly},
    {"proj_options", "Cal_12Month", 3114, &OnCal12Month},
    {"proj_options", "Select", 273, &OnSelectDesign},
    {"proj_options", "PhotoEdges", 273, &OnPhotoEdges},
    {"proj_options", "AddClipArt", 273, &OnAddClipArt},
    {"proj_options_year", "", 3024, D},
    {"proj_options_year", "", 3026, D},
    {"proj_options_year", "", 3025, D},
    {"proj_options_year", "Up", 273, &OnYearPanelUp},
    {"proj_options_year", "Year", 3084, D},
    {"proj_options_year", "Down", 273, &OnYearPanelDown},
    {"proj_options_12month", "", 3024, D},
    {"proj_options_12month", "", 3026, D},
    {"proj_options_12month", "", 3025, D},
    {"proj_options_12month", "Month", 3124, &OnStartMonthChosen},
    {"proj_options_12month", "Month", 3125, D},
    {"proj_options_12month", "Up", 273, &OnTwelvePanelUp},
    {"proj_options_12month", "Year", 3084, D},
    {"proj_options_12month", "Down", 273, &OnTwelvePanelDown},
    {"proj_options_month", "", 3024, D},
    {"proj_options_month", "", 3026, D},
    {"proj_options_month", "", 3025, D},
    {"proj_options_month", "Month", 3124, &OnMonthChosen},
    {"proj_options_month", "Month", 3125, D},
    {"proj_options_month", "Up", 273, &OnMonthPanelUp},
    {"proj_options_month", "Year", 3084, D},
    {"proj_options_month", "Down", 273, &OnMonthPanelDown},
    {"proj_text", "", 3024, &OnCalTextCreated},
    {"proj_text", "", 3026, &OnCalTextDestroyed},
    {"proj_text", "", 3025, &OnCalTextShown},
    {"proj_text", "close", 273, &OnCalTextClose},
    {"proj_text", "ScrollText", 3074, &OnCalTextScroll},
    {"proj_text", "ScrollText", 3075, &OnCalTextScroll},
    {"proj_text", "FontName", 3124, &OnCalTextFontName},
    {"proj_text", "FontName", 3125, D},
    {"proj_text", "FontSize", 3124, &OnCalTextFontSize},
    {"proj_text", "FontSize", 3125, D},
    {"proj_text", "Style_Bold", 3104, &OnCalTextBold},
    {"proj_text", "Style_Italic", 3104, &OnCalTextItalic},
    {"proj_text", "Align_Left", 3114, &OnCalTextAlign},
    {"proj_text", "Align_Center", 3114, &OnCalTextAlign},
    {"proj_text", "Align_Right", 3114, &OnCalTextAlign},
    {"proj_text", "Shadow", 3104, &OnCalTextShadow},
    {"proj_selecttemplate", "", 3024, D},
    {"proj_selecttemplate", "", 3026, &OnEdgesDestroyed},
    {"proj_selecttemplate", "", 3025, D},
    {"proj_selecttemplate", "AlbumScroll", 3074, &OnGridScroll},
    {"proj_selecttemplate", "AlbumScroll", 3075, &OnGridScroll},
    {"proj_selecttemplate", "Apply", 273, &OnEdgesApply},
    {"proj_selecttemplate", "Cancel", 273, &OnEdgesCancel},
    {"proj_selecttemplate", "Close", 273, &OnEdgesCancel},
    {"proj_screenproject", "", 3024, D},
    {"proj_screenproject", "", 3026, &OnWorkspaceDestroyed},
    {"proj_screenproject", "", 3025, D},
    {"proj_screenproject", "scr_v", 3074, D},
    {"proj_screenproject", "scr_v", 3075, D},
    {"proj_screenproject", "scr_h", 3074, D},
    {"proj_screenproject", "scr_h", 3075, D},
    {"proj_screenproject", "ScrollShowmode", 3104, D},
    {"proj_selectthemes", "", 3024, D},
    {"proj_selectthemes", "", 3026, &OnGridDestroyed},
    {"proj_selectthemes", "", 3025, D},
    {"proj_selectthemes", "AlbumScroll", 3074, &OnGridScroll},
    {"proj_selectthemes", "AlbumScroll", 3075, &OnGridScroll},
    {"proj_selectthemes", "Apply", 273, &OnThemesApply},
    {"proj_selectthemes", "Cancel", 273, &OnThemesCancel},
    {"proj_selectthemes", "Close", 273, &OnThemesCancel},
    {"proj_fullview", "", 3024, &OnCalFullViewCreated},
    {"proj_fullview", "", 3026, D},
    {"proj_fullview", "", 3025, D},
    {"proj_fullview", "ZoomOut", 273, &OnCalFullViewZoomOut},
    {"proj_fullview", "BestFit", 273, &OnCalFullViewBestFit},
    {"proj_fullview", "ZoomIn", 273, &OnCalFullViewZoomIn},
    {"proj_fullview", "Previous", 273, &OnCalFullViewPrevious},
    {"proj_fullview", "Next", 273, &OnCalFullViewNext},
    {"proj_fullview", "Exit", 273, &OnCalFullViewExit},
    {"proj_fullview", "Zoom", 3074, D},
    {"proj_fullview", "Zoom", 3075, &OnCalFullViewZoom},
    {"proj_textshadowoff", "", 3024, D},
    {"proj_textshadowoff", "", 3026, D},
    {"proj_textshadowoff", "", 3025, D},
    {"proj_textshadowoff", "OK", 273, &OnCalTextOk},
    {"proj_textshadowoff", "Cancel", 273, &OnCalTextCancel},
    {"proj_textshadow", "", 3024, D},
    {"proj_textshadow", "", 3026, D},
    {"proj_textshadow", "", 3025, D},
    {"proj_textshadow", "Blur", 3074, D},
    {"proj_textshadow", "Blur", 3075, &OnCalTextBlur},
    {"proj_textshadow", "Intensity", 3074, D},
    {"proj_textshadow", "Intensity", 3075, &OnCalTextIntensity},
    {"proj_textshadow", "OK", 273, &OnCalTextOk},
    {"proj_textshadow", "Cancel", 273, &OnCalTextCancel},
    {"proj_toolbar", "", 3024, D},
    {"proj_toolbar", "", 3026, D},
    {"proj_toolbar", "", 3025, D},
    {"proj_toolbar", "New", 273, &OnNew},
    {"proj_toolbar", "Open", 273, &OnOpen},
    {"proj_toolbar", "Undo", 273, &OnUndo},
    {"proj_toolbar", "Redo", 273, &OnRedo},
    {"proj_toolbar", "Text", 273, &OnText},
    {"proj_toolbar", "Order", 273, &OnOrder},
    {"proj_toolbar", "Preview", 273, &OnPreview},
    {"proj_toolbar", "SaveAs", 273, &OnSaveAs},
    {"proj_toolbar", "Remove", 273, &OnRemove},
    {"proj_toolbar", "scr_zoom", 3074, D},
    {"proj_toolbar", "scr_zoom", 3075, D},
    {"proj_combobox", "", 3024, D},
    {"proj_combobox", "", 3026, D},
    {"proj_combobox", "", 3025, D},
    {"proj_combobox", "SelectPrj", 3124, D},
    {"proj_combobox", "SelectPrj", 3125, D},
    {"proj_text", "", 3224, &OnCalTextSetUp},
    {"proj_selecttemplate", "", 3224, &OnEdgesSetUp},
    {"proj_selectthemes", "", 3224, &OnThemesSetUp},
    {"proj_selectclipart", "", 3224, &OnClipArtSetUp},
    {"proj_fullview", "", 3224, D},
    {"proj_selectdesign", "", 3224, &OnDesignSetUp},
};
// Adding or removing a row without changing kUsedEventRows stops the build here, so the count and
// the table cannot drift apart.
static_assert(sizeof kRows / sizeof kRows[0] == kUsedEventRows);

// The full table is sized by kEventRows, the same constant that the frame passes with the pointer
// to TrlLoadSkin and TrlSelectSkin. It has static storage, so the pointer given out stays good for
// as long as the module is loaded.
const EventRowTable<kEventRows> kTable(kRows);

}  // namespace

// Gives the same rows on each call. The skin is loaded with them once per frame and selected with
// them again before dialogs and screens are opened, so both steps work from one set of handlers.
const TrlEventRow* CalendarEventRows() { return kTable.rows; }

}  // namespace calendar
