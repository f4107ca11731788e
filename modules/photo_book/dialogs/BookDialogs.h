// The photo book's content dialogs, each a modal skin screen holding the
// module's dialog grid while it is open:
// - "folivra_selecttemplate": the content family of the module's content kind
//   (themes, layouts, backgrounds, edges or frames), applied by "Apply";
// - "folivra_selectthemes": the pages of one theme category; "Apply" gives the
//   whole book the chosen theme and carries its photos over, "Download" opens
//   the web page with more themes;
// - "folivra_selectclipart": the clip art of one category, several pictures
//   at a time, put on the page being edited by "Add".
#pragma once

#include "win32.h"

#include <string>
#include <vector>

class ProjectScreen;

namespace folivra {

class StaticLabelWnd;

// Opens the dialog modally over the workspace screen; 0 without one. The
// clip-art dialog sets the module's clip-art flag first.
int RunTemplateDialog();
int RunThemeDialog();
int RunClipArtDialog();

// Skin event handlers (WPARAM, LPARAM as the skin sends them).
int TemplateDialogSetup(WPARAM, LPARAM);
int TemplateDialogDestroyed(WPARAM, LPARAM);
int TemplateDialogApply(WPARAM, LPARAM);
int TemplateDialogCancel(WPARAM, LPARAM);
int ThemeDialogSetup(WPARAM, LPARAM);
int ThemeDialogCreated(WPARAM, LPARAM);
int ThemeDialogDestroyed(WPARAM, LPARAM);
int ThemeDialogCategory(WPARAM, LPARAM);
int ThemeDialogApply(WPARAM, LPARAM);
int ThemeDialogCancel(WPARAM, LPARAM);
int ThemeDialogDownload(WPARAM, LPARAM);
int ClipArtDialogSetup(WPARAM, LPARAM);
int ClipArtDialogCreated(WPARAM, LPARAM);
int ClipArtDialogDestroyed(WPARAM, LPARAM);
int ClipArtDialogCategory(WPARAM, LPARAM);
int ClipArtDialogAdd(WPARAM, LPARAM);
int ClipArtDialogCancel(WPARAM, LPARAM);
// "AlbumScroll" of any of the three: the dialog grid's first line := position.
int DialogGridScroll(WPARAM, LPARAM);

// Gives the book another theme: the book is written as the temporary project
// and read back, then rebuilt from `themePage` and its photos placed again in
// their order, page after page, under the waiting window. When the temporary
// project cannot be written or read, the book stays as it was and "Failed to
// save file." is shown. The temporary project is gone afterwards in every
// case. 1 when the book was rebuilt.
int ChangeBookTheme(ProjectScreen& book, const char* themePage);
// The photos of a project file's photo slots in their order, handed-over
// photos by their paths; false when the file cannot be read.
bool ReadProjectPhotos(const char* path, std::vector<std::string>* photos);
// Removes a temporary project (and its folder) a crash left behind.
void RemoveLeftoverTempProject();

// 1 for an "http://" or "https://" address with a host (letter case aside).
int IsWebAddress(const char* text);
// "Download": opens "ThemesURL" of "Folivra.set" when it is a web address;
// 1 when it was handed to the shell.
int OpenThemesPage();

// The labels of the open dialog, for the tests; null when there is none.
StaticLabelWnd* DialogTitleLabel();
StaticLabelWnd* ThemeWarningLabel();

// Scripted runs: LH_TEST_BOOK_DIALOG "themes" or "clipart" opens that dialog
// over the first page once the workspace shows it.
void StartBookDialogScript();

}  // namespace folivra
