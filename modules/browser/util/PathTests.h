// Small tests and edits of paths and texts the browser's parts share. Texts
// are ANSI (UTF-8); routines that cut by characters step whole characters.
#pragma once

#include "win32.h"

namespace browser {

// 1 for \ / : ? " < > | *
int IsInvalidFileNameChar(int c);
// 1 when the last (position below 0) or first (otherwise) character is "\",
// 0 when not, -1 for a null path or one that is not valid text.
int PathHasBackslash(const char* path, int position);
// 1 when the path starts with a drive ("C:").
int PathHasDrive(const char* path);
// The path up to, not including, the backslash that follows the n-th one; 1.
// 0 when n is not below `limit` (and `out` is left alone).
int GetPathPrefix(int n, int limit, const char* path, char* out);
// Removes the first occurrence of `part` from `text`; 1. 0 when the text or
// the part is empty, the part is longer, or it does not occur.
int RemoveSubstring(char* text, const char* part);
// 1 when the extension is ".lnk" (any case).
int IsShortcutFile(const char* path);
// 1 when the extension is ".jpg" or ".jpeg" (any case); 0 for a null path.
int IsJpegFileName(const char* path);
// The extension with its dot ("" without one) into `out` (MAX_PATH bytes).
void GetFileExtension(const char* path, char* out);
// 1 on an NT-family system.
int IsWindowsNt();
// 1 on NT 5.1 with the workstation product type (kept).
int IsWindowsXp();
// Cuts `text` from the end, appending "...", until it is no wider than
// `width` in the font (or nothing is left); 1. 0 for a null text or a width
// below 1.
int TruncateTextToWidth(HDC dc, const LOGFONTA* font, int width, char* text);

}  // namespace browser
