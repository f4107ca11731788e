// A recording main screen for the print window, which the shell's tests put
// in the print frame's place: a plain skin dialog over "pt_screenprint" that
// answers the shell's window messages with neutral values (left offset 0,
// every item but Print greyed, leaving and closing allowed) and keeps the
// print projects (2114) and photos (2116) it was asked to open, in order.
// The layout canvas sits on its "view": the photos handed over (2116, and the
// hand-over record with the file list on activation) are laid out on it, and
// Print (item 5) prints every page to the current printer.
#pragma once

#include <string>
#include <vector>

namespace print {

void InstallPrintStandIn();
void RemovePrintStandIn();

// What the print window was asked to open since the module was attached.
const std::vector<std::string>& StandInProjects();
const std::vector<std::string>& StandInPhotos();
// The print window's messages in the order they came, and the items of its
// item commands (2069).
const std::vector<unsigned>& StandInMessages();
const std::vector<int>& StandInCommands();

}  // namespace print
