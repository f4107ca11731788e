// Libraries that programs look for in the Windows folder.
#pragma once

#include <string>

namespace lh::win32 {

// Links each such library that ships beside the layer ("TWAIN_32.DLL") into
// the Windows folder (a host folder), unless a file of that name is there
// already; a link left by another installation is pointed at this one.
void linkWindowsFolderLibraries(const std::string& windowsFolderHost);

}  // namespace lh::win32
