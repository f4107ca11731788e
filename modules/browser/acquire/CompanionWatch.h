// Acquisitions run by the companion program: the browser keeps each started
// program's handle and looks at it on the host thread (a timer while any
// runs). When one has ended, the owner window is sent 1137 with the last file
// the program reports having written (or null), or 1025 when the program
// could not acquire at all (the source did not open, a bad command line).
#pragma once

#include "win32.h"

namespace browser {

// Takes over `process` (a handle of a started "ScanAcquire").
void WatchCompanion(HWND owner, HANDLE process);
// Looks once at every watched program; answers how many still run.
int PollCompanions();
// Forgets every watch (the module is going); the programs run on.
void StopWatchingCompanions();

}  // namespace browser
