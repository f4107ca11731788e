// The enhance module's shell values ("Enhance.mll", module 2).
#pragma once

#include "support/AppShell.h"

namespace enhance {

extern const ModuleShellValues kValues;
const TrlEventRow* EventTableRows();

}  // namespace enhance
