// Content catalogs: small XML files whose "Theme" elements pair a display
// "Name" with a "Path" (a folder or album name).
#pragma once

// The Name of the first "Theme" entry whose "Path" child equals `path`
// (letter case aside), whichever of the two children comes first; surrounding
// blanks are trimmed. 1 with the name in `name` (MAX_PATH bytes, cut to 259
// characters); 0 with an empty `name` when the file cannot be read or no
// entry matches.
int FindCatalogName(const char* catalogPath, const char* path, char* name);
