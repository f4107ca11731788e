// Libraries that programs look for in the Windows folder.
#pragma once

#include "win32/base.h"

#include <string>

namespace lh::win32 {

// Links each such library that ships beside the layer ("TWAIN_32.DLL") into
// the Windows folder (a host folder), unless a file of that name is there
// already; a link left by another installation is pointed at this one.
void linkWindowsFolderLibraries(const std::string& windowsFolderHost);

// Fills the Windows folder's "fonts" with links to the installed TrueType
// files (".ttf", ".ttc", read-only where they lie), "arial.ttf" linking the
// face "Arial" resolves to. Runs once per process, on first use by a caller
// that reads font files by name; answers the folder's host path.
LHW32_API std::string linkWindowsFonts();

}  // namespace lh::win32
