// The share module's shell values ("Share.mll", module 11) and its library entry.
#pragma once

#include "support/AppShell.h"

namespace share {

extern const ModuleShellValues kValues;
const TrlEventRow* EventTableRows();

// Attach: the shell bound with the values, the outgoing copies of an earlier
// run removed, the module's own frame installed and the module registered.
int ShareShellAttach(HINSTANCE instance, const ModuleShellValues* values);
void ShareShellDetach();

}  // namespace share
