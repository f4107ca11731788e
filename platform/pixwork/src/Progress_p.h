// Long calls ask between rows whether the user gave up.
#pragma once

#include "win32.h"

namespace pixwork {

// True while aborting is on and Escape is held down.
bool AbortRequested();

}  // namespace pixwork
