// The video capture source of the tree's get-from list: whether the capture
// library finds a device, and the list's entry that follows it.
#pragma once

#include "win32.h"

namespace browser {

// 1 when the video capture library ("vidgrab.dll") finds a capture device;
// 0 without a device or without the library.
int HaveVideoCaptureDevice();

// Adds the video entry to the get-from combo of `screen` while a capture
// device is there and takes it away while none is; never doubles it.
void UpdateVideoSourceEntry(HWND screen);

}  // namespace browser
