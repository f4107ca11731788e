// The browser's application identity for scanner sources, set up when the
// module window is created: version 1.703, language 13, country 1, protocol
// 1.7, control and image groups, every text string 74 of the resource
// library (at most 33 characters of it).
#pragma once

#include "twain/twain.h"
#include "win32.h"

namespace browser {

TW_IDENTITY BrowserIdentity();
// Lets the acquisition fill its defaults for the window, then hands it ours.
void SetUpAcquisitionIdentity(HWND window);

}  // namespace browser
