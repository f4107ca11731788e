// The browser's application identity for scanner sources, set up when the
// module window is created.
#pragma once

#include "win32.h"

namespace browser {

void SetUpAcquisitionIdentity(HWND window);

}  // namespace browser
