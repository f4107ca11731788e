// The create module's shell values ("Create.mll", module 10).
#pragma once

#include "support/AppShell.h"

namespace create {

extern const ModuleShellValues kValues;
const TrlEventRow* EventTableRows();

}  // namespace create
