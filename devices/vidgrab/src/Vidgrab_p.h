// Inside the capture library: its instance, the frame bitmap and the dialog.
#pragma once

#include "vidgrab/CaptureSource.h"
#include "vidgrab/Vidgrab.h"

#include <memory>
#include <vector>

namespace vidgrab {

HINSTANCE libraryInstance();
// A string of the library's resources.
std::string libraryString(int id);

// The frame as a packed 24-bit bottom-up DIB (rows padded to 4 bytes, 7874
// pixels per metre) in movable global memory, or null for a frame that is
// empty, too large or does not hold its rows.
HGLOBAL frameToDib(const Frame& frame);

// Runs the modal capture dialog over `owner` with the devices given (at least one).
void runCaptureDialog(HWND owner, std::vector<std::unique_ptr<CaptureDevice>> devices);

}  // namespace vidgrab
