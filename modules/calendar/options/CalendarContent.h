// The calendar's ready-made content: the album and content names its grids
// and preview load, the clip-art albums built from folders of ".emf" files,
// the names under the twelve-month designs and the clip-art collection the
// user chose last ("Calendar.ini").
#pragma once

#include "calendar/CalendarChoice.h"
#include "win32.h"

#include <string>
#include <vector>

namespace calendar {

// The page orientation: 0 "Land", 1 "Port".
const char* OrientationName(int orientation);

// "Monthly_Land.fls" and "Monthly\Land" for the monthly and twelve-month
// choices, "Yearly_..." for the yearly one: the designs of one orientation.
std::string DesignAlbumName(int choice, int orientation);
std::string DesignContentName(int choice, int orientation);
// The designs of a page size: "1200-900-bk.fls" and "background\1200-900".
std::string BackgroundAlbumName(int width, int height);
std::string BackgroundContentName(int width, int height);
// The twelve-month thumbnails: "12Month\Thumb".
std::string TwelveMonthContentName();
// What the preview loads on opening a project: with `flag` 0 the content of
// the choice ("Monthly", "Yearly", "12Month", "" for any other), otherwise
// the backgrounds of the page size ("" when there is no page, w or h 0).
std::string PreviewContentName(int flag, int choice, int width, int height);

// The calendar's content folder (with its trailing backslash).
std::string ContentFolder();

// The names of the files (or, with `folders`, the subfolders but "." and
// "..") matching a pattern, in listing order.
std::vector<std::string> ListNames(const std::string& pattern, bool folders);

// Builds one album "<root><S>.fls" per subfolder S of `root` from its
// "*.emf" files, each record's path "ClipArts\<S>\<file>". Existing records
// stay and a path the album holds already is not added again; a subfolder
// without clip art is passed over; a folder or file name that is not one
// plain name, or whose paths do not fit a record, is skipped. The records
// added; -1 when the root cannot be listed.
int BuildClipArtAlbums(const char* root);

// "cliparts.ini" of the module's folder: [CLIPARTS] "bMake" and "Path".
struct ClipArtBuild {
    int make = 0;
    char path[MAX_PATH] = "";
};
ClipArtBuild ReadClipArtBuild(const char* iniPath);
void ClipArtIniPath(char* out);
// Builds the albums when the module's "cliparts.ini" asks for it: the
// build's answer, 0 when it does not ask.
int BuildClipArtAlbumsWhenAsked();

// The name shown under a twelve-month design: its catalog Name in
// "12Month\Theme.xml" of the content folder, else the file name without
// folder and extension. Into a MAX_PATH buffer.
void TwelveMonthLabelText(const char* entryPath, char* out);
// The longest beginning of `text` whose width in `font` is less than twice
// `width` (cut in place); its length.
int CutLabelText(char* text, const LOGFONTA& font, int width);
// The label picture: a w x h 24-bit DIB in 0xF2F1F0 with the text cut to
// fit, centred at the top and wrapped to the width, in colour 0x6B615E.
HGLOBAL MakeLabelPicture(const char* text, int width, int height, const LOGFONTA& font);

// The clip-art screen's combo "SelectClipart" of "proj_selectclipart",
// filled from the shared clip-art catalog with the remembered choice
// selected; 0 when the catalog cannot be read.
int FillClipArtCombo();
// "DEFAULT" / "ClipArts" of "Calendar.ini" := the Path of the combo's
// collection, or the combo's text when the catalog has no such entry.
void SaveClipArtDefault();

}  // namespace calendar
