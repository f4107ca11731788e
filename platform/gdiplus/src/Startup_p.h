// Whether the library has been started (at least one live start-up token).
#pragma once

#include "gdiplus/Gdiplus.h"

namespace lh::gdiplus {
bool ready();
}
