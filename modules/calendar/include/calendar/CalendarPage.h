// What the calendar does with the page in the page edit window: a template
// made into a page, the date artwork put into its date layers, and photos
// fitted whole into the page's one photo slot.
#pragma once

#include "calendar/CalendarDates.h"
#include "win32.h"

class ProjectEditWnd;

namespace calendar {

// "The file %s can not be opened." of the resource library.
inline constexpr int kStringCannotOpenPicture = 1569;

// The index of the first layer whose base name is "My Photo", or -1.
int FindCalendarPhotoSlot(HGLOBAL page);

// The template the current page came from (empty for none).
const char* TemplatePath();
void SetTemplatePath(const char* path);

// The template becomes the view's page: the photo slot (the current layer)
// gets "Type_NoDel" and its rectangle, every other layer "Type_Cont", and a
// layer-info node per layer names the template. With `show` it is fitted to
// the window. 0 when a page is already open or the file cannot be read.
int LoadTemplatePage(ProjectEditWnd& view, const char* path, int show);

// The whole file (merged when it has several layers) replaces the layer's
// picture at the layer's place, unscaled. A file that cannot be opened is
// reported (1569 with the path) when `report` is set; the layer stays.
int ReplaceLayerPicture(ProjectEditWnd& view, const char* path, int index, int withUndo, int report);

// Puts the year, month and days artwork into the page's date layers (the
// last layer of each kind); a month of 0 or less gives the month layer the
// year's file. 0 when the page has fewer than 3 layers or no date layer.
int FillDateLayers(ProjectEditWnd& view, int year, int month, int report, int withUndo, const ArtPlace& place);

// The size of a w x h photo scaled to fit whole in the box, enlarged when
// smaller (truncated); zero for an empty photo or box.
SIZE FitWholeSize(int width, int height, int boxWidth, int boxHeight);
// The photo file fitted whole into the slot's box (field 5, else the slot's
// picture), centred on the old picture; an 8-bit picture becomes 24-bit
// with an opaque mask. 1, or 0 with the slot unchanged (1569 reported).
int PlaceCalendarPhoto(ProjectEditWnd& view, const char* path, int slot, int withUndo);

// Page n (from 1) of a calendar project as the view's page: its template
// path from the page record; a photo slot missing right above the
// background is put back from the template (when it can still be read); the
// current layer is the first from the top that is no date layer and not the
// background. 0 (the view unchanged) when the page cannot be read.
int OpenCalendarPage(ProjectEditWnd& view, const char* path, int page);

// Before output the photo slot is hidden while it still shows the
// template's sample (`after` 0), and shown again afterwards (`after` 1).
void HideUnfilledSlot(ProjectEditWnd& view, int after);
// The slot still shows calendar content.
int IsSlotUnfilled(const ProjectEditWnd& view);
// All layers merged into a new DIB, the unfilled slot hidden; null on failure.
HGLOBAL RenderCalendarPage(ProjectEditWnd& view);

// The string id of the last message the calendar showed, 0 for none.
int LastCalendarMessage();
void ClearLastCalendarMessage();
// Shows a resource string (a format of one %s when `argument` is given)
// with caption 51 while the workspace exists; it is always recorded.
void ShowCalendarMessage(int id, const char* argument, UINT icon);

}  // namespace calendar
