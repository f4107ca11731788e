// The option panel's design preview: the photo book's preview window driven
// by a content name ("Monthly", "Yearly", a twelve-month name, a background
// name) with the albums and folders of the calendar's content. A click
// opens the design dialog of the calendar's type.
#pragma once

#include "PreviewWnd.h"

#include <string>

namespace calendar {

// Where a content name's album is remembered and its designs lie.
struct PreviewPlace {
    std::string key;     // "FILEPATH" / "ALBUMPOS" key in "Calendar.ini"; "" for none
    std::string folder;  // the default folder, under the content folder "Contents\Calendar"
    bool background = false;
};
// `orientation` 0 "Land", 1 "Port"; the page size names background albums.
PreviewPlace CalendarPreviewPlace(const char* name, int orientation, int pageWidth, int pageHeight);

// The first file of `folder` matching `mask` ("" when none).
std::string FindFirstContentFile(const std::string& folder, const char* mask);

class CalendarPreviewSource : public folivra::PreviewSource {
public:
    int Load(folivra::PreviewWnd& preview, const char* name) override;
    void ShowMissingItem(folivra::PreviewWnd& preview) override;
    bool Clickable() override { return true; }
    void Click() override;
    HINSTANCE CursorLibrary() override;

private:
    std::string folder_;  // the default folder of the name loaded last
};

// The designs' mask: "*.jpg" for a twelve-month calendar, else "*.vlf".
const char* PreviewMask();

}  // namespace calendar
