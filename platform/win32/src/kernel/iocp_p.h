// Completion of overlapped operations, for the areas of the layer that run them.
#pragma once

#include "handles_p.h"
#include "win32/iocp.h"

#include <memory>

namespace lh::win32 {

// Completes an overlapped operation on the object behind a file or folder
// handle: fills the OVERLAPPED (Internal = status, InternalHigh = bytes), sets
// its event, and queues a packet to the port the object is associated with.
// error is a Win32 error (0 for success); status the NTSTATUS to record.
void completeOverlapped(const HandleObject* file, LPOVERLAPPED overlapped, DWORD bytes, DWORD error, DWORD status);

}  // namespace lh::win32
