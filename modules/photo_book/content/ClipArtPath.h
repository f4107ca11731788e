// Clip-art album records name their files relative to "Contents\Common" of
// the program folder. The records come from album files, so a record's path
// is checked before it is joined to that folder.
#pragma once

namespace folivra {

// 1 when "Contents\Common\<relative>" stays inside "Contents\Common": not
// empty, no drive or colon, not rooted, no ".." part (either slash counts).
int ClipArtPathInside(const char* relative);

// The program folder + "Contents\Common\" + `relative` into `out` (MAX_PATH
// bytes); 0 with "" when the path leaves that folder or does not fit.
int ClipArtFilePath(const char* relative, char* out);

}  // namespace folivra
