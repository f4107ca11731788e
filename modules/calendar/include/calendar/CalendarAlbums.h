// The content albums calendar templates are picked from, and where in its
// album an opened calendar's template stands.
#pragma once

#include <string>
#include <vector>

namespace calendar {

// The album of a kind of calendar (type 1 yearly, 2 monthly, 3 twelve
// months) and the content folder it is built from: "Monthly_Land.fls" in
// the per-user "Projects\Calendar" folder with "<content>Monthly\Land",
// ..., "12month.fls" with the twelve-month designs' "Thumb" folder.
struct TemplateAlbum {
    std::string file;    // the album's file name, its key in "Calendar.ini"
    std::string path;    // the album file
    std::string folder;  // the content folder, ending in a backslash
};
TemplateAlbum TemplateAlbumOf(int type, int landscape);

// The names of the files of `folder` (ending in a backslash) that match
// `mask`, sorted.
std::vector<std::string> ContentFiles(const std::string& folder, const char* mask);

// Appends a record for each template of `folder` ("*.jpg" for twelve-month
// designs, else "*.vlf") to the album file, which is made when missing.
// The number of records appended.
int BuildTemplateAlbum(const char* albumPath, const char* folder, int twelveMonth);

// After a project was opened: the album of its kind is built when missing
// (its path kept under "FILEPATH" of "Calendar.ini"), the item the page's
// template came from looked up (for twelve months the design's thumbnail)
// and its index written under "ALBUMPOS"; `notify(type)` then tells the
// workspace (may be null). 1 when the album could be opened.
int RecordTemplateAlbumPosition(int type, int landscape, const char* templatePath, void (*notify)(int type));

}  // namespace calendar
