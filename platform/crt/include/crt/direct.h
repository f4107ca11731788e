// Current-drive calls of the Windows C library. They work over the platform
// layer's drive table, so the layer (lhwin32) provides them; drives are
// numbered 1 for A: to 26 for Z:.
#pragma once

#define LHCRT_DRIVE_API __attribute__((visibility("default")))

extern "C" {

// The drive of the current directory (1 = A:), 0 when it has none.
LHCRT_DRIVE_API int _getdrive(void);
// Makes `drive` current, at its root unless it is current already; 0, or -1
// (errno EACCES) for a number outside 1..26, a letter without a drive, or a
// drive whose root cannot be entered (a removable drive without a medium).
LHCRT_DRIVE_API int _chdrive(int drive);
}
