// The photo-book skin's event table: 193 rows in screen order, each screen's
// group starting with its created, destroyed and notice rows, the dialogs'
// set-up rows last, and seven zero rows. Rows whose screen has no handler of
// its own yet are on the default handler.
#include "BookDialogs.h"
#include "FolivraModule.h"
#include "PhotoBookWizard.h"
#include "FolivraText.h"
#include "OptionHandlers.h"
#include "BookFullView.h"

#include "project_engine/ProgressScreen.h"
#include "project_engine/ProjectScreen.h"
#include "project_engine/WorkspacePanels.h"
#include "support/AppShell.h"
#include "support/EventRows.h"

namespace folivra {

namespace {

// The workspace's page buttons turn the book's pages.
int OnNextPage(WPARAM, LPARAM) {
    // The workspace is looked up afresh on each press. The screen set owns it and CloseScreens
    // clears that set, so a pointer kept from an earlier press could outlive the screen.
    ProjectScreen* book = BookScreen();
    // The null test has to come first, since && then skips the IsBusy call when there is no
    // workspace. A press made while the book is busy is dropped, not queued: no page turns later
    // when the task ends.
    if (book && !book->IsBusy())
        book->NextPage();
    // The result is 1 on every path, so the caller cannot tell a turned page from a press that was
    // ignored.
    return 1;
}

// Mirror of OnNextPage for the "PrevPage" row of folivra_screenproject. Neither handler looks at
// the current page number; what happens at the first or last page is left to the book's own
// methods.
int OnPrevPage(WPARAM, LPARAM) {
    ProjectScreen* book = BookScreen();
    // Same guard as for the next page. Keep the two alike, or one direction would still turn pages
    // during a running task.
    if (book && !book->IsBusy())
        book->PrevPage();
    return 1;
}

// A tool bar button: a command of the workspace, unless a task runs.
template <int Command>
int OnWorkspaceCommand(WPARAM, LPARAM) {
    // The command number is a template argument because a handler receives just the two message
    // parameters and these are ignored here. Each number used in the table thus makes a separate
    // function with its own address to put in a row.
    ProjectScreen* book = BookScreen();
    // Example: the "Undo" row of folivra_toolbar holds OnWorkspaceCommand<303>, so a press ends in
    // OnCommand(303, 0, 0) on the workspace. The table uses 301 to 304, 306, 308 and 309 this way;
    // "Text" and "Preview" have handlers of their own. With no workspace, or a busy one, the
    // command is not sent at all.
    if (book && !book->IsBusy())
        book->OnCommand(Command, 0, 0);
    return 1;
}

// The film strip's buttons step the strip and add or delete pages.
int OnStripBack(WPARAM, LPARAM) {
    // Two things may be absent, the workspace and its film strip panel, and each is tested before
    // use. IsBusy is not asked here, unlike in the page handlers: the press is passed on to the
    // strip even while a task runs.
    if (ProjectScreen* book = BookScreen())
        if (FilmStripPanel* film = book->FilmStrip())
            film->OnCommand(500, 0, 0);
    // Also reached when the book or its strip is absent; the press then has no effect.
    return 1;
}

// Differs from OnStripBack just in the number it sends: 501 steps forward, 500 steps back. The
// strip panel tells the directions apart by that number alone, as the other two arguments are 0 in
// both.
int OnStripForward(WPARAM, LPARAM) {
    if (ProjectScreen* book = BookScreen())
        if (FilmStripPanel* film = book->FilmStrip())
            film->OnCommand(501, 0, 0);
    return 1;
}

// Serves the film strip's "NewPage" button but calls the book itself, not the strip panel. It
// therefore works without asking whether FilmStrip() returns a panel.
int OnNewPage(WPARAM, LPARAM) {
    ProjectScreen* book = BookScreen();
    // Adding changes the book's pages, so it waits for no one: while a task runs the press is
    // discarded and the user has to press again afterwards.
    if (book && !book->IsBusy())
        book->AddPage();
    return 1;
}

// Bound to "Remove" on the film strip. The tool bar has a "Remove" row too, but that one sends
// command 309 through OnWorkspaceCommand, so a change made here does not reach it.
int OnRemovePage(WPARAM, LPARAM) {
    ProjectScreen* book = BookScreen();
    // Nothing is asked of the user at this level and no page is named; which page goes is decided
    // inside RemovePage.
    if (book && !book->IsBusy())
        book->RemovePage();
    return 1;
}

// The waiting window's Cancel and Close stop the task it waits for.
int OnProgressCancel(WPARAM, LPARAM) {
    // Slot 1 of the screen set is read here, while slot 0 holds the workspace. The cast gives null
    // for an empty slot as well as for a screen of another type, so a late press after the waiting
    // window has gone does nothing. There is no IsBusy test, because this handler is needed
    // precisely while a task is running.
    if (auto* progress = dynamic_cast<SkinProgressWnd*>(ProjectScreenSet::Instance().GetScreen(1)))
        progress->Cancel();
    // "Cancel" and "Close" share this function and its parameters are unused, so the two buttons
    // cannot behave differently without a second handler.
    return 1;
}

// A row gives the screen, the control, the message number and the handler; an empty control name
// means the screen itself. Groups open with 3024 (created), 3026 (destroyed) and 3025 (notice), in
// that order. The 3224 set-up rows stand together at the end, so a screen such as folivra_text has
// rows in two places and both need a look when it changes. Paired numbers may differ in handler:
// "AlbumScroll" uses one function for 3074 and 3075, but "Blur" leaves 3074 on the default and
// acts on 3075.
const EventRowSpec kRows[] = {
    {"folivra_progress", "", 3024, &EventRowDefault},
    {"folivra_progress", "", 3026, &EventRowDefault},
    {"folivra_progress", "", 3025, &EventRowDefault},
    {"folivra_progress", "Cancel", 273, &OnProgressCancel},
    {"folivra_progress", "Close", 273, &OnProgressCancel},
    {"folivra_selectthemes", "", 3024, &ThemeDialogCreated},
    {"folivra_selectthemes", "", 3026, &ThemeDialogDestroyed},
    {"folivra_selectthemes", "", 3025, &EventRowDefault},
    {"folivra_selectthemes", "Close", 273, &ThemeDialogCancel},
    {"folivra_selectthemes", "Download", 273, &ThemeDialogDownload},
    {"folivra_selectthemes", "Themes", 3124, &ThemeDialogCategory},
    {"folivra_selectthemes", "Themes", 3125, &EventRowDefault},
    {"folivra_selectthemes", "AlbumScroll", 3074, &DialogGridScroll},
    {"folivra_selectthemes", "AlbumScroll", 3075, &DialogGridScroll},
    {"folivra_selectthemes", "Apply", 273, &ThemeDialogApply},
    {"folivra_selectthemes", "Cancel", 273, &ThemeDialogCancel},
    {"folivra_popup_custom", "", 3024, &EventRowDefault},
    {"folivra_popup_custom", "", 3026, &OnPopupDestroyed},
    {"folivra_popup_custom", "", 3025, &EventRowDefault},
    {"folivra_popup_custom", "AlbumScroll", 3074, &OnPopupScroll},
    {"folivra_popup_custom", "AlbumScroll", 3075, &OnPopupScroll},
    {"folivra_popup_background", "", 3024, &EventRowDefault},
    {"folivra_popup_background", "", 3026, &OnPopupDestroyed},
    {"folivra_popup_background", "", 3025, &EventRowDefault},
    {"folivra_popup_background", "ApplyToAll", 3104, &OnApplyToAll},
    {"folivra_popup_background", "AlbumScroll", 3074, &OnPopupScroll},
    {"folivra_popup_background", "AlbumScroll", 3075, &OnPopupScroll},
    {"folivra_custoption", "", 3024, &OnCustomPanelCreated},
    {"folivra_custoption", "", 3026, &EventRowDefault},
    {"folivra_custoption", "", 3025, &EventRowDefault},
    {"folivra_custoption", "SelectBkground", 273, &OnSelectBackground},
    {"folivra_custoption", "Customize", 3124, &OnCustomizeChanged},
    {"folivra_custoption", "Customize", 3125, &EventRowDefault},
    {"folivra_custoption", "ShowCaptions", 3104, &OnShowCaptions},
    {"folivra_custoption", "NumberPage", 3104, &OnNumberPage},
    {"folivra_custoption", "AddClipArt", 273, &OnAddClipArt},
    {"folivra_custoption", "SelectLayout", 273, &OnSelectLayout},
    {"folivra_custoption", "SelectFrame", 273, &OnSelectFrame},
    {"folivra_themeoption", "", 3024, &OnThemePanelCreated},
    {"folivra_themeoption", "", 3026, &EventRowDefault},
    {"folivra_themeoption", "", 3025, &EventRowDefault},
    {"folivra_themeoption", "SelectThemes", 273, &OnSelectThemes},
    {"folivra_themeoption", "NumberPage", 3104, &OnNumberPage},
    {"folivra_themeoption", "AddClipArt", 273, &OnAddClipArt},
    {"folivra_wizarddlg", "", 3024, &EventRowDefault},
    {"folivra_wizarddlg", "", 3026, &WizardFrameDestroyed},
    {"folivra_wizarddlg", "", 3025, &EventRowDefault},
    {"folivra_wizarddlg", "Close", 273, &WizardClose},
    {"folivra_wizardc", "", 3024, &WizardPageCCreated},
    {"folivra_wizardc", "", 3026, &WizardPageCDestroyed},
    {"folivra_wizardc", "", 3025, &EventRowDefault},
    {"folivra_wizardc", "BkgroundScroll", 3074, &WizardBackgroundScroll},
    {"folivra_wizardc", "BkgroundScroll", 3075, &WizardBackgroundScroll},
    {"folivra_wizardc", "Page", 3124, &WizardPageChanged},
    {"folivra_wizardc", "Page", 3125, &EventRowDefault},
    {"folivra_wizardc", "LayoutScroll", 3074, &WizardLayoutScroll},
    {"folivra_wizardc", "LayoutScroll", 3075, &WizardLayoutScroll},
    {"folivra_wizardc", "Back", 273, &WizardBack},
    {"folivra_wizardc", "Done", 273, &WizardDoneC},
    {"folivra_wizarda", "", 3024, &EventRowDefault},
    {"folivra_wizarda", "", 3026, &WizardPageADestroyed},
    {"folivra_wizarda", "", 3025, &EventRowDefault},
    {"folivra_wizarda", "Style_Themes", 3114, &EventRowDefault},
    {"folivra_wizarda", "Style_Custom", 3114, &EventRowDefault},
    {"folivra_wizarda", "Orientation_Port", 3114, &EventRowDefault},
    {"folivra_wizarda", "Orientation_Land", 3114, &EventRowDefault},
    {"folivra_wizarda", "Next", 273, &WizardNext},
    {"folivra_wizardb", "", 3024, &WizardPageBCreated},
    {"folivra_wizardb", "", 3026, &WizardPageBDestroyed},
    {"folivra_wizardb", "", 3025, &EventRowDefault},
    {"folivra_wizardb", "Themes", 3124, &WizardThemesChanged},
    {"folivra_wizardb", "Themes", 3125, &EventRowDefault},
    {"folivra_wizardb", "AlbumScroll", 3074, &WizardThemeScroll},
    {"folivra_wizardb", "AlbumScroll", 3075, &WizardThemeScroll},
    {"folivra_wizardb", "Back", 273, &WizardBack},
    {"folivra_wizardb", "Done", 273, &WizardDoneB},
    {"folivra_selectclipart", "", 3024, &ClipArtDialogCreated},
    {"folivra_selectclipart", "", 3026, &ClipArtDialogDestroyed},
    {"folivra_selectclipart", "", 3025, &EventRowDefault},
    {"folivra_selectclipart", "Close", 273, &ClipArtDialogCancel},
    {"folivra_selectclipart", "Themes", 3124, &ClipArtDialogCategory},
    {"folivra_selectclipart", "Themes", 3125, &EventRowDefault},
    {"folivra_selectclipart", "AlbumScroll", 3074, &DialogGridScroll},
    {"folivra_selectclipart", "AlbumScroll", 3075, &DialogGridScroll},
    {"folivra_selectclipart", "Add", 273, &ClipArtDialogAdd},
    {"folivra_selectclipart", "Cancel", 273, &ClipArtDialogCancel},
    {"folivra_options", "", 3024, &OnOptionsCreated},
    {"folivra_options", "", 3026, &EventRowDefault},
    {"folivra_options", "", 3025, &EventRowDefault},
    {"folivra_options", "Orientation_Lanscape", 3114, &OnOptionsLandscape},
    {"folivra_options", "Orientation_Portrait", 3114, &OnOptionsPortrait},
    {"folivra_options", "Template_themes", 3114, &OnOptionsThemes},
    {"folivra_options", "Template_customize", 3114, &OnOptionsCustomizeKind},
    {"folivra_options", "Customize", 3124, &OnOptionsCustomize},
    {"folivra_options", "Customize", 3125, &EventRowDefault},
    {"folivra_options", "Select", 273, &OnOptionsSelect},
    {"folivra_options", "Align_Left", 3114, &OnOptionsAlign},
    {"folivra_options", "Align_Center", 3114, &OnOptionsAlign},
    {"folivra_options", "Align_Right", 3114, &OnOptionsAlign},
    {"folivra_options", "ShowCaptions", 3104, &OnShowCaptions},
    {"folivra_options", "NumberPages", 3104, &OnNumberPage},
    {"folivra_options", "AddClipArt", 273, &OnOptionsAddClipArt},
    {"folivra_filmstrip", "", 3024, &EventRowDefault},
    {"folivra_filmstrip", "", 3026, &EventRowDefault},
    {"folivra_filmstrip", "", 3025, &EventRowDefault},
    {"folivra_filmstrip", "NewPage", 273, &OnNewPage},
    {"folivra_filmstrip", "Previous", 273, &OnStripBack},
    {"folivra_filmstrip", "Next", 273, &OnStripForward},
    {"folivra_filmstrip", "Remove", 273, &OnRemovePage},
    {"folivra_screenproject", "", 3024, &EventRowDefault},
    {"folivra_screenproject", "", 3026, &EventRowDefault},
    {"folivra_screenproject", "", 3025, &EventRowDefault},
    {"folivra_screenproject", "scr_v", 3074, &EventRowDefault},
    {"folivra_screenproject", "scr_v", 3075, &EventRowDefault},
    {"folivra_screenproject", "scr_h", 3074, &EventRowDefault},
    {"folivra_screenproject", "scr_h", 3075, &EventRowDefault},
    {"folivra_screenproject", "ScrollShowmode", 3104, &EventRowDefault},
    {"folivra_screenproject", "NextPage", 273, &OnNextPage},
    {"folivra_screenproject", "PrevPage", 273, &OnPrevPage},
    {"folivra_selecttemplate", "", 3024, &EventRowDefault},
    {"folivra_selecttemplate", "", 3026, &TemplateDialogDestroyed},
    {"folivra_selecttemplate", "", 3025, &EventRowDefault},
    {"folivra_selecttemplate", "Close", 273, &TemplateDialogCancel},
    {"folivra_selecttemplate", "AlbumScroll", 3074, &DialogGridScroll},
    {"folivra_selecttemplate", "AlbumScroll", 3075, &DialogGridScroll},
    {"folivra_selecttemplate", "Apply", 273, &TemplateDialogApply},
    {"folivra_selecttemplate", "Cancel", 273, &TemplateDialogCancel},
    {"folivra_toolbar", "", 3024, &EventRowDefault},
    {"folivra_toolbar", "", 3026, &EventRowDefault},
    {"folivra_toolbar", "", 3025, &EventRowDefault},
    {"folivra_toolbar", "New", 273, &OnWorkspaceCommand<301>},
    {"folivra_toolbar", "Open", 273, &OnWorkspaceCommand<302>},
    {"folivra_toolbar", "Undo", 273, &OnWorkspaceCommand<303>},
    {"folivra_toolbar", "Redo", 273, &OnWorkspaceCommand<304>},
    {"folivra_toolbar", "Text", 273, &OnToolbarText},
    {"folivra_toolbar", "Order", 273, &OnWorkspaceCommand<306>},
    {"folivra_toolbar", "SaveAs", 273, &OnWorkspaceCommand<308>},
    {"folivra_toolbar", "Preview", 273, &OnToolbarFullScreen},
    {"folivra_toolbar", "Remove", 273, &OnWorkspaceCommand<309>},
    {"folivra_toolbar", "scr_zoom", 3074, &EventRowDefault},
    {"folivra_toolbar", "scr_zoom", 3075, &EventRowDefault},
    {"folivra_text", "", 3024, &OnTextPanelCreated},
    {"folivra_text", "", 3026, &OnTextPanelDestroyed},
    {"folivra_text", "", 3025, &EventRowDefault},
    {"folivra_text", "ScrollText", 3074, &OnTextScroll},
    {"folivra_text", "ScrollText", 3075, &OnTextScroll},
    {"folivra_text", "FontName", 3124, &OnTextFontName},
    {"folivra_text", "FontName", 3125, &EventRowDefault},
    {"folivra_text", "FontSize", 3124, &OnTextFontSize},
    {"folivra_text", "FontSize", 3125, &EventRowDefault},
    {"folivra_text", "Style_Bold", 3104, &OnTextBold},
    {"folivra_text", "Style_Italic", 3104, &OnTextItalic},
    {"folivra_text", "Align_Left", 3114, &OnTextAlign},
    {"folivra_text", "Align_Center", 3114, &OnTextAlign},
    {"folivra_text", "Align_Right", 3114, &OnTextAlign},
    {"folivra_text", "Shadow", 3104, &OnTextShadow},
    {"folivra_text", "close", 273, &OnTextClose},
    {"folivra_fullview", "", 3024, &OnFullViewCreated},
    {"folivra_fullview", "", 3026, &EventRowDefault},
    {"folivra_fullview", "", 3025, &EventRowDefault},
    {"folivra_fullview", "ZoomOut", 273, &OnFullViewZoomOut},
    {"folivra_fullview", "BestFit", 273, &OnFullViewBestFit},
    {"folivra_fullview", "ZoomIn", 273, &OnFullViewZoomIn},
    {"folivra_fullview", "Previous", 273, &OnFullViewPrevious},
    {"folivra_fullview", "Next", 273, &OnFullViewNext},
    {"folivra_fullview", "Exit", 273, &OnFullViewExit},
    {"folivra_fullview", "Zoom", 3074, &EventRowDefault},
    {"folivra_fullview", "Zoom", 3075, &OnFullViewZoom},
    {"folivra_textshadowoff", "", 3024, &EventRowDefault},
    {"folivra_textshadowoff", "", 3026, &EventRowDefault},
    {"folivra_textshadowoff", "", 3025, &EventRowDefault},
    {"folivra_textshadowoff", "OK", 273, &OnTextOk},
    {"folivra_textshadowoff", "Cancel", 273, &OnTextCancel},
    {"folivra_textshadow", "", 3024, &EventRowDefault},
    {"folivra_textshadow", "", 3026, &EventRowDefault},
    {"folivra_textshadow", "", 3025, &EventRowDefault},
    {"folivra_textshadow", "Blur", 3074, &EventRowDefault},
    {"folivra_textshadow", "Blur", 3075, &OnTextBlur},
    {"folivra_textshadow", "Intensity", 3074, &EventRowDefault},
    {"folivra_textshadow", "Intensity", 3075, &OnTextIntensity},
    {"folivra_textshadow", "OK", 273, &OnTextShadowOk},
    {"folivra_textshadow", "Cancel", 273, &OnTextShadowCancel},
    {"folivra_text", "", 3224, &OnTextPanelSetUp},
    {"folivra_selecttemplate", "", 3224, &TemplateDialogSetup},
    {"folivra_fullview", "", 3224, &EventRowDefault},
    {"folivra_selectclipart", "", 3224, &ClipArtDialogSetup},
    {"folivra_wizarda", "", 3224, &WizardPageASetup},
    {"folivra_wizardb", "", 3224, &WizardPageBSetup},
    {"folivra_wizardc", "", 3224, &WizardPageCSetup},
    {"folivra_popup_custom", "", 3224, &OnCustomPopupSetup},
    {"folivra_selectthemes", "", 3224, &ThemeDialogSetup},
    {"folivra_wizarddlg", "", 3224, &WizardFrameSetup},
    {"folivra_progress", "", 3224, &EventRowDefault},
};
// The array takes its length from the rows written above, so one row added, lost or doubled
// changes the quotient and stops the build until kUsedEventRows is changed with it. It checks the
// count alone: a misspelt name or a wrong message number still compiles.
static_assert(sizeof kRows / sizeof kRows[0] == kUsedEventRows);

// The full-length table, built once from kRows; the rows beyond the written ones are the zero
// rows. It is longer than kRows, so code that walks it by kEventRows also meets those.
const EventRowTable<kEventRows> kTable(kRows);

}  // namespace

// Hands out a pointer to the first row, not a copy. The table has static storage, so the pointer
// holds for as long as the module stays loaded and must not be freed. The length is not part of
// the result: SelectModuleSkin and CreateFrameWindow pass kEventRows beside it, and that has to
// remain the size kTable is declared with.
const TrlEventRow* FolivraEventRows() { return kTable.rows; }

}  // namespace folivra
