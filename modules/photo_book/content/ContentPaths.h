// Mappings between the photo book's content files (theme pages, their album
// items, layout and strip thumbnails, the binder and the none choices), the
// remembered theme and album positions, and the state of the option panels.
#pragma once

#include "win32.h"

namespace folivra {

// Every buffer holds MAX_PATH bytes; a result that does not fit is "" and 0.

// An album item "...\Land\X\Y\Spring-Page1.jpg" -> "...\Land\Theme\Spring\Page1.vlf".
int ThemeItemToPagePath(const char* itemPath, char* buffer);
// "<drive><two levels above the page's folder>\Layout\<k>\<theme>-<page>.jpg",
// k the page's "Mask-" layers; 0 when the page cannot be opened.
int LayoutThumbPath(const char* pagePath, char* buffer);
// The "Mask-" layers of a theme page file, or -1 when it cannot be opened.
int CountMaskLayers(const char* pagePath);
// The folder that holds the file, when the path contains "Theme".
int ThemeNameOf(const char* path, char* buffer);
// Remembers the theme of a page and the page's position in its album.
int RememberTheme(const char* pagePath);
int RememberAlbumPos(const char* albumKey, const char* itemPath);
int WriteDefaultSetting(const char* key, const char* value);
int IsAlbumFile(const char* path);
int IsCoverPage(const char* path);
int SiblingFileExists(const char* path, char* buffer);
// The strip thumbnail: "Layout\" beside the file while layouts are chosen, else "Thumb\".
int ThumbPathOf(const char* path, char* buffer);
void GetBinderPath(char* buffer);
// The page with binder copies down its left edge, centred vertically: a new
// 24-bit picture, or null when a picture is missing or not sound.
HGLOBAL AttachBinderStripFrom(HGLOBAL page, HGLOBAL binder);
HGLOBAL AttachBinderStrip(HGLOBAL page);
// The no-edge file while edges are chosen (or the custom panel is closed), else the no-frame file.
void GetNoOptionPath(char* buffer);
// This module's folder less its last two levels, without a trailing backslash.
void GetInstallRoot(char* buffer);
// Cuts the last n folder levels off the path in place (a trailing backslash
// is not counted); a path with fewer levels is left whole.
void CutPathLevels(char* path, int n);

// Option panels: the "Customize" choice of "folivra_options" (1 layouts ..
// 4 frames, else 0); whether "folivra_custoption" shows "Edges" (-1 while
// that panel is closed).
int GetCustomizeChoice();
int IsEdgesChosen();
void EnableTemplateCustomize(int flag);
int EnableFrameControls(int enable);

}  // namespace folivra
