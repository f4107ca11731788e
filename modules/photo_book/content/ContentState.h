// Module-wide values that steer the photo book's content: the page
// orientation, the content family a template grid works on, the clip-art
// screen's flag and the page item a new book is built from.
#pragma once

namespace folivra {

// 0 landscape ("Land"), 1 portrait ("Port").
int GetPageOrientation();
void SetPageOrientation(int orientation);
// "Land" or "Port" for the current orientation.
const char* OrientationFolder();

// Content families of the template grid.
enum ContentKindValue : unsigned {
    kKindThemes = 0,
    kKindLayouts = 1,
    kKindBackgrounds = 2,
    kKindEdges = 3,
    kKindFrames = 4,
    kKindCustomBook = 5,
};
unsigned GetContentKind();
void SetContentKind(unsigned kind);

// Set while the clip-art screen is open: grids list a clip-art album.
int GetClipArtMode();
void SetClipArtMode(int on);

// The theme page or layout page a new book is built from.
const char* GetChosenPageItem();
void SetChosenPageItem(const char* path);
// The background a custom book was started with.
const char* GetChosenBackgroundItem();
void SetChosenBackgroundItem(const char* path);

// The program folder (trailing backslash) followed by `rest`; "" when it does
// not fit a MAX_PATH buffer.
void ProgramPath(const char* rest, char* out);

}  // namespace folivra

namespace folivra_testing {
// Stands in another program folder (trailing backslash); null goes back.
void SetProgramFolder(const char* folder);
}  // namespace folivra_testing
