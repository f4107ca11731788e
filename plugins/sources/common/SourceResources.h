// The browser's resource library "LhRes.dll" beside a source plug-in: bound
// while the plug-in is loaded, for the plug-in's display name.
#pragma once

namespace sources {

// String `id` of the resource library into `out` (MAX_PATH bytes); "" when
// the library or the string is missing.
void ResourceString(int id, char* out);

}  // namespace sources
