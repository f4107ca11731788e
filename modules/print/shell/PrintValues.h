// The print module's shell values ("Print.mll", module 6) and the library
// entry's two halves, which the module and its tests call.
#pragma once

#include "support/AppShell.h"

namespace print {

extern const ModuleShellValues kValues;

// Binds the shell with `values` (the module's own, or a test's copy) and
// registers one PrintModule unless module 6 exists. Answers 1.
int PrintShellAttach(HINSTANCE instance, const ModuleShellValues* values);
void PrintShellDetach();

}  // namespace print
