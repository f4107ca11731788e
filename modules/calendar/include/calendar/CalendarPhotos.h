// The user's photos of a calendar: the one in the shown page's photo slot,
// and those of a calendar project file for the project manager.
#pragma once

#include <string>
#include <vector>

class ProjectEditWnd;

namespace calendar {

// 1 when the current layer is the photo slot and holds a user's photo (not
// the template's sample): its path into `out` (MAX_PATH bytes). A slot
// whose picture came without a path names its photo in field 2 of its
// layer name: digits are an index into the photo list the project manager
// handed over, anything else a path (taken when the file exists).
int GetCalendarPhotoFile(ProjectEditWnd& view, char* out);
// The photo in the page's photo slot, whatever layer is current, when it is
// not calendar content.
int GetSlotPhotoFile(ProjectEditWnd& view, char* out);

// Where an owned photo of a calendar file is, from field 2 of its layer
// name (as above; an index outside the handed list, an empty field with a
// list, or a missing file leave `out` empty).
void CalendarOwnedPhoto(const char* layerName, char* out);

// The photos of the photo slots of a calendar project file, page by page;
// the templates' samples are left out.
std::vector<std::string> ListCalendarPhotos(const char* path);

}  // namespace calendar
